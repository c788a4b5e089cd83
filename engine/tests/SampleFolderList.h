#pragma once
// Tests' way to give an engine a whole list of user sample folders: the
// folders it shows are removed one at a time and the given ones added, each
// the change a user makes on the setup page (Vandrel_c::editUserSampleFolders),
// so "Samples.cfg", the process's list and the editor follow as they do for
// the user. Lines of the file the engine does not read stay, after the
// folders that stood before them.

#include "engine/SampleFolderEdit.h"
#include "engine/Vandrel_c.h"

#include <vector>

namespace enginetest {

inline void setSampleFolders(Vandrel_c& engine, const std::vector<UserSamplePath_c>& folders) {
    while (!engine.getUserSampleFolders().empty()) {
        SampleFolderEdit_t remove;
        remove.kind = SampleFolderEdit_t::Remove;
        remove.row = int(engine.getUserSampleFolders().size()) - 1;
        remove.folder = engine.getUserSampleFolders().back();
        if (!engine.editUserSampleFolders(remove))
            break;
    }
    for (const UserSamplePath_c& folder : folders) {
        SampleFolderEdit_t add;
        add.kind = SampleFolderEdit_t::Add;
        add.folder = folder;
        engine.editUserSampleFolders(add);
    }
}

} // namespace enginetest
