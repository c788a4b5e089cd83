/*
 * Fills directory entries and keeps the side tables that hang off them. make allocates fixed
 * arrays once and points each entry at its table. set fills an entry and reports to the table
 * whenever the entry gains or loses a callback; the table keeps those entries' positions sorted
 * for nextCallbackEntry. Associate lists, value-copy pairs, selectors and global displays sit in
 * fixed arrays, which resetSideTables returns to their empty values on every make and release.
 */
#include "Source/Synth/EPAS_c.h"

#include <algorithm>
#include <cstring>
#include <new>

// ---------------------------------------------------------------------------
// EPAS_c

EPAS_c::~EPAS_c() = default;

void EPAS_c::set(int newId, const char* newName, bool isAutomatable, int code, int newSelector, Part_c* newPart,
                 int newParameter, bool isReadOnly, int newGroup, EPASCallback_t newCallback) {
    // A null name changes nothing: not the fields, not the callback and not the table's callback
    // list.
    if (newName == nullptr)
        return;
    id = newId;
    // The old name is dropped first, so a name whose first byte is the terminator leaves getName
    // returning null.
    name.reset();
    if (newName[0] != 0) {
        const size_t n = std::strlen(newName);
        name.reset(new char[n + 1]);
        std::memcpy(name.get(), newName, n + 1);
    }
    automatable = isAutomatable;
    setIndex = code % 1000;  // remainder towards zero: -1 stays -1
    // Worked values: code 1003 gives set 3 and no selecting; code 5 gives set 5 and selects; code
    // -1 gives set -1 and, being below 1000, selects as well.
    selectsIns = code < 1000;
    // A selector outside the slots selects nothing.
    selector = newSelector >= 1 && newSelector <= MaxSelector ? newSelector : 0;
    part.store(newPart, std::memory_order_release);
    parameter = newParameter;
    readOnly = isReadOnly;
    group = newGroup;
    // The table hears only of a change between having and not having a callback; replacing one
    // callback by another leaves the position listed as before.
    const bool had = callback != nullptr;
    callback = newCallback;
    // The position is the entry's offset in the table's array, which for a valid entry equals its
    // id; an entry with no table reports nothing.
    if (table != nullptr && had != (newCallback != nullptr))
        table->callbackChanged(static_cast<int>(this - table->entries.get()), newCallback != nullptr);
}

// ---------------------------------------------------------------------------
// EPASTable_c

bool EPASTable_c::make(int newCapacity, int instruments) {
    // The old arrays go first, so a failed make leaves the table empty rather than as it was.
    release();
    newCapacity = std::max(newCapacity, 0);
    // One element more than the capacity, so even a capacity of 0 allocates and exists() turns
    // true. The extra entry keeps a null table, so its callback changes are never listed.
    std::unique_ptr<EPAS_c[]> e(new (std::nothrow) EPAS_c[static_cast<size_t>(newCapacity) + 1]);
    std::unique_ptr<int16_t[]> a(new (std::nothrow) int16_t[static_cast<size_t>(newCapacity) * AssocSlots + 1]);
    std::unique_ptr<int[]> c(new (std::nothrow) int[static_cast<size_t>(newCapacity) + 1]);
    if (!e || !a || !c)
        return false;
    // Every slot starts at AssocFree, which addAssoc treats as free because it is <= -2.
    std::fill_n(a.get(), static_cast<size_t>(newCapacity) * AssocSlots + 1, AssocFree);
    for (int i = 0; i < newCapacity; ++i)
        e[i].table = this;
    entries = std::move(e);
    assoc = std::move(a);
    callbackEntries = std::move(c);
    callbackCount = 0;
    capacity = newCapacity;
    resetSideTables(instruments);
    return true;
}

void EPASTable_c::release() {
    entries.reset();
    assoc.reset();
    callbackEntries.reset();
    callbackCount = 0;
    capacity = 0;
    resetSideTables(0);
}

void EPASTable_c::resetSideTables(int instruments) {
    valueCopyCount = 0;
    for (int k = 0; k <= EPAS_c::MaxSelector; ++k) {
        selectorId[k] = -1;
        selectorStride[k] = -1;
        selectorLow[k] = INT_MIN;
        selectorHigh[k] = INT_MAX;
    }
    for (GlobalDisplay_t& d : globalDisplays) {
        d = GlobalDisplay_t();
        d.high = instruments;
    }
    globalDisplayCount = 0;
    presetChangeId = -1;
    noLearnId[0] = noLearnId[1] = -1;
    skipLow = skipHigh = -1;
    std::fill(std::begin(activeStepId), std::end(activeStepId), -1);
}

void EPASTable_c::callbackChanged(int position, bool has) {
    int* const begin = callbackEntries.get();
    int* const end = begin + callbackCount;
    // Keeps the positions ascending and without duplicates. A gain inserts at the lower_bound
    // point by shifting the tail up one; a loss shifts the tail down over the position; a repeated
    // report changes nothing. At most capacity positions are ever listed, so the shift stays
    // inside the array.
    int* const at = std::lower_bound(begin, end, position);
    const bool listed = at != end && *at == position;
    if (has && !listed) {
        std::copy_backward(at, end, end + 1);
        *at = position;
        ++callbackCount;
    } else if (!has && listed) {
        std::copy(at + 1, end, at);
        --callbackCount;
    }
}

int EPASTable_c::nextCallbackEntry(int from) const {
    const int* const begin = callbackEntries.get();
    const int* const end = begin + callbackCount;
    // Worked values: with positions {3, 40} listed, from 4 gives 40, from 40 gives 40 and from 41
    // gives -1.
    const int* const at = std::lower_bound(begin, end, from);
    return at != end ? *at : -1;
}

bool EPASTable_c::addAssoc(int id, int other) {
    // The lists hold 16-bit ids; -1 (refresh the whole editor) is allowed.
    if (id < 0 || id >= capacity || other >= capacity || other < -1 || other > INT16_MAX || !assoc)
        return false;
    // Each id owns AssocSlots consecutive slots; id 2 starts at slot 32.
    int16_t* list = &assoc[static_cast<size_t>(id) * AssocSlots];
    for (int k = 0; k < AssocSlots; ++k) {
        // The first slot holding a value <= -2 takes other; a stored -1 counts as used, so the
        // refresh marker occupies a slot.
        if (list[k] <= -2) {
            list[k] = static_cast<int16_t>(other);
            return true;
        }
    }
    return false;
}

int EPASTable_c::getAssoc(int id, int k) const {
    if (id < 0 || id >= capacity || k < 0 || k >= AssocSlots || !assoc)
        return AssocFree;
    return assoc[static_cast<size_t>(id) * AssocSlots + k];
}

bool EPASTable_c::addValueCopy(int source, int target) {
    // Pairs keep the order they were added in, and duplicates are not checked.
    if (valueCopyCount >= MaxValueCopies)
        return false;
    valueCopies[valueCopyCount][0] = source;
    valueCopies[valueCopyCount][1] = target;
    ++valueCopyCount;
    return true;
}

void EPASTable_c::setSelector(int slot, int id, int stride, int low, int high) {
    // Slot 0 and slots past MaxSelector are ignored without any report.
    if (!validSlot(slot))
        return;
    selectorId[slot] = id;
    selectorStride[slot] = stride;
    selectorLow[slot] = low;
    selectorHigh[slot] = high;
}

bool EPASTable_c::addGlobalDisplay(int id, int low, int high, int mode, int format) {
    // Definitions fill in order; once MaxGlobalDisplays are taken, further ones are refused.
    if (globalDisplayCount >= MaxGlobalDisplays)
        return false;
    GlobalDisplay_t& d = globalDisplays[globalDisplayCount++];
    d.id = id;
    d.low = low;
    d.high = high;
    d.mode = mode;
    d.format = format;
    return true;
}
