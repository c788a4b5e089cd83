// The performance-set list: its rows, its selection steps and its side of
// the kit librarian's drags.
#include "editor/PerformanceSet_c.h"

#include "Source/Synth/Synth.h"
#include "editor/PerfGUIItem_c.h"
#include "editor/VScrollBar_c.h"
#include "engine/EditorPayloads.h"
#include "engine/PerfSet.h"
#include "platform/gui/CBitmap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace VSTGUI;

namespace GUI {

// The 128 entries start as empty paths. The rows are made on the first refresh.
PerformanceSet_c::PerformanceSet_c(int x, int y, int width, int height, CFrame* frame, CBitmap* background,
                                   CControlListenerKx* l, int t)
    : BrowserContainer_i(x, y, width, height, frame, background, l, t), entries(size_t(Entries)) {
    disableMultiSelect();
    // A height of one stands until refresh gives the scroll bar the height of all 128 rows.
    scrollBar->setContainerHeight(1);
}

// The rows go before the list gives up the pictures they draw with.
PerformanceSet_c::~PerformanceSet_c() {
    destroyAllItems();
    holdBitmaps(false);
}

bool PerformanceSet_c::isTypeOf(const char* name) const {
    return (name && std::strcmp(name, "PerformanceSet_c") == 0) || BrowserContainer_i::isTypeOf(name);
}

void PerformanceSet_c::holdBitmaps(bool hold) {
    holdPictures({rowBitmap, selectedRowBitmap, upMarker, downMarker}, hold);
}

// The references on the current pictures are given up before any is replaced, then taken on the
// new set. The same pattern holds in setInserterBitmaps.
void PerformanceSet_c::setBitmaps(CBitmap* row, CBitmap* selectedRow) {
    holdBitmaps(false);
    rowBitmap = row;
    selectedRowBitmap = selectedRow;
    holdBitmaps(true);
}

void PerformanceSet_c::setInserterBitmaps(CBitmap* up, CBitmap* down) {
    holdBitmaps(false);
    upMarker = up;
    downMarker = down;
    holdBitmaps(true);
}

// Only the copy changes here. refresh then writes the new texts into the rows.
void PerformanceSet_c::setKitsList(const PerfSet& set, bool deselect) {
    if (deselect)
        deSelectAll();
    for (int n = 0; n < Entries; ++n)
        entries[size_t(n)] = set.entry(n);
    refresh();
}

// An index outside 0..127 yields one shared empty path instead of failing.
const Tool::Disk::Path_c& PerformanceSet_c::getEntry(int n) const {
    static const Tool::Disk::Path_c none;
    return n >= 0 && n < Entries ? entries[size_t(n)] : none;
}

// The target is clamped into the entries. From entry 10, n = -3 selects 7; from 127, n = 1 stays
// on 127; with none (-1), n = 1 gives 0.
void PerformanceSet_c::advancePosition(int n) {
    const int p = lastSelected;
    deSelect(p);
    select(std::clamp(p + n, 0, Entries - 1));
}

void PerformanceSet_c::refresh() {
    // The rows are made only while there are not 128 of them. Later calls only rewrite their
    // texts.
    if (getRowCount() != Entries) {
        destroyAllItems();
        const int widest = int(getWidth()) - RowMargin - ScrollBarWidth;
        // A row is as wide as its picture, but never wider than the list less the margin and the
        // scroll bar.
        const int width = rowBitmap ? std::min(int(rowBitmap->getWidth()), widest) : widest;
        PerfGUIItem_c::Bitmaps_t pictures;
        pictures.background = rowBitmap;
        pictures.selectedBackground = selectedRowBitmap;
        pictures.downMarker = downMarker;
        pictures.upMarker = upMarker;
        for (int i = 0; i < Entries; ++i) {
            // Row i lies at y = 1 + 13 × i: row 2 at 27.
            auto* row = new PerfGUIItem_c(this, i, RowX, RowY + RowHeight * i, width, listener, tag, pictures);
            row->setEmptyRow(false);
            row->setDirty(true);
            appendRow(row);
        }
        scrollBar->setContainerHeight(RowHeight * Entries);
        handleVScroll();
    }
    for (int i = 0; i < Entries; ++i) {
        char number[8];
        // For 7 the text is "  7.  ", for 127 "127.  ". Six characters and the terminator fit in
        // eight.
        std::snprintf(number, sizeof number, "%3d.  ", i);
        Kel::String_c text(number);
        text += entries[size_t(i)];
        rows[size_t(i)]->setDisplayString(text);
    }
}

void PerformanceSet_c::dragMoveListen(DropListener::DragDropData& data) {
    if (!shown)
        return;
    // The list's bottom edge belongs to the last row when the list is
    // scrolled to its end, though it divides to the row after: a pointer
    // there selects the last row, never nothing.
    const int row = std::min((data.y - int(getViewSize().top) - scrollOffset) / RowHeight, Entries - 1);
    // Moves within the same row leave the selection alone, so it is not redrawn on every move.
    if (row == lastSelected)
        return;
    deSelect(lastSelected);
    select(row);
}

void PerformanceSet_c::dragDropListen(DropListener::DragDropData&) {
    // The kit goes into the selected entry: with none, there is nothing to
    // ask of the engine.
    if (shown && lastSelected >= 0 && lastSelected < Entries)
        sendMove(0, 0);
}

CRect PerformanceSet_c::getObjectRect() { return getViewSize(); }

// The list shows the move only when the editor hands it the engine's changed set through
// setKitsList.
void PerformanceSet_c::sendMove(int from, int to) {
    Synth* synth = engine();
    if (synth == nullptr)
        return;
    MovePerfSetItem move;
    move.from = from;
    move.to = to;
    synth->ProductSpecificUpdate(-1, &move);
}

} // namespace GUI
