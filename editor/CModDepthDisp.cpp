// The modulation depth display.
#include "editor/CModDepthDisp.h"

#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFontDesc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace VSTGUI;

namespace {

// One row of the acceleration: from this distance on, the distance counts
// factor x a - less. The last row that applies wins.
struct Acceleration {
    int from;
    int factor;
    int less;
};
// The rows roughly join: at 61, 3 × 61 - 90 = 93 against 2 × 61 - 30 = 92, and at 121, 9 × 121 -
// 720 = 369 against 366.
constexpr Acceleration kDepthRows[] = {{31, 2, 30}, {61, 3, 90}, {91, 6, 360}, {121, 9, 720}};
// These rows climb faster: at 121, 16 × 121 - 1470 = 466.
constexpr Acceleration kSemitoneRows[] = {{31, 2, 30}, {61, 4, 150}, {91, 8, 510}, {121, 16, 1470}};
// Accelerated pixels for the whole depth range.
constexpr float kDepthPixels = 1500.0f;
constexpr float kCentsPerSemitone = 100.0f;
constexpr int kCentsPerSemitoneInt = 100;
constexpr float kCentre = 0.5f;

} // namespace

CModDepthDisp::CModDepthDisp(const CRect& rect, CControlListenerKx* l, int t, Synth*, CBitmap* picture)
    : CControlKx(rect, l, t), background(picture) {
    type = TypeDepth;
    drawColour = kBlackCColor;
    showsText = true;
    doubleClickEnabled = true;
}

void CModDepthDisp::setBackColor(CColor c) { backColour = c; }

void CModDepthDisp::setSemitoneMode(int semitones) {
    semitoneRange = std::max(semitones, 0);
    setDirty(true);
}

int CModDepthDisp::accelerated(int a, bool semitones) {
    int result = a;
    // Rows are ascending, so the last matching row is the highest. In depth mode, 100 matches
    // three rows and gives 6 × 100 - 360 = 240.
    for (const Acceleration& row : semitones ? kSemitoneRows : kDepthRows)
        if (a >= row.from)
            result = row.factor * a - row.less;
    return result;
}

float CModDepthDisp::valueFromPoint(CPoint& where) {
    // A drag forgets any parked value.
    storedValue = NoStoredValue;
    const bool semitones = semitoneRange > 0;
    const CCoord middle = size.top + size.height() / 2;
    // Semitone mode measures downwards but negates the offset below, so in both modes moving up
    // raises the value.
    const int d = semitones ? where.y - middle : middle - where.y;
    const float sign = d >= 0 ? 1.0f : -1.0f;
    const float distance = float(accelerated(std::abs(d), semitones));
    // With the halving, 1500 accelerated pixels move the value by 0.5, a depth change of 1. In
    // semitone mode each accelerated pixel is one cent: N = 12 and 600 pixels give 0.25, which is
    // 6 semitones.
    const float offset = semitones ? -sign * distance / (float(semitoneRange) * kCentsPerSemitone)
                                   : sign * distance / kDepthPixels;
    return getStartValue() + offset / 2.0f;
}

void CModDepthDisp::handleDoubleClick() {
    if (storedValue == NoStoredValue) {
        // The sentinel -1 lies outside 0..1, so it cannot be mistaken for a parked value.
        storedValue = records[0].userValue;
        records[0].userValue = kCentre;
    } else {
        records[0].userValue = storedValue;
        storedValue = NoStoredValue;
    }
}

void CModDepthDisp::forgetOnChange(float v) {
    // Exact comparison: any other value forgets the parked one.
    if (v != records[0].userValue)
        storedValue = NoStoredValue;
}

void CModDepthDisp::setValue(float v) {
    forgetOnChange(v);
    CControlKx::setValue(v);
}

void CModDepthDisp::setValue(int index, float v) {
    // Only this display's own parameter counts. It is clamped so it compares with the user value
    // on the same 0..1 scale.
    if (index == records[0].editIndex)
        forgetOnChange(std::clamp(v, 0.0f, 1.0f));
    CControlKx::setValue(index, v);
}

std::string CModDepthDisp::textFor(float v) const {
    char text[32];
    if (semitoneRange <= 0) {
        // 0.75 shows "0.5000".
        std::snprintf(text, sizeof text, "%1.4f", 2.0 * double(v) - 1.0);
        return text;
    }
    const double n = double(semitoneRange);
    const double centsPerSemitone = double(kCentsPerSemitone);
    // With N = 12, 0.75 gives 600 cents, shown as "6:00", and 0.3 gives -480, shown as "-4:80".
    const long cents = std::lround(-n * centsPerSemitone + 2.0 * centsPerSemitone * n * double(v));
    const long whole = std::labs(cents);
    // The sign is printed apart because the whole part of -50 cents is 0, which would lose it:
    // "-0:50".
    std::snprintf(text, sizeof text, cents < 0 ? "-%1ld:%02ld" : "%1ld:%02ld", whole / kCentsPerSemitoneInt,
                  whole % kCentsPerSemitoneInt);
    return text;
}

void CModDepthDisp::draw(CDrawContext* context) {
    // Background first, then the text, then the base drawing on top.
    background.draw(context, size, size.getTopLeft(), false);
    context->setFillColor(backColour);
    context->setFrameColor(backColour);
    context->setFontColor(drawColour);
    context->setFont(font, font ? font->getSize() : 0, font ? font->getStyle() : -1);
    context->drawString(textFor(DispValue()).c_str(), size, false, horiAlign);
    CControlKx::draw(context);
}
