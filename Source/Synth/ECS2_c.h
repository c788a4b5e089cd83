#pragma once
// Controller assignment: up to 128 bindings of a MIDI controller (or an NRPN
// number stepped by the increment and decrement controllers) to an entry of
// the parameter directory, kept machine-wide in the user's preferences.
// Every instance keeps its own copy: what one stores is what it changed
// since it last read or stored the table (assignments made, changed or
// removed), applied to the table as the preferences hold it now, so it
// never takes away what another instance stored meanwhile. Clearing all
// assignments and restoring the factory table replace the stored table.
//
// The bindings are the parameters of this part's one row ("ECS2" block):
// seven settings, then 11 parameters per slot. Used slots stay contiguous
// from slot 0. Learning binds the next controller that arrives to the entry
// the user touched last.
//
// Threads. The row belongs to the user-interface side: the editor, loads,
// learning and the preferences change it there. The audio thread never
// reads the row: every change publishes a copy of the slots into a table
// of three buffers (one being written, one published, one being read), and
// the audio thread takes the newest published table with one atomic
// exchange at the start of each walk. It never waits and never allocates.
// What the audio thread itself decides (a learned controller, a change of
// one of these parameters made by a controller) goes to the user-interface
// side as a ring record of code RecordCode.

#include "Source/Synth/CmdCodes.h"
#include "Source/Synth/NRPN_c.h"
#include "Source/Synth/Part_c.h"
#include "base/String_c.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class HoldData_c;

// One assignment, as it moves between slots and as the factory table lists
// it. The controller range is kept as its two ends.
struct CCAss_c {
    int number = 0;        // controller 0..127, or an NRPN number
    int editId = 0;        // directory entry; negative: written with the negative flag
    float minPar = 0.0f;   // parameter range, normalised
    float maxPar = 1.0f;
    int minCC = 0;         // controller range: "Min CC" .. 127 - "Max CC"
    int highCC = 127;
    int instrument = -1;   // parameter set the assignment writes
    int channel = 0;
    int curve = 0;
    int mode = 0;          // 0: the slot is free
    int group = 0;         // 0: always active
    bool operator==(const CCAss_c&) const = default;
};

// One match of an incoming controller (requestCC). slot is the walk's
// cursor: -1 before the first match.
struct ECSMatch_t {
    int slot = -1;
    int instrument = 0;
    int editId = 0;        // without its sign
    int use = 0;           // ECS2_c::Use_t
    float acceleration = 0.0f;
    bool negative = false;
};

// Where a slot in use sends to and what it writes (getByIdx, getByEdit).
struct ECSAddress_t {
    int slot = -1;
    int channel = 0;
    int number = 0;
    int instrument = 0;
    int editId = 0;        // without its sign
};

class ECS2_c : public Part_c {
public:
    static constexpr int Slots = 128;
    static constexpr int FirstSlotParameter = 7;
    static constexpr int SlotParameters = 11;
    static constexpr int ParameterCount = FirstSlotParameter + Slots * SlotParameters;

    enum : int {
        pVersion = 0,
        pOnOff = 1,
        pMode = 2,
        pActiveGroup = 3,
        pReserved1 = 4,
        pReservedSw0 = 5,
        pReservedSw1 = 6,
    };
    // The parameters of a slot, from slotParameter(slot, 0) on.
    enum SlotField_t : int {
        fNumber = 0,   // "CCIdx"
        fEditIdx = 1,
        fMinPar = 2,   // 0..1000 for 0..1
        fMaxPar = 3,
        fInsIdx = 4,
        fMidiCh = 5,
        fCurve = 6,
        fMode = 7,     // 0 free, 1 "Normal"
        fMinCC = 8,
        fMaxCC = 9,    // 127 minus the highest controller value
        fGroup = 10,
    };
    // Values of "Mode".
    enum Mode_t : int {
        ModeOff = 0,
        ModeLearn = 1,
        ModeClear = 2,
        ModeClearAll = 3,
        ModeLoad = 4,
        ModeSave = 5,
        ModeRestoreFactory = 6,
    };
    static constexpr int SlotModeNormal = 1;
    // How a matched controller writes its entry.
    enum Use_t : int { UseNone = 0, UseAbsolute = 1, UseIncrement = 2, UseDecrement = 3 };

    static constexpr int ControllerIncrement = 96;
    static constexpr int ControllerDecrement = 97;
    static constexpr int ControllerNRPNLow = 98;
    static constexpr int ControllerNRPNHigh = 99;
    static constexpr int ControllerRPNLow = 100;
    static constexpr int ControllerRPNHigh = 101;
    // Parameter range units per normalised 1.0 ("Min Par", "Max Par").
    static constexpr int ParRangeUnits = 1000;
    // Increments or decrements of one assignment closer together than this
    // accelerate fully.
    static constexpr double AccelerationFullMs = 25.0;

    // Records from the audio thread to the user-interface side
    // (HoldData_c code RecordCode, kind in the value field).
    static constexpr uint8_t RecordCode = ToEditor::ControllerAssignment;
    enum RecordKind_t : int {
        RecordLearned = 0,    // instrument; first: number | channel << 32; second: edit id
        RecordFollowUp = 1,   // instrument: set; first: parameter
    };

    // prefPrefix: the product's preference key prefix; the key is the
    // prefix followed by "ECS2".
    explicit ECS2_c(const char* prefPrefix);

    static int slotParameter(int slot, int field) { return FirstSlotParameter + SlotParameters * slot + field; }

    int getChunkId() override;
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    using Part_c::getParaSetPtr;
    // Mode and switch handling, then the slots are published. On the audio
    // thread the handling is handed to the user-interface side.
    void postprocessParaChange(int set, int parameter) override;

    // ---- User-interface side ----
    // The entry the next learned controller binds to, or, in the clear
    // state, the entry whose assignments go at once. Only while learning.
    void setEditIdx(int instrument, int id);
    // Set by the engine while a control is touched: learning then binds
    // with the opposite sign.
    void setTouchFlag(bool on) { touchFlag.store(on, std::memory_order_relaxed); }
    bool getTouchFlag() const { return touchFlag.load(std::memory_order_relaxed); }
    // Binds channel and number to (instrument, edit id) in the slot that
    // already holds the pair or in the first free one (always a free one
    // with newSlot). The slot's ranges stay. In the clear state the pair's
    // assignments are removed instead. The slot, or -1 when none was written.
    int assignCC(int channel, int number, int instrument, int editId, bool newSlot, int group);
    // While "On/Off" is on: removes every slot of the instrument and entry
    // (either sign); the slots after each move up.
    void clearAssignment(int instrument, int editId);
    // A slot's parameters as a record and back (slot outside 0..127: the
    // empty record, nothing written).
    CCAss_c Para2Cache(int slot);
    void Cache2Para(int slot, const CCAss_c& record);
    // The factory table that "Rest.Fact" copies into the slots; filled by
    // the engine's initECS.
    void setFactory(int slot, const CCAss_c& record);
    // Writes the row into the preferences whole / reads it back (then
    // learning is off: "On/Off" and "Mode" 0). True when stored / when a
    // row was read.
    bool store();
    bool recall();
    // Stores what changed in the slots (and the active group) since the
    // table was last recalled or stored, into the table as stored now: the
    // assignments no longer here are taken out of it, those new or changed
    // here are added after its own (an equal one already there is not
    // added twice). Nothing is written when nothing changed; before the
    // first recall the row is stored whole. True when the preferences hold
    // the result.
    bool storeChanges();
    bool wasRecalled() const { return recalled; }
    const Kel::String_c& getKey() const { return key; }
    bool isLearning() const { return learnActive.load(std::memory_order_relaxed); }
    // Runs a RecordCode record on the user-interface side.
    void executeRecord(const HoldData_c& record);
    // Publishes the slots for the audio thread (after the row was changed
    // without this part's setters).
    void publish();

    // ---- Audio side: one reading thread at a time ----
    // Learning: binds the controller to the touched entry (on the audio
    // thread through the user-interface side).
    void processCC(int channel, int controller, int value);
    // Takes the newest published slots; the reads below use the table
    // taken last. requestCC takes it itself when a walk starts.
    void acquire();
    // The next assignment after match.slot that the controller triggers: 1
    // with match filled, 0 at the end (and for the NRPN address
    // controllers, which only update the pending NRPN number). A registered
    // parameter's address (101, 100) leaves no NRPN pending: increments
    // then step the controller their value names.
    int requestCC(int channel, int controller, int value, ECSMatch_t& match);
    // The normalised parameter value for an absolute controller value, and
    // a normalised value v mapped into the slot's range.
    float requestFl01(int slot, int controllerValue);
    float requestFl01(int slot, float value);
    // The controller value for a normalised parameter value.
    int requestCCVal(int slot, float value);
    // A slot's parameter range, normalised ("Min Par", "Max Par").
    struct Range_t {
        float minPar = 0.0f;
        float maxPar = 1.0f;
    };
    Range_t requestRange(int slot);
    // A slot's address; true when it is in use.
    bool getByIdx(int slot, ECSAddress_t& out);
    // The n-th slot in use (from 0) of the instrument and entry.
    bool getByEdit(int instrument, int editId, int n, ECSAddress_t& out);

    void setClock(MsClock_t c);

private:
    struct Table_t {
        CCAss_c slots[Slots];
        int activeGroup = 1;
    };
    static constexpr int FreshBit = 4;

    void handleMode(int mode);
    // Asks the question (through the engine, without keeping the host
    // waiting) and runs onYes when the answer is "Yes".
    void askThen(const char* title, const char* question, std::function<void()> onYes);
    void resetLearnState();
    void clearAllSlots();
    void writeSlot(int slot, const CCAss_c& record);
    // A slot of a row as a record and back, on any set of this part's
    // parameters (the own row, or the stored one a change is made in).
    static CCAss_c readSlot(ParaSet_c& set, int slot);
    static void writeSlot(ParaSet_c& set, int slot, const CCAss_c& record);
    // The slots in use of a row, in slot order.
    static std::vector<CCAss_c> usedSlots(ParaSet_c& set);
    // The table now becomes the one last stored.
    void keepStored();
    bool slotUsed(int slot);
    int findSlot(int instrument, int editId);
    int firstFreeSlot();
    void setOwn(int parameter, int value);
    bool onAudioThread() const;
    const Table_t& table() const { return tables[readIndex]; }

    Kel::String_c key;
    bool recalled = false;
    bool clearState = false;
    // The slots in use and the active group as last recalled or stored
    // (storedKnown once either happened); what storeChanges compares with.
    std::vector<CCAss_c> storedSlots;
    int storedGroup = 1;
    bool storedKnown = false;
    // The stored row a change is made in, kept from the first change on.
    std::unique_ptr<ParaSet_c> storedRow;
    CCAss_c factory[Slots];
    MsClock_t clock;

    // Learning and stepping state shared with the audio thread.
    std::atomic<bool> learnActive{false};
    std::atomic<bool> touchFlag{false};
    std::atomic<int64_t> learnTarget{-1};  // instrument << 32 | edit id; -1 none
    std::atomic<bool> pendingNRPN{false};
    std::atomic<int> currentNumber{0};
    std::atomic<int> lastStepEdit{-1};
    std::atomic<int> lastStepInstrument{-1};
    std::atomic<int64_t> lastStepTime{0};

    // The three tables: writeIndex belongs to the publishing side (under
    // publishLock), readIndex to the reading thread, and `published` holds
    // the third index with FreshBit set while the reader has not taken it.
    Table_t tables[3];
    std::mutex publishLock;
    int writeIndex = 0;
    std::atomic<int> published{1};
    int readIndex = 2;
};
