// The sample player's whole-step loops against the frame formula played
// frame by frame: the SSE2 loop bit for bit, the AVX2 loop (positions from
// the step, interpolation in floats) within -110 dBFS on every sample.
// These cases put the steps where positions from the step and the serial
// adds round apart (ties, binade boundaries), where a step is not a number
// or where the frames reach far, and compare the output, the steps played
// and the carried state.

#include "Source/Synth/Part_c.h"
#include "dsp/SamQDSteps.h"
#include "dsp/WideLanes.h"
#include "tests/support/SoundCheck.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int StepFrames = SamQD_c::PitchStepFrames;
constexpr int Steps = 32;
constexpr int SampleFrames = 4096;

struct FreeSamples {
    void operator()(float* p) const { std::free(p); }
};
using Samples = std::unique_ptr<float[], FreeSamples>;

// A channel as the sample memory allocates it (zeroed spare floats behind
// the last frame), filled with 16-bit material.
Samples channel(int seed) {
    Samples data(allocSampleMem(SampleFrames));
    for (int i = 0; i < SampleFrames; ++i) {
        const double x = std::sin(0.013 * i * (seed + 1)) * 0.7 + 0.25 * std::sin(2.3 * i * i + seed);
        data[static_cast<size_t>(i)] = static_cast<float>(std::round(x * 32767.0) / 32768.0);
    }
    return data;
}

struct StepsCase {
    const char* name;
    double start;
    std::vector<double> steps;  // repeated to fill the run
    bool stereo;
    bool fade;
    double endPosition;
};

std::ostream& operator<<(std::ostream& os, const StepsCase& c) { return os << c.name; }

// One ulp of positions in [512, 1024), and half of it: a step of 1 plus a
// half ulp lies exactly between two neighbours of the grid there.
const double Ulp512 = std::ldexp(1.0, 9 - 52);
const double NaN = std::numeric_limits<double>::quiet_NaN();

struct Outcome {
    int played = 0;
    std::vector<float> left;
    std::vector<float> right;
    SamQDSteps::Run_t run;
};

template <bool Stereo, bool Fade>
int play(bool wide, SamQDSteps::Run_t& run) {
    return wide ? SamQDSteps::playWide<Stereo, Fade>(run) : SamQDSteps::playSse2<Stereo, Fade>(run);
}

// The case's steps repeated over the run, and one more.
std::vector<double> stepsOf(const StepsCase& c) {
    std::vector<double> steps;
    while (static_cast<int>(steps.size()) < Steps + 1)
        for (const double s : c.steps)
            steps.push_back(s);
    return steps;
}

// Anti-denormal values in the output, as the voice buffers hold.
void clearOutput(Outcome& o) {
    o.left.assign(Steps * StepFrames, 1e-7f);
    o.right.assign(Steps * StepFrames, -1e-7f);
}

Outcome playCase(const StepsCase& c, bool wide, const float* dataL, const float* dataR) {
    Outcome o;
    const std::vector<double> steps = stepsOf(c);
    clearOutput(o);
    SamQDSteps::Run_t& run = o.run;
    run.dataL = dataL;
    run.dataR = c.stereo ? dataR : nullptr;
    run.outL = o.left.data();
    run.outR = c.stereo ? o.right.data() : nullptr;
    run.steps = steps.data();
    run.count = Steps;
    run.endPosition = c.endPosition;
    run.fadeStart = c.endPosition - SamQD_c::FadeFrames;
    run.layerGain = 0.7f;
    run.position = c.start;
    if (c.stereo)
        o.played = c.fade ? play<true, true>(wide, run) : play<true, false>(wide, run);
    else
        o.played = c.fade ? play<false, true>(wide, run) : play<false, false>(wide, run);
    run.steps = nullptr;
    return o;
}

// The player's frame formula, one frame after another: a step is played
// while its last frame's position, reached by adding the step frame by
// frame, lies below the end.
Outcome frameByFrame(const StepsCase& c, const float* dataL, const float* dataR) {
    Outcome o;
    const std::vector<double> steps = stepsOf(c);
    clearOutput(o);
    const float gain = 0.7f;
    const double fadeStart = c.endPosition - SamQD_c::FadeFrames;
    double position = c.start;
    float level = 1.0f;
    float factor = 1.0f;
    int s = 0;
    for (; s < Steps; ++s) {
        double last = position;
        for (int j = 1; j < StepFrames; ++j)
            last += steps[static_cast<size_t>(s)];
        if (!(last < c.endPosition))
            break;
        for (int j = 0; j < StepFrames; ++j) {
            const int k = static_cast<int>(position);
            const double t = position - k;
            const double u = 1.0 - t;
            float g = gain;
            if (c.fade) {
                level *= factor;
                g *= level;
            }
            const size_t i = static_cast<size_t>(s * StepFrames + j);
            o.left[i] += static_cast<float>(dataL[k] * u + dataL[k + 1] * t) * g;
            if (c.stereo)
                o.right[i] += static_cast<float>(dataR[k] * u + dataR[k + 1] * t) * g;
            position += steps[static_cast<size_t>(s)];
            if (c.fade && position > fadeStart)
                factor *= SamQD_c::FadeFactorStep;
        }
    }
    o.played = s;
    o.run.position = position;
    o.run.level = level;
    o.run.factor = factor;
    return o;
}

void expectSameBits(const Outcome& a, const Outcome& b) {
    ASSERT_EQ(a.played, b.played);
    EXPECT_EQ(std::bit_cast<uint64_t>(a.run.position), std::bit_cast<uint64_t>(b.run.position));
    EXPECT_EQ(std::bit_cast<uint32_t>(a.run.level), std::bit_cast<uint32_t>(b.run.level));
    EXPECT_EQ(std::bit_cast<uint32_t>(a.run.factor), std::bit_cast<uint32_t>(b.run.factor));
    for (size_t i = 0; i < b.left.size(); ++i) {
        ASSERT_EQ(std::bit_cast<uint32_t>(a.left[i]), std::bit_cast<uint32_t>(b.left[i])) << "frame " << i;
        ASSERT_EQ(std::bit_cast<uint32_t>(a.right[i]), std::bit_cast<uint32_t>(b.right[i])) << "frame " << i;
    }
}

class PlayerSteps : public ::testing::TestWithParam<StepsCase> {};

TEST_P(PlayerSteps, SerialLoopEqualsTheFrameFormulaBitForBit) {
    const StepsCase c = GetParam();
    const Samples left = channel(1);
    const Samples right = channel(2);
    expectSameBits(playCase(c, false, left.get(), right.get()), frameByFrame(c, left.get(), right.get()));
}

TEST_P(PlayerSteps, WideLoopStaysWithin110DbOfTheFrameFormula) {
    if (!WideLanes::supported)
        GTEST_SKIP() << "no AVX2 on this processor";
    const StepsCase c = GetParam();
    const Samples left = channel(1);
    const Samples right = channel(2);
    const Outcome wide = playCase(c, true, left.get(), right.get());
    const Outcome formula = frameByFrame(c, left.get(), right.get());
    ASSERT_EQ(wide.played, formula.played);
    if (std::isnan(formula.run.position)) {
        EXPECT_TRUE(std::isnan(wide.run.position));
    } else {
        // Eight steps a position apart round differently from eight adds,
        // by a few units in the last place.
        EXPECT_NEAR(wide.run.position, formula.run.position, 1e-12 * std::fabs(formula.run.position) + 1e-300);
        EXPECT_FLOAT_EQ(wide.run.level, formula.run.level);
        EXPECT_FLOAT_EQ(wide.run.factor, formula.run.factor);
    }
    EXPECT_LE(qdvtest::largestDifference(wide.left, formula.left), qdvtest::FastKernelTolerance);
    EXPECT_LE(qdvtest::largestDifference(wide.right, formula.right), qdvtest::FastKernelTolerance);
    // The layer sounds: the comparison is not of two silences.
    if (formula.played > 0) {
        EXPECT_GT(qdvtest::peakOf(formula.left, 0, formula.played * StepFrames), 0.01f);
    }
}

// The end lies beyond every case's run unless a case sets it nearer.
constexpr double Far = SampleFrames - 64;

INSTANTIATE_TEST_SUITE_P(
    SamplePlayer, PlayerSteps,
    ::testing::Values(
        // Every add of the step is a tie between two grid neighbours.
        StepsCase{"TiesAtEveryFrame", 600.0 + Ulp512, {1.0 + Ulp512 / 2}, true, false, Far},
        // Ties and plain steps by turns.
        StepsCase{"TiesEveryOtherStep", 700.25, {1.0 + Ulp512 / 2, 1.0 + Ulp512 / 3}, false, false, Far},
        // From 0 the binade changes at 1, 2, 4, ... and inside steps.
        StepsCase{"FromZeroAcrossBinades", 0.0, {1.0071}, true, false, Far},
        StepsCase{"AcrossABinadeMidStep", 1020.3, {1.01}, true, false, Far},
        StepsCase{"AcrossABinadeOnAStepEdge", 1016.0, {1.0}, false, false, Far},
        // Slow, near, mid and far reaches of a step's frames.
        StepsCase{"QuarterSteps", 33.125, {0.25}, true, false, Far},
        StepsCase{"StepsOfTwo", 100.0, {2.0}, true, false, Far},
        StepsCase{"StepsJustAboveTwo", 100.5, {2.0001}, false, false, Far},
        StepsCase{"FourOctavesUp", 12.0, {15.9}, true, false, Far},
        StepsCase{"ChangingReach", 5.5, {0.7, 1.3, 2.4, 0.062, 15.0, 1.0}, true, false, Far},
        // A step that is not a number stops the run where it starts.
        StepsCase{"NotANumber", 300.0, {1.003, 1.002, 1.004, NaN}, true, false, Far},
        // The end inside a step, and a fade reaching over several steps.
        StepsCase{"EndInsideAStep", 200.0, {1.03}, true, false, 300.5},
        StepsCase{"FadeOverTheEnd", 3000.0, {1.2}, true, true, 3000.0 + 1.2 * 200.0 + 13.0},
        StepsCase{"MonoFadeWithTies", 900.0, {1.0 + Ulp512 / 2}, false, true, 1100.0}),
    [](const ::testing::TestParamInfo<StepsCase>& param) { return std::string(param.param.name); });

} // namespace

namespace {

// A run at its file's rate is copied, not interpolated, and gives its loop's
// output to the bit: on both paths, mono and stereo, with and without the
// slice fade, an end at every frame of a step, and samples where a sum
// with a signed zero or an overflowing difference shows.
template <bool Stereo, bool Fade>
int copy(bool wide, SamQDSteps::Run_t& run) {
    return wide ? SamQDSteps::copyWide<Stereo, Fade>(run) : SamQDSteps::copySse2<Stereo, Fade>(run);
}

TEST(PlayerStepsAtFileRate, CopyEqualsTheLoopBitForBit) {
    Samples left = channel(3);
    Samples right = channel(4);
    // Zeros of both signs beside each other, and neighbours whose
    // difference overflows.
    const float edges[] = {-0.0f, 0.0f, -0.0f, -0.0f, 0.0f, -0.5f, -0.0f, 3e38f, -3e38f, 3e38f, 0.25f};
    for (size_t k = 0; k < std::size(edges); ++k) {
        left[100 + k] = edges[k];
        right[102 + k] = edges[std::size(edges) - 1 - k];
    }
    const std::vector<double> ones(Steps + 1, 1.0);
    for (const bool wide : {false, true}) {
        if (wide && !WideLanes::supported)
            continue;
        for (const bool stereo : {false, true})
            for (const bool fade : {false, true})
                for (int endFrame = 0; endFrame < StepFrames; ++endFrame) {
                    SCOPED_TRACE(std::string(wide ? "AVX2" : "SSE2") + (stereo ? " stereo" : " mono") +
                                 (fade ? " fade" : "") + " end " + std::to_string(endFrame));
                    Outcome played;
                    Outcome copied;
                    for (Outcome* o : {&played, &copied}) {
                        clearOutput(*o);
                        SamQDSteps::Run_t& run = o->run;
                        run.dataL = left.get();
                        run.dataR = stereo ? right.get() : nullptr;
                        run.outL = o->left.data();
                        run.outR = stereo ? o->right.data() : nullptr;
                        run.steps = ones.data();
                        run.count = Steps;
                        run.position = 90.0;
                        // The end inside the run's last steps; the fade starts
                        // within the run.
                        run.endPosition = 90.0 + (Steps - 3) * StepFrames + endFrame;
                        run.fadeStart = run.endPosition - SamQD_c::FadeFrames;
                        run.layerGain = 0.7f;
                        ASSERT_TRUE(SamQDSteps::atFileRate(run));
                        const bool isCopy = o == &copied;
                        if (stereo)
                            o->played = fade ? (isCopy ? copy<true, true>(wide, run) : play<true, true>(wide, run))
                                             : (isCopy ? copy<true, false>(wide, run) : play<true, false>(wide, run));
                        else
                            o->played = fade ? (isCopy ? copy<false, true>(wide, run) : play<false, true>(wide, run))
                                             : (isCopy ? copy<false, false>(wide, run) : play<false, false>(wide, run));
                        run.steps = nullptr;
                    }
                    EXPECT_EQ(copied.played, Steps - 3);
                    expectSameBits(copied, played);
                }
    }
}

TEST(PlayerStepsAtFileRate, OnlyWholeFramesAtStepsOfExactlyOne) {
    std::vector<double> steps(Steps + 1, 1.0);
    SamQDSteps::Run_t run;
    run.steps = steps.data();
    run.count = Steps;
    run.position = 17.0;
    EXPECT_TRUE(SamQDSteps::atFileRate(run));
    run.position = 17.5;
    EXPECT_FALSE(SamQDSteps::atFileRate(run)) << "a fraction";
    run.position = -1.0;
    EXPECT_FALSE(SamQDSteps::atFileRate(run)) << "before the data";
    run.position = 17.0;
    steps[Steps - 1] = std::nextafter(1.0, 2.0);
    EXPECT_FALSE(SamQDSteps::atFileRate(run)) << "one step a rounding off";
    steps[Steps - 1] = 1.0;
    steps[Steps] = 0.5;
    EXPECT_TRUE(SamQDSteps::atFileRate(run)) << "the step after the run is not played";
}

// The steps of a chunk, four side by side, are pitchStep's to the bit: in
// range and beyond it (clamped), at the ends, negative zero, infinities and
// a NaN, and a count that leaves a remainder.
TEST(PlayerStepsWide, EqualPitchStepBitForBit) {
    if (!WideLanes::supported)
        GTEST_SKIP() << "no AVX2 on this processor";
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> stream = {0.0f,  -0.0f,  1.0f,   -1.0f,       0.3125f, -0.71f,
                                       1.5f,  -2.0f,  inf,    -inf,        1e-30f,  0.999999f,
                                       -0.5f, 0.25f,  0.125f, std::numeric_limits<float>::quiet_NaN(),
                                       0.77f, -0.33f, 0.01f};
    const double base = 48000.0 / 44100.0;
    std::vector<double> steps(stream.size(), -1.0);
    const int done = SamQDSteps::stepsWide(stream.data(), static_cast<int>(stream.size()), base, steps.data());
    ASSERT_EQ(done, 16);
    for (int s = 0; s < done; ++s)
        EXPECT_EQ(std::bit_cast<uint64_t>(steps[static_cast<size_t>(s)]),
                  std::bit_cast<uint64_t>(SamQD_c::pitchStep(stream[static_cast<size_t>(s)], base)))
            << "value " << s;
    EXPECT_EQ(steps[16], -1.0) << "the remainder is left to the caller";
}

} // namespace
