#pragma once
// The pop-up menu beside a free-text search field of the library pages: it
// offers the texts the library already holds for that field, and a choice
// writes the chosen text into the search parameter behind the field.
//
// The helper keeps the values (lower-cased, each once, in byte order); the
// content scan replaces them, a save into the library adds one. The
// library pages make the menu anew at every opening of the window, link the
// helper to it and give it its target; when the pages are taken down the
// link is cleared, so that nothing reaches a menu that no longer exists.
//
// Threads: the user-interface thread (and the content scan, which runs on
// the thread that opens the engine).

#include "base/String_c.h"
#include "editor/CControlListenerKx.h"

#include <set>
#include <vector>

class CMenuSimple;
class Part_c;
class Synth;

class SearchHelperListener : public CControlListenerKx {
public:
    // Bound to the engine; no values, no target, no menu.
    explicit SearchHelperListener(Synth* synth);
    ~SearchHelperListener() override = default;
    SearchHelperListener(const SearchHelperListener&) = delete;
    SearchHelperListener& operator=(const SearchHelperListener&) = delete;

    // A choice in the linked menu: the chosen value goes into the target
    // parameter (of the edited instrument when the target's instrument is
    // -1) and the editor is redrawn. Ignored for a control that is no
    // CMenuSimple, without a complete target, or for an entry the values
    // do not hold.
    void valueChanged(VSTGUI::CControl* control) override;

    // Replaces the values by the set (already lower-cased by the caller).
    // The linked menu keeps its entries until it is linked again or a
    // value is added.
    void setStyleStrings(const std::set<Kel::String_c>& values);
    // Adds the text lower-cased and fills the linked menu (if any) anew.
    void addValueString(const Kel::String_c& value);
    // Fills the menu with the values and remembers it; null changes
    // nothing.
    void linkToMenu(CMenuSimple* menu);
    // Forgets the linked menu (its window is being taken down).
    void unlinkMenu() { menu = nullptr; }
    // Where a choice goes: the part, its parameter, the instrument (-1:
    // the one being edited when the choice is made).
    void setTarget(Part_c* part, int paraIndex, int instrument);
    // The loop helpers follow the loop shown: a new part, the same
    // parameter and instrument.
    void setTargetPart(Part_c* part) { targetPart = part; }

    const std::vector<Kel::String_c>& getValues() const { return values; }
    CMenuSimple* getMenu() const { return menu; }
    int getParaIndex() const { return paraIndex; }
    int getInstrument() const { return instrument; }

private:
    // The menu's entries made again from the values.
    void fillMenu();

    std::vector<Kel::String_c> values;  // the menu's entries, in menu order
    std::set<Kel::String_c> valueSet;   // the same, from which values is made
    Part_c* targetPart = nullptr;
    int paraIndex = -1;
    Synth* synth;
    int instrument = -1;
    CMenuSimple* menu = nullptr;
};
