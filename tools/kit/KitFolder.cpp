// The kit folder reader: kit.json through the strict JSON reader, every
// member checked, sample files resolved inside the folder and looked for.
#include "tools/kit/KitFolder.h"

#include "base/Utf8Cut.h"
#include "engine/VandrelGloIns_c.h"
#include "tools/files/RegularFile.h"
#include "tools/kit/Json.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

namespace qdvkit {

namespace {

// Pairs a drum-model label as kit.json writes it with the engine's generator number for "Gen 0
// Type"; kModels keeps the labels in the order the messages and modelLabels() list them.
struct ModelName {
    const char* label;
    int generator;
};

// The drum-model labels of "Gen 0 Type", as the engine shows them.
constexpr ModelName kModels[] = {
    {"Kick 1", VandrelGloIns_c::GenKick1},         {"Kick 2", VandrelGloIns_c::GenKick2},
    {"Snare 1", VandrelGloIns_c::GenSnare1},       {"Snare 2", VandrelGloIns_c::GenSnare2},
    {"Tom", VandrelGloIns_c::GenTom},              {"Open Hat", VandrelGloIns_c::GenOpenHat},
    {"Closed Hat", VandrelGloIns_c::GenClosedHat}, {"Ride Cymb.", VandrelGloIns_c::GenRideCymbal},
    {"Cymbal 2", VandrelGloIns_c::GenCymbal2},     {"Claps", VandrelGloIns_c::GenClaps},
    {"Plop", VandrelGloIns_c::GenPlop},            {"Diro Raver", VandrelGloIns_c::GenDiroRaver},
};

// The largest kit.json read.
constexpr size_t kMaxKitFileBytes = kJsonMaxBytes;

// Every reader step reports through this, so a caller that passes a null error still gets false
// and simply has no text.
bool fail(std::string* error, const std::string& text) {
    if (error)
        *error = text;
    return false;
}

// A file name that stays inside the kit folder: relative, no empty, "." or
// ".." component, no control character. Every other byte is the file's
// (a backslash too: it separates nothing here).
bool safeRelativeName(const std::string& name, std::string& why) {
    // The checks run in order, so the first reason found is the one reported: empty, then
    // absolute, then a control byte, then a bad component.
    if (name.empty()) {
        why = "is empty";
        return false;
    }
    if (name.front() == '/') {
        why = "must be relative to the kit folder";
        return false;
    }
    for (const char c : name) {
        // Rejects bytes below space and DEL; bytes of 0x80 and up pass, so UTF-8 names are
        // accepted as they are.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            why = "holds a character not allowed in a file name";
            return false;
        }
    }
    // Walks the components between slashes, and `<=` gives the text after the last slash a turn
    // even when it is empty. For "a/b", "a" ends at 1, then "b" ends at 3, and start 4 ends the
    // loop. For "a/", the second turn finds an empty part at 2 and rejects, as "a//b" does.
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = std::min(name.find('/', start), name.size());
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            why = "must name a file inside the kit folder";
            return false;
        }
        start = end + 1;
    }
    return true;
}

// A file name without its extension ("hats/closed.aif" is "hats/closed"); a
// name whose only dot begins it (".wav") is kept whole.
std::string withoutExtension(const std::string& name) {
    const size_t slash = name.rfind('/');
    const size_t leaf = slash == std::string::npos ? 0 : slash + 1;
    // Only a dot after the first character of the last component counts. In "v1.2/kick" the dot
    // lies before the leaf and the name stays whole, and in "hats/.wav" the dot equals leaf, so
    // that name stays whole too.
    const size_t dot = name.rfind('.');
    return dot != std::string::npos && dot > leaf ? name.substr(0, dot) : name;
}

// A member name no part of kit.json takes, as a message shows it.
std::string unknownMember(const std::string& key) { return "unknown member \"" + Kel::controlsEscaped(key) + "\""; }

// Also rejects NaN, since NaN != floor(NaN), and infinities through the range test. Because the
// value is known to be in range first, the cast to int cannot overflow.
bool isWholeNumber(const JsonValue& v, int low, int high, int& out) {
    if (!v.isNumber() || v.number() != std::floor(v.number()) || v.number() < low || v.number() > high)
        return false;
    out = static_cast<int>(v.number());
    return true;
}

// Turns a parsed JSON tree into a Kit, stopping at the first fault with one message. Each message
// begins with the place in kit.json, so the user can find the entry.
class KitParser {
public:
    KitParser(const std::string& folder, std::string* error) : folder(folder), error(error) {}

    // out is assigned only at the end, so a kit that fails leaves the caller's Kit as it was.
    bool parse(const JsonValue& root, Kit& out) {
        if (!root.isObject())
            return fail(error, "kit.json must hold an object");
        // Unknown members are refused before any value is looked at, so a misspelt key is reported
        // even when the required ones are missing.
        for (const auto& [key, value] : root.members())
            if (key != "instruments" && key != "loops")
                return fail(error, "kit.json: " + unknownMember(key));
        const JsonValue* list = root.find("instruments");
        if (list == nullptr)
            return fail(error, "kit.json: \"instruments\" is missing");
        if (!list->isArray() || list->elements().empty())
            return fail(error, "kit.json: \"instruments\" must be a list of at least one instrument");
        if (list->elements().size() > static_cast<size_t>(kKitMaxInstruments))
            return fail(error, "kit.json: more than " + std::to_string(kKitMaxInstruments) + " instruments");
        Kit kit;
        kit.folder = folder;
        // Each note may belong to one instrument only; the second use names the later instrument's
        // index.
        std::set<int> notes;
        int index = 0;
        for (const JsonValue& item : list->elements()) {
            ++index;
            KitInstrument instrument;
            if (!parseInstrument(item, index, instrument))
                return false;
            if (!notes.insert(instrument.note).second)
                return fail(error, where(index) + "note " + std::to_string(instrument.note) +
                                       " is taken by an earlier instrument");
            kit.instruments.push_back(std::move(instrument));
        }
        // "loops" is optional; when absent, kit.loops stays empty.
        if (const JsonValue* loops = root.find("loops")) {
            if (!loops->isArray() || loops->elements().size() > static_cast<size_t>(kKitLoops))
                return fail(error, "kit.json: \"loops\" must be a list of at most " + std::to_string(kKitLoops) +
                                       " loops");
            std::set<int> taken;
            int loopIndex = 0;
            for (const JsonValue& item : loops->elements()) {
                KitLoop loop;
                if (!parseLoop(item, ++loopIndex, loop))
                    return false;
                // Loop slots are numbered and each slot may be given once, whatever order the
                // entries come in.
                if (!taken.insert(loop.loop).second)
                    return fail(error, "kit.json: loop entry " + std::to_string(loopIndex) + ": loop " +
                                           std::to_string(loop.loop) + " is taken by an earlier entry");
                kit.loops.push_back(std::move(loop));
            }
        }
        out = std::move(kit);
        return true;
    }

private:
    static std::string where(int index) { return "kit.json: instrument " + std::to_string(index) + ": "; }

    bool parseInstrument(const JsonValue& item, int index, KitInstrument& out) {
        if (!item.isObject())
            return fail(error, where(index) + "must be an object");
        for (const auto& [key, value] : item.members())
            if (key != "note" && key != "pan" && key != "level" && key != "layers" && key != "model")
                return fail(error, where(index) + unknownMember(key));
        const JsonValue* note = item.find("note");
        if (note == nullptr)
            return fail(error, where(index) + "\"note\" is missing");
        // The note is read first because the layer messages below quote it.
        if (!isWholeNumber(*note, 0, kMaxNote, out.note))
            return fail(error, where(index) + "\"note\" must be a whole number from 0 to 127");
        if (const JsonValue* pan = item.find("pan")) {
            if (!pan->isNumber() || pan->number() < -1.0 || pan->number() > 1.0)
                return fail(error, where(index) + "\"pan\" must be a number from -1 to 1");
            out.pan = pan->number();
        }
        if (const JsonValue* level = item.find("level")) {
            if (!level->isNumber() || level->number() < kMinPadLevelDb || level->number() > kMaxPadLevelDb)
                return fail(error, where(index) + "\"level\" must be a number of dB from -48 to 6");
            // To the pad's level step, as the pad's own control takes it.
            out.level = std::clamp(std::round(level->number() / kPadLevelStepDb) * kPadLevelStepDb, kMinPadLevelDb,
                                   kMaxPadLevelDb);
        }
        const JsonValue* layers = item.find("layers");
        const JsonValue* model = item.find("model");
        // Exactly one of the two must be present. Both or neither is refused, because a pad plays
        // either a drum model or samples.
        if ((layers == nullptr) == (model == nullptr))
            return fail(error, where(index) + "give either \"layers\" or \"model\"");
        // A model instrument keeps no layers, and its display name is the label itself.
        if (model != nullptr) {
            if (!model->isString() || generatorOfModel(model->string()) < 0)
                return fail(error, where(index) + "\"model\" must be one of " + modelList());
            out.model = model->string();
            out.generator = generatorOfModel(out.model);
            out.name = out.model;
            return true;
        }
        // The count is checked before any layer is opened, so an over-long list fails without
        // touching the disk.
        if (!layers->isArray() || layers->elements().empty() ||
            layers->elements().size() > static_cast<size_t>(kKitMaxLayers))
            return fail(error, where(index) + "\"layers\" must be a list of 1 to " + std::to_string(kKitMaxLayers) +
                                   " layers");
        int layerIndex = 0;
        for (const JsonValue& layer : layers->elements()) {
            ++layerIndex;
            // A layer is told by its instrument's note too, as the kit's
            // other messages of its samples tell it.
            const std::string at = "kit.json: instrument " + std::to_string(index) + " (note " +
                                   std::to_string(out.note) + "): layer " + std::to_string(layerIndex) + ": ";
            if (!layer.isObject())
                return fail(error, at + "must be an object");
            for (const auto& [key, value] : layer.members())
                if (key != "file")
                    return fail(error, at + unknownMember(key));
            std::string path;
            if (!sampleFile(layer, at, path))
                return false;
            // The first layer's file name, as written and without its extension, names the
            // instrument; the stored layer is the full path inside the folder.
            if (out.layers.empty())
                out.name = withoutExtension(layer.find("file")->string());
            out.layers.push_back(path);
        }
        return true;
    }

    bool parseLoop(const JsonValue& item, int index, KitLoop& out) {
        const std::string at = "kit.json: loop entry " + std::to_string(index) + ": ";
        if (!item.isObject())
            return fail(error, at + "must be an object");
        for (const auto& [key, value] : item.members())
            if (key != "loop" && key != "file")
                return fail(error, at + unknownMember(key));
        const JsonValue* loop = item.find("loop");
        // A missing "loop" and an out-of-range one give the same message.
        if (loop == nullptr || !isWholeNumber(*loop, 0, kKitLoops - 1, out.loop))
            return fail(error, at + "\"loop\" must be a whole number from 0 to " + std::to_string(kKitLoops - 1));
        return sampleFile(item, at, out.file);
    }

    // The readable regular sample file an entry's "file" names inside the
    // kit folder; false with the reason in error (`at` names the entry).
    bool sampleFile(const JsonValue& entry, const std::string& at, std::string& path) {
        // Shared by layers and loops, so both accept file names by the same rules.
        const JsonValue* file = entry.find("file");
        if (file == nullptr || !file->isString())
            return fail(error, at + "\"file\" must be the name of a sample file");
        std::string why;
        if (!safeRelativeName(file->string(), why))
            return fail(error, at + "the file name \"" + Kel::controlsEscaped(file->string()) + "\" " + why);
        // safeRelativeName has already ruled out absolute names and "." or ".." parts, so the
        // joined path cannot climb out of the folder by its text.
        path = folder + "/" + file->string();
        struct stat info {};
        // stat runs first so that a missing file is reported with errno's reason, apart from a
        // file that exists but is not a readable regular file.
        if (::stat(path.c_str(), &info) != 0)
            return fail(error, at + "the sample file " + path + " is missing (" + std::strerror(errno) + ")");
        if (!qdvfiles::isReadableRegularFile(path, &why))
            return fail(error, at + "the sample file " + path + " cannot be read: " + why);
        return true;
    }

    static std::string modelList() {
        std::string text;
        for (const ModelName& m : kModels) {
            if (!text.empty())
                text += ", ";
            text += '"';
            text += m.label;
            text += '"';
        }
        return text;
    }

    // This is a reference to the caller's string, so the parser must not outlive it; parseKit uses
    // the parser only within one expression.
    const std::string& folder;
    std::string* error;
};

} // namespace

// Splits the velocity range into equal, touching zones, higher layers taking higher velocities; a
// bad count or index gives a default-made zone. With a span of 127 and 2 layers, layer 0 takes the
// first 63 velocities (127 / 2 by integer division) and layer 1 the other 64, ending at
// kMaxVelocity.
VelocityZone layerZone(int layer, int layers) {
    if (layers < 1 || layer < 0 || layer >= layers)
        return {};
    const int span = kMaxVelocity - kMinVelocity + 1;
    return {kMinVelocity + layer * span / layers, kMinVelocity - 1 + (layer + 1) * span / layers};
}

// An exact, case-sensitive match; -1 is how parseInstrument learns that a label is unknown.
int generatorOfModel(const std::string& label) {
    for (const ModelName& m : kModels)
        if (label == m.label)
            return m.generator;
    return -1;
}

const std::vector<std::string>& modelLabels() {
    // Built once, on the first call, from kModels in order; later calls return the same vector.
    static const std::vector<std::string> labels = [] {
        std::vector<std::string> all;
        for (const ModelName& m : kModels)
            all.emplace_back(m.label);
        return all;
    }();
    return labels;
}

// JSON syntax faults and kit rules both come back through error, prefixed "kit.json: ".
bool parseKit(const std::string& json, const std::string& folder, Kit& out, std::string* error) {
    JsonValue root;
    std::string why;
    if (!parseJson(json, root, &why))
        return fail(error, "kit.json: " + why);
    return KitParser(folder, error).parse(root, out);
}

bool readKit(const std::string& folder, Kit& out, std::string* error) {
    const std::string path = folder + "/" + kKitFileName;
    struct stat info {};
    // The folder itself is checked first, so a wrong argument is reported as a missing or
    // non-folder kit rather than as an unreadable kit.json.
    if (::stat(folder.c_str(), &info) != 0)
        return fail(error, "kit folder " + folder +
                               (errno == ENOENT ? " is missing" : ": " + std::string(std::strerror(errno))));
    if (!S_ISDIR(info.st_mode))
        return fail(error, "kit folder " + folder + " is not a folder (a kit is the folder that holds kit.json)");
    std::string text, why;
    // The read is bounded by the JSON reader's own limit, so a file it could not take is refused
    // here.
    if (!qdvfiles::readRegularFile(path, kMaxKitFileBytes, text, &why))
        return fail(error, "cannot read " + path + ": " + why);
    return parseKit(text, folder, out, error);
}

// Lists kit.json, then each instrument's layer paths in kit order, then the loop files in entry
// order; model instruments add nothing.
std::vector<std::string> kitFiles(const Kit& kit) {
    std::vector<std::string> files = {kit.folder + "/" + kKitFileName};
    for (const KitInstrument& instrument : kit.instruments)
        files.insert(files.end(), instrument.layers.begin(), instrument.layers.end());
    for (const KitLoop& loop : kit.loops)
        files.push_back(loop.file);
    return files;
}

} // namespace qdvkit
