// The option menu with sub-menus of "$" groups.
#include "editor/CMenuWithSub.h"

#include "Source/Synth/Synth.h"

#include <cmath>

using namespace VSTGUI;

CMenuWithSub::CMenuWithSub(const CRect& rect, CControlListenerKx* l, int t, Synth* engine, CColor colour,
                           bool show, CBitmap* background, CBitmap* pressed, long bits, bool strip,
                           CHoriTxtAlign align)
    : CMenuSimple(rect, l, t, engine, colour, show, background, pressed, bits & ~long(kCheckStyle), false, align),
      stripPrefix(strip),
      fontColour(colour) {
    resetTables();
    CMenuSimple::setHoriAlign(align);
    currentItem = 0;
    fill();
}

CMenuWithSub::~CMenuWithSub() {
    // Entries go first, then the sub-menus they refer to.
    removeAllEntry();
    releaseSubMenus();
}

void CMenuWithSub::resetTables() {
    // Every choice starts as held by this menu with no top position (-1). menuOfChoice reads that
    // combination as left out.
    itemMenu.fill(this);
    topValue.fill(-1.0f);
    topPosition.fill(-1);
    topCount = 0;
}

void CMenuWithSub::releaseSubMenus() {
    for (int s = 0; s < subCount; ++s) {
        if (subMenus[size_t(s)])
            subMenus[size_t(s)]->forget();
        // Cleared so getSubMenu and the loops over subCount never reach a released sub-menu.
        subMenus[size_t(s)] = nullptr;
    }
    subCount = 0;
}

CSubMenuKx* CMenuWithSub::getSubMenu(int sub) const {
    return sub >= 0 && sub < subCount ? subMenus[size_t(sub)] : nullptr;
}

CMenuBase* CMenuWithSub::menuOfChoice(int item) const {
    if (item < 0 || item >= choiceCount())
        return nullptr;
    CMenuBase* menu = itemMenu[size_t(item)];
    if (menu == this && topPosition[size_t(item)] < 0)
        return nullptr;
    return menu;
}

void CMenuWithSub::valueChanged(CControl*) {}

// ---------------------------------------------------------------- entries

void CMenuWithSub::addItemShift(CMenuBase* menu, int item, int position, int shift) {
    // Guards the table indices and the parameter's choices before anything is added.
    if (!menu || item < 0 || item >= MaxChoices || position < 0 || int64_t(item) > int64_t(highValue) - lowValue)
        return;
    CMenuSimple::addItemShift(menu, item, position, shift);
    // Records which menu holds the choice, for selecting and drawing it later.
    itemMenu[size_t(item)] = menu;
    // Only top-level entries get a top position and value.
    if (menu != this || topCount >= MaxChoices)
        return;
    const int64_t range = int64_t(highValue) - lowValue;
    // topValue is indexed by top position, topPosition by choice. With choices Sine, Kick$Hard,
    // Kick$Soft, Saw (range 3), Sine gets top 0 with value 0 and Saw top 1 with value 1.
    topValue[size_t(topCount)] = range > 0 ? float(item) / float(range) : 0.0f;
    topPosition[size_t(item)] = topCount;
    ++topCount;
}

void CMenuWithSub::addItem(CMenuBase* menu, int item, int position) { addItemShift(menu, item, position, 0); }

int CMenuWithSub::getSubMenuNameLen(int item) {
    // nameOf pads with blanks, so only a real "$" counts.
    const size_t dollar = nameOf(item).find('$');
    return dollar == std::string::npos ? 0 : int(dollar);
}

std::string CMenuWithSub::getSubMenuName(int, int item, int length) {
    return nameOf(item).substr(0, size_t(std::max(length, 0)));
}

bool CMenuWithSub::nextIsSame(int item, int count) {
    if (item + 1 >= count)
        return false;
    const int length = getSubMenuNameLen(item);
    if (length < 1)
        return false;
    // Only the first length characters are compared: "Kick$Hard" (length 4) matches any next name
    // starting with "Kick".
    return nameOf(item).compare(0, size_t(length), nameOf(item + 1), 0, size_t(length)) == 0;
}

void CMenuWithSub::doSubMenu(int* item, int count, int length, bool strip) {
    const int first = *item;
    // The sub-menu reports to this menu, carries the same tag and knows its first choice, so its
    // value is the choice's within the whole enumeration. The range is capped to fit an int.
    auto* sub = new CSubMenuKx(size, this, int(tag), backgroundBitmap, pressedBitmap, fontColour, style, first,
                               int(std::min<int64_t>(int64_t(highValue) - lowValue, INT32_MAX)), horiAlign);
    while (*item < count) {
        // A shift of length + 1 skips the prefix and its "$": "Kick$Hard" with length 4 shows
        // "Hard".
        if (strip)
            addItemShift(sub, *item, *item - first, length + 1);
        else
            addItem(sub, *item, *item - first);
        // Taken before advancing, so the group's last member is still added and the loop stops
        // after it.
        const bool more = nextIsSame(*item, count);
        ++*item;
        if (!more)
            break;
    }
    // Stored at subCount without counting it; checkDoSubMenu titles it and then increments.
    subMenus[size_t(subCount)] = sub;
}

void CMenuWithSub::checkDoSubMenu(int* item, int count) {
    // A lone choice is added at position topCount, which is the top position addItemShift gives
    // it.
    if (*item + 1 >= count || !nextIsSame(*item, count)) {
        addItem(this, *item, topCount);
        ++*item;
        return;
    }
    const int length = getSubMenuNameLen(*item);
    // The skipped choices keep this menu with no top position, so menuOfChoice returns null for
    // them.
    if (subCount >= MaxSubMenus) {
        // No room for another sub-menu: the group is left out.
        bool more = true;
        while (more && *item < count) {
            more = nextIsSame(*item, count);
            ++*item;
        }
        return;
    }
    const int first = *item;
    doSubMenu(item, count, length, stripPrefix);
    // The title is the prefix of the group's first choice.
    const std::string title = getSubMenuName(subCount, first, length);
    addEntry(subMenus[size_t(subCount)], title.c_str());
    ++subCount;
}

void CMenuWithSub::fill() {
    if (!canFill())
        return;
    removeAllEntry();
    releaseSubMenus();
    resetTables();
    const int count = choiceCount();
    int item = 0;
    while (item < count)
        checkDoSubMenu(&item, count);
    const int64_t current = int64_t(synth->getParaVal(int(tag))) - lowValue;
    // An engine value outside the menu's choices, or a choice left out, leaves no entry checked.
    if (current < 0 || current >= count || !selectChoice(int(current)))
        uncheckAll(this);
}

// ---------------------------------------------------------------- values

bool CMenuWithSub::selectChoice(int item) {
    CMenuBase* menu = menuOfChoice(item);
    if (!menu)
        return false;
    long position = -1;
    if (menu == this) {
        // At the top level the current index is the choice's top position.
        COptionMenu::setValue(float(topPosition[size_t(item)]));
        position = positionOf(topPosition[size_t(item)]);
    } else {
        // Sub-menu entries count from the sub-menu's first choice: first 5 and choice 7 give entry
        // 2.
        menu->setValue(float(item - menu->getFirstItem()));
        position = menu->positionOf(item - menu->getFirstItem());
    }
    // draw shows the entry of this choice.
    currentItem = item;
    // Clears every mark, sub-menus included, so exactly one remains.
    uncheckAll(this);
    menu->checkEntry(position, true);
    return true;
}

float CMenuWithSub::getValue() {
    const long index = getCurrentIndex();
    // Index 1 in the Sine/Kick/Saw example reads topValue[1] = 1 (Saw).
    return index >= 0 && index < topCount ? topValue[size_t(index)] : 0.0f;
}

void CMenuWithSub::setKxValue(float v) {
    setDirty(true);
    // With a range of 0 or less the current choice is re-selected.
    int item = currentItem;
    if (highValue > lowValue) {
        // The same 0.1 bias as CMenuSimple. Values outside the tables are ignored.
        const float x = float(int64_t(highValue) - lowValue) * v + 0.1f;
        if (!(x >= 0.0f && x < float(MaxChoices)))
            return;
        item = int(x);
    }
    selectChoice(item);
}

void CMenuWithSub::draw(CDrawContext* context) {
    // Draws with the menu that holds the current choice, so a sub-menu's choice shows that
    // sub-menu's entry.
    CMenuBase* menu = menuOfChoice(currentItem);
    if (menu && showText) {
        if (menu != this)
            menu->draw(context);
        else
            COptionMenu::draw(context);
    }
    setDirty(false);
}

bool CMenuWithSub::onWheel(const CPoint&, const float&, const long&) { return true; }

void CMenuWithSub::setFontColor(const CColor& colour) {
    // Kept for sub-menus built by a later fill.
    fontColour = colour;
    CMenuSimple::setFontColor(colour);
    for (int s = 0; s < subCount; ++s)
        subMenus[size_t(s)]->setFontColor(colour);
}

void CMenuWithSub::setHoriAlign(CHoriTxtAlign align) {
    // Sets the alignment member that doSubMenu hands to sub-menus built later.
    CMenuSimple::setHoriAlign(align);
    for (int s = 0; s < subCount; ++s)
        subMenus[size_t(s)]->setHoriAlign(align);
}
