#pragma once
// The engine's parameter directory: one EPAS_c entry per id, naming the part,
// the parameter index inside the part's set and the set (instrument) that
// the id stands for, plus the small tables that hang off the directory:
// associate lists, value-copy pairs, layer selectors, global displays and a
// few special ids.
//
// The derived engine fills the directory once while it opens; afterwards the
// tables are only read, from any thread that writes parameters, except that
// an entry's part may be re-pointed (updatePartPtr) while other threads
// resolve it. Nothing here allocates after make().
//
// The table also keeps, in id order, the few entries that have a callback
// (a handful of the thousands): every load runs those callbacks, and finds
// them without reading every entry. An entry of the table reports each
// change of its callback to it, so the list is right whenever it is read.

#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>

class EPASTable_c;
class Part_c;
class Synth;

// Called after each change made through an entry: (id, part, parameter).
// A derived engine hands in its own member operations, cast to Synth.
using EPASCallback_t = void (Synth::*)(int id, Part_c* part, int parameter);

class EPAS_c {
public:
    // Selector slots 1 .. MaxSelector shift the parameter index; 0 is none.
    static constexpr int MaxSelector = 8;

    EPAS_c() = default;
    virtual ~EPAS_c();
    EPAS_c(const EPAS_c&) = delete;
    EPAS_c& operator=(const EPAS_c&) = delete;

    // Fills the entry. Nothing happens when name is null. The set is
    // code % 1000 (so -1, the edited instrument, stays -1); codes below 1000
    // make the entry select its instrument when it is written through host
    // automation or a string write. An empty name leaves the entry nameless.
    void set(int id, const char* name, bool automatable, int code, int selector, Part_c* part, int parameter,
             bool readOnly, int group = -1, EPASCallback_t callback = nullptr);
    // Rebinds the entry to another part; readers see the old or the new one.
    void updatePartPtr(Part_c* p) { part.store(p, std::memory_order_release); }

    int getId() const { return id; }
    // Null when the entry has no name.
    const char* getName() const { return name.get(); }
    bool isAutomatable() const { return automatable; }
    int getSet() const { return setIndex; }
    // 0 for none, else 1 .. MaxSelector.
    int getSelector() const { return selector; }
    bool selectsInstrument() const { return selectsIns; }
    Part_c* getPart() const { return part.load(std::memory_order_acquire); }
    int getParameter() const { return parameter; }
    bool isReadOnly() const { return readOnly; }
    int getGroup() const { return group; }
    EPASCallback_t getCallback() const { return callback; }

private:
    friend class EPASTable_c;
    // The table this entry belongs to, told when the callback comes or goes.
    EPASTable_c* table = nullptr;
    int id = 0;
    std::unique_ptr<char[]> name;
    bool automatable = false;
    int setIndex = 0;
    int selector = 0;
    bool selectsIns = false;
    std::atomic<Part_c*> part{nullptr};
    int parameter = 0;
    bool readOnly = false;
    int group = -1;
    EPASCallback_t callback = nullptr;
};

// The directory and its side tables, owned by the engine. Sizes are fixed
// by make(); every id outside the directory is refused by the accessors.
class EPASTable_c {
public:
    static constexpr int AssocSlots = 16;
    static constexpr int16_t AssocFree = -10000;  // any value <= -2 is free
    static constexpr int MaxValueCopies = 256;
    static constexpr int MaxGlobalDisplays = 2;
    static constexpr int ActiveSteps = 4;

    struct GlobalDisplay_t {
        int id = -1;  // entry whose control shows the text; -1 none
        int low = 0;  // sets [low, high)
        int high = 0;
        int mode = 0;    // 0 single, 1 or more multi
        int format = 3;  // 2 value and unit, 3 name, value and unit, else the value
    };

    EPASTable_c() = default;
    EPASTable_c(const EPASTable_c&) = delete;
    EPASTable_c& operator=(const EPASTable_c&) = delete;

    // Makes `capacity` default entries with free associate lists and resets
    // every side table; `instruments` is the default global display range.
    // False (and nothing made) when an allocation fails.
    bool make(int capacity, int instruments);
    void release();
    bool exists() const { return entries != nullptr; }
    int getCapacity() const { return capacity; }

    // The entry of id, or null out of range or before make().
    EPAS_c* getEntry(int id) const { return id >= 0 && id < capacity && entries ? &entries[id] : nullptr; }
    // The entry when it is valid (its own id equals its position).
    EPAS_c* getValidEntry(int id) const {
        EPAS_c* e = getEntry(id);
        return e != nullptr && e->getId() == id ? e : nullptr;
    }

    // ---- Associate lists ----
    // Appends other to the first free slot of id's list; false when the
    // list is full or either id lies outside the directory.
    bool addAssoc(int id, int other);
    // Slot k of id's list; AssocFree out of range.
    int getAssoc(int id, int k) const;

    // ---- Value-copy pairs ----
    // False when the table already holds MaxValueCopies pairs.
    bool addValueCopy(int source, int target);
    int getValueCopyCount() const { return valueCopyCount; }
    int getValueCopySource(int k) const { return valueCopies[k][0]; }
    int getValueCopyTarget(int k) const { return valueCopies[k][1]; }

    // ---- Layer selectors (slots 1 .. EPAS_c::MaxSelector) ----
    // A selector's values low..high pick a page of the parameter; an entry
    // whose selector stands outside them resolves to nothing.
    void setSelector(int slot, int id, int stride, int low = INT_MIN, int high = INT_MAX);
    int getSelectorId(int slot) const { return validSlot(slot) ? selectorId[slot] : -1; }
    int getSelectorStride(int slot) const { return validSlot(slot) ? selectorStride[slot] : -1; }
    bool selectorAdmits(int slot, int value) const {
        return validSlot(slot) && value >= selectorLow[slot] && value <= selectorHigh[slot];
    }

    // ---- Global displays ----
    // Fills the next definition; false once both are taken.
    bool addGlobalDisplay(int id, int low, int high, int mode, int format);
    int getGlobalDisplayCount() const { return globalDisplayCount; }
    const GlobalDisplay_t& getGlobalDisplay(int k) const { return globalDisplays[k]; }

    // ---- Special ids (-1 none) ----
    int presetChangeId = -1;
    int noLearnId[2] = {-1, -1};
    int skipLow = -1;  // setParameterCore ignores ids in [skipLow, skipHigh)
    int skipHigh = -1;
    int activeStepId[ActiveSteps] = {-1, -1, -1, -1};

    bool inSkipRange(int id) const { return id >= skipLow && id < skipHigh; }

    // ---- Entries with a callback ----
    // The first position at or after `from` whose entry has a callback, or
    // -1: stepping on from the position after each answer visits them in
    // id order, as reading every entry would, even when a callback gives
    // or takes another entry's callback on the way.
    int nextCallbackEntry(int from) const;

private:
    friend class EPAS_c;
    // Entry `position` gained (has) or lost its callback.
    void callbackChanged(int position, bool has);
    static bool validSlot(int slot) { return slot >= 1 && slot <= EPAS_c::MaxSelector; }
    void resetSideTables(int instruments);

    std::unique_ptr<EPAS_c[]> entries;
    std::unique_ptr<int16_t[]> assoc;  // capacity x AssocSlots
    int capacity = 0;
    // Positions of the entries that have a callback, ascending.
    std::unique_ptr<int[]> callbackEntries;
    int callbackCount = 0;
    int valueCopies[MaxValueCopies][2] = {};
    int valueCopyCount = 0;
    int selectorId[EPAS_c::MaxSelector + 1] = {};
    int selectorStride[EPAS_c::MaxSelector + 1] = {};
    int selectorLow[EPAS_c::MaxSelector + 1] = {};
    int selectorHigh[EPAS_c::MaxSelector + 1] = {};
    GlobalDisplay_t globalDisplays[MaxGlobalDisplays];
    int globalDisplayCount = 0;
};
