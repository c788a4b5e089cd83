// The bitmap slider.
#include "editor/CSliderKx.h"

#include <algorithm>

using namespace VSTGUI;

namespace {

// The pictures a slider holds: both or none.
CBitmap* bothOrNone(CBitmap* picture, CBitmap* other) { return picture && other ? picture : nullptr; }

} // namespace

// With either picture missing, both are dropped and the constructor returns early. The type, sizes
// and orientation then keep their defaults and nothing is drawn.
CSliderKx::CSliderKx(CRect& area, CRect& rect, CControlListenerKx* l, int t, CBitmap* handlePicture,
                     CBitmap* backgroundPicture)
    : CControlKx(rect, l, t),
      handle(bothOrNone(handlePicture, backgroundPicture)),
      background(bothOrNone(backgroundPicture, handlePicture)) {
    if (!handle)
        return;
    backgroundArea = area;
    handleWidth = handle.width();
    handleHeight = handle.height();
    horizontal = size.width() > size.height();
    type = TypeSlider;
}

float CSliderKx::valueFromPoint(CPoint& where, bool fine) {
    const float step = fine ? FineDragStep : DragStep;
    // Relative to the last pointer position. Rightward or upward moves raise the value; for
    // example, 50 pixels right raise it by 0.3.
    const float moved = horizontal ? float(where.x - lastPoint.x) : float(lastPoint.y - where.y);
    return std::clamp(UserPointerValue() + moved * step, 0.0f, 1.0f);
}

// Value 0 puts the handle at the left or bottom, and 1 at the right or top. Example: width 200,
// handle width 20 and value 0.5 give size.left + 90.
CRect CSliderKx::handleRect(float v) const {
    if (horizontal) {
        const CCoord x = size.left + CCoord(float(size.width() - handleWidth) * v);
        return CRect::at(CPoint(x, size.top), handleWidth, handleHeight);
    }
    const CCoord y = size.bottom - handleHeight - CCoord(float(size.height() - handleHeight) * v);
    return CRect::at(CPoint(size.left, y), handleWidth, handleHeight);
}

void CSliderKx::draw(CDrawContext* context) {
    // The background comes first, then the handle at the display value, then the base's own
    // drawing.
    background.draw(context, backgroundArea, backgroundArea.getTopLeft(), false);
    handle.draw(context, handleRect(DispValue()), CPoint(), true);
    CControlKx::draw(context);
}
