// The product editor's library: the content scan at the engine's open and
// the search helpers' values.
#include "editor/VandrelEditor_c.h"

#include "engine/Vandrel_c.h"
#include "library/HelperValues.h"

void VandrelEditor_c::contentScan() {
    if (!engine)
        return;
    Tool::Search::ScanLibraries_t libraries{padEngine,     loopEngine,    kitEngine,
                                            padCachePath, loopCachePath, kitCachePath};
    lastScan = Tool::Search::ContentScan_c::contentScan(*engine, libraries, midiEngine, [this] { initializeHelpers(); });
}

void VandrelEditor_c::initializeHelpers() {
    const Tool::Search::HelperValues_t values = Tool::Search::collectHelperValues(padEngine, loopEngine, kitEngine);
    padDescriptionHelper.setStyleStrings(values.padDescriptions);
    padUser1Helper.setStyleStrings(values.padUser1);
    loopDescriptionHelper.setStyleStrings(values.loopDescriptions);
    loopUser1Helper.setStyleStrings(values.loopUser1);
    kitStyleHelper.setStyleStrings(values.kitStyles);
    kitUser1Helper.setStyleStrings(values.kitUser1);
}
