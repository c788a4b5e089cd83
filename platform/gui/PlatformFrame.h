#pragma once
// What a window system does for a frame: reads its events, gives a context
// to draw into and shows what was drawn, shows pop-up menus, follows the
// keyboard focus. The X11 layer implements it over a child window of the
// host's; the test driver implements it headless. A frame made for a host
// window gets its platform from the window factory (CFrame::setWindowFactory).
//
// Pop-up menus never block: showPopup puts the menu up and returns; the
// platform reports the user's choice later, at an idle, through
// CFrame::popupChosen or CFrame::popupDismissed.

#include "platform/gui/GuiTypes.h"

#include <vector>

namespace VSTGUI {

class CDrawContext;
class CFrame;
class COptionMenu;
class CView;

class PlatformFrame_i {
public:
    virtual ~PlatformFrame_i() = default;

    // Hands the window system's pending events to the frame (at the start
    // of every editor idle).
    virtual void processEvents(CFrame& frame) = 0;
    // The context of this drawing pass, the size of the frame; null when
    // nothing can be drawn now.
    virtual CDrawContext* beginDraw(CFrame& frame) = 0;
    // The pass ends; these device rectangles were drawn.
    virtual void endDraw(CFrame& frame, const std::vector<CRect>& drawn) = 0;
    // The frame took a new size.
    virtual void setSize(CFrame& frame, CCoord width, CCoord height) = 0;
    // Puts a menu up under a rectangle of frame coordinates; false when no
    // menu can be shown.
    virtual bool showPopup(CFrame& frame, COptionMenu& menu, const CRect& anchor) = 0;
    // Takes the menu down without a choice (its view went, or another menu
    // is shown).
    virtual void closePopup(CFrame& frame) = 0;
    // The view that gets the keys changed (null: none), after it took the
    // focus. A window system gives the window the keyboard only while the
    // view edits text (CView::editsText) and hands it back when that ends.
    virtual void focusChanged(CFrame& frame, CView* focus) = 0;
    // The frame is being destroyed: the platform lets go of it.
    virtual void frameGone(CFrame& frame) = 0;
    // The window is on the screen, as the last look at it found (a host
    // hides a plug-in window it closes). A headless platform is always.
    virtual bool onScreen() const { return true; }
};

} // namespace VSTGUI
