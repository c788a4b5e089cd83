#pragma once
// The pad arranger: a grid of the kit's 48 pads that shows one value per
// pad (a note number divided by 127), swaps the values of two pads when
// one cell is dragged onto another, and plays a pad when its cell is
// clicked. The grid has 12 columns of square cells in three banks of four
// columns, and four rows; each bank holds 16 pads, four to a row:
//
//     cell = column in bank + (row + 4 x bank) x 4
//
// A negative value of the mode entry switches the arranger off: every cell
// reads "--" and presses are refused. Presses outside the grid (below its
// fourth row in a taller control, or in an arranger too narrow for cells)
// do nothing.

#include "editor/CControlKx.h"
#include "editor/ControlParts.h"

class Synth;

class CPadArranger : public CControlKx {
public:
    static constexpr int Columns = 12;
    static constexpr int Rows = 4;
    static constexpr int ColumnsPerBank = 4;
    static constexpr int Banks = Columns / ColumnsPerBank;
    static constexpr int MaxCells = Columns * Rows;
    // A click plays the pad at this velocity for this long.
    static constexpr int ClickVelocity = 96;
    static constexpr int ClickMs = 20;
    // Values are note numbers over 127, read back as 127.4 x value.
    static constexpr float NoteScale = 127.4f;
    static constexpr int MaxCellText = 31;

    // One value record per cell (at most MaxCells), the first at the tag;
    // the editor binds the others. The picture (may be null) is held; the
    // engine is not owned.
    CPadArranger(const VSTGUI::CRect& size, CControlListenerKx* listener, int tag, int modeIndex,
                 VSTGUI::CBitmap* picture, Synth* synth, int cellCount, VSTGUI::CColor textColour);

    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const long& buttons) override;
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, const long& buttons) override;
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons) override;
    void draw(VSTGUI::CDrawContext* context) override;
    // The cell texts over the grid.
    virtual void drawTriggers(VSTGUI::CDrawContext* context);
    // Plays the pad of a cell for ClickMs at ClickVelocity (waiting on the
    // calling thread); a cell outside 0 .. cellCount - 1 plays nothing.
    virtual void doTrigger(int cell);

    // The cell under a point (in the parent's coordinates); -1 outside the
    // grid.
    int cellAt(const VSTGUI::CPoint& where) const;
    // The rectangle of a cell (in the parent's coordinates).
    VSTGUI::CRect cellRect(int cell) const;
    // The note number a cell shows.
    int noteOf(int cell) const;
    int getCellSize() const { return cellSize; }
    int getPressedCell() const { return pressedCell; }
    int getReleasedCell() const { return releasedCell; }
    // The mode entry's value is negative.
    bool isOff() const;

private:
    ControlParts::HeldBitmap_c cellBitmap;
    Synth* synth;
    int32_t modeIndex;
    int32_t cellCount;
    VSTGUI::CColor textColour;
    int32_t cellSize;
    int32_t pressedCell = -1;
    int32_t releasedCell = -1;
};
