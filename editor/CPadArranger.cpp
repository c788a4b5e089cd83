// The pad arranger.
#include "editor/CPadArranger.h"

#include "Source/Synth/CmdCodes.h"
#include "Source/Synth/Note_c.h"
#include "Source/Synth/Synth.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFontDesc.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

using namespace VSTGUI;

namespace {
constexpr const char* OffText = "--";
} // namespace

// The cell count is clamped into 1..48 for both the base class's value count and cellCount.
// cellSize is the control width over 12 columns, rounded down, so a 250-pixel control gets
// 20-pixel cells.
CPadArranger::CPadArranger(const CRect& rect, CControlListenerKx* l, int t, int mode, CBitmap* picture,
                           Synth* engine, int cells, CColor colour)
    : CControlKx(rect, l, t, std::clamp(cells, 1, MaxCells)),
      cellBitmap(picture),
      synth(engine),
      modeIndex(mode),
      cellCount(std::clamp(cells, 1, MaxCells)),
      textColour(colour),
      cellSize(rect.width() / Columns) {
    setType(TypeNoWheel);
}

// Without an engine the arranger never counts as off.
bool CPadArranger::isOff() const { return synth && synth->getParaVal(modeIndex) < 0; }

int CPadArranger::cellAt(const CPoint& where) const {
    // Too narrow for cells, or outside the four rows and three banks.
    if (cellSize < 1)
        return -1;
    // Example with cellSize 20 and a point at (130, 45) inside the control: row 45/20 = 2, bank
    // 130/80 = 1, column (130 % 80)/20 = 2, and cell 2 + (2 + 1 x 4) x 4 = 26.
    const int x = where.x - size.left;
    const int y = where.y - size.top;
    if (x < 0 || y < 0)
        return -1;
    const int row = y / cellSize;
    const int bank = x / (ColumnsPerBank * cellSize);
    if (row >= Rows || bank >= Banks)
        return -1;
    const int column = (x % (ColumnsPerBank * cellSize)) / cellSize;
    const int cell = column + (row + bank * Rows) * ColumnsPerBank;
    // Grid positions past the configured cell count read as outside.
    return cell < cellCount ? cell : -1;
}

CRect CPadArranger::cellRect(int cell) const {
    // This is the inverse of cellAt: for cell 26 the column is 26 % 4 + (26/16) x 4 = 6 and the
    // row is (26 % 16)/4 = 2, giving the cell at x 120, y 40.
    const int column = (cell % ColumnsPerBank) + (cell / (Rows * ColumnsPerBank)) * ColumnsPerBank;
    const int row = (cell % (Rows * ColumnsPerBank)) / ColumnsPerBank;
    const CCoord left = std::min(size.left + column * cellSize, size.left + (Columns - 1) * cellSize + 1);
    const CCoord top = std::min(size.top + row * cellSize, size.top + (Rows - 1) * cellSize + 1);
    return CRect::at(CPoint(left, top), cellSize, cellSize);
}

// The 127.4 factor lets a value stored as n/127 truncate back to n even when it is a little low:
// 60/127 x 127.4 is about 60.19, which gives 60.
int CPadArranger::noteOf(int cell) const { return int(NoteScale * DispValue(cell)); }

CMouseEventResult CPadArranger::onMouseDown(CPoint& where, const long&) {
    // Without an engine the press is claimed, but no cell is recorded.
    if (!synth)
        return kMouseEventHandled;
    // When off, the press is refused and pressedCell keeps whatever it held before.
    if (isOff())
        return kMouseEventNotHandled;
    pressedCell = cellAt(where);
    return pressedCell < 0 ? kMouseEventNotHandled : kMouseEventHandled;
}

CMouseEventResult CPadArranger::onMouseUp(CPoint& where, const long&) {
    if (!synth)
        return kMouseEventHandled;
    releasedCell = cellAt(where);
    // A press or release outside the grid neither swaps nor plays.
    if (pressedCell < 0 || releasedCell < 0)
        return kMouseEventHandled;
    if (releasedCell != pressedCell) {
        // Each cell takes the other's note; both changes reach the editor.
        const float pressedValue = float(noteOf(releasedCell)) / 127.0f;
        const float releasedValue = float(noteOf(pressedCell)) / 127.0f;
        newUserVal01(pressedCell, pressedValue);
        newUserVal01(releasedCell, releasedValue);
    } else {
        // Releasing on the cell that was pressed plays that pad instead of swapping.
        doTrigger(releasedCell);
    }
    redrawIfDirty();
    return kMouseEventHandled;
}

CMouseEventResult CPadArranger::onMouseMoved(CPoint&, const long&) { return kMouseEventHandled; }

void CPadArranger::doTrigger(int cell) {
    if (!synth || cell < 0 || cell >= cellCount)
        return;
    // The note-on goes out, the calling thread waits ClickMs, and then the same note is sent with
    // velocity 0 as the note-off, both under the cell's own edit index.
    Note_c on(noteOf(cell), ClickVelocity);
    synth->processGUICmd(EditorCmd::TriggerNote, getEditIdx(cell), 0, &on);
    xSleep(ClickMs);
    Note_c off(noteOf(cell), 0);
    synth->processGUICmd(EditorCmd::TriggerNote, getEditIdx(cell), 0, &off);
}

void CPadArranger::draw(CDrawContext* context) {
    // The grid picture is drawn first at full size and offset 0, the cell texts go over it, and
    // the base class draws last.
    cellBitmap.draw(context, size, CPoint(0, 0), false);
    drawTriggers(context);
    CControlKx::draw(context);
}

void CPadArranger::drawTriggers(CDrawContext* context) {
    if (!synth || cellSize < 1)
        return;
    context->setFont(kNormalFontSmall);
    context->setFontColor(textColour);
    // The off state is read once, so the whole pass shows either all "--" or all values.
    const bool off = isOff();
    // A display text that begins with a digit: the cells show note numbers;
    // otherwise each cell shows its own entry's text.
    Kel::String_c own;
    synth->getParaDispStr(int(getTag()), own);
    // Only the first entry's display text decides whether every cell shows note numbers or its own
    // entry's text.
    const bool numbers = !own.empty() && std::isdigit(static_cast<unsigned char>(own[0]));
    for (int cell = 0; cell < cellCount; ++cell) {
        // Texts longer than MaxCellText characters are cut off by snprintf, which always leaves
        // the buffer terminated.
        char text[MaxCellText + 1];
        if (off) {
            std::snprintf(text, sizeof text, "%s", OffText);
        } else if (numbers) {
            std::snprintf(text, sizeof text, "%d", noteOf(cell));
        } else {
            Kel::String_c shown;
            // Each cell's entry sits at the tag plus the cell number.
            synth->getParaDispStr(int(getTag()) + cell, shown);
            std::snprintf(text, sizeof text, "%s", shown.c_str());
        }
        context->drawString(text, cellRect(cell), false, kCenterText);
    }
}
