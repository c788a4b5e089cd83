// Controller assignment: the slot row and its modes on the user-interface
// side, the published slot tables and the controller mapping on the audio
// side.
#include "Source/Synth/ECS2_c.h"

#include "Source/Synth/HoldData_c.h"
#include "Source/Synth/ModuleManager_c.h"
#include "Source/Synth/PrefChunk.h"
#include "Source/Synth/Synth.h"
#include "base/OsLib_c.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Masks the buffer index (0..2) out of `published`, dropping FreshBit (4) that rides above it.
constexpr int kIndexMask = 3;
constexpr int kMaxNumber = 999999999;
constexpr int kMaxInstrument = 1024;
constexpr int kMaxCCValue = 127;
// The odd-count controller scale stays just below the count, so that the
// top of the parameter range still lands on the top controller value.
constexpr float kOddCountScale = 0.9961f;

// The learn target packed into one word: instrument and edit id.
constexpr int64_t packTarget(int instrument, int id) {
    // The instrument fills the upper 32 bits and the id the lower 32, zero-extended: instrument 2,
    // id 5 gives 0x0000000200000005. Callers pass only non-negative pairs, so the word stays
    // non-negative and -1 keeps meaning "no target".
    return (int64_t{instrument} << 32) | static_cast<uint32_t>(id);
}

// A NaN fails the first comparison and also yields 0.
float clamp01(float x) { return x >= 0.0f ? std::min(x, 1.0f) : 0.0f; }

} // namespace

// A null prefix is replaced by an empty one rather than passed to the string.
ECS2_c::ECS2_c(const char* prefPrefix)
    : key(Kel::String_c(prefPrefix != nullptr ? prefPrefix : "") + "ECS2") {}

// The four characters 'E', 'C', 'S', '2' are packed into one int, the first in the high byte.
int ECS2_c::getChunkId() { return ('E' << 24) | ('C' << 16) | ('S' << 8) | '2'; }

void ECS2_c::setClock(MsClock_t c) { clock = c; }

void ECS2_c::getParaSetPtr(ParaSet_c** shared, int) {
    createParaSet(shared, 1, ParameterCount);
    // An already defined set is left as it is, so the parameters are created only once, even when
    // the set is shared.
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[pVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[pOnOff].createOnOff("On/Off", 0);
    // The names are padded to nine characters each, in the order of Mode_t (0 Off .. 6 Rest.Fact).
    p[pMode].createEnu("Mode", "", 0, 6, 9, 0, "Off      Learn    Clear    Clear AllLoad     Save     Rest.Fact");
    p[pActiveGroup].createNum("Active Group", "", 0.0f, 1, 5, 0, 1);
    p[pReserved1].createNum("Glo Reserved1", "", 0.0f, 0, 1, 0, 0);
    p[pReservedSw0].createOnOff("Glo Reserved Sw0", 0);
    p[pReservedSw1].createOnOff("Glo Reserved Sw1", 0);
    for (int s = 0; s < Slots; ++s) {
        // q points at the slot's first parameter, so the fields below index relative to it.
        Parameter_c* q = p + slotParameter(s, 0);
        q[fNumber].createNum("CCIdx", "", 0.0f, 0, kMaxNumber, 0, 0);
        q[fEditIdx].createNum("EditIdx", "", 0.0f, -kMaxNumber, kMaxNumber, 0, 0);
        q[fMinPar].createNum("Min Par", "", 0.0f, 0, ParRangeUnits, 1, 0);
        q[fMaxPar].createNum("Max Par", "", 0.0f, 0, ParRangeUnits, 1, ParRangeUnits);
        q[fInsIdx].createNum("Ins Idx", "", 0.0f, 0, kMaxInstrument, 0, 0);
        q[fMidiCh].createNum("MIDI Ch", "", 0.0f, 0, 15, 0, 0);
        q[fCurve].createNum("Curve", "", 0.0f, -9, 9, 0, 0);
        // The slot mode names are padded to ten characters each; index 0, "Unused", marks a free
        // slot.
        q[fMode].createEnu("Mode", "", 0, 4, 10, 0, "Unused    Normal    Relative ARelative BRelative C");
        q[fMinCC].createNum("Min CC", "", 0.0f, 0, kMaxCCValue, 0, 0);
        q[fMaxCC].createNum("Max CC", "", 0.0f, 0, kMaxCCValue, 0, 0);
        q[fGroup].createNum("Group", "", 0.0f, 0, 5, 0, 0);
    }
    paraSet->spreadPara();
    // Publishing here gives the audio side a table that matches the new row from the start.
    publish();
}

// Without an engine this counts as the user-interface side.
bool ECS2_c::onAudioThread() const { return synth != nullptr && synth->onAudioThread(); }

void ECS2_c::setOwn(int parameter, int value) {
    if (paraSet != nullptr)
        paraSet->setParaVal(0, parameter, value);
}

// ---------------------------------------------------------------------------
// Modes

void ECS2_c::postprocessParaChange(int set, int parameter) {
    // On the audio thread the change is passed on as a RecordFollowUp record; executeRecord calls
    // this method again with it on the user-interface side, where this branch is not taken.
    if (onAudioThread()) {
        // Files, questions and the published tables are the other side's.
        if (synth != nullptr)
            synth->holdCmdtoGUI(RecordCode, set, RecordFollowUp, static_cast<uint64_t>(parameter), 0, HD_Append);
        return;
    }
    if (paraSet == nullptr)
        return;
    if (parameter == pOnOff) {
        if (getParaOn(0, pOnOff)) {
            // recall() switches "On/Off" off, so it is set again afterwards to keep learning on.
            recall();
            setOwn(pOnOff, 1);
        } else {
            storeChanges();
        }
    } else if (parameter == pMode) {
        handleMode(getParaVal(0, pMode));
    } else {
        Part_c::postprocessParaChange(set, parameter);
    }
    // The atomic mirrors "On/Off" after the handling, since the audio thread reads only this flag.
    learnActive.store(getParaOn(0, pOnOff), std::memory_order_relaxed);
    publish();
}

void ECS2_c::askThen(const char* title, const char* question, std::function<void()> onYes) {
    // The answer may come long after the mode went back to off: the
    // tables are published again once it changed them.
    auto apply = [this, onYes](bool yes) {
        // A "No" changes nothing and publishes nothing.
        if (!yes || paraSet == nullptr)
            return;
        onYes();
        publish();
    };
    // Without an engine nothing could end the question when this goes:
    // it is answered before this returns.
    if (synth != nullptr)
        synth->askQuestion(title, question, apply);
    else
        apply(OsLib_c::askUser(title, question));
}

void ECS2_c::handleMode(int mode) {
    // Each mode change leaves the clear state, and only ModeClear sets it again.
    clearState = false;
    switch (mode) {
    case ModeOff:
        setOwn(pOnOff, 0);
        storeChanges();
        break;
    case ModeLearn:
        setOwn(pOnOff, 1);
        break;
    case ModeClear:
        setOwn(pOnOff, 1);
        clearState = true;
        break;
    case ModeClearAll:
        setOwn(pOnOff, 0);
        // The whole row is stored rather than the changes, because clearing replaces the stored
        // table instead of merging into it.
        askThen("Clear ECS", "Do you want to clear all Controller Assigments of this instrument?", [this] {
            clearAllSlots();
            resetLearnState();
            store();
        });
        // "Mode" returns to Off at once; the answer may still be pending.
        setOwn(pMode, ModeOff);
        break;
    case ModeLoad:
        setOwn(pOnOff, 0);
        if (synth != nullptr && synth->getModuleManager() != nullptr)
            synth->getModuleManager()->handlePartFileIO(this, 0, ModuleManager_c::ModeLoad, "ECS");
        // Whatever the load put into the slots is merged into the preferences as a change.
        storeChanges();
        setOwn(pMode, ModeOff);
        break;
    case ModeSave:
        setOwn(pOnOff, 0);
        // The preferences are brought up to date before the file is written.
        storeChanges();
        if (synth != nullptr && synth->getModuleManager() != nullptr)
            synth->getModuleManager()->handlePartFileIO(this, 0, ModuleManager_c::ModeSave, "ECS");
        setOwn(pMode, ModeOff);
        break;
    case ModeRestoreFactory:
        setOwn(pOnOff, 0);
        askThen("Restore Factory ECS", "Do you want to restore the ECS factory settings?", [this] {
            clearAllSlots();
            resetLearnState();
            for (int s = 0; s < Slots; ++s)
                writeSlot(s, factory[s]);
            store();
        });
        setOwn(pMode, ModeOff);
        break;
    default:
        break;
    }
}

void ECS2_c::resetLearnState() {
    // -1 in learnTarget means no entry waits for a controller.
    learnTarget.store(-1, std::memory_order_relaxed);
    pendingNRPN.store(false, std::memory_order_relaxed);
    currentNumber.store(0, std::memory_order_relaxed);
    lastStepEdit.store(-1, std::memory_order_relaxed);
    lastStepInstrument.store(-1, std::memory_order_relaxed);
    lastStepTime.store(0, std::memory_order_relaxed);
}

void ECS2_c::executeRecord(const HoldData_c& record) {
    if (record.code != RecordCode)
        return;
    if (record.value == RecordLearned) {
        // The packing done in processCC is undone here: the number is in the low 32 bits and the
        // channel in the high 32.
        const int number = static_cast<int>(record.first & 0xFFFFFFFFu);
        const int channel = static_cast<int>(record.first >> 32);
        // Going through int64_t restores a negative edit id that was written with the touch flag.
        const int editId = static_cast<int>(static_cast<int64_t>(record.second));
        assignCC(channel, number, record.instrument, editId, false, 0);
    } else if (record.value == RecordFollowUp) {
        postprocessParaChange(record.instrument, static_cast<int>(record.first));
    }
    if (synth != nullptr)
        synth->updateEditor();
}

// ---------------------------------------------------------------------------
// Slots

CCAss_c ECS2_c::Para2Cache(int slot) {
    // An unavailable row or an out-of-range slot gives the default record, whose mode 0 reads as
    // free.
    if (paraSet == nullptr || slot < 0 || slot >= Slots)
        return CCAss_c();
    return readSlot(*paraSet, slot);
}

CCAss_c ECS2_c::readSlot(ParaSet_c& set, int slot) {
    CCAss_c r;
    auto v = [&set, slot](int field) { return set.getParaVal(0, slotParameter(slot, field)); };
    r.number = v(fNumber);
    r.editId = v(fEditIdx);
    // Stored units are thousandths: 250 reads as 0.25.
    r.minPar = static_cast<float>(v(fMinPar)) / static_cast<float>(ParRangeUnits);
    r.maxPar = static_cast<float>(v(fMaxPar)) / static_cast<float>(ParRangeUnits);
    r.minCC = v(fMinCC);
    // The row keeps the distance from 127: "Max CC" 0 means a top of 127, and 27 means 100.
    r.highCC = kMaxCCValue - v(fMaxCC);
    r.instrument = v(fInsIdx);
    r.channel = v(fMidiCh);
    r.curve = v(fCurve);
    r.mode = v(fMode);
    r.group = v(fGroup);
    return r;
}

void ECS2_c::writeSlot(int slot, const CCAss_c& r) {
    // An out-of-range slot is ignored.
    if (paraSet == nullptr || slot < 0 || slot >= Slots)
        return;
    writeSlot(*paraSet, slot, r);
}

void ECS2_c::writeSlot(ParaSet_c& row, int slot, const CCAss_c& r) {
    auto set = [&row, slot](int field, int value) { row.setParaVal(0, slotParameter(slot, field), value); };
    set(fNumber, r.number);
    set(fEditIdx, r.editId);
    set(fMinPar, static_cast<int>(std::lround(clamp01(r.minPar) * ParRangeUnits)));
    set(fMaxPar, static_cast<int>(std::lround(clamp01(r.maxPar) * ParRangeUnits)));
    set(fMinCC, r.minCC);
    set(fMaxCC, kMaxCCValue - r.highCC);
    set(fInsIdx, r.instrument);
    set(fMidiCh, r.channel);
    set(fCurve, r.curve);
    set(fMode, r.mode);
    set(fGroup, r.group);
}

void ECS2_c::Cache2Para(int slot, const CCAss_c& record) {
    // The change is published because the audio side never reads the row.
    writeSlot(slot, record);
    publish();
}

void ECS2_c::setFactory(int slot, const CCAss_c& record) {
    if (slot >= 0 && slot < Slots)
        factory[slot] = record;
}

bool ECS2_c::slotUsed(int slot) {
    // A free slot is one with mode 0.
    return paraSet != nullptr && paraSet->getParaVal(0, slotParameter(slot, fMode)) != 0;
}

int ECS2_c::findSlot(int instrument, int editId) {
    if (paraSet == nullptr)
        return -1;
    // Edit ids are compared without their sign, so a binding made while touching and a plain
    // binding count as the same entry.
    for (int s = 0; s < Slots; ++s)
        if (slotUsed(s) && paraSet->getParaVal(0, slotParameter(s, fInsIdx)) == instrument &&
            std::abs(paraSet->getParaVal(0, slotParameter(s, fEditIdx))) == std::abs(editId))
            return s;
    return -1;
}

// Because used slots stay contiguous, the first free slot is the one just after the last used.
int ECS2_c::firstFreeSlot() {
    for (int s = 0; s < Slots; ++s)
        if (!slotUsed(s))
            return s;
    return -1;
}

void ECS2_c::clearAllSlots() {
    for (int s = 0; s < Slots; ++s)
        writeSlot(s, CCAss_c());
}

int ECS2_c::assignCC(int channel, int number, int instrument, int editId, bool newSlot, int group) {
    if (paraSet == nullptr)
        return -1;
    // In the clear state, learning removes the pair's bindings instead of adding one, and -1
    // reports that no slot was written.
    if (clearState) {
        clearAssignment(instrument, editId);
        return -1;
    }
    int slot = newSlot ? -1 : findSlot(instrument, editId);
    if (slot < 0)
        slot = firstFreeSlot();
    // With all 128 slots used and no match, nothing is written.
    if (slot < 0)
        return -1;  // a full table learns nothing
    // Only the address fields are written. The ranges, curve and others stay as the slot had them,
    // which for a slot cleared before are the CCAss_c defaults.
    auto set = [this, slot](int field, int value) { paraSet->setParaVal(0, slotParameter(slot, field), value); };
    set(fNumber, number);
    set(fMidiCh, channel);
    set(fEditIdx, editId);
    set(fInsIdx, instrument);
    set(fMode, SlotModeNormal);
    set(fGroup, group);
    publish();
    return slot;
}

void ECS2_c::clearAssignment(int instrument, int editId) {
    // Clearing works only while "On/Off" is on.
    if (paraSet == nullptr || !getParaOn(0, pOnOff))
        return;
    // The kept slots are compacted toward slot 0: with A, B (matching), C the result is A, C, then
    // free slots.
    int kept = 0;
    for (int s = 0; s < Slots; ++s) {
        const CCAss_c r = Para2Cache(s);
        if (r.mode != 0 && r.instrument == instrument && std::abs(r.editId) == std::abs(editId))
            continue;
        // A slot that is already in its place is not rewritten.
        if (kept != s)
            writeSlot(kept, r);
        ++kept;
    }
    // The slots freed by the compaction are emptied.
    for (int s = kept; s < Slots; ++s)
        writeSlot(s, CCAss_c());
    publish();
}

// ---------------------------------------------------------------------------
// Preferences

std::vector<CCAss_c> ECS2_c::usedSlots(ParaSet_c& set) {
    std::vector<CCAss_c> used;
    for (int s = 0; s < Slots; ++s) {
        // Free slots are skipped, so the result holds only the used slots, in slot order.
        const CCAss_c r = readSlot(set, s);
        if (r.mode != 0)
            used.push_back(r);
    }
    return used;
}

void ECS2_c::keepStored() {
    if (paraSet == nullptr)
        return;
    // This snapshot becomes the base that storeChanges diffs against.
    storedSlots = usedSlots(*paraSet);
    storedGroup = paraSet->getParaVal(0, pActiveGroup);
    storedKnown = true;
}

bool ECS2_c::store() {
    const bool stored = paraSet != nullptr && PrefChunk::store(*paraSet, key);
    // The base moves only when the write succeeded, so a failed store is diffed again next time.
    if (stored)
        keepStored();
    return stored;
}

bool ECS2_c::storeChanges() {
    if (paraSet == nullptr)
        return false;
    // With no base yet, nothing can be diffed, so the row is stored whole.
    if (!storedKnown)
        return store();
    // What went and what came since the table was last recalled or stored,
    // each assignment counted as often as it stands.
    std::vector<CCAss_c> gone = storedSlots;
    std::vector<CCAss_c> came;
    for (const CCAss_c& r : usedSlots(*paraSet)) {
        // One equal entry is removed per match, so duplicates count separately: stored {A, B} and
        // now {A, C} give gone {B} and came {C}.
        const auto kept = std::find(gone.begin(), gone.end(), r);
        if (kept != gone.end())
            gone.erase(kept);
        else
            came.push_back(r);
    }
    const int group = paraSet->getParaVal(0, pActiveGroup);
    // Nothing is written when nothing changed, and that counts as success.
    if (gone.empty() && came.empty() && group == storedGroup)
        return true;
    const bool groupChanged = group != storedGroup;
    // The lambda edits the row as the preferences hold it now, so entries stored meanwhile by
    // another instance stay.
    const bool stored = PrefChunk::storeChange(*paraSet, storedRow, key, [&](ParaSet_c& row) {
        std::vector<CCAss_c> table = usedSlots(row);
        for (const CCAss_c& r : gone) {
            const auto found = std::find(table.begin(), table.end(), r);
            if (found != table.end())
                table.erase(found);
        }
        for (const CCAss_c& r : came)
            if (std::find(table.begin(), table.end(), r) == table.end() && table.size() < size_t(Slots))
                table.push_back(r);
        // The merged table is written back contiguously from slot 0, and the rest is cleared.
        for (int s = 0; s < Slots; ++s)
            writeSlot(row, s, s < int(table.size()) ? table[size_t(s)] : CCAss_c());
        // The group is written only when it changed here, so a group stored by another instance
        // survives.
        if (groupChanged)
            row.setParaVal(0, pActiveGroup, group);
        // Learning is never stored on.
        row.setParaVal(0, pOnOff, 0);
        row.setParaVal(0, pMode, ModeOff);
    });
    if (stored)
        keepStored();
    return stored;
}

bool ECS2_c::recall() {
    if (paraSet == nullptr)
        return false;
    // The base is set only when a row was actually read.
    if (PrefChunk::recall(*paraSet, key)) {
        recalled = true;
        keepStored();
    }
    setOwn(pOnOff, 0);
    setOwn(pMode, ModeOff);
    clearState = false;
    learnActive.store(false, std::memory_order_relaxed);
    publish();
    // recalled is never reset, so this reports whether any recall so far read a row, not only this
    // one.
    return recalled;
}

// ---------------------------------------------------------------------------
// Publishing

void ECS2_c::publish() {
    if (paraSet == nullptr)
        return;
    // The lock serialises publishers over writeIndex; the reader never takes it.
    std::lock_guard<std::mutex> guard(publishLock);
    // The write buffer is neither the published one nor the one being read, so filling it cannot
    // disturb the audio thread.
    Table_t& t = tables[writeIndex];
    for (int s = 0; s < Slots; ++s)
        t.slots[s] = Para2Cache(s);
    t.activeGroup = paraSet->getParaVal(0, pActiveGroup);
    // The filled buffer is published with FreshBit, and the previously published one becomes the
    // next write buffer. Example: write 0, published 1, read 2 gives published 0|4 and write 1.
    writeIndex = published.exchange(writeIndex | FreshBit, std::memory_order_acq_rel) & kIndexMask;
}

void ECS2_c::acquire() {
    // Only a fresh table is taken. The reader hands back its old buffer without FreshBit:
    // continuing the example, read becomes 0 and published becomes 2, so the next publish writes
    // into 1.
    if ((published.load(std::memory_order_relaxed) & FreshBit) != 0)
        readIndex = published.exchange(readIndex, std::memory_order_acq_rel) & kIndexMask;
}

// ---------------------------------------------------------------------------
// Learning

void ECS2_c::setEditIdx(int instrument, int id) {
    // Touches are ignored unless learning is on and both values are non-negative.
    if (!learnActive.load(std::memory_order_relaxed) || instrument < 0 || id < 0)
        return;
    if (clearState)
        clearAssignment(instrument, id);
    else
        learnTarget.store(packTarget(instrument, id), std::memory_order_relaxed);
}

void ECS2_c::processCC(int channel, int controller, int value) {
    if (!learnActive.load(std::memory_order_relaxed) || channel < 0 || channel > 15 || controller < 0)
        return;
    if (learnTarget.load(std::memory_order_relaxed) < 0)
        return;
    // The NRPN address controllers only build the number: the MSB sets the bits from 7 up, the LSB
    // the low 7 bits. MSB 3 and LSB 5 give 389. The target is kept for the controller that
    // follows.
    if (controller == ControllerNRPNLow || controller == ControllerNRPNHigh) {
        const int n = currentNumber.load(std::memory_order_relaxed);
        currentNumber.store(controller == ControllerNRPNLow ? (n & ~127) | (value & 127) : (n & 127) | value * 128,
                            std::memory_order_relaxed);
        pendingNRPN.store(true, std::memory_order_relaxed);
        return;
    }
    if (controller == ControllerIncrement || controller == ControllerDecrement) {
        // Without a pending NRPN, an increment or decrement binds the controller number its value
        // names.
        if (!pendingNRPN.load(std::memory_order_relaxed))
            currentNumber.store(value, std::memory_order_relaxed);
    } else {
        currentNumber.store(controller, std::memory_order_relaxed);
    }
    // The exchange consumes the target, so one touch binds one controller even if two controllers
    // race.
    const int64_t target = learnTarget.exchange(-1, std::memory_order_relaxed);
    if (target < 0)
        return;
    const int instrument = static_cast<int>(target >> 32);
    int editId = static_cast<int>(static_cast<uint32_t>(target & 0xFFFFFFFF));
    // While a control is touched the binding is stored negated; readers take the sign as
    // match.negative.
    if (touchFlag.load(std::memory_order_relaxed))
        editId = -editId;
    const int number = currentNumber.load(std::memory_order_relaxed);
    if (onAudioThread()) {
        // The number fills the low 32 bits and the channel the high 32, matching the unpacking in
        // executeRecord.
        const uint64_t address = static_cast<uint32_t>(number) | (uint64_t{static_cast<uint32_t>(channel)} << 32);
        synth->holdCmdtoGUI(RecordCode, instrument, RecordLearned, address,
                            static_cast<uint64_t>(static_cast<int64_t>(editId)), HD_Append);
    } else {
        assignCC(channel, number, instrument, editId, false, 0);
    }
}

// ---------------------------------------------------------------------------
// Mapping (audio side)

int ECS2_c::requestCC(int channel, int controller, int value, ECSMatch_t& match) {
    // Only the start of a walk (cursor -1) takes a new table, so every step of one walk reads the
    // same slots.
    if (match.slot < 0)
        acquire();
    int use = UseAbsolute;
    int number = controller;
    if (controller == ControllerNRPNLow || controller == ControllerNRPNHigh) {
        const int n = currentNumber.load(std::memory_order_relaxed);
        currentNumber.store(controller == ControllerNRPNLow ? (n & ~127) | (value & 127) : (n & 127) | value * 128,
                            std::memory_order_relaxed);
        pendingNRPN.store(true, std::memory_order_relaxed);
        return 0;
    }
    if (controller == ControllerRPNLow || controller == ControllerRPNHigh)
        pendingNRPN.store(false, std::memory_order_relaxed);
    if (controller == ControllerIncrement || controller == ControllerDecrement) {
        use = controller == ControllerIncrement ? UseIncrement : UseDecrement;
        number = pendingNRPN.load(std::memory_order_relaxed) ? currentNumber.load(std::memory_order_relaxed) : value;
    }

    const Table_t& t = table();
    // The walk resumes after the cursor, so each matching slot is reported once.
    for (int s = std::max(match.slot + 1, 0); s < Slots; ++s) {
        const CCAss_c& a = t.slots[s];
        // Group 0 is always active; any other group matches only when it is the active group.
        if (a.mode == 0 || a.number != number || a.channel != channel || (a.group != 0 && a.group != t.activeGroup))
            continue;
        match.slot = s;
        match.instrument = a.instrument;
        match.editId = std::abs(a.editId);
        match.negative = a.editId < 0;
        match.use = use;
        match.acceleration = 0.0f;
        if (use != UseAbsolute) {
            const int64_t now = clock();
            const double elapsed = static_cast<double>(
                std::clamp<int64_t>(now - lastStepTime.load(std::memory_order_relaxed), 1, 1000000000));
            if (lastStepEdit.load(std::memory_order_relaxed) == match.editId &&
                lastStepInstrument.load(std::memory_order_relaxed) == match.instrument) {
                // 25 ms apart gives (1-0.05)/0.95 = 1, so full acceleration; 50 ms gives 0.45/0.95
                // ≈ 0.47, squared ≈ 0.22; 500 ms or more gives 0. This applies only to repeated
                // steps of the same entry.
                const double x = std::clamp((AccelerationFullMs / elapsed - 0.05) / 0.95, 0.0, 1.0);
                match.acceleration = static_cast<float>(x * x);
            }
            // Every step is remembered, so a switch to another entry starts without acceleration.
            lastStepEdit.store(match.editId, std::memory_order_relaxed);
            lastStepInstrument.store(match.instrument, std::memory_order_relaxed);
            lastStepTime.store(now, std::memory_order_relaxed);
        }
        return 1;
    }
    // The cursor moves past the end, so further calls in this walk find nothing without taking a
    // new table.
    match.slot = Slots;
    return 0;
}

float ECS2_c::requestFl01(int slot, int controllerValue) {
    const CCAss_c& a = table().slots[std::clamp(slot, 0, Slots - 1)];
    // A reversed range is normalised here and turned back by the inversion below.
    const int bottom = std::min(a.minCC, a.highCC);
    const int top = std::max(a.minCC, a.highCC);
    const int v = std::clamp(controllerValue, bottom, top);
    float position = 0.5f;
    // A single-value range always yields the middle, 0.5.
    if (bottom != top) {
        const int n = top - bottom + 1;
        if (n % 2 != 0) {
            // An odd count is linear: over 0..126, the value 63 gives 0.5.
            position = static_cast<float>(v - bottom) / static_cast<float>(top - bottom);
        } else {
            // An even count has no middle value: the value just above the
            // middle maps to 0.5, so 64 of 0..127 is the centre.
            const int m = bottom + n / 2;
            // Over 0..127, m is 64: 32 gives 0.25, 64 gives 0.5 and 127 gives 1.
            position = v <= m ? static_cast<float>(v - bottom) / static_cast<float>(m - bottom) * 0.5f
                              : static_cast<float>(v - m) / static_cast<float>(top - m) * 0.5f + 0.5f;
        }
        position = clamp01(position);
        // A range whose lowest value lies above its highest runs downward.
        if (a.minCC > a.highCC)
            position = 1.0f - position;
    }
    // A slot with maxPar below minPar maps rising controller values to falling parameter values.
    return a.minPar + clamp01(position) * (a.maxPar - a.minPar);
}

float ECS2_c::requestFl01(int slot, float value) {
    const CCAss_c& a = table().slots[std::clamp(slot, 0, Slots - 1)];
    return a.minPar + clamp01(value) * (a.maxPar - a.minPar);
}

ECS2_c::Range_t ECS2_c::requestRange(int slot) {
    const CCAss_c& a = table().slots[std::clamp(slot, 0, Slots - 1)];
    return {a.minPar, a.maxPar};
}

int ECS2_c::requestCCVal(int slot, float value) {
    const CCAss_c& a = table().slots[std::clamp(slot, 0, Slots - 1)];
    const float lo = std::min(a.minPar, a.maxPar);
    const float hi = std::max(a.minPar, a.maxPar);
    const float v = std::clamp(value, lo, hi);
    // Equal range ends give the top of the controller range.
    const float x = a.maxPar == a.minPar ? 1.0f : clamp01((v - a.minPar) / (a.maxPar - a.minPar));
    const int low = a.minCC;
    const int high = a.highCC;
    // d is the signed count of controller values: 0..127 gives 128 and 127..0 gives -128.
    const int d = high > low ? high - low + 1 : high - low - 1;
    int controller;
    if (d % 2 != 0) {
        // Over 0..126 (d 127), x = 1 gives trunc(126.5) = 126, the top value.
        controller = static_cast<int>(std::trunc(x * kOddCountScale * static_cast<float>(d))) + low;
    } else if (x > 0.5f) {
        const int half = d / 2 + low;
        // Over 0..127, half is 64: x = 1 gives 64 + 63 = 127, and x = 0.75 gives 64 + 31 = 95.
        controller = static_cast<int>(std::trunc((x - 0.5f) * 2.0f * static_cast<float>(high - half))) + half;
    } else {
        // The 0.25 keeps x = 0.5 on the middle value: 128 × 0.5 + 0.25 truncates to 64.
        controller = static_cast<int>(std::trunc(static_cast<float>(d) * x + 0.25f)) + low;
    }
    // The result is clamped into the slot's controller range, whichever way it runs.
    return std::clamp(controller, std::min(low, high), std::max(low, high));
}

bool ECS2_c::getByIdx(int slot, ECSAddress_t& out) {
    if (slot < 0 || slot >= Slots)
        return false;
    // The address is filled even for a free slot; only the return value tells whether it is in
    // use.
    const CCAss_c& a = table().slots[slot];
    out.slot = slot;
    out.channel = a.channel;
    out.number = a.number;
    out.instrument = a.instrument;
    out.editId = std::abs(a.editId);
    return a.mode != 0;
}

bool ECS2_c::getByEdit(int instrument, int editId, int n, ECSAddress_t& out) {
    const Table_t& t = table();
    for (int s = 0; s < Slots; ++s) {
        const CCAss_c& a = t.slots[s];
        // editId is compared with the stored id's absolute value, so callers pass it without a
        // sign.
        if (a.mode == 0 || a.instrument != instrument || std::abs(a.editId) != editId)
            continue;
        // The first n matches are skipped, so n = 0 gives the first slot in use of the entry.
        if (n-- > 0)
            continue;
        return getByIdx(s, out);
    }
    return false;
}
