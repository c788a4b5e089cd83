#pragma once
// A part's machine-wide parameter row kept in the user's preferences as one
// chunk under a key of its own (the settings part and the controller
// assignment keep theirs this way).
//
// Every instance of the plug-in, in this process or another, keeps its own
// copy of the row: a change is stored into the chunk as the preferences
// hold it now (storeChange), so that a change made by one instance never
// puts back the older values another instance holds of the rest.

#include "base/String_c.h"

#include <functional>
#include <initializer_list>
#include <memory>

class ParaSet_c;

namespace PrefChunk {

// A stored row this version cannot read (a hand edit: another text, a row
// cut short, a block whose records do not hold together) is not read, but
// told as lines of the preferences that cannot be read are, and kept as it
// stands: the row's defaults apply, and a change stores the row below it
// (a default stores nothing over it).

// Reads the chunk stored under key into row 0 of set; true when the
// preferences held an entry for the key (even an empty one) that it could
// read.
bool recall(ParaSet_c& set, const Kel::String_c& key);
// Writes row 0 of set under key, whole; true when it was stored. As a
// default (`asDefault`, a row a start stores for want of one) it is stored
// only where the preferences hold no line of the key at all.
bool store(ParaSet_c& set, const Kel::String_c& key, bool asDefault = false);
// Reads the chunk stored under key into `copy` (a set of set's parameters,
// made here on first use and kept by the caller; it starts from set's row
// 0, so that parameters the stored chunk lacks keep this row's values),
// leaving set as it is; true when the preferences held an entry for the
// key.
bool recallCopy(ParaSet_c& set, std::unique_ptr<ParaSet_c>& copy, const Kel::String_c& key);

// Stores a change of row 0 of `set` into the chunk stored under key as the
// preferences file holds it now: under the preferences' lock the stored
// chunk is read into `stored` (a set of set's parameters, made here on
// first use and kept by the caller; it starts from set's row, so that
// parameters the stored chunk lacks keep this row's values), `change`
// edits it, and it is stored. Without a stored chunk it can read, `stored`
// is set's row.
// True when stored. As a default (`asDefault`) nothing is stored where
// the preferences hold no chunk of the key but a line kept unread names it.
bool storeChange(ParaSet_c& set, std::unique_ptr<ParaSet_c>& stored, const Kel::String_c& key,
                 const std::function<void(ParaSet_c& stored)>& change, bool asDefault = false);
// The common change: the given parameters of set's row copied into the
// stored row.
bool storeParameters(ParaSet_c& set, std::unique_ptr<ParaSet_c>& stored, const Kel::String_c& key,
                     std::initializer_list<int> parameters, bool asDefault = false);

} // namespace PrefChunk
