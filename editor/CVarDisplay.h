#pragma once
// A numeric value display: shows the display text the editor gives it, or,
// while that is empty, a number computed from the parameter's range and
// decimals (a volume in whole decibels, "-oo" below one step); dragging
// up raises the value, 250 pixels for the whole range (2500 with Shift).

#include "editor/CControlKx.h"
#include "editor/ControlParts.h"

#include <string>

class Synth;

class CVarDisplay : public CControlKx {
public:
    static constexpr tControlType TypeVarDisplay = 11;
    static constexpr float DragStep = 0.004f;
    static constexpr float FineDragStep = 0.0004f;

    // With an engine, the parameter behind the tag gives type, range and
    // decimals. The background (the page's) is held.
    CVarDisplay(VSTGUI::CRect& size, CControlListenerKx* listener, int tag, Synth* synth,
                VSTGUI::CBitmap* background);

    virtual void setBackColor(VSTGUI::CColor colour);
    void draw(VSTGUI::CDrawContext* context) override;
    using CControlKx::valueFromPoint;
    float valueFromPoint(VSTGUI::CPoint& where, bool fine) override;

    // What the display shows now.
    std::string shownText() const;
    VSTGUI::CColor getBackColor() const { return backColour; }

private:
    ControlParts::HeldBitmap_c background;
    VSTGUI::CColor backColour{255, 255, 255, 255};
    int32_t paraType = 0;
    int32_t lowValue = 0;
    int32_t highValue = 0;
    int16_t precision = 0;
    VSTGUI::CPoint backgroundOffset;
};
