// A host loads programs and banks on its own thread, and the user loads and
// pastes pad programs in the editor, while the audio thread starts notes in
// blocks of 64 frames on the very pads being loaded (nothing holds the note
// starts back): no crash, every sample a number, and the pads sound again
// once the loads end. The notes outnumber the voices, so voices move from
// pad to pad all the while. A note sent while a bank restore follows itself
// up never sounds. Run under ThreadSanitizer too; QDV_STRESS_SECONDS runs
// the loads for that many seconds instead of the short round of the test
// run.
#include "dsp/Gator_c.h"
#include "engine/tests/EngineRig.h"
#include "engine/tests/NotesTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using enginetest::EngineRig;

namespace {

constexpr int Frames = 64;
constexpr int PlayedPads = 4;
// A pad struck at any velocity peaks far above this.
constexpr float SoundingPeak = 0.05f;
// The loads of a test run: each kind comes round this often.
constexpr int Rounds = 6;
constexpr const char* ClipboardName = "DrumPad";

using Bytes = std::vector<uint8_t>;

// Pads 0..3 play drum models on MIDI channel 1 (no other instrument
// listens there) through the voice filter, the humaniser, an insert effect
// and a gate, and send into a reverb; `variant` 1 gives them other models,
// filters and effects, so that a load really changes what plays.
void playingKit(Vandrel_c& e, int variant) {
    using G = VandrelGloIns_c;
    for (int i = 0; i < Vandrel_c::FirstSlice; ++i)
        e.getSynGloIns().setParaVal(i, SynGloIns_c::pInsChIdx, i < PlayedPads ? 0 : 15);
    const int models[2][PlayedPads] = {{G::GenKick1, G::GenSnare1, G::GenTom, G::GenClosedHat},
                                       {G::GenKick2, G::GenSnare2, G::GenClaps, G::GenOpenHat}};
    const int effects[2] = {G::EffFilter, G::EffDelay};
    VandrelGloIns_c& set = e.getInsSet();
    for (int p = 0; p < PlayedPads; ++p) {
        notestest::change(e, set, p, G::pGen0Type, models[variant][p]);
        notestest::change(e, set, p, G::pFilOn, 1);
        notestest::change(e, set, p, G::pFilterType, 1 + (p + variant) % 8);
        notestest::change(e, set, p, G::pHumanOnOff, 1);
        notestest::change(e, set, p, G::effType(0), effects[variant]);
        notestest::change(e, set, p, G::effOn(0), 1);
        notestest::change(e, set, p, G::effType(1), G::EffGator);
        notestest::change(e, set, p, G::effOn(1), 1);
        notestest::change(e, set, p, G::pSFx0Route, 1);
    }
    VandrelFxSend_c& unit = e.getSendUnit(0);
    unit.setParaVal(0, VandrelFxSend_c::ParaType0, VandrelFxSend_c::TypeReverb);
    unit.setParaVal(0, VandrelFxSend_c::ParaOn0, 1);
    e.postprocessParaChangeFxs(0, &unit, VandrelFxSend_c::ParaOn0);
}

// The engine's program (isPreset) or bank chunk, copied.
Bytes chunkOf(Vandrel_c& e, bool isPreset) {
    void* data = nullptr;
    const int size = e.getChunk(&data, isPreset);
    if (size <= 0 || data == nullptr)
        return {};
    return Bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// What the host and the editor load: pad 0's program of either variant as
// a program chunk and as a program file, and the bank and the kit file of
// the first.
struct Loads {
    Bytes programs[2];
    std::string files[2];
    Bytes bank;
    std::string kit;
};

Loads makeLoads(const qdvtest::TempDir& dir) {
    Loads out;
    for (int variant = 0; variant < 2; ++variant) {
        EngineRig source;
        Vandrel_c& e = *source.engine;
        playingKit(e, variant);
        e.setEditIns(0);
        out.programs[variant] = chunkOf(e, true);
        out.files[variant] = dir.file("pad" + std::to_string(variant) + ".fxp");
        EXPECT_TRUE(e.exportPatch(0, Tool::Disk::Path_c(out.files[variant])));
        if (variant == 0) {
            out.bank = chunkOf(e, false);
            out.kit = dir.file("kit.QD_V_Kit");
            EXPECT_TRUE(e.exportKit(Tool::Disk::Path_c(out.kit), false, false));
        }
    }
    return out;
}

// The directory id of the edited pad's left gate pattern in its insert
// slot 1, as the gate's step row in the editor writes it; -1 when there is
// none.
int gatePatternId(Vandrel_c& e) {
    Part_c* gate = e.getChannel(0).getEffect(1, VandrelGloIns_c::EffGator);
    for (int id = 0; id < e.getEPASTable().getCapacity(); ++id) {
        Part_c* part = nullptr;
        int parameter = -1;
        int set = -1;
        if (e.getPartParaIdx(id, &part, &parameter, &set) && part == gate && parameter == Gator_c::ParaPatternLeft)
            return id;
    }
    return -1;
}

// Seconds the loads go on for when asked by hand; 0 for the test run's
// short round.
double stressSeconds() {
    const char* text = std::getenv("QDV_STRESS_SECONDS");
    return text != nullptr ? std::max(0.0, std::atof(text)) : 0.0;
}

TEST(ProgramLoadThread, ProgramsAndBanksLoadWhileNotesStartOnThePadsLoaded) {
    qdvtest::TempDir dir;
    const Loads loads = makeLoads(dir);
    ASSERT_FALSE(loads.programs[0].empty());
    ASSERT_FALSE(loads.programs[1].empty());
    ASSERT_FALSE(loads.bank.empty());

    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    playingKit(e, 0);
    int keys[PlayedPads];
    for (int p = 0; p < PlayedPads; ++p)
        keys[p] = e.getSynGloIns().getParaVal(p, SynGloIns_c::pTrigger);
    const int gatePattern = gatePatternId(e);
    ASSERT_GE(gatePattern, 0);

    // The audio thread: a note-on in every block, each pad in turn at a
    // moving offset, and a note-off now and then.
    std::atomic<bool> stop{false};
    std::atomic<int64_t> blocks{0};
    std::atomic<bool> finite{true};
    std::atomic<float> peak{0.0f};
    std::thread audio([&] {
        for (int64_t b = 0; !stop.load(); ++b) {
            const int pad = static_cast<int>(b % PlayedPads);
            rig.noteOn(0, keys[pad], 60 + static_cast<int>(b % 61), static_cast<int>((b * 37) % Frames));
            if (b % 7 == 0)
                rig.noteOff(0, keys[(pad + 2) % PlayedPads], static_cast<int>((b * 11) % Frames));
            rig.render(Frames);
            float p = 0.0f;
            for (const auto& channel : rig.channels)
                for (int i = 0; i < Frames; ++i) {
                    const float v = channel[static_cast<size_t>(i)];
                    if (!std::isfinite(v))
                        finite.store(false);
                    else
                        p = std::max(p, std::fabs(v));
                }
            if (p > peak.load())
                peak.store(p);
            blocks.fetch_add(1);
        }
    });
    auto blocksLater = [&](int count) {
        const int64_t after = blocks.load();
        while (blocks.load() < after + count)
            std::this_thread::yield();
    };
    blocksLater(4);

    // The host's thread, which is also the editor's here: a host preset
    // load (the program chunk of the edited pad), an edit of the pad's gate
    // steps, the editor's load of a program file into a pad, its copy of one
    // pad and paste into another, and a host's bank restore or the editor's
    // kit load, round after round.
    const double seconds = stressSeconds();
    const auto start = std::chrono::steady_clock::now();
    auto more = [&](int round) {
        if (seconds <= 0.0)
            return round < Rounds;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds;
    };
    int refused = 0;
    int round = 0;
    for (; more(round); ++round) {
        const int pad = round % PlayedPads;
        const int variant = round % 2;
        e.setEditIns(pad);
        Bytes program = loads.programs[variant];
        refused += e.setChunk(program.data(), static_cast<VstInt32>(program.size()), true) ==
                           static_cast<VstInt32>(program.size())
                       ? 0
                       : 1;
        blocksLater(1);
        e.setParaString(gatePattern, Kel::String_c(round % 2 == 0 ? "1010101010101010" : "1100110011"));
        blocksLater(1);
        refused += e.importPatch((pad + 1) % PlayedPads, Tool::Disk::Path_c(loads.files[1 - variant])) > 0 ? 0 : 1;
        blocksLater(1);
        e.handleInstFileIO(pad, Synth::FileIO_t::Copy, ClipboardName);
        e.handleInstFileIO((pad + 3) % PlayedPads, Synth::FileIO_t::Paste, ClipboardName);
        blocksLater(1);
        if (round % 6 == 2) {
            Bytes bank = loads.bank;
            refused += e.setChunk(bank.data(), static_cast<VstInt32>(bank.size()), false) ==
                               static_cast<VstInt32>(bank.size())
                           ? 0
                           : 1;
            blocksLater(1);
        } else if (round % 6 == 5) {
            refused += e.importKit(Tool::Disk::Path_c(loads.kit)) == 1 ? 0 : 1;
            blocksLater(1);
        }
    }
    // Every load restarts the loaded pads' gates, which open at their
    // pattern's next open step: loads in quick succession may keep the pads
    // quiet all the while. Once they end, the pads sound again within two
    // seconds.
    constexpr int64_t TwoSeconds = 2 * static_cast<int64_t>(EngineRig::Rate) / Frames;
    peak.store(0.0f);
    const int64_t loadsEnded = blocks.load();
    while (peak.load() <= SoundingPeak && blocks.load() < loadsEnded + TwoSeconds)
        blocksLater(1);
    stop.store(true);
    audio.join();

    EXPECT_EQ(refused, 0) << "loads refused";
    EXPECT_TRUE(finite.load()) << "a sample that is not a number";
    EXPECT_GT(peak.load(), SoundingPeak) << "the pads sound after the loads";
    if (seconds > 0.0)
        std::printf("%d rounds of loads in %.0f s over %lld blocks\n", round, seconds,
                    static_cast<long long>(blocks.load()));
}

// An engine that runs a piece of work once, at the first program list a
// bank restore refreshes: in its follow-up, after every block is read and
// before the values derived from them (tunings, per-instrument settings)
// follow, where the audio thread must still be held out.
class FollowUpProbe : public Vandrel_c {
public:
    using Vandrel_c::Vandrel_c;
    std::function<void()> duringFollowUp;
    void refreshPrgList(int instrument, const Tool::Disk::Path_c& path) override {
        if (std::function<void()> work = std::exchange(duringFollowUp, nullptr))
            work();
        Vandrel_c::refreshPrgList(instrument, path);
    }
};

// A host restores a bank while its audio thread goes on: a block that thread
// processes while the restore follows itself up (here, surely in the middle
// of it) renders silence, and the note sent with it never sounds, before
// the restore is done or after; the next note plays the restored kit. Were
// the audio thread let in before the follow-up, the note would start in an
// engine whose derived values are not yet the bank's.
TEST(ProgramLoadThread, ANoteSentWhileABankRestoreFollowsItselfUpNeverSounds) {
    constexpr int KickKey = 35;  // pad 0's trigger
    constexpr float SilentPeak = 1e-5f;
    Bytes bank;
    {
        EngineRig source;
        source.engine->getInsSet().setParaVal(0, VandrelGloIns_c::pGen0Type, VandrelGloIns_c::GenKick1);
        bank = chunkOf(*source.engine, false);
    }
    ASSERT_FALSE(bank.empty());

    EngineRig rig(VandrelLayoutVST, nullptr, false);
    auto* probe = new FollowUpProbe(&plugintest::quietHost, VandrelLayoutVST);
    rig.engine.reset(probe);
    probe->open();
    probe->setSampleRate(EngineRig::Rate);
    probe->setBlockSize(EngineRig::Block);
    probe->resume();
    rig.render();
    auto loudest = [&] {
        float p = 0.0f;
        for (int c = 0; c < rig.channelCount; ++c)
            p = std::max(p, rig.peak(c));
        return p;
    };

    bool ran = false;
    float during = 0.0f;
    probe->duringFollowUp = [&] {
        ran = true;
        std::thread audio([&] {
            rig.noteOn(0, KickKey, 127);
            rig.render();
            during = loudest();
        });
        audio.join();
    };
    ASSERT_EQ(probe->setChunk(bank.data(), static_cast<VstInt32>(bank.size()), false),
              static_cast<VstInt32>(bank.size()));
    ASSERT_TRUE(ran) << "the restore refreshed no program list";
    EXPECT_LT(during, SilentPeak) << "the block in the follow-up";
    float after = 0.0f;
    for (int b = 0; b < static_cast<int>(EngineRig::Rate) / EngineRig::Block; ++b) {
        rig.render();
        after = std::max(after, loudest());
    }
    EXPECT_LT(after, SilentPeak) << "the note sent in the follow-up sounds";
    rig.noteOn(0, KickKey, 127);
    rig.render();
    EXPECT_GT(loudest(), SoundingPeak) << "a note after the restore plays the bank's kick";
}

} // namespace
