#pragma once
// A view that holds other views. Its children lie in its own coordinates
// (their rectangles are relative to its top-left corner), are drawn in the
// order they were added (the last on top) and receive events for the point
// under which they lie, the topmost first.
//
// Ownership: addView takes over the reference the creator holds (no
// remember); removeView and removeAll give it up when asked to forget, and
// the destructor forgets every child. A view is in one container at a time:
// adding one that has a parent is refused.
//
// Mouse capture: a child that answers a press with kMouseEventHandled gets
// the moves and the release of that press, and the presses of other buttons
// meanwhile, wherever the pointer goes, until the release or its removal.
// A removal ends the press: the view holding the capture at the end of the
// chain hears onMouseCancel before it leaves. Drag over: the child under the
// pointer gets enter, move and leave as the pointer crosses children.
//
// localToFrame and frameToLocal of a container convert between its own
// (children's) coordinates and the frame's.

#include "platform/gui/CView.h"

#include <vector>

namespace VSTGUI {

class CViewContainer : public CView {
public:
    CViewContainer(const CRect& size, CFrame* frame = nullptr, CBitmap* background = nullptr);
    // Forgets every child.
    ~CViewContainer() override;

    // False for null and for a view that is in a container already.
    virtual bool addView(CView* view);
    // False when the view is not a child. A removed view loses capture,
    // drag-over and the frame's focus, mouse-over and pop-up at once.
    virtual bool removeView(CView* view, bool withForget = true);
    virtual bool removeAll(bool withForget = true);
    // A child drawn last (on top), left in the tree with its capture, focus
    // and drag-over. False when the view is not a child.
    bool moveToTop(CView* view);
    bool isChild(const CView* view) const;
    // With deep, also a child of a child, at any depth.
    bool isChild(const CView* view, bool deep) const;
    int getNbViews() const { return int(children.size()); }
    CView* getView(int index) const;
    // The topmost child whose mouseable area holds the point (given in the
    // container's parent's coordinates, like its rectangle); with deep, the
    // deepest view there (a container child with nothing under the point
    // answers itself). Null when none.
    virtual CView* getViewAt(const CPoint& where, bool deep = false) const;

    // The colour drawn behind the children when there is no background
    // bitmap and the container is not transparent.
    void setBackgroundColor(const CColor& colour);
    CColor getBackgroundColor() const { return backgroundColor; }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const long& buttons) override;
    // Offered to the children, topmost first, until one takes it.
    long onKeyDown(VstKeyCode& key) override;
    long onKeyUp(VstKeyCode& key) override;
    void onDragEnter(CDragContainer* drag, const CPoint& where) override;
    void onDragMove(CDragContainer* drag, const CPoint& where) override;
    void onDragLeave(CDragContainer* drag, const CPoint& where) override;
    bool onDrop(CDragContainer* drag, const CPoint& where) override;

    bool isTypeOf(const char* name) const override;
    bool isContainer() const override { return true; }
    CPoint& localToFrame(CPoint& point) const override;
    CPoint& frameToLocal(CPoint& point) const override;
    bool attached(CView* parent) override;
    bool removed(CView* parent) override;

    // The child that holds the mouse capture, if any.
    CView* getMouseDownView() const { return mouseDownView; }

    // The kit's drawing passes. drawDirtyChildren draws every dirty view in
    // this container's tree, each over the container background behind it
    // when it is transparent; origin is the device position of the
    // container's own coordinates and clip the device rectangle in which its
    // children show. The rectangles drawn are appended to `drawn`.
    void drawDirtyChildren(CDrawContext* context, const CPoint& origin, const CRect& clip,
                           std::vector<CRect>& drawn);
    // Paints the container's background (or, when it has none, its
    // parent's) into a device rectangle.
    void drawBackgroundBehind(CDrawContext* context, const CRect& device);
    // The device position of the container's own coordinates.
    CPoint deviceOrigin() const;

protected:
    friend class CFrame;

    // The topmost child under a point of the container's own coordinates;
    // with mouseOnly, only children whose mouse is enabled.
    CView* childAt(const CPoint& local, bool mouseOnly) const;
    // Draws one child with its clip; the child is clean afterwards.
    void drawChild(CDrawContext* context, CView* child, const CPoint& origin, const CRect& device);

    std::vector<CView*> children;
    CView* mouseDownView = nullptr;
    CView* dragOverView = nullptr;
    CColor backgroundColor = kBlackCColor;

private:
    friend class CView;
    void detach(CView* view);
    // Takes out a child that is being destroyed, calling nothing on it.
    void unlinkDying(CView* view);
    void setFrameBelow(CFrame* frame);
};

} // namespace VSTGUI
