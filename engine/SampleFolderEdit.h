#pragma once
// One change the user makes to the list of user sample folders (add,
// remove, rename, move), as the instance that shows the list names it, and
// its application to the list as "Samples.cfg" holds it now. Instances of
// the plug-in (of either deliverable, in this process or another) each show
// a copy of the list that may be older than the file: a change names its
// folder by what the instance shows (path, name and row), and is made to
// the folder of the file that is that one, so what other instances changed
// meanwhile stays.

#include "engine/UserSamplePath_c.h"

#include <vector>

struct SampleFolderEdit_t {
    enum Kind_t : int { Add, Remove, Rename, Move };

    Kind_t kind = Add;
    // Add: the folder added at the end. Otherwise the folder as the
    // instance shows it, and its row there.
    UserSamplePath_c folder;
    int row = -1;
    // Rename: the new name (cleaned as the file form holds it).
    Kel::String_c name;
    // Move: the folder the instance shows at the row the moved one is to
    // take (it goes before that folder when moved up, after it when moved
    // down), and that row.
    UserSamplePath_c target;
    int to = -1;
};

namespace SampleFolderEdit {

// The folder of `folders` that is the instance's `folder` at `row`: the
// entry equal to it (path and name) nearest that row, else the entry of
// the same path (renamed meanwhile) nearest that row; -1 when the file
// holds no such folder (another instance removed it).
int find(const std::vector<UserSamplePath_c>& folders, const UserSamplePath_c& folder, int row);

// Applies the edit to the list as the file holds it, and keeps the file's
// refused lines where they stood among the folders. False when it changes
// nothing (its folder is gone, a rename to the name it has, a move to
// where it is).
bool apply(const SampleFolderEdit_t& edit, std::vector<UserSamplePath_c>& folders,
           std::vector<UserSamplePath_c::RefusedLine_t>& refused);

} // namespace SampleFolderEdit
