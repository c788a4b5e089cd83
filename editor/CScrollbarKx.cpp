// The scroll bar.
#include "editor/CScrollbarKx.h"

#include "platform/gui/CDrawContext.h"

#include <algorithm>

using namespace VSTGUI;

namespace {

// Just under one half, so a pixel position rounds to the nearest pixel, with exact halves rounding
// down: 10.5 becomes 10.
constexpr float kRoundPosition = 0.499f;
constexpr int kScrollRecords = 2;

} // namespace

// A square bar counts as vertical, since horizontal needs width greater than height.
CScrollbarKx::CScrollbarKx(const CRect& rect, CControlListenerKx* l, int t, CBitmap* picture, int arrows,
                           CColor thumb)
    : CControlKx(rect, l, t, kScrollRecords),
      barRect(rect),
      backgroundOffset(rect.getTopLeft()),
      background(picture),
      horizontal(rect.width() > rect.height()),
      arrowSize(arrows),
      thumbColour(thumb) {}

int CScrollbarKx::track() const { return (horizontal ? size.width() : size.height()) - 2 * arrowSize; }

// For example, with a track of 100, visible 0.25 gives 25 and visible 0.01 gives 1, raised to 8.
// The thumb is never longer than the track.
int CScrollbarKx::thumbFor(float visible) const {
    const int length = track();
    return std::min(std::max(int(visible * float(length)), MinThumb), length);
}

float CScrollbarKx::valueFromPoint(CPoint& where) {
    stepUp = stepDown = false;
    // free is the room the thumb has to move; none makes the position 0.
    const int free = track() - thumbFor(DispValue(1));
    if (free < 1)
        return 0.0f;
    const int p = horizontal ? where.x : where.y;
    const int s = horizontal ? size.left : size.top;
    // An arrow step starts from the thumb's current pixel position.
    int position = int(float(free) * UserPointerValue() + kRoundPosition);
    if (p >= s && p < s + arrowSize) {
        xSleep(ArrowPauseMs);
        // For example, an arrow size of 16 steps 2 pixels.
        position -= arrowSize / ArrowStepDivisor;
    } else if (p >= s + track() + arrowSize) {
        xSleep(ArrowPauseMs);
        position += arrowSize / ArrowStepDivisor;
    } else {
        // Track presses centre the thumb: with s 0, a thumb of 20, arrows of 16 and the pointer at
        // 50, the position is 24, and a free room of 80 gives 0.3.
        position = p - s - thumbFor(DispValue(1)) / 2 - arrowSize;
    }
    return float(std::clamp(position, 0, free)) / float(free);
}

CRect CScrollbarKx::thumbRect(float position, float visible) const {
    const int thumb = thumbFor(visible);
    const int free = track() - thumb;
    const int offset = int(position * float(free) + kRoundPosition) + arrowSize;
    if (horizontal)
        return CRect(barRect.left + offset, barRect.top, barRect.left + offset + thumb, barRect.bottom - 1);
    return CRect(barRect.left, barRect.top + offset, barRect.right, barRect.top + offset + thumb);
}

void CScrollbarKx::draw(CDrawContext* context) {
    // The background goes first and the base draws last, over the thumb.
    background.draw(context, barRect, backgroundOffset, false);
    context->setFillColor(thumbColour);
    context->setFrameColor(thumbColour);
    const CRect thumb = thumbRect(DispValue(0), DispValue(1));
    if (!thumb.isEmpty())
        context->drawRect(thumb, kDrawFilledAndStroked);
    CControlKx::draw(context);
}
