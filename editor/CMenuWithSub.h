#pragma once
// An option menu of an enumerated parameter that groups consecutive choices
// whose names share a prefix ending in "$" ("Kick$Hard", "Kick$Soft") into
// a sub-menu titled by the prefix. The menu shows the single choices first,
// in choice order, then the sub-menus in the order of their first choices.
// Sub-menu entries show the name after the "$" (stripPrefix) or the whole
// name with the "$" as a blank. A choice made in a sub-menu reports the
// sub-menu (same tag) to the listener; its value is the choice's within the
// whole enumeration.
//
// The tables end at MaxChoices choices and MaxSubMenus sub-menus: choices
// beyond them are left out, and selecting one keeps the current entry.
// Exactly the current choice carries the check mark. The wheel never
// changes the menu.

#include "editor/CMenuSimple.h"

#include <array>
#include <string>

class CMenuWithSub : public CMenuSimple, public CControlListenerKx {
public:
    static constexpr int MaxSubMenus = 32;

    // As CMenuSimple, with stripPrefix in place of fillNow: it always fills
    // itself. The kit's check style is cleared; the menu sets its own marks.
    CMenuWithSub(const VSTGUI::CRect& size, CControlListenerKx* listener, int tag, Synth* synth,
                 VSTGUI::CColor colour, bool showText, VSTGUI::CBitmap* background,
                 VSTGUI::CBitmap* pressedBackground, long style, bool stripPrefix, VSTGUI::CHoriTxtAlign align);
    ~CMenuWithSub() override;

    float getValue() override;
    void setKxValue(float value) override;
    void addItemShift(CMenuBase* menu, int item, int position, int shift) override;
    void addItem(CMenuBase* menu, int item, int position) override;
    void fill() override;
    // The current choice's entry: the sub-menu's when a sub-menu holds it.
    void draw(VSTGUI::CDrawContext* context) override;
    using CMenuSimple::onWheel;
    bool onWheel(const VSTGUI::CPoint& where, const float& distance, const long& buttons) override;
    // Applied to the menu and to every sub-menu.
    void setFontColor(const VSTGUI::CColor& colour);
    void setHoriAlign(VSTGUI::CHoriTxtAlign align);

    // The listener part, which the sub-menus report to: does nothing.
    void valueChanged(VSTGUI::CControl* control) override;

    // Grouping.
    // The position of the first "$" in the choice's name; 0 for none.
    virtual int getSubMenuNameLen(int item);
    // The title of a sub-menu: the first length characters of the name.
    virtual std::string getSubMenuName(int sub, int item, int length);
    // The next choice shares the choice's prefix.
    virtual bool nextIsSame(int item, int count);
    // Builds the sub-menu of the group starting at *item, advancing *item
    // past it.
    virtual void doSubMenu(int* item, int count, int length, bool strip);
    // One single choice, or one group, from *item on.
    virtual void checkDoSubMenu(int* item, int count);

    int getCurrentItem() const { return currentItem; }
    int getSubMenuCount() const { return subCount; }
    CSubMenuKx* getSubMenu(int sub) const;
    // The menu that holds a choice: this menu, a sub-menu, or null for a
    // choice the menu left out.
    CMenuBase* menuOfChoice(int item) const;

private:
    // Makes a choice current in the menu that holds it and gives it alone
    // the check mark; false (nothing changes) for a choice the menu lacks.
    bool selectChoice(int item);
    void releaseSubMenus();
    void resetTables();

    std::array<CSubMenuKx*, MaxSubMenus> subMenus{};
    std::array<CMenuBase*, MaxChoices> itemMenu{};
    std::array<float, MaxChoices> topValue{};
    std::array<int32_t, MaxChoices> topPosition{};
    int32_t topCount = 0;
    int32_t subCount = 0;
    int32_t currentItem = 0;
    bool stripPrefix;
    VSTGUI::CColor fontColour;
};
