#pragma once
// A scroll bar of two values: record 0 the scroll position, record 1 the
// visible size (the thumb's share of the track). The track lies between
// two arrow areas at its ends; the thumb is at least 8 pixels long. A press
// or drag in the track centres the thumb on the pointer; in an arrow area
// the thumb moves one small step toward it after a short pause, so holding
// the pointer there scrolls at a steady pace. With no room for the thumb
// to move the position reads 0.

#include "editor/CControlKx.h"
#include "editor/ControlParts.h"

class CScrollbarKx : public CControlKx {
public:
    static constexpr int MinThumb = 8;
    // The pause before an arrow step, on the calling thread.
    static constexpr int ArrowPauseMs = 125;
    // An arrow step moves the thumb by arrowSize / ArrowStepDivisor pixels.
    static constexpr int ArrowStepDivisor = 8;

    // arrowSize: pixels at each end of the track. The background is held.
    CScrollbarKx(const VSTGUI::CRect& size, CControlListenerKx* listener, int tag, VSTGUI::CBitmap* background,
                 int arrowSize, VSTGUI::CColor thumbColour);

    using CControlKx::valueFromPoint;
    float valueFromPoint(VSTGUI::CPoint& where) override;
    void draw(VSTGUI::CDrawContext* context) override;

    // The track, the thumb for a visible size and the room it has to move,
    // in pixels.
    int track() const;
    int thumbFor(float visible) const;
    // Where the thumb is drawn for a position and a visible size.
    VSTGUI::CRect thumbRect(float position, float visible) const;
    bool isHorizontal() const { return horizontal; }

private:
    VSTGUI::CRect barRect;
    VSTGUI::CPoint backgroundOffset;
    ControlParts::HeldBitmap_c background;
    bool horizontal;
    int32_t arrowSize;
    VSTGUI::CColor thumbColour;
};
