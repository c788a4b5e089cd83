/*
 * Builds a test engine that, once opened, owns its instruments and send units and registers
 * StoreModule instances in four roles: one per instrument, one for all instruments together, one
 * per send unit and one global. The constructor only creates the modules; open makes the
 * instruments, registers the modules, sets each instrument's program to its own number and is safe
 * to call again. scramble writes values derived from a seed into every stored field, so two
 * engines or two restores can be compared, and bankOf returns the bytes of a full bank chunk. The
 * engine collects user messages instead of showing them, and can be told to ignore one chunk id.
 */
#pragma once
// An engine with registered modules of every stored parameter kind, for the
// state chunk and program tests and the chunk fuzz target. No test
// framework here, so the fuzz target can use it too.

#include "Source/Synth/Instrument_c.h"
#include "Source/Synth/ParaSet_c.h"
#include "Source/Synth/Part_c.h"
#include "Source/Synth/Synth.h"
#include "Source/Synth/tests/SynthTestSupport.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace chunktest {

// Each character goes through uint8_t first, so codes above 0x7F are not sign-extended into the
// higher bytes; the first character lands in the top byte.
constexpr int fourCC(const char (&t)[5]) {
    return static_cast<int>((static_cast<uint32_t>(static_cast<uint8_t>(t[0])) << 24) |
                            (static_cast<uint32_t>(static_cast<uint8_t>(t[1])) << 16) |
                            (static_cast<uint32_t>(static_cast<uint8_t>(t[2])) << 8) |
                            static_cast<uint32_t>(static_cast<uint8_t>(t[3])));
}

// A module whose set holds a number, an enumeration, a text, a float array
// and a switch; counts the program-change recomputations it is asked for.
class StoreModule : public Part_c {
public:
    // Row indices within a set; ParameterCount is the number of rows passed to createParaSet.
    enum : int { pVersion, pLevel, pMode, pName, pCurve, pActive, ParameterCount };

    explicit StoreModule(int id = fourCC("TMDA"), int floats = 4) : id(id), floats(floats) {}

    int getChunkId() override { return id; }
    void getParaSetPtr(ParaSet_c** shared, int sets) override {
        createParaSet(shared, sets, ParameterCount);
        // A set that failed or already has its rows is left alone, so modules sharing one set
        // define it once.
        if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
            return;
        Parameter_c* p = paraSet->getParaPtr(0);
        p[pVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
        p[pLevel].createNum("Level", "", 0.0f, -1000, 1000, 0, 0);
        p[pMode].createEnu("Mode", "", 0, 2, 5, 0, "Off  Low  High ");
        p[pName].createCharPtr("Name", false, false, "");
        p[pCurve].createFloatArray("Curve", floats);
        p[pActive].createOnOff("Active", 0);
        paraSet->spreadPara();
    }
    // Only program-change recomputations are recorded, with their set index, so tests can check
    // which sets a program change reached.
    void cachePara(CacheReason_t reason, int set, int) override {
        if (reason == CacheProgram)
            programCaches.push_back(set);
    }
    // Makes the part serve `set`, as a note start does.
    void serve(int set) { prepProc(set, Note_c(60, 100), false); }

    std::vector<int> programCaches;

private:
    int id;
    int floats;
};

struct Message {
    std::string title, text;
};

// Instruments and send units are plain Instrument_c objects; the modules:
// "TMDA" (one instance per instrument) and "TMDB" (one instance) for the
// instruments, "TSND" for the send units, "TGLB" global with order 5.
class ChunkEngine : public Synth {
public:
    static constexpr int GlobalOrder = 5;

    // Every count can be changed, so tests can build engines with different numbers of
    // instruments, send units and curve floats; programs stays at 128.
    explicit ChunkEngine(int instrumentCount = 4, int sendCount = 2, int floats = 4,
                         audioMasterCallback host = nullptr)
        : Synth(host, {.instrumentPrograms = instrumentCount,
                       .sendPrograms = sendCount,
                       .programs = 128,
                       .directoryCapacity = 20,
                       .visibleEntries = 10,
                       .idStride = 100,
                       .instruments = instrumentCount,
                       .sendUnits = sendCount,
                       .stereoOutputs = 8,
                       .monoOutputs = 8,
                       .productName = "QDV Chunk Test",
                       .acceptedIds = "QDct,QDcu,",
                       .version = "1.0.0",
                       .prefPrefix = "QDVChunkTest"}),
          insA(static_cast<size_t>(instrumentCount)),
          sends(static_cast<size_t>(sendCount)) {
        // The modules are made here but are registered only in open, once the instrument arrays
        // exist.
        for (auto& m : insA)
            m = std::make_unique<StoreModule>(fourCC("TMDA"), floats);
        insB = std::make_unique<StoreModule>(fourCC("TMDB"), floats);
        for (auto& m : sends)
            m = std::make_unique<StoreModule>(fourCC("TSND"), floats);
        global = std::make_unique<StoreModule>(fourCC("TGLB"), floats);
        setUniqueID(fourCC("QDct"));
    }
    ~ChunkEngine() override { closeShutdown(); }

    void open() override {
        // A second open does nothing, and the rest is skipped if the base open did not set
        // openFlag.
        if (openFlag)
            return;
        Synth::open();
        if (!openFlag)
            return;
        ownIns.resize(static_cast<size_t>(instrumentCount));
        // Instruments are built through makeInstrument, so a subclass can supply its own; send
        // units always get a plain Instrument_c.
        synthtest::fillSlots(ownIns, instruments, instrumentCount, [this](int i) {
            std::unique_ptr<Instrument_c> ins = makeInstrument();
            ins->create(this, i, 4, false);
            return ins;
        });
        ownSends.resize(static_cast<size_t>(sendCount));
        synthtest::fillSlots(ownSends, sendInstruments, sendCount, [this](int i) {
            auto send = std::make_unique<Instrument_c>(2);
            send->create(this, i, 0, false);
            return send;
        });
        // One record variable, starting at -1, is passed to every registration call below.
        int record = -1;
        const int n = static_cast<int>(insA.size());
        for (int k = 0; k < n; ++k)
            registry.registerModulX(record, k, insA[k].get(), 0, n, ModuleRegistry_c::PerInstrument);
        registry.registerFirstModul(&record, insB.get(), 0, 1, ModuleRegistry_c::PerInstrument);
        const int s = static_cast<int>(sends.size());
        for (int k = 0; k < s; ++k)
            registry.registerModulX(record, k, sends[k].get(), 0, s, ModuleRegistry_c::PerSendUnit);
        registry.registerFirstModul(&record, global.get(), GlobalOrder, 1, ModuleRegistry_c::Global);
        // Instance k serves instrument k, so each instrument's module is active before any chunk
        // is read.
        for (int k = 0; k < n; ++k)
            insA[k]->serve(k);
        // Each instrument's "Program" is its own number, as in the drum engine.
        tweakParameter(0, instrumentCount);
        openFlag = getFlagInitialized();
    }

    // The instruments the engine opens with.
    virtual std::unique_ptr<Instrument_c> makeInstrument() { return std::make_unique<Instrument_c>(2); }

    void tellUserSafe(const char* title, const char* text) override { messages.push_back({title, text}); }
    void tellUserAbout(const MessageBox_t& box) override { messages.push_back({box.heading, box.text}); }
    // A module is ignored when it has the test's chosen id, or when the base ignores it.
    bool shouldWeIgnore(int id, int order) override { return id == ignoredId || Synth::shouldWeIgnore(id, order); }

    ParaSet_c* setA() const { return insA[0]->getParaSet(); }
    ParaSet_c* setB() const { return insB->getParaSet(); }
    // Returns null when the engine has no send units.
    ParaSet_c* setSend() const { return sends.empty() ? nullptr : sends[0]->getParaSet(); }
    ParaSet_c* setGlobal() const { return global->getParaSet(); }
    StoreModule& moduleA(int k) { return *insA[static_cast<size_t>(k)]; }
    ParaSet_c* synGloInsParaSet() const { return synGloInsSet; }
    ParaSet_c* synGloParaSet() const { return synGloSet; }
    int hostProgram() { return getProgram(); }
    bool isRestoreRunning() const { return restoreRunning; }
    // Lets a test put the restore time where it needs it.
    void setRestoreTimeForTest(int64_t t) { restoreTime = t; }

    std::vector<Message> messages;
    int ignoredId = 0;

private:
    std::vector<std::unique_ptr<StoreModule>> insA;
    std::unique_ptr<StoreModule> insB;
    std::vector<std::unique_ptr<StoreModule>> sends;
    std::unique_ptr<StoreModule> global;
    // The engine's own arrays hold raw pointers; these vectors keep the objects alive until the
    // engine is destroyed.
    std::vector<std::unique_ptr<Instrument_c>> ownIns;
    std::vector<std::unique_ptr<Instrument_c>> ownSends;
};

// Gives every stored value of the engine a value derived from `seed`: the
// modules' rows, the per-instrument settings a restore keeps, and the
// edited instrument.
inline void scramble(ChunkEngine& e, int seed) {
    auto fill = [&](ParaSet_c* set, int row, int salt) {
        if (set == nullptr)
            return;
        // For example seed 2, row 1, salt 1 gives v = 70: level -430, mode 23 % 3 = 2, name
        // "n70-1", curve 17.5, 17.75, …, and active 70 & 1 = 0.
        const int v = (seed * 31 + row * 7 + salt) % 1000;
        set->setParaVal(row, StoreModule::pLevel, v - 500);
        set->setParaVal(row, StoreModule::pMode, (v / 3) % 3);
        std::string name = "n";
        name += std::to_string(v);
        name += '-';
        name += std::to_string(row);
        set->setParaCharPtr(row, StoreModule::pName, name.c_str());
        Parameter_c* curve = set->getPara(row, StoreModule::pCurve);
        for (int i = 0; curve != nullptr && i < curve->getFloatCount(); ++i)
            curve->setFloatArray(i, 0.25f * static_cast<float>(v + i));
        set->setParaVal(row, StoreModule::pActive, v & 1);
    };
    // Each instrument row of both instrument modules changes, and so do two per-instrument
    // settings, wrapped to 0..16 and 0..23.
    for (int i = 0; i < e.getInstrumentCount(); ++i) {
        fill(e.setA(), i, 1);
        fill(e.setB(), i, 2);
        e.synGloInsParaSet()->setParaVal(i, SynGloIns_c::pInsChIdx, (seed + i) % 17);
        e.synGloInsParaSet()->setParaVal(i, SynGloIns_c::pNoteFade, (seed + i) % 24);
    }
    for (int u = 0; u < e.getSendCount(); ++u)
        fill(e.setSend(), u, 3);
    // The global module is written only at row 0.
    fill(e.setGlobal(), 0, 4);
}

// Everything a bank chunk stores, as the bank chunk's bytes.
inline std::vector<uint8_t> bankOf(ChunkEngine& e) {
    void* data = nullptr;
    // The range covers every instrument and every send unit, with all three stored parts switched
    // on.
    const int n = e.getBlockChunk(&data, 0, e.getInstrumentCount() - 1, 0, e.getSendCount() - 1, true, true, true);
    if (n <= 0 || data == nullptr)
        return {};
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The bytes are copied, so the returned vector does not depend on the engine's chunk buffer.
    return std::vector<uint8_t>(bytes, bytes + n);
}

} // namespace chunktest
