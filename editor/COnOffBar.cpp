// The step bar.
#include "editor/COnOffBar.h"

#include <algorithm>

using namespace VSTGUI;

// The count is raised to at least 1, so the width division never divides by zero. cellWidth is an
// integer quotient, so leftover pixels at the right belong to no cell: a 100-pixel row of 16 cells
// has 6-pixel cells covering 96 pixels.
COnOffBar::COnOffBar(const CRect& rect, CControlListenerKx* l, int t, CBitmap* a, CBitmap* b, int count)
    : CControlKx(rect, l, t),
      bitmapA(a),
      bitmapB(b),
      cells(std::max(count, 1)),
      cellWidth(rect.width() / std::max(count, 1)) {
    type = TypeStepBar;
    textControl = true;
}

int COnOffBar::cellAt(CCoord x) const {
    // A row narrower than its cell count has cellWidth 0, and every x then maps to cell 0. The
    // clamp sends leftover pixels to the last cell: x 98 in the row above gives 16, which becomes
    // 15.
    const int cell = cellWidth > 0 ? (x - size.left) / cellWidth : 0;
    return std::clamp(cell, 0, cells - 1);
}

CMouseEventResult COnOffBar::onMouseDown(CPoint& where, const long&) {
    initOldUserValue();
    // Clears any step, group or reset flags left by an earlier press, so this edit carries only
    // the new pattern.
    stepUp = stepDown = group = reset = false;
    const int tag = int(getTag());
    beginEdit(tag);
    const int cell = cellAt(where.x);
    // The pattern the engine shows, as long as the row: a shorter one is
    // filled up with cells that are off.
    Kel::String_c pattern(dispText.substr(0, size_t(cells)));
    pattern.resize(size_t(cells), '0');
    // '0' becomes '1'; any other character becomes '0'.
    pattern[size_t(cell)] = pattern[size_t(cell)] == '0' ? '1' : '0';
    // The new pattern is in text before the listener is told, so valueChanged reads the flipped
    // row.
    text = pattern;
    if (listenerKx)
        listenerKx->valueChanged(this);
    redrawIfDirty();
    endEdit(tag);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void COnOffBar::draw(CDrawContext* context) {
    if (dispText.size() == size_t(cells)) {
        for (int i = 0; i < cells; ++i) {
            // Pictures alternate every GroupCells cells: cells 0 to 3 use A, 4 to 7 use B, 8 to 11
            // use A again.
            const ControlParts::HeldBitmap_c& picture = (i / GroupCells) % 2 == 0 ? bitmapA : bitmapB;
            const CRect cell = CRect::at(CPoint(size.left + i * cellWidth, size.top), cellWidth, size.height());
            const bool off = dispText[size_t(i)] == '0';
            // Off cells take the upper half of the picture and every other character takes the
            // lower half.
            picture.draw(context, cell, CPoint(0, off ? 0 : picture.height() / 2), getTransparency());
        }
    }
    CControlKx::draw(context);
}
