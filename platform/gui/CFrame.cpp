/*
 * Carries events from the platform or the test driver into the view tree, keeps the window-wide
 * state (focus, the view under the pointer, the pop-up menu, the last press for double clicks) and
 * draws dirty views. Most pointer handlers and the key handlers wrap their work in userEvent, so
 * the editor hears a begin and an end around each one. Whenever the frame calls into a view that
 * the call could take out of the tree, a Hold keeps a reference on it for the length of the call.
 * Containers report views that leave through viewRemoved and viewDying, which clear every pointer
 * the frame keeps into them. Drawing goes through the platform's beginDraw and endDraw, or into a
 * NullDrawContext when there is no platform.
 */
#include "platform/gui/CFrame.h"

#include "base/OsLib_c.h"
#include "base/RunLoop_c.h"
#include "base/ScopeExit.h"
#include "platform/gui/AEffGUIEditor.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/COptionMenu.h"
#include "platform/gui/RecordingDrawContext.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace VSTGUI {

namespace {

// Read once, in the constructor: a frame built before a factory is installed never gets a platform
// of its own.
std::atomic<CFrame::WindowFactory_t> windowFactory{nullptr};

// Keeps one reference on a view for a scope, so a view whose own callback takes it out of the tree
// keeps a nonzero count until that callback has returned.
class Hold {
public:
    explicit Hold(CView* view) : view(view) {
        if (view)
            view->remember();
    }
    ~Hold() {
        if (view)
            view->forget();
    }
    // Not copyable, so that each remember is matched by exactly one forget.
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    CView* view;
};

// One event of the user, told to the frame's editor (if any) as it starts
// and, by the guard it returns, as it ends, however it ends.
auto userEvent(AEffGUIEditor* editor) {
    if (editor)
        editor->userEventBegins();
    // The handlers bind this guard to a local, so userEventEnds runs when the handler's scope
    // ends, by return or by exception.
    return ScopeExit_c([editor] {
        if (editor)
            editor->userEventEnds();
    });
}

// The view itself or one of its ancestors is `root`.
bool inTreeOf(const CView* view, const CView* root) {
    // Walks up through the parents; a null view gives false.
    for (; view; view = view->getParentView())
        if (view == root)
            return true;
    return false;
}

} // namespace

// The context of a headless frame: every call is made and dropped.
class CFrame::NullDrawContext : public CDrawContext {
public:
    using CDrawContext::CDrawContext;

protected:
    // Drawing calls are dropped, but text still measures with the fixed widths, so code that lays
    // out text gets real numbers.
    void render(const DrawOp&) override {}
    CCoord measureText(const char* text, const State_t& state) override {
        return RecordingDrawContext::fixedTextWidth(text, state.fontSize);
    }
};

void CFrame::setWindowFactory(WindowFactory_t factory) { windowFactory.store(factory); }

// The frame's own rectangle starts at the origin: a rect (100, 50, 400, 250) becomes (0, 0, 300,
// 200).
CFrame::CFrame(const CRect& rect, void* window, AEffGUIEditor* owner)
    : CViewContainer(CRect::at(CPoint(0, 0), rect.width(), rect.height()), this), editor(owner),
      systemWindow(window) {
    parentFrame = this;
    if (window) {
        // With a window and no factory, or a factory that returns null, platform stays null and
        // the frame is invalid; with no window, valid stays true and the frame is headless.
        const WindowFactory_t factory = windowFactory.load();
        if (factory)
            ownPlatform = factory(*this, window);
        platform = ownPlatform.get();
        valid = platform != nullptr;
    }
    // Makes the first drawing pass cover the whole frame.
    setDirty(true);
}

CFrame::~CFrame() {
    // Releases the frame's reference on a shown menu while the platform can still be told to close
    // it.
    closePopup();
    // Children go while the frame is whole: their removal reaches it.
    removeAll(true);
    // Cleared after the children are gone, in case their removal set them.
    focusView = nullptr;
    mouseOverView = nullptr;
    if (platform)
        platform->frameGone(*this);
    platform = nullptr;
}

bool CFrame::attachPlatform(PlatformFrame_i* other) {
    // A frame that owns its platform cannot swap it.
    if (ownPlatform)
        return false;
    // A different platform that was attached earlier is told it is dropped; attaching the same one
    // again tells it nothing.
    if (platform && platform != other)
        platform->frameGone(*this);
    platform = other;
    setDirty(true);
    return true;
}

bool CFrame::isTypeOf(const char* name) const {
    return (name && std::strcmp(name, "CFrame") == 0) || CViewContainer::isTypeOf(name);
}

// ---------------------------------------------------------------- drawing

void CFrame::processEvents() {
    if (platform)
        platform->processEvents(*this);
}

void CFrame::idle() {
    // Refuses to start a pass while one is already running (a view's drawing could reach idle).
    if (drawing)
        return;
    drawnRects.clear();
    if (!platform) {
        // Headless: the views draw all the same, into nothing.
        if (!headless || headless->getWidth() != size.width() || headless->getHeight() != size.height())
            headless = std::make_unique<NullDrawContext>(size.width(), size.height());
        drawDirty(headless.get(), drawnRects);
        return;
    }
    CDrawContext* context = platform->beginDraw(*this);
    // Without a context nothing is drawn and the views stay dirty for the next idle.
    if (!context)
        return;
    drawDirty(context, drawnRects);
    platform->endDraw(*this, drawnRects);
}

void CFrame::drawDirty(CDrawContext* context, std::vector<CRect>& drawn) {
    if (drawing || !context)
        return;
    drawing = true;
    context->setOffset(CPoint(0, 0));
    // Only the part of the frame inside the device is drawn: a 400×300 frame in a 300×300 context
    // gives (0, 0, 300, 300).
    const CRect whole = intersection(size, CRect(0, 0, context->getWidth(), context->getHeight()));
    // A dirty frame is drawn whole and adds a single rectangle; otherwise each dirty child adds
    // its own.
    if (isDirty()) {
        context->setBaseClip(whole);
        context->setDrawingView(this);
        draw(context);
        drawn.push_back(whole);
    } else {
        drawDirtyChildren(context, CPoint(0, 0), whole, drawn);
    }
    // Offset, drawing view and clip are put back so the next user of the context starts from no
    // offset and the full device.
    context->setDrawingView(nullptr);
    context->setOffset(CPoint(0, 0));
    context->setBaseClip(CRect(0, 0, context->getWidth(), context->getHeight()));
    drawing = false;
}

void CFrame::drawAll(CDrawContext* context) {
    // Marking the frame dirty sends drawDirty down the whole-frame branch; the drawn rectangles
    // are not used.
    setDirty(true);
    std::vector<CRect> drawn;
    drawDirty(context, drawn);
}

void CFrame::setSize(CCoord width, CCoord height) {
    const CRect rect(0, 0, width, height);
    setViewSize(rect);
    setMouseableArea(rect);
    if (platform)
        platform->setSize(*this, width, height);
    setDirty(true);
}

// ---------------------------------------------------------------- focus and edits

bool CFrame::setFocusView(CView* view) {
    // A view of another frame is refused; null clears the focus.
    if (view && view->getFrame() != this)
        return false;
    if (view == focusView)
        return true;
    // Set before loseFocus, so the old view's handler already sees the new focus view.
    CView* old = focusView;
    focusView = view;
    if (old) {
        Hold hold(old);
        old->loseFocus();
    }
    // The old view's handling may have taken the new one out of the tree.
    if (view && focusView == view) {
        Hold hold(view);
        view->takeFocus();
    }
    // Told last, so the platform sees whether the new view edits text.
    if (platform)
        platform->focusChanged(*this, focusView);
    return true;
}

bool CFrame::beginEdit(long index) { return editor && editor->beginEdit(index); }
bool CFrame::endEdit(long index) { return editor && editor->endEdit(index); }

// ---------------------------------------------------------------- events

CView* CFrame::getViewUnder(const CPoint& where) const {
    // Descends container by container; at each level the point moves into the child's coordinates,
    // so (50, 40) over a child at (20, 10) becomes (30, 30) inside it.
    const CViewContainer* container = this;
    CPoint local = where;
    CView* found = nullptr;
    for (;;) {
        CView* child = container->childAt(local, true);
        if (!child)
            return found;
        found = child;
        if (!child->isContainer())
            return found;
        local = local - child->getViewSize().getTopLeft();
        container = static_cast<const CViewContainer*>(child);
    }
}

CView* CFrame::getMouseCaptureView() const {
    // Follows the chain of mouse-down views down through nested containers to the deepest one.
    CView* v = mouseDownView;
    while (v && v->isContainer() && static_cast<CViewContainer*>(v)->getMouseDownView())
        v = static_cast<CViewContainer*>(v)->getMouseDownView();
    return v;
}

CMouseEventResult CFrame::handleMouseDown(const CPoint& where, long buttons, int64_t timeMs) {
    const auto event = userEvent(editor);
    lastPointer = where;
    // Negative means the caller gave no time, so the run loop's clock stands in.
    const int64_t time = timeMs >= 0 ? timeMs : RunLoop_c::now();

    // Double click: the same button again, soon and close by.
    // (The user's setting is read only when the press may be the second.)
    const long button = buttons & kAnyMouseButton;
    // Example: a left press at (10, 10), time 1000, then another at (13, 12), time 1200, is a
    // double click when the threshold is at least 200.
    if (lastPress.valid && button != 0 && button == lastPress.button &&
        std::abs(where.x - lastPress.where.x) <= DoubleClickDistance &&
        std::abs(where.y - lastPress.where.y) <= DoubleClickDistance &&
        time - lastPress.time <= OsLib_c::getDoubleClickTreshold()) {
        buttons |= kDoubleClick;
        lastPress.valid = false;  // a third press starts anew
    } else {
        // A press with no button bit is stored as invalid, so it can never pair with the next one.
        lastPress = {button != 0, time, where, button};
    }

    // A press outside the focus view moves the focus to the view under the
    // pointer that wants it, or to none (not while a press holds the
    // capture: this one goes to the same view).
    CView* hit = getViewUnder(where);
    if (!mouseDownView && (!focusView || !inTreeOf(hit, focusView))) {
        // Climbs from the hit view to the nearest ancestor that wants the focus; with none, the
        // focus is cleared.
        CView* wanted = hit;
        while (wanted && !wanted->wantsFocus())
            wanted = wanted->getParentView();
        setFocusView(wanted);
    }

    // A copy, because the container's handler takes a non-const point.
    CPoint point = where;
    return onMouseDown(point, buttons);
}

CMouseEventResult CFrame::handleMouseMoved(const CPoint& where, long buttons) {
    const auto event = userEvent(editor);
    lastPointer = where;
    // While a press holds the capture the hovered view does not change; handleMouseUp updates it
    // after the release.
    if (!mouseDownView)
        updateMouseOver(where, buttons);
    CPoint point = where;
    return onMouseMoved(point, buttons);
}

CMouseEventResult CFrame::handleMouseUp(const CPoint& where, long buttons) {
    const auto event = userEvent(editor);
    lastPointer = where;
    CPoint point = where;
    const CMouseEventResult result = onMouseUp(point, buttons);
    // Done after onMouseUp, so the capture is already released and the view under the pointer
    // takes over.
    updateMouseOver(where, buttons);
    return result;
}

void CFrame::handleMouseLeft() {
    if (CView* old = mouseOverView) {
        // Cleared before the callback, so a call made from inside it finds no hovered view to exit
        // again.
        mouseOverView = nullptr;
        Hold hold(old);
        CPoint point = lastPointer;
        // The last pointer seen, moved into the view's coordinates.
        old->frameToLocal(point);
        old->onMouseExited(point, 0);
    }
}

void CFrame::updateMouseOver(const CPoint& where, long buttons) {
    CView* now = getViewUnder(where);
    if (now == mouseOverView)
        return;
    if (CView* old = mouseOverView) {
        mouseOverView = nullptr;
        Hold hold(old);
        CPoint point = where;
        old->frameToLocal(point);
        old->onMouseExited(point, buttons);
        now = getViewUnder(where);  // the exit may have changed the tree
    }
    mouseOverView = now;
    if (now) {
        Hold hold(now);
        CPoint point = where;
        now->frameToLocal(point);
        now->onMouseEntered(point, buttons);
    }
}

bool CFrame::handleWheel(const CPoint& where, CMouseWheelAxis axis, float distance, long buttons) {
    const auto event = userEvent(editor);
    lastPointer = where;
    return onWheel(where, axis, distance, buttons);
}

long CFrame::handleKeyDown(VstKeyCode& key) {
    // Checked before the guard, so a key with no focus view makes no begin/end pair for the
    // editor.
    if (!focusView)
        return kKeyNotTaken;
    const auto event = userEvent(editor);
    // Kept in a local and held, because onKeyDown may move the focus or remove the view.
    CView* view = focusView;
    Hold hold(view);
    return view->onKeyDown(key);
}

long CFrame::handleKeyUp(VstKeyCode& key) {
    if (!focusView)
        return kKeyNotTaken;
    const auto event = userEvent(editor);
    CView* view = focusView;
    Hold hold(view);
    return view->onKeyUp(key);
}

// Drag enter and move only record the pointer and pass on; a drop is reported to the editor as a
// user event.
void CFrame::handleDragEnter(CDragContainer* drag, const CPoint& where) {
    lastPointer = where;
    onDragEnter(drag, where);
}

void CFrame::handleDragMove(CDragContainer* drag, const CPoint& where) {
    lastPointer = where;
    onDragMove(drag, where);
}

void CFrame::handleDragLeave(CDragContainer* drag, const CPoint& where) { onDragLeave(drag, where); }

bool CFrame::handleDrop(CDragContainer* drag, const CPoint& where) {
    const auto event = userEvent(editor);
    lastPointer = where;
    return onDrop(drag, where);
}

// ---------------------------------------------------------------- pop-up menus

bool CFrame::showPopup(COptionMenu* menu) {
    closePopup();
    if (!menu || menu->getFrame() != this || !platform)
        return false;
    // The anchor is the menu's rectangle in frame coordinates.
    CPoint corner(menu->getViewSize().left, menu->getViewSize().top);
    menu->localToFrame(corner);
    const CRect anchor = CRect::at(corner, menu->getWidth(), menu->getHeight());
    // The frame holds a reference while the menu is shown; when the platform refuses, both are
    // undone.
    popupMenu = menu;
    menu->remember();
    if (!platform->showPopup(*this, *menu, anchor)) {
        popupMenu = nullptr;
        menu->forget();
        return false;
    }
    menu->setDirty(true);  // drawn pressed while shown
    return true;
}

void CFrame::closePopup() {
    if (!popupMenu)
        return;
    COptionMenu* menu = popupMenu;
    // Cleared before the platform is told, so a callback from it finds no menu shown.
    popupMenu = nullptr;
    if (platform)
        platform->closePopup(*this);
    menu->setDirty(true);
    menu->forget();
}

void CFrame::popupChosen(COptionMenu* holder, long entryIndex) {
    COptionMenu* menu = popupMenu;
    if (!menu)
        return;
    const auto event = userEvent(editor);
    // Cleared before the choice is delivered, so the menu draws as not shown and a listener may
    // show a pop-up of its own.
    popupMenu = nullptr;
    menu->setDirty(true);
    menu->deliverChoice(holder, entryIndex);
    // The frame's reference goes last, after the listener has run.
    menu->forget();
}

void CFrame::popupDismissed() {
    COptionMenu* menu = popupMenu;
    if (!menu)
        return;
    popupMenu = nullptr;
    menu->setDirty(true);
    menu->forget();
}

// ---------------------------------------------------------------- removal

void CFrame::viewRemoved(CView* view) {
    // Each tracked view is dropped when it is the removed view or lies inside it.
    if (mouseOverView && inTreeOf(mouseOverView, view))
        mouseOverView = nullptr;
    if (popupMenu && inTreeOf(popupMenu, view))
        closePopup();
    if (focusView && inTreeOf(focusView, view)) {
        CView* old = focusView;
        // Here the platform hears of it before loseFocus, the reverse of the order in
        // setFocusView.
        focusView = nullptr;
        if (platform)
            platform->focusChanged(*this, nullptr);
        Hold hold(old);
        old->loseFocus();
    }
}

void CFrame::viewDying(CView* view) {
    // A container child being destroyed has lost its children already; only
    // the view itself can be one of these.
    if (mouseOverView == view)
        mouseOverView = nullptr;
    // Unlike viewRemoved, no loseFocus is called on a view being destroyed.
    if (focusView == view) {
        focusView = nullptr;
        if (platform)
            platform->focusChanged(*this, nullptr);
    }
    if (popupMenu == view) {
        // The frame's own reference is the one being released.
        popupMenu = nullptr;
        if (platform)
            platform->closePopup(*this);
    }
}

} // namespace VSTGUI
