#pragma once
// The base of everything on screen: a rectangle in its parent's coordinates,
// a mouseable area in the same coordinates, a dirty flag that asks for a
// redraw at the next idle, and the handlers of mouse, wheel, key, drag and
// focus events. Counted: a container owns the reference its creator hands
// over with addView, and removeView with forget gives it up.
//
// Events reach a view with points in its parent's coordinates (the system of
// its rectangle). A view that is not in a frame's tree gets no events and no
// drawing; one removed from the tree loses the mouse capture and the focus
// at once.

#include "platform/gui/CReferenceCounter.h"
#include "platform/vst2/VstInterface.h"

namespace VSTGUI {

class AEffGUIEditor;
class CBitmap;
class CDragContainer;
class CDrawContext;
class CFrame;
class CViewContainer;

class CView : public CBaseObject {
public:
    explicit CView(const CRect& size);
    // A view still in a container leaves it first.
    ~CView() override;

    // Draws the background bitmap, if any, over the rectangle; the kit marks
    // the view clean after its draw.
    virtual void draw(CDrawContext* context);
    virtual bool isDirty() const { return dirty; }
    virtual void setDirty(bool state = true) { dirty = state; }
    // Redrawn at the next idle.
    void invalid() { setDirty(true); }

    // Mouse. A press answers kMouseEventHandled to receive the moves and
    // the release (wherever the pointer goes), or
    // kMouseDownEventHandledButDontNeedMovedOrUpEvents. The base answers
    // kMouseEventNotImplemented, which counts as not handled.
    virtual CMouseEventResult onMouseDown(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseUp(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseMoved(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseEntered(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseExited(CPoint& where, const long& buttons);
    // The press that gave this view the capture ends without a release: the
    // view (or a container above it) is leaving the window. Called while the
    // view is still in the tree. The base does nothing.
    virtual CMouseEventResult onMouseCancel();
    // Wheel: the axis form hands vertical turns to the plain form. True
    // when the view used the turn.
    virtual bool onWheel(const CPoint& where, const float& distance, const long& buttons);
    virtual bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                         const long& buttons);

    // Keys: 1 when taken, kKeyNotTaken (-1) when not.
    virtual long onKeyDown(VstKeyCode& key);
    virtual long onKeyUp(VstKeyCode& key);

    // Drag and drop. onDrop answers true when the view took the drop.
    virtual void onDragEnter(CDragContainer* drag, const CPoint& where);
    virtual void onDragMove(CDragContainer* drag, const CPoint& where);
    virtual void onDragLeave(CDragContainer* drag, const CPoint& where);
    virtual bool onDrop(CDragContainer* drag, const CPoint& where);

    // The frame's focus (the view that gets the keys) came or went.
    virtual void takeFocus() {}
    virtual void loseFocus() {}
    // True while the view takes typed text (a text field in an edit): only
    // then does the window take the keyboard from the host.
    virtual bool editsText() const { return false; }
    // A press on a view that wants the focus gives it the focus.
    bool wantsFocus() const { return focusWanted; }
    void setWantsFocus(bool state) { focusWanted = state; }

    // True for "CView" and the names of the classes it derives from.
    virtual bool isTypeOf(const char* name) const;
    virtual CView* newCopy() const { return nullptr; }
    virtual bool isContainer() const { return false; }

    // The rectangle in the parent's coordinates; the mouseable area stays.
    // With invalidate, the view and (when the rectangle changes) its parent
    // are redrawn at the next idle.
    virtual void setViewSize(const CRect& rect, bool invalidate = true);
    const CRect& getViewSize() const { return size; }
    CRect& getViewSize(CRect& out) const { return out = size; }
    CCoord getWidth() const { return size.width(); }
    CCoord getHeight() const { return size.height(); }
    virtual void setMouseableArea(const CRect& rect) { mouseableArea = rect; }
    const CRect& getMouseableArea() const { return mouseableArea; }
    CRect& getMouseableArea(CRect& out) const { return out = mouseableArea; }

    virtual void setMouseEnabled(bool state) { mouseEnabled = state; }
    bool getMouseEnabled() const { return mouseEnabled; }
    virtual void setTransparency(bool state);
    bool getTransparency() const { return transparent; }
    // Held while set.
    virtual void setBackground(CBitmap* bitmap);
    virtual CBitmap* getBackground() const { return background; }

    CView* getParentView() const { return parentView; }
    // The frame whose tree holds the view; null outside a tree.
    CFrame* getFrame() const { return parentFrame; }
    AEffGUIEditor* getEditor() const;
    bool isAttached() const { return parentFrame != nullptr; }

    // A point of this view's coordinates (its parent's) in the frame's, and
    // back.
    virtual CPoint& localToFrame(CPoint& point) const;
    virtual CPoint& frameToLocal(CPoint& point) const;

    // Called by the container that takes the view in or lets it go.
    virtual bool attached(CView* parent);
    virtual bool removed(CView* parent);

protected:
    friend class CViewContainer;
    friend class CFrame;

    CRect size;
    CRect mouseableArea;
    CFrame* parentFrame = nullptr;
    CView* parentView = nullptr;
    CBitmap* background = nullptr;
    bool dirty = false;
    bool mouseEnabled = true;
    bool transparent = false;
    bool focusWanted = false;
};

} // namespace VSTGUI
