// A performance-set row: its look and the drag that moves its entry.
#include "editor/PerfGUIItem_c.h"

#include "editor/PerformanceSet_c.h"
#include "editor/SampleGUIItem_c.h"
#include "editor/VScrollBar_c.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CVSTGUITimer.h"

#include <cstring>

using namespace VSTGUI;

namespace GUI {

// The four pictures are copied into the row as pointers only; the list still owns them, and the
// marker later shown in place of the background is one of them.
PerfGUIItem_c::PerfGUIItem_c(PerformanceSet_c* owner, int i, int x, int y, int width, CControlListenerKx* l, int t,
                             const Bitmaps_t& pictures)
    : BrowserItem_i(owner, i, x, y, width, Height, l, t), bitmaps(pictures) {
    setColors(kBlackCColor, TextColour, kBlackCColor, SelectedTextColour);
    setTransparency(true);
}

// A scroll timer still running when the row goes is released first, since its ticks are sent to
// this row's notify.
PerfGUIItem_c::~PerfGUIItem_c() { releaseScrollTimer(); }

bool PerfGUIItem_c::isTypeOf(const char* name) const {
    return (name && std::strcmp(name, "PerfGUIItem_c") == 0) || BrowserItem_i::isTypeOf(name);
}

// Every row of the list is one of the performance-set list's.
PerformanceSet_c* PerfGUIItem_c::list() const { return static_cast<PerformanceSet_c*>(container); }

void PerfGUIItem_c::setMarker(CBitmap* shown) {
    marker = shown;
    setDirty(true);
}

void PerfGUIItem_c::unmark(int row) {
    if (auto* other = static_cast<PerfGUIItem_c*>(container->getRow(row)))
        other->setMarker(nullptr);
}

void PerfGUIItem_c::releaseScrollTimer() { releaseTimer(timer); }

// Only ticks of this row's own timer count. Each tick steps the list one line, up or down as the
// last move outside the list decided.
CMessageResult PerfGUIItem_c::notify(CBaseObject* sender, const char* message) {
    if (timer == nullptr || sender != timer || !CVSTGUITimer::isTimerMessage(message))
        return kMessageUnknown;
    if (scrollUp)
        container->getScrollBar()->stepUp();
    else
        container->getScrollBar()->stepDown();
    return kMessageNotified;
}

void PerfGUIItem_c::draw(CDrawContext* context) {
    if (emptyRow)
        return;
    CControlKx::draw(context);
    drawBrowserRowText(context, *this, marker ? marker : bitmaps.background, bitmaps.selectedBackground,
                       getViewSize().left + TextInset);
}

// Each press starts with no drop target and no marked row. The move handling then runs at once, so
// a press is treated like a first move.
CMouseEventResult PerfGUIItem_c::onMouseDown(CPoint& where, const long& buttons) {
    BrowserItem_i::onMouseDown(where, buttons);
    dropTarget = -1;
    lastHovered = -1;
    return onMouseMoved(where, buttons);
}

CMouseEventResult PerfGUIItem_c::onMouseMoved(CPoint& where, const long& buttons) {
    if ((buttons & kLButton) == 0)
        return kMouseEventNotHandled;
    const CRect& own = getViewSize();
    // Over the dragged row itself nothing changes: the marker and target from the last move stay.
    if (within(own, where))
        return kMouseEventHandled;
    const CRect area(0, 0, container->getWidth(), container->getHeight());
    // Outside the list there is no drop target. Only a pointer above or below it scrolls; one
    // beside it just clears the marker.
    if (!within(area, where)) {
        dropTarget = -1;
        if (where.y < area.top || where.y > area.bottom) {
            scrollUp = where.y < area.top;
            // One timer serves the whole drag. Later moves only flip scrollUp.
            if (timer == nullptr) {
                timer = new CVSTGUITimer(this, ScrollMs);
                timer->start();
            }
        }
        unmark(lastHovered);
    } else {
        releaseScrollTimer();
        const int h = int(own.height());
        const int d = int(own.top) - int(where.y);
        if (d == 0) {
            dropTarget = -1;
            unmark(lastHovered);
        } else {
            const bool fromBelow = d < 0;
            // Each whole row height past the dragged row's edge adds one. With index 5, top 65,
            // bottom 78 and h 13: y 80 gives 5 + 1 + 2 / 13 = 6; y 60 gives d 5 and 5 - 1 - 0 = 4;
            // y 40 gives d 25 and 3.
            const int target = fromBelow ? index + 1 + (int(where.y) - int(own.bottom)) / h : index - 1 - d / h;
            if (target != lastHovered) {
                auto* row = static_cast<PerfGUIItem_c*>(container->getRow(target));
                if (row)
                    row->setMarker(fromBelow ? bitmaps.downMarker : bitmaps.upMarker);
                unmark(lastHovered);
                // A position past the list's rows has no row to mark and is no target.
                dropTarget = row ? target : -1;
            }
        }
    }
    lastHovered = dropTarget;
    kitIdle();
    return kMouseEventHandled;
}

// The marker always comes off at release. A move is sent only when the last move found a target.
CMouseEventResult PerfGUIItem_c::onMouseUp(CPoint&, const long&) {
    releaseScrollTimer();
    unmark(lastHovered);
    lastHovered = -1;
    if (dropTarget != -1) {
        const int to = dropTarget;
        dropTarget = -1;
        // The selection follows the entry: the old index is deselected before the move and the
        // target selected after it.
        container->deSelect(index);
        list()->sendMove(index, to);
        container->select(to);
    }
    return kMouseEventHandled;
}

bool PerfGUIItem_c::onDrop(CDragContainer*, const CPoint&) { return true; }

} // namespace GUI
