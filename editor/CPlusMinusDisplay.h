#pragma once
// A value text with a plus and a minus button. A press in a button steps
// the parameter once, and again at every move of the pointer inside the
// button while it is held; the button shows pressed (the lower half of its
// two-frame picture) for 750 ms. Elsewhere a vertical drag changes the
// value, 250 pixels for the whole range (2500 with Shift). The text and
// button areas lie in the same coordinates as the control's rectangle.

#include "editor/CControlKx.h"
#include "editor/ControlParts.h"

class CPlusMinusDisplay : public CControlKx {
public:
    static constexpr tControlType TypePMDisplay = 12;
    static constexpr int PressedMs = 750;
    static constexpr float DragStep = 0.004f;
    static constexpr float FineDragStep = 0.0004f;
    enum Pressed_t : int32_t { PressedNone = 0, PressedPlus = 1, PressedMinus = 2 };

    // The pictures and the background (drawn under the text at the text
    // area's own place) are held.
    CPlusMinusDisplay(const VSTGUI::CRect& size, CControlListenerKx* listener, int tag, const VSTGUI::CRect& textRect,
                      const VSTGUI::CRect& plusRect, const VSTGUI::CRect& minusRect, VSTGUI::CBitmap* background,
                      VSTGUI::CFontDesc* font, VSTGUI::CColor colour, VSTGUI::CBitmap* plusBitmap,
                      VSTGUI::CBitmap* minusBitmap);

    // Moves the text and button areas with the control.
    void setViewSize(const VSTGUI::CRect& rect, bool invalidate = true) override;
    using CControlKx::valueFromPoint;
    float valueFromPoint(VSTGUI::CPoint& where, bool fine) override;
    VSTGUI::CMessageResult notify(VSTGUI::CBaseObject* sender, const char* message) override;
    void draw(VSTGUI::CDrawContext* context) override;

    int getPressed() const { return pressed; }
    const VSTGUI::CRect& getTextRect() const { return textRect; }
    const VSTGUI::CRect& getPlusRect() const { return plusRect; }
    const VSTGUI::CRect& getMinusRect() const { return minusRect; }

private:
    VSTGUI::CRect textRect;
    VSTGUI::CRect plusRect;
    VSTGUI::CRect minusRect;
    ControlParts::HeldBitmap_c background;
    ControlParts::HeldBitmap_c plusBitmap;
    ControlParts::HeldBitmap_c minusBitmap;
    int32_t pressed = PressedNone;
    ControlParts::OwnTimer_c pressTimer;
};
