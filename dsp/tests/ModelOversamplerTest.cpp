// Drum models run above a low host rate and brought down to it: the factor
// each rate takes, the lowpass measured as sound against the Butterworth
// response it is made to have, "Cymbal 2" and "Claps" at a low rate as
// their own render at the model's rate brought down, sample for sample, and
// the clap's corner held to the share of the rate it reaches at 44.1 kHz.

#include "dsp/ModelOversampler.h"
#include "dsp/TqClaps_c.h"
#include "dsp/TqCymbal_c.h"
#include "dsp/tests/DrumTestSupport.h"
#include "tests/support/SoundCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using drumtest::Rendered;
using drumtest::Rig;

TEST(ModelOversamplerTest, LowRatesRunTheModelAt44100HzOrTheNextMultipleAbove) {
    struct Case {
        float rate;
        int factor;
    };
    const Case cases[] = {
        {8000.0f, 6},  {8000.5f, 6},  {11025.0f, 4}, {16000.0f, 3},  {22050.0f, 2}, {24000.0f, 2},
        {31999.0f, 2}, {32000.0f, 1}, {44100.0f, 1}, {384000.0f, 1},
        // Rates the engine refuses, for a part tried alone.
        {1000.0f, ModelOversampler_c::MaxFactor}, {0.0f, 1}, {-8000.0f, 1},
        {std::numeric_limits<float>::quiet_NaN(), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ModelOversampler_c::factorFor(c.rate), c.factor) << c.rate;
        if (c.factor > 1 && c.factor < ModelOversampler_c::MaxFactor) {
            EXPECT_GE(c.rate * static_cast<float>(c.factor), ModelOversampler_c::ModelRate) << c.rate;
            EXPECT_LT(c.rate * static_cast<float>(c.factor - 1), ModelOversampler_c::ModelRate) << c.rate;
        }
    }
}

// The amplitude of a sine of `hz` rendered at the model's rate and brought
// down to `hostRate`, measured as the RMS of the host frames after the
// lowpass has settled; a sine above half the host's rate folds down to
// where it aliases.
double passedAmplitude(float hostRate, double hz) {
    ModelOversampler_c o;
    o.start(hostRate);
    const double modelRate = static_cast<double>(hostRate) * o.getFactor();
    int64_t n = 0;
    auto sine = [&] { return static_cast<float>(std::sin(2.0 * M_PI * hz * static_cast<double>(n++) / modelRate)); };
    const int settle = 4000, measured = 16000;
    for (int i = 0; i < settle; ++i)
        o.next(sine);
    double sum = 0.0;
    for (int i = 0; i < measured; ++i) {
        const double y = o.next(sine);
        sum += y * y;
    }
    return std::sqrt(2.0 * sum / measured);
}

// |H| of an 8th-order Butterworth lowpass made by the bilinear transform
// with its corner at CornerShare of the host's rate.
double butterworthGain(float hostRate, int factor, double hz) {
    const double modelRate = static_cast<double>(hostRate) * factor;
    const double corner = std::tan(M_PI * ModelOversampler_c::CornerShare / factor);
    const double ratio = std::tan(M_PI * hz / modelRate) / corner;
    return 1.0 / std::sqrt(1.0 + std::pow(ratio, 16.0));
}

TEST(ModelOversamplerTest, TheLowpassPassesAndStopsAsAnEighthOrderButterworthAtItsCorner) {
    for (float rate : {8000.0f, 11025.0f, 22050.0f}) {
        const int factor = ModelOversampler_c::factorFor(rate);
        // Shares of the host's rate: the pass band, the corner (-3 dB),
        // just above it, and above half the rate, where what passes folds
        // back into the band (half the rate itself is left out: a sine
        // there hits the same phases frame after frame).
        for (double share : {0.05, 0.25, 0.42, 0.47, 0.6, 0.75}) {
            const double hz = share * rate;
            const double expected = 20.0 * std::log10(butterworthGain(rate, factor, hz));
            const double measured = 20.0 * std::log10(passedAmplitude(rate, hz));
            EXPECT_NEAR(measured, expected, 0.1) << share << " of " << rate << " Hz";
        }
    }
}

// (Above 48 kHz ModelInterpolator_c runs the model below the host's rate.)
TEST(ModelOversamplerTest, FromThirtyTwoKilohertzUpItPassesEveryFrameAsItIs) {
    for (float rate : {32000.0f, 44100.0f, 96000.0f}) {
        ModelOversampler_c o;
        o.start(rate);
        float x = 0.25f;
        for (int i = 0; i < 100; ++i) {
            const float in = x;
            EXPECT_EQ(o.next([&] { return in; }), in);
            x = -x * 1.01f;
        }
    }
}

// A model at a low host rate is its render at the model's rate, run
// through the lowpass and taken every factor-th frame: the same model
// frames, brought down.
template <class Model>
void expectBroughtDown(const char* name, float hostRate, int velocity) {
    const int factor = ModelOversampler_c::factorFor(hostRate);
    ASSERT_GT(factor, 1);
    const float modelRate = hostRate * static_cast<float>(factor);
    constexpr int64_t HostFrames = 6000;
    Rig<Model> low(hostRate);
    const Rendered down = low.play(HostFrames, 0.0f, velocity);
    Rig<Model> high(modelRate);
    high.start(0.0f, velocity);
    const Rendered full = high.run(HostFrames * factor, 64, false);
    ModelOversampler_c lowpass;
    lowpass.start(hostRate);
    size_t k = 0;
    std::vector<float> expected;
    while (k + static_cast<size_t>(factor) <= full.out.size())
        expected.push_back(lowpass.next([&] { return full.out[k++]; }));
    ASSERT_GE(expected.size(), down.out.size()) << name;
    float largest = 0.0f, peak = 0.0f;
    for (size_t i = 0; i < down.out.size(); ++i) {
        largest = std::max(largest, std::fabs(down.out[i] - expected[i]));
        peak = std::max(peak, std::fabs(expected[i]));
    }
    EXPECT_GT(peak, 0.01f) << name << " at " << hostRate << " Hz sounds";
    EXPECT_LE(largest, peak * 1e-5f) << name << " at " << hostRate << " Hz";
}

TEST(ModelOversamplerTest, CymbalTwoAndClapsAtALowRateAreTheirRenderAtTheModelsRateBroughtDown) {
    for (float rate : {8000.0f, 11025.0f, 16000.0f, 22050.0f}) {
        expectBroughtDown<TqCymbal_c>("Cymbal 2", rate, 127);
        expectBroughtDown<TqClaps_c>("Claps", rate, 127);
    }
}

// A clap brightened by its pitch modulation to its highest corner (8 kHz):
// at 44.1 kHz that corner is the highest share of the rate it takes, and
// from 32 to 44.1 kHz the corner keeps to that share, so the clap peaks
// within a few dB of where it does at 44.1 kHz (the same filter, its
// bursts' decays in milliseconds) instead of 40 dB above, where its filter
// coefficient passed 1.
TEST(ClapCornerTest, TheBrightestClapBetween32And44KilohertzPeaksAsAt44) {
    auto peakAt = [](float rate) {
        Rig<TqClaps_c> rig(rate);
        rig.setPara(TqClaps_c::Cutoff, 3000);
        const Rendered r = rig.play(static_cast<int64_t>(0.05 * rate), 1.0f, 127);
        EXPECT_TRUE(drumtest::wellFormed(r.out, 64.0f)) << rate;
        return 20.0 * std::log10(drumtest::peakOf(r.out));
    };
    const double at44 = peakAt(44100.0f);
    for (float rate : {32000.0f, 36000.0f, 40000.0f})
        EXPECT_NEAR(peakAt(rate), at44, 3.0) << rate;
}

} // namespace
