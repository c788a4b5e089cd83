// Properties every drum model shares, at sample rates from the engine's
// lowest up: with its defaults it ends when its envelopes say, it sounds at
// its 44.1 kHz level at every rate it runs at from 32 kHz up (and the
// models with an attack at the same level wherever the attack's length
// falls between two frames), a quick fade
// silences it in 5 ms wherever its envelopes stand (the Diro Raver's
// included), and over pitch factors from 1/16 to 16 and the extremes of
// its parameters its output stays finite, free of subnormals and bounded.

#include "Source/Synth/SampleRates.h"
#include "Source/Synth/tests/AllocCounter.h"
#include "dsp/HatOpen1_c.h"
#include "dsp/Kick1_c.h"
#include "dsp/ModelOversampler.h"
#include "dsp/Plop_c.h"
#include "dsp/Ride1_c.h"
#include "dsp/Snare2_c.h"
#include "dsp/TqClaps_c.h"
#include "dsp/TqCymbal_c.h"
#include "dsp/TqKick_c.h"
#include "dsp/TqSnare_c.h"
#include "dsp/TqToms_c.h"
#include "dsp/tests/DiroRaverRig.h"
#include "dsp/tests/DrumTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using drumtest::Rendered;
using drumtest::Rig;

// A rig of any model, for tables over all models.
class AnyRig {
public:
    virtual ~AnyRig() = default;
    virtual Generator_c& generator() = 0;
    virtual void setPara(int parameter, int value) = 0;
    virtual void start(float modulation) = 0;
    virtual Rendered run(int64_t frames) = 0;
    // Renders blocks of 256 frames the way a voice does, keeping nothing.
    virtual void renderBlocks(int blocks) = 0;
    // The rig's block in frames.
    virtual int block() const { return 16; }
};

template <class Model> class RigOf : public AnyRig {
public:
    RigOf(float rate, bool closed) : rig(rate, closed) {}
    Generator_c& generator() override { return rig.model; }
    void setPara(int parameter, int value) override { rig.setPara(parameter, value); }
    void start(float modulation) override { rig.start(modulation, 127); }
    Rendered run(int64_t frames) override { return rig.run(frames, 16); }
    void renderBlocks(int blocks) override {
        for (int b = 0; b < blocks; ++b) {
            rig.out.get()->prepCycle(drumtest::BlockFrames);
            rig.model.render(drumtest::BlockFrames);
        }
    }
    Rig<Model> rig;
};

// The Diro Raver with its envelopes and noise filter, as a voice holds it.
class DiroAnyRig : public AnyRig {
public:
    explicit DiroAnyRig(float rate) : rig(rate) {}
    Generator_c& generator() override { return rig.gen; }
    void setPara(int parameter, int value) override { rig.set(parameter, value); }
    void start(float modulation) override {
        rig.setPitch(modulation);
        rig.start(0, 127);
    }
    Rendered run(int64_t frames) override { return rig.run(frames, 64, true); }
    void renderBlocks(int blocks) override { rig.run(int64_t{blocks} * drumtest::BlockFrames, drumtest::BlockFrames); }
    int block() const override { return 64; }
    diro::Rig rig;
};

// Sets a model into a long attack (or body delay, where the model's sound
// starts with one); gives the frame, at the rig's rate, half way into it.
using AttackSetting = std::function<int64_t(AnyRig& rig, double rate)>;

AttackSetting attackOf(int parameter, int value, double seconds) {
    return [=](AnyRig& rig, double rate) {
        rig.setPara(parameter, value);
        return static_cast<int64_t>(0.5 * seconds * rate);
    };
}

struct ModelKind {
    const char* name;
    std::function<std::unique_ptr<AnyRig>(float rate)> make;
    // When the model ends with its defaults, in frames at a sample rate.
    std::function<double(double rate)> end;
    // How the model starts slowly; null for a model whose sound sets in at
    // once.
    AttackSetting attack;
};

template <class Model>
ModelKind kind(const char* name, std::function<double(double)> end, bool closed = false, AttackSetting attack = {}) {
    return {name, [closed](float rate) { return std::make_unique<RigOf<Model>>(rate, closed); }, std::move(end),
            std::move(attack)};
}

std::function<double(double)> after(double seconds) {
    return [seconds](double rate) { return seconds * rate; };
}

// The claps' bursts: 10, 12 and 7 ms gaps, each truncated to whole frames,
// then the 80 ms release.
double clapsEnd(double rate) {
    double frames = 0.0;
    for (double ms : {10.0, 12.0, 7.0, 80.0})
        frames += std::floor(ms * 0.001 * rate + 1e-6);
    return frames;
}

// The tom's 0.3 ms attack reaches 1 in whole frames; the 500 ms decay then
// starts from 1.
double tomEnd(double rate) {
    const double attackStep = 1000.0 / (0.3 * rate);
    return std::ceil(1.0 / attackStep) + 0.5 * rate;
}

const std::vector<ModelKind>& allModels() {
    static const std::vector<ModelKind> models = {
        // The decay alone; the noise is off.
        kind<TqKick_c>("Kick 1", after(0.300), false, attackOf(TqKick_c::AEnvAttack, 99, 0.0099)),
        kind<Kick1_c>("Kick 2", after(0.180), false, attackOf(Kick1_c::BodyDelay, 100, 0.010)),
        // The noise outlasts the oscillator.
        kind<TqSnare_c>("Snare 1", after(0.150), false, attackOf(TqSnare_c::AEnvAttack, 99, 0.0099)),
        kind<Snare2_c>("Snare 2", after(0.250), false, attackOf(Snare2_c::BodyDelay, 100, 0.010)),
        kind<TqToms_c>("Tom", tomEnd, false, attackOf(TqToms_c::AEnvAttack, 99, 0.0099)),
        kind<HatOpen1_c>("Open Hat", after(0.400)),
        kind<HatOpen1_c>("Closed Hat", after(0.040), true),
        // The noise ends first, at 0.9 times the decay.
        kind<Ride1_c>("Ride Cymb.", after(2.160)),
        kind<TqCymbal_c>("Cymbal 2", after(2.500)),
        kind<TqClaps_c>("Claps", clapsEnd),
        // The bass amplitude reaches -80 dB after twice its decay.
        kind<Plop_c>("Plop", after(0.240)),
    };
    return models;
}

// The lowest rate the engine takes, a low rate hosts offer, the lowest at
// which every model runs at the host's rate, the usual ones, one between 48
// and 64 kHz (the models at two thirds of it) and the highest.
const float Rates[] = {SampleRates::Lowest, 22050.0f, ModelOversampler_c::OversampledBelow,
                       44100.0f,            48000.0f, 56000.0f,
                       96000.0f,            SampleRates::Highest};

// Host frames for `modelFrames` frames of a model run at the model's rate
// for the host's.
double hostFramesFor(double modelFrames, float hostRate) {
    return modelFrames * hostRate / ModelInterpolator_c::modelRateFor(hostRate);
}

TEST(DrumModelsTest, DefaultsEndWhenTheirEnvelopesEndAtEveryRate) {
    constexpr int Block = 16;
    for (const ModelKind& m : allModels())
        for (float rate : Rates) {
            auto rig = m.make(rate);
            rig->start(0.0f);
            // The model's frames end where they do at its own rate.
            const double expected = hostFramesFor(m.end(ModelInterpolator_c::modelRateFor(rate)), rate);
            const Rendered r = rig->run(static_cast<int64_t>(expected * 1.1) + 1000);
            // Linear envelopes summed in single precision drift by up to a
            // few tenths of a per cent over 100,000 frames.
            const double tolerance = std::max<double>(Block, expected * 0.003);
            EXPECT_NEAR(static_cast<double>(r.finishedAfter), expected, tolerance) << m.name << " at " << rate;
            EXPECT_TRUE(drumtest::wellFormed(r.out, 16.0f)) << m.name << " at " << rate;
            EXPECT_GT(drumtest::peakOf(r.out), 0.01f) << m.name << " sounds";
        }
}

TEST(DrumModelsTest, FixedSeedModelsRepeatEveryNoteAndTheOthersVary) {
    const std::set<std::string> varying = {"Kick 2", "Snare 2", "Open Hat", "Ride Cymb."};
    for (const ModelKind& m : allModels()) {
        auto rig = m.make(44100.0f);
        if (std::string(m.name) == "Kick 1")
            rig->setPara(TqKick_c::NVolume, 0); // its noise is off by default
        rig->start(0.0f);
        const Rendered first = rig->run(3000);
        rig->start(0.0f);
        const Rendered second = rig->run(3000);
        if (varying.count(m.name))
            EXPECT_NE(first.out, second.out) << m.name;
        else
            EXPECT_EQ(first.out, second.out) << m.name;
    }
}

TEST(DrumModelsTest, NoteStartAndRenderingAllocateNothing) {
    // At the host's rate and brought up from below it.
    for (const ModelKind& m : allModels())
        for (float rate : {44100.0f, 96000.0f}) {
            auto rig = m.make(rate);
            rig->start(0.0f); // first use
            rig->renderBlocks(2);
            alloccount::Watch watch;
            rig->start(0.3f);
            rig->renderBlocks(40);
            rig->generator().quickFadeOut();
            rig->renderBlocks(2);
            EXPECT_EQ(watch.stop(), 0) << m.name << " at " << rate;
        }
}

// Kick 1 with its tone held back by a body delay.
AttackSetting kickBodyDelay = attackOf(TqKick_c::BodyDelay, 100, 0.010);

TEST(DrumModelsTest, AQuickFadeSilencesEveryModelWithinFiveMillisecondsWhereverItStands) {
    struct Fading {
        ModelKind model;
        AttackSetting attack;
    };
    std::vector<Fading> fadings;
    for (const ModelKind& m : allModels())
        fadings.push_back({m, m.attack});
    fadings.push_back({allModels()[0], kickBodyDelay});
    ModelKind diro{"Diro Raver", [](float rate) { return std::make_unique<DiroAnyRig>(rate); }, {}, {}};
    fadings.push_back({diro, [](AnyRig& rig, double rate) {
                           rig.setPara(GenDrumSynth_c::MixNoise, 50);
                           return attackOf(GenDrumSynth_c::NoiseAttackTime, 10, 0.010)(rig, rate);
                       }});
    enum At { FrameZero, FrameOne, MidAttack, InTheDecay };
    for (const Fading& f : fadings)
        for (float rate : Rates)
            for (At at : {FrameZero, FrameOne, MidAttack, InTheDecay}) {
                if (at == MidAttack && !f.attack)
                    continue;
                auto rig = f.model.make(rate);
                int64_t before = at == FrameOne ? 1 : at == InTheDecay ? static_cast<int64_t>(0.030 * rate) : 0;
                if (at == MidAttack)
                    before = f.attack(*rig, rate);
                rig->start(0.0f);
                if (before > 0) {
                    const Rendered lead = rig->run(before);
                    ASSERT_LT(lead.finishedAfter, 0) << f.model.name << ": still sounding when faded";
                }
                rig->generator().quickFadeOut();
                const Rendered r = rig->run(static_cast<int64_t>(3.0 * rate));
                // The fades are linear from wherever the level stood to 0 in
                // 5 ms (the Diro Raver's envelopes in whole control steps;
                // a model brought down from a higher rate a few frames
                // later, by its lowpass's delay; a model brought up from a
                // lower rate by the frames it has run ahead).
                const bool broughtDown = (std::string(f.model.name) == "Claps" ||
                                          std::string(f.model.name) == "Cymbal 2") &&
                                         ModelOversampler_c::factorFor(rate) > 1;
                const bool broughtUp = std::string(f.model.name) != "Diro Raver" &&
                                       ModelInterpolator_c::ratioFor(rate).hostFrames > 1;
                const double modelFade = 0.005 * ModelInterpolator_c::modelRateFor(rate) + 8.0 +
                                         (broughtUp ? ModelInterpolator_c::HalfTaps : 0);
                const double fade =
                    std::ceil(hostFramesFor(modelFade, rate)) + (broughtDown ? ModelOversampler_c::DelayFrames : 0);
                const std::string where = std::string(f.model.name) + " at " + std::to_string(rate) + " Hz, faded at " +
                                          std::to_string(before);
                EXPECT_LE(static_cast<double>(r.lastSound(1e-6f)), fade) << where;
                ASSERT_GT(r.finishedAfter, 0) << where;
                if (std::string(f.model.name) == "Claps")
                    // The clap still ends with the frames of its current burst.
                    EXPECT_LE(static_cast<double>(before + r.finishedAfter),
                              hostFramesFor(f.model.end(ModelInterpolator_c::modelRateFor(rate)), rate) + rig->block())
                        << where;
                else
                    EXPECT_LE(static_cast<double>(r.finishedAfter), fade + rig->block()) << where;
            }
}

// Which end of its range each parameter takes: bit p of the pattern set
// means the highest value of parameter p. Defaults are kept when the
// pattern is negative.
constexpr int64_t Defaults = -1;
const int64_t Patterns[] = {Defaults, 0, 0x7FFF, 0x5555, 0x2AAA, 0x1C71, 0x0E38, 0x3333, 0x4CCC};

void applyPattern(AnyRig& rig, int64_t pattern) {
    if (pattern < 0)
        return;
    Generator_c& g = rig.generator();
    const int count = g.getParaSet()->getParameterCount();
    for (int p = 0; p < count; ++p) {
        const Parameter_c* para = g.getParaPtr(0, p);
        rig.setPara(p, (pattern >> p) & 1 ? para->getHighValue() : para->getLowValue());
    }
}

TEST(DrumModelSweepTest, OutputStaysFiniteAndBoundedOverRatesPitchAndParameterExtremes) {
    // Pitch modulation values for factors 1/16, 1/4, 1, 4 and 16.
    const float modulations[] = {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f};
    constexpr int64_t Frames = 12000;
    constexpr float Bound = 64.0f;
    for (const ModelKind& m : allModels()) {
        for (float rate : Rates)
            for (int64_t pattern : Patterns)
                for (float mod : modulations) {
                    auto rig = m.make(rate);
                    applyPattern(*rig, pattern);
                    rig->start(mod);
                    const Rendered r = rig->run(Frames);
                    EXPECT_TRUE(drumtest::wellFormed(r.out, Bound))
                        << m.name << " at " << rate << " Hz, pattern " << pattern << ", modulation " << mod;
                }
    }
}

// The level of a model's sound: its mean power over `seconds` from the
// note's start, in dB.
double levelOf(const std::vector<float>& out, double rate, double seconds) {
    double sum = 0.0;
    for (float x : out)
        sum += static_cast<double>(x) * x;
    return 10.0 * std::log10(std::max(sum / (seconds * rate), 1e-30));
}

constexpr uint32_t LevelSeed = 12345;

// A model struck at full velocity at `rate` for `seconds`, with its
// defaults and the settings given (parameter, value).
double modelLevel(const ModelKind& model, float rate, double seconds,
                  const std::vector<std::pair<int, int>>& settings = {}) {
    std::unique_ptr<AnyRig> rig = model.make(rate);
    for (const auto& [parameter, value] : settings)
        rig->setPara(parameter, value);
    // The same note's noise at every rate (the open hat draws its seed).
    drum::seedNoteRandom(LevelSeed);
    rig->start(0.0f);
    const auto frames = static_cast<int64_t>(seconds * rate);
    return levelOf(rig->run(frames).out, rate, seconds);
}

// The rates the models run at from 32 kHz up: the host's up to 48 kHz, and
// above it the host's over a whole number or two thirds of it (50 and 56 kHz
// give 33.3 and 37.3 kHz, 128 kHz 42.7 kHz).
const float ModelRates[] = {32000.0f, 33333.332f, 35000.0f, 37333.332f, 40000.0f,
                            42666.668f, 44100.0f, 46000.0f, 48000.0f};
// A pad of the factory kit keeps its level within this at every rate.
constexpr double LevelToleranceDb = 1.5;

TEST(DrumModelsTest, EveryModelSoundsAtIts44kHzLevelAtEveryRateItRunsAt) {
    for (const ModelKind& model : allModels()) {
        SCOPED_TRACE(model.name);
        // Its first second, or its whole sound where it is shorter.
        const double seconds = std::min(1.0, model.end(44100.0) / 44100.0);
        const double reference = modelLevel(model, 44100.0f, seconds);
        for (float rate : ModelRates) {
            const double level = modelLevel(model, rate, seconds);
            EXPECT_NEAR(level, reference, LevelToleranceDb) << model.name << " at " << rate << " Hz";
            if (std::getenv("QDV_PRINT_LEVELS") != nullptr)
                std::printf("%-11s %8.0f Hz %+6.2f dB\n", model.name, rate, level - reference);
        }
    }
}

// "Kick 1", "Snare 1" and "Tom" with an attack of 0.3 ms: its length is a
// whole number of frames only at some rates (10 at 33,333 Hz, 12 at 40 kHz),
// and the decay starts at full level wherever it falls. Their levels over a
// half second lie within a fraction of a decibel of each other at every
// rate from 32 to 48 kHz, in steps of 250 Hz.
TEST(DrumModelsTest, TheDecayAfterAnAttackStartsAtFullLevelWhereverTheAttackEnds) {
    constexpr int Attack = 3;  // 0.3 ms
    const struct {
        const char* name;
        int parameter;
    } withAttack[] = {{"Kick 1", TqKick_c::AEnvAttack}, {"Snare 1", TqSnare_c::AEnvAttack},
                      {"Tom", TqToms_c::AEnvAttack}};
    // The snare's noise alone moves by about half a decibel from 32 to
    // 48 kHz.
    constexpr double SpreadDb = 0.6;
    for (const auto& m : withAttack) {
        SCOPED_TRACE(m.name);
        const ModelKind* model = nullptr;
        for (const ModelKind& k : allModels())
            if (std::string(k.name) == m.name)
                model = &k;
        ASSERT_NE(model, nullptr);
        double lowest = 1e9, highest = -1e9;
        for (float rate = 32000.0f; rate <= 48000.0f; rate += 250.0f) {
            const double level = modelLevel(*model, rate, 0.5, {{m.parameter, Attack}});
            lowest = std::min(lowest, level);
            highest = std::max(highest, level);
        }
        EXPECT_LT(highest - lowest, SpreadDb) << m.name << ": from " << lowest << " to " << highest << " dB";
    }
}

} // namespace
