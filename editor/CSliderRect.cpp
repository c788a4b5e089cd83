// The rectangle slider.
#include "editor/CSliderRect.h"

#include "platform/gui/CDrawContext.h"

#include <algorithm>

using namespace VSTGUI;

namespace {

// Linear mix of one channel, truncated. Example: 80 and 255 at 0.5 give 167.
unsigned char mix(unsigned char low, unsigned char high, float v) {
    return (unsigned char)(int(float(low) * (1.0f - v) + float(high) * v));
}

} // namespace

// The background is drawn from the control's own top-left, so its region lines up with the page.
CSliderRect::CSliderRect(const CRect& rect, CControlListenerKx* l, int t, CBitmap* picture, int pixels)
    : CControlKx(rect, l, t),
      sliderRect(rect),
      backgroundOffset(rect.getTopLeft()),
      inset(pixels),
      background(picture),
      horizontal(rect.width() > rect.height()) {
    type = TypeSlider;
}

void CSliderRect::setColours(CColor low, CColor high) {
    colourLow = low;
    colourHigh = high;
    setDirty(true);
}

// The travel is the control's length but at least MinTravel, centred on the control; the result is
// not clamped here. Example: a control 40 wide at left 100 has centre 120 and its travel starts at
// 80, so x = 120 gives 0.5.
float CSliderRect::valueFromPoint(CPoint& where) {
    if (horizontal) {
        const float w = float(size.width()), travel = float(std::max(size.width(), MinTravel));
        return (float(where.x) - (float(size.left) + w / 2.0f - travel / 2.0f)) / travel;
    }
    const float h = float(size.height()), travel = float(std::max(size.height(), MinTravel));
    return 1.0f - (float(where.y) - (float(size.top) + h / 2.0f - travel / 2.0f)) / travel;
}

CColor CSliderRect::colourAt(float v) const {
    return CColor(mix(colourLow.red, colourHigh.red, v), mix(colourLow.green, colourHigh.green, v),
                  mix(colourLow.blue, colourHigh.blue, v), 255);
}

CRect CSliderRect::barRect(float v) const {
    if (horizontal) {
        // A bar shorter than one pixel is empty and draws nothing.
        const CCoord length = CCoord(float(size.width() - 2 * inset) * v);
        if (length == 0)
            return CRect();
        return CRect(size.left + inset, size.top + inset, size.left + length, size.bottom - inset).normalize();
    }
    // The vertical bar grows upward from inset above the bottom edge.
    const CCoord length = CCoord(float(size.height() - 2 * inset) * v);
    if (length == 0)
        return CRect();
    return CRect(size.left + inset, size.bottom - inset - length, size.right - inset, size.bottom - inset)
        .normalize();
}

void CSliderRect::draw(CDrawContext* context) {
    background.draw(context, sliderRect, backgroundOffset, false);
    // The same display value sets both the bar's length and its colour.
    const float v = DispValue();
    const CRect bar = barRect(v);
    if (!bar.isEmpty()) {
        context->setFillColor(colourAt(v));
        context->fillRect(bar);
    }
    CControlKx::draw(context);
}
