// The state chunk the host stores in its project, and the program memories
// of the instruments and send units.
//
// Bank form: "SYG0" (engine-global settings), one "SYG1" per instrument, the
// blocks of the global modules, "TUN0", then one "PROG" per instrument and
// one "FXPG" per send unit, each holding that program memory. Program form:
// the program memory of the edited instrument alone, written whether or
// not the bank keeps it (an empty pad's included); read back into the
// instrument it says it was written for, or into the edited one.
//
// A program memory is the chain of the parameter-set blocks of every module
// of the instrument's (or send unit's) registration group, written for its
// row.

#include "Source/Synth/ChunkChain.h"
#include "Source/Synth/Instrument_c.h"
#include "Source/Synth/ModuleManager_c.h"
#include "Source/Synth/ParaSet_c.h"
#include "Source/Synth/Part_c.h"
#include "Source/Synth/ProgramList_c.h"
#include "Source/Synth/ServingInstances.h"
#include "Source/Synth/Synth.h"
#include "Source/Synth/Tone_c.h"
#include "base/OsLib_c.h"
#include "base/Utilities.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

namespace {

constexpr int kSYG1 = chunkFourCC('S', 'Y', 'G', '1');
constexpr int kTUN0 = chunkFourCC('T', 'U', 'N', '0');
constexpr int kPROG = chunkFourCC('P', 'R', 'O', 'G');
constexpr int kFXPG = chunkFourCC('F', 'X', 'P', 'G');
constexpr int kECS1 = chunkFourCC('E', 'C', 'S', '1');
constexpr int kMID1 = chunkFourCC('M', 'I', 'D', '1');
// The first registry record of an ordinary module: records 0 and 1 are the
// engine's two global settings parts.
constexpr int kFirstModuleRecord = 2;

// The readers' words for a block no part takes: in a bank chain, and in a
// program memory (with the id it would be taken as).
constexpr const char* kBankLoadErrorTitle = Synth::BankLoadErrorTitle;
constexpr const char* kProgramLoadErrorTitle = Synth::ProgramLoadErrorTitle;

// Counts a read of a whole state for its scope (reads nest: a host's
// restore reads a bank).
class StateRead_c {
public:
    explicit StateRead_c(int& reads) : reads(reads) { ++reads; }
    ~StateRead_c() { --reads; }
    StateRead_c(const StateRead_c&) = delete;
    StateRead_c& operator=(const StateRead_c&) = delete;

private:
    int& reads;
};

std::string bankMismatchText(const ChunkBlock_t& b) {
    char id[5];
    ChunkChain_c::idText(b.id, id);
    char text[96];
    std::snprintf(text, sizeof text, "format mismatch %s Order %d Size %d", id, b.order, b.size);
    return text;
}

std::string programMismatchText(const ChunkBlock_t& b, int compatible) {
    char id[5];
    char other[5];
    ChunkChain_c::idText(b.id, id);
    ChunkChain_c::idText(compatible, other);
    char text[96];
    std::snprintf(text, sizeof text, "format mismatch %s (%s) Order %d", id, other, b.order);
    return text;
}

// What a refusal of a state or program that does not hold together tells:
// where its chain breaks off (the first byte that starts no whole block,
// inside a program block of a bank when that is where), or the first block
// whose values no part takes.
std::string brokenChainText(const void* data, int size, bool nested) {
    char text[160];
    ChunkChain_c chain(data, size);
    ChunkBlock_t b;
    int blocks = 0;
    while (chain.next(b)) {
        ++blocks;
        if (!nested || (b.id != chunkFourCC('P', 'R', 'O', 'G') && b.id != chunkFourCC('F', 'X', 'P', 'G')))
            continue;
        ChunkChain_c inner(b.body(), b.bodySize());
        ChunkBlock_t module;
        int modules = 0;
        while (inner.next(module))
            ++modules;
        if (inner.isBroken() || modules == 0) {
            char id[5];
            ChunkChain_c::idText(b.id, id);
            std::snprintf(text, sizeof text, "damaged chunk: block %s Order %d breaks off at byte %d of its %d", id,
                          b.order, inner.getOffset(), b.bodySize());
            return text;
        }
    }
    if (blocks == 0 && !chain.isBroken())
        std::snprintf(text, sizeof text, "damaged chunk: no block in its %d bytes", std::max(size, 0));
    else
        std::snprintf(text, sizeof text, "damaged chunk: breaks off at byte %d of %d", chain.getOffset(), size);
    return text;
}

std::string refusedBlockText(const ChunkBlock_t& b) {
    char id[5];
    ChunkChain_c::idText(b.id, id);
    char text[128];
    std::snprintf(text, sizeof text, "damaged chunk: block %s Order %d Size %d holds values no part takes", id, b.order,
                  b.size);
    return text;
}

// The blocks of a bank chain that are no module's own, by their id.
struct BankBlockId_t {
    int id;
    Synth::BankBlock_t kind;
};
constexpr BankBlockId_t kBankBlockIds[] = {
    {kSYG1, Synth::BankInstrumentSettings}, {kTUN0, Synth::BankTuning},
    {kECS1, Synth::BankControllers},        {kMID1, Synth::BankGroove},
    {kPROG, Synth::BankInstrumentProgram},  {kFXPG, Synth::BankSendProgram},
};

// Hands every engine-wide module record that a bank block belongs to (its
// id and order, with a parameter set) to use, in registry order: more than
// one record may carry the same id and order. False when no record takes
// the block. A pad's or send unit's module is never one: its blocks belong
// inside that program's block.
template <class Use>
bool forBankRecords(const RegMod_t* records, int count, const ChunkBlock_t& b, Use&& use) {
    bool matched = false;
    for (int r = 0; r < count; ++r) {
        const RegMod_t& rec = records[r];
        if (rec.group == ModuleRegistry_c::Global && rec.chunkId == b.id && rec.order == b.order &&
            rec.set != nullptr) {
            use(rec);
            matched = true;
        }
    }
    return matched;
}

// The first module record of the group that takes a block of a program
// memory: by its id or the id it is compatible with, and its order; null
// when no module takes it.
const RegMod_t* findProgramRecord(const RegMod_t* records, int count, int group, const ChunkBlock_t& b,
                                  int compatible) {
    for (int r = kFirstModuleRecord; r < count; ++r) {
        const RegMod_t& rec = records[r];
        if (rec.group == group && (rec.chunkId == b.id || rec.chunkId == compatible) && rec.order == b.order &&
            rec.set != nullptr)
            return &rec;
    }
    return nullptr;
}

// Sets the row of every module of the group that has one back to its
// defaults.
void resetModuleRows(const RegMod_t* records, int count, int group, int index) {
    for (int r = kFirstModuleRecord; r < count; ++r)
        if (records[r].group == group && records[r].set != nullptr && records[r].set->getParaPtr(index) != nullptr)
            records[r].set->reset(index);
}

// Overwrites the order word of a block just written, keeping the scrambled
// form when the block has one.
void setBlockOrder(uint8_t* block, int order) {
    const bool scrambled = ChunkChain_c::readWord(block + 8) < 0;
    ChunkChain_c::writeWord(block + 8, scrambled ? ~order : order);
}

// The bytes of a program memory that a program block carries: whole words
// only, since readers step from block to block by words (a memory loaded
// from a host may end in a partial word, which holds no block anyway).
int wholeWords(const MemC_c* m) { return m->getChunkSize() & ~3; }

// Hands out a program memory just written: its bytes, or 0 for none.
int handOutMemory(const MemC_c* m, void** out) {
    if (m == nullptr || m->getChunkSize() < 1)
        return 0;
    *out = m->getChunkPtr();
    return m->getChunkSize();
}

// Holds the render lock of an instrument or send unit for a scope (nothing
// without one): the lock that keeps a program's writes of its rows apart
// from the audio thread's readers of them.
class RenderHeld_c {
public:
    explicit RenderHeld_c(Instrument_c* owner) : lock(owner != nullptr ? &owner->getRenderLock() : nullptr) {
        if (lock != nullptr)
            lock->getWritePermission();
    }
    ~RenderHeld_c() {
        if (lock != nullptr)
            lock->releaseWritePermission();
    }
    RenderHeld_c(const RenderHeld_c&) = delete;
    RenderHeld_c& operator=(const RenderHeld_c&) = delete;

private:
    Lock_c* lock;
};

} // namespace

ProgramListPair_c::ProgramListPair_c() {
    banks.create(Tool::Disk::Extension_c(""), FileList_c::DefaultMaximum, false);
    programs.create(Tool::Disk::Extension_c("fxp"), FileList_c::DefaultMaximum, false);
}

// ---------------------------------------------------------------------------
// Set-up

bool Synth::makeChunkStore() {
    chunkBuffer.reset(new (std::nothrow) uint8_t[ChunkBufferBytes]);
    instrumentMemories.reset(new (std::nothrow) std::unique_ptr<MemC_c>[static_cast<size_t>(instrumentPrograms) + 1]);
    sendMemories.reset(new (std::nothrow) std::unique_ptr<MemC_c>[static_cast<size_t>(sendPrograms) + 1]);
    programLists.reset(new (std::nothrow) ProgramListPair_c[static_cast<size_t>(std::max(instrumentCount, 1))]);
    moduleManager.reset(new (std::nothrow) ModuleManager_c(this));
    if (!chunkBuffer || !instrumentMemories || !sendMemories || !programLists || !moduleManager)
        return false;
    moduleManager->setScratch(chunkBuffer.get(), ChunkBufferBytes);
    moduleManager->setValueCopyHook([this] { doValueCopy(-1, 0.0f); });
    registry.setEngine(this, instrumentPrograms, sendPrograms);
    registry.setTuningTable(&tuningTable);
    registry.setPatchBay(&patchBay);
    return true;
}

void Synth::freeProgramMemories() {
    for (int i = 0; instrumentMemories && i < instrumentPrograms; ++i)
        instrumentMemories[i].reset();
    for (int i = 0; sendMemories && i < sendPrograms; ++i)
        sendMemories[i].reset();
}

void Synth::cachePara(CacheReason_t reason, int set, Part_c* part, int parameter) {
    registry.cachePara(reason, set, part, parameter);
    if (reason == CacheParameter)
        noteWindowChange(part, set, parameter);
}

void Synth::setRoute(Part_c* part, int set) { registry.setRoute(part, set); }

const MemC_c* Synth::getProgramMemory(int index, ModuleRegistry_c::Group_t group) const {
    if (group == ModuleRegistry_c::PerInstrument)
        return instrumentMemories && index >= 0 && index < instrumentPrograms ? instrumentMemories[index].get()
                                                                               : nullptr;
    return sendMemories && index >= 0 && index < sendPrograms ? sendMemories[index].get() : nullptr;
}

// ---------------------------------------------------------------------------
// Host surface

VstInt32 Synth::getChunk(void** data, bool isPreset) {
    if (data == nullptr)
        return 0;
    // A host may ask for the state before it opens the engine: the engine
    // opens first, as for a state handed over then, so the host is never
    // answered with no bytes.
    if (!openFlag)
        open();
    if (!openFlag)
        return 0;
    Busy_c busy(guiBusy);
    if (hostId == HostKore)
        SynthIdle();
    if (isPreset)
        return getProgramState(editIns, data);
    return bankChunkForHost(data);
}

VstInt32 Synth::setChunk(void* data, VstInt32 size, bool isPreset) {
    if (data == nullptr || size <= 0)
        return 0;
    // A host may hand the state over before it opens the engine: the engine
    // opens first, as for a rate given before open, so the state is read
    // into the parts it is made of.
    if (!openFlag)
        open();
    if (!openFlag)
        return 0;
    Busy_c busy(guiBusy);
    SynthIdle();
    // A state holding a block no part takes (a bank handed over as a
    // program, or a program as a bank) is refused whole with the reader's
    // message: read up to that block it would leave the instance
    // half-restored (a bank's read resets every value first) while the host
    // is told the state was taken.
    // Every refusal is told: a session whose state is damaged would
    // otherwise come up as a fresh instance without a word. A program's
    // with the title of the form's other refusals; a bank's is kept for the
    // host's saves and told in the user's words (refuseHostState).
    const char* refusalTitle = isPreset ? kProgramLoadErrorTitle : kBankLoadErrorTitle;
    if (!ChunkChain_c::isWellFormed(data, size, !isPreset)) {
        refuseRestore(isPreset, data, size, Refusal_t::Damaged, refusalTitle, brokenChainText(data, size, !isPreset));
        return 0;
    }
    std::string unknownTitle, unknownText;
    if (isPreset ? findUnknownProgramBlock(ModuleRegistry_c::PerInstrument, data, size, unknownTitle, unknownText)
                 : findUnknownBankBlock(data, size, unknownTitle, unknownText)) {
        refuseRestore(isPreset, data, size, Refusal_t::Unknown, unknownTitle.c_str(), unknownText);
        return 0;
    }
    ChunkBlock_t refused;
    int result = 0;
    if (isPreset) {
        // A program handed before the first resume is one instrument's: the
        // rest of the engine starts as a new instance starts, with the
        // start-up content, and the program is applied over it here rather
        // than replaced by it at the resume.
        if (!stateLoaded)
            loadStartupState();
        // Refused: nothing changed, and no restore.
        result = setProgramState(data, size);
        if (result <= 0)
            return result;
    } else {
        // A chain whose values do not hold together is refused before
        // anything (the reset included) is changed.
        if (!checkChunkBank(data, size, 0, 0, false, &refused)) {
            refuseHostState(data, size, Refusal_t::Damaged, refusedBlockText(refused));
            return 0;
        }
        // The audio thread renders silence until the whole bank is in and
        // followed up: it never sees the reset values, a bank read half-way
        // or values the engine derives from the bank (routes, tunings...)
        // before they follow it.
        std::optional<AudioHeld_c> held;
        held.emplace(*this);
        {
            const StateRead_c reading(stateReads);
            Busy_c load(loadCounter);
            restoreRunning = true;
            resetPara();
            // The bank brings the programs it holds; the old memories are
            // stale once every value is reset.
            freeProgramMemories();
            bankIsChecked();
            result = setChunkBank(data, size, 0, 0, false);
            // An instrument or send unit the bank holds no program for plays
            // its reset values: its modules and the values the engine
            // derives (routes, effect slots, voice limit...) follow them as
            // after a program change, not the state before the restore.
            for (int i = 0; i < instrumentCount; ++i)
                if (getProgramMemory(i, ModuleRegistry_c::PerInstrument) == nullptr)
                    handlePrgChanged(i);
            for (int u = 0; u < sendCount; ++u)
                if (getProgramMemory(u, ModuleRegistry_c::PerSendUnit) == nullptr)
                    handlePrgChangedFxs(u);
            restoreRunning = false;
            runDirectoryCallbacks();
        }
        for (int i = 0; i < instrumentCount && synGloInsSet != nullptr; ++i) {
            synGloInsSet->setParaVal(i, SynGloIns_c::pNotesOn, 0);
            if (!programListsOff) {
                Tool::Disk::Path_c path;
                synGloInsSet->getParaPath(i, SynGloIns_c::pPresetLoadPath, &path);
                ForceLibPath(path);
                refreshPrgList(i, path);
            }
        }
        stateLoaded = true;
        makeSure(0, instrumentPrograms);
        makeSureFxs(0, sendPrograms);
        // Values the engine derives from its settings follow the restored
        // ones, also for instruments the chunk held no program for.
        followUpGlobalRows(0, &synGlo, -1);
        for (int i = 0; i < instrumentCount; ++i)
            followUpGlobalRows(i, &synGloIns, -1);
        tuningTable.fixSongLoad();
        tuningTable.postprocessParaChange(0, -1);
        held.reset();
        checkSetFlagReady();
        // Another state is in: one refused before is the project's no more.
        if (result > 0)
            refusedState.forget();
    }
    restoreTime = OsLib_c::getMilliseconds();
    return result;
}

int Synth::setProgramState(const void* data, int size) {
    const int owner = programOwner(data, size);
    const int target = owner >= 0 && owner < instrumentPrograms && owner < instrumentCount ? owner : editIns.load();
    // An instrument that cannot take the program now is told why, and
    // nothing changes.
    if (const std::string why = programRefusal(target, data, size); !why.empty()) {
        tellUserSafe(kProgramLoadErrorTitle, why.c_str());
        return 0;
    }
    // A program whose values do not hold together is refused before the
    // engine's own preparations for it (its pad's notes end, say).
    ChunkBlock_t refused;
    if (target >= 0 && target < instrumentPrograms &&
        !checkProgram(target, ModuleRegistry_c::PerInstrument, data, size, &refused)) {
        tellUserSafe(kProgramLoadErrorTitle, refusedBlockText(refused).c_str());
        return 0;
    }
    const int result = takeProgramState(target, data, size);
    if (result <= 0) {
        char text[96];
        std::snprintf(text, sizeof text, "instrument %d takes no program", target);
        tellUserSafe(kProgramLoadErrorTitle, text);
        return result;
    }
    if (synGloInsSet != nullptr)
        synGloInsSet->setParaVal(target, SynGloIns_c::pNotesOn, 0);
    makeSure(target);
    // The instrument the program changed is the one the editor shows, so
    // the user's next edit reaches it.
    if (target != editIns.load())
        showChangedInstrument(target);
    return result;
}

// ---------------------------------------------------------------------------
// Writing

int Synth::getBlockChunk(void** out, int first, int last, int firstSend, int lastSend, bool system, bool modules,
                         bool tuning) {
    if (out == nullptr || !chunkBuffer)
        return 0;
    *out = chunkBuffer.get();
    longChainBuffer.reset();
    first = std::max(first, 0);
    last = std::min(last, std::max(instrumentPrograms, instrumentCount) - 1);
    firstSend = std::max(firstSend, 0);
    lastSend = std::min(lastSend, sendPrograms - 1);

    for (int i = first; i <= last && i < instrumentPrograms; ++i)
        setPrgFromPara(i);
    for (int u = firstSend; u <= lastSend; ++u)
        setPrgFromParaFxs(u);
    // The displays' texts are stored as they read now.
    storeGlobalDisplayTexts(first, last);

    ParaSet_c* tuningSet = tuning ? getTuningParaSet() : nullptr;
    const bool withModules = modules && regModCount > kFirstModuleRecord;

    // The length first, so that a chain too long is never cut.
    int64_t total = 0;
    if (system) {
        if (synGloSet == nullptr)
            return 0;
        total += synGloSet->getChunkSize(0);
    }
    for (int i = first; i <= last && i < instrumentCount; ++i) {
        if (synGloInsSet == nullptr)
            return 0;
        total += synGloInsSet->getChunkSize(i);
    }
    for (int r = kFirstModuleRecord; withModules && r < regModCount; ++r)
        if (regMod[r].group == ModuleRegistry_c::Global && regMod[r].set != nullptr)
            total += regMod[r].set->getChunkSize(0);
    if (tuningSet != nullptr)
        total += tuningSet->getChunkSize(0);
    for (int i = first; i <= last; ++i)
        if (const MemC_c* m = getProgramMemory(i, ModuleRegistry_c::PerInstrument))
            total += ChunkBlock_t::HeaderBytes + int64_t{wholeWords(m)};
    for (int u = firstSend; u <= lastSend; ++u)
        if (const MemC_c* m = getProgramMemory(u, ModuleRegistry_c::PerSendUnit))
            total += ChunkBlock_t::HeaderBytes + int64_t{wholeWords(m)};
    if (total > MaxStateBytes)
        return 0;
    // A chain longer than the chunk buffer is written whole into a buffer
    // of its own, made here on the user-interface side.
    int64_t capacity = ChunkBufferBytes;
    if (total > MaxChainBytes) {
        longChainBuffer.reset(new (std::nothrow) uint8_t[static_cast<size_t>(total)]);
        if (!longChainBuffer)
            return 0;
        capacity = total;
        *out = longChainBuffer.get();
    }

    uint8_t* const start = static_cast<uint8_t*>(*out);
    uint8_t* p = start;
    // Each writer gets the room that is really left; getChunkSize is an
    // upper bound of what it writes.
    auto room = [&]() { return static_cast<int>(capacity - (p - start)); };
    auto writeSet = [&](ParaSet_c* set, int row) {
        const int n = set->writeChunk(p, room(), row);
        p += n & ~3;
        return n;
    };
    if (system && writeSet(synGloSet, 0) <= 0)
        return 0;
    for (int i = first; i <= last && i < instrumentCount; ++i) {
        uint8_t* block = p;
        if (writeSet(synGloInsSet, i) <= 0)
            return 0;
        setBlockOrder(block, i - first);
    }
    for (int r = kFirstModuleRecord; withModules && r < regModCount; ++r)
        if (regMod[r].group == ModuleRegistry_c::Global && regMod[r].set != nullptr)
            writeSet(regMod[r].set, 0);
    if (tuningSet != nullptr) {
        uint8_t* block = p;
        if (writeSet(tuningSet, 0) > 0)
            setBlockOrder(block, 0);
    }
    auto writeMemory = [&](int id, int order, const MemC_c* m) {
        const int bytes = wholeWords(m);
        if (m->getChunkPtr() == nullptr || bytes < 1)
            return false;
        ChunkChain_c::writeWord(p, id);
        ChunkChain_c::writeWord(p + 4, bytes + ChunkBlock_t::HeaderBytes);
        ChunkChain_c::writeWord(p + 8, order);
        std::memcpy(p + ChunkBlock_t::HeaderBytes, m->getChunkPtr(), static_cast<size_t>(bytes));
        p += bytes + ChunkBlock_t::HeaderBytes;
        return true;
    };
    for (int i = first; i <= last; ++i)
        if (const MemC_c* m = getProgramMemory(i, ModuleRegistry_c::PerInstrument))
            if (!writeMemory(kPROG, i - first, m))
                return 0;
    for (int u = firstSend; u <= lastSend; ++u)
        if (const MemC_c* m = getProgramMemory(u, ModuleRegistry_c::PerSendUnit))
            if (!writeMemory(kFXPG, u - firstSend, m))
                return 0;
    return static_cast<int>(p - start);
}

int Synth::getChunkPreset(int instrument, void** out) {
    if (instrument < 0 || instrument >= instrumentPrograms)
        return -1;
    if (out == nullptr)
        return -2;
    setPrgFromPara(instrument);
    return handOutMemory(getProgramMemory(instrument, ModuleRegistry_c::PerInstrument), out);
}

int Synth::getProgramState(int instrument, void** out) {
    if (instrument < 0 || instrument >= instrumentPrograms || out == nullptr)
        return 0;
    buildProgramMemory(instrument, ModuleRegistry_c::PerInstrument, true);
    return handOutMemory(getProgramMemory(instrument, ModuleRegistry_c::PerInstrument), out);
}

int Synth::getChunkPresetFxs(int unit, void** out) {
    if (unit < 0 || unit >= sendPrograms)
        return -1;
    if (out == nullptr)
        return -2;
    setPrgFromParaFxs(unit);
    return handOutMemory(getProgramMemory(unit, ModuleRegistry_c::PerSendUnit), out);
}

void Synth::setPrgFromPara(int instrument) {
    if (instrumentPrograms > 0)
        setPrgFromParaUni(std::clamp(instrument, 0, instrumentPrograms - 1), ModuleRegistry_c::PerInstrument);
}

void Synth::setPrgFromParaFxs(int unit) {
    if (sendPrograms > 0)
        setPrgFromParaUni(std::clamp(unit, 0, sendPrograms - 1), ModuleRegistry_c::PerSendUnit);
}

void Synth::setPrgFromParaUni(int index, ModuleRegistry_c::Group_t group) { buildProgramMemory(index, group, false); }

void Synth::buildProgramMemory(int index, ModuleRegistry_c::Group_t group, bool evenUnsaved) {
    std::unique_ptr<MemC_c>* slot = nullptr;
    if (group == ModuleRegistry_c::PerInstrument && instrumentMemories && index >= 0 && index < instrumentPrograms)
        slot = &instrumentMemories[index];
    else if (group == ModuleRegistry_c::PerSendUnit && sendMemories && index >= 0 && index < sendPrograms)
        slot = &sendMemories[index];
    if (slot == nullptr)
        return;
    slot->reset();
    if (group == ModuleRegistry_c::PerInstrument) {
        if (!evenUnsaved && !needToSave(index))
            return;
        markProgramOwner(index);
    }

    int64_t room = 0;
    for (int r = kFirstModuleRecord; r < regModCount; ++r) {
        if (regMod[r].group != group)
            continue;
        if (regMod[r].set == nullptr)
            return;
        room += regMod[r].set->getChunkSize(index);
    }
    // No module of the group: no memory, and no empty program block.
    if (room <= 0 || room > MaxChainBytes)
        return;
    std::vector<uint8_t> scratch(static_cast<size_t>(room));
    int written = 0;
    for (int r = kFirstModuleRecord; r < regModCount && room - written >= 4; ++r) {
        if (regMod[r].group != group)
            continue;
        const int n = regMod[r].set->writeChunk(scratch.data() + written, static_cast<int>(room - written), index);
        written += std::max(n, 0) & ~3;
    }
    if (written < 1)
        return;
    // Made at the exact length written, so the memory holds whole blocks only.
    auto memory = std::make_unique<MemC_c>(written, nullptr);
    if (memory->getChunkPtr() == nullptr)
        return;
    std::memcpy(memory->getChunkPtr(), scratch.data(), static_cast<size_t>(written));
    *slot = std::move(memory);
}

// ---------------------------------------------------------------------------
// Reading

int Synth::setChunkBank(const void* data, int size, int instrumentOffset, int sendOffset, bool skipGlobals) {
    const bool checked = bankChecked;
    bankChecked = false;
    if (data == nullptr || size <= 0)
        return 0;
    if (!ChunkChain_c::isWellFormed(data, size, true) ||
        (!checked && !checkChunkBank(data, size, instrumentOffset, sendOffset, skipGlobals)))
        return 0;

    ChunkChain_c chain(data, size);
    ChunkBlock_t b;
    bool unknown = false;
    // Texts the chain stores (the global displays') come with the values
    // it stores; the instruments whose settings it holds.
    const StateRead_c reading(stateReads);
    int firstRead = instrumentCount, endRead = 0;
    while (!unknown && chain.next(b)) {
        switch (bankBlockKind(b)) {
        case BankInstrumentSettings: {
            if (synGloInsSet == nullptr)
                return 0;
            const int64_t row = int64_t{b.order} + instrumentOffset;
            if (row >= 0 && row < instrumentCount) {
                // A row of an older version stores no displayed entry.
                synGloInsSet->setParaVal(static_cast<int>(row), SynGloIns_c::pGlobalDisplayEntry, NoDisplayedEntry);
                synGloInsSet->setChunk(b.start, b.size, static_cast<int>(row));
                takeStoredGlobalDisplay(static_cast<int>(row));
                firstRead = std::min(firstRead, static_cast<int>(row));
                endRead = std::max(endRead, static_cast<int>(row) + 1);
            }
            break;
        }
        case BankTuning:
        case BankControllers:
            if (skipGlobals)
                break;
            // An engine without the part has nothing to restore it into.
            if (ParaSet_c* set = b.id == kTUN0 ? getTuningParaSet() : getECSParaSet())
                set->setChunk(b.start, b.size, 0);
            // A table no note could sound through (zeros, say) falls back
            // to equal temperament here too, not only after a host's
            // restore, so what was read is what the engine writes back.
            if (b.id == kTUN0)
                tuningTable.fixSongLoad();
            if (b.id == kECS1)
                ecs.postprocessParaChange(0, -1);  // the audio thread gets the read slots
            break;
        case BankGroove:
            break;
        case BankInstrumentProgram: {
            const int64_t index = int64_t{b.order} + instrumentOffset;
            // The bank's check walked this program (below the first block
            // no part knows, as this walk): it is not walked again.
            if (index >= 0 && index < instrumentPrograms) {
                checkedProgram = b.body();
                setChunkPreset(static_cast<int>(index), b.body(), b.bodySize(), nullptr);
                checkedProgram = nullptr;
            }
            break;
        }
        case BankSendProgram: {
            const int64_t index = int64_t{b.order} + sendOffset;
            if (index >= 0 && index < sendPrograms) {
                checkedProgram = b.body();
                setChunkPresetFxs(static_cast<int>(index), b.body(), b.bodySize());
                checkedProgram = nullptr;
            }
            break;
        }
        case BankGlobalModule:
            forBankRecords(regMod, regModCount, b, [&b](const RegMod_t& rec) { rec.set->setChunk(b.start, b.size, 0); });
            break;
        case BankUnknown:
            unknown = true;
            tellUserSafe(kBankLoadErrorTitle, bankMismatchText(b).c_str());
            break;
        }
    }

    // Every display read shows a value that plays.
    showGlobalDisplaysWithoutEntry(firstRead, endRead);
    if (unknown) {
        // The edited instrument stays; its stored number follows it, so the
        // engine's state stays one it can write and read back.
        if (synGloSet != nullptr)
            synGloSet->setParaVal(0, SynGlo_c::pEditIns, editIns);
    } else {
        AudioHeld_c held(*this);
        if (synGloSet != nullptr)
            editIns = std::clamp(synGloSet->getParaVal(0, SynGlo_c::pEditIns), 0, std::max(instrumentCount - 1, 0));
        setEditIns(editIns);
        if (synGloInsSet != nullptr) {
            curProgram = synGloInsSet->getParaVal(editIns, SynGloIns_c::pProgram);
            int solos = 0;
            for (int i = 0; i < instrumentCount; ++i)
                solos += synGloInsSet->getParaVal(i, SynGloIns_c::pSolo) != 0 ? 1 : 0;
            soloCount[0] = solos;
        }
    }
    checkSetFlagReady();
    return size;
}

bool Synth::checkChunkBank(const void* data, int size, int instrumentOffset, int sendOffset, bool skipGlobals,
                           ChunkBlock_t* refusedAt) {
    // Walks the chain as setChunkBank reads it, up to the first block it
    // would not know.
    ChunkChain_c chain(data, size);
    ChunkBlock_t b;
    ChunkBlock_t ignored;
    ChunkBlock_t& found = refusedAt != nullptr ? *refusedAt : ignored;
    while (chain.next(b)) {
        found = b;
        switch (bankBlockKind(b)) {
        case BankInstrumentSettings: {
            if (synGloInsSet == nullptr)
                return false;
            const int64_t row = int64_t{b.order} + instrumentOffset;
            if (row >= 0 && row < instrumentCount && !synGloInsSet->checkChunk(b.start, b.size, static_cast<int>(row)))
                return false;
            break;
        }
        case BankTuning:
        case BankControllers: {
            if (skipGlobals)
                break;
            ParaSet_c* set = b.id == kTUN0 ? getTuningParaSet() : getECSParaSet();
            if (set != nullptr && !set->checkChunk(b.start, b.size, 0))
                return false;
            break;
        }
        case BankGroove:
            break;
        case BankInstrumentProgram:
        case BankSendProgram: {
            const bool instrument = b.id == kPROG;
            const auto group = instrument ? ModuleRegistry_c::PerInstrument : ModuleRegistry_c::PerSendUnit;
            const int64_t index = int64_t{b.order} + (instrument ? instrumentOffset : sendOffset);
            const int slots = instrument ? instrumentPrograms : sendPrograms;
            if (index >= 0 && index < slots && !checkProgram(static_cast<int>(index), group, b.body(), b.bodySize()))
                return false;
            break;
        }
        case BankGlobalModule: {
            // A refused block ends the check: the records after it are not asked.
            bool refused = false;
            forBankRecords(regMod, regModCount, b, [&b, &refused](const RegMod_t& rec) {
                refused = refused || !rec.set->checkChunk(b.start, b.size, 0);
            });
            if (refused)
                return false;
            break;
        }
        case BankUnknown:
            return true;
        }
    }
    return !chain.isBroken();
}

bool Synth::checkProgram(int index, ModuleRegistry_c::Group_t group, const void* data, int size,
                         ChunkBlock_t* refusedAt) {
    // Walks the memory as setParaFromPrgUni reads it, up to the first block
    // that matches no module.
    ChunkChain_c chain(data, size);
    ChunkBlock_t b;
    while (chain.next(b)) {
        if (refusedAt != nullptr)
            *refusedAt = b;
        if (const RegMod_t* rec = findProgramRecord(regMod, regModCount, group, b, getCompatibleChunkId(b.id))) {
            if (!rec->set->checkChunk(b.start, b.size, index))
                return false;
        } else if (!shouldWeIgnore(b.id, b.order)) {
            return true;
        }
    }
    return !chain.isBroken();
}

bool Synth::findProgramBlock(ModuleRegistry_c::Group_t group, const void* data, int size, const ParaSet_c* set,
                             ChunkBlock_t& out) {
    if (set == nullptr)
        return false;
    ChunkChain_c chain(data, size);
    ChunkBlock_t b;
    while (chain.next(b)) {
        const RegMod_t* rec = findProgramRecord(regMod, regModCount, group, b, getCompatibleChunkId(b.id));
        if (rec != nullptr && rec->set == set) {
            out = b;
            return true;
        }
    }
    return false;
}

bool Synth::programBlockTaken(ModuleRegistry_c::Group_t group, const ChunkBlock_t& b) {
    return findProgramRecord(regMod, regModCount, group, b, getCompatibleChunkId(b.id)) != nullptr ||
           shouldWeIgnore(b.id, b.order);
}

bool Synth::findUnknownProgramBlock(ModuleRegistry_c::Group_t group, const void* data, int size, std::string& title,
                                    std::string& text) {
    ChunkChain_c chain(data, size);
    ChunkBlock_t b;
    while (chain.next(b)) {
        if (programBlockTaken(group, b))
            continue;
        title = kProgramLoadErrorTitle;
        text = programMismatchText(b, getCompatibleChunkId(b.id));
        return true;
    }
    return false;
}

Synth::BankBlock_t Synth::bankBlockKind(const ChunkBlock_t& b) const {
    for (const BankBlockId_t& known : kBankBlockIds)
        if (known.id == b.id)
            return known.kind;
    return forBankRecords(regMod, regModCount, b, [](const RegMod_t&) {}) ? BankGlobalModule : BankUnknown;
}

bool Synth::findUnknownBankBlock(const void* data, int size, std::string& title, std::string& text) {
    ChunkChain_c chain(data, size);
    ChunkBlock_t b;
    while (chain.next(b)) {
        const BankBlock_t kind = bankBlockKind(b);
        if (kind == BankInstrumentProgram || kind == BankSendProgram) {
            const auto group =
                kind == BankInstrumentProgram ? ModuleRegistry_c::PerInstrument : ModuleRegistry_c::PerSendUnit;
            if (findUnknownProgramBlock(group, b.body(), b.bodySize(), title, text))
                return true;
            continue;
        }
        if (kind == BankUnknown) {
            title = kBankLoadErrorTitle;
            text = bankMismatchText(b);
            return true;
        }
    }
    return false;
}

int Synth::setChunkPreset(int instrument, const void* data, int size, const Tool::Disk::Path_c* path) {
    if (data == nullptr || size <= 0)
        return -1;
    if (instrument < 0 || instrument >= instrumentPrograms || instrument >= instrumentCount)
        return 0;
    Instrument_c* ins = getInstPtr(instrument);
    if (ins == nullptr)
        return 0;
    // A program that will be refused stops nothing: checked before the
    // instrument's notes end (a bank's read has checked its programs).
    const bool checked = data == checkedProgram;
    checkedProgram = nullptr;
    if (!ChunkChain_c::isWellFormed(data, size, false) ||
        (!checked && !checkProgram(instrument, ModuleRegistry_c::PerInstrument, data, size)))
        return 0;
    ins->ReceiveMIDI(false);
    hardNoteOff(instrument);
    checkedProgram = data;
    const int result = setChunkPresetUni(instrument, ModuleRegistry_c::PerInstrument, data, size, path);
    checkedProgram = nullptr;
    ins->ReceiveMIDI(true);
    return result;
}

int Synth::setChunkPresetFxs(int unit, const void* data, int size) {
    if (data == nullptr || size <= 0)
        return -1;
    if (unit < 0 || unit >= sendPrograms)
        return 0;
    const bool checked = data == checkedProgram;
    checkedProgram = nullptr;
    if (!ChunkChain_c::isWellFormed(data, size, false) ||
        (!checked && !checkProgram(unit, ModuleRegistry_c::PerSendUnit, data, size)))
        return 0;
    Instrument_c* send = getFxsPtr(unit);
    if (send != nullptr)
        send->ReceiveMIDI(false);
    MidiReset();
    checkedProgram = data;
    const int result = setChunkPresetUni(unit, ModuleRegistry_c::PerSendUnit, data, size, nullptr);
    checkedProgram = nullptr;
    if (send != nullptr)
        send->ReceiveMIDI(true);
    return result;
}

int Synth::setChunkPresetUni(int index, ModuleRegistry_c::Group_t group, const void* data, int size, const Tool::Disk::Path_c*) {
    if (data == nullptr || size <= 0)
        return -1;
    const int slots = group == ModuleRegistry_c::PerInstrument ? instrumentPrograms : sendPrograms;
    auto& memories = group == ModuleRegistry_c::PerInstrument ? instrumentMemories : sendMemories;
    const bool checked = data == checkedProgram;
    checkedProgram = nullptr;
    if (!memories || index < 0 || index >= slots)
        return 0;
    // A program whose blocks do not hold together is refused whole (its
    // caller may have checked it just before).
    if (!ChunkChain_c::isWellFormed(data, size, false) || (!checked && !checkProgram(index, group, data, size)))
        return 0;
    auto memory = std::make_unique<MemC_c>(size, nullptr);
    if (memory->getChunkPtr() == nullptr)
        return 0;
    std::memcpy(memory->getChunkPtr(), data, static_cast<size_t>(size));
    memories[index] = std::move(memory);
    if (group == ModuleRegistry_c::PerSendUnit) {
        setParaFromPrgFxs(index);
        handlePrgChangedFxs(index);
        makeSureFxs(index);
    } else {
        setParaFromPrg(index);
        handlePrgChanged(index);
        makeSure(index);
    }
    // A program the user loaded from the window is an edit of the state.
    noteWindowChange(nullptr, index, -1);
    if (editorUpdates.load()) {
        updateEditor();
        if (hostId != HostCubase)
            updateHostDisplay();
    }
    checkSetFlagReady();
    return size;
}

void Synth::setParaFromPrg(int instrument) {
    if (instrument < 0 || instrument >= instrumentCount)
        return;
    if (Instrument_c* ins = getInstPtr(instrument)) {
        LockGuard_c hold(ins->getRenderLock());
        setParaFromPrgUni(instrument, ModuleRegistry_c::PerInstrument);
    }
}

void Synth::setParaFromPrgFxs(int unit) {
    if (unit < 0 || unit >= sendCount)
        return;
    if (Instrument_c* send = getFxsPtr(unit)) {
        LockGuard_c hold(send->getRenderLock());
        setParaFromPrgUni(unit, ModuleRegistry_c::PerSendUnit);
    }
}

void Synth::setParaFromPrgUni(int index, ModuleRegistry_c::Group_t group) {
    const MemC_c* memory = getProgramMemory(index, group);
    if (memory == nullptr)
        return;
    resetModuleRows(regMod, regModCount, group, index);

    // A program memory holds whole blocks only: checked when it was taken,
    // or written by the sets themselves. They are read without a second walk.
    ChunkChain_c chain(memory->getChunkPtr(), memory->getChunkSize());
    ChunkBlock_t b;
    while (chain.next(b)) {
        const int compatible = getCompatibleChunkId(b.id);
        if (const RegMod_t* rec = findProgramRecord(regMod, regModCount, group, b, compatible)) {
            rec->set->setCheckedChunk(b.start, b.size, index);
            continue;
        }
        if (shouldWeIgnore(b.id, b.order))
            continue;
        postMessageToGUI(kProgramLoadErrorTitle, programMismatchText(b, compatible).c_str());
        break;
    }
}

void Synth::followUpModuleRows(int index, ModuleRegistry_c::Group_t group) {
    for (int r = kFirstModuleRecord; r < regModCount; ++r) {
        const RegMod_t& rec = regMod[r];
        if (rec.group == group && rec.set != nullptr && rec.parts != nullptr && rec.count > 0 &&
            rec.parts[0] != nullptr && rec.set->getParaPtr(index) != nullptr)
            rec.parts[0]->postprocessParaChange(index, -1);
    }
}

void Synth::resetPresetUni(int index, ModuleRegistry_c::Group_t group) {
    const RenderHeld_c held(rowOwner(group, index));
    auto& memories = group == ModuleRegistry_c::PerInstrument ? instrumentMemories : sendMemories;
    const int slots = group == ModuleRegistry_c::PerInstrument ? instrumentPrograms : sendPrograms;
    if (memories && index >= 0 && index < slots)
        memories[index].reset();
    resetModuleRows(regMod, regModCount, group, index);
}

void Synth::initPresetUni(int index, ModuleRegistry_c::Group_t group) {
    resetPresetUni(index, group);
    handlePrgChangedUni(index, group);
    if (group == ModuleRegistry_c::PerInstrument)
        makeSure(index);
    else
        makeSureFxs(index);
}

// ---------------------------------------------------------------------------
// After a program change

void Synth::handlePrgChangedUni(int index, ModuleRegistry_c::Group_t group) {
    doValueCopy(-1, 0.0f);
    if (group == ModuleRegistry_c::PerInstrument)
        showGlobalDisplayAfterProgram(index);
    // Every controller value goes back to the host, once audio has run:
    // asked of the audio thread through its box, which never refuses.
    if (getSampleCounter() != 0)
        instrumentMail.postEngine(InstrumentMailbox_c::EngineEchoControllers);
    for (int r = 0; r < regModCount; ++r) {
        const RegMod_t& rec = regMod[r];
        if (rec.group != group || rec.parts == nullptr || rec.count < 1)
            continue;
        if (Part_c* first = rec.parts[0]) {
            first->handlePrgChanged();
            first->postprocessParaChange(index, -1);
        }
        // The running instances are the audio thread's while it renders:
        // it re-caches them at its next block.
        if (registry.handsWorkToAudio()) {
            registry.markCache(r, index, CacheProgram, -1);
            continue;
        }
        const auto recompute = [index](Part_c& part) {
            if (part.getFlagReady())
                part.cachePara(CacheProgram, index, -1);
        };
        if (!visitServingInstances(registry, rec, r, index, recompute))
            for (int k = 0; k < rec.count; ++k) {
                Part_c* part = rec.parts[k];
                if (part != nullptr && part->getSetIndex() == index && part->getFlagReady())
                    part->cachePara(CacheProgram, index, -1);
            }
    }
}


void Synth::handlePrgChanged(int instrument) {
    instrument = std::clamp(instrument, 0, std::max(instrumentCount - 1, 0));
    // The follow-up writes rows of the instrument (texts among them) that
    // the audio thread reads when it takes up the work handed to it: under
    // the instrument's render lock, as the program was read.
    const RenderHeld_c held(rowOwner(ModuleRegistry_c::PerInstrument, instrument));
    // The engine's values derived from its settings parts, then the
    // directory's callbacks.
    followUpGlobalRows(instrument, &synGlo, -1);
    followUpGlobalRows(instrument, &synGloIns, -1);
    // The instrument is routed once, at the end; an engine's own follow-up
    // of the whole instrument leaves the routes to that.
    routedAtEnd = plainFollowUps ? -1 : instrument;
    postprocessParaChange(instrument, nullptr, -1);
    routedAtEnd = -1;
    synGlo.postprocessParaChange(instrument, -1);
    synGloIns.postprocessParaChange(instrument, -1);
    // The product-global part hears of the change when there is one; the
    // modules re-read their values either way.
    if (Part_c* product = getProductGlobalPart())
        product->postprocessParaChange(instrument, -1);
    handlePrgChangedUni(instrument, ModuleRegistry_c::PerInstrument);
    if (voices != nullptr && voiceCount > 0 && voices[0] != nullptr)
        voices[0]->postprocessParaChangeGroup(instrument);
    if (Instrument_c* ins = getInstPtr(instrument))
        ins->postprocessParaChangeGroup(instrument);
    postprocessWaveDisplay(instrument, nullptr, -1);
    registry.doRoute(instrument);
    updateEditor();
}

void Synth::handlePrgChangedFxs(int unit) {
    unit = std::clamp(unit, 0, std::max(sendCount - 1, 0));
    const RenderHeld_c held(rowOwner(ModuleRegistry_c::PerSendUnit, unit));
    postprocessParaChangeFxs(unit, nullptr, -1);
    handlePrgChangedUni(unit, ModuleRegistry_c::PerSendUnit);
    if (Instrument_c* send = getFxsPtr(unit))
        send->postprocessParaChangeGroup(unit);
    updateEditor();
}
