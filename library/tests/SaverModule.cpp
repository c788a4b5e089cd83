// A stand-in for a plug-in library holding the pad library: one entry that
// fills a pad search engine as a content scan and a save would, then
// destroys it as a closing editor does, so that the library's cache saver
// holds its list when the library is closed.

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
