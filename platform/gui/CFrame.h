#pragma once
// The root of a window's view tree. A frame made for a host window asks the
// window factory (installed by the window layer) for its platform; one made
// without a window (a null system window) runs headless, and the test driver
// can attach a platform of its own to it.
//
// The frame keeps what belongs to the window as a whole: the focus view that
// gets the keys, the view under the pointer (entered and exited), the pop-up
// menu on screen, and double clicks: a press that comes within the user's
// double-click time (OsLib_c::getDoubleClickTreshold) of the previous press
// of the same button, no further than DoubleClickDistance pixels away,
// carries kDoubleClick. A view removed from the tree loses all of these at
// once, and the mouse capture of its container.
//
// idle() draws the dirty views only, each clipped to its rectangle, through
// the platform's context; a headless frame without a platform draws them
// into a context that keeps nothing, so their drawing runs all the same.

#include "platform/gui/CViewContainer.h"
#include "platform/gui/PlatformFrame.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace VSTGUI {

class COptionMenu;

class CFrame : public CViewContainer {
public:
    static constexpr CCoord DoubleClickDistance = 4;

    // Makes the platform of a frame in a host window; null when the window
    // cannot take one (the frame is then not valid).
    using WindowFactory_t = std::unique_ptr<PlatformFrame_i> (*)(CFrame& frame, void* systemWindow);
    static void setWindowFactory(WindowFactory_t factory);

    // The rectangle's top-left corner is (0, 0). A null system window makes
    // a headless frame.
    CFrame(const CRect& size, void* systemWindow, AEffGUIEditor* editor);
    ~CFrame() override;

    // False when a host window was given and no window could be made in it
    // (no window layer, or the window layer refused it).
    bool isValid() const { return valid; }
    void* getSystemWindow() const { return systemWindow; }
    AEffGUIEditor* getEditor() const { return editor; }
    PlatformFrame_i* getPlatform() const { return platform; }
    // The window is on the screen (its platform says so); a frame without
    // a platform is seen by no one.
    bool onScreen() const { return platform != nullptr && platform->onScreen(); }
    // Attaches a platform of the caller's (not owned) to a frame that has
    // none of its own; null detaches it. False for a frame with a window.
    bool attachPlatform(PlatformFrame_i* other);

    // The platform's pending events.
    void processEvents();
    // Draws the dirty views through the platform and shows them.
    void idle();
    // Draws the dirty views into a context; appends the device rectangles
    // drawn.
    void drawDirty(CDrawContext* context, std::vector<CRect>& drawn);
    // Draws everything into a context.
    void drawAll(CDrawContext* context);
    // New size in pixels: the rectangle and mouseable area follow, the
    // platform is told, and everything is redrawn.
    void setSize(CCoord width, CCoord height);

    // The view that gets the keys; null for none. A view outside this
    // frame's tree is refused (false). The old view gets loseFocus, the new
    // one takeFocus, then the platform hears of it.
    bool setFocusView(CView* view);
    CView* getFocusView() const { return focusView; }
    // Edit gestures of a control, handed to the editor.
    bool beginEdit(long index);
    bool endEdit(long index);

    // Events from the platform or the test driver, in frame coordinates.
    // timeMs is the press time on any millisecond clock (double clicks
    // compare presses); a negative time takes the run loop's clock.
    CMouseEventResult handleMouseDown(const CPoint& where, long buttons, int64_t timeMs = -1);
    CMouseEventResult handleMouseMoved(const CPoint& where, long buttons);
    CMouseEventResult handleMouseUp(const CPoint& where, long buttons);
    // The pointer left the window.
    void handleMouseLeft();
    bool handleWheel(const CPoint& where, CMouseWheelAxis axis, float distance, long buttons);
    // To the focus view; kKeyNotTaken without one.
    long handleKeyDown(VstKeyCode& key);
    long handleKeyUp(VstKeyCode& key);
    void handleDragEnter(CDragContainer* drag, const CPoint& where);
    void handleDragMove(CDragContainer* drag, const CPoint& where);
    void handleDragLeave(CDragContainer* drag, const CPoint& where);
    bool handleDrop(CDragContainer* drag, const CPoint& where);
    // Where the pointer was last seen (frame coordinates).
    CPoint getLastPointer() const { return lastPointer; }

    // The deepest view that holds the mouse capture, if any.
    CView* getMouseCaptureView() const;
    CView* getMouseOverView() const { return mouseOverView; }
    // The deepest mouse-enabled view under a point, if any.
    CView* getViewUnder(const CPoint& where) const;

    // Pop-up menus: at most one is on screen. showPopup takes down the one
    // shown, then asks the platform; false when there is none or it
    // refused. The platform's answer comes later: the entry (index among all
    // entries of the menu or sub-menu that holds it) or a dismissal.
    bool showPopup(COptionMenu* menu);
    COptionMenu* getPopupMenu() const { return popupMenu; }
    void popupChosen(COptionMenu* holder, long entryIndex);
    void popupDismissed();

    // Called by a container of this frame's tree that lets a view go.
    void viewRemoved(CView* view);
    // The same for a view being destroyed: nothing is called on it.
    void viewDying(CView* view);

    bool isTypeOf(const char* name) const override;

private:
    void updateMouseOver(const CPoint& where, long buttons);
    void closePopup();

    AEffGUIEditor* editor;
    void* systemWindow;
    std::unique_ptr<PlatformFrame_i> ownPlatform;
    PlatformFrame_i* platform = nullptr;
    bool valid = true;
    bool drawing = false;

    CView* focusView = nullptr;
    CView* mouseOverView = nullptr;
    COptionMenu* popupMenu = nullptr;
    CPoint lastPointer;

    struct Press_t {
        bool valid = false;
        int64_t time = 0;
        CPoint where;
        long button = 0;
    } lastPress;
    std::vector<CRect> drawnRects;
    class NullDrawContext;
    std::unique_ptr<NullDrawContext> headless;
};

} // namespace VSTGUI
