#pragma once
// One row of a list view: its index in the list, the text it shows, four
// colours (the concrete rows draw an unselected row's text in the second
// and a selected row's in the fourth), its selected look and the empty mark
// of a row that shows no entry. A left press goes to the list's selection
// rules (and its double-click hook for a double click), a right press to
// its right-click hook; wheel turns go to the list.

#include "base/String_c.h"
#include "editor/CControlKx.h"

namespace GUI {

class BrowserContainer_i;

// Inside a rectangle with all four edges included: the hit test of the
// small pictures on rows and scroll bars.
inline bool within(const VSTGUI::CRect& r, const VSTGUI::CPoint& p) {
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

class BrowserItem_i : public CControlKx {
public:
    static constexpr int ColourCount = 4;

    // A row of the list at row index `index`, on (x, y) to (x + width,
    // y + height) of the list; colours black, white, white, black.
    BrowserItem_i(BrowserContainer_i* container, int index, int x, int y, int width, int height,
                  CControlListenerKx* listener, int tag);
    ~BrowserItem_i() override;

    // Handled; wants no moves or release.
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const long& buttons) override;
    using CControlKx::onWheel;
    // Vertical turns go to the list (sign flipped for a device that
    // reports them reversed); horizontal ones are swallowed. Handled.
    bool onWheel(const VSTGUI::CPoint& where, const VSTGUI::CMouseWheelAxis& axis, const float& distance,
                 const long& buttons) override;

    // Moves the row, keeping its size; its mouse area follows.
    virtual void setPosition(int x, int y);
    virtual void setDisplayString(const Kel::String_c& text);
    // The row's own look only: the list's selection is kept by the list.
    virtual void select();
    virtual void deSelect();
    virtual void toggleSelectState();
    virtual void setColors(VSTGUI::CColor c1, VSTGUI::CColor c2, VSTGUI::CColor c3, VSTGUI::CColor c4);

    // The list marks the rows that show no entry; they draw nothing and
    // take no clicks (no point lies in their mouse area). A row that shows
    // an entry again takes clicks anywhere in its size.
    void setEmptyRow(bool state);
    bool isEmptyRow() const { return emptyRow; }
    bool isSelected() const { return selected; }
    int getIndex() const { return index; }
    const Kel::String_c& getDisplayString() const { return displayString; }
    VSTGUI::CColor getColor(int i) const { return colors[i < 0 ? 0 : (i >= ColourCount ? ColourCount - 1 : i)]; }

    bool isTypeOf(const char* name) const override;

protected:
    int index;
    Kel::String_c displayString;
    VSTGUI::CColor colors[ColourCount] = {VSTGUI::kBlackCColor, VSTGUI::kWhiteCColor, VSTGUI::kWhiteCColor,
                                          VSTGUI::kBlackCColor};
    bool selected = false;
    BrowserContainer_i* container;
    bool emptyRow = false;
};

} // namespace GUI
