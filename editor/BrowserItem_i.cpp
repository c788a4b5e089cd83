// A row of a list view: its look's state and its presses.
#include "editor/BrowserItem_i.h"

#include "editor/BrowserContainer_i.h"

#include <cstring>

using namespace VSTGUI;

namespace GUI {

// The control's rectangle runs from (x, y) to (x + width, y + height).
BrowserItem_i::BrowserItem_i(BrowserContainer_i* owner, int i, int x, int y, int width, int height,
                             CControlListenerKx* l, int t)
    : CControlKx(CRect(x, y, x + width, y + height), l, t), index(i), container(owner) {}

BrowserItem_i::~BrowserItem_i() = default;

CMouseEventResult BrowserItem_i::onMouseDown(CPoint&, const long& buttons) {
    // A left press goes through the selection rules first. A double click then also reaches the
    // double-click hook, after the selection has changed.
    if ((buttons & kLButton) != 0) {
        container->itemClicked(index, int(buttons));
        if ((buttons & kDoubleClick) != 0)
            container->onDoubleClick(index, int(buttons));
    } else if ((buttons & kRButton) != 0) {
        // The right-click hook runs only when no left button is pressed.
        container->onRightClick(index, int(buttons));
    }
    // The kit sends this row no moves or release for the press.
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool BrowserItem_i::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                            const long& buttons) {
    // The turn is always swallowed here. The list decides which axis acts.
    container->wheelFromChild(where, axis, distance, buttons);
    return true;
}

void BrowserItem_i::setPosition(int x, int y) {
    const CRect& r = getViewSize();
    // Width and height are kept; only the top-left corner moves.
    const CRect moved = CRect::at(CPoint(x, y), r.width(), r.height());
    setViewSize(moved, true);  // the list redraws the place it leaves
    setMouseableArea(moved);
}

void BrowserItem_i::setEmptyRow(bool state) {
    emptyRow = state;
    // A zero-size rectangle at (-1, -1) takes no clicks inside the row. Leaving the empty state
    // restores the whole view size as the mouse area.
    setMouseableArea(state ? CRect(-1, -1, -1, -1) : getViewSize());
}

void BrowserItem_i::setDisplayString(const Kel::String_c& text) {
    displayString = text;
    // Each setter below marks the row dirty so its next draw shows the change.
    setDirty(true);
}

void BrowserItem_i::select() {
    selected = true;
    setDirty(true);
}

void BrowserItem_i::deSelect() {
    selected = false;
    setDirty(true);
}

void BrowserItem_i::toggleSelectState() {
    selected = !selected;
    setDirty(true);
}

void BrowserItem_i::setColors(CColor c1, CColor c2, CColor c3, CColor c4) {
    colors[0] = c1;
    colors[1] = c2;
    colors[2] = c3;
    colors[3] = c4;
    setDirty(true);
}

bool BrowserItem_i::isTypeOf(const char* name) const {
    return (name && std::strcmp(name, "BrowserItem_i") == 0) || CControlKx::isTypeOf(name);
}

} // namespace GUI
