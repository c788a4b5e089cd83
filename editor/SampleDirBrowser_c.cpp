// A sample browser's folder list: slots, rows and the click that opens a
// folder in the file list.
#include "editor/SampleDirBrowser_c.h"

#include "editor/DirGUIItem_c.h"
#include "editor/SampleBrowser_c.h"
#include "editor/VScrollBar_c.h"
#include "platform/gui/CBitmap.h"

#include <algorithm>

using namespace VSTGUI;

namespace GUI {

// Lists match when they are the same size and every pair has equal name and path under
// compare(..., false), with both paths equally absolute or relative. setDirList uses this to skip
// an unchanged list.
bool sameFolderList(const std::vector<UserSamplePath_c>& a, const std::vector<UserSamplePath_c>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].name.compare(b[i].name, false) != 0 || a[i].path.compare(b[i].path, false) != 0 ||
            a[i].path.isAbsolute() != b[i].path.isAbsolute())
            return false;
    }
    return true;
}

SampleDirBrowser_c::SampleDirBrowser_c(int x, int y, int width, int height, CFrame* frame, CBitmap* background,
                                       CControlListenerKx* l, int t)
    : SlotBrowser_c(x, y, width, height, frame, background, l, t) {
    disableMultiSelect();
}

SampleDirBrowser_c::~SampleDirBrowser_c() {
    destroyAllItems();
    holdBitmaps(false);
}

void SampleDirBrowser_c::holdBitmaps(bool hold) {
    holdPictures({rowBitmap, selectedRowBitmap}, hold);
}

void SampleDirBrowser_c::setBitmaps(CBitmap* row, CBitmap* selectedRow) {
    holdBitmaps(false);
    rowBitmap = row;
    selectedRowBitmap = selectedRow;
    holdBitmaps(true);
}

void SampleDirBrowser_c::setDirList(const std::vector<UserSamplePath_c>& folders) {
    // An unchanged list returns before deselecting, so the current selection stays.
    if (sameFolderList(folders, folderList))
        return;
    deSelectAll();
    folderList = folders;
    refresh();
}

void SampleDirBrowser_c::refresh() {
    const int wanted = int(folderList.size());
    const int widest = int(getWidth()) - SampleBrowser_c::RowMargin - ScrollBarWidth;
    const int rowWidth = rowBitmap ? std::min(rowBitmap->getWidth(), widest) : widest;
    // Rows are only appended, never removed. Rows past the folder count are blanked, and
    // everything is deselected afterwards.
    for (int i = getRowCount(); i < wanted; ++i)
        appendRow(new DirGUIItem_c(this, i, SampleBrowser_c::RowX,
                                   SampleBrowser_c::RowY + SampleRowLook::RowHeight * i, rowWidth, listener, tag,
                                   rowBitmap, selectedRowBitmap));
    for (size_t i = 0; i < rows.size(); ++i) {
        BrowserItem_i* row = rows[i];
        row->setEmptyRow(i >= folderList.size());
        if (i < folderList.size())
            row->setDisplayString(folderList[i].name);
        row->setDirty(true);
    }
    deSelectAll();
    scrollBar->setContainerHeight(SampleRowLook::RowHeight * wanted);
    handleVScroll();
}

bool SampleDirBrowser_c::onClick(int row, int) {
    // A row outside the list, or a missing file list, opens nothing.
    if (row >= 0 && size_t(row) < folderList.size() && fileList != nullptr) {
        // Copied: the file list's work may reach back and replace the list.
        const Tool::Disk::Path_c folder = folderList[size_t(row)].path;
        fileList->setBaseDirectory(folder, false);
    }
    // The shown slot is marked active on every click, even one that opens nothing.
    slots.shown().active = true;
    return false;
}

void SampleDirBrowser_c::onDoubleClick(int, int) {}

void SampleDirBrowser_c::switchSlot(unsigned slot, bool force) {
    if (!slots.inUse(slot) || (int(slot) == slots.shownSlot() && !force))
        return;
    scrollOffset = slots.show(int(slot), scrollOffset, selection);
    refresh();
    const BrowserSlot& shown = slots.shown();
    // The saved selection is restored only for a slot marked active, and only rows inside the list
    // are selected.
    if (shown.active)
        for (int row : shown.savedSelection)
            if (size_t(row) < folderList.size())
                select(row);
}

void SampleDirBrowser_c::setSlotActivity(bool active) {
    slots.shown().active = active;
    // An inactive slot loses its selection, and switchSlot will not restore one for it.
    if (!active)
        deSelectAll();
}

} // namespace GUI
