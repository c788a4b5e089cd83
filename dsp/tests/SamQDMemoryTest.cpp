// The sample player playing from the real sample memory: files loaded into
// layers, the note's delay, volume and velocity cross-fade as sound, and a
// second note on the same layer leaving a sounding voice alone.

#include "dsp/tests/SampleLayersDouble.h"
#include "samples/WaveRAM2_c.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/SoundCheck.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dsptest;
using W = WaveRAM2_c;

namespace {

// Frames is the length of every test file, so a sounding note without delay ends 2000 frames after
// it starts.
constexpr int Frames = 2000;
constexpr int Block = 256;

class PlayerFromMemory : public ::testing::Test {
protected:
    qdvtest::TempDir dir;
    sampletest::Memory m;
    std::string level = dir.file("level.wav");

    void SetUp() override {
        // A constant 0.5: loaded and normalised, every frame is 1.0.
        sampletest::writeWav(level, Frames, 1, 44100, [](int, int) { return 0.5; });
    }
    // Turns the memory's volume steps into a gain factor; gainOf(-30) comes to about 0.5, which
    // matches the -6 dB noted in the first test.
    static float gainOf(int steps) { return static_cast<float>(std::pow(1.0233738422393799, steps)); }
};

TEST_F(PlayerFromMemory, PlaysTheLoadedLayerAfterItsDelayAtItsVolumeToItsEnd) {
    m.load(0, 0, level);
    m.set(0, 0, W::Volume, -30);  // -6 dB
    m.set(0, 0, W::Delay, 100);   // 10 ms = 441 frames
    Player p(*m.ram);
    p.start(0, Note_c(60, 100));
    const std::vector<float> left = p.untilEnd(Block);
    // The render must cover the 441 silent frames of the delay plus the whole 2000-frame file.
    ASSERT_GE(left.size(), static_cast<size_t>(441 + Frames));
    EXPECT_EQ(qdvtest::firstSound(left, 0, static_cast<int64_t>(left.size())), 441);
    EXPECT_NEAR(left[441 + 10], gainOf(-30), 1e-5f);
    EXPECT_NEAR(left[441 + Frames - 2], gainOf(-30), 1e-5f);
    // Everything after 441 + 2000 frames is silent, so the layer plays once and stops.
    EXPECT_LT(qdvtest::peakOf(left, 441 + Frames, static_cast<int64_t>(left.size())), 1e-6f);
}

TEST_F(PlayerFromMemory, ANewNoteOnTheLayerLeavesTheSoundingVoiceAlone) {
    m.load(0, 0, level);
    Player first(*m.ram);
    first.start(0, Note_c(60, 100));
    std::vector<float> a;
    first.block(Block, &a);
    EXPECT_NEAR(a[Block - 1], 1.0f, 1e-6f);

    m.set(0, 0, W::Volume, -241);  // silence for notes from now on
    m.set(0, 0, W::Delay, 500);
    Player second(*m.ram);
    second.start(0, Note_c(60, 100));
    std::vector<float> b;
    second.block(Block, &b);
    // This block is silent from the delay alone: 500 delay units at 441 frames per 100 are 2205
    // frames, far beyond one block of 256.
    EXPECT_LT(qdvtest::peakOf(b, 0, Block), 1e-9f);

    a.clear();
    first.block(Block, &a);
    EXPECT_NEAR(a[0], 1.0f, 1e-6f) << "the first voice kept its gain";
    EXPECT_NEAR(a[Block - 1], 1.0f, 1e-6f) << "and did not wait for the new delay";
}

// Layer 0 takes velocities up to 80 and layer 1 from 60 upward. Velocities 60 and 70 hit both
// layers, 30 hits only layer 0 and 100 only layer 1. Both files normalise to 1.0, so every case
// expects 1.0.
TEST_F(PlayerFromMemory, OverlappingVelocityZonesSumToTheLayersLevel) {
    const std::string other = dir.file("other.wav");
    sampletest::writeWav(other, Frames, 1, 44100, [](int, int) { return 0.25; });
    m.load(0, 0, level);
    m.load(0, 1, other);
    m.set(0, 0, W::VeloHi, 80);
    m.set(0, 1, W::VeloLo, 60);
    struct Case {
        int velocity;
        float level;
    } const cases[] = {{70, 1.0f}, {60, 1.0f}, {30, 1.0f}, {100, 1.0f}};
    for (const Case& c : cases) {
        // Each case gets a fresh player, so no voice carries over from the previous velocity.
        Player p(*m.ram);
        p.start(0, Note_c(60, c.velocity));
        std::vector<float> left;
        p.block(Block, &left);
        EXPECT_NEAR(left[Block / 2], c.level, 1e-5f) << c.velocity;
    }
}

} // namespace
