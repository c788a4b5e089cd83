// The drum engine's word on samples that are not there: what a load met
// (samples missing with no one to ask, samples found elsewhere than named,
// files that could not be read), the samples an export could not copy,
// and a loop whose sample is found after its load.
// User-interface thread only.
#include "base/Responder_c.h"
#include "base/Utf8Cut.h"
#include "engine/Vandrel_c.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr const char* MissingTitle = "Kelvara QDV Samples Missing";
constexpr const char* FoundElsewhereTitle = "Kelvara QDV Samples Found Elsewhere";
constexpr const char* NotCopiedTitle = "Kelvara QDV Samples Not Copied";
// A file's line lists this many places; the rest are counted.
constexpr size_t MaxPlacesListed = 3;
// The folders searched that a report lists; the rest are counted.
constexpr size_t MaxFoldersListed = 6;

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
    Tool::Disk::Path_c found;  // where it was found, for one found elsewhere
};

FileUse_t& addUse(std::vector<FileUse_t>& uses, const Tool::Disk::Path_c& file, const std::string& place,
                  bool missing) {
    auto use = std::find_if(uses.begin(), uses.end(), [&file](const FileUse_t& u) { return u.file == file; });
    if (use == uses.end()) {
        uses.push_back(FileUse_t{file, {}, missing, {}});
        use = uses.end() - 1;
    }
    if (std::find(use->places.begin(), use->places.end(), place) == use->places.end())
        use->places.push_back(place);
    return *use;
}

// "FILE (pad 3 layer 1, pad 4 layer 1)" a line, at most
// Vandrel_c::MaxFilesListed of them and MaxPlacesListed places each; the
// rest counted, so that the box keeps what follows on the screen.
std::string listed(const std::vector<FileUse_t>& uses, std::string (*why)(const FileUse_t&)) {
    std::string text;
    for (size_t k = 0; k < uses.size() && k < Vandrel_c::MaxFilesListed; ++k) {
        const FileUse_t& use = uses[k];
        text += Kel::controlsEscaped(use.file.c_str()) + " (";
        for (size_t p = 0; p < use.places.size() && p < MaxPlacesListed; ++p)
            text += (p > 0 ? ", " : "") + use.places[p];
        if (use.places.size() > MaxPlacesListed)
            text += " and " + std::to_string(use.places.size() - MaxPlacesListed) + " more";
        text += ")";
        if (why != nullptr)
            text += why(use);
        text += "\n";
    }
    if (uses.size() > Vandrel_c::MaxFilesListed)
        text += "and " + std::to_string(uses.size() - Vandrel_c::MaxFilesListed) + " more (" +
                std::to_string(uses.size()) + " files in all)\n";
    return text;
}

} // namespace

void Vandrel_c::tellMissingSamples() {
    const std::vector<WaveRAM2_c::MissingNote_t> notes = sampleMemory.takeUntoldMissing();
    const std::vector<WaveRAM2_c::FoundNote_t> foundNotes = sampleMemory.takeFoundElsewhere();
    const std::vector<WaveRAM2_c::UnreadableNote_t> unreadable = sampleMemory.takeUnreadable();
    // The words that name this instance, and its window once one shows it.
    const std::string instance = std::string("this ") + (productName[0] != 0 ? productName : "QDV");
    if (!notes.empty() || !foundNotes.empty()) {
        std::vector<FileUse_t> uses;
        std::vector<Tool::Disk::Path_c> searched;
        for (const WaveRAM2_c::MissingNote_t& note : notes) {
            addUse(uses, note.named, placeOf(note.slot, note.layer), true);
            // "These folders and below them": a folder below one listed
            // is not listed again.
            for (const Tool::Disk::Path_c& folder : note.searched)
                if (std::none_of(searched.begin(), searched.end(),
                                 [&folder](const Tool::Disk::Path_c& s) { return folder.isAtOrBelowPath(s); }))
                    searched.push_back(folder);
        }
        std::vector<FileUse_t> found;
        for (const WaveRAM2_c::FoundNote_t& note : foundNotes)
            addUse(found, note.named, placeOf(note.slot, note.layer), false).found = note.found;
        std::string text;
        if (!uses.empty()) {
            text += uses.size() == 1 ? "This sample was not found: " + instance +
                                           " keeps it on its pad or loop, silent for now.\n"
                                     : "These samples were not found: " + instance +
                                           " keeps each on its pad or loop, silent for now.\n";
            text += listed(uses, nullptr);
            text += "Looked for where named";
            for (size_t k = 0; k < searched.size() && k < MaxFoldersListed; ++k)
                text += (k == 0 ? ", and in these folders and below them: " : "; ") +
                        Kel::controlsEscaped(searched[k].c_str());
            if (searched.size() > MaxFoldersListed)
                text += "; and " + std::to_string(searched.size() - MaxFoldersListed) + " more folders";
            text += ".\n";
            text += "A save still names each, and it plays again once its file is back where named and the "
                    "project or kit is opened again, or once you load it onto its pad again.";
        }
        if (!found.empty()) {
            if (!text.empty())
                text += "\n\n";
            text += (found.size() == 1 ? "This sample was found elsewhere than named: " + instance +
                                             " plays it from there, and a save names it there:\n"
                                       : "These samples were found elsewhere than named: " + instance +
                                             " plays each from there, and a save names it there:\n");
            text += listed(found, [](const FileUse_t& use) {
                return ": found as " + Kel::controlsEscaped(use.found.c_str());
            });
            text += "If one is not the sample meant, load the right one onto its pad.";
        }
        MessageBox_t box;
        box.heading = uses.empty() ? FoundElsewhereTitle : MissingTitle;
        box.text = text;
        box.buttons = {"OK"};
        box.namesInstance = instance;
        tellUserAbout(box);
    }
    if (!unreadable.empty())
        tellUserSafe(WaveRAM2_c::UnreadableTitle, WaveRAM2_c::unreadableText(unreadable, placeOf).c_str());
}

void Vandrel_c::tellNotCopied(const char* what, const std::vector<NotCopied_t>& notCopied) {
    if (notCopied.empty())
        return;
    std::vector<FileUse_t> uses;
    for (const NotCopied_t& n : notCopied)
        addUse(uses, n.named, placeOf(n.instrument, n.layer), n.missing);
    const std::string kind = what != nullptr ? what : "kit";
    std::string text = "These samples could not be copied with the " + kind + ":\n";
    text += listed(uses, [](const FileUse_t& use) {
        return std::string(use.missing ? ": not found" : ": could not be written");
    });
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
