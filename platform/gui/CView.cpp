/*
 * Gives every view its default behaviour: the background bitmap as its drawing, "not handled" as
 * its answer to each event, and the parent and frame links that containers set through attached
 * and removed. Conversion to frame coordinates hands the point up the parent chain unchanged,
 * because a plain view's points are already in its parent's system; only containers shift by their
 * own origin.
 */
#include "platform/gui/CView.h"

#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/CViewContainer.h"

#include <cstring>

namespace VSTGUI {

CView::CView(const CRect& rect) : size(rect), mouseableArea(rect) {}

CView::~CView() {
    // Deleted while still in a container (a forget too many, or a delete
    // by hand): it leaves quietly, with no handler called on it.
    if (parentView)
        static_cast<CViewContainer*>(parentView)->unlinkDying(this);
    // The reference taken by setBackground is given up here.
    if (background)
        background->forget();
}

void CView::draw(CDrawContext* context) {
    if (background) {
        if (transparent)
            background->drawTransparent(context, size);
        else
            background->draw(context, size);
    }
    setDirty(false);
}

CMouseEventResult CView::onMouseDown(CPoint&, const long&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseUp(CPoint&, const long&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseMoved(CPoint&, const long&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseEntered(CPoint&, const long&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseExited(CPoint&, const long&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseCancel() { return kMouseEventNotImplemented; }

bool CView::onWheel(const CPoint&, const float&, const long&) { return false; }

bool CView::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance, const long& buttons) {
    // Only vertical turns reach the plain form; a horizontal turn answers false without calling
    // it, so a view that overrides only the plain form ignores sideways scrolling.
    return axis == kMouseWheelAxisY && onWheel(where, distance, buttons);
}

long CView::onKeyDown(VstKeyCode&) { return kKeyNotTaken; }
long CView::onKeyUp(VstKeyCode&) { return kKeyNotTaken; }

void CView::onDragEnter(CDragContainer*, const CPoint&) {}
void CView::onDragMove(CDragContainer*, const CPoint&) {}
void CView::onDragLeave(CDragContainer*, const CPoint&) {}
bool CView::onDrop(CDragContainer*, const CPoint&) { return false; }

bool CView::isTypeOf(const char* name) const { return name && std::strcmp(name, "CView") == 0; }

void CView::setViewSize(const CRect& rect, bool invalidate) {
    if (invalidate && parentView && rect != size)
        parentView->setDirty(true);  // what the view leaves must be drawn again
    size = rect;
    // Without invalidate the rectangle changes and nothing is marked for a redraw.
    if (invalidate)
        setDirty(true);
}

void CView::setTransparency(bool state) {
    if (transparent != state)
        setDirty(true);
    transparent = state;
}

void CView::setBackground(CBitmap* bitmap) {
    // Setting the same bitmap again returns before touching any count, so the view never holds it
    // twice.
    if (bitmap == background)
        return;
    if (bitmap)
        bitmap->remember();
    if (background)
        background->forget();
    background = bitmap;
    setDirty(true);
}

// Null outside a frame's tree, since parentFrame comes only from attached.
AEffGUIEditor* CView::getEditor() const { return parentFrame ? parentFrame->getEditor() : nullptr; }

CPoint& CView::localToFrame(CPoint& point) const {
    return parentView ? parentView->localToFrame(point) : point;
}

CPoint& CView::frameToLocal(CPoint& point) const {
    return parentView ? parentView->frameToLocal(point) : point;
}

bool CView::attached(CView* parent) {
    parentView = parent;
    // The frame is the parent's, so a parent outside a tree leaves this view outside one too.
    parentFrame = parent ? parent->getFrame() : nullptr;
    return true;
}

bool CView::removed(CView*) {
    parentView = nullptr;
    parentFrame = nullptr;
    return true;
}

} // namespace VSTGUI
