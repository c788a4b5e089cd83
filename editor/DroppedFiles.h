#pragma once
// The files of a drag from the desktop or another program, as the editor's
// drop targets hand them to the engine: every item of the file kind with
// some bytes, in drop order, as a path. Items of other kinds are skipped;
// no extension or folder test is made here.

#include "base/Path_c.h"
#include "platform/gui/CDragContainer.h"

#include <vector>

inline std::vector<Tool::Disk::Path_c> droppedFiles(VSTGUI::CDragContainer& drag) {
    std::vector<Tool::Disk::Path_c> files;
    long length = 0, kind = VSTGUI::CDragContainer::kError;
    for (const void* item = drag.first(length, kind); item; item = drag.next(length, kind))
        if (kind == VSTGUI::CDragContainer::kFile && length > 0)
            files.emplace_back(static_cast<const char*>(item));
    return files;
}
