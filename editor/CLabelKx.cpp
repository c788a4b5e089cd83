// The text label.
#include "editor/CLabelKx.h"

#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFontDesc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace VSTGUI;

namespace {

// Display value x of the colour record picks colour floor(3.5 x).
constexpr float kColourSteps = 3.5f;

} // namespace

// A colour flag of 0 or more gives two records, the second choosing the text colour; otherwise
// there is one record.
CLabelKx::CLabelKx(CRect rect, CControlListenerKx* l, int t, int flag, CBitmap* background, CFontDesc* f,
                   CColor* given, CHoriTxtAlign align)
    : CControlKx(rect, l, t, flag >= 0 ? 2 : 1), labelBackground(background), colourFlag(flag) {
    // The counted base constructor starts a control as multi-value, so a one-record label is set
    // back to the plain type.
    if (recordCount == 1)
        type = TypePlain;
    // The background is remembered here and forgotten in the destructor.
    if (labelBackground)
        labelBackground->remember();
    if (f)
        setFont(f);
    for (int i = 0; i < ColourCount; ++i)
        colours[i] = given ? given[flag >= 0 ? i : 0] : drawColour;
    horiAlign = align;
    showsText = true;
    // The mouse starts off; the editor switches it on for labels that toggle.
    setMouseEnabled(false);
}

CLabelKx::~CLabelKx() {
    if (labelBackground)
        labelBackground->forget();
}

CColor CLabelKx::textColour() const {
    if (colourFlag < 0)
        return colours[0];
    // For a display value of 0.6, 3.5 × 0.6 = 2.1 floors to 2; for 1.0 it is 3.5, giving 3. The
    // clamp keeps values outside 0..1 at colour 0 or 3.
    const int k = int(std::floor(kColourSteps * DispValue(1)));
    return colours[std::clamp(k, 0, ColourCount - 1)];
}

void CLabelKx::draw(CDrawContext* context) {
    if (labelBackground)
        labelBackground->draw(context, size, size.getTopLeft());
    context->setFont(font, font ? font->getSize() : 0, font ? font->getStyle() : -1);
    context->setFontColor(textColour());
    CRect textArea = size;
    textArea.left += 1;
    textArea.bottom -= 1;
    context->drawString(dispText.c_str(), textArea, false, horiAlign);
    // The base draw comes after the text, so records count as drawn only once the text is out.
    CControlKx::draw(context);
}

CMouseEventResult CLabelKx::onMouseDown(CPoint&, const long& buttons) {
    if (!getMouseEnabled())
        return kMouseEventNotHandled;
    if (listenerKx)
        listenerKx->touched(this, (buttons & kRButton) != 0);
    // The press toggles record 0: a user value of 0 becomes 1, and 0.3 becomes 0.7. newUserVal01
    // then reports the change.
    newUserVal01(0, 1.0f - UserValue());
    redrawIfDirty();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

// Only slot 0 follows the draw colour. That is the only colour of a label without a flag, and the
// colour for values below 2/7 with one.
void CLabelKx::setDrawColor(CColor c) {
    colours[0] = c;
    CControlKx::setDrawColor(c);
}

bool CLabelKx::isTypeOf(const char* name) const {
    // It answers true for its own name and for any name the base accepts.
    return (name && std::strcmp(name, "CLabelKx") == 0) || CControlKx::isTypeOf(name);
}
