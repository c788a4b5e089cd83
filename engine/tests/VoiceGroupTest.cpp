// An instrument's voices render their filters, hum and pan stages together:
// the engine must sound as it does when every voice renders its whole chain
// at once (exactly on the SSE2 kernels; within -110 dBFS where the AVX2
// kernels run the hum stages of short runs in their block form), and end
// its voices in the same blocks, with sample
// and model pads, filters on and off, mono and stereo layers, hum stages on
// and off, and notes that split blocks.

#include "dsp/DrumBlocks.h"
#include "dsp/Random_c.h"
#include "dsp/WideLanes.h"
#include "engine/tests/EngineRig.h"
#include "engine/tests/NotesTestSupport.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/SoundCheck.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using enginetest::EngineRig;
using G = VandrelGloIns_c;

namespace {

constexpr int FirstPadKey = 35;

struct PadSetup_t {
    int generator;
    int filterOn;
    int filterType;  // "Filter Type" value
    int humOn;
    int layerChannels;  // 0: a drum model
    int layerFrames;
    int every;  // a note every so many blocks
};

// Pad 0: long stereo layer through the filter (many voices in the group);
// pad 1: mono layer, no filter; pad 2: a kick model through the filter;
// pad 3: a snare model without filter or hum; pad 4: a short stereo layer
// whose filter rings on after it (the filter's output ends the voice);
// pad 5: stereo layer, no filter, no hum.
constexpr PadSetup_t Pads[] = {
    {G::GenSampler, 1, 2, 1, 2, 13000, 3},
    {G::GenSampler, 0, 1, 1, 1, 9000, 4},
    {G::GenKick2, 1, 1, 1, 0, 0, 7},
    {G::GenSnare1, 0, 1, 0, 0, 0, 5},
    {G::GenSampler, 1, 5, 1, 2, 300, 6},
    {G::GenSampler, 0, 1, 0, 2, 7000, 5},
};

void setUp(EngineRig& rig, const qdvtest::TempDir& dir) {
    Vandrel_c& engine = *rig.engine;
    for (int p = 0; p < static_cast<int>(std::size(Pads)); ++p) {
        const PadSetup_t& pad = Pads[p];
        if (pad.layerChannels > 0) {
            const std::string path = dir.file("layer" + std::to_string(p) + ".wav");
            // A decaying tone with a little noise-like wobble, different per channel.
            sampletest::writeWav(path, pad.layerFrames, pad.layerChannels, 44100, [&](int c, int i) {
                const double decay = std::exp(-4.0 * i / pad.layerFrames);
                return 0.6 * decay * std::sin(0.05 * i * (1 + c) + std::sin(0.37 * i));
            });
            engine.getSampleMemory().setParaPath(p, WaveRAM2_c::layerPara(0, WaveRAM2_c::Filename),
                                                 Tool::Disk::Path_c(path.c_str()));
            ASSERT_NE(engine.getSampleMemory().getSample(p, 0), nullptr);
        }
        notestest::change(engine, engine.getInsSet(), p, G::pGen0Type, pad.generator);
        notestest::change(engine, engine.getInsSet(), p, G::pFilOn, pad.filterOn);
        notestest::change(engine, engine.getInsSet(), p, G::pFilterType, pad.filterType);
        notestest::change(engine, engine.getInsSet(), p, G::pHumanOnOff, pad.humOn);
    }
}

// What a run of the test's notes left: every block of every host channel,
// and the voices in use after every block.
struct Run_t {
    std::vector<std::vector<float>> channels;
    std::vector<std::vector<notestest::Voice_t>> voices;
    int64_t blocksAhead = 0;  // instrument blocks whose voices rendered ahead
};

constexpr int NoteBlocks = 300;
constexpr int Blocks = 400;

// How the voices' later stages render. AheadWithWriter: ahead, but another
// thread counts itself in at the engine's gate for the whole run, so no
// block passes it free and none renders ahead.
enum class Mode { OneByOne, Grouped, Ahead, AheadWithWriter };

Run_t play(Mode mode, const qdvtest::TempDir& dir) {
    Run_t run;
    EngineRig rig;
    setUp(rig, dir);
    // Ahead of the instruments' turns, in the blocks without events (most
    // blocks after the notes end, and some between them).
    rig.engine->setVoicesAhead(mode == Mode::Ahead || mode == Mode::AheadWithWriter);
    AudioGate_c& gate = rig.engine->getRenderGate();
    if (mode == Mode::AheadWithWriter)
        gate.enterWriter();
    if (mode == Mode::OneByOne)
        for (int i = 0; i < Vandrel_c::Instruments; ++i)
            rig.engine->getChannel(i).setVoiceGroup(nullptr);
    run.channels.resize(static_cast<size_t>(rig.channelCount));
    for (int block = 0; block < Blocks; ++block) {
        for (int p = 0; block < NoteBlocks && p < static_cast<int>(std::size(Pads)); ++p) {
            if (block % Pads[p].every != 0)
                continue;
            const int velocity = 20 + (block * 37 + p * 11) % 108;
            const int delta = (block * 53 + p * 29) % EngineRig::Block;
            rig.noteOn(0, FirstPadKey + p, velocity, delta);
        }
        rig.render();
        for (int c = 0; c < rig.channelCount; ++c) {
            const auto& ch = rig.channels[static_cast<size_t>(c)];
            run.channels[static_cast<size_t>(c)].insert(run.channels[static_cast<size_t>(c)].end(), ch.begin(),
                                                        ch.begin() + EngineRig::Block);
        }
        run.voices.push_back(notestest::voicesInUse(*rig.engine));
    }
    run.blocksAhead = rig.engine->getBlocksAhead();
    if (mode == Mode::AheadWithWriter)
        gate.leaveWriter();
    return run;
}

// The kernel path of a run: the SSE2 kernels (true) or, where the processor
// runs them, the AVX2 kernels.
class VoiceGroupTest : public ::testing::TestWithParam<bool> {
protected:
    ~VoiceGroupTest() override { WideLanes::forceSse2 = false; }
};

TEST_P(VoiceGroupTest, GroupedVoicesSoundAndEndAsVoicesRenderedOneByOne) {
    WideLanes::forceSse2 = GetParam();
    if (!GetParam() && !WideLanes::supported)
        GTEST_SKIP() << "no AVX2 on this processor";
    qdvtest::TempDir dir;
    // The runs draw the same random numbers (humanising, hum colours, the
    // models' note seeds): a first run fills the process's tables, which
    // draw only once.
    play(Mode::Grouped, dir);
    constexpr uint32_t ModelSeed = 12345;
    const uint64_t start = Random_c::position();
    auto playFromStart = [&](Mode mode) {
        Random_c::rewind(start);
        drum::seedNoteRandom(ModelSeed);
        return play(mode, dir);
    };
    const Run_t single = playFromStart(Mode::OneByOne);
    for (const Mode mode : {Mode::Grouped, Mode::Ahead, Mode::AheadWithWriter}) {
        SCOPED_TRACE(mode == Mode::Ahead             ? "ahead of the turns"
                     : mode == Mode::AheadWithWriter ? "ahead, with a writer at the gate"
                                                     : "grouped at the turns");
        const Run_t grouped = playFromStart(mode);
        ASSERT_EQ(grouped.channels.size(), single.channels.size());
        for (size_t c = 0; c < grouped.channels.size(); ++c) {
            const auto& a = grouped.channels[c];
            const auto& b = single.channels[c];
            ASSERT_EQ(a.size(), b.size());
            const auto differs = std::mismatch(a.begin(), a.end(), b.begin(), [](float x, float y) {
                if (WideLanes::active())
                    return std::fabs(x - y) <= qdvtest::FastKernelTolerance;
                return std::memcmp(&x, &y, sizeof x) == 0;
            });
            EXPECT_EQ(differs.first, a.end())
                << "channel " << c << " differs at frame " << (differs.first - a.begin());
        }
        size_t mostOnPadZero = 0;
        int blocksWithEnds = 0;
        for (size_t b = 0; b < grouped.voices.size(); ++b) {
            ASSERT_EQ(grouped.voices[b], single.voices[b]) << "block " << b;
            mostOnPadZero =
                std::max<size_t>(mostOnPadZero, std::count_if(grouped.voices[b].begin(), grouped.voices[b].end(),
                                                              [](const notestest::Voice_t& v) { return v.instrument == 0; }));
            if (b > 0 && grouped.voices[b].size() < grouped.voices[b - 1].size())
                ++blocksWithEnds;
        }
        EXPECT_GE(mostOnPadZero, 4u) << "the first pad's voices overlap, so they render as a group";
        EXPECT_GT(blocksWithEnds, 0) << "voices ended while the test ran";
        EXPECT_TRUE(grouped.voices.back().empty()) << "every voice ended";
        if (mode == Mode::Ahead)
            EXPECT_GT(grouped.blocksAhead, 300) << "most blocks render the voices ahead";
        else
            EXPECT_EQ(grouped.blocksAhead, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, VoiceGroupTest, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "Sse2" : "Avx"); });

// Every voice slot taken ahead by the pads before a later pad that is
// awake without a voice (its delay still sounds): that pad's range starts
// after the last slot. Pads 0 to 3 hold the 64 voices: long layers with
// and without filter, and pad 2's short layers whose ringing filters end
// their voices once silent; pad 10 played once, before them, into a delay.
// The range reaches the silent marks where the owners take the voice pass
// (the fast kernels).
struct FullPoolRun_t {
    std::vector<std::vector<float>> channels;
    std::vector<std::vector<notestest::Voice_t>> voices;
    int fullBlocksWithLatePad = 0;  // blocks ahead with 64 voices and pad 10 awake
};

FullPoolRun_t playFullPool(bool ahead, const qdvtest::TempDir& dir) {
    constexpr int HoldingPads = 4, NotesEach = Vandrel_c::Voices / HoldingPads, LatePad = 10;
    constexpr int NotesBlock = 4, RunBlocks = 60;
    constexpr int FullVoices = 9;  // "full" on the "Voices" list
    // Per pad (0 to 3, then pad 10): its filter, hum stage and layer.
    constexpr PadSetup_t Setups[HoldingPads + 1] = {
        {G::GenSampler, 1, 2, 1, 2, 40000, 0}, {G::GenSampler, 0, 1, 1, 1, 40000, 0},
        {G::GenSampler, 1, 5, 1, 2, 2000, 0},  {G::GenSampler, 0, 1, 0, 2, 40000, 0},
        {G::GenSampler, 0, 1, 0, 1, 200, 0}};
    FullPoolRun_t run;
    EngineRig rig;
    Vandrel_c& engine = *rig.engine;
    for (int k = 0; k <= HoldingPads; ++k) {
        const int pad = k < HoldingPads ? k : LatePad;
        const PadSetup_t& setup = Setups[k];
        const std::string path = dir.file("full" + std::to_string(k) + ".wav");
        sampletest::writeWav(path, setup.layerFrames, setup.layerChannels, 44100, [&](int c, int i) {
            const double decay = std::exp(-3.0 * i / setup.layerFrames);
            return 0.5 * decay * std::sin(0.04 * i * (1 + c + k) + std::sin(0.29 * i));
        });
        engine.getSampleMemory().setParaPath(pad, WaveRAM2_c::layerPara(0, WaveRAM2_c::Filename),
                                             Tool::Disk::Path_c(path.c_str()));
        VandrelGloIns_c& set = engine.getInsSet();
        notestest::change(engine, set, pad, G::pVoices, FullVoices);
        notestest::change(engine, set, pad, G::pFilOn, setup.filterOn);
        notestest::change(engine, set, pad, G::pFilterType, setup.filterType);
        notestest::change(engine, set, pad, G::pHumanOnOff, setup.humOn);
    }
    VandrelGloIns_c& set = engine.getInsSet();
    notestest::change(engine, set, LatePad, G::effType(0), G::EffDelay);
    notestest::change(engine, set, LatePad, G::effOn(0), 1);
    engine.setVoicesAhead(ahead);
    run.channels.resize(static_cast<size_t>(rig.channelCount));
    for (int block = 0; block < RunBlocks; ++block) {
        if (block == 0)
            rig.noteOn(0, FirstPadKey + LatePad, 110);
        // Two pads' notes a block: a block's events stay well within the
        // engine's queue.
        if (block == NotesBlock || block == NotesBlock + 1)
            for (int p = 2 * (block - NotesBlock); p < 2 * (block - NotesBlock) + 2; ++p)
                for (int n = 0; n < NotesEach; ++n)
                    rig.noteOn(0, FirstPadKey + p, 60 + (n * 7 + p * 13) % 60, (n * 11 + p * 3) % EngineRig::Block);
        const size_t voicesBefore = notestest::voicesInUse(engine).size();
        const int64_t aheadBefore = engine.getBlocksAhead();
        const bool lateAwake = !engine.getChannel(LatePad).isAtRest();
        rig.render();
        if (voicesBefore == size_t(Vandrel_c::Voices) && lateAwake &&
            engine.getBlocksAhead() - aheadBefore == HoldingPads + 1)
            ++run.fullBlocksWithLatePad;
        for (int c = 0; c < rig.channelCount; ++c) {
            const auto& ch = rig.channels[static_cast<size_t>(c)];
            run.channels[static_cast<size_t>(c)].insert(run.channels[static_cast<size_t>(c)].end(), ch.begin(),
                                                        ch.begin() + EngineRig::Block);
        }
        run.voices.push_back(notestest::voicesInUse(engine));
    }
    return run;
}

TEST(VoiceGroupFullPool, APadAwakeAfterEverySlotIsTakenEndsNoVoiceAndTheVoicesEndAsAtTheirTurns) {
    qdvtest::TempDir dir;
    playFullPool(false, dir);
    const uint64_t start = Random_c::position();
    auto playFromStart = [&](bool ahead) {
        Random_c::rewind(start);
        drum::seedNoteRandom(12345);
        return playFullPool(ahead, dir);
    };
    const FullPoolRun_t atTurns = playFromStart(false);
    const FullPoolRun_t ahead = playFromStart(true);
    EXPECT_GT(ahead.fullBlocksWithLatePad, 0) << "a block ahead has every slot taken before the awake pad";
    EXPECT_EQ(atTurns.fullBlocksWithLatePad, 0);
    ASSERT_EQ(ahead.channels.size(), atTurns.channels.size());
    float peak = 0.0f;
    for (size_t c = 0; c < ahead.channels.size(); ++c) {
        EXPECT_LE(qdvtest::largestDifference(ahead.channels[c], atTurns.channels[c]), qdvtest::FastKernelTolerance)
            << "channel " << c;
        for (const float x : ahead.channels[c])
            peak = std::max(peak, std::fabs(x));
    }
    EXPECT_GT(peak, 0.05f) << "the pads sound";
    // The voices end in the same blocks: pad 2's once their filters fall
    // silent, the long layers' not before their time.
    ASSERT_EQ(ahead.voices.size(), atTurns.voices.size());
    for (size_t b = 0; b < ahead.voices.size(); ++b)
        EXPECT_EQ(ahead.voices[b], atTurns.voices[b]) << "block " << b;
    const auto onPad = [](const std::vector<notestest::Voice_t>& voices, int pad) {
        return std::count_if(voices.begin(), voices.end(),
                             [pad](const notestest::Voice_t& v) { return v.instrument == pad; });
    };
    EXPECT_EQ(onPad(ahead.voices.back(), 2), 0) << "the ringing filters fell silent and ended their voices";
    EXPECT_EQ(onPad(ahead.voices.back(), 0), 16) << "the long layers still sound";
}

} // namespace
