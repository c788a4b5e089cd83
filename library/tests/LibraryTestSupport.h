#pragma once
// What the library's tests share: a record kind of their own per test, so
// that the process-wide journal and saver of one test never reach another
// run in the same process; pad records; names of a list; a save over a file.

#include "library/SearchEngine.h"

#include <string>
#include <vector>

namespace librarytest {

template <int Kind>
class PadCriteria : public Tool::Search::LibrarianPadCriteria_c {};
template <int Kind>
using PadEngine = Tool::Search::Engine_c<Tool::Search::LibrarianPadItem_c, PadCriteria<Kind>>;

// A pad with every field set; its file is its name with the pad extension.
inline Tool::Search::LibrarianPadItem_c pad(const std::string& name, int rating = 5) {
    Tool::Search::LibrarianPadItem_c p;
    p.name = name;
    p.path = name + ".QD_V_Pad";
    p.rating = rating;
    p.soundLength = 250.5f;
    p.sampleRate = 44100;
    p.bitDepth = 24;
    p.channels = 1;
    p.type = 3;
    p.generator = 0;
    p.description = "a pad called " + name;
    return p;
}

// The names of a list of records, in order.
template <class List>
std::vector<std::string> names(const List& list) {
    std::vector<std::string> out;
    for (const auto& item : list)
        out.push_back(item->name);
    return out;
}

// What the save glue does for a save over an existing file.
template <class Engine>
void saveOver(Engine& engine, const std::string& name, int rating) {
    engine.invalidateSlots();
    Engine::postRemoval(Kel::String_c(name));
    engine.addInputItem(pad(name, rating), false);
}

} // namespace librarytest
