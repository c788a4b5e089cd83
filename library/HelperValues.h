#pragma once
// The values the six search helper menus offer, taken from the records of
// the pad, loop and kit libraries: of pads and loops the descriptions and
// first user texts, of kits the styles and first user texts. Each set holds
// its texts lower-cased (A to Z only), once each, in byte order; an empty
// text is a value too.

#include "base/String_c.h"
#include "library/SearchEngine.h"

#include <set>

namespace Tool::Search {

struct HelperValues_t {
    using Values = std::set<Kel::String_c>;
    Values padDescriptions;
    Values padUser1;
    Values loopDescriptions;
    Values loopUser1;
    Values kitStyles;
    Values kitUser1;
};

// The lower-cased copy of a text, as the helpers keep their values.
inline Kel::String_c helperValue(const Kel::String_c& text) { return Kel::String_c(text).toLower(); }

template <class PadLibrary, class LoopLibrary, class KitLibrary>
HelperValues_t collectHelperValues(const PadLibrary& pads, const LoopLibrary& loops, const KitLibrary& kits) {
    HelperValues_t values;
    for (const auto& item : pads.getInput()) {
        values.padDescriptions.insert(helperValue(item->description));
        values.padUser1.insert(helperValue(item->user1));
    }
    for (const auto& item : loops.getInput()) {
        values.loopDescriptions.insert(helperValue(item->description));
        values.loopUser1.insert(helperValue(item->user1));
    }
    for (const auto& item : kits.getInput()) {
        values.kitStyles.insert(helperValue(item->style));
        values.kitUser1.insert(helperValue(item->user1));
    }
    return values;
}

} // namespace Tool::Search
