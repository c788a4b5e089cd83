// A stand-in for a plug-in library holding the pad library: one entry that
// fills a pad search engine as a content scan and a save would, then
// destroys it as a closing editor does, so that the library's cache saver
// holds its list when the library is closed; and the same in steps (an
// engine that reads the cache, saves pads, goes), for two such libraries
// loaded at once.

#include "library/SearchEngine.h"

#include <memory>

extern "C" __attribute__((visibility("default"))) void qdvSaverRun(const char* cache, const char* const* names,
                                                                  int count, int keepRead) {
    auto engine = std::make_unique<Tool::Search::PadEngine_c>(51);
    engine->readInputFromDisk(Tool::Disk::Path_c(cache));
    if (keepRead == 0)
        engine->emptyEngine();
    for (int i = 0; i < count; ++i) {
        Tool::Search::LibrarianPadItem_c pad;
        pad.name = names[i];
        pad.path = Kel::String_c(names[i]) + ".QD_V_Pad";
        pad.rating = 5;
        engine->addInputItem(pad, false);
    }
}

namespace {
std::unique_ptr<Tool::Search::PadEngine_c> held;
} // namespace

extern "C" __attribute__((visibility("default"))) void qdvSaverOpen(const char* cache) {
    held = std::make_unique<Tool::Search::PadEngine_c>(51);
    held->readInputFromDisk(Tool::Disk::Path_c(cache));
}

// A save of a pad of that name and rating: a record of its name posted
// before goes, the new one is posted.
extern "C" __attribute__((visibility("default"))) void qdvSaverSave(const char* name, int rating) {
    Tool::Search::LibrarianPadItem_c pad;
    pad.name = name;
    pad.path = Kel::String_c(name) + ".QD_V_Pad";
    pad.rating = rating;
    Tool::Search::PadEngine_c::postRemoval(pad.name);
    held->updateInputData();
    held->addInputItem(pad, false);
}

extern "C" __attribute__((visibility("default"))) void qdvSaverClose() { held.reset(); }
