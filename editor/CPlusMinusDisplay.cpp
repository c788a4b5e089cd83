// The plus/minus display.
#include "editor/CPlusMinusDisplay.h"

#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFontDesc.h"

#include <algorithm>

using namespace VSTGUI;

namespace {

// A button's area counts with its edges.
bool withEdges(const CRect& r, const CPoint& p) {
    // Unlike a half-open rectangle test, points on the right and bottom edges also count as
    // inside.
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

} // namespace

CPlusMinusDisplay::CPlusMinusDisplay(const CRect& rect, CControlListenerKx* l, int t, const CRect& text,
                                     const CRect& plus, const CRect& minus, CBitmap* back, CFontDesc* f,
                                     CColor colour, CBitmap* plusPicture, CBitmap* minusPicture)
    : CControlKx(rect, l, t),
      textRect(text),
      plusRect(plus),
      minusRect(minus),
      background(back),
      plusBitmap(plusPicture),
      minusBitmap(minusPicture),
      pressTimer(this, PressedMs) {
    type = TypePMDisplay;
    showsText = true;
    setFont(f);
    drawColour = colour;
}

void CPlusMinusDisplay::setViewSize(const CRect& rect, bool invalidate) {
    // The areas move by the same amount as the control's top-left corner but are not rescaled. A
    // control moved from left 10 to left 40 shifts all three areas 30 pixels right.
    const CCoord dx = rect.left - size.left, dy = rect.top - size.top;
    textRect.offset(dx, dy);
    plusRect.offset(dx, dy);
    minusRect.offset(dx, dy);
    // The offsets have to be taken from size before the base call replaces it, or they would
    // always be zero.
    CControlKx::setViewSize(rect, invalidate);
}

float CPlusMinusDisplay::valueFromPoint(CPoint& where, bool fine) {
    stepUp = stepDown = false;
    // Plus is tested first, so a point inside both areas counts as plus.
    const bool plus = withEdges(plusRect, where);
    if (plus || withEdges(minusRect, where)) {
        stepUp = plus;
        stepDown = !plus;
        pressed = plus ? PressedPlus : PressedMinus;
        // Each press restarts the 750 ms timer, so repeated steps keep the button showing pressed
        // until 750 ms after the last one.
        pressTimer.start();
        setDirty(true);
        // The value itself stays as shown; the step is signalled only through stepUp or stepDown.
        return DispValue();
    }
    const float step = fine ? FineDragStep : DragStep;
    // Moving upward raises the value: 50 pixels up adds 50 x 0.004 = 0.2 (0.02 with fine), and the
    // result is clamped into 0..1.
    return std::clamp(UserPointerValue() + float(lastPoint.y - where.y) * step, 0.0f, 1.0f);
}

CMessageResult CPlusMinusDisplay::notify(CBaseObject* sender, const char* message) {
    // Only this control's own timer message is handled here; every other message goes on to the
    // base class.
    if (!pressTimer.fired(sender, message))
        return CControlKx::notify(sender, message);
    // The timer fires once per press: it is stopped, the pressed look is cleared, and a redraw is
    // asked for.
    pressTimer.stop();
    pressed = PressedNone;
    setDirty(true);
    return kMessageNotified;
}

void CPlusMinusDisplay::draw(CDrawContext* context) {
    background.draw(context, textRect, textRect.getTopLeft(), false);
    // The upper half of each button picture is the normal look and the lower half is the pressed
    // look.
    plusBitmap.draw(context, plusRect, CPoint(0, pressed == PressedPlus ? plusBitmap.height() / 2 : 0), false);
    minusBitmap.draw(context, minusRect, CPoint(0, pressed == PressedMinus ? minusBitmap.height() / 2 : 0), false);
    // A text area of zero width draws no text.
    if (textRect.width() > 0) {
        // Without a font, size 0 and style -1 are passed.
        context->setFont(font, font ? font->getSize() : 0, font ? font->getStyle() : -1);
        context->setFontColor(drawColour);
        context->drawString(dispText.c_str(), textRect, false, horiAlign);
    }
    CControlKx::draw(context);
}
