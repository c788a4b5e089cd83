// "Kick 1" and "Kick 2": settled pitch, body delay, velocity, noise seeds,
// the noise envelope and the noise gain under pitch modulation.

#include "dsp/DrumBlocks.h"
#include "dsp/Kick1_c.h"
#include "dsp/TqKick_c.h"
#include "dsp/tests/DrumTestSupport.h"
#include "tests/support/SoundCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using drumtest::Rendered;
using drumtest::Rig;

const float Rates[] = {44100.0f, 48000.0f, 96000.0f};

TEST(KickModelTest, Kick1SettlesAtItsBaseFrequencyForBothWaveforms) {
    struct Case {
        int waveform; // 0 "Sine", 1 "Tri "
        int baseFreq;
        float modulation;
        double expected;
    };
    const Case cases[] = {
        {0, 40, 0.0f, 40.0}, {0, 120, 0.0f, 120.0}, {1, 60, 0.0f, 60.0},
        {1, 80, 0.0f, 80.0}, {0, 50, 0.25f, 100.0}, // pitch factor 2
    };
    for (float rate : Rates)
        for (const Case& c : cases) {
            Rig<TqKick_c> rig(rate);
            rig.setPara(TqKick_c::Waveform, c.waveform);
            rig.setPara(TqKick_c::BaseFreq, c.baseFreq);
            rig.setPara(TqKick_c::PEnvDecay, 20);
            rig.setPara(TqKick_c::AEnvDecay, 999);
            const Rendered r = rig.play(static_cast<int64_t>(rate), c.modulation);
            const auto from = static_cast<size_t>(0.1 * rate);
            const auto to = static_cast<size_t>(0.9 * rate);
            EXPECT_NEAR(drumtest::crossingRate(r.out, from, to, rate), c.expected, c.expected * 0.02 + 0.7)
                << "waveform " << c.waveform << ", " << c.baseFreq << " Hz at " << rate;
        }
}

TEST(KickModelTest, Kick2SettlesAtItsBaseFrequency) {
    struct Case {
        int baseFreq;
        float modulation;
        double expected;
    };
    const Case cases[] = {{55, 0.0f, 55.0}, {120, 0.0f, 120.0}, {30, 0.25f, 60.0}};
    for (float rate : Rates)
        for (const Case& c : cases) {
            Rig<Kick1_c> rig(rate);
            rig.setPara(Kick1_c::NVolume, -106); // noise off
            rig.setPara(Kick1_c::BaseFreq, c.baseFreq);
            rig.setPara(Kick1_c::PEnvDecay, 50);
            rig.setPara(Kick1_c::AEnvDecay, 300);
            const Rendered r = rig.play(static_cast<int64_t>(0.3 * rate), c.modulation);
            const auto from = static_cast<size_t>(0.07 * rate);
            const auto to = static_cast<size_t>(0.29 * rate);
            EXPECT_NEAR(drumtest::crossingRate(r.out, from, to, rate), c.expected, c.expected * 0.03 + 2.5)
                << c.baseFreq << " Hz at " << rate;
        }
}

TEST(KickModelTest, Kick2SweepsFromDepthToBaseAlongItsCurve) {
    // The pitch at time t: base x (D (1 - q^e) + q^e), q = t / "P-Env decay"
    // (1 from then on), e = 1 / "P-Env shape", D = 2^(depth / 12); the
    // defaults 55 Hz, 52 semitones, 75 ms and shape 16, with the longest
    // decay (300 ms) so that the kick still sounds at 200 ms.
    for (float rate : Rates) {
        Rig<Kick1_c> rig(rate);
        rig.setPara(Kick1_c::NVolume, -106);
        rig.setPara(Kick1_c::AEnvDecay, 300);
        const Rendered r = rig.play(static_cast<int64_t>(0.25 * rate), 0.0f, 127);
        const double depth = std::pow(1.0594631433486938, 52.0);
        for (const double ms : {10.0, 30.0, 100.0, 200.0}) {
            double mid = 0.0;
            const double measured = drumtest::frequencyAround(r.out, ms * 0.001 * rate, rate, &mid);
            const double q = std::min(1.0, mid / rate / 0.075);
            const double qe = std::pow(q, 1.0 / 16.0);
            const double expected = 55.0 * (depth * (1.0 - qe) + qe);
            EXPECT_NEAR(measured, expected, expected * 0.02) << ms << " ms at " << rate;
        }
    }
}

TEST(KickModelTest, Kick1StartsItsDepthAboveTheBase) {
    // A straight sweep ("P-Env shape" 1) of 999 ms falls slowly: the first
    // half periods sound at about base x 2^(depth / 12) x (1 - (D - 1) / D x
    // t / 999 ms).
    for (const int depth : {12, 24, 36, 48}) {
        Rig<TqKick_c> rig(44100.0f);
        rig.setPara(TqKick_c::BaseFreq, 40);
        rig.setPara(TqKick_c::PEnvDepth, depth);
        rig.setPara(TqKick_c::PEnvShape, 1);
        rig.setPara(TqKick_c::PEnvDecay, 999);
        const Rendered r = rig.play(8000);
        const double d = std::pow(1.0594630943592953, depth);
        double mid = 0.0;
        const double measured = drumtest::frequencyAround(r.out, 0.25 * 44100.0 / (40.0 * d), 44100.0, &mid);
        const double expected = 40.0 * (d - (d - 1.0) * mid / (0.999 * 44100.0));
        EXPECT_NEAR(measured, expected, expected * 0.01) << depth << " semitones";
    }
}

// The first audible frame of a kick's tone with a body delay of `tenths` of a
// millisecond: the first of the model's own frames that sounds (above 48
// kHz the band-limited frames between them ring ahead of a sudden start),
// in host frames.
template <class Kick> int64_t toneStart(float rate, int delayParam, int tenths, int noiseParam, int noiseOff) {
    Rig<Kick> rig(rate);
    rig.setPara(noiseParam, noiseOff);
    rig.setPara(delayParam, tenths);
    const Rendered r = rig.play(static_cast<int64_t>(0.05 * rate));
    const std::vector<float> own = drumtest::modelFramesOf(r.out, rate);
    const int64_t hostFrames = ModelInterpolator_c::ratioFor(rate).hostFrames;
    return hostFrames * qdvtest::firstSound(own, 0, static_cast<int64_t>(own.size()), 1e-7f);
}

TEST(KickModelTest, BodyDelayKeepsTheToneSilentForItsLength) {
    for (float rate : Rates) {
        const auto delay = static_cast<int64_t>(0.010 * rate); // 441 frames at 44.1 kHz
        const int64_t k1 = toneStart<TqKick_c>(rate, TqKick_c::BodyDelay, 0, TqKick_c::NVolume, -301);
        const int64_t k1d = toneStart<TqKick_c>(rate, TqKick_c::BodyDelay, 100, TqKick_c::NVolume, -301);
        EXPECT_EQ(k1d - k1, delay) << "Kick 1 at " << rate;
        const int64_t k2 = toneStart<Kick1_c>(rate, Kick1_c::BodyDelay, 0, Kick1_c::NVolume, -106);
        const int64_t k2d = toneStart<Kick1_c>(rate, Kick1_c::BodyDelay, 100, Kick1_c::NVolume, -106);
        EXPECT_EQ(k2d - k2, delay) << "Kick 2 at " << rate;
    }
    // "Kick 2" plays its noise at the full level during the delay.
    Rig<Kick1_c> rig(44100.0f);
    rig.setPara(Kick1_c::BodyDelay, 100);
    const Rendered r = rig.play(441);
    EXPECT_GT(drumtest::rmsOf(r.out, 100, 441), 0.001);
}

TEST(KickModelTest, Kick2FollowsVelocityAndKick1DoesNot) {
    struct Case {
        int velocity;
        double gain; // against velocity 127
    };
    const Case cases[] = {{127, 1.0}, {64, 64.0 / 127.0}, {1, 1.0 / 127.0}};
    Rig<Kick1_c> loud(44100.0f);
    loud.setPara(Kick1_c::NVolume, -106);
    const Rendered full = loud.play(20000, 0.0f, 127);
    for (const Case& c : cases) {
        Rig<Kick1_c> rig(44100.0f);
        rig.setPara(Kick1_c::NVolume, -106);
        const Rendered r = rig.play(20000, 0.0f, c.velocity);
        EXPECT_NEAR(drumtest::peakOf(r.out) / drumtest::peakOf(full.out), c.gain, 1e-4) << c.velocity;
    }
    Rig<Kick1_c> mute(44100.0f);
    const Rendered silent = mute.play(20000, 0.0f, 0);
    EXPECT_EQ(drumtest::peakOf(silent.out), 0.0f);
    EXPECT_NEAR(static_cast<double>(silent.finishedAfter), 0.18 * 44100, 64.0) << "still ends with its decay";

    Rig<TqKick_c> soft(44100.0f), hard(44100.0f);
    EXPECT_EQ(soft.play(5000, 0.0f, 20).out, hard.play(5000, 0.0f, 127).out);
}

TEST(KickModelTest, Kick1NoiseRepeatsAndKick2NoiseChangesPerNote) {
    Rig<TqKick_c> k1(44100.0f);
    k1.setPara(TqKick_c::NVolume, 0);
    const Rendered a = k1.play(8000);
    const Rendered b = k1.play(8000);
    EXPECT_EQ(a.out, b.out);

    Rig<Kick1_c> k2(44100.0f);
    const Rendered c = k2.play(8000);
    const uint32_t seed = k2.model.getNoiseSeed();
    const Rendered d = k2.play(8000);
    EXPECT_NE(c.out, d.out);
    EXPECT_NE(seed, k2.model.getNoiseSeed());
    EXPECT_LT(k2.model.getNoiseSeed(), 44444u);
}

TEST(KickModelTest, Kick1SoundsUntilBothEnvelopesHaveEnded) {
    struct Case {
        int noiseVolume;
        int noiseDecay;
        double endSeconds;
    };
    const Case cases[] = {
        {-301, 900, 0.300}, // noise off: the 300 ms decay ends it
        {0, 900, 0.900},    // the noise outlasts the tone
        {0, 100, 0.300},
    };
    for (const Case& c : cases) {
        Rig<TqKick_c> rig(44100.0f);
        rig.setPara(TqKick_c::NVolume, c.noiseVolume);
        rig.setPara(TqKick_c::NEnvDecay, c.noiseDecay);
        const Rendered r = rig.play(60000);
        EXPECT_NEAR(static_cast<double>(r.finishedAfter), c.endSeconds * 44100, 64.0)
            << c.noiseVolume << " dB / " << c.noiseDecay << " ms";
        if (c.endSeconds > 0.5) {
            // Noise alone sounds after the tone.
            EXPECT_GT(drumtest::rmsOf(r.out, 15000, 20000), 1e-4);
        }
    }
}

TEST(KickModelTest, Kick1AttackRisesWithASquaredGain) {
    Rig<TqKick_c> rig(44100.0f);
    rig.setPara(TqKick_c::AEnvAttack, 99); // 9.9 ms = 436.59 frames
    rig.setPara(TqKick_c::PEnvDepth, 0);
    rig.setPara(TqKick_c::BaseFreq, 120);
    const Rendered r = rig.play(2000);
    // The parabola's peaks in the first and second half of the attack
    // follow level^2: at most 1/4 in the first half.
    EXPECT_LE(qdvtest::peakOf(r.out, 0, 218), 0.26f);
    EXPECT_GT(qdvtest::peakOf(r.out, 218, 437), 0.5f);
    EXPECT_GT(qdvtest::peakOf(r.out, 437, 800), 0.95f);
}

TEST(KickModelTest, Kick2NoiseLoudnessStaysWhenPitchWidensItsFilter) {
    // A pitch factor of 4 widens the noise lowpass fourfold (power x 4) and
    // lowers the noise gain to half (power / 4): the noise played during a
    // 100 ms body delay keeps its level.
    auto noiseRms = [](float modulation) {
        double sum = 0.0;
        for (int note = 0; note < 24; ++note) {
            Rig<Kick1_c> rig(44100.0f);
            rig.setPara(Kick1_c::BodyDelay, 1000 / 10);
            rig.setPara(Kick1_c::NVolume, 0);
            const Rendered r = rig.play(4400, modulation, 127);
            sum += drumtest::rmsOf(r.out, 400, 4400);
        }
        return sum / 24.0;
    };
    EXPECT_NEAR(noiseRms(0.5f) / noiseRms(0.0f), 1.0, 0.12);
}

} // namespace
