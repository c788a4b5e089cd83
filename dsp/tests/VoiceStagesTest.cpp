// The voice stages measured as sound: the crusher's levels, the drive's
// curve, the pan law and level glide of the pan stage, and the humaniser.

#include "dsp/Crush_c.h"
#include "dsp/DistSimp2_c.h"
#include "dsp/PanVol_c.h"
#include "dsp/PhaHum_c.h"
#include "dsp/Random_c.h"
#include "dsp/tests/StageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

using namespace dsptest;

namespace {

// Every render call handles at most this many frames: inPlace cuts signals into pieces of this
// size, and most buffers are created with this capacity.
constexpr int Block = 256;
constexpr float Rate = 48000.0f;

// A stage with its parameter set, serving instrument 0.
template <class Stage>
struct Staged {
    Stage stage;
    ParaSet_c* shared = nullptr;
    // Each Staged fetches its parameter set and sets the 48 kHz test rate on construction, so that
    // set() and start() can be called straight away.
    Staged() {
        stage.getParaSetPtr(&shared, 2);
        stage.setSampleRate(Rate);
    }
    // Values are written in their stored integer form into instrument 0's row; for example, a
    // resolution of 400 is read as 4 bits in the crusher cases.
    void set(int parameter, int value) { stage.getParaSet()->setParaVal(0, parameter, value); }
    // The third argument to prepProc is `reused`; the pan stage tests show that true keeps the
    // current level (getAmp stays 1) and false restarts it at 0.
    void start(bool reused = false) { stage.prepProc(0, Note_c(60, 100), reused); }
};

// Runs a signal through an in-place stage on one buffer, block by block.
template <class Stage>
std::vector<float> inPlace(Stage& stage, const std::vector<float>& x) {
    // A single one-channel buffer serves as both the input and the output, so the stage overwrites
    // each block where it stands.
    Buffer buffer(1, Block);
    stage.setInBuf(&buffer);
    stage.setOutBufFixed(&buffer, nullptr);
    std::vector<float> y;
    for (size_t at = 0; at < x.size(); at += Block) {
        // The last block may be short: a 300-sample signal is rendered as 256 frames and then 44.
        const int n = static_cast<int>(std::min<size_t>(Block, x.size() - at));
        // The buffer is prepared for this cycle's length before the block is written into it and
        // rendered.
        buffer.prepCycle(n);
        buffer.writeMono(x.data() + at, n);
        stage.render(n);
        const auto block = buffer.channel(0, n);
        y.insert(y.end(), block.begin(), block.end());
    }
    return y;
}

// ---------------------------------------------------------------------------
// Crusher

struct CrushCase {
    // The resolution is in hundredths of a bit, so 400 means 4 bits.
    int resolution;  // stored, 2 decimals
    float modulation;
    // In these cases, modulation adds ten bits per unit: 4 bits with 0.5 gives 9, and 2 bits with
    // -0.5 would give -3, which comes out at 1 bit.
    double bits;  // the resolution it crushes at
};

class Crusher : public ::testing::TestWithParam<CrushCase> {};

TEST_P(Crusher, ARampComesOutInTwoToTheBitsLevelsFromMinus0998To1) {
    const CrushCase c = GetParam();
    Staged<Crush_c> crush;
    crush.set(Crush_c::ParaResolution, c.resolution);
    crush.start();
    *crush.stage.getModVectorAdr(0) = c.modulation;
    // The ramp has 16384 samples, so even at 9 bits (512 levels) each level is hit by about 32
    // samples and shows up in the set.
    constexpr int N = 64 * Block;
    std::vector<float> ramp(N);
    for (int i = 0; i < N; ++i)
        ramp[i] = -1.0f + 2.0f * static_cast<float>(i) / (N - 1);
    const auto y = inPlace(crush.stage, ramp);
    // The distinct output values are collected in a set; its size is the number of levels, and its
    // first and last elements are the lowest and highest.
    const std::set<float> levels(y.begin(), y.end());
    // For example, 4 bits gives 16 levels.
    const double count = std::pow(2.0, c.bits);
    EXPECT_EQ(levels.size(), static_cast<size_t>(count));
    EXPECT_NEAR(*levels.begin(), -0.998, 1e-5);
    EXPECT_NEAR(*levels.rbegin(), 1.0, 1e-5);
    // Equal steps of 0.999 / q, q = (2^bits - 1) / 2.
    const double step = 0.999 / ((count - 1.0) * 0.5);
    // Worked example for 4 bits: q = 7.5, so the step is 0.999 / 7.5 = 0.1332, which also equals
    // 1.998 spread over 15 gaps.
    EXPECT_NEAR(*std::next(levels.begin()) - *levels.begin(), step, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Stages, Crusher,
                         ::testing::Values(CrushCase{100, 0.0f, 1.0}, CrushCase{400, 0.0f, 4.0},
                                           CrushCase{800, 0.0f, 8.0}, CrushCase{400, 0.5f, 9.0},
                                           // Clamped to 1 bit.
                                           CrushCase{200, -0.5f, 1.0}));

TEST(CrusherEdges, SixteenBitsLiftSilenceToAboutAThousandthAndStereoIsCrushedPerChannel) {
    Staged<Crush_c> crush;
    crush.set(Crush_c::ParaResolution, 1600);
    crush.start();
    const auto y = inPlace(crush.stage, std::vector<float>(Block, 0.0f));
    // A silent input does not stay at zero at 16 bits; the first sample is expected to come out
    // near 0.00101.
    EXPECT_NEAR(y[0], 0.00101, 1e-5);

    // At 1 bit there are two levels. The checks below show that negative samples go to -0.998 and
    // positive ones to 1.0, each channel on its own.
    crush.set(Crush_c::ParaResolution, 100);
    crush.start();
    Buffer buffer(2, Block);
    // Only the output buffer is replaced; the crusher writes both channels of this two-channel
    // buffer in place.
    crush.stage.setOutBufFixed(&buffer, nullptr);
    buffer.prepCycle(4);
    const float left[4] = {-0.5f, 0.5f, 0.1f, -0.1f};
    const float right[4] = {0.5f, -0.5f, -0.1f, 0.1f};
    buffer.writeStereo(left, right, 4);
    crush.stage.render(4);
    EXPECT_EQ(buffer.channel(0, 4), (std::vector<float>{-0.998f, 1.0f, 1.0f, -0.998f}));
    EXPECT_EQ(buffer.channel(1, 4), (std::vector<float>{1.0f, -0.998f, -0.998f, 1.0f}));
}

TEST(CrusherEdges, WithoutAParameterRowTheSoundIsUntouchedAndTheTopValueMeansOff) {
    // This stage never receives a parameter set, and its output must equal the sine exactly.
    Crush_c bare;
    const auto x = sine(440.0, Rate, Block, 0.8f);
    EXPECT_EQ(inPlace(bare, x), x);
    Staged<Crush_c> crush;
    crush.start();
    // A freshly started stage holds ResolutionOff as its stored resolution.
    EXPECT_EQ(crush.stage.getParaVal(0, Crush_c::ParaResolution), Crush_c::ResolutionOff);
    EXPECT_FLOAT_EQ(crush.stage.getModSampleDefault(0), 1.0f);
    EXPECT_FLOAT_EQ(crush.stage.getModSampleDefault(1), 0.0f);
}

// ---------------------------------------------------------------------------
// Drive

std::vector<float> driven(int intense, float modulation, const std::vector<float>& x) {
    // A new stage is built for each call, so results from different calls start in the same state
    // and can be compared for exact equality.
    Staged<DistSimp2_c> drive;
    // Intensity is stored in hundredths. The modulation test shows 25 + 0.25 acting like 50, and
    // any sum is limited to the range 0 to 1.
    drive.set(DistSimp2_c::ParaIntense, intense);
    drive.start();
    *drive.stage.getModVectorAdr(0) = modulation;
    return inPlace(drive.stage, x);
}

TEST(Drive, AtZeroTheSoundIsUnchanged) {
    const auto x = sine(1000.0, Rate, 4 * Block, 0.9f);
    // Intensity 0 must return the input bit for bit, not just approximately.
    EXPECT_EQ(driven(0, 0.0f, x), x);
}

TEST(Drive, AtFullIntensityASineBecomesNearlySquare) {
    // 1 kHz at 48 kHz: 48 frames a period; 96 periods.
    constexpr int N = 18 * Block;
    // 4608 frames hold 96 whole periods of 1 kHz, and whole numbers of periods of 2, 3 and 5 kHz
    // as well.
    const auto x = sine(1000.0, Rate, N, 0.9f);
    const auto y = driven(100, 0.0f, x);
    // The crest factor is the peak divided by the RMS level.
    const double crest = *std::max_element(y.begin(), y.end()) / rms(y);
    EXPECT_LT(crest, 1.1) << "a sine has 1.414, a square 1";
    const double fundamental = magnitudeAt(y, 1000.0, Rate, 0, 4608);
    // A square has odd harmonics at 1/3 and 1/5 of the fundamental and no
    // even ones.
    EXPECT_NEAR(magnitudeAt(y, 3000.0, Rate, 0, 4608) / fundamental, 1.0 / 3.0, 0.05);
    EXPECT_NEAR(magnitudeAt(y, 5000.0, Rate, 0, 4608) / fundamental, 1.0 / 5.0, 0.05);
    EXPECT_LT(magnitudeAt(y, 2000.0, Rate, 0, 4608) / fundamental, 1e-4);
    // A unit square wave has a fundamental of amplitude 4/π, about 1.273.
    EXPECT_NEAR(fundamental, 4.0 / dsptest::Pi, 0.05);
}

TEST(Drive, ModulationAddsToTheIntensityWithinZeroToOne) {
    const auto x = sine(700.0, Rate, Block, 0.7f);
    EXPECT_EQ(driven(25, 0.25f, x), driven(50, 0.0f, x));
    // 50 plus 200 exceeds 100 and is held at full intensity; 50 minus 200 is held at zero, which
    // leaves the input unchanged.
    EXPECT_EQ(driven(50, 2.0f, x), driven(100, 0.0f, x));
    EXPECT_EQ(driven(50, -2.0f, x), x);
}

TEST(Drive, IntoAnotherBufferTheResultIsAddedAndASilentInputIsSkipped) {
    Staged<DistSimp2_c> drive;
    drive.set(DistSimp2_c::ParaIntense, 100);
    drive.start();
    Buffer in(1, 8);
    Buffer out(1, 8);
    drive.stage.setInBuf(&in);
    drive.stage.setOutBufFixed(&out, nullptr);
    in.prepCycle(4);
    out.prepCycle(4);
    // The input was prepared but never written, so it counts as silent, and the output must be
    // left in its WriteNone state.
    drive.stage.renderSimp(4);
    EXPECT_EQ(out.getWriteState(), InBuffer2_c::WriteNone);
    const float x[4] = {0.5f, -0.5f, 0.25f, 0.0f};
    const float already[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    in.writeMono(x, 4);
    out.writeMono(already, 4);
    drive.stage.renderSimp(4);
    const auto y = out.channel(0, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(y[i], 1.0f + DistSimp2_c::shape(x[i], 1.0));
    // Rendering into another buffer must leave the input intact.
    EXPECT_EQ(in.channel(0, 4), std::vector<float>(x, x + 4));
}

// ---------------------------------------------------------------------------
// Pan and level

struct PanCase {
    int mode;
    float pan;
    float left, right;
};

class PanLaw : public ::testing::TestWithParam<PanCase> {};

TEST_P(PanLaw, AMonoVoiceSettlesAtTheLawsGainsInBothChannels) {
    const PanCase c = GetParam();
    Staged<PanVol_c> pan;
    // 32 values (Block / 8), all 1, are given to create; without this stream the stage stays
    // unready, as the readiness test shows.
    std::vector<float> amplitude(Block / 8, 1.0f);
    pan.stage.create(amplitude.data());
    pan.set(PanVol_c::ParaPanMode, c.mode);
    pan.start();
    pan.stage.setPan(c.pan);
    Buffer in(1, Block);
    Buffer out(2, Block);
    pan.stage.setInBuf(&in);
    pan.stage.setOutBufFixed(&out, nullptr);
    const std::vector<float> ones(Block, 1.0f);
    in.prepCycle(Block);
    out.prepCycle(Block);
    in.writeMono(ones.data(), Block);
    // Frame 100 is checked because it lies well past the eight-frame glide from zero that the
    // level makes after start.
    pan.stage.renderSD(false, Block);
    EXPECT_NEAR(out.channel(0, Block)[100], c.left, 1e-5);
    EXPECT_NEAR(out.channel(1, Block)[100], c.right, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Stages, PanLaw,
                         ::testing::Values(PanCase{PanVol_c::PanModeEqualPower, 0.0f, 0.98995f, 0.98995f},
                                           PanCase{PanVol_c::PanModeEqualVolume, 0.0f, 1.0f, 1.0f},
                                           PanCase{PanVol_c::PanModeEqualPower, -1.0f, 1.4f, 0.00001f},
                                           PanCase{PanVol_c::PanModeEqualPower, 1.0f, 0.00001f, 1.4f},
                                           PanCase{PanVol_c::PanModeEqualPower, -3.0f, 1.4f, 0.00001f},
                                           PanCase{PanVol_c::PanModeEqualVolume, -1.0f, 1.99999f, 0.00001f},
                                           PanCase{PanVol_c::PanModeEqualVolume, 0.5f, 0.5f, 1.5f}));

// The equal-power gains take a square root; the power form 1.4 * b^0.5
// (b the right side's share) is the reference, bit for bit in single
// precision, over every pan step of the parameter and pans in between.
TEST(PanLaw, EqualPowerGainsEqualThePowerForm) {
    Staged<PanVol_c> pan;
    std::vector<float> amplitude(Block / 8, 1.0f);
    pan.stage.create(amplitude.data());
    pan.set(PanVol_c::ParaPanMode, PanVol_c::PanModeEqualPower);
    pan.start();
    // The reference uses the power form in double precision, rounds to float, and applies the
    // stage's gain limits.
    auto reference = [](double share) {
        return std::clamp(static_cast<float>(1.4 * std::pow(share, 0.5)), PanVol_c::MinGain, PanVol_c::MaxGain);
    };
    std::vector<float> pans;
    // This covers 401 pans from -1 to 1 in steps of 0.005.
    for (int step = -200; step <= 200; ++step)
        pans.push_back(static_cast<float>(step) / 200.0f);
    uint32_t bits = 0x3f123456u;
    // A linear congruential sequence supplies 200000 more pans; the top 24 bits divided by 2^23,
    // minus 1, spread them over -1 to just under 1.
    for (int i = 0; i < 200000; ++i) {
        bits = bits * 1664525u + 1013904223u;
        pans.push_back(static_cast<float>(bits >> 8) / 8388608.0f - 1.0f);
    }
    int differing = 0;
    for (const float p : pans) {
        pan.stage.setPan(p);
        // The right side's share runs from 0 at pan -1 to 1 at pan 1; the left side gets 1 minus
        // it.
        const double share = p * 0.5 + 0.5;
        // The comparison is exact: any bit of difference in either gain counts.
        if (pan.stage.getRightGain() != reference(share) || pan.stage.getLeftGain() != reference(1.0 - share))
            ++differing;
    }
    EXPECT_EQ(differing, 0);
}

struct PanStage : ::testing::Test {
    Staged<PanVol_c> pan;
    std::vector<float> amplitude = std::vector<float>(Block / 8, 1.0f);
    void SetUp() override {
        pan.stage.create(amplitude.data());
        // At centre, equal volume gives a gain of 1 on both sides, so the output shows the level
        // alone.
        pan.set(PanVol_c::ParaPanMode, PanVol_c::PanModeEqualVolume);
        pan.start();
        pan.stage.setPan(0.0f);
    }
};

TEST_F(PanStage, TheLevelGlidesFromZeroToTheStreamOverEightFramesAndKeepsItsPaceAcrossBlocks) {
    Buffer in(1, Block);
    Buffer out(2, Block);
    pan.stage.setInBuf(&in);
    pan.stage.setOutBufFixed(&out, nullptr);
    const std::vector<float> ones(Block, 1.0f);
    // Blocks of 4 frames: the 8-frame rhythm runs on across them.
    std::vector<float> left;
    // Three 4-frame blocks make 12 frames. The glide must continue across block boundaries rather
    // than restart with each block.
    for (int b = 0; b < 3; ++b) {
        in.prepCycle(4);
        out.prepCycle(4);
        in.writeMono(ones.data(), 4);
        pan.stage.renderSD(false, 4);
        const auto l = out.channel(0, 4);
        left.insert(left.end(), l.begin(), l.end());
    }
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(left[i], 0.125f * (i + 1)) << "frame " << i;
    EXPECT_FLOAT_EQ(left[11], 1.0f);
}

TEST_F(PanStage, AStereoVoiceOnAMonoOutputIsSummedAtHalfTheLevel) {
    Buffer in(2, Block);
    HostBuffer out(1, Block);
    pan.stage.setInBuf(&in);
    pan.stage.setOutBufFixed(&out, nullptr);
    const std::vector<float> left(Block, 0.3f);
    const std::vector<float> right(Block, 0.5f);
    in.prepCycle(Block);
    out.prepCycle(Block);
    in.writeStereo(left.data(), right.data(), Block);
    pan.stage.renderSD(true, Block);
    // The stereo input is summed at half level: (0.3 + 0.5) / 2 = 0.4.
    EXPECT_NEAR(out.memory[0][100], 0.4f, 1e-6);
    // A mono voice on the mono output plays at the full level.
    out.clearHost();
    Buffer mono(1, Block);
    pan.stage.setInBuf(&mono);
    // Starting again with reused false restarts the glide; frame 100 is still well past it.
    pan.start();
    mono.prepCycle(Block);
    out.prepCycle(Block);
    mono.writeMono(left.data(), Block);
    pan.stage.renderSD(true, Block);
    EXPECT_NEAR(out.memory[0][100], 0.3f, 1e-6);
}

TEST_F(PanStage, AStereoVoiceKeepsItsChannelsAndAReusedVoiceKeepsItsLevel) {
    Buffer in(2, Block);
    Buffer out(2, Block);
    pan.stage.setInBuf(&in);
    pan.stage.setOutBufFixed(&out, nullptr);
    pan.stage.setPan(-1.0f);  // equal volume: left 1.99999, right 0.00001
    const std::vector<float> left(Block, 0.3f);
    const std::vector<float> right(Block, 0.5f);
    in.prepCycle(Block);
    out.prepCycle(Block);
    in.writeStereo(left.data(), right.data(), Block);
    pan.stage.renderSD(false, Block);
    EXPECT_NEAR(out.channel(0, Block)[100], 0.3f * 1.99999f, 1e-6);
    // The expected value is about 5e-6, so the tolerance is tightened to match.
    EXPECT_NEAR(out.channel(1, Block)[100], 0.5f * 0.00001f, 1e-9);
    // After rendering, the level has glided to 1. A reused start keeps it there, and a fresh start
    // puts it back to 0.
    pan.start(true);
    EXPECT_FLOAT_EQ(pan.stage.getAmp(), 1.0f);
    pan.start(false);
    EXPECT_FLOAT_EQ(pan.stage.getAmp(), 0.0f);
}

TEST(PanStageReadiness, NothingIsWrittenWithoutAnAmplitudeStream) {
    Staged<PanVol_c> pan;
    pan.start();
    Buffer in(1, Block);
    Buffer out(2, Block);
    pan.stage.setInBuf(&in);
    pan.stage.setOutBufFixed(&out, nullptr);
    const std::vector<float> ones(Block, 1.0f);
    in.prepCycle(Block);
    out.prepCycle(Block);
    in.writeMono(ones.data(), Block);
    pan.stage.renderSD(false, Block);
    // create was never called, so there is no amplitude stream; the stage reports not ready and
    // leaves the output in its WriteNone state.
    EXPECT_FALSE(pan.stage.getFlagReady());
    EXPECT_EQ(out.getWriteState(), InBuffer2_c::WriteNone);
}

// ---------------------------------------------------------------------------
// Humaniser

struct HumanCase {
    int strength;  // stored, 2 decimals
    // From these cases, the mix factor is minus the stored strength over 200: stored 100 gives
    // -0.5.
    float mix;
};

class Humaniser : public ::testing::TestWithParam<HumanCase> {};

TEST_P(Humaniser, ConstantLevelSettlesAtOnePlusHalfTheMixFactor) {
    const HumanCase c = GetParam();
    Staged<PhaHum_c> human;
    human.set(PhaHum_c::ParaStrength, c.strength);
    human.start();
    EXPECT_FLOAT_EQ(human.stage.getMixFactor(), c.mix);
    // The all-pass chain passes a constant unchanged, so the stage adds
    // mix x half the input to it.
    const auto y = inPlace(human.stage, std::vector<float>(32 * Block, 1.0f));
    // Worked example for strength 100: 1 + 0.5 × -0.5 = 0.75. The 32 blocks give the output time
    // to settle before the last sample is read.
    EXPECT_NEAR(y.back(), 1.0f + 0.5f * c.mix, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Stages, Humaniser,
                         ::testing::Values(HumanCase{1, -0.005f}, HumanCase{10, -0.05f}, HumanCase{100, -0.5f}));

TEST(HumaniserEdges, StrengthZeroLeavesTheSoundAloneAndEachNoteGetsItsOwnColour) {
    const auto x = sine(3000.0, Rate, 4 * Block, 0.5f);
    Staged<PhaHum_c> human;
    human.set(PhaHum_c::ParaStrength, 0);
    human.start();
    // Strength 0 must leave the signal exactly as it was.
    EXPECT_EQ(inPlace(human.stage, x), x);

    human.set(PhaHum_c::ParaStrength, 100);
    std::set<float> coefficients;
    std::set<double> levels;
    for (int note = 0; note < 4; ++note) {
        // Each start draws a new coefficient, so four notes should give four distinct coefficients
        // and four distinct output levels.
        human.start();
        coefficients.insert(human.stage.getCoefficient());
        levels.insert(rms(inPlace(human.stage, x), 2 * Block));
        // Centre frequency 2000 Hz scattered by up to 0.75 of itself.
        EXPECT_GE(human.stage.getCoefficient(), 0.25f * 2000.0f * 2.0f / Rate);
        EXPECT_LE(human.stage.getCoefficient(), 1.75f * 2000.0f * 2.0f / Rate);
    }
    EXPECT_EQ(coefficients.size(), 4u);
    EXPECT_EQ(levels.size(), 4u);
}

TEST(HumaniserEdges, AStereoVoiceFeedsTheChainAQuarterOfEachChannel) {
    // Mono: the chain takes 0.5 x; stereo: 0.25 (left + right). A stereo
    // voice of x in both channels adds exactly what a mono voice of x adds,
    // and one of x on the left alone half of it, to both channels.
    const auto x = sine(700.0, Rate, Block, 0.5f);
    const std::vector<float> zero(Block, 0.0f);
    auto addition = [&](bool stereo, const std::vector<float>& left, const std::vector<float>& right) {
        Staged<PhaHum_c> human;
        human.set(PhaHum_c::ParaStrength, 100);
        Random_c::rewind(5);  // the same colour for every voice
        human.start();
        Buffer buffer(stereo ? 2 : 1, Block);
        human.stage.setOutBufFixed(&buffer, nullptr);
        buffer.prepCycle(Block);
        if (stereo)
            buffer.writeStereo(left.data(), right.data(), Block);
        else
            buffer.writeMono(left.data(), Block);
        human.stage.render(Block);
        std::vector<float> d(Block);
        // In stereo the right channel is compared, which shows the addition reaches the channel
        // that had no input of its own.
        const auto out = buffer.channel(stereo ? 1 : 0, Block);
        for (int i = 0; i < Block; ++i)
            d[i] = out[i] - (stereo ? right[i] : left[i]);
        return d;
    };
    // x in mono gives 0.5x, and x in both channels gives 0.25(x + x), which is the same. x on the
    // left alone gives 0.25x, half as much.
    const auto mono = addition(false, x, {});
    const auto both = addition(true, x, x);
    const auto leftOnly = addition(true, x, zero);
    // This check keeps the equality tests below from passing on an addition that is simply zero.
    EXPECT_GT(rms(mono), 0.01);
    for (int i = 0; i < Block; ++i) {
        EXPECT_NEAR(both[i], mono[i], 1e-6) << i;
        EXPECT_NEAR(leftOnly[i], 0.5f * mono[i], 1e-6) << i;
    }
}

TEST(HumaniserEdges, AStereoVoiceGetsTheSameAdditionInBothChannels) {
    Staged<PhaHum_c> human;
    human.set(PhaHum_c::ParaStrength, 100);
    human.start();
    Buffer buffer(2, Block);
    human.stage.setOutBufFixed(&buffer, nullptr);
    const auto left = sine(500.0, Rate, Block, 0.5f);
    const auto right = sine(900.0, Rate, Block, 0.3f);
    buffer.prepCycle(Block);
    buffer.writeStereo(left.data(), right.data(), Block);
    human.stage.render(Block);
    const auto l = buffer.channel(0, Block);
    const auto r = buffer.channel(1, Block);
    double differs = 0.0;
    for (int i = 0; i < Block; ++i) {
        // The input to the chain is shared by both channels, so the amount added to each must
        // match even though the channels carry different sines.
        EXPECT_NEAR(l[i] - left[i], r[i] - right[i], 1e-6) << "frame " << i;
        differs = std::max(differs, std::fabs(static_cast<double>(l[i] - left[i])));
    }
    // The addition must actually be audible, not merely equal and zero.
    EXPECT_GT(differs, 0.01);
}

} // namespace
