// The sample memory's search for samples that are not where a layer's
// Filename says: the search folders, tried with ever longer tails of the
// missing path; then, when the user agrees, a file dialog. Also the sample
// file types the memory reads. User-interface thread only.
#include "samples/WaveRAM2_c.h"

#include "base/FileDialog_c.h"
#include "base/OsLib_c.h"
#include "samples/SampleUpdates.h"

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
    // The tails, longest first: the whole path made relative, then without
    // its first component, and so on down to the file name.
    std::vector<Tool::Disk::Path_c> tails;
    Tool::Disk::Path_c tail = missing;
    tail.convertToRelative();
    while (!tail.empty()) {
        tails.push_back(tail);
        if (!tail.isPath())
            break;
        tail = tail.getTopLevelStripped();
    }
    for (const Tool::Disk::Path_c& root : searchRoots)
        for (auto t = tails.rbegin(); t != tails.rend(); ++t) {
            Tool::Disk::Path_c candidate = root / *t;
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
}

bool WaveRAM2_c::handleMissingSample(int slot, int layer, int paraOffset, const Tool::Disk::Path_c& missing) {
    Parameter_c* r = row(slot);
    if (r == nullptr || !validLayer(layer) || paraOffset != LayerParameters * layer)
        return false;
    Parameter_c& filename = r[layerPara(layer, Filename)];
    // A relative name is never looked up below the working folder.
    if (missing.isAbsolute() && Tool::Disk::exists(missing) == 1) {
        OsLib_c::tellUser(UnreadableTitle, (Kel::String_c(missing) + UnreadableText).c_str());
        return false;
    }
    Tool::Disk::Path_c found;
    if (autoLocateSample(missing, found) && setSampleCore(slot, layer, found)) {
        filename.setPath(found);
        publishLayer(slot, layer);
        return true;
    }
    if (!askForMissing)
        return false;
    if (!OsLib_c::askUser(MissingTitle, (Kel::String_c(missing) + MissingText).c_str())) {
        askForMissing = OsLib_c::askUser(AskAgainTitle, AskAgainText);
        return false;
    }
    const Kel::String_c leaf = missing.getLeaf();
    const Kel::String_c description = leaf.empty() ? Kel::String_c(DialogDefaultText) : leaf;
    Kel::String_c patterns;
    const Tool::Disk::Extension_c types = getSupportedFileTypes();
    for (const Kel::String_c& type : types.entries())
        patterns = patterns + (patterns.empty() ? "*." : " *.") + type;
    for (;;) {
        FileDialog_c dialog(synth);
        dialog.title = DialogTitle;
        dialog.message = description.c_str();
        dialog.mode = 0;
        dialog.setExt(patterns.c_str());
        const Tool::Disk::Path_c chosen = dialog.run();
        if (chosen.empty()) {
            askForMissing = OsLib_c::askUser(AskAgainTitle, AskAgainText);
            return false;
        }
        if (setSampleCore(slot, layer, chosen)) {
            filename.setPath(chosen);
            publishLayer(slot, layer);
            const Tool::Disk::Path_c folder = chosen.getParent();
            addSearchPath(folder);
            SearchPathInfo_c info;
            info.folder = folder;
            if (updates)
                updates->ProductSpecificUpdate(-1, &info);
            return true;
        }
    }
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
