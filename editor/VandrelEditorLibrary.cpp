// The product editor's library: the content scan at the engine's open, the
// refresh of a library from its folder, and the search helpers' values.
#include "editor/VandrelEditor_c.h"

#include "engine/Vandrel_c.h"
#include "library/HelperValues.h"

#include <limits>

// Returns at once without an engine. Otherwise it pairs each of the three engines with its cache
// path, runs the content scan with initializeHelpers as its callback, and keeps the scan result in
// lastScan.
void VandrelEditor_c::contentScan() {
    if (!engine)
        return;
    Tool::Search::ScanLibraries_t libraries{padEngine,     loopEngine,    kitEngine,
                                            padCachePath, loopCachePath, kitCachePath};
    lastScan = Tool::Search::ContentScan_c::contentScan(*engine, libraries, midiEngine, [this] { initializeHelpers(); });
    // Each kind's listing is copied into libraryListings, which refreshLibrary later hands to
    // Scan::refresh for that kind alone.
    for (int k = 0; k < Tool::Search::ContentScan_c::Kinds; ++k)
        libraryListings[k] = lastScan.listings[k];
}

void VandrelEditor_c::refreshLibrary(Tool::Search::ContentScan_c::Kind_t kind) {
    using Scan = Tool::Search::ContentScan_c;
    // The range check comes before libraryListings[kind] is indexed, so a bad kind never reaches
    // the array.
    if (!engine || kind < 0 || kind >= Scan::Kinds)
        return;
    Tool::Search::ScanLibraries_t libraries{padEngine,     loopEngine,    kitEngine,
                                            padCachePath, loopCachePath, kitCachePath};
    // Pads take the pad folder and Loops the loop folder. Any other valid kind falls through to
    // the kit folder.
    const Tool::Disk::Path_c folder = kind == Scan::Pads    ? engine->getPadFolder()
                                      : kind == Scan::Loops ? engine->getLoopFolder()
                                                            : engine->getKitFolder();
    // The helpers are rebuilt only when refresh returns true for the given listing.
    if (Scan::refresh(kind, libraries, libraryListings[kind], folder))
        initializeHelpers();
}

// Each listing is marked known with its folder's current stamp, without any scan.
void VandrelEditor_c::takeLibrariesAsListedForTests() {
    if (!engine)
        return;
    // folders[k] serves listing k, so this array must follow the pad, loop, kit order of the
    // kinds.
    const Tool::Disk::Path_c folders[] = {engine->getPadFolder(), engine->getLoopFolder(), engine->getKitFolder()};
    for (int k = 0; k < Tool::Search::ContentScan_c::Kinds; ++k) {
        libraryListings[k].known = true;
        libraryListings[k].stamp = Tool::Disk::folderStamp(folders[k]);
        // Listed later than any file or folder time: nothing is newer.
        libraryListings[k].listedAtNs = std::numeric_limits<int64_t>::max() / 2;
    }
}

// The values of all three engines are collected once. Each of the six search helpers then gets its
// own list: description and User1 for pads and loops, style and User1 for kits.
void VandrelEditor_c::initializeHelpers() {
    const Tool::Search::HelperValues_t values = Tool::Search::collectHelperValues(padEngine, loopEngine, kitEngine);
    padDescriptionHelper.setStyleStrings(values.padDescriptions);
    padUser1Helper.setStyleStrings(values.padUser1);
    loopDescriptionHelper.setStyleStrings(values.loopDescriptions);
    loopUser1Helper.setStyleStrings(values.loopUser1);
    kitStyleHelper.setStyleStrings(values.kitStyles);
    kitUser1Helper.setStyleStrings(values.kitUser1);
}
