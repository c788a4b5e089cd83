// A folder list row of the sample browsers.
#include "editor/DirGUIItem_c.h"

#include <cstring>

using namespace VSTGUI;

namespace GUI {

DirGUIItem_c::DirGUIItem_c(BrowserContainer_i* owner, int i, int x, int y, int width, CControlListenerKx* l, int t,
                           CBitmap* back, CBitmap* selectedBack)
    : BrowserItem_i(owner, i, x, y, width, SampleRowLook::RowHeight, l, t), background(back),
      selectedBackground(selectedBack) {
    setColors(kBlackCColor, SampleRowLook::NameColour, kBlackCColor, SampleRowLook::SelectedNameColour);
    setTransparency(true);
}

DirGUIItem_c::~DirGUIItem_c() = default;

bool DirGUIItem_c::isTypeOf(const char* name) const {
    // The class's own name matches here, and every other name goes to the base, so tests for the
    // base's names still pass. A null name is left to the base.
    return (name && std::strcmp(name, "DirGUIItem_c") == 0) || BrowserItem_i::isTypeOf(name);
}

void DirGUIItem_c::draw(CDrawContext* context) {
    // A row past the list's entries draws nothing, not even its background.
    if (emptyRow)
        return;
    CControlKx::draw(context);
    // The shared row routine draws the backgrounds and the name, with the name starting NameInset
    // pixels right of the row's left edge.
    drawBrowserRowText(context, *this, background, selectedBackground,
                       getViewSize().left + SampleRowLook::NameInset);
}

} // namespace GUI
