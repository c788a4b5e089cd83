#pragma once
// A group of radio buttons: cells in columns and rows, one of which is
// selected; the value is the selected cell over the last cell number, so a
// group of n cells reads 0, 1/(n-1) .. 1. Its picture holds the image of
// the whole group with no cell selected above the image with every cell
// selected; the selected cell is copied from the lower image. As a film
// strip (a negative rows argument) the picture instead holds one image of
// the whole group per cell. A group of a single cell always reads 0.

#include "editor/CControlKx.h"
#include "editor/ControlParts.h"

class CRadioButtonKx : public CControlKx {
public:
    static constexpr tControlType TypeRadio = 7;

    // columns x |rows| cells; rows < 0 makes a film strip. hideSelection
    // draws the unselected image only. The picture is held. Cells are
    // numbered along the rows.
    CRadioButtonKx(const VSTGUI::CRect& size, CControlListenerKx* listener, int tag, int columns, int rows,
                   bool hideSelection, VSTGUI::CBitmap* picture);

    using CControlKx::valueFromPoint;
    float valueFromPoint(VSTGUI::CPoint& where) override;
    void draw(VSTGUI::CDrawContext* context) override;

    // Cells numbered down the columns instead.
    void setRowMajor(bool state) { rowMajor = state; }
    int cells() const { return columns * rows; }
    // The cell a display value selects.
    int cellFor(float value) const;
    // A cell's rectangle in the control.
    VSTGUI::CRect cellRect(int cell) const;
    bool isFilmStrip() const { return filmStrip; }

private:
    ControlParts::HeldBitmap_c picture;
    int32_t columns;
    int32_t rows;
    bool filmStrip;
    bool rowMajor = true;
    bool hideSelection;
    int32_t cellWidth;
    int32_t cellHeight;
};
