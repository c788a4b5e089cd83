// The stage bases: the tail after the input falls silent, restarts, bypass,
// the modulation inputs and the amplitude-and-pan spreading of a mono voice.

#include "dsp/VariatorInst_c.h"
#include "dsp/VariatorTone_c.h"
#include "dsp/tests/StageTestSupport.h"

#include <gtest/gtest.h>

using namespace dsptest;

namespace {

// A stage that writes a constant 1.0 into its output for every frame it
// renders, so the rendered frames show up as sound.
class ConstantStage : public VariatorBase_c {
public:
    using VariatorBase_c::render;
    void render(int frames) override {
        float* p = nullptr;
        if (outBuf1->wantWriteMono(&p, false)) {
            for (int i = 0; i < frames; ++i)
                p[i] += 1.0f;
            outBuf1->doneWriteMono();
        }
    }
    void startRender() override {
        VariatorBase_c::startRender();
        ++starts;
    }
    int starts = 0;
};

struct Tail : ::testing::Test {
    static constexpr int Block = 512;
    Buffer in{1, Block};
    Buffer out{1, Block};
    ConstantStage stage;
    std::vector<float> loud = std::vector<float>(Block, 0.5f);

    void SetUp() override {
        stage.setSampleRate(44100.0f);
        stage.setInBuf(&in);
        stage.setOutBufFixed(&out, nullptr);
    }
    // One block; the input sounds or not. Returns the frames of sound the
    // stage wrote.
    int block(bool sounding) {
        in.prepCycle(Block);
        out.prepCycle(Block);
        if (sounding)
            in.writeMono(loud.data(), Block);
        stage.renderII(Block);
        if (out.getWriteState() == InBuffer2_c::WriteNone)
            return 0;
        int frames = 0;
        for (float x : out.channel(0, Block))
            frames += x == 1.0f ? 1 : 0;
        return frames;
    }
    // Frames written in the silent blocks after the input stops, and the
    // number of silent blocks that wrote anything.
    std::pair<int, int> silence(int blocks) {
        int frames = 0;
        int rendering = 0;
        for (int b = 0; b < blocks; ++b) {
            const int f = block(false);
            frames += f;
            rendering += f > 0 ? 1 : 0;
        }
        return {frames, rendering};
    }
};

TEST_F(Tail, RendersNineBlocksOfATenthOfASecondAfterTheInputFallsSilentThenNothing) {
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ(block(true), Block);
    EXPECT_EQ(stage.starts, 1);
    // 0.1 s at 44,100 Hz is 4,410 frames: nine blocks of 512 cover it.
    std::vector<int> perBlock;
    for (int b = 0; b < 12; ++b)
        perBlock.push_back(block(false));
    const std::vector<int> expected = {Block, Block, Block, Block, Block, Block, Block, Block, Block, 0, 0, 0};
    EXPECT_EQ(perBlock, expected);
    EXPECT_LE(stage.getTail(), 0);
}

TEST_F(Tail, InputReturningDuringTheTailDoesNotRestartAndTheTailStartsAgainFromFull) {
    block(true);
    silence(4);
    EXPECT_EQ(block(true), Block);
    EXPECT_EQ(stage.starts, 1) << "a stage still in its tail is not restarted";
    EXPECT_EQ(silence(20), std::make_pair(9 * Block, 9));
    // Fully stopped: the next sound starts the stage afresh.
    block(true);
    EXPECT_EQ(stage.starts, 2);
}

TEST(TailBlocks, EveryBlockLengthRendersTheBlocksThatCoverATenthOfASecond) {
    // 4,410 frames at 44,100 Hz, counted from the first silent block: the
    // stage renders ceil(4410 / n) more blocks of n frames, whatever n.
    for (const int n : {1, 32, 64, 100, 256, 441, 1000, 4410, 4411}) {
        Buffer in(1, n);
        Buffer out(1, n);
        ConstantStage stage;
        stage.setSampleRate(44100.0f);
        stage.setInBuf(&in);
        stage.setOutBufFixed(&out, nullptr);
        const std::vector<float> loud(static_cast<size_t>(n), 0.5f);
        auto block = [&](bool sounding) {
            in.prepCycle(n);
            out.prepCycle(n);
            if (sounding)
                in.writeMono(loud.data(), n);
            stage.renderII(n);
            return out.getWriteState() != InBuffer2_c::WriteNone;
        };
        block(true);
        int rendered = 0;
        for (int b = 0; b < 4410 / n + 10; ++b)
            rendered += block(false) ? 1 : 0;
        EXPECT_EQ(rendered, (4410 + n - 1) / n) << "blocks of " << n;
    }
}

TEST_F(Tail, TailFollowsTheSampleRateAndANeverSoundingInputRendersNothing) {
    EXPECT_EQ(silence(5), std::make_pair(0, 0));
    stage.setSampleRate(96000.0f);
    block(true);
    // 9,600 frames: 18 blocks and 384 frames, so 19 blocks.
    EXPECT_EQ(silence(30).second, 19);
}

TEST_F(Tail, RenderIIWithoutAnInputBufferDoesNothing) {
    stage.setInBuf(nullptr);
    out.prepCycle(Block);
    stage.renderII(Block);
    EXPECT_EQ(out.getWriteState(), InBuffer2_c::WriteNone);
    EXPECT_EQ(stage.starts, 0);
}

TEST(Bypass, PassesASoundingInputUnchangedAndLeavesTheOutputAloneForSilence) {
    Buffer in(2, 64);
    Buffer out(2, 64);
    VariatorBase_c stage;
    stage.setInBuf(&in);
    stage.setOutBufFixed(&out, nullptr);
    in.prepCycle(64);
    out.prepCycle(64);
    stage.bypass(64);
    EXPECT_EQ(out.getWriteState(), InBuffer2_c::WriteNone);

    const auto left = sine(1000.0, 44100.0, 64);
    const auto right = sine(300.0, 44100.0, 64, 0.5f);
    in.writeStereo(left.data(), right.data(), 64);
    stage.bypass(64);
    EXPECT_EQ(out.channel(0, 64), left);
    EXPECT_EQ(out.channel(1, 64), right);
}

TEST(ModSampleSlots, OnlySlotsZeroToThreeBind) {
    VariatorInst_c stage;
    float samples[8] = {};
    for (int slot : {-1, 4, 100})
        stage.setModSampleAdr(slot, samples);
    for (int slot = 0; slot < VariatorInst_c::ModSampleSlots; ++slot)
        EXPECT_EQ(stage.getModSampleAdr(slot), nullptr);
    stage.setModSampleAdr(3, samples);
    EXPECT_EQ(stage.getModSampleAdr(3), samples);
}

// Dry and wet reach the output summed, added or stored.
TEST(DryWet, AddsOrReplacesTheSumOfDryAndWet) {
    VariatorInst_c stage;
    float out[2] = {1.0f, 1.0f};
    float* p = out;
    stage.writeOutDW(p, 0.25f, 0.5f);
    stage.writeOutDWR(p, 0.25f, 0.5f);
    EXPECT_EQ(p, out + 2);
    EXPECT_FLOAT_EQ(out[0], 1.75f);
    EXPECT_FLOAT_EQ(out[1], 0.75f);
}

class SpreadStage : public VariatorTone_c {
public:
    using VariatorTone_c::renderAmpPanCore;
};

struct AmpPanCase {
    float pan;        // the pan stream value
    float left, right;  // settled gains relative to the amplitude
};

class AmpPan : public ::testing::TestWithParam<AmpPanCase> {};

TEST_P(AmpPan, SettledChannelsFollowThePanStreamAtTheAmplitude) {
    const AmpPanCase c = GetParam();
    constexpr int Block = 256;
    constexpr float Amplitude = 0.5f;
    Buffer in(1, Block);
    Buffer out(2, Block);
    SpreadStage stage;
    stage.setInBuf(&in);
    stage.setOutBufFixed(&out, nullptr);
    std::vector<float> amplitude(Block / 8, Amplitude);
    std::vector<float> pan(Block / 8, c.pan);
    std::vector<float> ones(Block, 1.0f);
    float ampState = 0.0f;
    float panState = 1.0f;
    std::vector<float> left, right;
    for (int b = 0; b < 8; ++b) {
        in.prepCycle(Block);
        out.prepCycle(Block);
        in.writeMono(ones.data(), Block);
        stage.renderAmpPanCore(Block, amplitude.data(), pan.data(), ampState, panState);
        left = out.channel(0, Block);
        right = out.channel(1, Block);
    }
    EXPECT_NEAR(left.back(), Amplitude * c.left, 1e-4);
    EXPECT_NEAR(right.back(), Amplitude * c.right, 1e-5);
    EXPECT_FLOAT_EQ(ampState, Amplitude);
}

INSTANTIATE_TEST_SUITE_P(Stages, AmpPan,
                         ::testing::Values(AmpPanCase{0.0f, 1.0f, 1.0f}, AmpPanCase{-1.0f, 1.99999f, 0.00001f},
                                           AmpPanCase{1.0f, 0.00001f, 1.99999f},
                                           AmpPanCase{0.5f, 0.5f, 1.5f}));

TEST(AmpPanRamp, ThePanGlidesAQuarterOfTheWayToItsTargetEveryEightFrames) {
    // panState = (p + 1) x 0.25 + 0.75 x panState at every eighth frame:
    // from the centre (1) towards hard left (0) the state after k steps is
    // 0.75^k, which the second channel shows (input x amplitude x state).
    constexpr int Frames = 64;
    Buffer in(1, Frames);
    Buffer out(2, Frames);
    SpreadStage stage;
    stage.setInBuf(&in);
    stage.setOutBufFixed(&out, nullptr);
    std::vector<float> amplitude(Frames / 8, 1.0f);
    std::vector<float> pan(Frames / 8, -1.0f);
    std::vector<float> ones(Frames, 1.0f);
    float ampState = 1.0f;
    float panState = 1.0f;
    in.prepCycle(Frames);
    out.prepCycle(Frames);
    in.writeMono(ones.data(), Frames);
    stage.renderAmpPanCore(Frames, amplitude.data(), pan.data(), ampState, panState);
    const auto left = out.channel(0, Frames);
    const auto right = out.channel(1, Frames);
    for (int i = 0; i < Frames; ++i) {
        const double state = std::pow(0.75, i / 8 + 1);
        EXPECT_NEAR(right[i], state, 1e-6) << "frame " << i;
        EXPECT_NEAR(left[i], 2.0 - state, 1e-6) << "frame " << i;
    }
    EXPECT_NEAR(panState, std::pow(0.75, Frames / 8), 1e-6);
}

TEST(AmpPanRamp, LevelGlidesLinearlyToTheStreamWithinEightFrames) {
    Buffer in(1, 16);
    Buffer out(2, 16);
    SpreadStage stage;
    stage.setInBuf(&in);
    stage.setOutBufFixed(&out, nullptr);
    float amplitude[2] = {1.0f, 1.0f};
    float pan[2] = {0.0f, 0.0f};
    std::vector<float> ones(16, 1.0f);
    float ampState = 0.0f;
    float panState = 1.0f;
    in.prepCycle(16);
    out.prepCycle(16);
    in.writeMono(ones.data(), 16);
    stage.renderAmpPanCore(16, amplitude, pan, ampState, panState);
    const auto left = out.channel(0, 16);
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(left[i], 0.125f * static_cast<float>(i + 1)) << "frame " << i;
    EXPECT_FLOAT_EQ(left[15], 1.0f);
}

} // namespace
