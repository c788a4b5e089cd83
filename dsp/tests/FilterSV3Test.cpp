// The voice multimode filter: the magnitude response of each type measured
// with stepped sine sweeps, the control step (coefficient map, damping,
// gain ramp, glide at high rates), the paths and their buffers, and
// stability under full resonance.

#include "dsp/FilterSV3_c.h"
#include "dsp/tests/StageTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <tuple>

using namespace dsptest;

namespace {

constexpr int Block = 256;
constexpr int Steps = Block / 8;

// A filter serving instrument 0 with its streams and buffers. The streams
// hold one value per 8 samples and stay constant unless a test changes them.
struct Rig {
    FilterSV3_c filter;
    ParaSet_c* shared = nullptr;
    std::array<float, Steps> cutoff{};
    std::array<float, Steps> resonance{};
    std::array<float, Steps> gain{};
    std::array<float, Steps> pan{};
    Buffer in{2, Block};
    Buffer alt{1, Block};
    Buffer out{2, Block};

    explicit Rig(float rate = 44100.0f, bool streams = true) {
        cutoff.fill(0.5f);
        gain.fill(1.0f);
        filter.getParaSetPtr(&shared, 2);
        if (streams)
            filter.create(nullptr, cutoff.data(), resonance.data(), gain.data(), pan.data());
        else
            filter.create(nullptr, nullptr, nullptr, nullptr, nullptr);
        filter.setSampleRate(rate);
        filter.setInBuf(&in);
        filter.setInAlt(&alt);
        filter.setOutBufFixed(&out, nullptr);
    }
    void set(int parameter, int value) { filter.getParaSet()->setParaVal(0, parameter, value); }
    void start(int type, bool reused = false) {
        set(FilterSV3_c::ParaType, type);
        filter.prepProc(0, Note_c(60, 100), reused);
    }
    // Renders a mono signal (with a modulator on the FM path) block by block
    // and returns the first output channel.
    std::vector<float> run(const std::vector<float>& x, const std::vector<float>* modulator = nullptr,
                           int block = Block) {
        std::vector<float> y;
        y.reserve(x.size());
        for (size_t at = 0; at < x.size(); at += block) {
            const int n = static_cast<int>(std::min<size_t>(block, x.size() - at));
            startBlock(n);
            in.writeMono(x.data() + at, n);
            if (modulator != nullptr)
                alt.writeMono(modulator->data() + at, n);
            filter.render(n);
            const auto part = out.channel(0, n);
            y.insert(y.end(), part.begin(), part.end());
        }
        return y;
    }
    // The same through the stereo path; returns both channels.
    std::pair<std::vector<float>, std::vector<float>> runStereo(const std::vector<float>& left,
                                                                const std::vector<float>& right) {
        std::vector<float> yl, yr;
        for (size_t at = 0; at < left.size(); at += Block) {
            const int n = static_cast<int>(std::min<size_t>(Block, left.size() - at));
            startBlock(n);
            in.writeStereo(left.data() + at, right.data() + at, n);
            filter.render(n);
            const auto l = out.channel(0, n);
            const auto r = out.channel(1, n);
            yl.insert(yl.end(), l.begin(), l.end());
            yr.insert(yr.end(), r.begin(), r.end());
        }
        return {yl, yr};
    }
    void startBlock(int n) {
        in.prepCycle(n);
        alt.prepCycle(n);
        out.prepCycle(n);
    }
};

// The coefficient of cutoff stream value 0.5 is exactly 1/32; the 12 dB and
// 24 dB kernels use F = (2 - f) f, and a state-variable filter with
// F = 2 sin(pi fc / fs) resonates at fc.
double cutoffHz(double f, double rate) { return rate / Pi * std::asin((2.0 - f) * f / 2.0); }

constexpr double SweepRate = 44100.0;
const double Fc = cutoffHz(0.03125, SweepRate);  // about 432 Hz

// Gain in dB of a settled filter at one frequency: a sine of 0.1 through a
// fresh note, measured after the filter has settled.
double gainDb(int type, double frequency) {
    Rig rig;
    rig.start(type);
    constexpr int Settle = 16384;
    constexpr int Measure = 16384;
    const auto x = sine(frequency, SweepRate, Settle + Measure, 0.1f);
    const auto y = rig.run(x);
    return dB(rms(y, Settle) / rms(x, Settle));
}

// ---------------------------------------------------------------------------
// Magnitude responses

struct SlopeCase {
    const char* name;
    int type;
    double from, to;  // octave measured, as multiples of the cutoff
    double slope;     // dB over that octave
    double tolerance;
};

class Slope : public ::testing::TestWithParam<SlopeCase> {};

TEST_P(Slope, OneOctaveOfTheStopBandFallsByTheTypesOrder) {
    const SlopeCase c = GetParam();
    EXPECT_NEAR(gainDb(c.type, c.to * Fc) - gainDb(c.type, c.from * Fc), c.slope, c.tolerance) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Filter, Slope,
    ::testing::Values(SlopeCase{"LP12", FilterSV3_c::TypeLP12, 4.0, 8.0, -12.0, 1.0},
                      SlopeCase{"LP24", FilterSV3_c::TypeLP24, 4.0, 8.0, -24.0, 1.5},
                      SlopeCase{"HP12", FilterSV3_c::TypeHP12, 0.25, 0.125, -12.0, 1.0},
                      SlopeCase{"HP24", FilterSV3_c::TypeHP24, 0.25, 0.125, -24.0, 1.5},
                      SlopeCase{"BP12 above", FilterSV3_c::TypeBP12, 4.0, 8.0, -6.0, 1.0},
                      SlopeCase{"BP12 below", FilterSV3_c::TypeBP12, 0.25, 0.125, -6.0, 1.0},
                      SlopeCase{"BP24 above", FilterSV3_c::TypeBP24, 4.0, 8.0, -12.0, 1.0},
                      SlopeCase{"BP24 below", FilterSV3_c::TypeBP24, 0.25, 0.125, -12.0, 1.0},
                      SlopeCase{"LP2+", FilterSV3_c::TypeLP2Plus, 4.0, 8.0, -24.0, 1.5}),
    [](const ::testing::TestParamInfo<SlopeCase>& c) {
        std::string name = c.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

struct PassCase {
    const char* name;
    int type;
    double at;  // multiple of the cutoff
};

class PassBand : public ::testing::TestWithParam<PassCase> {};

TEST_P(PassBand, FarFromTheCutoffThePassBandIsAtUnity) {
    const PassCase c = GetParam();
    EXPECT_NEAR(gainDb(c.type, c.at * Fc), 0.0, 0.5) << c.name << " at " << c.at * Fc << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Filter, PassBand,
                         ::testing::Values(PassCase{"LP12", FilterSV3_c::TypeLP12, 0.125},
                                           PassCase{"LP24", FilterSV3_c::TypeLP24, 0.125},
                                           PassCase{"HP12", FilterSV3_c::TypeHP12, 8.0},
                                           PassCase{"HP24", FilterSV3_c::TypeHP24, 8.0},
                                           PassCase{"BR12 low", FilterSV3_c::TypeBR12, 0.125},
                                           PassCase{"BR12 high", FilterSV3_c::TypeBR12, 8.0},
                                           PassCase{"BR24 low", FilterSV3_c::TypeBR24, 0.125},
                                           PassCase{"BR24 high", FilterSV3_c::TypeBR24, 8.0},
                                           PassCase{"LP2+", FilterSV3_c::TypeLP2Plus, 0.125}));

// Band-pass: the peak sits at the cutoff at about unity; band-reject: the
// notch sits there, deep.
TEST(Response, BandPassPeaksAndBandRejectNotchesAtTheCutoff) {
    for (int type : {FilterSV3_c::TypeBP12, FilterSV3_c::TypeBP24}) {
        const double peak = gainDb(type, Fc);
        EXPECT_NEAR(peak, 0.0, 0.5) << "type " << type;
        EXPECT_GT(peak, gainDb(type, Fc * 0.7) + 0.3);
        EXPECT_GT(peak, gainDb(type, Fc * 1.4) + 0.3);
    }
    // The notch of the sampled recurrence lies within a few per cent of the
    // resonance: search it on a fine grid. One stage's hp + lp is the input
    // less q times the band-pass of the previous sample, so its notch is
    // only about as deep as the cutoff's angular frequency (0.06 here, about
    // -24 dB); two stages make it deeper.
    struct Notch {
        int type;
        double depth;
    };
    for (const Notch n : {Notch{FilterSV3_c::TypeBR12, -22.0}, Notch{FilterSV3_c::TypeBR24, -40.0}}) {
        const int type = n.type;
        double deepest = 0.0;
        double where = 0.0;
        for (double k = 0.94; k <= 1.06; k += 0.005) {
            const double g = gainDb(type, Fc * k);
            if (g < deepest) {
                deepest = g;
                where = k;
            }
        }
        EXPECT_LT(deepest, n.depth) << "type " << type << " at " << where;
        EXPECT_GT(gainDb(type, Fc * 0.5), -10.0) << "type " << type;
        EXPECT_GT(gainDb(type, Fc * 2.0), -10.0) << "type " << type;
    }
}

TEST(Response, ResonanceRaisesALowPassPeakAtTheCutoff) {
    auto peakAt = [](float resonance) {
        Rig rig;
        rig.resonance.fill(resonance);
        rig.start(FilterSV3_c::TypeLP12);
        const auto x = sine(Fc, SweepRate, 32768, 0.05f);
        const auto y = rig.run(x);
        return dB(rms(y, 16384) / rms(x, 16384));
    };
    // Damping q gives a peak of 1 / q at the cutoff: resonance 0.5 gives
    // q = 1 - 1.55 x 0.45 = 0.3025.
    EXPECT_NEAR(peakAt(0.0f), 0.0, 0.5);
    EXPECT_NEAR(peakAt(0.5f), dB(1.0 / 0.3025), 0.5);
}

// A constant input settles every low-pass state on the input, held by the
// type's clamps: stage 1 at 1 (LP12, BR12, LP2+) or 0.75 after the input
// scale of 0.7 (the others), stage 2 at 1 where it is clamped at all; the
// output then carries the output scale. High-pass and band-pass pass none of
// a constant that stays below the clamp; above it the held low-pass leaves
// the band-pass state to take up the rest: (0.7 x input - 0.75) / q.
TEST(Response, AConstantInputSettlesWithinTheTypesClamps) {
    struct Case {
        int type;
        float input;
        float settled;
    };
    for (const Case& c : {Case{FilterSV3_c::TypeLP12, 0.5f, 0.5f}, Case{FilterSV3_c::TypeLP12, 2.0f, 1.0f},
                          Case{FilterSV3_c::TypeLP24, 1.0f, 0.7f * 1.42f}, Case{FilterSV3_c::TypeLP24, 2.0f, 0.75f * 1.42f},
                          Case{FilterSV3_c::TypeBR12, 2.0f, 1.0f}, Case{FilterSV3_c::TypeBR24, 2.0f, 0.75f * 1.42f},
                          Case{FilterSV3_c::TypeHP24, 2.0f, 0.0f}, Case{FilterSV3_c::TypeBP12, 1.0f, 0.0f},
                          Case{FilterSV3_c::TypeBP12, 2.0f, (1.4f - 0.75f) * 1.42f},
                          Case{FilterSV3_c::TypeLP2Plus, 2.0f, 1.0f}}) {
        Rig rig;
        rig.start(c.type);
        const auto y = rig.run(std::vector<float>(8 * Block, c.input));
        EXPECT_NEAR(y.back(), c.settled, 1e-4) << "type " << c.type << " input " << c.input;
    }
}

// ---------------------------------------------------------------------------
// Control step

TEST(ControlStep, CoefficientMapAndResonanceDefaults) {
    EXPECT_NEAR(FilterSV3_c::cutoffCoefficient(0.0f), 0.00096266, 1e-8);
    EXPECT_FLOAT_EQ(FilterSV3_c::cutoffCoefficient(0.5f), 0.03125f);
    EXPECT_NEAR(FilterSV3_c::cutoffCoefficient(1.0f), 0.98551, 1e-5);
    EXPECT_EQ(FilterSV3_c::cutoffCoefficient(-0.5f), FilterSV3_c::cutoffCoefficient(0.0f));
    EXPECT_EQ(FilterSV3_c::cutoffCoefficient(1.5f), FilterSV3_c::cutoffCoefficient(1.0f));
    // About one octave per 0.1.
    EXPECT_NEAR(FilterSV3_c::cutoffCoefficient(0.6f) / FilterSV3_c::cutoffCoefficient(0.5f), 2.0, 0.05);

    struct Case {
        int cutoff, resonance;
        float resting, normalisedResonance;
    };
    for (const Case& c : {Case{20000, 0, 1.0f, 0.0f}, Case{1250, 50, 0.5f, 0.5f}, Case{40, 100, -0.120723f, 1.0f}}) {
        Rig rig;
        rig.set(FilterSV3_c::ParaCutoff, c.cutoff);
        rig.set(FilterSV3_c::ParaResonance, c.resonance);
        rig.start(FilterSV3_c::TypeLP12);
        EXPECT_NEAR(rig.filter.getModSampleDefault(0), c.resting, 1e-6) << c.cutoff;
        EXPECT_FLOAT_EQ(rig.filter.getModSampleDefault(1), c.normalisedResonance);
        EXPECT_EQ(rig.filter.getModSampleDefault(2), 0.0f);
    }
}

TEST(ControlStep, KeyboardTrackingMovesTheCutoffAnOctavePerTwelveKeys) {
    Rig rig;
    rig.set(FilterSV3_c::ParaCutoff, 1250);
    rig.set(FilterSV3_c::ParaCutKeyF, 100);
    rig.filter.prepProc(0, Note_c(72, 100), false);
    EXPECT_NEAR(rig.filter.getNormalisedCutoff(), 2500.0f / 20000.0f, 1e-6);
    EXPECT_NEAR(rig.filter.getModSampleDefault(0), 0.625f, 1e-5);
}

TEST(ControlStep, GainRampsFromZeroToTheStreamInEightSamplesAfterAFreshNote) {
    for (int n = 1; n <= 8; ++n) {
        Rig rig;
        rig.start(FilterSV3_c::TypeLP12);
        rig.run(std::vector<float>(n, 0.1f));
        EXPECT_FLOAT_EQ(rig.filter.getGain(), 0.125f * n) << n << " samples";
    }
    // A reused voice keeps its gain.
    Rig rig;
    rig.start(FilterSV3_c::TypeLP12);
    rig.run(std::vector<float>(16, 0.1f));
    rig.start(FilterSV3_c::TypeLP12, true);
    EXPECT_FLOAT_EQ(rig.filter.getGain(), 1.0f);
}

TEST(ControlStep, EveryBlockStartsAControlStepAtItsFirstSample) {
    Rig rig;
    rig.start(FilterSV3_c::TypeLP12);
    rig.run(std::vector<float>(3, 0.1f));
    EXPECT_FLOAT_EQ(rig.filter.getGain(), 0.375f);
    rig.run(std::vector<float>(3, 0.1f));
    EXPECT_FLOAT_EQ(rig.filter.getGain(), 0.375f + 3.0f * (1.0f - 0.375f) * 0.125f);
}

TEST(ControlStep, CoefficientSitsOnTheMapAt44kAndGlidesTowardsLessAt96k) {
    const float y = FilterSV3_c::cutoffCoefficient(0.3f);
    {
        Rig rig(44100.0f);
        rig.cutoff.fill(0.3f);
        rig.start(FilterSV3_c::TypeLP24);
        rig.run(std::vector<float>(1, 0.0f));
        EXPECT_NEAR(rig.filter.getCoefficient(), y, y * 1e-6);
        rig.run(std::vector<float>(4 * Block, 0.0f));
        EXPECT_NEAR(rig.filter.getCoefficient(), y, y * 1e-5);
    }
    Rig rig(96000.0f);
    EXPECT_FLOAT_EQ(rig.filter.getSampleRateFactor(), 0.091875f);
    rig.cutoff.fill(0.3f);
    rig.start(FilterSV3_c::TypeLP24);
    int steps = 0;
    for (int target : {1, 4, 32, 200}) {
        rig.run(std::vector<float>(8 * (target - steps), 0.0f), nullptr, 8);
        steps = target;
        const double expected = y * (0.459375 + 0.540625 * std::pow(0.8, steps));
        EXPECT_NEAR(rig.filter.getCoefficient(), expected, expected * 1e-4) << steps << " steps";
    }
}

TEST(ControlStep, ResonanceStreamIsClampedIntoItsRange) {
    struct Case {
        int type;
        float resonance, damping;
    };
    for (const Case& c : {Case{FilterSV3_c::TypeLP12, -1.0f, 1.0f}, Case{FilterSV3_c::TypeLP12, 0.0f, 1.0f},
                          Case{FilterSV3_c::TypeLP24, 1.0f, 0.01f}, Case{FilterSV3_c::TypeBP12, 2.0f, 0.01f},
                          Case{FilterSV3_c::TypeLP2Plus, 1.0f, -0.0197f},
                          Case{FilterSV3_c::TypeLP2Plus, 0.0f, 1.0f}}) {
        Rig rig;
        rig.resonance.fill(c.resonance);
        rig.start(c.type);
        rig.run(std::vector<float>(8, 0.0f));
        EXPECT_NEAR(rig.filter.getDamping(), c.damping, 1e-6) << c.type << " " << c.resonance;
    }
}

// ---------------------------------------------------------------------------
// Paths and buffers

TEST(Paths, StereoChannelsAtCentrePanMatchTheMonoKernelForEveryType) {
    Noise noise;
    std::vector<float> x(4 * Block);
    for (float& v : x)
        v = 0.2f * noise.next();
    for (int type = FilterSV3_c::TypeLP12; type <= FilterSV3_c::TypeLP2Plus; ++type) {
        Rig mono;
        mono.resonance.fill(0.7f);
        mono.start(type);
        const auto y = mono.run(x);
        Rig stereo;
        stereo.resonance.fill(0.7f);
        stereo.start(type);
        const auto [l, r] = stereo.runStereo(x, x);
        EXPECT_GT(rms(y), 0.01) << "type " << type;
        for (size_t i = 0; i < x.size(); ++i) {
            ASSERT_FLOAT_EQ(l[i], y[i]) << "type " << type << " sample " << i;
            ASSERT_FLOAT_EQ(r[i], y[i]) << "type " << type << " sample " << i;
        }
    }
}

// A piece of one to eight frames (a note struck within the block) runs the
// control step first and then its frames, with a loop of its own: its
// samples are those of a longer block's first frames, bit for bit, for
// every type on the mono and the stereo path, from a filter already
// ringing.
TEST(Paths, APieceOfAtMostOneControlStepGivesTheFirstFramesOfALongerBlock) {
    constexpr int Lead = 37;
    constexpr int Longer = 2 * 8 + 3;
    Noise noise;
    std::vector<float> left(Lead + Longer);
    std::vector<float> right(Lead + Longer);
    for (size_t i = 0; i < left.size(); ++i) {
        left[i] = 0.3f * noise.next();
        right[i] = 0.3f * noise.next();
    }
    const std::vector<float> leadL(left.begin(), left.begin() + Lead);
    const std::vector<float> leadR(right.begin(), right.begin() + Lead);
    const std::vector<float> restL(left.begin() + Lead, left.end());
    const std::vector<float> restR(right.begin() + Lead, right.end());
    for (int type = FilterSV3_c::TypeLP12; type <= FilterSV3_c::TypeLP2Plus; ++type) {
        for (bool stereo : {false, true}) {
            for (int n = 1; n <= 8; ++n) {
                const std::string at = "type " + std::to_string(type) + (stereo ? " stereo" : " mono") + ", " +
                                       std::to_string(n) + " frames";
                Rig piece;
                Rig longer;
                for (Rig* rig : {&piece, &longer}) {
                    for (int s = 0; s < Steps; ++s) {
                        rig->cutoff[static_cast<size_t>(s)] = 0.35f + 0.02f * static_cast<float>(s);
                        rig->resonance[static_cast<size_t>(s)] = 0.6f;
                        rig->gain[static_cast<size_t>(s)] = 0.9f - 0.01f * static_cast<float>(s);
                    }
                    rig->pan.fill(0.3f);
                    rig->start(type);
                    if (stereo)
                        rig->runStereo(leadL, leadR);
                    else
                        rig->run(leadL);
                }
                const std::vector<float> pieceL(restL.begin(), restL.begin() + n);
                const std::vector<float> pieceR(restR.begin(), restR.begin() + n);
                std::vector<float> gotL, gotR, wantL, wantR;
                if (stereo) {
                    std::tie(gotL, gotR) = piece.runStereo(pieceL, pieceR);
                    std::tie(wantL, wantR) = longer.runStereo(restL, restR);
                } else {
                    gotL = piece.run(pieceL);
                    wantL = longer.run(restL);
                }
                EXPECT_GT(rms(wantL), 1e-4) << at;
                for (int i = 0; i < n; ++i) {
                    const auto k = static_cast<size_t>(i);
                    ASSERT_EQ(std::bit_cast<uint32_t>(gotL[k]), std::bit_cast<uint32_t>(wantL[k]))
                        << at << ", frame " << i;
                    if (stereo) {
                        ASSERT_EQ(std::bit_cast<uint32_t>(gotR[k]), std::bit_cast<uint32_t>(wantR[k]))
                            << at << ", frame " << i;
                    }
                }
            }
        }
    }
}

TEST(Paths, FmModulatorAtZeroActsLikeTheMonoKernelAndAtOneRaisesTheCutoffSixfold) {
    const auto x = sine(4.0 * Fc, SweepRate, 32768, 0.1f);
    auto level = [&](float modulation, bool fm) {
        Rig rig;
        rig.filter.setXModModeIn(fm ? XModFrequency : XModNone);
        rig.start(FilterSV3_c::TypeLP12);
        const std::vector<float> m(x.size(), modulation);
        return dB(rms(rig.run(x, &m), 16384) / rms(x, 16384));
    };
    const double plain = level(0.0f, false);
    EXPECT_NEAR(level(0.0f, true), plain, 0.5);
    // 1.819 cubed is about 6.02: the cutoff moves above the tone.
    EXPECT_GT(level(1.0f, true), plain + 20.0);

    Rig rig;
    rig.filter.setXModModeIn(XModFrequency);
    rig.start(FilterSV3_c::TypeLP12);
    EXPECT_FLOAT_EQ(rig.filter.getSmoothedModulator(), 1.0f);
}

TEST(Paths, TheFmModulatorIsSmoothedAtEveryFilterStep) {
    // From 1.0 after a fresh note start the smoothed modulator moves to a
    // steady modulator value m by 0.25 of the distance per filter step, two
    // steps a sample (1 - 0.75^2 per sample); "LP2+" by 0.18, three steps a
    // sample (1 - 0.82^3).
    struct Case {
        int type;
        double keep;  // share of the distance left after one sample
    };
    constexpr float M = -0.4f;
    for (const Case c : {Case{FilterSV3_c::TypeLP12, 0.75 * 0.75}, Case{FilterSV3_c::TypeHP24, 0.75 * 0.75},
                         Case{FilterSV3_c::TypeLP2Plus, 0.82 * 0.82 * 0.82}}) {
        Rig rig;
        rig.filter.setXModModeIn(XModFrequency);
        rig.start(c.type);
        const std::vector<float> m(1, M);
        for (int samples = 1; samples <= 12; ++samples) {
            rig.run(std::vector<float>(1, 0.1f), &m, 1);
            EXPECT_NEAR(rig.filter.getSmoothedModulator(), M + (1.0 - M) * std::pow(c.keep, samples), 1e-6)
                << "type " << c.type << " after " << samples << " samples";
        }
    }
}

TEST(Paths, FmKernelsOfEveryTypeFilterAndFollowTheModulator) {
    // A tone two octaves above the cutoff: the low-pass types pass more of it
    // as the modulator opens them, the high-pass types less.
    const auto x = sine(4.0 * Fc, SweepRate, 16384, 0.1f);
    for (int type = FilterSV3_c::TypeLP12; type <= FilterSV3_c::TypeLP2Plus; ++type) {
        auto level = [&](float modulation) {
            Rig rig;
            rig.filter.setXModModeIn(XModFrequency);
            rig.start(type);
            const std::vector<float> m(x.size(), modulation);
            return rms(rig.run(x, &m), 8192);
        };
        const double closed = level(-1.0f);
        const double open = level(1.0f);
        EXPECT_GT(closed + open, 1e-4) << "type " << type;
        const bool lowPass = type == FilterSV3_c::TypeLP12 || type == FilterSV3_c::TypeLP24 ||
                             type == FilterSV3_c::TypeLP2Plus;
        const bool highPass = type == FilterSV3_c::TypeHP12 || type == FilterSV3_c::TypeHP24;
        if (lowPass) {
            EXPECT_GT(open, 3.0 * closed) << "type " << type;
        }
        if (highPass) {
            EXPECT_LT(open, closed) << "type " << type;
        }
    }
}

TEST(Paths, UnmodulatedPathFiltersAtTheCutoffParameterAndLeavesLP2PlusSilent) {
    auto level = [](int type, double frequency) {
        Rig rig(44100.0f, false);
        rig.set(FilterSV3_c::ParaCutoff, 2000);  // c = 0.1
        rig.start(type);
        const auto x = sine(frequency, SweepRate, 16384, 0.1f);
        return dB(rms(rig.run(x), 8192) / rms(x, 8192));
    };
    const double fc = SweepRate / Pi * std::asin(0.1 / 2.0);
    EXPECT_NEAR(level(FilterSV3_c::TypeLP12, fc / 8.0), 0.0, 0.5);
    EXPECT_NEAR(level(FilterSV3_c::TypeLP12, 8.0 * fc) - level(FilterSV3_c::TypeLP12, 4.0 * fc), -12.0, 1.0);
    EXPECT_NEAR(level(FilterSV3_c::TypeHP24, 8.0 * fc), 0.0, 1.0);
    EXPECT_LT(level(FilterSV3_c::TypeLP2Plus, fc / 8.0), -200.0);
}

TEST(Paths, TypeZeroAddsNothingButMarksTheOutputWritten) {
    Rig rig;
    rig.filter.prepProc(0, Note_c(60, 100), false);
    rig.filter.getParaSet()->setParaVal(0, FilterSV3_c::ParaType, 1);
    // No cache pass yet: a filter before its first one has type 0.
    FilterSV3_c fresh;
    EXPECT_EQ(fresh.getType(), FilterSV3_c::TypeNone);
    float c[Steps] = {}, r[Steps] = {}, g[Steps] = {};
    fresh.create(nullptr, c, r, g, nullptr);
    fresh.setSampleRate(44100.0f);
    Buffer in(1, Block), out(1, Block);
    fresh.setInBuf(&in);
    fresh.setOutBufFixed(&out, nullptr);
    in.prepCycle(Block);
    out.prepCycle(Block);
    const std::vector<float> ones(Block, 1.0f);
    in.writeMono(ones.data(), Block);
    fresh.render(Block);
    EXPECT_EQ(out.getWriteState(), InBuffer2_c::WriteDone);
    EXPECT_EQ(out.channel(0, Block), std::vector<float>(Block, 0.0f));
}

TEST(Paths, AtTwentyTwoKilohertzTheFilterNeverRendersAndJustAboveItDoes) {
    for (float rate : {22000.0f, 22050.0f}) {
        Rig rig(rate);
        rig.start(FilterSV3_c::TypeLP12);
        const auto y = rig.run(sine(100.0, rate, Block, 0.5f));
        EXPECT_EQ(rig.filter.getFlagReady(), rate > 22000.0f);
        EXPECT_EQ(rms(y) > 0.01, rate > 22000.0f) << rate;
        if (rate == 22000.0f) {
            EXPECT_EQ(rig.out.getWriteState(), InBuffer2_c::WriteNone);
        }
    }
    // Without a gain stream a modulated filter is never ready.
    FilterSV3_c filter;
    float c[Steps] = {}, r[Steps] = {};
    filter.create(nullptr, c, r, nullptr, nullptr);
    filter.setSampleRate(44100.0f);
    EXPECT_FALSE(filter.getFlagReady());
}

TEST(Paths, RefusedBuffersSkipTheBlock) {
    // An output that was never created refuses every write.
    Rig rig;
    Buffer dead(0, 0);
    rig.filter.setOutBufFixed(&dead, nullptr);
    rig.start(FilterSV3_c::TypeLP24);
    rig.run(sine(100.0, SweepRate, Block, 0.5f));
    for (int type = FilterSV3_c::TypeLP12; type <= FilterSV3_c::TypeLP2Plus; ++type) {
        rig.start(type);
        rig.runStereo(std::vector<float>(Block, 0.5f), std::vector<float>(Block, 0.5f));
    }
    // The FM path without its modulator input renders nothing.
    Rig fm;
    fm.filter.setXModModeIn(XModFrequency);
    fm.filter.setInAlt(nullptr);
    fm.start(FilterSV3_c::TypeLP12);
    EXPECT_EQ(fm.run(sine(100.0, SweepRate, Block, 0.5f)), std::vector<float>(Block, 0.0f));
    // A stereo input on the FM path is refused by its mono read.
    fm.filter.setInAlt(&fm.alt);
    const auto [l, r] = fm.runStereo(std::vector<float>(Block, 0.5f), std::vector<float>(Block, 0.25f));
    EXPECT_EQ(l, std::vector<float>(Block, 0.0f));
}

TEST(Paths, PanSpreadsAMonoFilterOutputWithTheGainStream) {
    Rig rig;
    rig.pan.fill(-1.0f);
    rig.start(FilterSV3_c::TypeLP12);
    Buffer spread(2, Block);
    rig.filter.setInBuf(&rig.out);
    rig.filter.setOutBufFixed(&spread, nullptr);
    const std::vector<float> ones(Block, 0.5f);
    for (int b = 0; b < 4; ++b) {
        rig.out.prepCycle(Block);
        spread.prepCycle(Block);
        rig.out.writeMono(ones.data(), Block);
        rig.filter.renderAmpPan(Block);
    }
    EXPECT_NEAR(spread.channel(0, Block).back(), 0.5f * 1.99999f, 1e-4);
    EXPECT_NEAR(spread.channel(1, Block).back(), 0.5f * 0.00001f, 1e-6);
}

// ---------------------------------------------------------------------------
// Stability

TEST(Stability, TenSecondsOfNoiseAtFullResonanceStayFiniteAndNormalOnEveryPath) {
    constexpr int Seconds = 10;
    // Ten seconds, in whole blocks.
    constexpr int N = (Seconds * 44100 + Block - 1) / Block * Block;
    Noise noise;
    std::vector<float> x(N), m(N);
    for (int i = 0; i < N; ++i) {
        x[i] = noise.next();
        m[i] = noise.next();
    }
    for (int path = 0; path < 3; ++path) {
        for (int type = FilterSV3_c::TypeLP12; type <= FilterSV3_c::TypeLP2Plus; ++type) {
            Rig rig;
            rig.resonance.fill(1.0f);
            rig.filter.setXModModeIn(path == 2 ? XModFrequency : XModNone);
            rig.start(type);
            int bad = 0;
            double energy = 0.0;
            for (int at = 0; at < N; at += Block) {
                // The cutoff sweeps through its whole range once a second.
                const float sweep = static_cast<float>((at % 44100) / 44100.0);
                rig.cutoff.fill(sweep * 1.2f - 0.1f);
                rig.startBlock(Block);
                if (path == 1)
                    rig.in.writeStereo(x.data() + at, m.data() + at, Block);
                else
                    rig.in.writeMono(x.data() + at, Block);
                rig.alt.writeMono(m.data() + at, Block);
                rig.filter.render(Block);
                for (int c = 0; c < (path == 1 ? 2 : 1); ++c)
                    for (float v : rig.out.channel(c, Block)) {
                        bad += isClean(v) ? 0 : 1;
                        energy += static_cast<double>(v) * v;
                    }
            }
            EXPECT_EQ(bad, 0) << "path " << path << " type " << type;
            EXPECT_GT(energy, 1.0) << "path " << path << " type " << type;
        }
    }
}

} // namespace
