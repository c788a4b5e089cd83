#pragma once
// The scroll bar of the list views: an arrow at each end, a track with a
// thumb, line steps of 13 pixels (arrows and wheel), page steps of 117
// pixels (a press in the track beside the thumb) and a thumb drag that
// snaps to whole line steps. A held arrow or page area repeats every 50 ms
// with no first delay; page steps stop when the thumb reaches the pointer.
// The bar draws only its thumb: the arrows and the track are the list's
// background, which shows through it.

#include "editor/BrowserContainer_i.h"
#include "editor/CControlKx.h"

namespace VSTGUI {
class CVSTGUITimer;
} // namespace VSTGUI

namespace GUI {

class BrowserContainer_i::VScrollBar_c : public CControlKx {
public:
    static constexpr int LineStep = 13;
    static constexpr int PageStep = 117;
    static constexpr int RepeatMs = 50;
    static constexpr int MinThumbHeight = 5;

    // What the held left button does.
    enum Mode_t : int { ModeNone = 0, ModeLineUp, ModeLineDown, ModeThumb, ModePageUp, ModePageDown };

    // At (x, y) of the list, width by height. A bar no taller than twice
    // its width plus 5 has no room for a track: its thumb never moves.
    VScrollBar_c(BrowserContainer_i* container, int x, int y, int width, int height, CControlListenerKx* listener,
                 int tag);
    ~VScrollBar_c() override;

    VSTGUI::CMessageResult notify(VSTGUI::CBaseObject* sender, const char* message) override;
    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const long& buttons) override;
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, const long& buttons) override;
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons) override;
    using CControlKx::onWheel;
    // Vertical turns go to the list (sign flipped for a device that
    // reports them reversed); horizontal ones are swallowed.
    bool onWheel(const VSTGUI::CPoint& where, const VSTGUI::CMouseWheelAxis& axis, const float& distance,
                 const long& buttons) override;

    // The rows' height together; sets the thumb's height.
    void setContainerHeight(int height);
    // One line step towards the top or the end; nothing at all when the
    // list is there already.
    void stepUp();
    void stepDown();
    // The position from the list's offset: offset / (list height - content)
    // when the content is taller than the list, else 0.
    void updatePosition();
    void setBarColor(const VSTGUI::CColor& colour);

    int getContentHeight() const { return contentHeight; }
    float getPosition() const { return position; }
    int getThumbHeight() const { return thumbHeight; }
    int getMode() const { return mode; }
    const VSTGUI::CRect& getTrackRect() const { return trackRect; }
    const VSTGUI::CRect& getThumbRect() const { return thumbRect; }
    // The track's height: the bar's less both arrows.
    int trackHeight() const;

private:
    // One step of the held mode; the list is laid out again in any case.
    void handleTimedMouseScrollEvents();
    // Scroll offset and layout after a step.
    void scrolled();
    // Where the thumb lies for the position and height.
    void placeThumb();
    void releaseScrollTimer();

    int contentHeight = 0;
    float position = 0.0f;
    int thumbHeight = 0;
    int lineStep = LineStep;
    int pageStep = PageStep;
    VSTGUI::CColor barColor = VSTGUI::kWhiteCColor;
    VSTGUI::CRect trackRect, upRect, downRect, thumbRect;
    int mode = ModeNone;
    VSTGUI::CPoint lastMouse;
    int dragOffset = 0;
    int dragThumbTop = 0;
    BrowserContainer_i* container;
    VSTGUI::CVSTGUITimer* scrollTimer = nullptr;
};

} // namespace GUI
