#pragma once
// A row of a sample browser's file list: a sub-folder (its name) or a
// sample file (a file icon and its name), 13 pixels high. A left press
// notes whether it hit the file icon, so that the list auditions the file
// instead of stopping an audition.
//
// drawBrowserRowText, shared with the folder list's rows, draws a row's
// background and name in the look both lists use.

#include "editor/BrowserItem_i.h"

namespace VSTGUI {
class CBitmap;
} // namespace VSTGUI

namespace GUI {

// The look of a sample browser row's name: the unselected row's size, the
// selected row's, the face; colours of both row kinds.
struct SampleRowLook {
    static constexpr int RowHeight = 13;
    static constexpr int NameSize = 9;
    static constexpr int SelectedNameSize = 11;
    static constexpr int NameStyle = VSTGUI::kBoldFace;
    // The name starts this far right of the row's left edge (of the file
    // icon's right edge in a file row).
    static constexpr int NameInset = 5;
    static constexpr VSTGUI::CColor NameColour{223, 205, 4, 255};
    static constexpr VSTGUI::CColor SelectedNameColour{240, 215, 4, 255};
};

// Draws the row's background (the selected one for a selected row, when
// set) over the row and its name from `textLeft` to the row's right edge,
// in the row's colours; the context's font comes back as it was.
void drawBrowserRowText(VSTGUI::CDrawContext* context, const BrowserItem_i& row, VSTGUI::CBitmap* background,
                        VSTGUI::CBitmap* selectedBackground, VSTGUI::CCoord textLeft);

class SampleGUIItem_c : public BrowserItem_i {
public:
    // The file icon's place from the row's top-left corner.
    static constexpr int IconLeft = 3;
    static constexpr int IconTop = 2;

    // Row `index` of the list at (x, y), 13 pixels high; the four pictures
    // (not owned, any of them null) as the list holds them.
    SampleGUIItem_c(BrowserContainer_i* container, int index, int x, int y, int width, CControlListenerKx* listener,
                    int tag, VSTGUI::CBitmap* background, VSTGUI::CBitmap* selectedBackground, VSTGUI::CBitmap* icon,
                    VSTGUI::CBitmap* selectedIcon);
    ~SampleGUIItem_c() override;

    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const long& buttons) override;
    void setPosition(int x, int y) override;

    void setFolder(bool state) { folder = state; }
    bool isFolder() const { return folder; }
    // Whether the last press was a left press inside the file icon.
    bool wasIconHit() const { return iconHit; }
    // The icon's rectangle in the list's coordinates.
    const VSTGUI::CRect& getIconRect() const { return iconRect; }

    bool isTypeOf(const char* name) const override;

private:
    void placeIcon();

    VSTGUI::CBitmap* background;
    VSTGUI::CBitmap* selectedBackground;
    VSTGUI::CBitmap* icon;
    VSTGUI::CBitmap* selectedIcon;
    VSTGUI::CRect iconRect;
    bool iconHit = false;
    bool folder = false;
};

} // namespace GUI
