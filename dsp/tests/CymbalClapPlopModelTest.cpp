// "Cymbal 2", "Claps" and "Plop": the cymbal's prime-period partials and
// brightness, the clap's burst train, and the plop's pitch, end and
// retrigger.

#include "Source/Synth/NoteFreqTable_c.h"
#include "Source/Synth/Synth.h"
#include "dsp/Plop_c.h"
#include "dsp/TqClaps_c.h"
#include "dsp/TqCymbal_c.h"
#include "dsp/tests/DrumTestSupport.h"
#include "tests/support/SoundCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

using drumtest::Rendered;
using drumtest::Rig;

// DFT magnitude of out[from, from + n) at bin k.
double binMagnitude(const std::vector<float>& out, size_t from, size_t n, size_t k) {
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * static_cast<double>(k * i % n) / static_cast<double>(n);
        re += out[from + i] * std::cos(a);
        im -= out[from + i] * std::sin(a);
    }
    return std::sqrt(re * re + im * im);
}

TEST(CymbalModelTest, PartialsLieAtPrimeHalfPeriodsWhateverTheRateAndPitch) {
    // Three oscillators with half periods of 2, 3 and 5 frames of the model's
    // rate: square waves at the model's rate / 4, / 6 and / 10. Over 1200
    // frames (a multiple of every period) those are bins 300, 200 and 120 at
    // any rate up to 48 kHz and under any pitch modulation; at 96 kHz the
    // model runs at 48 kHz, so its partials lie an octave lower in the
    // host's frames: bins 150, 100 and 60.
    struct Case {
        float rate;
        size_t bins[3];
    };
    for (const Case& c : {Case{44100.0f, {120, 200, 300}}, Case{96000.0f, {60, 100, 150}}})
        for (float modulation : {-0.2f, 0.0f, 0.1f}) {
            const float rate = c.rate;
            Rig<TqCymbal_c> rig(rate);
            rig.setPara(TqCymbal_c::NumOsc, 3);
            rig.setPara(TqCymbal_c::HarmDecay, 99); // none dies away
            const Rendered r = rig.play(4000, modulation);
            constexpr size_t N = 1200;
            std::vector<double> bins;
            for (size_t k = 1; k < N / 2; ++k)
                bins.push_back(binMagnitude(r.out, 2000, N, k));
            std::vector<double> sorted = bins;
            std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
            const double median = sorted[sorted.size() / 2];
            for (size_t k : c.bins)
                EXPECT_GT(bins[k - 1], 100.0 * median) << "bin " << k << " at " << rate << ", " << modulation;
        }
}

TEST(CymbalModelTest, ThePartialsLevelIsTheSquareWaveThroughThreeHighPassesAtTheOutputGain) {
    // Oscillator 0 (half period 2 frames) is the sequence 1, 1, -1, -1: a
    // partial of amplitude sqrt 2 at rate / 4. Each high-pass stage (s +=
    // (x - s) c, y = x - s) passes (1 - c)(1 - d) / (1 - (1 - c) d) of it at
    // d = z^-1 = -j; the output gain is 10 c^4 with c = 2 sin(pi min(0.249
    // rate, "Cutoff") / rate), under the curve E^"Env.Shape" (E nearly 1
    // this early with a 10 s release). The rate is the model's: at 96 kHz
    // it is 48 kHz, and the partial, at a quarter of it, is brought up to
    // the host's rate whole, a period of 8 host frames.
    for (float hostRate : {44100.0f, 48000.0f, 96000.0f})
        for (int cutoff : {2000, 3500, 6000}) {
            const double rate = ModelInterpolator_c::modelRateFor(hostRate);
            const size_t hostFrames = static_cast<size_t>(std::lround(hostRate / rate));
            Rig<TqCymbal_c> rig(hostRate);
            rig.setPara(TqCymbal_c::NumOsc, 3);
            rig.setPara(TqCymbal_c::HarmDecay, 99);
            rig.setPara(TqCymbal_c::Release, 100000);
            rig.setPara(TqCymbal_c::EnvShape, 1);
            rig.setPara(TqCymbal_c::Cutoff, cutoff);
            const size_t from = 2000 * hostFrames, n = 1200 * hostFrames;
            const Rendered r = rig.play(static_cast<int64_t>(from + n));
            const double measured = 2.0 * binMagnitude(r.out, from, n, n / (4 * hostFrames)) / static_cast<double>(n);
            const double c = 2.0 * std::sin(M_PI * std::min(0.249 * rate, static_cast<double>(cutoff)) / rate);
            const std::complex<double> d(0.0, -1.0);
            const double stage = std::abs((1.0 - c) * (1.0 - d) / (1.0 - (1.0 - c) * d));
            const double e = 1.0 - (2000.0 + 1200.0 / 2.0) * 1000.0 / (10000.0 * rate);
            const double expected = 10.0 * std::pow(c, 4) * e * std::sqrt(2.0) * stage * stage * stage;
            EXPECT_NEAR(measured, expected, expected * 0.005) << cutoff << " at " << hostRate;
        }
}

TEST(CymbalModelTest, EveryNoteIsTheSameAndPitchModulationOnlyBrightens) {
    Rig<TqCymbal_c> rig(44100.0f);
    const Rendered a = rig.play(6000);
    const Rendered b = rig.play(6000);
    EXPECT_EQ(a.out, b.out);
    // A pitch factor of 1.5 raises the highpass corner from 3500 to 5250 Hz.
    const Rendered bright = rig.play(6000, std::log2(1.5f) / 4.0f);
    EXPECT_GT(drumtest::spectralCentroid(bright.out, 1024, 1024, 44100.0),
              drumtest::spectralCentroid(a.out, 1024, 1024, 44100.0) * 1.05);
}

TEST(CymbalModelTest, ReleaseAndShapeSetTheEnvelope) {
    struct Case {
        int release; // tenths of a millisecond
        int shape;
    };
    const Case cases[] = {{5000, 1}, {5000, 5}, {20000, 3}};
    for (const Case& c : cases) {
        Rig<TqCymbal_c> rig(44100.0f);
        rig.setPara(TqCymbal_c::Release, c.release);
        rig.setPara(TqCymbal_c::EnvShape, c.shape);
        rig.setPara(TqCymbal_c::HarmDecay, 99);
        const double seconds = c.release / 10000.0;
        const Rendered r = rig.play(static_cast<int64_t>(seconds * 44100 * 1.1));
        EXPECT_NEAR(static_cast<double>(r.finishedAfter), seconds * 44100, seconds * 44100 * 0.002 + 64);
        // Half way through the curve is 0.5^shape of its start.
        const auto at = [&](double share) {
            const auto f = static_cast<size_t>(share * seconds * 44100);
            return drumtest::rmsOf(r.out, f - 600, f + 600);
        };
        EXPECT_NEAR(at(0.5) / at(0.1), std::pow(0.5 / 0.9, c.shape), std::pow(0.5 / 0.9, c.shape) * 0.1)
            << c.release << " / " << c.shape;
    }
}

// Where a burst starts: the output in the 24 frames from `start` is far
// louder than in the 24 frames before.
bool burstStartsAt(const std::vector<float>& out, int64_t start) {
    return qdvtest::peakOf(out, start, start + 24) > 4.0f * qdvtest::peakOf(out, start - 24, start);
}

TEST(ClapModelTest, BurstsFollowTheGapTable) {
    struct Case {
        float rate;
        int claps;
        int gapScaling; // tenths of a per cent
        std::vector<int64_t> starts;
        int64_t end;
    };
    const Case cases[] = {
        {44100.0f, 4, 1000, {441, 441 + 529, 441 + 529 + 308}, 441 + 529 + 308 + 3528},
        {48000.0f, 4, 1000, {480, 480 + 576, 480 + 576 + 336}, 480 + 576 + 336 + 3840},
        {44100.0f, 2, 1000, {441}, 441 + 3528},
        {44100.0f, 3, 4000, {1764, 1764 + 2116}, 1764 + 2116 + 3528},
    };
    for (const Case& c : cases) {
        Rig<TqClaps_c> rig(c.rate);
        rig.setPara(TqClaps_c::Claps, c.claps);
        rig.setPara(TqClaps_c::GapScaling, c.gapScaling);
        rig.start();
        const Rendered played = rig.run(20000, 8);
        for (int64_t s : c.starts)
            EXPECT_TRUE(burstStartsAt(played.out, s)) << c.claps << " claps, burst at " << s;
        EXPECT_NEAR(static_cast<double>(played.finishedAfter), static_cast<double>(c.end), 8.0);
        EXPECT_LE(played.lastSound(0.0f), c.end);
    }
}

TEST(ClapModelTest, ShortDecaysLeaveSilenceUntilTheNextBurst) {
    Rig<TqClaps_c> rig(44100.0f);
    rig.setPara(TqClaps_c::Decays, 30);       // 3 ms
    rig.setPara(TqClaps_c::GapScaling, 2000); // first gap 20 ms
    const Rendered r = rig.play(3000);
    EXPECT_GT(qdvtest::peakOf(r.out, 0, 100), 0.05f);
    // Past 3 ms and one control tick the first burst is silent.
    EXPECT_LT(qdvtest::peakOf(r.out, 200, 882), 1e-6f);
    EXPECT_TRUE(burstStartsAt(r.out, 882));
}

TEST(ClapModelTest, EveryNoteIsTheSame) {
    Rig<TqClaps_c> rig(44100.0f);
    const Rendered a = rig.play(5000);
    const Rendered b = rig.play(5000);
    EXPECT_EQ(a.out, b.out);
}

// A plop played through the engine's equal-tempered tuning table.
class PlopTest : public ::testing::Test {
protected:
    Rig<Plop_c>& rig(float rate) {
        rigs.push_back(std::make_unique<Rig<Plop_c>>(rate));
        rigs.back()->model.create(&engine, &tuning);
        return *rigs.back();
    }
    Synth engine;
    NoteFreqTable_c tuning;
    std::vector<std::unique_ptr<Rig<Plop_c>>> rigs;
};

TEST_F(PlopTest, SettlesIntoATriangleAnOctaveBelowItsNote) {
    // With the drive off the modulation dies with the timbre envelope; the
    // bass then sounds at half the frequency of note 60 + "Bas Rng", less
    // the spread.
    struct Case {
        int range;
        float modulation;
        double factor;
    };
    const Case cases[] = {{12, 0.0f, 1.0}, {0, 0.0f, 1.0}, {24, 0.0f, 1.0}, {12, 0.25f, 2.0}};
    for (float rate : {44100.0f, 96000.0f})
        for (const Case& c : cases) {
            Rig<Plop_c>& p = rig(rate);
            p.setPara(Plop_c::Drive, -121);
            p.setPara(Plop_c::BasRng, c.range);
            p.setPara(Plop_c::BasDec, 300);
            const Rendered r = p.play(static_cast<int64_t>(0.4 * rate), c.modulation);
            const double note = 440.0 * std::pow(2.0, (60 + c.range - 69) / 12.0);
            const double expected = note / 2.0 * (1.0 - 0.0011 * 25.0) * c.factor;
            const double measured =
                drumtest::crossingRate(r.out, static_cast<size_t>(0.05 * rate), static_cast<size_t>(0.35 * rate), rate);
            EXPECT_NEAR(measured, expected, expected * 0.01 + 1.0) << c.range << " at " << rate;
        }
}

TEST_F(PlopTest, TheTimbreOscillatorModulatesTheBassIntoSidebandsThatFadeWithTimDec) {
    // The bass phase runs at f2 (1 + m w1), w1 the timbre oscillator's
    // parabola wave (fundamental 32 / pi^3 of its peak) at f1, m = T x Ed
    // with the drive off (Ed = 2 "EnvDepth"), T falling to 0.01 in "Tim
    // Dec": frequency modulation of index b = m f2 / f1 x 32 / pi^3. The
    // bass fundamental at f2 thus carries a sideband at f2 + f1 of J1(b)
    // against J0(b) of its own level. f2 = half of note 60 + "Bas Rng" x
    // (1 - 0.0011 "Spread"), f1 = half of note 60 + "Bas Rng" + "Tim Rng" x
    // (1 + 0.0011 "Spread").
    constexpr float Rate = 44100.0f;
    Rig<Plop_c>& p = rig(Rate);
    p.setPara(Plop_c::Drive, -121);
    p.setPara(Plop_c::EnvDepth, 100);
    p.setPara(Plop_c::TimRng, 19);
    p.setPara(Plop_c::TimDec, 50);
    p.setPara(Plop_c::BasDec, 300);
    const Rendered r = p.play(static_cast<int64_t>(0.05 * Rate));
    auto note = [](int n) { return 440.0 * std::pow(2.0, (n - 69) / 12.0); };
    const double f2 = note(72) / 2.0 * (1.0 - 0.0275);
    const double f1 = note(91) / 2.0 * (1.0 + 0.0275);
    const double kT = std::pow(0.01, 1.0 / (0.05 * Rate));
    const double kA = std::pow(0.01, 1.0 / (0.3 * Rate));
    constexpr size_t Window = 882;
    // Hann-weighted magnitude of the output at a frequency over a window.
    auto component = [&](size_t from, double frequency) {
        std::complex<double> acc(0.0, 0.0);
        for (size_t i = 0; i < Window; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / Window);
            const double phase = -2.0 * M_PI * frequency * static_cast<double>(from + i) / Rate;
            acc += w * r.out[from + i] * std::polar(1.0, phase);
        }
        return std::abs(acc);
    };
    for (const size_t from : {size_t{0}, Window}) {
        // The same weights for the prediction: J1 and J0 of the index of
        // each frame, at the bass level of the frame.
        double side = 0.0, main = 0.0;
        for (size_t i = 0; i < Window; ++i) {
            const double t = static_cast<double>(from + i);
            const double w = (0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / Window)) * std::pow(kA, t);
            const double b = std::pow(kT, t) * 2.0 * f2 / f1 * 32.0 / (M_PI * M_PI * M_PI);
            side += w * std::cyl_bessel_j(1.0, b);
            main += w * std::cyl_bessel_j(0.0, b);
        }
        EXPECT_NEAR(component(from, f2 + f1) / component(from, f2), side / main, 0.05 * side / main)
            << "window from " << from;
    }
}

TEST_F(PlopTest, EndsAfterTwiceItsBassDecay) {
    for (float rate : {44100.0f, 48000.0f, 96000.0f})
        for (int decay : {50, 120, 300}) {
            Rig<Plop_c>& p = rig(rate);
            p.setPara(Plop_c::BasDec, decay);
            const double expected = 2.0 * decay * 0.001 * rate;
            const Rendered r = p.play(static_cast<int64_t>(expected * 1.2));
            EXPECT_NEAR(static_cast<double>(r.finishedAfter), expected, expected * 0.002 + 64) << decay;
        }
}

TEST_F(PlopTest, RetriggerRestartsBothOscillators) {
    Rig<Plop_c>& p = rig(44100.0f);
    const Rendered first = p.play(3000);
    p.start(); // the first note still sounds
    const Rendered again = p.run(3000);
    EXPECT_EQ(first.out, again.out);
}

TEST_F(PlopTest, DriveFollowsVelocityOnlyWithVelToDrive) {
    // The drive keeps modulating after the timbre envelope: with it the
    // settled bass is no plain triangle any more, and how much depends on
    // the velocity only when "Vel->Drive" is above 0.
    auto settledCrossings = [this](int velToDrive, int velocity) {
        Rig<Plop_c>& p = rig(44100.0f);
        p.setPara(Plop_c::Drive, -30);
        p.setPara(Plop_c::VelDrive, velToDrive);
        p.setPara(Plop_c::BasDec, 300);
        const Rendered r = p.play(20000, 0.0f, velocity);
        return drumtest::crossingRate(r.out, 4410, 17640, 44100.0);
    };
    EXPECT_DOUBLE_EQ(settledCrossings(0, 30), settledCrossings(0, 127));
    EXPECT_NE(settledCrossings(40, 30), settledCrossings(40, 127));
}

} // namespace
