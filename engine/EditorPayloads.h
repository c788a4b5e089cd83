#pragma once
// The update events the editor and the library pages hand to the engine
// (Vandrel_c::ProductSpecificUpdate), as plain data: a group edit's delta
// (GroupDeltaValue_c.h), files dropped on a control, a sample browser's preview click and the
// librarian result lists' load, audition and preview clicks with a copy of
// the library record they name (LibrarianItems.h). Each payload belongs to its sender and
// lives for the call only.

#include "Source/Synth/PSUData_i.h"
#include "engine/GroupDeltaValue_c.h"
#include "engine/LibrarianItems.h"
#include "base/Path_c.h"
#include "base/String_c.h"

#include <vector>

// Files dropped on a control: the directory entry of the control (its
// tag), the files in drop order, and which kind of control took them.
class DraggedFilePath_c : public PSUData_i {
public:
    // Source names, compared ignoring case.
    // The pad page's and the loop pages' sample displays, told apart by
    // their entries.
    static constexpr const char* SampleDisplay = "CSampleDisplayQD";
    static constexpr const char* LayerDropArea = "SampleDropArea";

    int targetEntry = -1;
    std::vector<Tool::Disk::Path_c> files;
    Kel::String_c sourceName;
};

// The loop page's slice selector inserts or deletes a slice at a position.
class SliceInfo_c : public PSUData_i {
public:
    enum Action_t : int { Add = 1, Delete = 2 };
    SliceInfo_c() = default;
    SliceInfo_c(int at, int what) : position(at), action(what) {}
    int position = 0;
    int action = 0;
};

namespace GUI {

// A drag inside the performance-set list: entry `from` moves to `to`
// (0..127); from equal to to puts the kit browser's kit into the selected
// entry.
class MovePerfSetItem : public PSUData_i {
public:
    int from = 0;
    int to = 0;
};

// A click in a sample browser: preview this file; the empty path stops
// the preview.
class SamplePreviewItem_c : public PSUData_i {
public:
    Tool::Disk::Path_c file;
};

// What a librarian click asks for.
enum LibrarianAction_t : int { LibrarianLoad = 0, LibrarianAudition = 1, LibrarianPreview = 2, LibrarianExitPreview = 3 };

// A click in a librarian result list: the slot it acts on (a pad, or a
// loop index; not read for grooves and kits), a copy of the record and
// the action. One type per kind of record.
template <class Item>
class LibrarianEvent : public PSUData_i {
public:
    LibrarianEvent() = default;
    LibrarianEvent(int s, const Item& i, int a) : slot(s), item(i), action(a) {}
    int slot = 0;
    Item item;
    int action = LibrarianLoad;
};

using LibrarianPadEvent = LibrarianEvent<Tool::Search::LibrarianPadItem_c>;
using LibrarianLoopEvent = LibrarianEvent<Tool::Search::LibrarianLoopItem_c>;
using LibrarianMidiEvent = LibrarianEvent<Tool::Search::LibrarianMidiItem_c>;
using LibrarianKitEvent = LibrarianEvent<Tool::Search::LibrarianKitItem_c>;

} // namespace GUI
