#pragma once
// A text label: the display text the editor gives it, drawn over the part
// of its section's background that lies behind it. With a colour flag it
// holds a second value record whose display value picks one of four text
// colours (0 below 2/7, 1 below 4/7, 2 below 6/7, 3 from there on). The
// mouse is off unless the editor switches it on; a press then toggles
// record 0 between 0 and 1.

#include "editor/CControlKx.h"

namespace VSTGUI {
class CBitmap;
} // namespace VSTGUI

class CLabelKx : public CControlKx {
public:
    static constexpr int ColourCount = 4;

    // colours: four when colourFlag >= 0, else the first one serves for
    // all; null keeps the draw colour. background and font are held; a null
    // font keeps the small shared font.
    CLabelKx(VSTGUI::CRect size, CControlListenerKx* listener, int tag, int colourFlag,
             VSTGUI::CBitmap* background, VSTGUI::CFontDesc* font, VSTGUI::CColor* colours,
             VSTGUI::CHoriTxtAlign align);
    ~CLabelKx() override;

    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const long& buttons) override;
    void setDrawColor(VSTGUI::CColor colour) override;
    bool isTypeOf(const char* name) const override;

    // The colour the text is drawn in now.
    VSTGUI::CColor textColour() const;

private:
    VSTGUI::CBitmap* labelBackground;
    int colourFlag;
    VSTGUI::CColor colours[ColourCount];
};
