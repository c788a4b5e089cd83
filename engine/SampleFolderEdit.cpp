// One change of the user sample folders applied to the list as the file
// holds it (see SampleFolderEdit.h).
#include "engine/SampleFolderEdit.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace SampleFolderEdit {

namespace {

using RefusedLines_t = std::vector<UserSamplePath_c::RefusedLine_t>;

// The entry meeting `same` nearest `row`; -1 for none.
template <class Same>
int nearest(const std::vector<UserSamplePath_c>& folders, int row, Same same) {
    int best = -1;
    for (int k = 0; k < int(folders.size()); ++k)
        if (same(folders[size_t(k)]) && (best < 0 || std::abs(k - row) < std::abs(best - row)))
            best = k;
    return best;
}

// A refused line stands after `takenBefore` folders: those behind a folder
// taken out move up with the folders, those behind one put in move down.
void takenOut(RefusedLines_t& refused, int at) {
    for (UserSamplePath_c::RefusedLine_t& line : refused)
        if (line.takenBefore > size_t(at))
            --line.takenBefore;
}

void putIn(RefusedLines_t& refused, int at) {
    for (UserSamplePath_c::RefusedLine_t& line : refused)
        if (line.takenBefore > size_t(at))
            ++line.takenBefore;
}

} // namespace

int find(const std::vector<UserSamplePath_c>& folders, const UserSamplePath_c& folder, int row) {
    const int equal = nearest(folders, row, [&](const UserSamplePath_c& f) { return f == folder; });
    if (equal >= 0)
        return equal;
    return nearest(folders, row, [&](const UserSamplePath_c& f) { return f.path == folder.path; });
}

bool apply(const SampleFolderEdit_t& edit, std::vector<UserSamplePath_c>& folders, RefusedLines_t& refused) {
    if (edit.kind == SampleFolderEdit_t::Add) {
        if (edit.folder.path.empty())
            return false;
        folders.push_back(edit.folder);
        return true;
    }
    const int at = find(folders, edit.folder, edit.row);
    if (at < 0)
        return false;
    switch (edit.kind) {
    case SampleFolderEdit_t::Remove:
        folders.erase(folders.begin() + at);
        takenOut(refused, at);
        return true;
    case SampleFolderEdit_t::Rename: {
        const Kel::String_c name = UserSamplePath_c::cleanName(edit.name);
        if (folders[size_t(at)].name == name)
            return false;
        folders[size_t(at)].name = name;
        return true;
    }
    case SampleFolderEdit_t::Move: {
        std::vector<UserSamplePath_c> rest = folders;
        rest.erase(rest.begin() + at);
        // Before the target when moved up the list, after it when moved
        // down; a target the file no longer holds leaves the row itself.
        const bool down = edit.to > edit.row;
        int to = find(rest, edit.target, edit.to - (down ? 1 : 0));
        if (to < 0)
            to = edit.to;
        else if (down)
            ++to;
        to = std::max(0, std::min(to, int(rest.size())));
        if (to == at)
            return false;
        RefusedLines_t lines = refused;
        takenOut(lines, at);
        putIn(lines, to);
        rest.insert(rest.begin() + to, folders[size_t(at)]);
        folders.swap(rest);
        refused.swap(lines);
        return true;
    }
    case SampleFolderEdit_t::Add:
        break;
    }
    return false;
}

} // namespace SampleFolderEdit
