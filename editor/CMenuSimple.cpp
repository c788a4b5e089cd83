// The option menu of an enumerated parameter.
#include "editor/CMenuSimple.h"

#include "Source/Synth/Synth.h"
#include "platform/gui/CFontDesc.h"

#include <algorithm>
#include <cstring>

using namespace VSTGUI;

CMenuSimple::CMenuSimple(const CRect& rect, CControlListenerKx* l, int t, Synth* engine, CColor colour,
                         bool show, CBitmap* background, CBitmap* pressed, long bits, bool fillNow,
                         CHoriTxtAlign align)
    : CMenuBase(rect, l, t, background, pressed, bits), synth(engine), showText(show) {
    if (!synth)
        return;
    lowValue = synth->getParaLowValue(t);
    highValue = synth->getParaHighValue(t);
    const int width = synth->getParaPrecision(t);
    // The precision serves as the name width. A negative width becomes 0, which canFill refuses.
    nameWidth = int16_t(std::clamp(width, 0, int(INT16_MAX)));
    names = synth->getParaEnuValPtr(t);
    setFont(kNormalFontSmall);
    setFontColor(colour);
    setHoriAlign(align);
    if (fillNow)
        fill();
}

bool CMenuSimple::canFill() const { return synth && names && nameWidth >= 1 && nameWidth <= MaxNameWidth; }

int CMenuSimple::choiceCount() const {
    if (!canFill() || highValue < lowValue)
        return 0;
    // Computed in 64 bits so extreme limits cannot overflow the difference.
    const int64_t count = int64_t(highValue) - lowValue + 1;
    return int(std::min<int64_t>(count, MaxChoices));
}

std::string CMenuSimple::nameOf(int item) const {
    // Starting from blanks means a name that the text cuts short stays nameWidth long.
    std::string name(size_t(std::max<int16_t>(nameWidth, 0)), ' ');
    if (!names || item < 0 || nameWidth < 1)
        return name;
    const size_t length = std::strlen(names);
    // Width 8, item 3 starts at 24. With a 28-character text, 4 characters are copied and 4 blanks
    // remain.
    const size_t from = size_t(item) * size_t(nameWidth);
    if (from < length)
        name.replace(0, std::min(length - from, size_t(nameWidth)), names + from,
                     std::min(length - from, size_t(nameWidth)));
    return name;
}

void CMenuSimple::addItemShift(CMenuBase* menu, int item, int position, int shift) {
    if (!menu || item < 0 || position < 0)
        return;
    // Choices beyond high - low do not exist and add nothing.
    if (int64_t(item) >= int64_t(highValue) + 1 - lowValue)
        return;
    const std::string name = nameOf(item);
    // A shift at or past the name's end leaves an empty entry.
    std::string entry = shift >= 0 && size_t(shift) < name.size() ? name.substr(size_t(shift)) : std::string();
    const size_t last = entry.find_last_not_of(' ');
    // An all-blank name erases to an empty entry.
    entry.erase(last == std::string::npos ? 0 : last + 1);
    const size_t dollar = entry.find('$');
    if (dollar != std::string::npos)
        entry[dollar] = ' ';
    menu->addEntry(entry.c_str(), position);
}

void CMenuSimple::addItem(CMenuBase* menu, int item, int position) { addItemShift(menu, item, position, 0); }

void CMenuSimple::uncheckAll(COptionMenu* menu) {
    // Recurses, so marks inside sub-menus are cleared as well.
    for (long p = 0; p < menu->getNbEntries(); ++p) {
        menu->checkEntry(p, false);
        if (COptionMenu* sub = menu->getSubMenu(p))
            uncheckAll(sub);
    }
}

void CMenuSimple::fill() {
    if (!canFill())
        return;
    removeAllEntry();
    const int count = choiceCount();
    for (int i = 0; i < count; ++i)
        addItem(this, i, i);
    // The engine's value is taken relative to low, matching the entry indices.
    const int current = synth->getParaVal(int(tag)) - lowValue;
    if (setCurrent(current))
        checkEntryAlone(positionOf(current));
    else
        uncheckAll(this);
}

float CMenuSimple::getValue() {
    if (highValue <= lowValue)
        return 0.0f;
    const long index = getCurrentIndex();
    // With low 0, high 4 and entry 2, the value is 0.5.
    return index < 0 ? 0.0f : float(index) / float(int64_t(highValue) - lowValue);
}

void CMenuSimple::setKxValue(float v) {
    // The 0.1 bias stops rounding from dropping a choice: range 4 and 0.5 give 2.1, which is
    // choice 2.
    const float choice = float(int64_t(highValue) - lowValue) * v + 0.1f;
    // Rejects negative and not-a-number results as well as choices past the entries.
    if (!(choice >= 0.0f) || choice >= float(getNbRealEntries()))
        return;
    COptionMenu::setValue(choice);
    checkEntryAlone(getCurrentIndex(true));
}

void CMenuSimple::draw(CDrawContext* context) {
    if (showText)
        COptionMenu::draw(context);
    // Cleared even when nothing is drawn, so the control does not stay marked for redrawing.
    setDirty(false);
}
