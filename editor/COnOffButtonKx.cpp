// The on/off button: a bitmap button stepping through a parameter's states.
#include "editor/COnOffButtonKx.h"

#include "platform/gui/CDrawContext.h"

using namespace VSTGUI;

namespace {

// Tolerances of the wrap tests and of the picture choice: a value a hair
// below a state still shows that state.
constexpr double kWrapAbove = 0.99;
constexpr double kWrapBelow = 0.01;
constexpr float kPictureSlack = 0.001f;

} // namespace

COnOffButtonKx::COnOffButtonKx(CRect& rect, CControlListenerKx* l, int t, CBitmap* bitmap, int count)
    : CControlKx(rect, l, t), picture(bitmap), states(count) {
    type = TypeOnOff;
}

int COnOffButtonKx::pictureFor(float value) const {
    return int(float(states - 1) * value + kPictureSlack);
}

double COnOffButtonKx::nextValue(double v, bool forward) const {
    const double step = 1.0 / double(states - 1);
    if (forward)
        return v + step > step + kWrapAbove ? 0.0 : v + step;
    return v - step < kWrapBelow - step ? 1.0 : v - step;
}

void COnOffButtonKx::draw(CDrawContext* context) {
    CControlKx::draw(context);
    if (!picture || states < 1)
        return;
    const CPoint offset(0, pictureFor(DispValue()) * size.height());
    picture.draw(context, size, offset, getTransparency());
}

CMouseEventResult COnOffButtonKx::onMouseDown(CPoint&, const long& buttons) {
    const bool right = (buttons & kRButton) != 0;
    if (listenerKx)
        listenerKx->touched(this, right);
    initOldUserValue();
    stepUp = stepDown = false;
    if (states < 2)
        return kMouseEventNotHandled;
    group = right;
    reset = true;
    const int tag = int(getTag());
    beginEdit(tag);
    newUserVal01(0, float(nextValue(double(DispValue()), (buttons & kLButton) != 0)));
    redrawIfDirty();
    endEdit(tag);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}
