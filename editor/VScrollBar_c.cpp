// The list views' scroll bar: thumb size and place, steps, the held-button
// repeat and the thumb drag.
#include "editor/VScrollBar_c.h"

#include "editor/BrowserItem_i.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CVSTGUITimer.h"

#include <algorithm>

using namespace VSTGUI;

namespace GUI {

// The up and down buttons are squares as tall as the bar is wide, at its top and bottom; the track
// is the rest between them, which is what trackHeight measures (height minus twice the width).
BrowserContainer_i::VScrollBar_c::VScrollBar_c(BrowserContainer_i* owner, int x, int y, int width, int height,
                                               CControlListenerKx* l, int t)
    : CControlKx(CRect(x, y, x + width, y + height), l, t), container(owner) {
    const CRect& r = getViewSize();
    upRect = CRect(r.left, r.top, r.right, r.top + width);
    downRect = CRect(r.left, r.bottom - width, r.right, r.bottom);
    trackRect = CRect(r.left, r.top + width, r.right, r.bottom - width);
    // Only the thumb is drawn: the list's background shows around it.
    setTransparency(true);
    // Places the thumb from whatever thumbHeight and position hold now; setContainerHeight and
    // updatePosition set them properly later.
    placeThumb();
}

BrowserContainer_i::VScrollBar_c::~VScrollBar_c() { releaseScrollTimer(); }

int BrowserContainer_i::VScrollBar_c::trackHeight() const { return int(getHeight()) - 2 * int(getWidth()); }

void BrowserContainer_i::VScrollBar_c::setBarColor(const CColor& colour) {
    // Only a real change of colour asks for a redraw.
    if (colour != barColor)
        setDirty(true);
    barColor = colour;
}

void BrowserContainer_i::VScrollBar_c::setContainerHeight(int content) {
    // In 32-bit float, step by step, as the thumb's size has always been
    // worked out: 130 pixels of rows in a 100-pixel list give 59.99..., 59.
    const float barHeight = float(getHeight());
    const float share = float(trackHeight()) / barHeight;
    float size;
    if (content > int(getHeight())) {
        const float shown = barHeight / float(content);
        const float scaled = shown * share;
        size = scaled * barHeight;
    } else {
        // The rows fit: the thumb fills the whole track, so it has no room to move.
        size = barHeight * share;
    }
    // MinThumbHeight keeps a long list's thumb big enough to grab.
    thumbHeight = std::max(MinThumbHeight, int(size));
    contentHeight = content;
    placeThumb();
    setDirty(true);
}

void BrowserContainer_i::VScrollBar_c::updatePosition() {
    const int listHeight = int(container->getHeight());
    // scrollOffset runs from 0 (top) down to listHeight - contentHeight, so both sides of the
    // division are negative or zero and position falls in 0..1: a 100-pixel list with 300 pixels
    // of rows at offset -100 gives -100 / -200 = 0.5. When the rows fit, the thumb stays at the
    // top.
    position = listHeight < contentHeight ? float(container->scrollOffset) / float(listHeight - contentHeight) : 0.0f;
    placeThumb();
}

void BrowserContainer_i::VScrollBar_c::placeThumb() {
    // The thumb's top moves over the track's free room in proportion to position: with 80 pixels
    // of room and position 0.5 it sits 40 pixels below the track's top.
    const int top = trackRect.top + int(float(trackHeight() - thumbHeight) * position);
    thumbRect = CRect(trackRect.left - 1, top, trackRect.right - 1, top + thumbHeight);
}

void BrowserContainer_i::VScrollBar_c::scrolled() {
    updatePosition();
    container->handleVScroll();
    setDirty(true);
}

void BrowserContainer_i::VScrollBar_c::stepUp() {
    // Offset 0 is the top, so nothing scrolls further up; a step never passes 0.
    int& offset = container->scrollOffset;
    if (offset >= 0)
        return;
    offset = std::min(0, offset + lineStep);
    scrolled();
}

void BrowserContainer_i::VScrollBar_c::stepDown() {
    int& offset = container->scrollOffset;
    // The lowest offset shows the last rows at the list's bottom: a 100-pixel list with 300 pixels
    // of rows gives -200.
    const int lowest = int(container->getHeight()) - contentHeight;
    if (offset <= lowest)
        return;
    offset = std::max(lowest, offset - lineStep);
    scrolled();
}

void BrowserContainer_i::VScrollBar_c::handleTimedMouseScrollEvents() {
    int& offset = container->scrollOffset;
    const int lowest = int(container->getHeight()) - contentHeight;
    switch (mode) {
    case ModeLineUp:
        if (offset < 0)
            offset = std::min(0, offset + lineStep);
        break;
    case ModeLineDown:
        if (offset > lowest)
            offset = std::max(lowest, offset - lineStep);
        break;
    // A held page step only repeats while the pointer is still above (or, below, beneath) the
    // thumb, so the thumb stops once it reaches the pointer.
    case ModePageUp:
        if (offset < 0 && lastMouse.y < thumbRect.top)
            offset = std::min(0, offset + pageStep);
        break;
    case ModePageDown:
        if (offset > lowest && lastMouse.y > thumbRect.bottom)
            offset = std::max(lowest, offset - pageStep);
        break;
    // No mode or a thumb drag: nothing steps and nothing is redrawn.
    default:
        return;
    }
    scrolled();
}

void BrowserContainer_i::VScrollBar_c::releaseScrollTimer() { releaseTimer(scrollTimer); }

// ---------------------------------------------------------------- drawing

void BrowserContainer_i::VScrollBar_c::draw(CDrawContext* context) {
    placeThumb();
    if (thumbHeight > 0) {
        context->setFillColor(barColor);
        context->setFrameColor(kBlackCColor);
        context->setLineWidth(1);
        context->drawRect(thumbRect, kDrawFilledAndStroked);
    }
    CControlKx::draw(context);
}

// ---------------------------------------------------------------- mouse

CMouseEventResult BrowserContainer_i::VScrollBar_c::onMouseDown(CPoint& where, const long& buttons) {
    // Other buttons are taken but get no moves or release.
    if ((buttons & kLButton) == 0)
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    lastMouse = where;
    mode = ModeNone;
    if (within(upRect, where)) {
        mode = ModeLineUp;
    } else if (within(trackRect, where) && within(thumbRect, where)) {
        mode = ModeThumb;
        // With dragThumbTop, this turns the pointer's travel since the press into the thumb's new
        // top in onMouseMoved.
        dragOffset = where.y - 1 + upRect.height();
        dragThumbTop = thumbRect.top;
    } else if (within(trackRect, where)) {
        if (where.y < thumbRect.top)
            mode = ModePageUp;
        else if (where.y > thumbRect.bottom)
            mode = ModePageDown;
    } else if (within(downRect, where)) {
        mode = ModeLineDown;
    }
    // Buttons and page areas step once at the press; the timer then repeats the step every
    // RepeatMs while the button is held.
    if (mode != ModeNone && mode != ModeThumb)
        handleTimedMouseScrollEvents();
    if (mode != ModeNone) {
        // A timer left from an earlier press is given up before the new one starts.
        releaseScrollTimer();
        scrollTimer = new CVSTGUITimer(this, RepeatMs);
        scrollTimer->start();
    }
    onMouseMoved(where, buttons);
    return kMouseEventHandled;
}

CMouseEventResult BrowserContainer_i::VScrollBar_c::onMouseMoved(CPoint& where, const long& buttons) {
    if (mode == ModeNone)
        return kMouseEventHandled;
    // The button went up without a release reaching the bar: the repeat stops.
    if ((buttons & kLButton) == 0) {
        releaseScrollTimer();
        return kMouseEventHandled;
    }
    if (mode == ModeThumb) {
        // No room to move (the rows fit, or the bar has no track): the
        // thumb stays at the top.
        const int room = trackHeight() - thumbHeight;
        position = room > 0 ? std::clamp(float(dragThumbTop - dragOffset + where.y) / float(room), 0.0f, 1.0f) : 0.0f;
        const int listHeight = int(container->getHeight());
        if (listHeight < contentHeight) {
            const int v = int(position * float(listHeight - contentHeight));
            // The remainder of a negative value is negative in C++, so subtracting it moves
            // towards 0: with a line step of 16, -100 becomes -96.
            container->scrollOffset = v - v % lineStep;  // whole line steps, towards the top
        } else {
            container->scrollOffset = 0;
        }
        container->handleVScroll();
        setDirty(true);
    }
    kitIdle();
    lastMouse = where;
    return kMouseEventHandled;
}

CMouseEventResult BrowserContainer_i::VScrollBar_c::onMouseUp(CPoint&, const long&) {
    mode = ModeNone;
    releaseScrollTimer();
    return kMouseEventHandled;
}

CMessageResult BrowserContainer_i::VScrollBar_c::notify(CBaseObject* sender, const char* message) {
    // Only ticks of this bar's own timer drive the repeat; every other message goes to the base
    // control.
    if (sender == nullptr || sender != scrollTimer || !CVSTGUITimer::isTimerMessage(message))
        return CControlKx::notify(sender, message);
    if (mode == ModeThumb) {
        // A held thumb is dragged again at the last pointer place, so the list follows even while
        // the mouse stands still.
        CPoint at = lastMouse;
        onMouseMoved(at, kLButton);
    } else {
        handleTimedMouseScrollEvents();
        kitIdle();
    }
    return kMessageNotified;
}

bool BrowserContainer_i::VScrollBar_c::onWheel(const CPoint& where, const CMouseWheelAxis& axis,
                                               const float& distance, const long& buttons) {
    // The wheel over the bar scrolls the list as it does over the rows.
    container->wheelFromChild(where, axis, distance, buttons);
    return true;
}

} // namespace GUI
