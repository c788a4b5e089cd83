#pragma once
// A part's machine-wide parameter row kept in the user's preferences as one
// chunk under a key of its own (the settings part and the controller
// assignment keep theirs this way).

#include "base/String_c.h"

class ParaSet_c;

namespace PrefChunk {

// Reads the chunk stored under key into row 0 of set; true when the
// preferences held an entry for the key (even an empty one).
bool recall(ParaSet_c& set, const Kel::String_c& key);
// Writes row 0 of set under key; true when it was stored.
bool store(ParaSet_c& set, const Kel::String_c& key);

} // namespace PrefChunk
