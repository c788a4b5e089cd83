// The list base: selection rules, row layout and wheel scrolling.
#include "editor/BrowserContainer_i.h"

#include "editor/BrowserItem_i.h"
#include "editor/SynthEditor_c.h"
#include "editor/VScrollBar_c.h"
#include "platform/gui/CBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace VSTGUI;

namespace GUI {

namespace {

// The name handed to the frame base.
constexpr const char* ContainerName = "BrowserContainer";

} // namespace

BrowserContainer_i::BrowserContainer_i(int x, int y, int width, int height, CFrame* frame, CBitmap* background,
                                       CControlListenerKx* l, int t)
    : CModulFrameKx(x, y, width, height, frame, background, ContainerName), listener(l), tag(t) {
    // The bar runs the list's full height at its right edge and shares the list's listener and
    // tag. As a child view it is released with the other children.
    scrollBar = new VScrollBar_c(this, width - ScrollBarWidth, 0, ScrollBarWidth, height, l, t);
    addView(scrollBar);
    // Without a picture, the area behind the list shows through.
    if (background == nullptr)
        setTransparency(true);
    setWantsFocus(true);
}

BrowserContainer_i::~BrowserContainer_i() {
    // The rows are released before the base tears down the remaining children.
    destroyAllItems();
    // The scroll bar goes with the children.
}

// Both key handlers answer kKeyNotTaken, so keys go on to other views.
long BrowserContainer_i::onKeyDown(VstKeyCode&) { return kKeyNotTaken; }
long BrowserContainer_i::onKeyUp(VstKeyCode&) { return kKeyNotTaken; }

// The default hook answers false, so a click keeps the selection it made.
bool BrowserContainer_i::onClick(int, int) { return false; }
void BrowserContainer_i::onRightClick(int, int) {}
void BrowserContainer_i::onDoubleClick(int, int) {}

bool BrowserContainer_i::isTypeOf(const char* name) const {
    // Matches this class's own name, otherwise defers to the base chain of names.
    return (name && std::strcmp(name, "BrowserContainer_i") == 0) || CModulFrameKx::isTypeOf(name);
}

Synth* BrowserContainer_i::engine() const {
    // Null when the window's editor is not a SynthEditor_c.
    auto* editor = dynamic_cast<SynthEditor_c*>(getEditor());
    return editor ? editor->getSynth() : nullptr;
}

// ---------------------------------------------------------------- rows

void BrowserContainer_i::holdPictures(std::initializer_list<CBitmap*> pictures, bool hold) {
    // Each picture is either remembered or forgotten once, so calls with hold true and false must
    // pair.
    for (CBitmap* b : pictures) {
        if (b == nullptr)
            continue;
        if (hold)
            b->remember();
        else
            b->forget();
    }
}

BrowserItem_i* BrowserContainer_i::getRow(int index) const {
    // An index outside 0..rows.size()-1, including -1, gives null.
    return index >= 0 && index < int(rows.size()) ? rows[size_t(index)] : nullptr;
}

void BrowserContainer_i::appendRow(BrowserItem_i* row) {
    // The row is only listed, not added to the view tree. A null row is ignored.
    if (row != nullptr)
        rows.push_back(row);
}

void BrowserContainer_i::destroyAllItems() {
    // Taken out of the list first, so nothing a removal calls sees a row
    // that is on its way out. A row whose event is running stays alive
    // until its handler returns (the kit holds it), unattached.
    std::vector<BrowserItem_i*> gone;
    gone.swap(rows);
    for (BrowserItem_i* row : gone) {
        // Only rows currently attached here have a view-tree reference to give up.
        if (row->getParentView() == this)
            removeView(row, true);  // the view tree's reference
        row->forget();              // the list's
    }
    // The old indices name rows that are gone, so the anchor and the selected set are dropped.
    lastSelected = -1;
    selection.clear();
    setDirty(true);
}

// ---------------------------------------------------------------- selection

void BrowserContainer_i::select(int index) {
    BrowserItem_i* row = getRow(index);
    // Out of range or already selected: nothing changes.
    if (row == nullptr || row->isSelected())
        return;
    // In single mode the previously chosen row loses its look and the set is emptied before the
    // new index goes in.
    if (!multiSelect && lastSelected >= 0) {
        if (BrowserItem_i* previous = getRow(lastSelected))
            previous->deSelect();
        selection.clear();
    }
    selection.insert(index);
    row->select();
    lastSelected = index;
}

void BrowserContainer_i::deSelect(int index) {
    BrowserItem_i* row = getRow(index);
    if (row == nullptr || !row->isSelected())
        return;
    row->deSelect();
    // In single mode the set holds at most this index, so clearing it is enough.
    if (multiSelect)
        selection.erase(index);
    else
        selection.clear();
    // The anchor is dropped even when other rows stay selected.
    lastSelected = -1;
}

void BrowserContainer_i::deSelectAll() {
    // Every row loses its look, whether or not it was in the set.
    for (BrowserItem_i* row : rows)
        row->deSelect();
    selection.clear();
    lastSelected = -1;
}

void BrowserContainer_i::disableMultiSelect() {
    multiSelect = false;
    selection.clear();
    deSelectAll();
}

// The hook onClick always runs after the selection has changed. When it answers true, both the
// anchor and the selected set are forgotten.
void BrowserContainer_i::itemClicked(int index, int buttons) {
    BrowserItem_i* row = getRow(index);
    if (row == nullptr)
        return;
    if (!multiSelect) {
        // Clicking the row that is already the anchor leaves its selection alone rather than
        // toggling it.
        if (index != lastSelected) {
            if (lastSelected >= 0 && !selection.empty()) {
                if (BrowserItem_i* previous = getRow(*selection.begin()))
                    previous->deSelect();
            }
            selection.clear();
            row->select();
            selection.insert(index);
        }
        // The hook still sees the previous anchor in lastSelected while it runs.
        const bool handled = onClick(index, buttons);
        lastSelected = index;
        if (handled) {
            lastSelected = -1;
            selection.clear();
        }
        return;
    }
    // With the Control bit set, the row's selected state is toggled and the rest of the selection
    // is kept.
    if ((buttons & kControl) != 0) {
        if (row->isSelected()) {
            row->deSelect();
            selection.erase(index);
        } else {
            row->select();
            selection.insert(index);
        }
        const bool handled = onClick(index, buttons);
        lastSelected = handled ? -1 : index;
        return;
    }
    // deSelectAll resets lastSelected to -1, so the anchor is saved first.
    const int anchor = lastSelected;
    deSelectAll();
    if ((buttons & kShift) == 0) {
        // A plain click restores the old anchor for the hook to see, then moves the anchor to the
        // clicked row.
        lastSelected = anchor;
        row->select();
        selection.insert(index);
        const bool handled = onClick(index, buttons);
        lastSelected = handled ? -1 : index;
        return;
    }
    // A Shift click selects the range from the anchor to the click. With anchor 2 and a click on
    // 5, rows 2..5 are selected. With no anchor (-1) and a click on 3, the range is max(0, -1)=0
    // to 3. getRow skips indices past the end.
    const int from = std::max(0, std::min(anchor, index));
    const int to = std::max(anchor, index);
    for (int i = from; i <= to; ++i) {
        if (BrowserItem_i* r = getRow(i)) {
            r->select();
            selection.insert(i);
        }
    }
    // The anchor stays put, so further Shift clicks extend from the same row.
    lastSelected = anchor;
    const bool handled = onClick(index, buttons);
    lastSelected = handled ? -1 : anchor;
}

// ---------------------------------------------------------------- scrolling

int BrowserContainer_i::lowestOffset() const {
    const int content = scrollBar ? scrollBar->getContentHeight() : 0;
    // Content 500 in a list 200 high gives -300. Content 150 gives 0, so content that fits never
    // scrolls.
    return std::min(0, int(getHeight()) - content);
}

void BrowserContainer_i::setScrollBarColor(const CColor& colour) {
    if (scrollBar)
        scrollBar->setBarColor(colour);
}

bool BrowserContainer_i::onWheel(const CPoint&, const float& distance, const long&) {
    if (scrollBar == nullptr)
        return false;
    // Halves away from zero, as round does; the float is far inside int.
    const float size = std::round(std::fabs(distance));
    // Steps are round(|distance|) + 1. Distance 0.4 gives 1 step and 2.5 gives 4. A distance of 0
    // takes one step down. Very large turns are capped at 1000001 steps.
    const int steps = (size < 1.0e6f ? int(size) : 1000000) + 1;
    for (int i = 0; i < steps; ++i) {
        if (distance > 0.0f)
            scrollBar->stepUp();
        else
            scrollBar->stepDown();
    }
    return false;
}

void BrowserContainer_i::wheelFromChild(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                                        const long& buttons) {
    // Only the vertical axis scrolls.
    if (axis != kMouseWheelAxisY)
        return;
    // The kMouseWheelInverted bit flips the turn's sign.
    const float turn = (buttons & kMouseWheelInverted) != 0 ? -distance : distance;
    onWheel(where, turn, buttons);
}

void BrowserContainer_i::handleVScroll() {
    // Content that shrank under a scrolled list would leave it showing
    // nothing: the offset is kept where the content reaches.
    scrollOffset = std::clamp(scrollOffset, lowestOffset(), 0);
    const int height = int(getHeight());
    for (size_t i = 0; i < rows.size(); ++i) {
        BrowserItem_i* row = rows[i];
        // The layout stops at the first empty row; rows after it keep their positions and
        // attachment.
        if (row->isEmptyRow())
            break;
        // Each row is placed at the offset plus its index times its own height.
        const int top = scrollOffset + int(i) * int(row->getHeight());
        row->setPosition(int(row->getViewSize().left), top);
        // Only rows whose top lies inside the list are shown. With offset -30 and rows 20 high,
        // row 0 (top -30) and row 1 (top -10) stay hidden, and row 2 (top 10) is shown even though
        // it may run past the bottom.
        const bool shown = top >= 0 && top < height;
        const bool attachedHere = row->getParentView() == this;
        if (shown && !attachedHere) {
            // removeView(row, true) later forgets this reference, so the list's own reference
            // survives detaching.
            row->remember();  // the view tree's reference beside the list's
            addView(row);
        } else if (!shown && attachedHere) {
            removeView(row, true);
        }
    }
    if (scrollBar) {
        // The bar's thumb follows the clamped offset and is redrawn.
        scrollBar->updatePosition();
        scrollBar->setDirty(true);
    }
}

} // namespace GUI
