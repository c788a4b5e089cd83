// The drum engine's word on samples that are not there: the one report of
// the samples a load found missing with no one to ask, the samples an
// export could not copy, and a loop whose sample is found after its load.
// User-interface thread only.
#include "base/Utf8Cut.h"
#include "engine/Vandrel_c.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr const char* MissingTitle = "Kelvara QDV Samples Missing";
constexpr const char* NotCopiedTitle = "Kelvara QDV Samples Not Copied";
// A report lists this many files; the rest are counted.
constexpr size_t MaxFilesListed = 24;

// Where an instrument's layer is used, as the window names it: "pad 3
// layer 2", "loop 1" (its slices share the loop's sample), "preview".
std::string placeOf(int instrument, int layer) {
    if (instrument < Vandrel_c::Pads)
        return "pad " + std::to_string(instrument + 1) + " layer " + std::to_string(layer + 1);
    if (instrument < Vandrel_c::FirstSlice)
        return "preview";
    return "loop " + std::to_string((instrument - Vandrel_c::FirstSlice) / Vandrel_c::SlicesPerLoop + 1);
}

// One file and the places that use it, in the order they were met.
struct FileUse_t {
    Tool::Disk::Path_c file;
    std::vector<std::string> places;
    bool missing = false;
};

void addUse(std::vector<FileUse_t>& uses, const Tool::Disk::Path_c& file, const std::string& place, bool missing) {
    auto use = std::find_if(uses.begin(), uses.end(), [&file](const FileUse_t& u) { return u.file == file; });
    if (use == uses.end()) {
        uses.push_back(FileUse_t{file, {}, missing});
        use = uses.end() - 1;
    }
    if (std::find(use->places.begin(), use->places.end(), place) == use->places.end())
        use->places.push_back(place);
}

// "FILE (pad 3 layer 1, pad 4 layer 1)" a line, at most MaxFilesListed.
std::string listed(const std::vector<FileUse_t>& uses, const char* (*why)(const FileUse_t&)) {
    std::string text;
    for (size_t k = 0; k < uses.size() && k < MaxFilesListed; ++k) {
        const FileUse_t& use = uses[k];
        text += Kel::controlsEscaped(use.file.c_str()) + " (";
        for (size_t p = 0; p < use.places.size(); ++p)
            text += (p > 0 ? ", " : "") + use.places[p];
        text += ")";
        if (why != nullptr)
            text += why(use);
        text += "\n";
    }
    if (uses.size() > MaxFilesListed)
        text += "and " + std::to_string(uses.size() - MaxFilesListed) + " more\n";
    return text;
}

} // namespace

Vandrel_c::MissingReport_c::~MissingReport_c() {
    if (--engine.missingReportDepth == 0)
        engine.tellMissingSamples();
}

void Vandrel_c::tellMissingSamples() {
    const std::vector<WaveRAM2_c::MissingNote_t> notes = sampleMemory.takeUntoldMissing();
    if (notes.empty())
        return;
    std::vector<FileUse_t> uses;
    std::vector<Tool::Disk::Path_c> searched;
    for (const WaveRAM2_c::MissingNote_t& note : notes) {
        addUse(uses, note.named, placeOf(note.slot, note.layer), true);
        for (const Tool::Disk::Path_c& folder : note.searched)
            if (std::find(searched.begin(), searched.end(), folder) == searched.end())
                searched.push_back(folder);
    }
    std::string text = uses.size() == 1 ? "This sample was not found:\n" : "These samples were not found:\n";
    text += listed(uses, nullptr);
    text += "Looked for where named";
    for (size_t k = 0; k < searched.size(); ++k)
        text += (k == 0 ? ", and in these folders and below them: " : "; ") + Kel::controlsEscaped(searched[k].c_str());
    text += ".\n";
    text += "QDV keeps each on its pad or loop, silent for now: a save still names it, and it plays again once "
            "its file is back where named and the project or kit is opened again, or once you load it onto its "
            "pad again.";
    tellUserSafe(MissingTitle, text.c_str());
}

void Vandrel_c::tellNotCopied(const char* what, const std::vector<NotCopied_t>& notCopied) {
    if (notCopied.empty())
        return;
    std::vector<FileUse_t> uses;
    for (const NotCopied_t& n : notCopied)
        addUse(uses, n.named, placeOf(n.instrument, n.layer), n.missing);
    const std::string kind = what != nullptr ? what : "kit";
    std::string text = "These samples could not be copied with the " + kind + ":\n";
    text += listed(uses, [](const FileUse_t& use) { return use.missing ? ": not found" : ": could not be written"; });
    text += "The " + kind + " names them where they were, and plays them once they are there.";
    tellUserSafe(NotCopiedTitle, text.c_str());
}

void Vandrel_c::loopSampleFound(int loop) {
    if (loop < 0 || loop >= Loops)
        return;
    WaveSlicer_c& slicer = slicers[loop];
    if (!slicer.isLoopLoaded())
        return;
    // The loop plays its restored slices again: their ranges, the
    // pattern, and the other slices' share of the sample.
    slicer.restoreSlicePoints();
    slicer.setAskBeforeReslicing(true);
    updateEditor();
}

Tool::Disk::Path_c Vandrel_c::copySample(int instrument, int layer, const Tool::Disk::Path_c& folder, bool asFloat,
                                         std::vector<NotCopied_t>& notCopied) {
    const Tool::Disk::Path_c named = sampleMemory.getSampleFilename(instrument, layer);
    if (named.empty())
        return named;
    const Tool::Disk::Path_c copy = sampleMemory.saveSample(instrument, layer, folder, asFloat);
    if (copy.empty()) {
        // A sample that is not there is written from memory only when the
        // layer holds it (a decoded loop); a file that is gone is named as
        // it was.
        const bool missing = sampleMemory.getTrouble(instrument, layer) != WaveRAM2_c::NoTrouble ||
                             (named.isAbsolute() && Tool::Disk::exists(named) != Tool::Disk::Exists);
        notCopied.push_back(NotCopied_t{instrument, layer, named, missing});
    }
    return copy;
}
