// The insert compressors of channels whose voices render ahead of the
// instruments' turns have their envelopes worked out together before the
// turns: the engine sounds as when every channel's compressor follows its
// own input at its turn (within -110 dBFS: the envelope's steps round
// apart), and only a compressor that takes the voices' sums first, with a
// ratio other than 1, takes an envelope worked out ahead.

#include "dsp/Compressor_c.h"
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
#include <string>
#include <vector>

using enginetest::EngineRig;
using G = VandrelGloIns_c;

namespace {

constexpr int FirstPadKey = 35;
constexpr int Pads = 6;
constexpr int NoteBlocks = 200;
constexpr int Blocks = 260;

// Per pad: the compressor's ratio (hundredths; 100 is 1:1), whether the
// equaliser runs before it, the filter, and a note every so many blocks.
struct PadSetup_t {
    int ratio;
    int eqOn;
    int filterOn;
    int every;
};
// Pads 0, 1, 4 and 5 take their envelopes ahead; pad 2 (1:1) runs no
// follower, and pad 3's equaliser takes the sums first.
constexpr PadSetup_t Setups[Pads] = {{400, 0, 1, 3}, {600, 0, 0, 4}, {100, 0, 1, 5},
                                     {400, 1, 1, 4}, {300, 0, 1, 7}, {400, 0, 0, 6}};

struct Run_t {
    std::vector<std::vector<float>> channels;
    int64_t taken[Pads] = {};
    int64_t blocksAhead = 0;
};

Run_t play(bool ahead, const qdvtest::TempDir& dir) {
    Run_t run;
    EngineRig rig;
    Vandrel_c& engine = *rig.engine;
    for (int p = 0; p < Pads; ++p) {
        const std::string path = dir.file("layer" + std::to_string(p) + ".wav");
        sampletest::writeWav(path, 11000, 2, 44100, [&](int c, int i) {
            const double decay = std::exp(-5.0 * i / 11000.0);
            return 0.9 * decay * std::sin(0.03 * i * (1 + c + p) + std::sin(0.21 * i));
        });
        engine.getSampleMemory().setParaPath(p, WaveRAM2_c::layerPara(0, WaveRAM2_c::Filename),
                                             Tool::Disk::Path_c(path.c_str()));
        const PadSetup_t& s = Setups[p];
        VandrelGloIns_c& set = engine.getInsSet();
        notestest::change(engine, set, p, G::pFilOn, s.filterOn);
        notestest::change(engine, set, p, G::pEQOn, s.eqOn);
        notestest::change(engine, set, p, G::effType(0), G::EffCompressor);
        notestest::change(engine, set, p, G::effOn(0), 1);
        VariatorInst_c* insert = engine.getChannel(p).getEffect(0, G::EffCompressor);
        notestest::change(engine, *insert, p, Compressor_c::ParaRatio, s.ratio);
        notestest::change(engine, *insert, p, Compressor_c::ParaThreshold, -200);
    }
    engine.setVoicesAhead(ahead);
    run.channels.resize(static_cast<size_t>(rig.channelCount));
    for (int block = 0; block < Blocks; ++block) {
        for (int p = 0; block < NoteBlocks && p < Pads; ++p)
            if (block % Setups[p].every == 0)
                rig.noteOn(0, FirstPadKey + p, 40 + (block * 29 + p * 13) % 88, (block * 53 + p * 29) % EngineRig::Block);
        rig.render();
        for (int c = 0; c < rig.channelCount; ++c) {
            const auto& ch = rig.channels[static_cast<size_t>(c)];
            run.channels[static_cast<size_t>(c)].insert(run.channels[static_cast<size_t>(c)].end(), ch.begin(),
                                                        ch.begin() + EngineRig::Block);
        }
    }
    for (int p = 0; p < Pads; ++p)
        run.taken[p] =
            static_cast<Compressor_c*>(engine.getChannel(p).getEffect(0, G::EffCompressor))->getAheadTaken();
    run.blocksAhead = engine.getBlocksAhead();
    return run;
}

TEST(CompressorsAhead, ChannelsSoundAsWhenEachCompressorFollowsItsInputAtItsTurn) {
    if (!WideLanes::active())
        GTEST_SKIP() << "no AVX2 on this processor";
    qdvtest::TempDir dir;
    // The runs draw the same random numbers: a first run fills the
    // process's tables, which draw only once.
    play(false, dir);
    const uint64_t start = Random_c::position();
    auto playFromStart = [&](bool ahead) {
        Random_c::rewind(start);
        drum::seedNoteRandom(12345);
        return play(ahead, dir);
    };
    const Run_t atTurns = playFromStart(false);
    const Run_t ahead = playFromStart(true);
    ASSERT_EQ(ahead.channels.size(), atTurns.channels.size());
    float peak = 0.0f;
    for (size_t c = 0; c < ahead.channels.size(); ++c) {
        EXPECT_LE(qdvtest::largestDifference(ahead.channels[c], atTurns.channels[c]), qdvtest::FastKernelTolerance)
            << "channel " << c;
        for (const float x : atTurns.channels[c])
            peak = std::max(peak, std::fabs(x));
    }
    EXPECT_GT(peak, 0.05f) << "the pads sound";
    EXPECT_GT(ahead.blocksAhead, 400) << "most blocks render the voices ahead";
    for (int p = 0; p < Pads; ++p) {
        EXPECT_EQ(atTurns.taken[p], 0) << "pad " << p;
        if (Setups[p].ratio == 100 || Setups[p].eqOn != 0)
            EXPECT_EQ(ahead.taken[p], 0) << "pad " << p;
        else
            // About 105 of the pad's blocks render ahead while it sounds
            // (the blocks without notes).
            EXPECT_GT(ahead.taken[p], 80) << "pad " << p << " takes its envelope ahead in the blocks ahead";
    }
}

} // namespace
