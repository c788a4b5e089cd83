#pragma once
// An option menu of one enumerated engine parameter, filled from the
// parameter's enumeration text (all choice names one after the other, each
// nameWidth characters wide). It reports choice i as i / (high - low) and
// selects the choice of a normalised value. An entry shows its name
// without trailing blanks and with its first "$" as a blank.
//
// Choices past the MaxChoices-th are left out, and a name is read only as
// far as the enumeration text goes: what lies beyond it is blank.

#include "editor/CMenuBase.h"

#include <cstdint>
#include <string>

class Synth;

class CMenuSimple : public CMenuBase {
public:
    static constexpr int MaxChoices = 256;
    static constexpr int MaxNameWidth = 319;

    // tag is the parameter's edit index. With an engine the menu reads the
    // parameter's limits, name width and enumeration text, takes the small
    // font, the colour and the alignment, and fills itself when fillNow.
    CMenuSimple(const VSTGUI::CRect& size, CControlListenerKx* listener, int tag, Synth* synth,
                VSTGUI::CColor colour, bool showText, VSTGUI::CBitmap* background,
                VSTGUI::CBitmap* pressedBackground, long style, bool fillNow, VSTGUI::CHoriTxtAlign align);

    // Selects the choice of a normalised value; its entry alone carries the
    // check mark. A value with no entry changes nothing.
    virtual void setKxValue(float value);
    // Adds the name of choice item, from character shift on, to menu at
    // position.
    virtual void addItemShift(CMenuBase* menu, int item, int position, int shift);
    virtual void addItem(CMenuBase* menu, int item, int position);
    // Empties the menu and adds every choice; the engine's current choice
    // becomes the current entry and alone carries the check mark. Only with
    // an engine, an enumeration text and a name width of 1 to MaxNameWidth.
    virtual void fill();

    float getValue() override;
    // The current entry's text when the menu shows text; nothing otherwise.
    void draw(VSTGUI::CDrawContext* context) override;

    int getLowValue() const { return lowValue; }
    int getHighValue() const { return highValue; }
    // The number of choices the menu holds: high - low + 1, at most
    // MaxChoices; 0 when it cannot be filled.
    int choiceCount() const;

protected:
    // The name of a choice, nameWidth characters: the enumeration text's
    // where it reaches, blanks beyond.
    std::string nameOf(int item) const;
    bool canFill() const;
    // Unchecks every entry of the menu and its sub-menus.
    static void uncheckAll(VSTGUI::COptionMenu* menu);

    Synth* synth;
    int32_t lowValue = 0;
    int32_t highValue = 0;
    int16_t nameWidth = 0;
    const char* names = nullptr;
    bool showText;
};
