#pragma once
// The engine's registry of modules, audio buffers and routes.
//
// A module (an envelope type, a filter type, a settings part) usually exists
// many times: once per voice, per instrument channel or once for the whole
// engine. Each module has one record in the engine's RegMod_t array listing
// every instance; all instances share one parameter set whose rows are the
// instruments, the send units or a single global row. The registry fills
// those records, sets the instances up once the last one is known, finds the
// instances that serve an instrument (for cachePara) and keeps the list of
// named input buffers. Routes are handed on to the engine's patch bay.
//
// The records themselves belong to the engine (it stores them in its state
// chunk); the registry works on the array it is given and owns only the
// instance lists it allocates. Registration runs on the user-interface
// thread while the engine opens.
//
// Threads: the instances serving a row belong to the audio thread while
// audio runs. It chooses their rows at note starts (their render rows are
// cleared and set again there), routes their outputs and reads the values
// they prepare from their rows as it renders. A re-cache or a re-routing
// asked for on any other thread then only marks the row due (the
// instances of one module, or the row's routes); the audio thread does the
// work at the start of its next block (takeDueWork), which sounds the same
// as doing it between two blocks. Where no audio thread can be rendering
// (before the first block, on the audio thread itself, while a restore or
// resume keeps it out) the work is done at once. Marks never refuse and
// never allocate: a row holds one bit per record, and the reason and
// parameter asked for, merged (two different parameters stand for all).

#include "Source/Synth/CacheReason.h"
#include "Source/Synth/RegMod.h"

#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

class AudioPatchBay_c;
class InBuffer2_c;
class NoteFreqTable_c;
class ParaSet_c;
class Part_c;
class Synth;

class ModuleRegistry_c {
public:
    static constexpr int MaxBuffers = 128;

    // Registration groups: which rows the module's shared set has.
    enum Group_t : int { PerInstrument = 0, PerSendUnit = 1, Global = 2 };

    // `records` holds RegModMax records, `recordCount` the number in use;
    // both stay the engine's. The instance lists made here live as long as
    // the registry, which the engine keeps as long as its records.
    ModuleRegistry_c(RegMod_t* records, int* recordCount);
    ~ModuleRegistry_c();
    ModuleRegistry_c(const ModuleRegistry_c&) = delete;
    ModuleRegistry_c& operator=(const ModuleRegistry_c&) = delete;

    // What setting an instance up needs: the engine, the rows of the
    // per-instrument and per-send-unit sets, and the tuning table.
    void setEngine(Synth* engine, int instrumentRows, int sendRows);
    void setTuningTable(NoteFreqTable_c* table) { tuning = table; }
    void setPatchBay(AudioPatchBay_c* bay) { patchBay = bay; }

    // ---- Modules ----
    // Starts a record with `part` as its first of `count` instances. Ignored
    // without a part, for count < 1 or when every record is taken; *index
    // then stays as it was. A record of one instance is completed at once.
    void registerFirstModul(int* index, Part_c* part, int order, int count, int group);
    // k = 0 starts the record; any other k stores instance k of record `index`.
    void registerModulX(int& index, int k, Part_c* part, int order, int count, int group);
    // Stores instance k (0 < k < count) of a started record; 1 when stored.
    // Storing the last position completes the record.
    int registerNextModul(int index, int k, Part_c* part);
    // Instances lying in one array, `stride` bytes apart: all registered and
    // set up at once.
    void registerModul(int* index, Part_c* first, int stride, int order, int count, int group);
    // True once the record's instances have been set up and its set exists.
    bool isComplete(int index) const;

    // Group of the record whose shared set is `set`; 0 when none.
    int getRegModGroup(const ParaSet_c* set) const;

    // Steps through the instances of part's module that currently serve
    // `instrument`. Start with *first = true; every call with a result 1
    // gives the next such instance in *out. *record receives the module's
    // record (-1 when the part is registered nowhere).
    int getAssociatedPart(bool* first, int instrument, Part_c* part, Part_c** out, int* record, int* cursor);
    // The plain search the lookup above stands for: finds the record by
    // scanning the records, then reads every instance's set index. Kept as
    // the reference for tests and used where no index applies.
    int scanAssociatedPart(bool* first, int instrument, Part_c* part, Part_c** out, int* record, int* cursor);
    // The same for the part of a parameter directory entry; 0 when the
    // engine knows no such entry.
    int getAssociatedPart(bool* first, int instrument, int id, Part_c** out, int* record, int* cursor);
    // Every instance of part's module serving `instrument` recomputes: at
    // once, or at the audio thread's next block (see Threads above).
    void cachePara(CacheReason_t reason, int instrument, Part_c* part, int parameter);
    // Whether instance work asked for on the calling thread is handed to the
    // audio thread (it may be rendering at this moment).
    bool handsWorkToAudio() const;
    // Marks every instance of record `record` that serves `row` of the
    // record's group due for cachePara(reason, row, parameter) at the audio
    // thread's next block. A record or row out of range is ignored.
    void markCache(int record, int row, CacheReason_t reason, int parameter);
    // Audio thread, at the start of a block: the work marked due, row by
    // row in index order; each row's re-caches, then its routes. The work
    // reads the row's parameters: hold(group, row, work) runs work() while
    // no other thread writes them and answers true, or answers false
    // without running it, and the row's work waits for a later block.
    template <class Hold>
    void takeDueWork(Hold&& hold);

    // ---- Buffers ----
    // Lists the buffer once; with record >= 0 binds it as input (or
    // alternative input) of instance k of that record, or of all of its
    // instances when k < 0.
    void registerBuffer(int record, InBuffer2_c* buffer, bool alternative, int k);
    int getBufferCount() const { return bufferCount; }
    InBuffer2_c* getBuffer(int i) const { return i >= 0 && i < bufferCount ? buffers[i] : nullptr; }
    // The listed buffers that keep their start, in listing order: those an
    // instrument prepares for every voice (perVoice, keep-start flag A) or
    // once per sub-block (flag B). The flags are read when a buffer is
    // listed, so a buffer is made before it is registered.
    int getKeptCount(bool perVoice) const { return keptCount[perVoice ? 1 : 0]; }
    InBuffer2_c* const* getKept(bool perVoice) const { return kept[perVoice ? 1 : 0]; }

    // ---- Routes (handed to the patch bay; -1 or nothing without one) ----
    int registerRoute(const char* name, int module, InBuffer2_c* first, InBuffer2_c* second, Part_c* part,
                      int parameter, int value);
    int registerRouteInd(const char* name, int module, int lowest, int highest, InBuffer2_c* first,
                         InBuffer2_c* second, Part_c* part, int parameter, int value);
    void setRoute(Part_c* part, int set);
    // Every instance serving the instrument's row takes the outputs its
    // routes select: at once, or at the audio thread's next block.
    void doRoute(int instrument);

    int getRecordCount() const { return *count; }
    const RegMod_t* getRecord(int index) const;
    // Whether every place of record `index` holds an instance. Remembered
    // for the lists this registry made (only it writes them) until it
    // changes one; any other list is read.
    bool isWholeRecord(int index);

private:
    bool validRecord(int index) const { return index >= 0 && index < *count; }
    // The first record whose first instance is part, else the first that
    // holds it anywhere; -1 for none.
    int findRecord(const Part_c* part) const;
    // Makes record *count with an instance list of `instances` entries.
    int startRecord(Part_c* firstPart, int order, int instances, int group);
    // Sets every instance up and gives the shared set its order.
    void initRegModParts(int index);
    // Sets one instance up: engine, shared set, tuning, sample rate.
    void initPart(RegMod_t& record, Part_c* part);
    int rowsFor(int group) const;
    void doRouteNow(int instrument);
    // cachePara(reason, row, parameter) of every instance of the record
    // serving the row, found by reading every instance (the audio thread's
    // way).
    void cacheServing(int record, int row, CacheReason_t reason, int parameter);

    // The marks of one row of one group (see Threads above). `cache` packs
    // the reason (bits 24 and up) and the parameter (the low 24 bits, all
    // set for -1); 0 when no re-cache is due.
    static constexpr int RecordWords = (RegModMax + 63) / 64;
    struct DueRow_t {
        std::atomic<uint32_t> routes{0};
        std::atomic<uint32_t> cache{0};
        std::atomic<uint64_t> records[RecordWords] = {};
    };
    static constexpr uint32_t ParameterBits = 0xFFFFFF;
    static uint32_t packCache(CacheReason_t reason, int parameter);
    static uint32_t mergeCache(uint32_t held, uint32_t asked);
    // The row's place among all groups' rows; -1 out of range. And back:
    // the group and row of a place.
    int dueSlot(int group, int row) const;
    void slotRow(int slot, int* group, int* row) const;
    // The work of one waiting place, taken.
    void takeDueSlot(int slot);
    // Marks the slot as waiting for the audio thread.
    void postDue(int slot);
    std::unique_ptr<DueRow_t[]> dueRows;
    std::unique_ptr<std::atomic<uint64_t>[]> dueWaiting;
    int dueRowCount = 0;

    // Positions of a record's instances by the instrument they serve, so
    // that finding them reads no instance. Built from the set indices when
    // first asked; current while no part has changed its set index since,
    // the registry has not changed the record and the rows are the same.
    struct ServingIndex_t {
        bool built = false;
        uint32_t changes = 0;  // Part_c::getSetIndexChanges() when built
        int rows = 0;          // instrument rows when built
        int count = 0;         // the record's instance count when built
        int end = 0;           // first empty position, or the instance count
        std::vector<int> start;      // rows + 1 offsets into positions
        std::vector<int> positions;  // by instrument, ascending within each
        std::vector<int> sets;       // the set indices as read for the build
        std::vector<int> next;       // the build's next free place per instrument
    };
    // Records of fewer instances are searched directly.
    static constexpr int MinIndexedInstances = 16;
    // The record's index brought up to date; null where the record's list is
    // not this registry's own (the engine's records may name lists of their
    // own) or the record is too small to be worth one.
    const ServingIndex_t* servingIndex(int index);
    // getAssociatedPart through the index, holding indexBusy.
    int indexedAssociatedPart(bool* first, int instrument, Part_c* part, Part_c** out, int* record, int* cursor);
    // From *cursor on, the next instance of the record serving instrument.
    int searchServing(int instrument, Part_c** out, int record, int* cursor) const;
    // findRecord, remembered until the registry changes an instance list or
    // the number of records changes (the engine's own records are added
    // once and never edited): for recently asked parts, and once many parts
    // have been asked, for every instance in a table sorted by part, which
    // is searched for a part the recent ones do not hold. Holding indexBusy.
    int rememberedRecord(const Part_c* part);
    // Fills recordOf from the records; false when there is no instance.
    bool buildRecordTable();
    struct FoundRecord_t {
        const Part_c* part = nullptr;
        int record = -1;
    };
    struct PartRecord_t {
        const Part_c* part;
        int record;
    };
    static constexpr int FoundRecordSlots = 64;
    // Parts asked for without the table before it is built.
    static constexpr int MissesBeforeTable = 64;
    FoundRecord_t foundRecords[FoundRecordSlots];
    std::vector<PartRecord_t> recordOf;
    struct TableEntry_t {
        const Part_c* part;
        int rank;  // 0 for a record's first instance, 1 for any other
        int record;
    };
    std::vector<TableEntry_t> tableScratch;
    size_t reservedInstances = 0;
    uint32_t knownChanges = 0;
    int knownCount = -1;
    int misses = 0;
    // Raised whenever the registry starts a record or stores an instance.
    uint32_t listChanges = 0;
    struct WholeRecord_t {
        bool known = false;
        bool whole = false;
        uint32_t changes = 0;  // listChanges when found
    };
    WholeRecord_t wholeRecords[RegModMax];
    void forgetServingIndex(int index);
    // Reserves, while registering, all the lookups may need later for a
    // record of `instances` instances.
    void reserveLookups(int index, int instances);

    RegMod_t* records;
    int* count;
    // The instance lists this registry allocated, by record index.
    std::unique_ptr<Part_c*[]> ownedLists[RegModMax];
    bool complete[RegModMax] = {};
    std::unique_ptr<ServingIndex_t> serving[RegModMax];
    // Held by the one thread at a time that reads or builds the indexes.
    std::atomic<bool> indexBusy{false};
    InBuffer2_c* buffers[MaxBuffers] = {};
    int bufferCount = 0;
    // Index 0: kept per sub-block (B); 1: kept per voice (A).
    InBuffer2_c* kept[2][MaxBuffers] = {};
    int keptCount[2] = {0, 0};
    Synth* engine = nullptr;
    int instrumentRows = 1;
    int sendRows = 1;
    NoteFreqTable_c* tuning = nullptr;
    AudioPatchBay_c* patchBay = nullptr;
};

template <class Hold>
void ModuleRegistry_c::takeDueWork(Hold&& hold) {
    const int words = (dueRowCount + 63) / 64;
    for (int w = 0; w < words; ++w) {
        uint64_t waiting = dueWaiting[w].exchange(0, std::memory_order_acquire);
        while (waiting != 0) {
            const int slot = w * 64 + std::countr_zero(waiting);
            waiting &= waiting - 1;
            int group = PerInstrument;
            int row = 0;
            slotRow(slot, &group, &row);
            if (!hold(group, row, [this, slot] { takeDueSlot(slot); }))
                postDue(slot);
        }
    }
}

