#pragma once
// A bitmap slider: a handle picture moved over the page's background by
// relative dragging, horizontal when the control is wider than high. Every
// pixel of drag moves the value by 0.006 (0.0006 with Shift), so the whole
// range takes about 167 pixels. Without both pictures it draws nothing and
// keeps the plain type (the wheel does nothing).

#include "editor/CControlKx.h"
#include "editor/ControlParts.h"

class CSliderKx : public CControlKx {
public:
    static constexpr tControlType TypeSlider = 4;
    static constexpr float DragStep = 0.006f;
    static constexpr float FineDragStep = 0.0006f;

    // backgroundArea: where the background is drawn, its top-left corner
    // also the offset into the background picture; size: the control. The
    // pictures are held; the fields are set only when both are given.
    CSliderKx(VSTGUI::CRect& backgroundArea, VSTGUI::CRect& size, CControlListenerKx* listener, int tag,
              VSTGUI::CBitmap* handle, VSTGUI::CBitmap* background);

    void draw(VSTGUI::CDrawContext* context) override;
    using CControlKx::valueFromPoint;
    float valueFromPoint(VSTGUI::CPoint& where, bool fine) override;

    // Where the handle's picture stands for a display value.
    VSTGUI::CRect handleRect(float value) const;
    bool isHorizontal() const { return horizontal; }
    const VSTGUI::CRect& getBackgroundArea() const { return backgroundArea; }

private:
    VSTGUI::CRect backgroundArea;
    ControlParts::HeldBitmap_c handle;
    ControlParts::HeldBitmap_c background;
    int32_t handleWidth = 0;
    int32_t handleHeight = 0;
    bool horizontal = false;
};
