// The equaliser and the first channel effects measured as sound: the output
// forms, the equaliser's bands, the compressor's static curve and timing,
// the crusher's divider modes and mix, the filter effect's response and
// sweep, the gate's steps and glide against a host bar position, the wah's
// envelope, and a sweep of every effect over its parameter extremes on loud
// noise at three sample rates.

#include "Source/Synth/ChunkChain.h"
#include "Source/Synth/Instrument_c.h"
#include "Source/Synth/Synth.h"
#include "dsp/Compressor_c.h"
#include "dsp/CrushX_c.h"
#include "dsp/Delay2_c.h"
#include "dsp/DelayPingPong_c.h"
#include "dsp/EQ3_c.h"
#include "dsp/Flanger2_c.h"
#include "dsp/Gator_c.h"
#include "dsp/GloFil_c.h"
#include "dsp/ResonantBand.h"
#include "dsp/Reverb2_c.h"
#include "dsp/TempoSync.h"
#include "dsp/WahWah_c.h"
#include "dsp/tests/EffectRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <set>
#include <string>

using namespace dsptest;

namespace {

constexpr float Rate = 44100.0f;

std::vector<float> constant(float v, int n) { return std::vector<float>(n, v); }

std::vector<float> noise(int n, float amplitude, uint32_t seed = 22222) {
    Noise g;
    g.state = seed;
    std::vector<float> x(n);
    for (float& v : x)
        v = amplitude * g.next();
    return x;
}

// ---------------------------------------------------------------------------
// Output forms

// An effect whose wet signal is half its input; it keeps a wet gain of 0.4
// for the send form and writes through the dry-and-wet writer.
class HalfWet_c : public EffectBase_c {
public:
    float getWetGain() const override { return 0.4f; }
    using VariatorBase_c::render;
    void render(int frames) override {
        float* in = nullptr;
        float* out = nullptr;
        if (!inBuf->wantReadMono(&in, false) || !outBuf1->wantWriteMono(&out, false))
            return;
        withWriter([&](auto w) {
            float* p = out;
            for (int i = 0; i < frames; ++i)
                w.putDW(p, in[i], 0.4f * (0.5f * in[i]));
        });
        outBuf1->doneWriteMono();
    }
};

struct FormCase {
    const char* name;
    std::function<EffectBase_c*()> make;
    double priorWeight;  // how much of what the output held remains
    double dryWeight;    // the weight of the input
};

class OutputForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(OutputForms, IntoABufferHoldingASignalTheFormAddsReplacesOrCrossfades) {
    const FormCase c = GetParam();
    std::unique_ptr<EffectBase_c> fx(c.make());
    fx->setSampleRate(Rate);
    fx->cachePara(CacheParameter, 0, -1);
    Buffer in(1, 64);
    Buffer out(1, 64);
    fx->setInBuf(&in);
    fx->setOutBufFixed(&out, nullptr);
    const auto x = constant(0.8f, 64);
    const auto held = constant(0.25f, 64);
    in.prepCycle(64);
    out.prepCycle(64);
    in.writeMono(x.data(), 64);
    out.writeMono(held.data(), 64);
    fx->render(64);
    const double expected = c.priorWeight * 0.25 + c.dryWeight * 0.8 + 0.4 * 0.4;
    for (float y : out.channel(0, 64))
        ASSERT_NEAR(y, expected, 1e-6) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Effects, OutputForms,
    ::testing::Values(FormCase{"plain", [] { return new HalfWet_c; }, 1.0, 1.0},
                      FormCase{"replacing", [] { return new ReplacingForm<HalfWet_c>; }, 0.0, 1.0},
                      FormCase{"send", [] { return new SendForm<HalfWet_c>; }, 0.0, 0.6}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(OutputForms, TheVirtualWritersFollowTheForm) {
    float memory[3] = {1.0f, 1.0f, 1.0f};
    SendForm<HalfWet_c> send;
    send.cachePara(CacheParameter, 0, -1);
    float* p = memory;
    send.writeOut(p, 0.5f);           // replaces
    send.writeOutDW(p, 1.0f, 0.25f);  // dry scaled by 0.6
    EXPECT_EQ(p, memory + 2);
    EXPECT_FLOAT_EQ(memory[0], 0.5f);
    EXPECT_FLOAT_EQ(memory[1], 0.6f + 0.25f);
    HalfWet_c plain;
    p = memory + 2;
    plain.writeOutDW(p, 1.0f, 0.25f);
    EXPECT_FLOAT_EQ(memory[2], 2.25f);
}

// An effect with memory of its own, which it holds only while active.
class WithMemory_c : public HalfWet_c {
public:
    std::vector<float> memory;

protected:
    void allocateMemory() override { memory.assign(4096, 0.0f); }
    void freeMemory() override { std::vector<float>().swap(memory); }
};

TEST(OutputForms, MemoryIsMadeOnActivationAndFreedOnDeactivation) {
    ReplacingForm<WithMemory_c> fx;
    EXPECT_TRUE(fx.memory.empty());
    fx.setActive();
    EXPECT_EQ(fx.memory.size(), 4096u);
    EXPECT_TRUE(fx.isActive());
    fx.setInactive();
    EXPECT_FALSE(fx.isActive());
    EXPECT_EQ(fx.memory.capacity(), 0u);
}

// A real effect's replacing form gives the plain form's output less what the
// buffer held; both report one chunk id.
template <class Plain, class Replacing>
void expectReplacingMatchesPlain(int chunkId, const std::function<void(EffectRig<Plain>&)>& setupPlain,
                                 const std::function<void(EffectRig<Replacing>&)>& setupReplacing) {
    EffectRig<Plain> plain;
    EffectRig<Replacing> replacing;
    setupPlain(plain);
    setupReplacing(replacing);
    EXPECT_EQ(plain.fx.getChunkId(), chunkId);
    EXPECT_EQ(replacing.fx.getChunkId(), chunkId);
    const auto x = noise(2048, 0.5f);
    const auto a = plain.run(x, x, 0.3f);
    const auto b = replacing.run(x, x, 0.3f);
    double worst = 0.0;
    for (int c = 0; c < 2; ++c)
        for (size_t i = 0; i < x.size(); ++i)
            worst = std::max(worst, std::fabs(static_cast<double>(a[c][i]) - 0.3 - b[c][i]));
    EXPECT_LT(worst, 1e-5);
}

TEST(OutputForms, ReplacingEffectsLeaveOnlyTheirOwnOutput) {
    const auto peak = [](auto& rig) {
        rig.set(EQ3_c::ParaGain1, 60);
        rig.set(EQ3_c::ParaFreq1, 1000);
    };
    expectReplacingMatchesPlain<EQ3_c, EQ3R_c>(chunkFourCC('V', 'E', 'Q', '3'), peak, peak);
    const auto none = [](auto&) {};
    expectReplacingMatchesPlain<GloFil_c, GloFilR_c>(chunkFourCC('V', 'G', 'F', '1'), none, none);
    expectReplacingMatchesPlain<WahWah_c, WahWahR_c>(chunkFourCC('V', 'W', 'W', '1'), none, none);
    expectReplacingMatchesPlain<Gator_c, GatorR_c>(chunkFourCC('V', 'G', 'T', '1'), none, none);
}

TEST(OutputForms, EffectsThatNeedTheTempoSayShowAndTheTailsFollowTheResonance) {
    EXPECT_TRUE(Gator_c().needsBPM());
    EXPECT_FALSE(GloFil_c().needsBPM());
    EXPECT_FALSE(WahWah_c().needsBPM());
    EXPECT_FALSE(Compressor_c().needsBPM());
    EXPECT_FALSE(CrushX_c().needsBPM());
    EXPECT_FALSE(EQ3_c().needsBPM());
    EXPECT_FLOAT_EQ(EQ3_c().getFadeTime(), 0.001f);
    EXPECT_FLOAT_EQ(Compressor_c().getFadeTime(), 0.1f);
    EXPECT_FLOAT_EQ(GloFil_c().getFadeTime(), 0.0f);  // no parameter row yet
    EffectRig<WahWah_c> wah;
    const struct {
        int resonance;
        float seconds;
    } tails[] = {{0, 0.1f}, {95, 0.1f}, {99, 25.1f}, {100, 3600.0f}};
    for (const auto& t : tails) {
        wah.set(WahWah_c::ParaResonance, t.resonance);
        EXPECT_NEAR(wah.fx.getFadeTime(), t.seconds, 1e-3) << t.resonance;
    }
}

// ---------------------------------------------------------------------------
// Equaliser

double gainDb(EffectRig<EQ3_c>& rig, double frequency) {
    rig.fx.initBuffer();
    const int n = 16384;
    const auto x = sine(frequency, Rate, n, 0.25f);
    const auto y = rig.run(x);
    return dB(magnitudeAt(y[0], frequency, Rate, n / 2, n) / magnitudeAt(x, frequency, Rate, n / 2, n));
}

TEST(Equaliser, APeakOfSixDecibelsAtOneKilohertzMeasuresSixThereAndAboutNothingTwoOctavesAway) {
    EffectRig<EQ3_c> rig;
    rig.set(EQ3_c::ParaFreq1, 1000);
    rig.set(EQ3_c::ParaGain1, 60);
    rig.set(EQ3_c::ParaQ1, 100);
    EXPECT_EQ(rig.fx.getMask(), EQ3_c::BandPeak1);
    EXPECT_NEAR(gainDb(rig, 1000.0), 6.0, 0.05);
    EXPECT_NEAR(gainDb(rig, 250.0), 0.0, 0.6);
    EXPECT_NEAR(gainDb(rig, 4000.0), 0.0, 0.6);
    // A cut mirrors the boost.
    rig.set(EQ3_c::ParaGain1, -60);
    EXPECT_NEAR(gainDb(rig, 1000.0), -6.0, 0.05);
}

TEST(Equaliser, TheSecondPeakCutsTwelveDecibelsAtItsFrequency) {
    EffectRig<EQ3_c> rig;
    rig.set(EQ3_c::ParaFreq2, 3000);
    rig.set(EQ3_c::ParaGain2, -120);
    EXPECT_EQ(rig.fx.getMask(), EQ3_c::BandPeak2);
    EXPECT_NEAR(gainDb(rig, 3000.0), -12.0, 0.1);
}

// The shelves' state-variable stage with coefficient F and damping 1, as
// transfer functions of z^-1 = d: hp = x - d lp - d bp, bp (1 - d) = F hp,
// lp (1 - d) = F bp. The low shelf puts out g lp + d^2 hp + d bp, the high
// shelf x + (g - 1) hp.
struct ShelfStage {
    std::complex<double> hp, bp, lp, d;
    ShelfStage(double F, double frequency) {
        d = std::polar(1.0, -2.0 * Pi * frequency / Rate);
        const std::complex<double> one(1.0, 0.0);
        hp = one / (one + d * F / (one - d) + d * F * F / ((one - d) * (one - d)));
        bp = F * hp / (one - d);
        lp = F * bp / (one - d);
    }
};

double shelfCoefficient(int hertz) { return std::sin(static_cast<float>(hertz * 0.00005f) * Pi / 2.0); }

TEST(Equaliser, BothShelvesRaiseOrCutTheirSideAndLeaveTheOtherAsTheirStageGives) {
    struct Case {
        int gainLo, gainHi;  // volume steps of 0.2 dB
    };
    // Each shelf by +6 dB and by -6 dB, then both at once.
    for (const Case c : {Case{30, 0}, Case{-30, 0}, Case{0, 30}, Case{0, -30}, Case{30, -30}}) {
        EffectRig<EQ3_c> rig;
        rig.set(EQ3_c::ParaFreqLo, 200);
        rig.set(EQ3_c::ParaGainLo, c.gainLo);
        rig.set(EQ3_c::ParaFreqHi, 4000);
        rig.set(EQ3_c::ParaGainHi, c.gainHi);
        const double gLo = std::pow(1.0233738422393799, c.gainLo);
        const double gHi = std::pow(1.0233738422393799, c.gainHi);
        // Far below, around and far above both corners: frequencies of a
        // whole number of frames per period, measured over whole periods.
        for (double frequency : {10.0, 100.0, 225.0, 900.0, 4410.0, 14700.0}) {
            std::complex<double> h(1.0, 0.0);
            if (c.gainLo != 0) {
                const ShelfStage s(shelfCoefficient(200), frequency);
                h *= gLo * s.lp + s.d * s.d * s.hp + s.d * s.bp;
            }
            if (c.gainHi != 0) {
                const ShelfStage s(shelfCoefficient(4000), frequency);
                h *= 1.0 + (gHi - 1.0) * s.hp;
            }
            const int period = static_cast<int>(Rate / frequency);
            const int window = period * ((16384 + period - 1) / period);
            rig.fx.initBuffer();
            const auto x = sine(frequency, Rate, 16384 + window, 0.25f);
            const auto y = rig.run(x);
            const double measured = dB(magnitudeAt(y[0], frequency, Rate, 16384, x.size()) /
                                       magnitudeAt(x, frequency, Rate, 16384, x.size()));
            EXPECT_NEAR(measured, dB(std::abs(h)), 0.02)
                << "lo " << c.gainLo << " hi " << c.gainHi << " at " << frequency;
            // Deep in the low shelf its whole gain.
            if (frequency == 10.0 && c.gainLo != 0) {
                EXPECT_NEAR(measured, dB(gLo), 0.1);
            }
        }
    }
}

TEST(Equaliser, OnlyNonNeutralBandsJoinTheMask) {
    EffectRig<EQ3_c> rig;
    EXPECT_EQ(rig.fx.getMask(), 0);
    rig.set(EQ3_c::ParaGain1, 1);
    EXPECT_EQ(rig.fx.getMask(), EQ3_c::BandPeak1);
    rig.set(EQ3_c::ParaGain1, 0);
    rig.set(EQ3_c::ParaGainLo, -96);  // silent step: active with gain 0
    EXPECT_EQ(rig.fx.getMask(), EQ3_c::BandLowShelf);
    rig.set(EQ3_c::ParaGainLo, 0);
    rig.set(EQ3_c::ParaGainHi, 1);
    rig.set(EQ3_c::ParaGain2, 1);
    EXPECT_EQ(rig.fx.getMask(), EQ3_c::BandPeak2 | EQ3_c::BandHighShelf);
}

TEST(Equaliser, FlatInPlaceLeavesTheSignalAndTooLowARateRendersNothing) {
    EffectRig<EQ3R_c> flat(Rate, 2, true);
    const auto x = noise(1024, 0.5f);
    EXPECT_EQ(flat.run(x)[0], x);
    EffectRig<EQ3_c> slow(22000.0f);
    slow.set(EQ3_c::ParaGain1, 60);
    EXPECT_FALSE(slow.fx.getFlagReady());
    EXPECT_LT(rms(slow.run(x)[0]), 1e-6);
}

TEST(Equaliser, StereoChannelsKeepSeparateStates) {
    EffectRig<EQ3_c> rig;
    rig.set(EQ3_c::ParaGain1, 120);
    rig.set(EQ3_c::ParaFreq1, 500);
    const auto x = noise(4096, 0.5f);
    const auto silent = constant(0.0f, 4096);
    const auto y = rig.run(x, silent);
    EXPECT_GT(rms(y[0]), 0.1);
    EXPECT_LT(rms(y[1]), 1e-6);
}

// ---------------------------------------------------------------------------
// Compressor

struct CurveCase {
    float inDb;
    float outDb;
};

// The shortest attack and the longest release: the envelope of a steady
// level settles within 0.003 dB of it (the release acts every sample).
void holdSteadyLevels(EffectRig<Compressor_c>& rig) {
    rig.set(Compressor_c::ParaAttack, 1);
    rig.set(Compressor_c::ParaRelease, 4000);
}

class CompressorCurve : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CompressorCurve, ASteadyLevelLeavesOnTheStaticCurve) {
    const CurveCase c = GetParam();
    EffectRig<Compressor_c> rig;
    rig.set(Compressor_c::ParaRatio, 400);
    rig.set(Compressor_c::ParaThreshold, -150);
    rig.set(Compressor_c::ParaOutVol, 0);
    holdSteadyLevels(rig);
    EXPECT_NEAR(rig.fx.getMakeUpDb(), 11.25, 1e-6);
    const float level = static_cast<float>(std::pow(10.0, c.inDb / 20.0));
    const auto y = rig.run(constant(level, 44100));
    EXPECT_NEAR(dB(y[0].back()), c.outDb, 0.05) << c.inDb;
}

INSTANTIATE_TEST_SUITE_P(Effects, CompressorCurve,
                         ::testing::Values(CurveCase{0.0f, 0.0f}, CurveCase{-30.0f, -18.75f},
                                           CurveCase{-15.0f, -3.75f}, CurveCase{-6.0f, -1.5f}));

TEST(Compressor, DefaultsOnlyApplyTheOutputVolume) {
    EffectRig<Compressor_c> rig;
    const auto x = noise(4096, 0.9f);
    const auto y = rig.run(x, x);
    for (size_t i = 0; i < x.size(); i += 97)
        EXPECT_NEAR(y[1][i], x[i] * std::pow(1.0233738422393799, -30.0), 1e-6);  // 30 steps of 0.2 dB
}

TEST(Compressor, AttackCoefficientFollowsTheRateDownToLowRates) {
    const struct {
        float rate;
        int attack;  // stored, 4 decimals
        float alpha;
    } cases[] = {{44100.0f, 1, 1.0f / 4.41f}, {10000.0f, 1, 0.5f}, {8000.0f, 4000, 1.0f / 3200.0f},
                 {44100.0f, 500, 1.0f / 2205.0f}};
    for (const auto& c : cases) {
        EffectRig<Compressor_c> rig(c.rate);
        rig.set(Compressor_c::ParaAttack, c.attack);
        EXPECT_NEAR(rig.fx.getAttackCoefficient(), c.alpha, c.alpha * 1e-4) << c.rate;
    }
    // The release falls by 100 dB over its time.
    EffectRig<Compressor_c> rig(8000.0f);
    EXPECT_NEAR(std::pow(rig.fx.getReleaseCoefficient(), 8000.0 * 0.5), 1e-5, 1e-7);
}

TEST(Compressor, OneEnvelopeLowersBothChannelsAndAFreshStartStandsAtHalf) {
    EffectRig<Compressor_c> rig;
    EXPECT_FLOAT_EQ(rig.fx.getEnvelope(), Compressor_c::StartEnvelope);
    rig.set(Compressor_c::ParaRatio, 1000);
    rig.set(Compressor_c::ParaThreshold, -240);
    rig.set(Compressor_c::ParaOutVol, 0);
    holdSteadyLevels(rig);
    const auto y = rig.run(constant(1.0f, 8192), constant(0.01f, 8192));
    // The quiet right channel gets the loud left channel's gain (1.0 for a
    // full-scale envelope).
    EXPECT_NEAR(y[0].back(), 1.0f, 1e-3);
    EXPECT_NEAR(y[1].back(), 0.01f, 1e-5);
}

// ---------------------------------------------------------------------------
// Crusher

struct CrusherRig : EffectRig<CrushX_c> {
    CrusherRig() {
        set(CrushX_c::ParaAutoVolume, 0);
        set(CrushX_c::ParaResolution, 1601);
    }
    // The divider on a signal, as the kernel sees it.
    std::vector<float> divide(int mode, int length, const std::vector<float>& x) {
        set(CrushX_c::ParaDivider, length);
        set(CrushX_c::ParaDividerMode, mode);
        fx.prepProc(0, Note_c(60, 100), false);
        CrushX_c::Channel channel;
        channel.counter = length;
        std::vector<float> y(x.size());
        fx.renderDiv(static_cast<int>(x.size()), x.data(), y.data(), channel);
        return y;
    }
};

TEST(Crusher, StepHoldsEveryFourthSampleFourTimes) {
    CrusherRig rig;
    const auto x = noise(64, 1.0f);
    const auto y = rig.divide(CrushX_c::DivStep, 4, x);
    for (size_t i = 3; i < x.size(); ++i)
        EXPECT_EQ(y[i], x[3 + 4 * ((i - 3) / 4)]) << i;
    EXPECT_EQ(y[0], 0.0f);
}

TEST(Crusher, SlideReachesEachSampledValueOnTheFourthStep) {
    CrusherRig rig;
    const auto x = noise(64, 1.0f);
    const auto y = rig.divide(CrushX_c::DivSlide, 4, x);
    for (size_t start = 3; start + 3 < x.size(); start += 4) {
        const double from = start == 3 ? 0.0 : y[start - 1];
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(y[start + k], from + (x[start] - from) * (k + 1) / 4.0, 1e-5) << start + k;
    }
}

TEST(Crusher, AverageSmoothsWithOneOverTheLength) {
    CrusherRig rig;
    const auto y = rig.divide(CrushX_c::DivAverage, 4, constant(1.0f, 16));
    for (size_t i = 0; i < y.size(); ++i)
        EXPECT_NEAR(y[i], 1.0 - std::pow(0.75, static_cast<double>(i + 1)), 1e-6);
    EXPECT_FALSE(rig.divide(CrushX_c::DivStep, 1, constant(1.0f, 4)).empty());
    EXPECT_FALSE(rig.fx.isDividerOn());
}

TEST(Crusher, FourBitsGiveSixteenLevels) {
    CrusherRig rig;
    rig.set(CrushX_c::ParaResolution, 400);
    EXPECT_FLOAT_EQ(rig.fx.getLevels(), 7.5f);
    EXPECT_NEAR(rig.fx.quantise(0.0f), 8 * (0.999 / 7.5) - 0.998, 1e-6);
    std::set<float> levels;
    for (int i = 0; i <= 1000; ++i)
        levels.insert(rig.fx.quantise(-1.0f + 0.002f * i));
    EXPECT_EQ(levels.size(), 16u);
}

TEST(Crusher, TheFilterJoinsOnlyWhenItChangesTheSignal) {
    CrusherRig rig;
    EXPECT_FALSE(rig.fx.isFilterActive());
    rig.set(CrushX_c::ParaFilterType, CrushX_c::FilterHighPass);
    EXPECT_TRUE(rig.fx.isFilterActive());
    rig.set(CrushX_c::ParaFilterType, CrushX_c::FilterLowPass);
    rig.set(CrushX_c::ParaResonance, 1);
    EXPECT_TRUE(rig.fx.isFilterActive());
}

TEST(Crusher, WetZeroInPlaceGivesBackTheInputAndBothFormsAgree) {
    EffectRig<CrushX_c> inPlace(Rate, 2, true);
    inPlace.set(CrushX_c::ParaWet, 0);
    const auto x = noise(1000, 0.7f);  // not a whole number of blocks
    const auto y = inPlace.run(x, x);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(y[0][i], x[i], 2e-6) << i;

    EffectRig<CrushX_c> plain;
    EffectRig<CrushXR_c> replacing;
    for (auto* rig : {&plain.fx, static_cast<CrushX_c*>(&replacing.fx)})
        rig->setParaVal(0, CrushX_c::ParaResolution, 300);
    plain.refresh();
    replacing.refresh();
    EXPECT_EQ(plain.run(x, x, 0.2f), replacing.run(x, x, 0.2f));
    EXPECT_EQ(replacing.fx.getChunkId(), chunkFourCC('V', 'C', 'X', '1'));
}

TEST(Crusher, ABlockLongerThanTheScratchIsCrushedPieceByPiece) {
    CrusherRig rig;
    rig.set(CrushX_c::ParaDivider, 4);
    rig.set(CrushX_c::ParaDividerMode, CrushX_c::DivStep);
    rig.fx.prepProc(0, Note_c(60, 100), false);  // counters start at the length
    constexpr int N = 1000;
    Buffer in(1, N);
    Buffer out(1, N);
    rig.fx.setInBuf(&in);
    rig.fx.setOutBufFixed(&out, nullptr);
    const auto x = noise(N, 0.5f);
    in.prepCycle(N);
    out.prepCycle(N);
    in.writeMono(x.data(), N);
    rig.fx.render(N);
    const auto y = out.channel(0, N);
    // Held steps of four run on across the pieces (256 is a multiple of 4).
    for (int i = 3; i < N; ++i)
        ASSERT_NEAR(y[i], x[3 + 4 * ((i - 3) / 4)], 2e-3) << i;
}

TEST(Crusher, AutoVolumeCrushesQuietMaterialAsCoarselyAsLoud) {
    for (float amplitude : {1.0f, 0.01f}) {
        EffectRig<CrushX_c> rig;
        rig.set(CrushX_c::ParaResolution, 200);  // 4 levels
        const auto x = sine(441.0, Rate, 8192, amplitude);
        const auto y = rig.run(x);
        // Crushed to 4 levels and scaled back: the error is a sizeable
        // part of the signal at both levels.
        std::vector<float> error(x.size());
        for (size_t i = 0; i < x.size(); ++i)
            error[i] = y[0][i] - x[i];
        const double ratio = rms(error, 4096) / rms(x, 4096);
        EXPECT_GT(ratio, 0.1) << amplitude;
        EXPECT_LT(ratio, 1.0) << amplitude;
    }
}

// ---------------------------------------------------------------------------
// Filter effect

// The filter's cutoff coefficient F = 2 x Cutoff / rate tunes the
// state-variable filter to f0 = rate / pi x asin(F / 2).
constexpr int FilterCutoff = 3142;
const double FilterF0 = Rate / Pi * std::asin(FilterCutoff / static_cast<double>(Rate));

// The analogue second-order response at f / f0 = w with damping 1.
double lowPassDb(double w) { return -10.0 * std::log10((1.0 - w * w) * (1.0 - w * w) + w * w); }

struct FilterRig : EffectRig<GloFil_c> {
    FilterRig() {
        set(GloFil_c::ParaSaturation, 0);
        set(GloFil_c::ParaModDepth, 0);
        set(GloFil_c::ParaCutoff, FilterCutoff);
    }
    double gainDbAt(double frequency, float amplitude = 0.1f) {
        fx.initBuffer();
        refresh();
        const int n = 16384;
        const auto x = sine(frequency, Rate, n, amplitude);
        const auto y = run(x, x);
        return dB(magnitudeAt(y[0], frequency, Rate, n / 2, n) / magnitudeAt(x, frequency, Rate, n / 2, n));
    }
};

TEST(FilterEffect, LowPassAndHighPassFallTwelveDecibelsPerOctaveBeyondTheTuning) {
    FilterRig rig;
    EXPECT_NEAR(rig.gainDbAt(FilterF0 / 10.0), 0.0, 0.3);
    EXPECT_NEAR(rig.gainDbAt(FilterF0), 0.0, 1.0);  // no resonance: about unity at f0
    EXPECT_NEAR(rig.gainDbAt(4.0 * FilterF0), lowPassDb(4.0), 2.0);
    rig.set(GloFil_c::ParaType, GloFil_c::HighPass);
    EXPECT_NEAR(rig.gainDbAt(FilterF0 / 4.0), lowPassDb(4.0), 2.0);
    EXPECT_NEAR(rig.gainDbAt(8.0 * FilterF0), 0.0, 1.0);
    rig.set(GloFil_c::ParaType, GloFil_c::BandReject);
    EXPECT_LT(rig.gainDbAt(FilterF0), -12.0);
    EXPECT_NEAR(rig.gainDbAt(FilterF0 / 10.0), 0.0, 0.3);
    // Resonance 0.9 leaves a damping of 0.01: a band-pass peak far above
    // unity, held down by the soft limit on loud input.
    rig.set(GloFil_c::ParaResonance, 90);
    rig.set(GloFil_c::ParaType, GloFil_c::BandPass);
    EXPECT_GT(rig.gainDbAt(FilterF0, 0.001f), 30.0);
    EXPECT_LT(rig.gainDbAt(FilterF0, 1.0f), 10.0);
}

TEST(FilterEffect, TheSweepMovesTheCutoffByThreeTimesValueTimesDepthOctaves) {
    FilterRig rig;
    rig.set(GloFil_c::ParaModDepth, 50);
    const double centre = rig.fx.cutoffCoefficient(0.0f);
    EXPECT_NEAR(centre, 2.0 * FilterCutoff / Rate, 1e-9);
    for (float v : {-1.0f, -0.5f, 0.5f, 1.0f})
        EXPECT_NEAR(std::log2(rig.fx.cutoffCoefficient(v) / centre), 1.5 * v, 0.02) << v;
    rig.set(GloFil_c::ParaCutoff, 20000);
    rig.set(GloFil_c::ParaModDepth, 100);
    EXPECT_EQ(rig.fx.cutoffCoefficient(1.0f), 1.0);
    rig.set(GloFil_c::ParaCutoff, 40);
    EXPECT_EQ(rig.fx.cutoffCoefficient(-1.0f), 0.001);
}

TEST(FilterEffect, TheTriangleLfoRunsAtTheModSpeedOrTheTempo) {
    Synth::Bpm = 120.0;
    Synth::RecBpm = 1.0 / 120.0;
    const struct {
        int speed;     // stored, 2 decimals
        int division;  // tempo-sync value, -13 off
    } cases[] = {{200, TempoSync::Off}, {100, 7}};  // 2 Hz free; 1/4 at 120 BPM
    for (const auto& c : cases) {
        FilterRig rig;
        rig.set(GloFil_c::ParaModDepth, 50);
        rig.set(GloFil_c::ParaModSpeed, c.speed);
        rig.set(GloFil_c::ParaDivision, c.division);
        rig.fx.resume();
        const auto x = constant(0.0f, EffectRig<GloFil_c>::Block);
        float lo = 1.0f;
        float hi = -1.0f;
        int crossings = 0;
        float last = rig.fx.getLfoValue();
        for (int block = 0; block < 2 * 44100 / EffectRig<GloFil_c>::Block; ++block) {
            rig.run(x, x);
            const float v = rig.fx.getLfoValue();
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            crossings += (v > 0.0f) != (last > 0.0f) ? 1 : 0;
            last = v;
        }
        EXPECT_NEAR(hi, 1.0f, 0.05f) << c.division;
        EXPECT_NEAR(lo, -1.0f, 0.05f) << c.division;
        EXPECT_NEAR(crossings, 8, 1) << c.division;  // 2 Hz for 2 s
    }
}

TEST(FilterEffect, AShortBlockTakesOneLfoStepAndKeepsTheRemainder) {
    FilterRig rig;
    rig.run(constant(0.0f, 3), constant(0.0f, 3));
    EXPECT_EQ(rig.fx.getFrameRemainder(), 5);
}

TEST(FilterEffect, LevelAtItsLowestStepIsSilent) {
    FilterRig rig;
    rig.set(GloFil_c::ParaLevel, -91);
    const auto x = noise(2048, 0.5f);
    EXPECT_EQ(rms(rig.run(x, x)[0]), 0.0);
}

TEST(FilterEffect, TheSoftLimitFollowsTheCubicWhereItRisesAndStaysBoundedBeyond) {
    for (double x : {0.0, 0.5, 1.0, 2.0, 4.0})
        EXPECT_DOUBLE_EQ(softLimitBand(x), x - 0.02 * x * x * x);
    double previous = -1e9;
    for (double x = -100.0; x <= 100.0; x += 0.01) {
        const double y = softLimitBand(x);
        EXPECT_GE(y, previous - 1e-12);
        EXPECT_LE(std::fabs(y), 2.7217);
        previous = y;
    }
}

// ---------------------------------------------------------------------------
// Gate

// An instrument whose host plays at a bar position it moves on itself.
class HostInstrument : public Instrument_c {
public:
    HostInstrument() : Instrument_c(2) {}
    bool getPosInBar(int* barLength, int* position, int* numerator, int* denominator) override {
        *barLength = bar;
        *position = host % bar;
        *numerator = beats;
        *denominator = 4;
        return playing;
    }
    int bar = 88200;  // 4/4 at 120 BPM, 44.1 kHz
    int beats = 4;
    int host = 0;
    bool playing = true;
};

// A step begins a tenth of a step early.
constexpr double Lead = 0.1 * 5512.5;

struct GateRig : EffectRig<Gator_c> {
    HostInstrument host;
    GateRig() {
        Synth::Bpm = 120.0;
        Synth::RecBpm = 1.0 / 120.0;
        fx.create(&host, nullptr);
        set(Gator_c::ParaSmooth, 0);
        set(Gator_c::ParaLink, Gator_c::LinkOff);
        refresh();
    }
    // Renders a steady 1.0 and gives the left output; the host moves on with
    // every block.
    std::vector<float> play(int frames) {
        std::vector<float> y;
        const auto one = constant(1.0f, Block);
        for (int at = 0; at < frames; at += Block) {
            const auto block = run(one);
            y.insert(y.end(), block[0].begin(), block[0].end());
            host.host += Block;
        }
        return y;
    }
};

TEST(Gate, StepsOfTheSixteenthAt120BpmFollowTheHostBar) {
    GateRig rig;
    EXPECT_FLOAT_EQ(rig.fx.getStepLength(), 5512.5f);
    rig.host.host = 30000;  // the gate starts far from the host's place
    const int start = rig.host.host;
    const auto y = rig.play(8 * 88200);
    // The gate takes a step a tenth of a step ahead of its boundary, and
    // the glide then needs some frames to rise through 0.5: each opening
    // lies that far before a boundary of the host's bar.
    int openings = 0;
    for (size_t i = 1; i < y.size(); ++i) {
        if (y[i - 1] < 0.5f && y[i] >= 0.5f) {
            const double hostFrame = start + static_cast<double>(i) + Lead;
            const double into = std::fmod(hostFrame, 5512.5);
            EXPECT_LT(into, 200.0) << hostFrame;
            // Open steps are the even ones of the bar.
            EXPECT_EQ(static_cast<int>(std::fmod(hostFrame, 88200.0) / 5512.5) % 2, 0) << hostFrame;
            ++openings;
        }
    }
    EXPECT_NEAR(openings, 8 * 8, 1);
}

TEST(Gate, APatternOverFourBarsKeepsItsPlaceAcrossBars) {
    GateRig rig;
    rig.set(Gator_c::ParaDivision, 7);  // 1/4: 4 steps a bar, 4 bars a pattern
    rig.setText(Gator_c::ParaPatternLeft, "1000000000000000");
    EXPECT_FLOAT_EQ(rig.fx.getStepLength(), 22050.0f);
    const auto y = rig.play(12 * 88200);
    int openings = 0;
    for (size_t i = 1; i < y.size(); ++i)
        if (y[i - 1] < 0.5f && y[i] >= 0.5f) {
            ++openings;
            EXPECT_LT(std::fmod(static_cast<double>(i) + 0.1 * 22050.0, 4 * 88200.0), 400.0) << i;
        }
    // Bars 4 and 8, and the lead into bar 12; bar 0 opens at the very start.
    EXPECT_EQ(openings, 3);
}

TEST(Gate, ClosedStepsPassTheSquareOfOneMinusWet) {
    GateRig rig;
    rig.host.playing = false;
    rig.set(Gator_c::ParaWet, 50);
    rig.setText(Gator_c::ParaPatternLeft, "1111000011110000");
    const auto y = rig.play(88200);
    EXPECT_NEAR(y[static_cast<size_t>(5.5 * 5512.5)], 0.25f + 1e-7f, 1e-4);
    EXPECT_NEAR(y[static_cast<size_t>(1.5 * 5512.5)], 1.0f, 1e-4);
}

TEST(Gate, TheGlideOpensWithTheTimeConstantOfItsSmoothing) {
    // Per frame the gain takes its slope, and the slope moves a fifth of the
    // way to its target, k = (1 - 0.8 "Smooth")^3 x 1000 / rate times the
    // distance left, taken every 8 frames. Over 8 frames that maps (distance,
    // slope) linearly; its larger eigenvalue m is how the distance shrinks,
    // so from a quarter to three quarters open takes ln 3 / -ln m^(1/8)
    // frames.
    auto expectedRise = [](double k) {
        auto eightFrames = [k](double distance, double slope) {
            const double target = k * distance;
            for (int j = 0; j < 8; ++j) {
                distance -= slope;
                slope = 0.8 * slope + 0.2 * target;
            }
            return std::pair{distance, slope};
        };
        const auto [a, c] = eightFrames(1.0, 0.0);
        const auto [b, d] = eightFrames(0.0, 1.0);
        const double m = 0.5 * (a + d) + std::sqrt(0.25 * (a - d) * (a - d) + b * c);
        return std::log(3.0) / (-std::log(m) / 8.0);
    };
    for (const int smooth : {50, 75}) {
        GateRig rig;
        rig.host.playing = false;
        rig.set(Gator_c::ParaWet, 100);
        rig.set(Gator_c::ParaSmooth, smooth);
        rig.setText(Gator_c::ParaPatternLeft, "0000000011111111");
        const auto y = rig.play(12 * 5513);
        const double k = std::pow(1.0 - 0.8 * smooth / 100.0, 3.0) * 1000.0 / Rate;
        size_t quarter = 0, threeQuarters = 0;
        for (size_t i = 1; i < y.size(); ++i) {
            if (quarter == 0 && y[i] >= 0.25f)
                quarter = i;
            if (threeQuarters == 0 && y[i] >= 0.75f)
                threeQuarters = i;
        }
        ASSERT_GT(quarter, static_cast<size_t>(7 * 5512));
        EXPECT_NEAR(static_cast<double>(threeQuarters - quarter), expectedRise(k), 0.01 * expectedRise(k)) << smooth;
    }
}

TEST(Gate, ShortAndLongPatternsAreCutToSixteenStepsWithMissingStepsClosed) {
    GateRig rig;
    rig.setText(Gator_c::ParaPatternLeft, "11");
    EXPECT_STREQ(rig.fx.getPattern(0), "1100000000000000");
    rig.setText(Gator_c::ParaPatternLeft, "11111111111111111111");
    EXPECT_STREQ(rig.fx.getPattern(0), "1111111111111111");
}

TEST(Gate, LinkCopiesAndXlinkMirrorsThePattern) {
    GateRig rig;
    rig.set(Gator_c::ParaLink, Gator_c::LinkInverted);
    rig.setText(Gator_c::ParaPatternLeft, "1100110011001100");
    EXPECT_STREQ(rig.fx.getPattern(1), "0011001100110011");
    rig.set(Gator_c::ParaLink, Gator_c::LinkCopy);
    rig.setText(Gator_c::ParaPatternRight, "1110111011101110");
    EXPECT_STREQ(rig.fx.getPattern(0), "1110111011101110");
}

TEST(Gate, NoStepInTheBarSkipsTheLockAndThePositionStaysWithinThePattern) {
    GateRig rig;
    rig.host.beats = 3;
    rig.host.bar = 66150;
    rig.set(Gator_c::ParaDivision, 1);  // 1/1 in a 3/4 bar: no whole step fits
    const auto y = rig.play(44100);
    EXPECT_EQ(y.size(), 44100u + 256 - 44100 % 256);
    rig.set(Gator_c::ParaDivision, 13);
    rig.host.playing = false;
    rig.play(20 * 88200);
    EXPECT_GE(rig.fx.getPosition(), 0.0f);
    EXPECT_LT(rig.fx.getPosition(), 16 * 5512.5f);
}

TEST(Gate, AMonoInputFeedsBothChannelsThroughTheirOwnPatterns) {
    GateRig rig;
    rig.host.playing = false;
    rig.setText(Gator_c::ParaPatternLeft, "1111111111111111");
    rig.setText(Gator_c::ParaPatternRight, "0000000000000000");
    // After a restart the gate opens from the second step on.
    const auto y = rig.run(constant(1.0f, 8192));
    EXPECT_NEAR(y[0].back(), 1.0f, 1e-3);
    EXPECT_NEAR(y[1].back(), 1e-7f, 1e-6);
}

// ---------------------------------------------------------------------------
// Wah

TEST(Wah, TheCentreFrequencyRisesWithTheEnvelope) {
    EffectRig<WahWah_c> rig;
    rig.run(constant(0.0f, 512), constant(0.0f, 512));
    EXPECT_NEAR(rig.fx.getBaseCutoff(), 0.01995f, 1e-5);
    EXPECT_NEAR(rig.fx.getFrequencyCoefficient(), 0.0395, 1e-4);
    // A steady 0.5 on both channels: envelopes 0.5 each, x = 0.1 + c.
    rig.run(constant(0.5f, 3 * 44100), constant(0.5f, 3 * 44100));
    const double x = 0.1 + 0.01995;
    EXPECT_NEAR(rig.fx.getFrequencyCoefficient(), (2.0 - x) * x, 1e-3);
    // The band-pass's peak moves up with it.
    EffectRig<WahWah_c> quiet;
    EffectRig<WahWah_c> loud;
    quiet.set(WahWah_c::ParaResonance, 80);
    loud.set(WahWah_c::ParaResonance, 80);
    const auto soft = noise(44100, 0.01f);
    const auto strong = noise(44100, 0.8f);
    const auto a = quiet.run(soft, soft);
    const auto b = loud.run(strong, strong);
    const auto centroid = [](const std::vector<float>& y, double scale) {
        // The share of energy above 2 kHz.
        double high = 0.0;
        double all = 0.0;
        for (double f = 100.0; f < 8000.0; f *= 1.1) {
            const double m = magnitudeAt(y, f, Rate, 22050, 44100) / scale;
            all += m * m;
            high += f > 2000.0 ? m * m : 0.0;
        }
        return high / all;
    };
    EXPECT_GT(centroid(b[0], 0.8), 4.0 * centroid(a[0], 0.01));
}

TEST(Wah, TooLowARateRendersNothing) {
    EffectRig<WahWah_c> rig(1000.0f);
    EXPECT_FALSE(rig.fx.getFlagReady());
    const auto x = noise(512, 0.5f);
    EXPECT_EQ(rms(rig.run(x, x)[0]), 0.0);
}

// ---------------------------------------------------------------------------
// Resonance: the filter effect, the wah and the crusher's filter at the
// tuning of their state-variable filters

// The effects' state-variable filter, hp = x - lp - k bp, bp += F hp,
// lp += F bp, is tuned to f0 = rate / pi x asin(F / 2), where
// (1 - z^-1)^2 = -F^2 z^-1: there its band-pass, low-pass and high-pass
// outputs carry 1 / k times the input and its band-reject output (lp + hp)
// F / k times. k is the damping a resonance r leaves: (1 - r)^2 =
// 1 - (2 - r) r in the filter effect and the wah, 1 - r in the crusher's
// filter. So the gain at the tuning measures the resonance law itself.
double tuningOf(double F) { return Rate / Pi * std::asin(F / 2.0); }

// The gain of an output at the tuning: `bandReject` for lp + hp.
double tunedGain(double F, double k, bool bandReject) { return (bandReject ? F : 1.0) / k; }

// The amplitude of the component at `frequency` in x[from, to), fitted by
// least squares with a sine, a cosine and a constant: exact for a steady
// sine of any frequency over any window, beside an offset.
double fittedAmplitude(const std::vector<float>& x, double frequency, size_t from, size_t to) {
    // Normal equations of the three columns s, c and 1.
    double ss = 0, sc = 0, s1 = 0, cc = 0, c1 = 0, n = 0, sy = 0, cy = 0, y1 = 0;
    for (size_t i = from; i < to; ++i) {
        const double w = 2.0 * Pi * frequency * static_cast<double>(i) / Rate;
        const double si = std::sin(w), co = std::cos(w), y = x[i];
        ss += si * si;
        sc += si * co;
        s1 += si;
        cc += co * co;
        c1 += co;
        n += 1.0;
        sy += si * y;
        cy += co * y;
        y1 += y;
    }
    const auto det = [](double a, double b, double c, double d, double e, double f, double g, double h, double i) {
        return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    };
    const double all = det(ss, sc, s1, sc, cc, c1, s1, c1, n);
    const double a = det(sy, sc, s1, cy, cc, c1, y1, c1, n) / all;
    const double b = det(ss, sy, s1, sc, cy, c1, s1, y1, n) / all;
    return std::hypot(a, b);
}

// The gain of a stereo effect rig at `frequency` on a steady sine, once the
// filter has settled.
template <class Rig> double steadyGain(Rig& rig, double frequency, float amplitude) {
    constexpr int N = 16384;
    const auto x = sine(frequency, Rate, N, amplitude);
    const auto y = rig.run(x, x);
    return fittedAmplitude(y[0], frequency, N / 2, N) / fittedAmplitude(x, frequency, N / 2, N);
}

// Resonances (stored, percent) from none to strong.
const int Resonances[] = {0, 30, 60, 85};
// The soft limit of the band state takes 0.02 bp^3 a sample, beside the
// damping's k F bp: a band state of a few hundredths would add a percent to
// the damping of the strongest resonance. This sine keeps the band state
// below 0.005, where the limit adds less than 0.05 %.
constexpr float QuietSine = 1e-4f;

struct TunedType {
    const char* name;
    int type;
    bool bandReject;
};

TEST(Resonance, TheFilterEffectAtItsTuningGainsOneOverTheSquareOfOneLessTheResonance) {
    const TunedType types[] = {{"LP12", GloFil_c::LowPass, false},
                               {"HP12", GloFil_c::HighPass, false},
                               {"BP12", GloFil_c::BandPass, false},
                               {"BR12", GloFil_c::BandReject, true}};
    constexpr int Cutoff = 2000;
    const double F = 2.0 * Cutoff / Rate;  // no sweep: the LFO's depth is 0
    for (const TunedType& t : types)
        for (const int stored : Resonances) {
            SCOPED_TRACE(std::string(t.name) + " at resonance " + std::to_string(stored) + "%");
            EffectRig<GloFil_c> rig;
            rig.set(GloFil_c::ParaSaturation, 0);
            rig.set(GloFil_c::ParaModDepth, 0);
            rig.set(GloFil_c::ParaCutoff, Cutoff);
            rig.set(GloFil_c::ParaType, t.type);
            rig.set(GloFil_c::ParaResonance, stored);
            const double r = stored / 100.0;
            const double expected = tunedGain(F, (1.0 - r) * (1.0 - r), t.bandReject);
            EXPECT_NEAR(steadyGain(rig, tuningOf(F), QuietSine) / expected, 1.0, 2e-3);
        }
}

TEST(Resonance, TheWahAtItsTuningGainsOneOverTheSquareOfOneLessTheResonance) {
    constexpr int Cutoff = 1000;
    // Its base cutoff c = 2 Cutoff / rate gives F = (2 - c) c; the lowest
    // sensitivity keeps the quiet sine's envelope from moving it.
    const double c = static_cast<double>(std::min(1.0f, Cutoff * 2.0f / Rate));
    const double F = (2.0 - c) * c;
    for (const int stored : Resonances) {
        SCOPED_TRACE("resonance " + std::to_string(stored) + "%");
        EffectRig<WahWah_c> rig;
        rig.set(WahWah_c::ParaCutoff, Cutoff);
        rig.set(WahWah_c::ParaSensitivity, 1);
        rig.set(WahWah_c::ParaResonance, stored);
        const double r = stored / 100.0;
        EXPECT_NEAR(steadyGain(rig, tuningOf(F), QuietSine) / tunedGain(F, (1.0 - r) * (1.0 - r), false), 1.0,
                    2e-3);
    }
}

TEST(Resonance, TheCrushersFilterAtItsTuningGainsOneOverOneLessTheResonance) {
    const TunedType types[] = {{"LP12", 1, false}, {"HP12", 2, false}, {"BP12", 3, false}, {"BR12", 4, true}};
    constexpr int Cutoff = 2000;
    // f = Cutoff / 44100 in single precision (at 44.1 kHz), F = (2 - f) f.
    const double f = static_cast<double>(Cutoff * 2.26757365e-05f);
    const double F = (2.0 - f) * f;
    for (const TunedType& t : types)
        for (const int stored : Resonances) {
            SCOPED_TRACE(std::string(t.name) + " at resonance " + std::to_string(stored) + "%");
            CrusherRig rig;  // 16.01 bits, no auto volume, no divider
            rig.set(CrushX_c::ParaFilterType, t.type);
            rig.set(CrushX_c::ParaCutoff, Cutoff);
            rig.set(CrushX_c::ParaResonance, stored);
            rig.fx.prepProc(0, Note_c(60, 100), false);
            const double expected = tunedGain(F, 1.0 - stored / 100.0, t.bandReject);
            // Loud enough that its 16 bits step finely over the sine.
            EXPECT_NEAR(steadyGain(rig, tuningOf(F), 30.0f * QuietSine) / expected, 1.0, 2e-3);
        }
}

// ---------------------------------------------------------------------------
// Every effect at its parameter extremes on loud noise

struct Extreme {
    int parameter;
    int value;
};

struct SweepCase {
    const char* name;
    std::function<std::vector<std::vector<float>>(const std::vector<Extreme>&, const std::vector<float>&, float rate)>
        run;
    std::vector<int> parameters;  // the parameters swept, each to its lowest and its highest value
};

// The effect switched into a slot (the delays, flanger and reverb make their
// memories), at the rate.
template <class Fx>
std::vector<std::vector<float>> runWith(const std::vector<Extreme>& settings, const std::vector<float>& x,
                                        float rate) {
    ActiveRig<Fx> rig(rate);
    for (const Extreme& e : settings)
        rig.fx.setParaVal(0, e.parameter, e.value);
    rig.fx.postprocessParaChange(0, -1);
    rig.refresh();
    return rig.run(x, x);
}

class Extremes : public ::testing::TestWithParam<SweepCase> {};

// The input peaks at 8. No setting may carry the output beyond 48 dB above
// that: the strongest fixed gains (the equaliser's shelves and peaks of
// 18 dB each, a crusher filter at full resonance, an echo fed back at 0.99
// into a reverb's comb) stay far below it, and any runaway passes it.
constexpr float OutputBound = 8.0f * 251.0f;

TEST_P(Extremes, LoudNoiseAndTheSilenceAfterItStayCleanAndBounded) {
    const SweepCase& c = GetParam();
    std::vector<float> x = noise(11025, 8.0f);
    x.resize(3 * 11025, 0.0f);
    for (const float rate : {44100.0f, 48000.0f, 96000.0f}) {
        const auto check = [&](const std::vector<Extreme>& settings, const std::string& what) {
            const auto y = c.run(settings, x, rate);
            for (const auto& channel : y)
                for (size_t i = 0; i < channel.size(); ++i) {
                    ASSERT_TRUE(isClean(channel[i]))
                        << c.name << " " << what << " at " << rate << " frame " << i << " " << channel[i];
                    ASSERT_LE(std::fabs(channel[i]), OutputBound)
                        << c.name << " " << what << " at " << rate << " frame " << i;
                }
        };
        std::vector<Extreme> allLow;
        std::vector<Extreme> allHigh;
        for (int p : c.parameters) {
            for (int value : {INT32_MIN / 2, INT32_MAX / 2})
                check({{p, value}}, "parameter " + std::to_string(p) + (value < 0 ? " low" : " high"));
            allLow.push_back({p, INT32_MIN / 2});
            allHigh.push_back({p, INT32_MAX / 2});
        }
        check(allLow, "all low");
        check(allHigh, "all high");
    }
}

// Stored values are clamped into each parameter's range, so the extremes
// are reached by asking for far larger values.
INSTANTIATE_TEST_SUITE_P(
    Effects, Extremes,
    ::testing::Values(SweepCase{"Equaliser", runWith<EQ3_c>, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                      SweepCase{"Delay", runWith<Delay2_c>, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
                      SweepCase{"PingPong", runWith<DelayPingPong_c>, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
                      SweepCase{"Flanger", runWith<Flanger2_c>, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
                      SweepCase{"Reverb", runWith<Reverb2_c>, {2, 3, 4, 5, 6, 7, 8, 9, 10}},
                      SweepCase{"Compressor", runWith<Compressor_c>, {2, 3, 4, 5, 6}},
                      SweepCase{"Crusher", runWith<CrushX_c>, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
                      SweepCase{"Filter", runWith<GloFil_c>, {2, 3, 4, 5, 6, 7, 8, 9, 10}},
                      SweepCase{"Gate", runWith<Gator_c>, {3, 4, 5, 6}},
                      SweepCase{"Wah", runWith<WahWah_c>, {2, 3, 4, 5, 6, 7, 8}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
