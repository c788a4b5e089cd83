// The sample memory's search for samples that are not where a layer's
// Filename says: the search folders, tried with ever longer tails of the
// missing path; then, when the user agrees, a file dialog, or, with no one
// to ask, a note for the load's report. A sample not found keeps its name
// in its layer. Also the sample file types the memory reads.
// User-interface thread only.
#include "samples/WaveRAM2_c.h"

#include "base/FileDialog_c.h"
#include "base/OsLib_c.h"
#include "base/Responder_c.h"
#include "base/Utf8Cut.h"
#include "samples/SampleUpdates.h"
#include "Source/Synth/Synth.h"

#include <algorithm>
#include <climits>
#include <string>

namespace {

constexpr const char* SupportedTypes = "wav aif aiff wav d4t";
constexpr const char* RexTypes = " rex rx2 rcy";

constexpr const char* UnreadableTitle = "File Error - Load failed";
constexpr const char* UnreadableText = " could not be loaded! Corrupted file or unknown format!";
constexpr const char* MissingTitle = "File error";
constexpr const char* MissingText = " not found! Do you want to manually locate this sample?";
constexpr const char* AskAgainTitle = "Sample Missing";
constexpr const char* AskAgainText = "Do you want to display this message for other missing samples?";
constexpr const char* DialogTitle = "Sample load";
constexpr const char* DialogDefaultText = "Samples";
// The longest path the system opens (PATH_MAX with its terminating zero).
constexpr size_t LongestPath = PATH_MAX - 1;

} // namespace

void WaveRAM2_c::setSearchPath(const Tool::Disk::Path_c& folder) {
    searchRoots.clear();
    if (!folder.empty())
        searchRoots.push_back(folder);
}

void WaveRAM2_c::addSearchPath(const Tool::Disk::Path_c& folder) {
    if (!folder.empty())
        searchRoots.push_back(folder);
}

Tool::Disk::Path_c WaveRAM2_c::latin1Variant(const Tool::Disk::Path_c& path) {
    if (path.isUTF8Compliant())
        return Tool::Disk::Path_c::EmptyPath;
    return Tool::Disk::Path_c(OsLib_c::toDisplayText(path.c_str()));
}

bool WaveRAM2_c::autoLocateSample(const Tool::Disk::Path_c& missing, Tool::Disk::Path_c& found) {
    const auto below = [this, &found](const Tool::Disk::Path_c& path) {
        // The tails, longest first: the whole path made relative, then
        // without its first component (getTopLevelStripped), and so on down
        // to the file name. Each is kept as where it starts in the relative
        // path, so a path of many components costs a word for each, not a
        // copy of its rest.
        Tool::Disk::Path_c relative = path;
        relative.convertToRelative();
        struct Tail_t {
            size_t start;
            bool absolute;  // it begins with "/" (not so the whole path, made relative)
        };
        std::vector<Tail_t> tails;
        for (Tail_t t{0, false}; t.start < relative.size();) {
            tails.push_back(t);
            const size_t slash = relative.find('/', t.absolute ? t.start + 1 : t.start);
            if (slash == std::string::npos || slash + 1 >= relative.size())
                break;
            t = {slash + 1, relative[slash + 1] == '/'};
        }
        for (const Tool::Disk::Path_c& root : searchRoots)
            for (auto t = tails.rbegin(); t != tails.rend(); ++t) {
                // No file has a path longer than the system opens, nor so a
                // longer tail: the search below this root ends there.
                if (relative.size() - t->start > LongestPath)
                    break;
                const Tool::Disk::Path_c candidate =
                    root / (t->start == 0 ? relative : Tool::Disk::Path_c(Kel::String_c(relative.substr(t->start))));
                if (Tool::Disk::exists(candidate) == 1) {
                    found = candidate;
                    return true;
                }
                const Tool::Disk::Path_c converted = latin1Variant(candidate);
                if (!converted.empty() && Tool::Disk::exists(converted) == 1) {
                    found = converted;
                    return true;
                }
            }
        return false;
    };
    // As written first: a name on this disk may hold any byte but "/".
    if (below(missing))
        return true;
    // Then as the system that wrote it meant it, where that differs.
    const Tool::Disk::Path_c meant = Tool::Disk::separatorsRead(missing);
    if (meant == missing)
        return false;
    if (meant.isAbsolute() && Tool::Disk::exists(meant) == 1) {
        found = meant;
        return true;
    }
    return below(meant);
}

bool WaveRAM2_c::loadFound(int slot, int layer, const Tool::Disk::Path_c& found, const Tool::Disk::Path_c& named) {
    Parameter_c* r = row(slot);
    if (r == nullptr || !validLayer(layer))
        return false;
    Parameter_c& filename = r[layerPara(layer, Filename)];
    if (setSampleCore(slot, layer, found)) {
        filename.setPath(found);
        publishLayer(slot, layer);
        return true;
    }
    // The layer keeps the name it had.
    filename.setPath(named);
    return false;
}

bool WaveRAM2_c::userCanAnswer() { return Responder_c::current().showsNow(); }

bool WaveRAM2_c::handleMissingSample(int slot, int layer, int paraOffset, const Tool::Disk::Path_c& missing) {
    Parameter_c* r = row(slot);
    if (r == nullptr || !validLayer(layer) || paraOffset != LayerParameters * layer)
        return false;
    // A relative name is never looked up below the working folder.
    if (missing.isAbsolute() && Tool::Disk::exists(missing) == 1) {
        setTrouble(slot, layer, Unreadable);
        const std::string text = Kel::controlsEscaped(missing.c_str()) + UnreadableText;
        if (synth != nullptr)
            synth->tellUserSafe(UnreadableTitle, text.c_str());
        else
            OsLib_c::tellUser(UnreadableTitle, text.c_str());
        return false;
    }
    Tool::Disk::Path_c found;
    if (autoLocateSample(missing, found) && loadFound(slot, layer, found, pathOf(r, layer, Filename)))
        return true;
    setTrouble(slot, layer, NotFound);
    if (!askForMissing || std::find(declinedMissing.begin(), declinedMissing.end(), missing) != declinedMissing.end())
        return false;
    // No one to answer: the load's report names it. A question asked now
    // would get its default answer unseen.
    if (!userCanAnswer()) {
        noteUntold(slot, layer, missing);
        return false;
    }
    // What a search whose question ended unanswered still had to ask is
    // forgotten with it.
    if (missingAsking.expired())
        missingAsks.clear();
    auto located = std::make_shared<bool>(false);
    missingAsks.push_back(MissingAsk_t{slot, layer, missing, pathOf(r, layer, Filename), located});
    if (missingAsking.expired()) {
        missingInLoad = true;
        askNextMissing();
        missingInLoad = false;
    }
    return *located;
}

void WaveRAM2_c::askMissing(const char* title, const char* text, std::function<void(bool)> answered) {
    // The answer's work holds the search's token while it may still come.
    std::shared_ptr<int> token = missingAsking.lock();
    auto step = [token, answered](bool yes) { answered(yes); };
    if (synth != nullptr)
        synth->askQuestion(title, text, step);
    else
        step(OsLib_c::askUser(title, text));
}

bool WaveRAM2_c::stillMissing(const MissingAsk_t& ask) {
    Parameter_c* r = row(ask.slot);
    if (r == nullptr || !validLayer(ask.layer))
        return false;
    const bool holds = (layersWithData[ask.slot].load(std::memory_order_acquire) & (1u << ask.layer)) != 0;
    return !holds && pathOf(r, ask.layer, Filename) == ask.named;
}

void WaveRAM2_c::askNextMissing() {
    // Asked one after the other; one whose layer moved on meanwhile, or all
    // once the user wants no more of them, are passed over, and so is one
    // found by now below a folder the user located another sample in.
    // The search counts as running meanwhile: a missing sample met by the
    // loads a found one starts waits behind the others.
    auto token = std::make_shared<int>(0);
    missingAsking = token;
    while (!missingAsks.empty()) {
        const MissingAsk_t next = missingAsks.front();
        const bool passed = !askForMissing || (!missingInLoad && !stillMissing(next));
        Tool::Disk::Path_c found;
        if (!passed && (missingInLoad || !autoLocateSample(next.missing, found) ||
                        !loadFound(next.slot, next.layer, found, next.named)))
            break;
        missingAsks.pop_front();
        if (!passed)
            sampleFoundLater(next.slot, next.layer);
    }
    if (missingAsks.empty()) {
        missingAsking.reset();
        return;
    }
    const std::string text = Kel::controlsEscaped(missingAsks.front().missing.c_str()) + MissingText;
    askMissing(MissingTitle, text.c_str(), [this](bool yes) { answerMissing(yes); });
}

void WaveRAM2_c::answerMissing(bool yes) {
    if (missingAsks.empty())
        return;
    if (!missingInLoad && !stillMissing(missingAsks.front()))
        finishMissing();
    else if (!yes)
        askAgainForMissing();
    else
        locateMissing();
}

void WaveRAM2_c::askAgainForMissing() {
    // Other layers of the load that name the same file (a loop's slices)
    // are not asked about again.
    if (!missingAsks.empty()) {
        const Tool::Disk::Path_c declined = missingAsks.front().missing;
        declinedMissing.push_back(declined);
        for (size_t k = missingAsks.size() - 1; k > 0; --k)
            if (missingAsks[k].missing == declined)
                missingAsks.erase(missingAsks.begin() + static_cast<std::ptrdiff_t>(k));
    }
    askMissing(AskAgainTitle, AskAgainText, [this](bool yes) {
        askForMissing = yes;
        finishMissing();
    });
}

void WaveRAM2_c::locateMissing() {
    const Kel::String_c leaf = missingAsks.front().missing.getLeaf();
    const Kel::String_c description = leaf.empty() ? Kel::String_c(DialogDefaultText) : leaf;
    Kel::String_c patterns;
    const Tool::Disk::Extension_c types = getSupportedFileTypes();
    for (const Kel::String_c& type : types.entries())
        patterns = patterns + (patterns.empty() ? "*." : " *.") + type;
    FileDialog_c dialog(synth);
    dialog.title = DialogTitle;
    dialog.message = description.c_str();
    dialog.mode = FileDialog_c::OpenFile;
    dialog.setExt(patterns.c_str());
    if (synth == nullptr) {
        takeLocated(dialog.run());
        return;
    }
    std::shared_ptr<int> token = missingAsking.lock();
    synth->askForFile(dialog, [this, token](const Tool::Disk::Path_c& chosen) { takeLocated(chosen); });
}

void WaveRAM2_c::takeLocated(const Tool::Disk::Path_c& chosen) {
    if (missingAsks.empty())
        return;
    const MissingAsk_t ask = missingAsks.front();
    if (!missingInLoad && !stillMissing(ask)) {
        finishMissing();
        return;
    }
    if (chosen.empty()) {
        askAgainForMissing();
        return;
    }
    if (!setSampleCore(ask.slot, ask.layer, chosen)) {
        // The panel opens again.
        locateMissing();
        return;
    }
    row(ask.slot)[layerPara(ask.layer, Filename)].setPath(chosen);
    publishLayer(ask.slot, ask.layer);
    const Tool::Disk::Path_c folder = chosen.getParent();
    addSearchPath(folder);
    SearchPathInfo_c info;
    info.folder = folder;
    if (updates)
        updates->ProductSpecificUpdate(-1, &info);
    // The load that met it told its slot's samples already.
    if (!missingInLoad)
        sampleFoundLater(ask.slot, ask.layer);
    *ask.located = true;
    finishMissing();
}

void WaveRAM2_c::sampleFoundLater(int slot, int layer) {
    sendSamplesInfo(slot);
    MissingSampleFound_c found;
    found.instrument = slot;
    found.layer = layer;
    if (updates)
        updates->ProductSpecificUpdate(-1, &found);
    // The layer's line no longer says it is missing.
    if (synth != nullptr)
        synth->updateEditor();
}

void WaveRAM2_c::finishMissing() {
    if (!missingAsks.empty())
        missingAsks.pop_front();
    missingAsking.reset();
    askNextMissing();
}

// ---------------------------------------------------------------------------
// Samples named but not there

void WaveRAM2_c::setTrouble(int slot, int layer, Trouble_t trouble) {
    if (validSlot(slot) && validLayer(layer))
        troubles[static_cast<size_t>(slot) * Layers + layer] = trouble;
}

WaveRAM2_c::Trouble_t WaveRAM2_c::getTrouble(int slot, int layer) const {
    if (!validSlot(slot) || !validLayer(layer) || paraSet == nullptr)
        return NoTrouble;
    const Parameter_c* r = paraSet->getParaPtr(slot);
    if (r == nullptr || (layersWithData[slot].load(std::memory_order_acquire) & (1u << layer)) != 0)
        return NoTrouble;
    // A name taken away without a load (a loop freed) takes its trouble.
    const char* named = r[layerPara(layer, Filename)].getCharPtr();
    if (named == nullptr || named[0] == 0)
        return NoTrouble;
    return static_cast<Trouble_t>(troubles[static_cast<size_t>(slot) * Layers + layer]);
}

bool WaveRAM2_c::InsNamesSamples(int slot) {
    Parameter_c* r = row(slot);
    if (r == nullptr)
        return false;
    for (int layer = 0; layer < Layers; ++layer)
        if (!pathOf(r, layer, Filename).empty())
            return true;
    return false;
}

bool WaveRAM2_c::InsMissesSamples(int slot) const {
    for (int layer = 0; layer < Layers; ++layer)
        if (getTrouble(slot, layer) != NoTrouble)
            return true;
    return false;
}

void WaveRAM2_c::noteUntold(int slot, int layer, const Tool::Disk::Path_c& missing) {
    std::erase_if(untoldMissing, [slot, layer](const MissingNote_t& n) { return n.slot == slot && n.layer == layer; });
    untoldMissing.push_back(MissingNote_t{slot, layer, missing, searchRoots});
}

std::vector<WaveRAM2_c::MissingNote_t> WaveRAM2_c::takeUntoldMissing() {
    std::vector<MissingNote_t> taken;
    taken.swap(untoldMissing);
    return taken;
}

void WaveRAM2_c::getDisplay(int set, int parameter, Kel::String_c& out) {
    Part_c::getDisplay(set, parameter, out);
    const bool filename = parameter >= SlotParameters && parameter < ParaAltMode &&
                          (parameter - SlotParameters) % LayerParameters == Filename;
    if (filename)
        markTrouble(getTrouble(set, (parameter - SlotParameters) / LayerParameters), out);
}

void WaveRAM2_c::markTrouble(Trouble_t trouble, Kel::String_c& shown) {
    if (trouble == NotFound)
        shown = Kel::String_c(MissingMark) + shown;
    else if (trouble == Unreadable)
        shown = Kel::String_c(UnreadableMark) + shown;
}

Kel::String_c WaveRAM2_c::supportedTypesText() const {
    Kel::String_c text = SupportedTypes;
    if (rexAvailable)
        text += RexTypes;
    return text;
}

Tool::Disk::Extension_c WaveRAM2_c::getSupportedFileTypes() { return Tool::Disk::Extension_c(supportedTypesText()); }

bool WaveRAM2_c::isExtSupported(const Kel::String_c& ext) {
    const Tool::Disk::Extension_c types = getSupportedFileTypes();
    for (const Kel::String_c& type : types.entries())
        if (type.compare(ext, false) == 0)
            return true;
    return false;
}
