// A host restores a project into the drum engine while its audio thread
// renders, and the user then loads a loop file into the last loop (its
// slices are instruments 371..434): every instrument's note handling (note
// offset, receive switches, voice limit, running LFO phases) follows the
// restored bank, then the loop, whole after the next block, as in an engine
// that restored both before any audio ran. The bank is applied while the
// audio thread renders silence; the loop reaches its slices through their
// boxes for the audio thread. And so it does after restores of a program
// into every instrument made between two blocks, however much they hand to
// the audio thread. Run under ThreadSanitizer too.
#include "engine/tests/EngineRig.h"
#include "engine/tests/ProgramStateOwner.h"
#include "tests/support/TempDir.h"
#include "samples/tests/SampleMemoryTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using enginetest::EngineRig;

namespace {

// What an instrument's note handling holds.
struct NoteHandling {
    int noteOffset;
    bool modWheel, aftertouch, sustain;
    int voiceLimit;
    double syncSteps[VandrelTone_c::LFOCount];
    bool operator==(const NoteHandling&) const = default;
};

// The voice limit each instrument gets from the bank: "Voices" 1..8 on the
// pads; the start-up value "full" (every voice) on the others.
int expectedVoices(int i) { return i < Vandrel_c::Pads ? 1 + i % 8 : Vandrel_c::Voices; }

NoteHandling noteHandlingOf(Vandrel_c& engine, int i) {
    VandrelInst_c& ins = engine.getChannel(i);
    NoteHandling h{ins.getNoteOffset(), ins.receivesModWheel(), ins.receivesAftertouch(), ins.receivesSustain(),
                   ins.getVoiceLimit(), {}};
    for (int k = 0; k < VandrelTone_c::LFOCount; ++k)
        h.syncSteps[k] = ins.getSyncStep(k);
    return h;
}

// A bank whose every instrument has "Note Fade" 7 and receive switches away
// from the start-up values. The pads play a drum model, so the bank carries
// their programs: a voice limit each, and on some a voice LFO that runs on
// across notes. The other instruments keep no program: a restore gives
// them the start-up voice limit.
std::vector<uint8_t> settingsBank() {
    EngineRig source;
    Vandrel_c& e = *source.engine;
    SynGloIns_c& glo = e.getSynGloIns();
    VandrelGloIns_c& ins = e.getInsSet();
    for (int i = 0; i < Vandrel_c::Instruments; ++i) {
        glo.setParaVal(i, SynGloIns_c::pNoteFade, 7);
        glo.setParaVal(i, SynGloIns_c::pReceiveModWheel, i & 1);
        glo.setParaVal(i, SynGloIns_c::pReceiveAftertouch, (i >> 1) & 1);
        glo.setParaVal(i, SynGloIns_c::pReceiveSustain, (i >> 2) & 1);
    }
    for (int pad = 0; pad < Vandrel_c::Pads; ++pad) {
        ins.setParaVal(pad, VandrelGloIns_c::pGen0Type, VandrelGloIns_c::GenKick1);
        ins.setParaVal(pad, VandrelGloIns_c::pVoices, expectedVoices(pad));
        ins.setParaVal(pad, VandrelGloIns_c::lfoPerm(pad % VandrelTone_c::LFOCount), pad % 5 == 0 ? 1 : 0);
    }
    void* data = nullptr;
    const VstInt32 size = e.getChunk(&data, false);
    if (size <= 0 || data == nullptr)
        return {};
    return std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// The last loop, cut by a table into 64 silent slices, whose slices have
// "Note Fade" 3, the modulation wheel and sustain pedal off, aftertouch on,
// five voices and their third LFO running on across notes; written as a
// loop file at `path`.
constexpr int LastLoop = Vandrel_c::Loops - 1;
constexpr int LastLoopFirst = Vandrel_c::FirstSlice + LastLoop * Vandrel_c::SlicesPerLoop;

bool isLastLoopSlice(int i) { return i >= LastLoopFirst && i < LastLoopFirst + Vandrel_c::SlicesPerLoop; }

void writeSettingsLoop(const qdvtest::TempDir& dir, const std::string& path) {
    EngineRig source;
    Vandrel_c& e = *source.engine;
    const std::string table = dir.file("table.wav");
    sampletest::writeWav(table, 1000 * Vandrel_c::SlicesPerLoop, 1, 44100, [](int, int) { return 0.0; });
    WaveSlicer_c& slicer = e.getSlicer(LastLoop);
    ASSERT_TRUE(slicer.setLoop(Tool::Disk::Path_c(table)));
    Tool::Rex::Info_c info(LastLoopFirst);
    for (int k = 1; k <= Vandrel_c::SlicesPerLoop; ++k)
        info.sliceEnds.push_back(1000 * k);
    slicer.setRexData(info);
    slicer.sliceLoop();
    ASSERT_EQ(slicer.getSliceCount(), Vandrel_c::SlicesPerLoop);
    for (int i = LastLoopFirst; i < LastLoopFirst + Vandrel_c::SlicesPerLoop; ++i) {
        e.getSynGloIns().setParaVal(i, SynGloIns_c::pNoteFade, 3);
        e.getSynGloIns().setParaVal(i, SynGloIns_c::pReceiveModWheel, 0);
        e.getSynGloIns().setParaVal(i, SynGloIns_c::pReceiveAftertouch, 1);
        e.getSynGloIns().setParaVal(i, SynGloIns_c::pReceiveSustain, 0);
        e.getInsSet().setParaVal(i, VandrelGloIns_c::pVoices, 5);
        e.getInsSet().setParaVal(i, VandrelGloIns_c::lfoPerm(2), 1);
    }
    ASSERT_TRUE(e.exportLoop(LastLoop, Tool::Disk::Path_c(path), false, false));
}

// The note handling of every instrument but the auxiliary ones.
std::vector<NoteHandling> handlingOf(Vandrel_c& engine) {
    std::vector<NoteHandling> out;
    for (int i = 0; i < Vandrel_c::Instruments; ++i)
        if (!Vandrel_c::isAuxiliary(i))
            out.push_back(noteHandlingOf(engine, i));
    return out;
}

int differing(const std::vector<NoteHandling>& a, const std::vector<NoteHandling>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += !(a[i] == b[i]);
    return n;
}

TEST(RestoreWhileRendering, EveryInstrumentFollowsABankAndALoopAfterTheNextBlock) {
    qdvtest::TempDir dir;
    const std::vector<uint8_t> bank = settingsBank();
    ASSERT_FALSE(bank.empty());
    const std::string loop = dir.file("last.QD_V_Loop");
    writeSettingsLoop(dir, loop);

    // The reference: restored before any audio ran.
    EngineRig fresh;
    std::vector<uint8_t> copy = bank;
    ASSERT_EQ(fresh.engine->setChunk(copy.data(), static_cast<VstInt32>(copy.size()), false),
              static_cast<VstInt32>(copy.size()));
    const std::vector<NoteHandling> afterBank = handlingOf(*fresh.engine);
    ASSERT_TRUE(fresh.engine->importLoop(LastLoop, Tool::Disk::Path_c(loop)));
    const std::vector<NoteHandling> afterLoop = handlingOf(*fresh.engine);
    for (int i = 0; i < Vandrel_c::Instruments; ++i) {
        if (Vandrel_c::isAuxiliary(i))
            continue;
        const NoteHandling h = noteHandlingOf(*fresh.engine, i);
        ASSERT_EQ(h.noteOffset, isLastLoopSlice(i) ? 3 : 7) << i;
        ASSERT_EQ(h.voiceLimit, isLastLoopSlice(i) ? 5 : expectedVoices(i)) << i;
    }

    // The engine the host restores into plays with other settings: two
    // voices an instrument and a running LFO everywhere.
    EngineRig live;
    Vandrel_c& e = *live.engine;
    for (int i = 0; i < Vandrel_c::Instruments; ++i) {
        e.getInsSet().setParaVal(i, VandrelGloIns_c::pVoices, 2);
        e.getInsSet().setParaVal(i, VandrelGloIns_c::lfoPerm(1), 1);
        e.postprocessParaChange(i, nullptr, -1);
        ASSERT_EQ(e.getChannel(i).getVoiceLimit(), 2);
    }
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        while (!stop.load()) {
            live.render();
            blocks.fetch_add(1);
        }
    });
    // Two blocks that start after the restore or load has returned.
    auto twoBlocksLater = [&] {
        const int after = blocks.load();
        while (blocks.load() < after + 2)
            std::this_thread::yield();
    };
    while (blocks.load() < 4)
        std::this_thread::yield();
    copy = bank;
    const VstInt32 restored = live.engine->setChunk(copy.data(), static_cast<VstInt32>(copy.size()), false);
    twoBlocksLater();
    const std::vector<NoteHandling> liveAfterBank = handlingOf(e);
    const bool loaded = e.importLoop(LastLoop, Tool::Disk::Path_c(loop));
    twoBlocksLater();
    stop.store(true);
    audio.join();
    ASSERT_EQ(restored, static_cast<VstInt32>(bank.size()));
    ASSERT_TRUE(loaded);

    EXPECT_EQ(differing(liveAfterBank, afterBank), 0) << "instruments whose note handling missed the bank";
    EXPECT_EQ(differing(handlingOf(e), afterLoop), 0) << "instruments whose note handling missed the bank or loop";
    for (int i : {0, 5, 47, 48, 430}) {
        SCOPED_TRACE(i);
        const NoteHandling h = noteHandlingOf(*live.engine, i);
        const bool slice = isLastLoopSlice(i);
        EXPECT_EQ(h.noteOffset, slice ? 3 : 7);
        EXPECT_EQ(h.modWheel, !slice && (i & 1) != 0);
        EXPECT_EQ(h.aftertouch, slice || ((i >> 1) & 1) != 0);
        EXPECT_EQ(h.sustain, !slice && ((i >> 2) & 1) != 0);
        EXPECT_EQ(h.voiceLimit, slice ? 5 : expectedVoices(i));
        for (int k = 0; k < VandrelTone_c::LFOCount; ++k)
            EXPECT_EQ(h.syncSteps[k] > 0.0, slice ? k == 2 : i < Vandrel_c::Pads && i % 5 == 0 && k == i % VandrelTone_c::LFOCount)
                << "LFO " << k;
    }
}

// The program chunk of a pad playing a drum model with three voices and its
// second LFO running on across notes, as an older version wrote it (it does
// not say its pad, so it loads into the edited instrument).
std::vector<uint8_t> padProgram() {
    EngineRig source;
    Vandrel_c& e = *source.engine;
    e.getInsSet().setParaVal(0, VandrelGloIns_c::pGen0Type, VandrelGloIns_c::GenKick1);
    e.getInsSet().setParaVal(0, VandrelGloIns_c::pVoices, 3);
    e.getInsSet().setParaVal(0, VandrelGloIns_c::lfoPerm(1), 1);
    void* data = nullptr;
    const int size = e.getChunkPreset(0, &data);
    if (size <= 0 || data == nullptr)
        return {};
    std::vector<uint8_t> program(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    if (!enginetest::clearSavedFrom(e, program.data(), size))
        return {};
    return program;
}

// The host's program restore (the program form of the chunk) into every
// instrument that can be edited, in turn, as the edited one (the auxiliary
// instruments never are).
void restoreIntoEveryInstrument(Vandrel_c& engine, const std::vector<uint8_t>& program) {
    for (int i = 0; i < Vandrel_c::Instruments; ++i) {
        if (Vandrel_c::isAuxiliary(i))
            continue;
        engine.setEditIns(i);
        std::vector<uint8_t> copy = program;
        ASSERT_EQ(engine.setChunk(copy.data(), static_cast<VstInt32>(copy.size()), true),
                  static_cast<VstInt32>(copy.size()))
            << i;
    }
}

TEST(RestoreWhileRendering, ProgramRestoresOfEveryInstrumentBetweenTwoBlocksAllArrive) {
    const std::vector<uint8_t> program = padProgram();
    ASSERT_FALSE(program.empty());

    EngineRig fresh;
    restoreIntoEveryInstrument(*fresh.engine, program);

    // The restores come between two blocks of the audio thread: each hands
    // the instrument's stop, settings and LFO steps over, thousands in all.
    EngineRig live;
    std::thread([&] { live.render(); }).join();
    restoreIntoEveryInstrument(*live.engine, program);
    std::thread([&] { live.render(); }).join();

    int differing = 0;
    for (int i = 0; i < Vandrel_c::Instruments; ++i) {
        if (Vandrel_c::isAuxiliary(i))
            continue;
        const NoteHandling expected = noteHandlingOf(*fresh.engine, i);
        ASSERT_EQ(expected.voiceLimit, 3) << i;
        ASSERT_GT(expected.syncSteps[1], 0.0) << i;
        if (!(noteHandlingOf(*live.engine, i) == expected))
            ++differing;
    }
    EXPECT_EQ(differing, 0) << "instruments whose note handling missed their program";
}

} // namespace
