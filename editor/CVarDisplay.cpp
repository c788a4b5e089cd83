// The numeric value display.
#include "editor/CVarDisplay.h"

#include "Source/Synth/Synth.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFontDesc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace VSTGUI;

namespace {

// A volume counts steps of 0.2 dB: five steps make a decibel.
constexpr int kStepsPerDecibel = 5;
// More decimals than a float holds are not shown.
constexpr int kMaxDecimals = 9;

} // namespace

CVarDisplay::CVarDisplay(CRect& rect, CControlListenerKx* l, int t, Synth* synth, CBitmap* picture)
    : CControlKx(rect, l, t), background(picture), backgroundOffset(rect.getTopLeft()) {
    drawColour = kBlackCColor;
    showsText = true;
    type = TypeVarDisplay;
    // Without an engine the type, range and precision keep their zero defaults, so the computed
    // text uses a range of 0.
    if (!synth)
        return;
    paraType = int32_t(synth->getParaType(t));
    lowValue = synth->getParaLowValue(t);
    highValue = synth->getParaHighValue(t);
    precision = int16_t(synth->getParaPrecision(t));
}

void CVarDisplay::setBackColor(CColor c) { backColour = c; }

float CVarDisplay::valueFromPoint(CPoint& where, bool fine) {
    // The value moves by the pixels dragged upward since lastPoint, times the step. Dragging 50
    // pixels up from 0.3 gives 0.3 + 0.2 = 0.5, or 0.32 with the fine step. The result is kept
    // within 0..1.
    const float step = fine ? FineDragStep : DragStep;
    return std::clamp(float(lastPoint.y - where.y) * step + UserPointerValue(), 0.0f, 1.0f);
}

std::string CVarDisplay::shownText() const {
    if (!dispText.empty())
        return dispText;
    const int range = highValue - lowValue;
    char text[64];
    if (paraType == int32_t(ParaType_t::Volume)) {
        // The displayed value becomes a whole count of 0.2 dB steps within the range. With low
        // -300 and high 30, value 0.5 gives n 165, and (165 - 300) / 5 = -27, because integer
        // division truncates toward zero.
        const int n = int(float(range) * DispValue());
        if (n == 0)
            return "-oo";
        std::snprintf(text, sizeof text, "%d", (n + lowValue) / kStepsPerDecibel);
        return text;
    }
    // Low and range are divided by 10 to the decimals before scaling. With low 0, high 1000,
    // precision 2 and value 0.5, the number is 10 * 0.5 and shows "5.00".
    const int decimals = std::clamp(int(precision), 0, kMaxDecimals);
    const double scale = std::pow(10.0, decimals);
    const double number = double(lowValue) / scale + (double(range) / scale) * double(DispValue());
    std::snprintf(text, sizeof text, "%0.*f", decimals, number);
    return text;
}

void CVarDisplay::draw(CDrawContext* context) {
    background.draw(context, size, backgroundOffset, false);
    context->setFillColor(backColour);
    context->setFrameColor(backColour);
    context->setFontColor(drawColour);
    // Without a font, size 0 and style -1 are passed with the null font.
    context->setFont(font, font ? font->getSize() : 0, font ? font->getStyle() : -1);
    const CRect area(size.left, size.top - 1, size.right, size.bottom - 2);
    context->drawString(shownText().c_str(), area, false, horiAlign);
    CControlKx::draw(context);
}
