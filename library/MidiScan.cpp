// The MIDI groove library's scan of the MIDI folder.

#include "library/MidiScan.h"

#include "base/Disk.h"
#include "base/FileList_c.h"
#include "engine/Vandrel_c.h"
#include "library/ScanListing.h"

#include <algorithm>
#include <cstdlib>

namespace Tool::Search {

using Tool::Disk::Path_c;

Lock_c MidiScan_c::MidiScanLock;
bool MidiScan_c::RemarksTold = false;

namespace {

constexpr const char* Kind = "Midi";

// The MIDI files directly in a style folder, sorted without regard to
// case: regular files, not hidden, at most MostFilesPerStyle in reading
// order. Names the library cannot keep and entries that are no files go
// into `report`, when there is one.
std::vector<Path_c> grooveFiles(const Path_c& style, const Tool::Disk::Extension_c& extensions, ScanReport_c* report) {
    std::vector<Path_c> files;
    int taken = 0;
    Tool::Disk::visitEntries(style, [&](const char* name, Tool::Disk::EntryKind kind) {
        const std::string text(name);
        if (name[0] == '.' || !Tool::Disk::hasExtension(text, extensions))
            return true;
        const std::string shown = std::string(style.getLeaf()) + "/" + text;
        if (kind != Tool::Disk::EntryKind::RegularFile) {
            if (report != nullptr)
                report->addNotRegular(Kind, shown);
            return true;
        }
        if (Tool::Disk::isKeepableName(text))
            files.push_back(Path_c(text));
        else if (report != nullptr)
            report->addUnusableName(Kind, shown);
        return ++taken < MidiScan_c::MostFilesPerStyle;
    });
    std::sort(files.begin(), files.end(), FLSortLessthan);
    for (Path_c& file : files)
        file = style / file;
    return files;
}

} // namespace

void MidiScan_c::resetProcessStateForTests() {
    LockGuard_c guard(MidiScanLock);
    RemarksTold = false;
}

std::string MidiScan_c::folderMessage(const Path_c& folder) {
    return "Librarian Midi Directory:\n" + std::string(folder) + "\n" +
           "does not exist, and I can't create one. Midi importing functionality will be disabled!\n";
}

int MidiScan_c::tempoOf(const Path_c& file) {
    const std::string text = file.getExtStripped();
    const size_t close = text.rfind(')');
    if (close == std::string::npos || close == 0)
        return DefaultTempo;
    const size_t open = text.rfind('(', close - 1);
    if (open == std::string::npos)
        return DefaultTempo;
    const size_t inside = close - open - 1;
    if (inside < ShortestGroup || inside > LongestGroup)
        return DefaultTempo;
    return static_cast<int>(std::atol(text.substr(open + 1, inside).c_str()));
}

void MidiScan_c::midiFilesScan(Vandrel_c& engine, MidiEngine_c& library, ScanReport_c& report) {
    library.emptyEngine();
    LockGuard_c guard(MidiScanLock);
    const Path_c& folder = engine.getMidiFolder();
    // Without a library there is no folder: the library's telling says why.
    if (folder.empty())
        return;
    // Only a folder will do (a file of its name counts as missing).
    if (!Tool::Disk::isDirectory(folder) &&
        (Tool::Disk::exists(folder) == Tool::Disk::Exists || !Tool::Disk::createDirTree(folder))) {
        report.addParagraph(folderMessage(folder));
        return;
    }
    std::vector<Path_c> styleFolders;
    Tool::Disk::listDirectories(folder, styleFolders, MostStyles);
    const Tool::Disk::Extension_c extensions(Extensions);
    // What is wrong with the files is told by the process's first scan.
    ScanReport_c* remarks = RemarksTold ? nullptr : &report;
    RemarksTold = true;
    std::vector<Kel::String_c> styles;
    styles.reserve(styleFolders.size());
    LibrarianMidiItem_c item;
    for (const Path_c& style : styleFolders) {
        const int index = static_cast<int>(styles.size());
        styles.push_back(style.getLeaf());
        for (const Path_c& file : grooveFiles(style, extensions, remarks)) {
            item.clear();
            item.path = file;
            item.name = file.getLeaf().getExtStripped();
            item.style = index;
            item.tempo = tempoOf(file);
            library.addInputItem(item, true);
        }
    }
    if (!styles.empty())
        engine.getGroovePlayer().defineStyles(styles);
}

} // namespace Tool::Search
