/*
 * Keeps child views in a vector ordered bottom to top: drawing runs first to last and hit testing
 * last to first, so the last child is on top. Children receive points in the container's local
 * coordinates, and the container remembers the one child holding the mouse capture and the one
 * under a drag, sending those events straight to it. Each handler call holds the child alive, and
 * loops re-check the size because a handler may remove views. Removal through detach cancels a
 * capture and tells the frame before the child loses its way to it.
 */
#include "platform/gui/CViewContainer.h"

#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFrame.h"

#include <algorithm>
#include <cstring>

namespace VSTGUI {

namespace {

// Holds a view alive across a call that may remove and forget it.
class Hold {
public:
    // Remembered here and forgotten when the Hold ends, so the view outlives a handler that
    // removes it and drops the container's reference; copies are refused so each Hold forgets
    // once.
    explicit Hold(CView* view) : view(view) { view->remember(); }
    ~Hold() { view->forget(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    CView* view;
};

// With the container at left 10, top 15, the point (30, 40) becomes (20, 25).
CPoint toLocal(const CPoint& where, const CRect& size) { return {where.x - size.left, where.y - size.top}; }

} // namespace

CViewContainer::CViewContainer(const CRect& rect, CFrame*, CBitmap* bitmap) : CView(rect) {
    if (bitmap)
        setBackground(bitmap);
}

CViewContainer::~CViewContainer() { removeAll(true); }

bool CViewContainer::addView(CView* view) {
    // Null, a view already in a container, and the container itself are refused; on success the
    // container keeps the reference the caller handed over.
    if (!view || view->parentView || view == this)
        return false;
    children.push_back(view);
    view->attached(this);
    view->setDirty(true);
    return true;
}

void CViewContainer::detach(CView* view) {
    if (mouseDownView == view) {
        // The press held in the view's tree ends here: the view at the end
        // of the capture chain hears it while it can still reach the frame.
        CView* holder = view;
        // Follows nested captures down to the view that took the press: if A captured container B,
        // which captured C, C hears the cancel.
        while (holder->isContainer() && static_cast<CViewContainer*>(holder)->mouseDownView)
            holder = static_cast<CViewContainer*>(holder)->mouseDownView;
        // Cleared before the cancel, so a handler that calls back into this container finds no
        // capture.
        mouseDownView = nullptr;
        Hold hold(holder);
        holder->onMouseCancel();
    }
    if (dragOverView == view)
        dragOverView = nullptr;
    // The frame lets go of what lies in the view's tree before the view
    // loses its way to the frame.
    if (CFrame* frame = getFrame())
        frame->viewRemoved(view);
    view->removed(this);
}

void CViewContainer::unlinkDying(CView* view) {
    // Runs from a view's destructor: no handler is called and no forget made; only the links to
    // the view are cut.
    const auto it = std::find(children.begin(), children.end(), view);
    if (it != children.end())
        children.erase(it);
    if (mouseDownView == view)
        mouseDownView = nullptr;
    if (dragOverView == view)
        dragOverView = nullptr;
    if (CFrame* frame = getFrame())
        frame->viewDying(view);
    view->parentView = nullptr;
    view->parentFrame = nullptr;
    setDirty(true);
}

bool CViewContainer::removeView(CView* view, bool withForget) {
    const auto it = std::find(children.begin(), children.end(), view);
    if (!view || it == children.end())
        return false;
    // Erased before detach, so handlers run during the cancel no longer find the view among the
    // children; the forget comes after the last use of the pointer.
    children.erase(it);
    detach(view);
    setDirty(true);
    if (withForget)
        view->forget();
    return true;
}

bool CViewContainer::removeAll(bool withForget) {
    // Taken out one by one from the top, so a child's removal handling
    // never sees a child that is already gone.
    while (!children.empty()) {
        CView* view = children.back();
        children.pop_back();
        detach(view);
        if (withForget)
            view->forget();
    }
    setDirty(true);
    return true;
}

bool CViewContainer::moveToTop(CView* view) {
    const auto it = std::find(children.begin(), children.end(), view);
    if (!view || it == children.end())
        return false;
    // Moves the view to the end and keeps the others' order: [A, B, C] with A moved becomes [B, C,
    // A], so A is drawn last and hit first.
    std::rotate(it, it + 1, children.end());
    setDirty(true);
    return true;
}

bool CViewContainer::isChild(const CView* view) const {
    return view && std::find(children.begin(), children.end(), view) != children.end();
}

bool CViewContainer::isChild(const CView* view, bool deep) const {
    if (!deep)
        return isChild(view);
    // Walks up from the view's parent, so the container is not its own deep child, and null
    // answers false.
    for (const CView* v = view ? view->getParentView() : nullptr; v; v = v->getParentView())
        if (v == this)
            return true;
    return false;
}

CView* CViewContainer::getView(int index) const {
    return index >= 0 && index < int(children.size()) ? children[size_t(index)] : nullptr;
}

CView* CViewContainer::childAt(const CPoint& local, bool mouseOnly) const {
    // From the last child down, so the topmost view under the point wins; with mouseOnly a
    // disabled view is passed over and one below it may answer.
    for (size_t i = children.size(); i-- > 0;) {
        CView* v = children[i];
        if ((!mouseOnly || v->getMouseEnabled()) && v->getMouseableArea().pointInside(local))
            return v;
    }
    return nullptr;
}

CView* CViewContainer::getViewAt(const CPoint& where, bool deep) const {
    const CPoint local = toLocal(where, size);
    // Mouse enabling is not checked here; with deep the search goes on inside a child container in
    // its own coordinates, and that container answers when none of its children lies under the
    // point.
    CView* v = childAt(local, false);
    if (v && deep && v->isContainer()) {
        if (CView* inner = static_cast<CViewContainer*>(v)->getViewAt(local, true))
            return inner;
    }
    return v;
}

void CViewContainer::setBackgroundColor(const CColor& colour) {
    if (colour != backgroundColor)
        setDirty(true);
    backgroundColor = colour;
}

// ---------------------------------------------------------------- drawing

CPoint CViewContainer::deviceOrigin() const {
    CPoint origin(0, 0);
    return localToFrame(origin);
}

void CViewContainer::drawBackgroundBehind(CDrawContext* context, const CRect& device) {
    // A transparent container without a bitmap shows its parent's background, so the request goes
    // up until a container with a bitmap or an opaque colour paints.
    if (!background && getTransparency()) {
        if (parentView)
            static_cast<CViewContainer*>(parentView)->drawBackgroundBehind(context, device);
        return;
    }
    const CPoint origin = deviceOrigin();
    // The background lies over the container's own rectangle.
    const CRect own = CRect::at(origin, size.width(), size.height());
    const CRect area = intersection(device, own);
    if (area.isEmpty())
        return;
    // Offset, clip and drawing view are put back afterwards; in between, drawing is in frame
    // coordinates with a zero offset.
    const CPoint savedOffset = context->getOffset();
    const CRect savedClip = context->getBaseClip();
    const CView* savedView = context->getDrawingView();
    context->setOffset(CPoint(0, 0));
    context->setBaseClip(intersection(area, savedClip));
    context->setDrawingView(this);
    // The bitmap is shifted to the part under the area: container at (100, 50) and area at left
    // 120, top 60 draw from bitmap point (20, 10).
    if (background)
        background->draw(context, area, CPoint(area.left - origin.x, area.top - origin.y));
    else {
        context->setFillColor(backgroundColor);
        context->fillRect(area);
    }
    context->setDrawingView(savedView);
    context->setOffset(savedOffset);
    context->setBaseClip(savedClip);
}

void CViewContainer::drawChild(CDrawContext* context, CView* child, const CPoint& origin, const CRect& device) {
    context->setOffset(origin);
    context->setBaseClip(device);
    context->setDrawingView(child);
    child->draw(context);
    child->setDirty(false);
}

void CViewContainer::draw(CDrawContext* context) {
    const CPoint parentOrigin = context->getOffset();
    const CRect clip = context->getBaseClip();
    const CView* savedView = context->getDrawingView();
    // The container's rectangle on the device; its size is in the parent's system, which the
    // current offset places.
    const CRect own = CRect(size).offset(parentOrigin);

    // Background.
    if (background) {
        if (getTransparency())
            background->drawTransparent(context, size);
        else
            background->draw(context, size);
    } else if (!getTransparency()) {
        context->setFillColor(backgroundColor);
        context->fillRect(size);
    }

    // Children, clipped to the container.
    const CPoint origin = parentOrigin + size.getTopLeft();
    // Children are clipped to both the container and the clip received; origin is where the
    // container's local (0, 0) lies on the device.
    const CRect inner = intersection(own, clip);
    for (size_t i = 0; i < children.size(); ++i) {
        CView* child = children[i];
        const CRect device = intersection(CRect(child->getViewSize()).offset(origin), inner);
        // A child that shows nowhere is still marked clean, so it does not ask again at the next
        // idle.
        if (device.isEmpty())
            child->setDirty(false);
        else
            drawChild(context, child, origin, device);
    }
    context->setOffset(parentOrigin);
    context->setBaseClip(clip);
    context->setDrawingView(savedView);
    setDirty(false);
}

// Redraws only dirty children, descending into clean containers to reach dirty ones below, and
// adds each drawn device rectangle to drawn; clean plain views are skipped at once.
void CViewContainer::drawDirtyChildren(CDrawContext* context, const CPoint& origin, const CRect& clip,
                                       std::vector<CRect>& drawn) {
    for (size_t i = 0; i < children.size(); ++i) {
        CView* child = children[i];
        const bool dirtyChild = child->isDirty();
        if (!dirtyChild && !child->isContainer())
            continue;
        const CRect device = intersection(CRect(child->getViewSize()).offset(origin), clip);
        if (device.isEmpty()) {
            // Nothing of it shows: there is nothing to draw now.
            if (dirtyChild)
                child->setDirty(false);
            continue;
        }
        if (dirtyChild) {
            // A transparent child shows what lies behind it, so that area is first repainted from
            // the nearest background before the child draws over it.
            if (child->getTransparency()) {
                // The child drawn before left its own rectangle as the clip.
                context->setBaseClip(device);
                drawBackgroundBehind(context, device);
            }
            drawChild(context, child, origin, device);
            drawn.push_back(device);
        } else {
            static_cast<CViewContainer*>(child)->drawDirtyChildren(
                context, origin + child->getViewSize().getTopLeft(), device, drawn);
        }
    }
}

// ---------------------------------------------------------------- events

CMouseEventResult CViewContainer::onMouseDown(CPoint& where, const long& buttons) {
    const CPoint local = toLocal(where, size);
    if (CView* held = mouseDownView) {
        // Another button while a press holds the capture: it goes to the
        // same view, as all of that press's events do.
        Hold hold(held);
        CPoint point = local;
        const CMouseEventResult result = held->onMouseDown(point, buttons);
        // The capture stays only while the view keeps answering handled and the handler left it in
        // place.
        if (result != kMouseEventHandled && mouseDownView == held)
            mouseDownView = nullptr;
        return result;
    }
    for (size_t i = children.size(); i-- > 0;) {
        if (i >= children.size())
            continue;  // a child's handler removed views
        CView* v = children[i];
        if (!v->getMouseEnabled() || !v->getMouseableArea().pointInside(local))
            continue;
        Hold hold(v);
        CPoint point = local;
        const CMouseEventResult result = v->onMouseDown(point, buttons);
        // Captured only if the view is still in this container; a view its own handler removed
        // gets no capture.
        if (result == kMouseEventHandled && v->parentView == this)
            mouseDownView = v;
        if (result == kMouseEventHandled || result == kMouseDownEventHandledButDontNeedMovedOrUpEvents)
            return result;
        // A view that shows what lies below lets the press through.
        if (!v->getTransparency())
            return kMouseEventNotHandled;
    }
    return kMouseEventNotHandled;
}

CMouseEventResult CViewContainer::onMouseMoved(CPoint& where, const long& buttons) {
    if (!mouseDownView)
        return kMouseEventNotHandled;
    CView* v = mouseDownView;
    Hold hold(v);
    CPoint point = toLocal(where, size);
    return v->onMouseMoved(point, buttons);
}

CMouseEventResult CViewContainer::onMouseUp(CPoint& where, const long& buttons) {
    if (!mouseDownView)
        return kMouseEventNotHandled;
    CView* v = mouseDownView;
    // The capture ends before the handler runs, so it is gone however the release handler ends.
    mouseDownView = nullptr;
    Hold hold(v);
    CPoint point = toLocal(where, size);
    return v->onMouseUp(point, buttons);
}

bool CViewContainer::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    // Goes through the axis form as vertical, the reverse of the base view, so children always get
    // the axis form.
    return onWheel(where, kMouseWheelAxisY, distance, buttons);
}

bool CViewContainer::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                             const long& buttons) {
    const CPoint local = toLocal(where, size);
    for (size_t i = children.size(); i-- > 0;) {
        if (i >= children.size())
            continue;
        CView* v = children[i];
        // Unlike the press, the wheel ignores mouse enabling and transparency: every child under
        // the point is offered it from the top until one uses it.
        if (!v->getMouseableArea().pointInside(local))
            continue;
        Hold hold(v);
        if (v->onWheel(local, axis, distance, buttons))
            return true;
    }
    return false;
}

long CViewContainer::onKeyDown(VstKeyCode& key) {
    // Every child is offered the key from the top, wherever the pointer is; the first answer other
    // than kKeyNotTaken is returned.
    for (size_t i = children.size(); i-- > 0;) {
        if (i >= children.size())
            continue;
        CView* v = children[i];
        Hold hold(v);
        const long result = v->onKeyDown(key);
        if (result != kKeyNotTaken)
            return result;
    }
    return kKeyNotTaken;
}

long CViewContainer::onKeyUp(VstKeyCode& key) {
    for (size_t i = children.size(); i-- > 0;) {
        if (i >= children.size())
            continue;
        CView* v = children[i];
        Hold hold(v);
        const long result = v->onKeyUp(key);
        if (result != kKeyNotTaken)
            return result;
    }
    return kKeyNotTaken;
}

void CViewContainer::onDragEnter(CDragContainer* drag, const CPoint& where) {
    const CPoint local = toLocal(where, size);
    // Disabled children get no drag; the view found is remembered for the moves, leave and drop
    // that follow.
    dragOverView = childAt(local, true);
    if (dragOverView) {
        Hold hold(dragOverView);
        dragOverView->onDragEnter(drag, local);
    }
}

void CViewContainer::onDragMove(CDragContainer* drag, const CPoint& where) {
    const CPoint local = toLocal(where, size);
    CView* v = childAt(local, true);
    // Same view as before: only a move; otherwise the old view hears a leave before the new one
    // hears an enter.
    if (v == dragOverView) {
        if (v) {
            Hold hold(v);
            v->onDragMove(drag, local);
        }
        return;
    }
    if (CView* old = dragOverView) {
        dragOverView = nullptr;
        Hold hold(old);
        old->onDragLeave(drag, local);
    }
    // The leave may have changed the children.
    v = childAt(local, true);
    dragOverView = v;
    if (v) {
        Hold hold(v);
        v->onDragEnter(drag, local);
    }
}

void CViewContainer::onDragLeave(CDragContainer* drag, const CPoint& where) {
    if (CView* old = dragOverView) {
        dragOverView = nullptr;
        Hold hold(old);
        old->onDragLeave(drag, toLocal(where, size));
    }
}

bool CViewContainer::onDrop(CDragContainer* drag, const CPoint& where) {
    const CPoint local = toLocal(where, size);
    CView* v = childAt(local, true);
    // A drop over another view than the tracked one first sends the tracked one a leave, then
    // tests the point again.
    if (dragOverView && dragOverView != v) {
        CView* old = dragOverView;
        dragOverView = nullptr;
        Hold hold(old);
        old->onDragLeave(drag, local);
        v = childAt(local, true);
    }
    dragOverView = nullptr;
    if (!v)
        return false;
    Hold hold(v);
    return v->onDrop(drag, local);
}

// ---------------------------------------------------------------- tree

bool CViewContainer::isTypeOf(const char* name) const {
    return (name && std::strcmp(name, "CViewContainer") == 0) || CView::isTypeOf(name);
}

CPoint& CViewContainer::localToFrame(CPoint& point) const {
    point.offset(size.left, size.top);
    return parentView ? parentView->localToFrame(point) : point;
}

CPoint& CViewContainer::frameToLocal(CPoint& point) const {
    // The reverse of localToFrame: the parents' offsets come off first, then this container's own
    // top-left.
    if (parentView)
        parentView->frameToLocal(point);
    return point.offset(-size.left, -size.top);
}

bool CViewContainer::attached(CView* parent) {
    CView::attached(parent);
    setFrameBelow(parentFrame);
    return true;
}

bool CViewContainer::removed(CView* parent) {
    mouseDownView = nullptr;
    dragOverView = nullptr;
    CView::removed(parent);
    setFrameBelow(nullptr);
    return true;
}

void CViewContainer::setFrameBelow(CFrame* frame) {
    // Children keep this container as their parent; only their way to a
    // frame changes.
    for (CView* child : children) {
        // Each descendant's frame follows, null on removal, so isAttached and getEditor change for
        // the whole subtree at once.
        child->parentFrame = frame;
        if (child->isContainer()) {
            auto* inner = static_cast<CViewContainer*>(child);
            // Leaving the tree also drops nested containers' captures and drags, with no handler
            // called.
            if (!frame) {
                inner->mouseDownView = nullptr;
                inner->dragOverView = nullptr;
            }
            inner->setFrameBelow(frame);
        }
    }
}

} // namespace VSTGUI
