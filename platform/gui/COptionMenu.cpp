/*
 * Keeps the entries in a vector; the current entry is stored as a position among all entries and
 * turned into an index without separators (indexOf, positionOf) for the value and the listener.
 * Each sub-menu is a counted reference held by its entry and released when the entry goes; holds
 * walks the sub-menu tree, both to refuse cycles and to check that a choice belongs to this menu.
 * A press asks the frame to show the menu, and the frame later calls deliverChoice, which updates
 * the menu that held the entry and records the last result in it and in the shown menu.
 */
#include "platform/gui/COptionMenu.h"

#include "platform/gui/CBitmap.h"
#include "platform/gui/CFrame.h"

#include <cstring>

namespace VSTGUI {

// The bitmap shown while the pop-up is up is kept with a reference until the destructor.
COptionMenu::COptionMenu(const CRect& rect, CControlListener* l, long t, CBitmap* bitmap, CBitmap* whenShown,
                         long bits)
    : CParamDisplay(rect, l, t, bitmap, bits), backgroundWhenShown(whenShown) {
    if (backgroundWhenShown)
        backgroundWhenShown->remember();
}

COptionMenu::~COptionMenu() {
    // Releases every sub-menu the entries hold.
    removeAllEntry();
    if (backgroundWhenShown)
        backgroundWhenShown->forget();
}

bool COptionMenu::addEntry(const char* title, long position) {
    if (!title)
        return false;
    Entry entry;
    entry.title = title;
    entry.separator = entry.title == "-";
    // Inserting at or before the current position shifts it, so the same entry stays current: with
    // current 2, inserting at 1 makes it 3.
    if (position >= 0 && position < long(entries.size())) {
        entries.insert(entries.begin() + position, std::move(entry));
        if (current >= position)
            ++current;
    } else {
        entries.push_back(std::move(entry));
    }
    // The first entry that is not a separator becomes current when there is none; a separator
    // added to an empty menu leaves current at -1.
    if (current < 0 && !entries.empty())
        current = positionOf(0);
    setDirty(true);
    return true;
}

bool COptionMenu::addEntry(COptionMenu* subMenu, const char* title) {
    // Refusing a menu that holds this one keeps the tree free of cycles, which the recursion in
    // holds and uncheckTree would never leave.
    if (!subMenu || !title || subMenu->holds(this))
        return false;
    subMenu->remember();
    Entry entry;
    entry.title = title;
    entry.subMenu = subMenu;
    entries.push_back(std::move(entry));
    if (current < 0)
        current = positionOf(0);
    setDirty(true);
    return true;
}

bool COptionMenu::addSeparator() { return addEntry("-"); }

bool COptionMenu::removeEntry(long position) {
    if (position < 0 || position >= long(entries.size()))
        return false;
    // Read before the erase, which would drop it.
    COptionMenu* sub = entries[size_t(position)].subMenu;
    entries.erase(entries.begin() + position);
    if (current > position)
        --current;
    // If the current entry was removed, the next one takes its place unless that is a separator or
    // past the end: with A, B and current 1, removing 1 gives current 0.
    if (current >= long(entries.size()) || (current >= 0 && entries[size_t(current)].separator))
        current = positionOf(0);
    if (sub) {
        // The last choice is forgotten when it came from the sub-menu tree being dropped.
        if (lastMenu && sub->holds(lastMenu))
            lastMenu = nullptr;
        sub->forget();
    }
    setDirty(true);
    return true;
}

bool COptionMenu::removeAllEntry() {
    std::vector<Entry> gone;
    // Swapped out first, so the menu is already empty while the sub-menus are forgotten.
    gone.swap(entries);
    current = -1;
    lastMenu = nullptr;
    lastResult = -1;
    for (Entry& e : gone)
        if (e.subMenu)
            e.subMenu->forget();
    setDirty(true);
    return true;
}

long COptionMenu::getNbRealEntries() const {
    long n = 0;
    for (const Entry& e : entries)
        n += e.separator ? 0 : 1;
    return n;
}

const char* COptionMenu::getEntry(long position) const {
    return position >= 0 && position < long(entries.size()) ? entries[size_t(position)].title.c_str() : nullptr;
}

bool COptionMenu::isSeparator(long position) const {
    return position >= 0 && position < long(entries.size()) && entries[size_t(position)].separator;
}

COptionMenu* COptionMenu::getSubMenu(long position) const {
    return position >= 0 && position < long(entries.size()) ? entries[size_t(position)].subMenu : nullptr;
}

// Example: with entries A, -, B, positionOf(1) is 2 and indexOf(2) is 1.
long COptionMenu::positionOf(long index) const {
    if (index < 0)
        return -1;
    for (long p = 0; p < long(entries.size()); ++p) {
        if (entries[size_t(p)].separator)
            continue;
        if (index-- == 0)
            return p;
    }
    return -1;
}

long COptionMenu::indexOf(long position) const {
    if (position < 0 || position >= long(entries.size()) || entries[size_t(position)].separator)
        return -1;
    long index = 0;
    for (long p = 0; p < position; ++p)
        index += entries[size_t(p)].separator ? 0 : 1;
    return index;
}

long COptionMenu::getCurrentIndex(bool countSeparator) const {
    if (current < 0)
        return -1;
    return countSeparator ? current : indexOf(current);
}

bool COptionMenu::setCurrent(long index, bool countSeparator) {
    const long position = countSeparator ? index : positionOf(index);
    if (position < 0 || position >= long(entries.size()) || entries[size_t(position)].separator)
        return false;
    if (position != current)
        setDirty(true);
    current = position;
    // The value follows the index without separators, not the position.
    value = float(indexOf(position));
    return true;
}

bool COptionMenu::checkEntry(long position, bool state) {
    if (position < 0 || position >= long(entries.size()) || entries[size_t(position)].separator)
        return false;
    entries[size_t(position)].checked = state;
    return true;
}

bool COptionMenu::checkEntryAlone(long position) {
    if (position < 0 || position >= long(entries.size()) || entries[size_t(position)].separator)
        return false;
    for (size_t p = 0; p < entries.size(); ++p)
        entries[p].checked = long(p) == position;
    return true;
}

bool COptionMenu::isCheckEntry(long position) const {
    return position >= 0 && position < long(entries.size()) && entries[size_t(position)].checked;
}

void COptionMenu::setValue(float v) {
    // Negative values are ignored; fractions are cut, so 2.7 selects index 2.
    if (v >= 0.0f)
        setCurrent(long(v));
}

float COptionMenu::getValue() {
    const long index = getCurrentIndex();
    // An empty menu reads as 0.
    return index < 0 ? 0.0f : float(index);
}

COptionMenu* COptionMenu::getLastItemMenu(long& index) const {
    // The index is the result stored in the menu that held the last choice.
    index = lastMenu ? lastMenu->lastResult : -1;
    return lastMenu;
}

bool COptionMenu::holds(const COptionMenu* menu) const {
    if (menu == this)
        return true;
    for (const Entry& e : entries)
        if (e.subMenu && e.subMenu->holds(menu))
            return true;
    return false;
}

void COptionMenu::uncheckTree() {
    for (Entry& e : entries) {
        e.checked = false;
        if (e.subMenu)
            e.subMenu->uncheckTree();
    }
}

void COptionMenu::deliverChoice(COptionMenu* holder, long position) {
    // Only entries of this menu's own tree are taken.
    if (!holder || !holds(holder) || position < 0 || position >= holder->getNbEntries())
        return;
    const Entry& chosen = holder->entries[size_t(position)];
    if (chosen.separator || chosen.subMenu)
        return;
    holder->setCurrent(position, true);
    // Unchecks the whole tree of the shown menu, then checks the one chosen entry.
    if (style & kCheckStyle) {
        uncheckTree();
        holder->entries[size_t(position)].checked = true;
    }
    // Recorded in the holder and in the shown menu, so either one can report the choice.
    holder->lastResult = holder->indexOf(position);
    holder->lastMenu = holder;
    lastResult = holder->lastResult;
    lastMenu = holder;
    setDirty(true);
    if (listener)
        listener->valueChanged(holder);
}

CMouseEventResult COptionMenu::onMouseDown(CPoint&, const long& buttons) {
    // Only a left or right press on a menu with entries opens it.
    if (!(buttons & (kLButton | kRButton)) || entries.empty())
        return kMouseEventNotHandled;
    CFrame* frame = getFrame();
    if (!frame || !frame->showPopup(this))
        return kMouseEventNotHandled;
    // The pop-up takes over the gesture, so the view wants no moves or release.
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

std::string COptionMenu::displayText() const {
    return current >= 0 && current < long(entries.size()) ? entries[size_t(current)].title : std::string();
}

void COptionMenu::draw(CDrawContext* context) {
    const CFrame* frame = getFrame();
    // Draws with the alternate background while the frame shows this menu.
    const bool shown = frame && frame->getPopupMenu() == this;
    drawBack(context, shown && backgroundWhenShown ? backgroundWhenShown : getBackground());
    drawText(context, displayText());
    setDirty(false);
}

bool COptionMenu::isTypeOf(const char* name) const {
    return (name && std::strcmp(name, "COptionMenu") == 0) || CParamDisplay::isTypeOf(name);
}

} // namespace VSTGUI
