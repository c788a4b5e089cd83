#pragma once
// The film-strip knob and its horizontal variant.
//
// CMIKnob shows one picture of a film strip (pictures of the control's size
// stacked downwards) for its value. Dragged in a circle, the pointer's
// angle round the centre is the value: 0 at the start of the knob's angle
// range, 1 at its end; the pointer crossing the gap between the ends does
// not make the knob jump (a new value more than 0.7 away from the shown
// one is ignored). Dragged up and down, 240 pixels cover the whole range
// (2400 with Shift). A knob whose angle range is a whole turn is endless:
// its value wraps round instead of stopping at the ends.
//
// AniSliderH is the film strip set by the pointer's horizontal place: the
// pixels of its left margin read 0, the rest the share of the width from
// the margin plus one picture's worth.

#include "editor/CControlKx.h"
#include "editor/ControlParts.h"

class CMIKnob : public CControlKx {
public:
    static constexpr tControlType TypeKnob = 2;
    // Pixels of vertical drag for half the range.
    static constexpr float DragPixels = 120.0f;
    // Shift makes a linear drag this much finer.
    static constexpr float FineFactor = 10.0f;
    // A circular value this far from the shown one is the pointer crossing
    // the gap between the ends.
    static constexpr float JumpGuard = 0.7f;
    // An angle range this large is a whole turn.
    static constexpr float EndlessDegrees = 359.99f;

    // The background picture is not used; the film strip is held. Angles
    // in degrees clockwise; the start angle shifts where value 0 lies (0:
    // 150 degrees left of straight up). All pictures lie in one column.
    CMIKnob(const VSTGUI::CRect& size, CControlListenerKx* listener, int tag, VSTGUI::CBitmap* background,
            VSTGUI::CBitmap* filmStrip, int pictures, float angleRange, float startAngle, bool singleColumn);

    // Multiplies the drag distance by f, limited to 0.01 .. 2.
    virtual void setWay(float f);
    virtual float valueFromPointCir(VSTGUI::CPoint& where);
    virtual float valueFromPointLin(VSTGUI::CPoint& where, bool fine);
    using CControlKx::valueFromPoint;
    float valueFromPoint(VSTGUI::CPoint& where, bool fine) override;
    void draw(VSTGUI::CDrawContext* context) override;

    // The film strip's picture for a display value.
    int pictureFor(float value) const;
    bool isEndless() const { return endless; }
    int getPictures() const { return pictures; }

protected:
    float dragPixels = DragPixels;
    bool endless;
    ControlParts::HeldBitmap_c filmStrip;
    int32_t pictures;
    double radiansToValue;
    float startAngle;
};

class AniSliderH : public CMIKnob {
public:
    // A film strip of the given pictures; dragged linearly, whatever the
    // editor's knob mode.
    AniSliderH(const VSTGUI::CRect& size, CControlListenerKx* listener, int tag, VSTGUI::CBitmap* background,
               VSTGUI::CBitmap* filmStrip, int pictures);

    using CMIKnob::valueFromPoint;
    float valueFromPoint(VSTGUI::CPoint& where, bool fine) override;

    // Pixels at the left edge that read 0 (set by the page builder).
    void setLeftMargin(int pixels) { leftMargin = pixels; }
    int getLeftMargin() const { return leftMargin; }

private:
    int32_t leftMargin = 0;
};
