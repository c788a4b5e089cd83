// Drum models run below a high host rate and brought up to it: the rate
// each host rate runs them at, the interpolator measured as sound (a sine
// comes up whole, its images far below it), every model's own frames on the
// host frames where they belong at every ratio (so nothing is delayed, and
// up to 48 kHz the host's frames are the model's own, as before), and
// "Cymbal 2" at its 44.1 kHz level and pitch from 32 to 384 kHz.

#include "Source/Synth/SampleRates.h"
#include "dsp/HatOpen1_c.h"
#include "dsp/Kick1_c.h"
#include "dsp/ModelInterpolator.h"
#include "dsp/Plop_c.h"
#include "dsp/Ride1_c.h"
#include "dsp/Snare2_c.h"
#include "dsp/TqClaps_c.h"
#include "dsp/TqCymbal_c.h"
#include "dsp/TqKick_c.h"
#include "dsp/TqSnare_c.h"
#include "dsp/TqToms_c.h"
#include "dsp/tests/DrumTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using drumtest::Rendered;
using drumtest::Rig;
using Ratio = ModelInterpolator_c::Ratio_t;

TEST(ModelInterpolatorTest, HighRatesRunTheModelAtTheRateOverAWholeNumberBetween32And48Kilohertz) {
    struct Case {
        float rate;
        int hostFrames;
        int modelFrames;
        float modelRate;
    };
    const Case cases[] = {
        {32000.0f, 1, 1, 32000.0f},  {44100.0f, 1, 1, 44100.0f},  {48000.0f, 1, 1, 48000.0f},
        // Between 48 and 64 kHz the rate over 2 would lie below 32 kHz.
        {48001.0f, 3, 2, 32000.667f}, {56000.0f, 3, 2, 37333.332f}, {63999.0f, 3, 2, 42666.0f},
        {64000.0f, 2, 1, 32000.0f},   {88200.0f, 2, 1, 44100.0f},   {96000.0f, 2, 1, 48000.0f},
        {96001.0f, 3, 1, 32000.334f}, {176400.0f, 4, 1, 44100.0f},  {192000.0f, 4, 1, 48000.0f},
        {352800.0f, 8, 1, 44100.0f},  {384000.0f, 8, 1, 48000.0f},
        // Rates the engine refuses, for a part tried alone: the model runs
        // at the host's rate below the range, at most 8 times slower above.
        {8000.0f, 1, 1, 8000.0f},     {0.0f, 1, 1, 0.0f},           {768000.0f, 8, 1, 96000.0f},
    };
    for (const Case& c : cases) {
        const Ratio r = ModelInterpolator_c::ratioFor(c.rate);
        EXPECT_EQ(r.hostFrames, c.hostFrames) << c.rate;
        EXPECT_EQ(r.modelFrames, c.modelFrames) << c.rate;
        EXPECT_FLOAT_EQ(ModelInterpolator_c::modelRateFor(c.rate), c.modelRate) << c.rate;
    }
    for (float bad : {-96000.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        const Ratio r = ModelInterpolator_c::ratioFor(bad);
        EXPECT_EQ(r.modelFrames, 1) << bad;
        EXPECT_LE(r.hostFrames, ModelInterpolator_c::MaxHostFrames) << bad;
    }
    // Every rate of the range from 32 kHz up runs the model at 32 to 48 kHz.
    for (float rate = 32000.0f; rate <= SampleRates::Highest; rate += 250.0f) {
        const float model = ModelInterpolator_c::modelRateFor(rate);
        EXPECT_GE(model, 32000.0f - 0.01f) << rate;
        EXPECT_LE(model, 48000.0f) << rate;
    }
}

// A sine of `share` of the model's rate, rendered at the model's rate and
// brought up to `hostRate`, against the same sine at the host's rate: the
// level of everything else (the images and any error of the points made),
// in dB below the sine, over a second after the first 1000 frames.
double imagesBelowSine(float hostRate, double share) {
    const Ratio r = ModelInterpolator_c::ratioFor(hostRate);
    const double modelRate = static_cast<double>(hostRate) * r.modelFrames / r.hostFrames;
    const double hz = share * modelRate;
    ModelInterpolator_c up;
    up.start(hostRate);
    int64_t k = 0;
    auto sine = [&] { return static_cast<float>(0.5 * std::sin(2.0 * M_PI * hz * static_cast<double>(k++) / modelRate)); };
    double error = 0.0, signal = 0.0;
    for (int i = 0; i < static_cast<int>(hostRate); ++i) {
        const double y = up.next(sine, [] { return true; });
        const double ideal = 0.5 * std::sin(2.0 * M_PI * hz * i / hostRate);
        if (i >= 1000) {
            error += (y - ideal) * (y - ideal);
            signal += ideal * ideal;
        }
    }
    return 10.0 * std::log10(error / signal);
}

TEST(ModelInterpolatorTest, ASineUpTo20KilohertzAt44kHzComesUpWithItsImagesFarBelow) {
    // Shares of the model's rate up to 0.4535 (20 kHz at 44.1 kHz), at each
    // kind of ratio: 3 host frames for 2 model frames, 2, 4 and 8.
    for (float rate : {56000.0f, 88200.0f, 96000.0f, 192000.0f, 352800.0f})
        for (double share : {0.01, 0.1, 0.25, 0.4, 0.4535}) {
            const double below = imagesBelowSine(rate, share);
            EXPECT_LT(below, -82.0) << share << " of the model's rate at " << rate << " Hz";
        }
    // Past the interpolator's band (at the model's half rate it passes half)
    // a sine comes up weaker and its image near it stronger.
    EXPECT_GT(imagesBelowSine(96000.0f, 0.49), -12.0);
}

constexpr uint32_t NoteSeeds = 0x5EED1234u;

// A model of each kind on a rig of its own, rendered at a rate.
struct ModelKind {
    const char* name;
    std::function<Rendered(float rate, int64_t frames)> play;
};

template <class Model> ModelKind kind(const char* name, bool closed = false) {
    return {name, [closed](float rate, int64_t frames) {
                // The same per-note seeds at every rate.
                drum::seedNoteRandom(NoteSeeds);
                Rig<Model> rig(rate, closed);
                rig.start(0.0f, 127);
                return rig.run(frames, 64, false);
            }};
}

const std::vector<ModelKind>& allModels() {
    static const std::vector<ModelKind> models = {
        kind<TqKick_c>("Kick 1"),     kind<Kick1_c>("Kick 2"),    kind<TqSnare_c>("Snare 1"),
        kind<Snare2_c>("Snare 2"),    kind<TqToms_c>("Tom"),      kind<HatOpen1_c>("Open Hat"),
        kind<HatOpen1_c>("Closed Hat", true), kind<Ride1_c>("Ride Cymb."), kind<TqCymbal_c>("Cymbal 2"),
        kind<TqClaps_c>("Claps"),     kind<Plop_c>("Plop"),
    };
    return models;
}

// Frames of a render that count: up to the end of the block in which the
// model finished (after it, in that block, a model may still give the
// tail of its own frames, which a render in other blocks cuts elsewhere).
size_t counted(const Rendered& r) {
    return r.finishedAfter < 0 ? r.out.size() : static_cast<size_t>(r.finishedAfter);
}

// The frames of a render at hostRate that fall on the model's frames, and
// the model's own render at its rate, frame for frame: the first every
// hostFrames-th frame, the second every modelFrames-th. Both end in the
// same block of model frames.
void expectModelFramesOnTheHostFrames(const ModelKind& m, float hostRate) {
    const Ratio r = ModelInterpolator_c::ratioFor(hostRate);
    const float modelRate = ModelInterpolator_c::modelRateFor(hostRate);
    constexpr int64_t ModelFrames = 120000;
    const Rendered host = m.play(hostRate, ModelFrames * r.hostFrames / r.modelFrames);
    const Rendered own = m.play(modelRate, ModelFrames);
    int64_t differing = 0, first = -1;
    for (int64_t j = 0; j * r.hostFrames < static_cast<int64_t>(counted(host)); ++j) {
        const auto h = static_cast<size_t>(j * r.hostFrames), o = static_cast<size_t>(j * r.modelFrames);
        if (o < counted(own) && host.out[h] != own.out[o]) {
            ++differing;
            if (first < 0)
                first = static_cast<int64_t>(h);
        }
    }
    EXPECT_GT(drumtest::peakOf(own.out), 0.01f) << m.name << " sounds";
    EXPECT_EQ(differing, 0) << m.name << " at " << hostRate << " Hz, first at host frame " << first;
    // In host frames, the blocks of 64 frames in which each finished.
    ASSERT_GT(own.finishedAfter, 0) << m.name;
    const double ownEnd = static_cast<double>(own.finishedAfter) * r.hostFrames / r.modelFrames;
    EXPECT_NEAR(static_cast<double>(host.finishedAfter), ownEnd, 64.0 * r.hostFrames / r.modelFrames + 64.0)
        << m.name << " at " << hostRate << " Hz";
}

TEST(ModelInterpolatorTest, EveryModelsOwnFramesFallUnchangedOnTheHostFramesWhereTheyBelong) {
    // The model runs ahead of what is heard by the interpolator's half
    // length, so its frame k is heard at host frame k times the ratio: not
    // a frame later than a sample pad struck with it.
    for (const ModelKind& m : allModels())
        for (float rate : {56000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f, 352800.0f, 384000.0f})
            expectModelFramesOnTheHostFrames(m, rate);
}

TEST(ModelInterpolatorTest, UpTo48KilohertzEveryModelRendersItsOwnFrames) {
    // At 32, 44.1 and 48 kHz a render is the model's own frames: those
    // that fall on the host's frames at twice the rate, where the model
    // runs at these rates and is brought up.
    for (const ModelKind& m : allModels())
        for (float rate : {32000.0f, 44100.0f, 48000.0f}) {
            ASSERT_EQ(ModelInterpolator_c::modelRateFor(2.0f * rate), rate);
            const Rendered at = m.play(rate, 120000);
            const Rendered twice = m.play(2.0f * rate, 240000);
            const size_t frames = std::min(counted(at), counted(twice) / 2);
            ASSERT_GT(frames, 1000u) << m.name;
            std::vector<float> own;
            for (size_t f = 0; f < 2 * frames; f += 2)
                own.push_back(twice.out[f]);
            const std::vector<float> heard(at.out.begin(), at.out.begin() + static_cast<std::ptrdiff_t>(frames));
            EXPECT_EQ(heard, own) << m.name << " at " << rate << " Hz";
        }
}

// "Cymbal 2" at a rate: its peak in dB, and the frequency of its strongest
// partial (its highest, at a quarter of the model's rate, the square wave
// of 2-frame half periods), from the spectrum of its first 4,096 frames
// after 1000.
struct CymbalSound {
    double peakDb = 0.0;
    double partialHz = 0.0;
};

CymbalSound cymbalAt(float rate) {
    Rig<TqCymbal_c> rig(rate);
    const Rendered r = rig.play(static_cast<int64_t>(0.5 * rate), 0.0f, 127);
    CymbalSound s;
    s.peakDb = 20.0 * std::log10(drumtest::peakOf(r.out));
    constexpr size_t From = 1000, N = 4096;
    double strongest = 0.0;
    // Bins up to 20 kHz or half the rate, each a DFT sum of the frames.
    const auto top = static_cast<size_t>(std::min(20000.0, 0.5 * rate) * N / rate);
    for (size_t k = 1; k <= top; ++k) {
        std::complex<double> sum = 0.0;
        const std::complex<double> step = std::polar(1.0, -2.0 * M_PI * static_cast<double>(k) / N);
        std::complex<double> w = 1.0;
        for (size_t i = 0; i < N; ++i, w *= step)
            sum += static_cast<double>(r.out[From + i]) * w;
        if (std::abs(sum) > strongest) {
            strongest = std::abs(sum);
            s.partialHz = static_cast<double>(k) * rate / N;
        }
    }
    return s;
}

TEST(CymbalTwoRatesTest, PeaksWithin3dBOfItsLevelAt44kHzAndKeepsItsPitchFrom32To384Kilohertz) {
    const CymbalSound at44 = cymbalAt(44100.0f);
    EXPECT_NEAR(at44.partialHz, 11025.0, 44100.0 / 4096);
    for (float rate : {32000.0f, 48000.0f, 52000.0f, 56000.0f, 60000.0f, 64000.0f, 88200.0f, 96000.0f, 128000.0f,
                       176400.0f, 192000.0f, 352800.0f, 384000.0f}) {
        const CymbalSound s = cymbalAt(rate);
        EXPECT_NEAR(s.peakDb, at44.peakDb, 3.0) << rate << " Hz";
        // Its partial lies at a quarter of the model's rate: from 8 to 12
        // kHz, as at host rates from 32 to 48 kHz (at 96 kHz it rose to
        // 24 kHz, out of the band, where the rate ran it).
        EXPECT_NEAR(s.partialHz, ModelInterpolator_c::modelRateFor(rate) / 4.0, rate / 4096) << rate << " Hz";
        EXPECT_GE(s.partialHz, 8000.0 - rate / 4096) << rate << " Hz";
        EXPECT_LE(s.partialHz, 12000.0 + rate / 4096) << rate << " Hz";
    }
}

} // namespace
