#pragma once
// A plain rectangle slider: a bar over the page background whose length
// and colour follow the value, the colour mixed channel by channel from a
// low and a high colour. The pointer's place sets the value over a travel
// of at least 80 pixels centred on the control, so a small slider is not
// fiddly. Built wider than high; a vertical one rises upwards.

#include "editor/CControlKx.h"
#include "editor/ControlParts.h"

class CSliderRect : public CControlKx {
public:
    static constexpr tControlType TypeSlider = 4;
    // The shortest travel of the pointer, in pixels.
    static constexpr int MinTravel = 80;

    // inset: pixels between the control's edge and the bar. The background
    // is held.
    CSliderRect(const VSTGUI::CRect& size, CControlListenerKx* listener, int tag, VSTGUI::CBitmap* background,
                int inset);

    void setColours(VSTGUI::CColor low, VSTGUI::CColor high);
    using CControlKx::valueFromPoint;
    float valueFromPoint(VSTGUI::CPoint& where) override;
    void draw(VSTGUI::CDrawContext* context) override;

    // The bar's colour for a value.
    VSTGUI::CColor colourAt(float value) const;
    // The bar for a value; empty when none is drawn.
    VSTGUI::CRect barRect(float value) const;
    bool isHorizontal() const { return horizontal; }

private:
    VSTGUI::CRect sliderRect;
    VSTGUI::CPoint backgroundOffset;
    int32_t inset;
    ControlParts::HeldBitmap_c background;
    bool horizontal;
    VSTGUI::CColor colourLow{80, 80, 80, 255};
    VSTGUI::CColor colourHigh{255, 255, 255, 255};
};
