// The radio button group.
#include "editor/CRadioButtonKx.h"

#include <algorithm>
#include <cstdlib>

using namespace VSTGUI;

namespace {

constexpr float kFrameSlack = 0.001f;
// A value just below a cell's own still selects it.
constexpr float kCellScale = 0.99f;

} // namespace

// Negative columns become 0, which gives zero cells. The sign of the rows argument chooses a film
// strip and its magnitude gives the rows. Cell sizes are integer quotients, and they are 0 when
// there are no columns or rows.
CRadioButtonKx::CRadioButtonKx(const CRect& rect, CControlListenerKx* l, int t, int cols, int rowsArg, bool hide,
                               CBitmap* bitmap)
    : CControlKx(rect, l, t),
      picture(bitmap),
      columns(std::max(cols, 0)),
      rows(std::abs(rowsArg)),
      filmStrip(rowsArg < 0),
      hideSelection(hide),
      cellWidth(columns > 0 ? rect.width() / columns : 0),
      cellHeight(rows > 0 ? rect.height() / rows : 0) {
    type = TypeRadio;
}

float CRadioButtonKx::valueFromPoint(CPoint& where) {
    // A point outside the control leaves the pointer value unchanged.
    if (!size.pointInside(where))
        return UserPointerValue();
    const int last = cells() - 1;
    // A single cell has nothing to choose: it reads 0.
    if (last < 1 || cellWidth < 1 || cellHeight < 1)
        return 0.0f;
    // The 1-pixel shift puts a point on a boundary into the cell before it: with 20-pixel cells, y
    // 20 gives row 0 and y 21 gives row 1. Because integer division truncates toward zero, y 0
    // also gives row 0.
    const int row = (where.y - 1 - size.top) / cellHeight;
    const int column = (where.x - size.left - 1) / cellWidth;
    // With 4 columns and 2 rows, row 1 and column 2 give cell 6 by rows (value 6/7), or cell 2 x 2
    // + 1 = 5 down the columns.
    const int cell = rowMajor ? row * columns + column : column * rows + row;
    // Leftover pixels at the right or bottom can produce a cell past the last one; the clamp keeps
    // the value at most 1.
    return std::clamp(float(cell) / float(last), 0.0f, 1.0f);
}

// The 0.99 factor stops 1.0 from selecting cells(). With 8 cells, 6/7 gives 6.79, so cell 6, and
// 1.0 gives 7.92, so cell 7.
int CRadioButtonKx::cellFor(float v) const { return int(v * float(cells()) * kCellScale); }

CRect CRadioButtonKx::cellRect(int cell) const {
    if (columns < 1 || rows < 1)
        return CRect();
    // This numbering matches valueFromPoint for both row-major and column-major order.
    const int row = rowMajor ? cell / columns : cell % rows;
    const int column = rowMajor ? cell % columns : cell / rows;
    return CRect::at(CPoint(size.left + column * cellWidth, size.top + row * cellHeight), cellWidth, cellHeight);
}

void CRadioButtonKx::draw(CDrawContext* context) {
    CControlKx::draw(context);
    // The unselected image, at the top of the picture, is drawn over the whole group first.
    picture.draw(context, size, CPoint(), false);
    if (hideSelection)
        return;
    const float v = DispValue();
    if (filmStrip) {
        // Frame k is k control heights down the strip. The slack keeps a value just below k/(cells
        // - 1) on frame k.
        const int frame = int(v * float(cells() - 1) + kFrameSlack);
        picture.draw(context, size, CPoint(0, frame * size.height()), false);
        return;
    }
    const CRect cell = cellRect(cellFor(v));
    // The selected cell is copied from the same place in the lower image, one control height
    // further down.
    const CPoint from(cell.left - size.left, cell.top - size.top + size.height());
    picture.draw(context, cell, from, false);
}
