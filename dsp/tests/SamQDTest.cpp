// The sample player measured as sound: where a delayed layer starts, the
// play rate from the sample rate and the pitch stream, interpolation, how
// many layers sound, slice fades, and the end of a layer.

#include "dsp/tests/SampleLayersDouble.h"
#include "tests/support/SoundCheck.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dsptest;

namespace {

TEST(SamplePlayer, ADelayOfAThousandFramesInBlocksOf512StartsFourHundredEightyEightIntoTheSecond) {
    LayerMemory memory;
    memory.constant(4000, 1.0f).delay = 1000;
    Player p(memory);
    p.start();
    std::vector<float> left;
    EXPECT_TRUE(p.block(512, &left)) << "a waiting layer keeps the note alive";
    EXPECT_EQ(p.out.getWriteState(), InBuffer2_c::WriteDone) << "the waiting block counts as written";
    EXPECT_TRUE(p.block(512, &left));
    EXPECT_EQ(qdvtest::firstSound(left, 0, 1024), 512 + 488);
    EXPECT_FLOAT_EQ(left[512 + 488], 1.0f);
    EXPECT_FLOAT_EQ(left[1023], 1.0f);
}

TEST(SamplePlayer, A48kSampleAt44kAdvances1088ThousandthsAFrameAndLastsItsDuration) {
    LayerMemory memory;
    // One second of a 1 kHz tone at 48 kHz.
    memory.add(48000, 48000, 1, [](int, int i) { return static_cast<float>(std::sin(2.0 * Pi * 1000.0 * i / 48000.0)); });
    Player p(memory);
    p.start();
    p.block(256);
    EXPECT_NEAR(p.player.getPosition(0) / 256.0, 1.0884, 1e-4);
    p.start();
    const auto left = p.untilEnd(256);
    // One second long at the output rate too, give or take a frame.
    int last = 0;
    for (int i = 0; i < static_cast<int>(left.size()); ++i)
        if (std::fabs(left[i]) > 1e-6f)
            last = i;
    EXPECT_NEAR(last + 1, 44100, 2);
    EXPECT_NEAR(qdvtest::frequencyOf(left, 0, 44100, 44100.0), 1000.0, 2.0);
}

struct PitchCase {
    float stream;
    double tone;   // of the layer, Hz at 44.1 kHz
    double ratio;  // played frequency / tone
};

class Pitch : public ::testing::TestWithParam<PitchCase> {};

TEST_P(Pitch, ThePitchStreamSpansFourOctavesEachWay) {
    const PitchCase c = GetParam();
    LayerMemory memory;
    memory.add(441000, 44100, 1,
               [&](int, int i) { return static_cast<float>(std::sin(2.0 * Pi * c.tone * i / 44100.0)); });
    Player p(memory);
    std::fill(p.pitch.begin(), p.pitch.end(), c.stream);
    p.start();
    std::vector<float> left;
    for (int b = 0; b < 40; ++b)
        p.block(256, &left);
    EXPECT_NEAR(qdvtest::frequencyOf(left, 0, 10240, 44100.0) / c.tone, c.ratio, c.ratio * 0.01);
    EXPECT_NEAR(SamQD_c::pitchStep(c.stream, 1.0), c.ratio, c.ratio * 0.005);
}

INSTANTIATE_TEST_SUITE_P(SamplePlayer, Pitch,
                         ::testing::Values(PitchCase{1.0f, 100.0, 15.90}, PitchCase{-1.0f, 4000.0, 0.0621},
                                           PitchCase{0.0f, 1000.0, 1.0}, PitchCase{0.25f, 1000.0, 2.0},
                                           // Beyond the range the stream is clamped.
                                           PitchCase{3.0f, 100.0, 15.90}));

TEST(SamplePlayer, InterpolatesLinearlyBetweenFrames) {
    LayerMemory memory;
    memory.add(64, 22050, 1, [](int, int i) { return static_cast<float>(i); });
    Player p(memory);
    p.start();
    std::vector<float> left;
    p.block(16, &left);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(left[i], 0.5f * i) << "frame " << i;
}

TEST(SamplePlayer, FiveMatchingLayersPlayTheFirstFourInTheMemorysOrder) {
    LayerMemory memory;
    for (float level : {1.0f, 2.0f, 4.0f, 8.0f, 16.0f})
        memory.constant(1000, level);
    // A layer outside the note's zone does not count.
    memory.layers.front().sample->zoneHi = 59;
    Player p(memory);
    p.start();
    EXPECT_EQ(p.player.getLayerCount(), 4);
    std::vector<float> left;
    p.block(64, &left);
    EXPECT_FLOAT_EQ(left[10], 2.0f + 4.0f + 8.0f + 16.0f);
    p.start(0, Note_c(59, 100));
    left.clear();
    p.block(64, &left);
    EXPECT_FLOAT_EQ(left[10], 1.0f + 2.0f + 4.0f + 8.0f);
}

TEST(SamplePlayer, GainAndStereoLayersMixIntoAStereoOutput) {
    LayerMemory memory;
    memory.add(1000, 44100, 2, [](int c, int) { return c == 0 ? 0.5f : -0.25f; }).gain = 2.0f;
    memory.constant(1000, 0.125f);
    Player p(memory);
    p.start();
    EXPECT_TRUE(p.player.hasStereoLayers());
    EXPECT_TRUE(p.player.hasMonoLayers());
    std::vector<float> left, right;
    p.block(64, &left, &right);
    EXPECT_FLOAT_EQ(left[20], 1.0f + 0.125f);
    EXPECT_FLOAT_EQ(right[20], -0.5f + 0.125f);
}

TEST(SamplePlayer, LoopSlicesFadeOverTheirLast200FramesAndPadsPlayToTheirEnd) {
    for (int instrument : {0, 50, 51, 59}) {
        LayerMemory memory;
        memory.constant(2000, 1.0f);
        Player p(memory);
        p.start(instrument);
        const auto left = p.untilEnd(256);
        const bool slice = instrument >= SamQD_c::FirstSliceInstrument;
        EXPECT_EQ(p.player.isFading(), slice);
        EXPECT_FLOAT_EQ(left[1790], 1.0f) << instrument;
        EXPECT_EQ(qdvtest::firstSound(left, 2000, static_cast<int64_t>(left.size())), -1);
        if (slice) {
            // The factor shrinks by 0.9996 each frame past end - 200 and the
            // level by the factor: k frames in, 0.9996^(k (k + 1) / 2),
            // about -70 dB at the end.
            EXPECT_FLOAT_EQ(left[1800], 1.0f) << instrument;
            EXPECT_NEAR(left[1850], std::pow(0.9996, 50 * 51 / 2), 1e-4) << instrument;
            EXPECT_LT(left[1999], 0.001f) << instrument;
        } else {
            EXPECT_FLOAT_EQ(left[1999], 1.0f) << instrument;
        }
    }
}

TEST(SamplePlayer, PlaysFromStartToEndOnceAndAnEndBeyondTheDataStopsAtTheLastFrame) {
    LayerMemory memory;
    auto& layer = memory.add(1000, 44100, 1, [](int, int i) { return static_cast<float>(i + 1); });
    layer.sample->setStart(100);
    layer.sample->setEnd(300);
    Player p(memory);
    p.start();
    auto left = p.untilEnd(128);
    EXPECT_FLOAT_EQ(left[0], 101.0f);
    EXPECT_FLOAT_EQ(left[199], 300.0f);
    EXPECT_EQ(qdvtest::firstSound(left, 200, static_cast<int64_t>(left.size())), -1);

    // An end frame far past the data plays the data and stops.
    layer.sample->end = 1000000;
    layer.sample->start = 0;
    p.start();
    left = p.untilEnd(256);
    EXPECT_FLOAT_EQ(left[999], 1000.0f);
    EXPECT_EQ(qdvtest::firstSound(left, 1000, static_cast<int64_t>(left.size())), -1);
    EXPECT_LE(left.size(), 1024u);
}

TEST(SamplePlayer, EachNoteKeepsTheLayerValuesItStartedWith) {
    LayerMemory memory;
    auto& layer = memory.constant(4000, 1.0f);
    layer.delay = 100;
    Player first(memory);
    Player second(memory);
    first.start();
    // A later note sets other per-note values into the same layer.
    layer.gain = 0.25f;
    layer.delay = 0;
    second.start();
    std::vector<float> a, b;
    first.block(256, &a);
    second.block(256, &b);
    EXPECT_EQ(qdvtest::firstSound(a, 0, 256), 100);
    EXPECT_FLOAT_EQ(a[200], 1.0f);
    EXPECT_FLOAT_EQ(b[0], 0.25f);
}

TEST(SamplePlayer, NothingPlaysWithoutLayersDataOrMemory) {
    LayerMemory memory;
    Player p(memory);
    p.start();
    EXPECT_FALSE(p.block(256));
    EXPECT_EQ(p.out.getWriteState(), InBuffer2_c::WriteNone);

    // A layer whose data was freed after the note started.
    auto& layer = memory.constant(1000, 1.0f);
    p.start();
    layer.sample->freeSample();
    EXPECT_FALSE(p.block(256));

    // A layer without a sample rate does not play (it would never move on).
    auto& rateless = memory.constant(1000, 1.0f);
    rateless.sample->sampleRate = 0;
    layer.sample->zoneHi = 0;
    p.start();
    EXPECT_EQ(p.player.getLayerCount(), 1);
    EXPECT_FALSE(p.block(256));

    // A player without a memory ignores notes.
    SamQD_c bare;
    ParaSet_c* shared = nullptr;
    bare.getParaSetPtr(&shared, 4);
    bare.setSampleRate(44100.0f);
    bare.prepProc(0, Note_c(60, 100), false);
    EXPECT_FALSE(bare.render(false, 256));
}

} // namespace
