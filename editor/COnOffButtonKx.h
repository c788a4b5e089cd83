#pragma once
// A bitmap button that steps through the states of a parameter: its
// picture stacks one picture per state from top to bottom, each as high as
// the button. A left click moves to the next state (from the last back to
// the first), a right click to the previous one (from the first to the
// last); every click is one edit gesture and reports the new value as a
// reset (a group edit carries the value, not a difference).

#include "editor/CControlKx.h"
#include "editor/ControlParts.h"

class COnOffButtonKx : public CControlKx {
public:
    static constexpr tControlType TypeOnOff = 5;

    // states below 2 make a button that ignores clicks. The picture is held.
    COnOffButtonKx(VSTGUI::CRect& size, CControlListenerKx* listener, int tag, VSTGUI::CBitmap* picture, int states);

    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const long& buttons) override;

    // The picture shown for a display value.
    int pictureFor(float value) const;
    // The value after a click from value: to the next state (forward) or
    // the previous one, wrapping round.
    double nextValue(double value, bool forward) const;
    int getStates() const { return states; }

private:
    ControlParts::HeldBitmap_c picture;
    int32_t states;
};
