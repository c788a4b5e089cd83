// The hi-hats and the ride: noise seeds, the hats' envelope shape and
// limited cutoff, and the ride's tone-noise mix and end.

#include "dsp/DrumBlocks.h"
#include "dsp/HatOpen1_c.h"
#include "dsp/Ride1_c.h"
#include "dsp/tests/DrumTestSupport.h"
#include "tests/support/SoundCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace {

using drumtest::Rendered;
using drumtest::Rig;

constexpr float Rate = 44100.0f;

TEST(HatModelTest, OpenHatNoiseChangesPerNoteAndClosedHatRepeats) {
    Rig<HatOpen1_c> open(Rate, false);
    const Rendered a = open.play(4000);
    const Rendered b = open.play(4000);
    EXPECT_NE(a.out, b.out);
    EXPECT_LT(open.model.getNoiseSeed(), 44444u);

    Rig<HatOpen1_c> closed(Rate, true);
    const Rendered c = closed.play(4000);
    const Rendered d = closed.play(4000);
    EXPECT_EQ(c.out, d.out);
    EXPECT_EQ(closed.model.getNoiseSeed(), 22222u);
}

TEST(HatModelTest, EnvelopeShapeRaisesTheNoiseLevelToItsPower) {
    // With no filter depth the filtered noise is steady and the gain is
    // level^shape: between the windows where the level is 3/4 and 1/4 the
    // RMS falls by 3^shape.
    for (int shape : {1, 2, 3, 5}) {
        double ratio = 0.0;
        constexpr int Notes = 8;
        for (int note = 0; note < Notes; ++note) {
            Rig<HatOpen1_c> rig(Rate, false);
            rig.setPara(HatOpen1_c::NEnvDecay, 1000);
            rig.setPara(HatOpen1_c::NEnvShape, shape);
            const Rendered r = rig.play(44100);
            const auto window = [&](double level) {
                const auto centre = static_cast<size_t>((1.0 - level) * Rate);
                return drumtest::rmsOf(r.out, centre - 1000, centre + 1000);
            };
            ratio += window(0.75) / window(0.25) / Notes;
        }
        EXPECT_NEAR(ratio, std::pow(3.0, shape), std::pow(3.0, shape) * 0.12) << "shape " << shape;
    }
}

TEST(HatModelTest, CutoffAboveTheLimitRaisesTheHighpassInstead) {
    // 22000 Hz at 44.1 kHz is held at 0.49 x 44100 Hz; the highpass follows
    // with the ratio 22000 / 21609, taking out more low end than at the
    // limit itself, where the ratio is 1.
    auto lowShare = [](int cutoff) {
        Rig<HatOpen1_c> rig(Rate, true);
        rig.setPara(HatOpen1_c::NFltCutoff, cutoff);
        rig.setPara(HatOpen1_c::RelHPCutoff, 990);
        const Rendered r = rig.play(1024);
        return drumtest::spectralCentroid(r.out, 0, 1024, Rate);
    };
    EXPECT_GT(lowShare(22000), lowShare(21609));
    // A pitch factor of 16 lifts the cutoff far past the limit; the highpass
    // stays stable.
    for (bool closed : {false, true}) {
        Rig<HatOpen1_c> rig(96000.0f, closed);
        rig.setPara(HatOpen1_c::NFltCutoff, 22000);
        rig.setPara(HatOpen1_c::RelHPCutoff, 990);
        const Rendered r = rig.play(200000, 1.0f);
        EXPECT_TRUE(drumtest::wellFormed(r.out, 16.0f));
        EXPECT_GE(r.finishedAfter, 0);
    }
}

TEST(RideModelTest, MixSplitsToneAndNoiseLinearly) {
    // gT = 2m and gN = 1 - m: the output at m = 0.5 is half the tone of
    // m = 1 (gT 2, no noise) plus half the noise of m = 0 (gN 1, no tone).
    auto play = [](int mix) {
        Rig<Ride1_c> rig(Rate);
        rig.setPara(Ride1_c::ONMix, mix);
        drum::seedNoteRandom(777);
        return rig.play(20000).out;
    };
    const std::vector<float> half = play(500);
    const std::vector<float> tone = play(1000);
    const std::vector<float> noise = play(0);
    for (size_t i = 0; i < half.size(); ++i)
        ASSERT_NEAR(half[i], 0.5f * tone[i] + 0.5f * noise[i], 1e-5f) << i;
    EXPECT_GT(drumtest::peakOf(tone), 0.05f);
    EXPECT_GT(drumtest::peakOf(noise), 0.05f);
}

TEST(RideModelTest, EndsWithWhicheverOfToneAndNoiseEndsFirst) {
    // The noise ends at "N-Env decay Offset" times "A-Env decay"; the tone
    // envelope, stepped twice a frame by half its decrement, at "A-Env
    // decay".
    struct Case {
        int offset; // hundredths
        int decay;  // ms
        double endSeconds;
    };
    const Case cases[] = {{90, 2400, 2.16}, {45, 1000, 0.45}, {180, 1000, 1.0}, {100, 500, 0.5}};
    for (const Case& c : cases) {
        Rig<Ride1_c> rig(Rate);
        rig.setPara(Ride1_c::NEnvDecayOffset, c.offset);
        rig.setPara(Ride1_c::AEnvDecay, c.decay);
        const Rendered r = rig.play(static_cast<int64_t>(3.0 * Rate));
        EXPECT_NEAR(static_cast<double>(r.finishedAfter), c.endSeconds * Rate, c.endSeconds * Rate * 0.003 + 64)
            << c.offset << " x " << c.decay << " ms";
    }
}

TEST(RideModelTest, NoiseChangesPerNote) {
    Rig<Ride1_c> rig(Rate);
    rig.setPara(Ride1_c::ONMix, 0);
    const Rendered a = rig.play(2000);
    const Rendered b = rig.play(2000);
    EXPECT_NE(a.out, b.out);
}

TEST(RideModelTest, TheLfoSweepsTheToneFilterAtItsFrequency) {
    // The tone's lowpass coefficient (1 + L) x 20000 / rate swings with the
    // LFO L, a half-wave parabola stepped by 2 x "LFO Freq" / rate: the tone
    // brightens and darkens "LFO Freq" times a second. Measured on the
    // tone's level in 5 ms windows, with its decay (E^4, E falling by 1 /
    // ("A-Env decay" x rate) a frame) taken out, as the strongest
    // frequency between 1.5 and 15 Hz of that level.
    for (const int lfo : {300, 750, 1200}) {
        Rig<Ride1_c> rig(Rate);
        rig.setPara(Ride1_c::ONMix, 1000);
        rig.setPara(Ride1_c::LfoDepth, 100);
        rig.setPara(Ride1_c::PEnvDepth, 0);
        rig.setPara(Ride1_c::AEnvDecay, 3000);
        rig.setPara(Ride1_c::LfoFreq, lfo);
        const Rendered r = rig.play(static_cast<int64_t>(2.5 * Rate));
        constexpr size_t Window = 220;
        std::vector<double> level;
        for (size_t at = 0; at + Window <= r.out.size(); at += Window) {
            const double e = 1.0 - static_cast<double>(at + Window / 2) / (3.0 * Rate);
            level.push_back(drumtest::rmsOf(r.out, at, at + Window) / (e * e * e * e));
        }
        double mean = 0.0;
        for (double v : level)
            mean += v / static_cast<double>(level.size());
        const double windowRate = Rate / Window;
        double best = 0.0, strongest = 0.0;
        for (double f = 1.5; f <= 15.0; f += 0.002) {
            const std::complex<double> turn = std::polar(1.0, -2.0 * M_PI * f / windowRate);
            std::complex<double> acc(0.0, 0.0), phasor(1.0, 0.0);
            for (const double v : level) {
                acc += (v - mean) * phasor;
                phasor *= turn;
            }
            if (std::abs(acc) > strongest) {
                strongest = std::abs(acc);
                best = f;
            }
        }
        EXPECT_NEAR(best, lfo / 100.0, 0.01 * lfo / 100.0) << "LFO Freq " << lfo / 100.0;
    }
}

TEST(RideModelTest, ToneIsTheMainOscillatorRingModulatedAboveIt) {
    // Tone only, no LFO and no sweep. Each frame takes two half-steps of
    // both oscillators, so the main one runs at "Base freq." and the ring
    // one "Mod Offset" semitones above it; their product has its parts at
    // the ring frequency plus and minus the main one's odd harmonics, and
    // next to nothing at either frequency itself.
    for (int offset : {30, 33, 35}) {
        Rig<Ride1_c> rig(Rate);
        rig.setPara(Ride1_c::ONMix, 1000);
        rig.setPara(Ride1_c::LfoDepth, 0);
        rig.setPara(Ride1_c::PEnvDepth, 0);
        rig.setPara(Ride1_c::BaseFreq, 1000);
        rig.setPara(Ride1_c::ModOffset, offset);
        const Rendered r = rig.play(8192);
        const double main = 1000.0;
        const double ring = main * std::pow(2.0, offset / 12.0);
        auto magnitude = [&](double f) {
            double re = 0.0, im = 0.0;
            for (size_t i = 0; i < 8192; ++i) {
                const double a = 2.0 * M_PI * f * static_cast<double>(i) / Rate;
                re += r.out[i] * std::cos(a);
                im -= r.out[i] * std::sin(a);
            }
            return std::sqrt(re * re + im * im);
        };
        const double sides = magnitude(ring - main) + magnitude(ring + main);
        EXPECT_GT(sides, 10.0 * magnitude(ring)) << offset;
        EXPECT_GT(sides, 10.0 * magnitude(main)) << offset;
    }
}

} // namespace
