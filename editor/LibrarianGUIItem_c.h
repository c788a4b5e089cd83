#pragma once
// A row of a librarian result list: 13 pixels high, the item's name and up
// to three small bitmap buttons (1 at the left edge, 3 at the right edge,
// 2 five pixels left of 3). Buttons 1 and 2 show only where the list asks
// for them; button 3 always shows. A plain left press notes which button
// it hit, so that the list knows what to send; a press elsewhere, with a
// modifier or as the second press of a double click counts as a press on
// the row itself.
//
// A row pressed with the left button can be dragged out of its place onto
// the list's drop targets: every move outside the row tells the targets
// under the pointer (dragMoveListen); the release over a target drops the
// row there once (dragDropListen), in that target's coordinates. A release
// over no target, or back on the row, drops nothing.

#include "editor/BrowserItem_i.h"

namespace VSTGUI {
class CBitmap;
} // namespace VSTGUI

namespace GUI {

class LibrarianGUIItem_c : public BrowserItem_i {
public:
    static constexpr int RowHeight = 13;

    // Where a press landed.
    enum Area_t : int { AreaRow = 0, AreaButton1 = 1, AreaButton2 = 2, AreaButton3 = 3 };

    // Row colours: an unselected row's name in the second, a selected
    // row's in the fourth.
    static constexpr VSTGUI::CColor NameColour{223, 205, 4, 255};
    static constexpr VSTGUI::CColor SelectedNameColour{240, 215, 4, 255};

    // Button 1's place from the row's left, button 3's and the gap to
    // button 2 from the right, all one pixel below the row's top.
    static constexpr int Button1Left = 5;
    static constexpr int Button3RightInset = 3;
    static constexpr int Button2Gap = 5;
    static constexpr int ButtonTop = 1;
    // The name starts this far right of button 1's right edge, counted
    // from the row's left.
    static constexpr int NameGap = 6;
    static constexpr int NameSize = 9;
    static constexpr int SelectedNameSize = 11;
    static constexpr int NameStyle = VSTGUI::kBoldFace;

    // A row of the list at row index `index`, 13 pixels high; no bitmaps,
    // buttons 1 and 2 hidden.
    LibrarianGUIItem_c(BrowserContainer_i* container, int index, int x, int y, int width,
                       CControlListenerKx* listener, int tag);
    ~LibrarianGUIItem_c() override;

    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const long& buttons) override;
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, const long& buttons) override;
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons) override;
    // Ends a drag without dropping anything.
    void forceMouseUp() override;
    void setPosition(int x, int y) override;

    // The four pictures of the normal look (not owned), in this argument
    // order; the button rectangles follow from their sizes.
    void setBitmaps(VSTGUI::CBitmap* background, VSTGUI::CBitmap* firstButton, VSTGUI::CBitmap* thirdButton,
                    VSTGUI::CBitmap* secondButton);
    // The same for the selected look.
    void setSelBitmaps(VSTGUI::CBitmap* background, VSTGUI::CBitmap* firstButton, VSTGUI::CBitmap* thirdButton,
                       VSTGUI::CBitmap* secondButton);
    void setButtonsVisibility(bool first, bool second);

    int getClickedArea() const { return clickedArea; }
    // Button 1, 2 or 3 in the list's coordinates.
    const VSTGUI::CRect& getButtonRect(int button) const;
    bool isFirstButtonShown() const { return firstButtonShown; }
    bool isSecondButtonShown() const { return secondButtonShown; }
    // Where the name is drawn.
    VSTGUI::CRect nameRect() const;

    bool isTypeOf(const char* name) const override;

private:
    // Pictures by look: the background, then buttons 1, 2 and 3.
    enum Picture_t : int { PictureBackground = 0, PictureButton1, PictureButton2, PictureButton3, PictureCount };

    void placeButtons();
    void storePictures(VSTGUI::CBitmap** look, VSTGUI::CBitmap* background, VSTGUI::CBitmap* firstButton,
                       VSTGUI::CBitmap* thirdButton, VSTGUI::CBitmap* secondButton);
    // Whether a point of the list hits a shown button.
    int areaAt(const VSTGUI::CPoint& where) const;
    // The drag's pointer in the list's coordinates, handed to the targets.
    void dragOver(const VSTGUI::CPoint& where);
    void dropAt(const VSTGUI::CPoint& where);

    VSTGUI::CRect buttonRects[3];
    VSTGUI::CBitmap* normal[PictureCount] = {};
    VSTGUI::CBitmap* chosen[PictureCount] = {};
    int clickedArea = AreaRow;
    bool secondButtonShown = false;
    bool firstButtonShown = false;
    // A left press began on this row and its release has not come.
    bool dragArmed = false;
};

} // namespace GUI
