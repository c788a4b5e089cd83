// "Snare 1", "Snare 2" and "Tom": how their oscillator and noise parts mix,
// the snare's moving noise filter, the body delay and how long each part
// sounds.

#include "dsp/DrumBlocks.h"
#include "dsp/Snare2_c.h"
#include "dsp/TqSnare_c.h"
#include "dsp/TqToms_c.h"
#include "dsp/tests/DrumTestSupport.h"
#include "tests/support/SoundCheck.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using drumtest::Rendered;
using drumtest::Rig;

constexpr float Rate = 44100.0f;

// Largest sample-by-sample difference of two outputs over the shorter one.
float maxDifference(const std::vector<float>& a, const std::vector<float>& b, float scaleB = 1.0f) {
    float d = 0.0f;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        d = std::max(d, std::fabs(a[i] - scaleB * b[i]));
    return d;
}

std::vector<float> sum(const std::vector<float>& a, const std::vector<float>& b) {
    std::vector<float> s(std::min(a.size(), b.size()));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = a[i] + b[i];
    return s;
}

TEST(SnareModelTest, Snare1OVolumeMixesOscillatorAndNoise) {
    // 0 dB: both at unity; +20 dB (gain 10): the oscillator alone at unity;
    // off: the noise alone.
    auto play = [](int volume) {
        Rig<TqSnare_c> rig(Rate);
        rig.setPara(TqSnare_c::OVolume, volume);
        return rig.play(10000, 0.0f).out;
    };
    const std::vector<float> both = play(0);
    const std::vector<float> osc = play(100);
    const std::vector<float> noise = play(-201);
    EXPECT_LT(maxDifference(both, sum(osc, noise)), 1e-5f);
    EXPECT_GT(drumtest::peakOf(osc), 0.5f);
    EXPECT_GT(drumtest::peakOf(noise), 0.05f);

    Rig<TqSnare_c> oscOnly(Rate);
    oscOnly.setPara(TqSnare_c::OVolume, 100);
    const Rendered r = oscOnly.play(20000);
    // The oscillator ends with its 80 ms decay; the silent noise still runs
    // its 150 ms.
    EXPECT_NEAR(static_cast<double>(r.lastSound(1e-10f)), 0.080 * Rate, 16.0);
    EXPECT_NEAR(static_cast<double>(r.finishedAfter), 0.150 * Rate, 64.0);
}

TEST(SnareModelTest, Snare1NoiseFilterOpensOrClosesWithTheSignOfItsDepth) {
    struct Case {
        int depth;
        bool opens;
    };
    const Case cases[] = {{-100, true}, {-50, true}, {50, false}, {100, false}};
    for (const Case& c : cases) {
        Rig<TqSnare_c> rig(Rate);
        rig.setPara(TqSnare_c::OVolume, -201); // noise only
        rig.setPara(TqSnare_c::NFltCutoff, 8000);
        rig.setPara(TqSnare_c::NEnvDecay, 300);
        rig.setPara(TqSnare_c::NFltDepth, c.depth);
        const Rendered r = rig.play(12000);
        const double early = drumtest::spectralCentroid(r.out, 512, 1024, Rate);
        const double late = drumtest::spectralCentroid(r.out, 8192, 1024, Rate);
        if (c.opens)
            EXPECT_GT(late, early * 1.3) << "depth " << c.depth;
        else
            EXPECT_LT(late * 1.3, early) << "depth " << c.depth;
    }
}

TEST(SnareModelTest, Snare2NoiseMixBalancesOscillatorAgainstNoise) {
    // With no ring modulation the output is sqrt(1 - mix) x oscillator +
    // sqrt(1 + mix) x noise; the same seed gives the same noise.
    auto play = [](int mix) {
        Rig<Snare2_c> rig(Rate);
        rig.setPara(Snare2_c::KnarksEffect, 0);
        rig.setPara(Snare2_c::NoiseMix, mix);
        drum::seedNoteRandom(1234);
        return rig.play(12000).out;
    };
    const std::vector<float> even = play(0);
    const std::vector<float> noise = play(100); // gO = 0, gN = sqrt 2
    const std::vector<float> osc = play(-100);  // gO = sqrt 2, gN = 0
    std::vector<float> halves = sum(noise, osc);
    for (float& x : halves)
        x /= std::sqrt(2.0f);
    EXPECT_LT(maxDifference(even, halves), 1e-5f);
    EXPECT_GT(drumtest::peakOf(osc), 0.5f);
    EXPECT_GT(drumtest::peakOf(noise), 0.05f);
    // The oscillator alone crosses zero at its frequency, 185 Hz.
    EXPECT_NEAR(drumtest::crossingRate(osc, 0, 8000, Rate), 185.0, 4.0);
}

TEST(SnareModelTest, Snare2KnarksEffectAddsRingModulation) {
    // out = (1 - K/2) o gO + n gN + K o n: the ring term is what remains of
    // (K) - (0) once the plain oscillator part is taken out.
    auto play = [](int knarks, int mix) {
        Rig<Snare2_c> rig(Rate);
        rig.setPara(Snare2_c::KnarksEffect, knarks);
        rig.setPara(Snare2_c::NoiseMix, mix);
        drum::seedNoteRandom(99);
        return rig.play(8000).out;
    };
    const std::vector<float> plain = play(0, 0);
    const std::vector<float> ringed = play(100, 0);
    const std::vector<float> osc = play(0, -100);  // sqrt 2 x o
    const std::vector<float> noise = play(0, 100); // sqrt 2 x n
    for (size_t i = 0; i < plain.size(); ++i) {
        const float o = osc[i] / std::sqrt(2.0f);
        const float n = noise[i] / std::sqrt(2.0f);
        ASSERT_NEAR(ringed[i], plain[i] - 0.5f * o + o * n, 1e-5f) << i;
    }
}

TEST(SnareModelTest, Snare2CompensatesItsNoiseByTheFilterRange) {
    // n = compensation x lowpass x N4, compensation = ((dF + fN) x 0.0001)^
    // (-0.5 x damping), dF = 40 x "F-Env Depth", damping = 1 - "Resonance".
    // Late in the note N4 is small and dF N4 far below fN, so the filters of
    // two depths nearly agree and the noise levels stand as their
    // compensations. Noise alone, no ring modulation, the same seed.
    auto late = [](int depth, int resonance) {
        Rig<Snare2_c> rig(Rate);
        rig.setPara(Snare2_c::NoiseMix, 100);
        rig.setPara(Snare2_c::KnarksEffect, 0);
        rig.setPara(Snare2_c::FEnvDepth, depth);
        rig.setPara(Snare2_c::Resonance, resonance);
        drum::seedNoteRandom(4321);
        const Rendered r = rig.play(static_cast<int64_t>(0.2 * Rate));
        return drumtest::rmsOf(r.out, static_cast<size_t>(0.15 * Rate), static_cast<size_t>(0.2 * Rate));
    };
    for (const int resonance : {8, 30, 60}) {
        const double damping = 1.0 - resonance / 100.0;
        const double expected = std::pow((4000.0 + 6000.0) / 6000.0, -0.5 * damping);
        EXPECT_NEAR(late(100, resonance) / late(0, resonance), expected, 0.02 * expected) << resonance << " %";
    }
}

TEST(SnareModelTest, Snare2NoiseDecayIsAShareOfTheOscillatorDecay) {
    struct Case {
        int oscDecay;
        int noiseShare;
        double endSeconds;
    };
    const Case cases[] = {{250, 100, 0.250}, {200, 150, 0.300}, {400, 20, 0.400}};
    for (const Case& c : cases) {
        Rig<Snare2_c> rig(Rate);
        rig.setPara(Snare2_c::OscDecay, c.oscDecay);
        rig.setPara(Snare2_c::NoiDecay, c.noiseShare);
        const Rendered r = rig.play(30000);
        EXPECT_NEAR(static_cast<double>(r.finishedAfter), c.endSeconds * Rate, 64.0) << c.noiseShare << " %";
    }
}

TEST(SnareModelTest, Snare2NoiseChangesPerNoteAndBodyDelayHoldsTheOscillator) {
    Rig<Snare2_c> rig(Rate);
    const Rendered a = rig.play(4000);
    const Rendered b = rig.play(4000);
    EXPECT_NE(a.out, b.out);
    EXPECT_LT(rig.model.getNoiseSeed(), 7652u);

    // Counted in the model's own frames (at 96 kHz it runs at 48 kHz, and
    // the frames brought up between its own ring ahead of a sudden start).
    for (float rate : {44100.0f, 96000.0f}) {
        Rig<Snare2_c> osc(rate);
        osc.setPara(Snare2_c::NoiseMix, -100);
        osc.setPara(Snare2_c::BodyDelay, 100);
        const Rendered r = osc.play(static_cast<int64_t>(0.02 * rate));
        const std::vector<float> own = drumtest::modelFramesOf(r.out, rate);
        const int64_t start = qdvtest::firstSound(own, 0, static_cast<int64_t>(own.size()), 1e-7f);
        EXPECT_EQ(start, static_cast<int64_t>(0.010 * ModelInterpolator_c::modelRateFor(rate)) + 1) << rate;
    }
}

TEST(TomModelTest, NoiseIsOptionalAndAlwaysDecaysIn70Milliseconds) {
    auto play = [](int noiseVolume) {
        Rig<TqToms_c> rig(Rate);
        rig.setPara(TqToms_c::NVolume, noiseVolume);
        return rig.play(10000).out;
    };
    const std::vector<float> tone = play(-121);
    const std::vector<float> both = play(60);
    std::vector<float> noise(both.size());
    for (size_t i = 0; i < both.size(); ++i)
        noise[i] = both[i] - tone[i];
    EXPECT_GT(qdvtest::peakOf(noise, 0, 1000), 0.01f);
    EXPECT_EQ(qdvtest::peakOf(noise, static_cast<int64_t>(0.0705 * Rate), 10000), 0.0f);
    // Its spectrum: NoiseSpectrumTest.
}

TEST(TomModelTest, PitchFallsToItsBaseFrequency) {
    // 32 semitones above 200 Hz is 1270 Hz. The sweep lasts the decay less
    // 10 ms; a linear sweep ("P-Env shape" 1) starts near the top, a steep
    // one (32) is close to the base well before its end.
    auto play = [](float rate, int shape) {
        Rig<TqToms_c> rig(rate);
        rig.setPara(TqToms_c::NVolume, -121);
        rig.setPara(TqToms_c::BaseFreq, 200);
        rig.setPara(TqToms_c::PEnvShape, shape);
        rig.setPara(TqToms_c::AEnvDecay, 300);
        return rig.play(static_cast<int64_t>(0.3 * rate)).out;
    };
    for (float rate : {44100.0f, 96000.0f}) {
        const auto at = [rate](double seconds) { return static_cast<size_t>(seconds * rate); };
        const std::vector<float> linear = play(rate, 1);
        EXPECT_GT(drumtest::crossingRate(linear, 0, at(0.02), rate), 1000.0) << rate;
        const std::vector<float> steep = play(rate, 32);
        EXPECT_NEAR(drumtest::crossingRate(steep, at(0.2), at(0.29), rate), 200.0, 12.0) << rate;
    }
}

} // namespace
