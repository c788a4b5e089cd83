#pragma once
// The editor's option menus over the kit's menu. CMenuBase adds the first
// choice a (sub-)menu stands for, the group flag of a right-button press
// and the listener's touched report; CSubMenuKx is one group of choices of
// a grouped menu (CMenuWithSub), reporting the value of its choice within
// the whole enumeration.

#include "editor/CControlListenerKx.h"
#include "platform/gui/COptionMenu.h"

class CMenuBase : public VSTGUI::COptionMenu {
public:
    // The menu is transparent when it has no background bitmap.
    CMenuBase(const VSTGUI::CRect& size, CControlListenerKx* listener, int tag, VSTGUI::CBitmap* background,
              VSTGUI::CBitmap* pressedBackground, long style);

    // Shows the menu (the kit's press), then tells the listener of the
    // press and draws what changed.
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const long& buttons) override;

    // The last press used the right mouse button.
    bool isGroup() const { return group; }
    int getFirstItem() const { return firstItem; }

protected:
    int32_t firstItem = 0;
    bool group = false;
    CControlListenerKx* listenerKx;
    VSTGUI::CBitmap* backgroundBitmap;
    VSTGUI::CBitmap* pressedBitmap;
};

class CSubMenuKx : public CMenuBase {
public:
    // first: the enumeration's choice of the sub-menu's entry 0; range: the
    // parameter's highest minus lowest value.
    CSubMenuKx(const VSTGUI::CRect& size, CControlListenerKx* listener, int tag, VSTGUI::CBitmap* background,
               VSTGUI::CBitmap* pressedBackground, VSTGUI::CColor colour, long style, int first, int range,
               VSTGUI::CHoriTxtAlign align);

    // (current entry + first) / range; 0 for a range of 0 or less.
    float getValue() override;

private:
    int32_t range;
};
