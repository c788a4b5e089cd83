// The film-strip knob and the horizontal film-strip slider.
#include "editor/CMIKnob.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace VSTGUI;

namespace {

constexpr double kTurn = 2.0 * std::numbers::pi;
constexpr double kDegreesPerTurn = 360.0;
// Value 0 lies this many radians (150 degrees, as rounded) left of
// straight up for a start angle of 0.
constexpr double kZeroOffset = 2.618;
constexpr float kPictureSlack = 0.001f;
constexpr float kMinWay = 0.01f;
constexpr float kMaxWay = 2.0f;

} // namespace

CMIKnob::CMIKnob(const CRect& rect, CControlListenerKx* l, int t, CBitmap*, CBitmap* strip, int count,
                 float angleRange, float startDegrees, bool)
    : CControlKx(rect, l, t),
      endless(angleRange >= EndlessDegrees),
      filmStrip(strip),
      pictures(count),
      radiansToValue(angleRange > 0.0f ? kDegreesPerTurn / (double(angleRange) * kTurn) : 0.0) {
    type = TypeKnob;
    // A start of 0 gives 2.618 radians. A start of 30 degrees gives 0.524 + 2.618 ≈ 3.142. fmod
    // keeps the dividend's sign, so a negative start comes out negative and is lifted by one turn
    // below.
    double start = std::fmod(double(startDegrees) / kDegreesPerTurn * kTurn + kZeroOffset, kTurn);
    if (start < 0.0)
        start += kTurn;
    startAngle = float(start);
}

// The factor multiplies the current distance, so calls compound: two calls with 2 make the drag
// four times the default.
void CMIKnob::setWay(float f) { dragPixels *= std::clamp(f, kMinWay, kMaxWay); }

float CMIKnob::valueFromPoint(CPoint& where, bool fine) {
    return circular ? valueFromPointCir(where) : valueFromPointLin(where, fine);
}

float CMIKnob::valueFromPointLin(CPoint& where, bool fine) {
    const float k = fine ? FineFactor : 1.0f;
    // Moving up (smaller y) raises the value. With the default 120 pixels, a 120-pixel drag adds
    // 0.5, or 0.05 with Shift.
    float v = UserPointerValue() + float(lastPoint.y - where.y) / (k * dragPixels) * 0.5f;
    if (!endless)
        return std::clamp(v, 0.0f, 1.0f);
    if (v > 1.0f || v < 0.0f)
        v -= std::floor(v);
    return v;
}

float CMIKnob::valueFromPointCir(CPoint& where) {
    const CCoord cx = size.left + size.width() / 2;
    const CCoord cy = size.top + size.height() / 2;
    const double dx = double(where.x - cx), dy = double(where.y - cy);
    // The centre has no angle, so the value the pointer last set stands.
    if (dx == 0.0 && dy == 0.0)
        return UserPointerValue();
    // 0 straight up, growing clockwise.
    const double angle = std::atan2(dx, -dy);
    // With start 0 and a 300-degree range, 150 degrees left of up gives -2.618 + 2.618 = 0, and
    // 150 degrees right gives 5.236 × 0.191 = 1. Angles in the gap clamp to 0 or 1.
    const float v = float(std::clamp((angle + double(startAngle)) * radiansToValue, 0.0, 1.0));
    if (!endless && std::fabs(v - DispValue()) > JumpGuard)
        return DispValue();
    return v;
}

// The slack keeps a product that float rounding leaves just under a whole number on that picture.
// With 61 pictures, 0.5 gives 30.001, which is picture 30.
int CMIKnob::pictureFor(float v) const { return int(float(pictures - 1) * v + kPictureSlack); }

void CMIKnob::draw(CDrawContext* context) {
    CControlKx::draw(context);
    if (pictures < 1)
        return;
    // Pictures are stacked downwards, so picture n starts n control heights down the strip.
    filmStrip.draw(context, size, CPoint(0, pictureFor(DispValue()) * size.height()), getTransparency());
}

AniSliderH::AniSliderH(const CRect& rect, CControlListenerKx* l, int t, CBitmap* background, CBitmap* strip,
                       int count)
    : CMIKnob(rect, l, t, background, strip, count, float(kDegreesPerTurn), 0.0f, true) {
    // Forced linear and locked, so the editor's knob mode cannot switch it to circular dragging.
    setCirLinMode(false);
    lockCirLinMode(true);
}

float AniSliderH::valueFromPoint(CPoint& where, bool) {
    const int x = where.x - size.left;
    const int travel = size.width() - leftMargin;
    // A margin as wide as the slider leaves nothing to travel: all of it
    // reads 0.
    if (x < leftMargin || travel <= 0)
        return 0.0f;
    const float onePicture = pictures > 0 ? 1.0f / float(pictures) : 0.0f;
    // Width 100, margin 10, 10 pictures: x = 55 gives 45 / 90 + 0.1 = 0.6.
    return float(x - leftMargin) / float(travel) + onePicture;
}
