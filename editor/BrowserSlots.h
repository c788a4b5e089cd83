#pragma once
// The slots of a list view that serves several pads or loops (the
// librarian result lists and the sample browsers' file and folder lists):
// 48 records, of which the first `count` are slots in use (48 for the
// pads, 6 for the loops, all 48 until a count is given), the slot shown,
// and the switch that saves the list's scroll offset (and, for a record
// that keeps one, its selection) into the record left and hands back the
// one saved in the record shown.

#include "editor/BrowserContainer_i.h"

#include <algorithm>
#include <set>
#include <vector>

namespace GUI {

// The records a list holds whatever its count: one per pad.
inline constexpr int BrowserSlotRecords = 48;

template <class Slot>
class BrowserSlots_c {
public:
    static constexpr int Records = BrowserSlotRecords;

    BrowserSlots_c() : records(Records) {}

    // Every record made anew, the first `count` (brought into 1..48) in
    // use, slot 0 shown.
    void reset(int count) {
        records.assign(Records, Slot());
        used = std::clamp(count, 1, Records);
        current = 0;
    }
    // Whether the slot is one of those in use.
    bool inUse(int slot) const { return slot >= 0 && slot < used; }
    bool inUse(unsigned slot) const { return slot < unsigned(used); }
    int count() const { return used; }
    int shownSlot() const { return current; }

    Slot& shown() { return records[size_t(current)]; }
    const Slot& shown() const { return records[size_t(current)]; }
    // A slot's record; the shown one for a slot not in use.
    Slot& operator[](int slot) { return records[size_t(inUse(slot) ? slot : current)]; }
    const Slot& operator[](int slot) const { return records[size_t(inUse(slot) ? slot : current)]; }
    // Every record, also those beyond the count.
    std::vector<Slot>& all() { return records; }

    // Makes `slot` (in use) the shown one: the list's scroll offset, and
    // its selection where the record keeps one, go into the record left;
    // answers the scroll offset saved in the record shown.
    int show(int slot, int scrollOffset, const std::set<int>& selection) {
        shown().savedScroll = scrollOffset;
        if constexpr (requires(Slot& s, const std::set<int>& kept) { s.savedSelection = kept; })
            shown().savedSelection = selection;
        current = slot;
        return shown().savedScroll;
    }

private:
    std::vector<Slot> records;
    int used = Records;
    int current = 0;
};

// The list base of such a view, over its kind of slot record.
template <class Slot>
class SlotBrowser_c : public BrowserContainer_i {
public:
    using BrowserContainer_i::BrowserContainer_i;
    using BrowserSlot = Slot;
    static constexpr int SlotCount = BrowserSlotRecords;

    // Forgets every slot's state and shows slot 0 at its top with nothing
    // selected. The list keeps its 48 records; slots 0 to count - 1 are in
    // use (count brought into 1..48; all 48 until this is called).
    void setSlotsNumber(int count) {
        deSelectAll();
        slots.reset(count);
        scrollOffset = 0;
        lastSelected = -1;
    }
    int getSlotsNumber() const { return slots.count(); }
    int getCurrentSlot() const { return slots.shownSlot(); }
    // A slot's record; the shown one's for a slot not in use.
    const Slot& getSlot(int slot) const { return slots[slot]; }

protected:
    BrowserSlots_c<Slot> slots;
};

} // namespace GUI
