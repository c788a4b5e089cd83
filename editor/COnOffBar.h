#pragma once
// A row of step cells that edits a text of "0" and "1" characters, one per
// cell (a gate pattern). A press in a cell flips that cell's character and
// sends the whole text as one edit gesture. Cells alternate between two
// two-frame pictures in groups of four (the upper frame for "0", the lower
// for any other character). A text that is not exactly as long as the row
// draws no cells.

#include "editor/CControlKx.h"
#include "editor/ControlParts.h"

class COnOffBar : public CControlKx {
public:
    static constexpr tControlType TypeStepBar = 6;
    static constexpr int GroupCells = 4;

    // cells steps (at least 1); the pictures are held.
    COnOffBar(const VSTGUI::CRect& size, CControlListenerKx* listener, int tag, VSTGUI::CBitmap* bitmapA,
              VSTGUI::CBitmap* bitmapB, int cells);

    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const long& buttons) override;
    void draw(VSTGUI::CDrawContext* context) override;

    // The cell under a pointer's x, limited to the row.
    int cellAt(VSTGUI::CCoord x) const;

private:
    ControlParts::HeldBitmap_c bitmapA;
    ControlParts::HeldBitmap_c bitmapB;
    int32_t cells;
    int32_t cellWidth;
};
