// The search helper menus of the library pages.

#include "editor/SearchHelperListener.h"

#include "Source/Synth/Part_c.h"
#include "Source/Synth/Synth.h"
#include "editor/CMenuSimple.h"

SearchHelperListener::SearchHelperListener(Synth* engine) : synth(engine) {}

// values is rebuilt from the set in its sorted order, but the linked menu is not refilled; its
// entries stay stale until linkToMenu or addValueString.
void SearchHelperListener::setStyleStrings(const std::set<Kel::String_c>& newValues) {
    valueSet = newValues;
    values.assign(valueSet.begin(), valueSet.end());
}

void SearchHelperListener::addValueString(const Kel::String_c& value) {
    // The caller's text is copied before it is lowered; because the set drops duplicates, adding a
    // value already held leaves values unchanged, yet the menu is still refilled.
    valueSet.insert(Kel::String_c(value).toLower());
    values.assign(valueSet.begin(), valueSet.end());
    fillMenu();
}

// A null menu keeps the menu linked before, if any.
void SearchHelperListener::linkToMenu(CMenuSimple* newMenu) {
    if (newMenu == nullptr)
        return;
    menu = newMenu;
    fillMenu();
}

void SearchHelperListener::setTarget(Part_c* part, int index, int targetInstrument) {
    targetPart = part;
    paraIndex = index;
    instrument = targetInstrument;
}

void SearchHelperListener::fillMenu() {
    if (menu == nullptr)
        return;
    // Each entry's tag is its index into values, the same order valueChanged relies on.
    menu->removeAllEntry();
    for (size_t i = 0; i < values.size(); ++i)
        menu->addEntry(values[i].c_str(), static_cast<long>(i));
}

void SearchHelperListener::valueChanged(VSTGUI::CControl* control) {
    auto* chosenIn = dynamic_cast<CMenuSimple*>(control);
    if (chosenIn == nullptr || targetPart == nullptr || paraIndex < 0 || synth == nullptr)
        return;
    // The entry's place among all entries is its value's: the menu counts
    // its choice without separators, and a value "-" shows as one.
    const long position = chosenIn->positionOf(chosenIn->getLastResult());
    if (position < 0 || static_cast<size_t>(position) >= values.size())
        return;
    // An instrument of -1 is resolved when the choice is made, so it follows whichever instrument
    // is being edited at that moment.
    const int target = instrument < 0 ? synth->getEditIns() : instrument;
    targetPart->setParaString(target, paraIndex, values[static_cast<size_t>(position)]);
    synth->updateEditor();
}
