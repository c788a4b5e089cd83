// The LM4 kit importer: the kit text read line by line, each layer line's
// fourteen fields checked before the first value moves.
#include "engine/LM4Interpret_c.h"

#include "engine/ForeignKitText.h"
#include "engine/VandrelIds.h"
#include "engine/Vandrel_c.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace {

constexpr int SampleFolderLine = 2;
constexpr int FirstLayerLine = 4;
constexpr int MaxStartFrame = 2000000000;
constexpr int MidiTop = 127;
constexpr double MaxLevel = 128.0;
constexpr double SilentMean = 0.000001;
constexpr double VolumeScale = 19.9315;
constexpr const char* FirstChokeGroup = "1";
constexpr const char* OtherChokeGroup = "2";

// Reads the fields of one line from the left; each ends at its comma.
class FieldReader {
public:
    explicit FieldReader(std::string_view line) : line(line) {}

    // Digits, with characters up to the blank skipped anywhere; held to
    // 0..hi. Empty for any other character or no comma before the end.
    std::optional<int> number(int hi) {
        int64_t v = 0;
        for (; at < line.size(); ++at) {
            const char c = line[at];
            if (c == ',') {
                ++at;
                return static_cast<int>(std::min<int64_t>(v, hi));
            }
            if (static_cast<unsigned char>(c) <= ' ')
                continue;
            if (c < '0' || c > '9')
                return std::nullopt;
            v = std::min<int64_t>(v * 10 + (c - '0'), int64_t{hi} + 1);
        }
        return std::nullopt;
    }
    // Digits with at most one "." and further digits; held to 0..hi.
    std::optional<double> decimal(double hi) {
        double v = 0.0, scale = 0.0;
        for (; at < line.size(); ++at) {
            const char c = line[at];
            if (c == ',') {
                ++at;
                return std::min(v, hi);
            }
            if (static_cast<unsigned char>(c) <= ' ')
                continue;
            if (c == '.' && scale == 0.0) {
                scale = 0.1;
                continue;
            }
            if (c < '0' || c > '9')
                return std::nullopt;
            if (scale == 0.0) {
                v = std::min(v * 10.0 + (c - '0'), hi + 1.0);
            } else {
                v += (c - '0') * scale;
                scale *= 0.1;
            }
        }
        return std::nullopt;
    }
    // The text after leading blanks up to the comma.
    std::optional<std::string> text() {
        while (at < line.size() && line[at] == ' ')
            ++at;
        const size_t comma = line.find(',', at);
        if (comma == std::string_view::npos)
            return std::nullopt;
        std::string t(line.substr(at, comma - at));
        at = comma + 1;
        return t;
    }

private:
    std::string_view line;
    size_t at = 0;
};

} // namespace

bool LM4Interpret_c::looksLikeKit(std::string_view text) { return ForeignKit::countLines(text) >= MinLines; }

int LM4Interpret_c::panOf(double a, double b) {
    if (a + b <= 0.0)
        return 0;
    return static_cast<int>(std::trunc(200.0 * a / (a + b) - 100.0));
}

int LM4Interpret_c::volumeOf(double a, double b) {
    const double m = (a + b) / 2.0;
    if (m < SilentMean)
        return 0;
    return static_cast<int>(std::trunc(VolumeScale * std::log(m) + 0.5));
}

bool LM4Interpret_c::interpret(const Tool::Disk::Path_c& path) {
    std::string text;
    if (!ForeignKit::readWhole(path, text))
        return false;
    interpretText(text);
    return true;
}

void LM4Interpret_c::interpretText(std::string_view text) {
    if (engine == nullptr)
        return;
    noteToPad.fill(-1);
    padCount = 0;
    std::string folder;
    int index = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const int lineIndex = index++;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.remove_suffix(1);
        if (line.size() > MaxLineChars)
            continue;
        if (lineIndex == 0)
            engine->setParameterIntern(VandrelId::Automatik1, 0.0f);
        else if (lineIndex == SampleFolderLine)
            folder = std::string(line.substr(0, line.find(',')));
        else if (lineIndex >= FirstLayerLine)
            impLMInst(folder, line);
    }
}

int LM4Interpret_c::padFor(int note) {
    int& pad = noteToPad[static_cast<size_t>(note)];
    if (pad < 0)
        pad = padCount++;
    return pad;
}

void LM4Interpret_c::impLMInst(std::string_view folder, std::string_view line) {
    FieldReader fields(line);
    Layer_t layer;
    if (!fields.number(INT32_MAX))
        return;
    const auto start = fields.number(MaxStartFrame);
    if (!start || !fields.number(INT32_MAX))
        return;
    const auto note = fields.number(MidiTop);
    if (!note)
        return;
    layer.start = *start;
    layer.note = *note;
    // The note has its pad from here on, whatever the rest of the line.
    const int pad = padFor(layer.note);

    auto name = fields.text();
    auto file = name ? fields.text() : std::nullopt;
    const auto lo = file ? fields.number(MidiTop) : std::nullopt;
    const auto hi = lo ? fields.number(MidiTop) : std::nullopt;
    const bool unused = hi && fields.number(INT32_MAX) && fields.number(INT32_MAX);
    const auto a = unused ? fields.decimal(MaxLevel) : std::nullopt;
    const auto b = a ? fields.decimal(MaxLevel) : std::nullopt;
    const auto group = b ? fields.number(MidiTop) : std::nullopt;
    const auto choke = group ? fields.number(MidiTop) : std::nullopt;
    if (!choke)
        return;
    layer.name = std::move(*name);
    layer.file = std::move(*file);
    layer.veloLo = *lo;
    layer.veloHi = *hi;
    layer.levelA = *a;
    layer.levelB = *b;
    layer.group = *group;
    layer.choke = *choke;
    apply(pad, layer, folder);
}

void LM4Interpret_c::apply(int pad, const Layer_t& layer, std::string_view folder) {
    if (pad >= Pads) {
        engine->setEditIns(0);
        return;
    }
    const size_t p = static_cast<size_t>(pad);
    if (layerCounter[p] >= WaveRAM2_c::Layers)
        return;
    groupValue[p] = layer.group;
    // The folder and the name as the file writes them; else the name as
    // the kit's system meant it, in the folder as written; else both so
    // read (where no file is, what the missing-sample search looks for).
    const std::string inFolder = std::string(folder) + "/";
    const std::string asWritten = inFolder + layer.file;
    const std::string nameRead = inFolder + std::string(Tool::Disk::separatorsRead(layer.file));
    const Tool::Disk::Path_c samplePath = ForeignKit::firstOnDisk(
        {Tool::Disk::Path_c(asWritten), Tool::Disk::Path_c(nameRead), Tool::Disk::separatorsRead(asWritten)});

    engine->setEditIns(pad);
    std::string name = layer.name;
    engine->setProgramName(name.data());
    const int n = layerCounter[p]++;
    const int row = n % Vandrel_c::LayerPageRows;
    engine->setEntryValue(VandrelId::VelZone, n / Vandrel_c::LayerPageRows);
    engine->setEditIns(pad);

    auto entry = [&](int position) { return VandrelId::layerRow(row, position); };
    engine->setParaString(entry(VandrelId::LayerFilename), samplePath);
    // Velocities as their numbers: a normalised value spread over the
    // parameters' range 1..127 would move them off by up to one, so that
    // neighbouring layers could share a velocity.
    engine->setEntryValue(entry(VandrelId::LayerVeloLo), layer.veloLo);
    engine->setEntryValue(entry(VandrelId::LayerVeloHi), layer.veloLo == 0 && layer.veloHi == 0 ? MidiTop : layer.veloHi);
    engine->setLayerValue(pad, n, WaveRAM2_c::StartFrame, layer.start);
    engine->setEntryValue(entry(VandrelId::LayerVolume), volumeOf(layer.levelA, layer.levelB));

    if (n == 0) {
        engine->setEntryNormalised(VandrelId::padStrip(pad, VandrelId::PadTriggerRow), pad,
                                   static_cast<float>(layer.note) / MidiTop);
        engine->setEntryValue(VandrelId::padStrip(pad, VandrelId::PadPanRow), panOf(layer.levelA, layer.levelB));
    }
    if (layer.choke == 1) {
        if (firstChokeGroup < 0)
            firstChokeGroup = layer.group;
        engine->setParaString(VandrelId::Choke,
                              Kel::String_c(layer.group == firstChokeGroup ? FirstChokeGroup : OtherChokeGroup));
    }
    engine->setEntryValue(VandrelId::VelZone, 0);
    engine->setEditIns(0);
}
