// A file list row of the sample browsers: icon, name and the icon hit test.
#include "editor/SampleGUIItem_c.h"

#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFontDesc.h"

#include <cstring>

using namespace VSTGUI;

namespace GUI {

void drawBrowserRowText(CDrawContext* context, const BrowserItem_i& row, CBitmap* background,
                        CBitmap* selectedBackground, CCoord textLeft) {
    // The row's own view rectangle is both the background's area and the text's vertical span, so
    // the name is drawn across the full row height.
    const CRect& r = row.getViewSize();
    const bool selected = row.isSelected();
    // A selected row takes the selected background and an unselected row the plain one, with no
    // fallback: if the chosen picture is null, no background is drawn at all.
    if (CBitmap* picture = selected ? selectedBackground : background)
        picture->draw(context, r);
    CFontDesc* previousFont = context->getFont();
    const int previousSize = context->getFontSize();
    const int previousStyle = context->getFontStyle();
    const CColor previousColour = context->getFontColor();
    // A selected row's name grows from size 9 to size 11 in the same bold face, which makes the
    // selection stand out without a second font.
    context->setFont(kNormalFontVerySmall, selected ? SampleRowLook::SelectedNameSize : SampleRowLook::NameSize,
                     SampleRowLook::NameStyle);
    // Colour index 3 is used for a selected row and 1 otherwise; in a SampleGUIItem_c these are
    // the places where the constructor puts SelectedNameColour and NameColour.
    context->setFontColor(row.getColor(selected ? 3 : 1));
    context->drawString(row.getDisplayString().c_str(), CRect(textLeft, r.top, r.right, r.bottom), false, kLeftText);
    context->setFont(previousFont, previousSize, previousStyle);
    context->setFontColor(previousColour);
}

SampleGUIItem_c::SampleGUIItem_c(BrowserContainer_i* owner, int i, int x, int y, int width, CControlListenerKx* l,
                                 int t, CBitmap* back, CBitmap* selectedBack, CBitmap* fileIcon,
                                 CBitmap* selectedFileIcon)
    : BrowserItem_i(owner, i, x, y, width, SampleRowLook::RowHeight, l, t), background(back),
      selectedBackground(selectedBack), icon(fileIcon), selectedIcon(selectedFileIcon) {
    // The second and fourth colours are the ones drawBrowserRowText reads for unselected and
    // selected names; the other two are black.
    setColors(kBlackCColor, SampleRowLook::NameColour, kBlackCColor, SampleRowLook::SelectedNameColour);
    // A row that shows no entry draws nothing: what lies behind it shows.
    setTransparency(true);
    // iconRect follows the view rectangle, so it must be computed here and again whenever
    // setPosition moves the row.
    placeIcon();
}

SampleGUIItem_c::~SampleGUIItem_c() = default;

bool SampleGUIItem_c::isTypeOf(const char* name) const {
    return (name && std::strcmp(name, "SampleGUIItem_c") == 0) || BrowserItem_i::isTypeOf(name);
}

// For a row at (10, 40) with an 8×9 icon, the icon rectangle is (13, 42)-(21, 51); a null icon
// gives a zero-size rectangle at (13, 42).
void SampleGUIItem_c::placeIcon() {
    const CRect& r = getViewSize();
    const CCoord left = r.left + IconLeft;
    const CCoord top = r.top + IconTop;
    iconRect = CRect(left, top, left + (icon ? icon->getWidth() : 0), top + (icon ? icon->getHeight() : 0));
}

// iconRect is held in the list's coordinates, so a moved row without this recomputation would test
// presses against its old place.
void SampleGUIItem_c::setPosition(int x, int y) {
    BrowserItem_i::setPosition(x, y);
    placeIcon();
}

CMouseEventResult SampleGUIItem_c::onMouseDown(CPoint& where, const long& buttons) {
    // Every press recomputes the flag, so a right press or a press beside the icon clears what an
    // earlier left press on the icon set.
    iconHit = (buttons & kLButton) != 0 && within(iconRect, where);
    return BrowserItem_i::onMouseDown(where, buttons);
}

void SampleGUIItem_c::draw(CDrawContext* context) {
    // An empty row skips even the base class's drawing, and the row is transparent, so the list's
    // background stays visible in that place.
    if (emptyRow)
        return;
    CControlKx::draw(context);
    const CRect& r = getViewSize();
    // A folder row has no icon, so its name starts only the inset (5 pixels) right of the row's
    // left edge.
    if (folder) {
        drawBrowserRowText(context, *this, background, selectedBackground, r.left + SampleRowLook::NameInset);
        return;
    }
    // A file row's name starts after the icon's width plus the inset: with an 8-pixel icon, that
    // is 13 pixels in, just past the icon, which spans 3 to 11.
    drawBrowserRowText(context, *this, background, selectedBackground,
                       r.left + (icon ? icon->getWidth() : 0) + SampleRowLook::NameInset);
    // The selected icon is used only for a selected row when it is set; otherwise the plain icon
    // stands in.
    CBitmap* shown = selected && selectedIcon ? selectedIcon : icon;
    if (shown)
        shown->drawTransparent(context, iconRect);
}

} // namespace GUI
