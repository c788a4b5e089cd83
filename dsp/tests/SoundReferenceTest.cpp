// Every drum model, every send-effect type and every voice filter type
// rendered and held sample for sample against its stored reference render
// (dsp/tests/sounds/, renewed by scripts/renew-sound-references.sh): a
// change of any formula, coefficient, time or wrap that changes the sound
// fails here, even where the measured properties of the other tests still
// hold. Each render starts from the same draw of the random numbers, so it
// is the same on every run, in any order of the tests.

#include "Source/Synth/Synth.h"
#include "dsp/DrumBlocks.h"
#include "dsp/FilterSV3_c.h"
#include "dsp/FilterXM_c.h"
#include "dsp/GenDrumSynth_c.h"
#include "dsp/HatOpen1_c.h"
#include "dsp/Kick1_c.h"
#include "dsp/Plop_c.h"
#include "dsp/Random_c.h"
#include "dsp/TempoSync.h"
#include "dsp/Ride1_c.h"
#include "dsp/Snare2_c.h"
#include "dsp/TqClaps_c.h"
#include "dsp/TqCymbal_c.h"
#include "dsp/TqKick_c.h"
#include "dsp/TqSnare_c.h"
#include "dsp/TqToms_c.h"
#include "dsp/VandrelFxSend_c.h"
#include "dsp/tests/DiroRaverRig.h"
#include "dsp/tests/DrumTestSupport.h"
#include "dsp/tests/EffectRig.h"
#include "dsp/tests/SendUnitRig.h"
#include "dsp/tests/StageTestSupport.h"
#include "tests/support/SoundReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace dsptest;

namespace {

constexpr int Rate = 44100;
// Long enough for every model's attack, body and the start of its decay.
constexpr int64_t ModelFrames = Rate / 4;
constexpr int EffectFrames = Rate / 5;
constexpr int FilterFrames = Rate / 10;

// The draws every render starts from: both random sequences of the sound
// modules at fixed places. The Diro Raver's noise table is made once per
// process, from the first draws, before any render.
class FixedDraws : public ::testing::Environment {
public:
    void SetUp() override {
        Random_c::rewind(0);
        GenDrumSynth_c::noiseTable();
        start = Random_c::position();
    }
    static void restart() {
        Random_c::rewind(start);
        drum::seedNoteRandom(NoteSeed);
    }

private:
    static constexpr uint32_t NoteSeed = 0x2545F491u;
    static inline uint64_t start = 0;
};
const auto* const fixedDraws = ::testing::AddGlobalTestEnvironment(new FixedDraws);

void expectReference(const std::string& name, std::vector<std::vector<float>> channels, int rate = Rate) {
    for (const auto& c : channels)
        ASSERT_TRUE(drumtest::wellFormed(c, 16.0f)) << name;
    qdvtest::expectSoundMatchesReference(name, {std::move(channels), rate}, QDV_SOUND_REFERENCES,
                                         QDV_SOUND_RENDERS);
}

// ---------------------------------------------------------------------------
// Drum models: each with its defaults, struck at full velocity.

struct ModelRender {
    const char* name;
    std::function<std::vector<float>()> render;
    int rate = Rate;
};

void PrintTo(const ModelRender& m, std::ostream* os) { *os << m.name; }

template <class Model> ModelRender model(const char* name, bool closedHat = false) {
    return {name, [closedHat] {
                drumtest::Rig<Model> rig(static_cast<float>(Rate), closedHat);
                rig.start(0.0f, 127);
                return rig.run(ModelFrames, 64, false).out;
            }};
}

// The ride at another rate, 48 kHz, on a base frequency of 1500 Hz without
// its pitch sweep: its main oscillator steps by exactly 1/32 of a half
// period, so its phase lands exactly on 1 every 16 frames.
constexpr int ExactWrapRate = 48000;
ModelRender rideOnExactSteps() {
    return {"ride-exact-steps",
            [] {
                drumtest::Rig<Ride1_c> rig(static_cast<float>(ExactWrapRate));
                rig.setPara(Ride1_c::BaseFreq, 1500);
                rig.setPara(Ride1_c::PEnvDepth, 0);
                rig.start(0.0f, 127);
                return rig.run(ExactWrapRate / 10, 64, false).out;
            },
            ExactWrapRate};
}

class DrumModelReference : public ::testing::TestWithParam<ModelRender> {};

TEST_P(DrumModelReference, MatchesItsReferenceRender) {
    FixedDraws::restart();
    const std::vector<float> out = GetParam().render();
    EXPECT_GT(drumtest::peakOf(out), 0.01f) << GetParam().name << " sounds";
    expectReference(std::string("model-") + GetParam().name, {out}, GetParam().rate);
}

INSTANTIATE_TEST_SUITE_P(
    Models, DrumModelReference,
    ::testing::Values(model<TqKick_c>("kick-1"), model<Kick1_c>("kick-2"), model<TqSnare_c>("snare-1"),
                      model<Snare2_c>("snare-2"), model<TqToms_c>("tom"), model<HatOpen1_c>("open-hat"),
                      model<HatOpen1_c>("closed-hat", true), model<Ride1_c>("ride"), rideOnExactSteps(),
                      model<TqCymbal_c>("cymbal-2"), model<TqClaps_c>("claps"), model<Plop_c>("plop"),
                      ModelRender{"diro-raver",
                                  [] {
                                      diro::Rig rig(static_cast<float>(Rate));
                                      rig.start(0, 127);
                                      return rig.run(ModelFrames).out;
                                  }}),
    [](const ::testing::TestParamInfo<ModelRender>& p) {
        std::string name = p.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// ---------------------------------------------------------------------------
// Send-effect types: each alone in the first slot of a unit, with its
// defaults (the delays on free times short enough to echo within the
// render, the flanger's wet signal on and its sweep free), on a signal of
// tone and noise struck every 50 ms and falling away between the strikes,
// so that levels, envelopes and echoes all show.

std::vector<float> struckSignal(int frames) {
    std::vector<float> x(static_cast<size_t>(frames));
    Noise noise;
    const int period = Rate / 20;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i % period) / Rate;
        const double tone = 0.4 * std::sin(2.0 * Pi * 220.0 * i / Rate) + 0.2 * std::sin(2.0 * Pi * 1870.0 * i / Rate);
        const float level = static_cast<float>(std::exp(-t / 0.012));
        x[static_cast<size_t>(i)] = level * (static_cast<float>(tone) + 0.3f * noise.next());
    }
    // The last fifth is silent: the tails sound alone.
    std::fill(x.begin() + frames * 4 / 5, x.end(), 0.0f);
    return x;
}

struct EffectRender {
    const char* name;
    int type;
    std::function<void(SendUnitRig&)> setUp;
};

void PrintTo(const EffectRender& e, std::ostream* os) { *os << e.name; }

class SendEffectReference : public ::testing::TestWithParam<EffectRender> {};

TEST_P(SendEffectReference, MatchesItsReferenceRender) {
    FixedDraws::restart();
    const Tempo tempo(120.0);
    SendUnitRig rig;
    const EffectRender& e = GetParam();
    rig.slot(0, e.type, true);
    if (e.setUp)
        e.setUp(rig);
    const auto x = struckSignal(EffectFrames);
    const auto y = rig.run(x);
    // The unit's output stage alone passes 1.4 sqrt(0.5) of the send to
    // each side: the effect must change that.
    const double centre = 1.4 * std::sqrt(0.5);
    double changed = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
        changed = std::max(changed, std::fabs(y[0][i] - centre * x[i]) + std::fabs(y[1][i] - centre * x[i]));
    EXPECT_GT(changed, 0.01) << e.name << " changes the sound";
    expectReference(std::string("send-") + e.name, y);
}

using Fx = VandrelFxSend_c;

INSTANTIATE_TEST_SUITE_P(
    Types, SendEffectReference,
    ::testing::Values(EffectRender{"delay", Fx::TypeDelay,
                                   [](SendUnitRig& r) {
                                       r.setFx(0, Fx::TypeDelay, Delay2_c::ParaTimeSync, Delay2_c::TimeSyncOff);
                                       r.setFx(0, Fx::TypeDelay, Delay2_c::ParaTime, 370);  // 37.0 ms
                                   }},
                      EffectRender{"ping-pong", Fx::TypePingPong,
                                   [](SendUnitRig& r) {
                                       const int pp = Fx::TypePingPong;
                                       r.setFx(0, pp, DelayPingPong_c::ParaSyncCenter, DelayPingPong_c::SyncOff);
                                       r.setFx(0, pp, DelayPingPong_c::ParaSyncLeft, DelayPingPong_c::SyncOff);
                                       r.setFx(0, pp, DelayPingPong_c::ParaSyncRight, DelayPingPong_c::SyncOff);
                                       r.setFx(0, pp, DelayPingPong_c::ParaTimeCenter, 13);
                                       r.setFx(0, pp, DelayPingPong_c::ParaTimeLeft, 29);
                                       r.setFx(0, pp, DelayPingPong_c::ParaTimeRight, 41);
                                   }},
                      EffectRender{"flanger", Fx::TypeFlanger,
                                   [](SendUnitRig& r) {
                                       // Its wet signal is off by default.
                                       const int fl = Fx::TypeFlanger;
                                       r.setFx(0, fl, Flanger2_c::ParaWet, 60);
                                       r.setFx(0, fl, Flanger2_c::ParaModSync, TempoSync::Off);
                                       r.setFx(0, fl, Flanger2_c::ParaModRate, 3000);  // 3.000 Hz
                                       r.setFx(0, fl, Flanger2_c::ParaPhase, 90);
                                       r.setFx(0, fl, Flanger2_c::ParaPanDepth, 300);
                                   }},
                      EffectRender{"filter", Fx::TypeFilter, {}},
                      EffectRender{"reverb", Fx::TypeReverb, {}}, EffectRender{"gate", Fx::TypeGate, {}},
                      EffectRender{"wah", Fx::TypeWah, {}}, EffectRender{"compressor", Fx::TypeCompressor, {}},
                      EffectRender{"crusher", Fx::TypeCrusher, {}}),
    [](const ::testing::TestParamInfo<EffectRender>& p) {
        std::string name = p.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// ---------------------------------------------------------------------------
// Voice filters: noise through each type of the pad filter as its cutoff
// sweeps up over the render at a strong resonance, and through each type of
// the Diro Raver's noise filter at a fixed cutoff and resonance.

std::vector<float> filterNoise() {
    std::vector<float> x(FilterFrames);
    Noise noise;
    for (float& v : x)
        v = 0.5f * noise.next();
    return x;
}

// The noise through a filter in blocks of `block` frames: each block is
// written to `in`, `render(at, n)` runs the filter on its n frames, and the
// first channel of `out` is kept.
std::vector<float> noiseThrough(int block, Buffer& in, Buffer& out, const std::function<void(int, int)>& render) {
    const std::vector<float> x = filterNoise();
    std::vector<float> y;
    for (int at = 0; at < FilterFrames; at += block) {
        const int n = std::min(block, FilterFrames - at);
        in.prepCycle(n);
        out.prepCycle(n);
        in.writeMono(x.data() + at, n);
        render(at, n);
        const auto part = out.channel(0, n);
        y.insert(y.end(), part.begin(), part.end());
    }
    return y;
}

// File names of the types, by their values.
const char* const PadFilterNames[FilterSV3_c::TypeCount] = {"none", "lp12", "lp24", "hp12", "hp24",
                                                            "bp12", "bp24", "br12", "br24", "lp2plus"};
const char* const NoiseFilterNames[FilterXM_c::TypeFlat + 1] = {"", "lp12", "lp24", "hp12", "hp24", "bp12", "bp24", "flat"};

class PadFilterReference : public ::testing::TestWithParam<int> {};

TEST_P(PadFilterReference, MatchesItsReferenceRender) {
    constexpr int Block = 256, Steps = Block / 8;
    FilterSV3_c filter;
    ParaSet_c* shared = nullptr;
    std::array<float, Steps> cutoff{}, resonance{}, gain{}, pan{};
    resonance.fill(0.7f);
    gain.fill(1.0f);
    Buffer in{1, Block}, alt{1, Block}, out{2, Block};
    filter.getParaSetPtr(&shared, 2);
    filter.create(nullptr, cutoff.data(), resonance.data(), gain.data(), pan.data());
    filter.setSampleRate(static_cast<float>(Rate));
    filter.setInBuf(&in);
    filter.setInAlt(&alt);
    filter.setOutBufFixed(&out, nullptr);
    filter.getParaSet()->setParaVal(0, FilterSV3_c::ParaType, GetParam());
    filter.prepProc(0, Note_c(60, 100), false);

    const std::vector<float> y = noiseThrough(Block, in, out, [&](int at, int n) {
        for (int s = 0; s < Steps; ++s)
            cutoff[static_cast<size_t>(s)] = 0.15f + 0.7f * static_cast<float>(at + 8 * s) / FilterFrames;
        alt.prepCycle(n);
        filter.render(n);
    });
    expectReference(std::string("pad-filter-") + PadFilterNames[GetParam()], {y});
}

INSTANTIATE_TEST_SUITE_P(Types, PadFilterReference,
                         ::testing::Range(FilterSV3_c::TypeLP12, FilterSV3_c::TypeCount));

class NoiseFilterReference : public ::testing::TestWithParam<int> {};

TEST_P(NoiseFilterReference, MatchesItsReferenceRender) {
    constexpr int Block = 256;
    FilterXM_c filter;
    ParaSet_c* set = nullptr;
    Buffer in{1, Block}, out{1, Block};
    filter.create(nullptr, nullptr, nullptr, nullptr, nullptr);
    filter.getParaSetPtr(&set, 4);
    filter.setSampleRate(static_cast<float>(Rate));
    filter.setInBuf(&in);
    filter.setOutBufFixed(&out, nullptr);
    filter.setParaVal(0, FilterXM_c::ParaType, GetParam());
    filter.setParaVal(0, FilterXM_c::ParaCutoff, 1800);  // Hz
    filter.setParaVal(0, FilterXM_c::ParaResonance, 70);
    filter.prepProc(0, Note_c(60, 100), false);

    const std::vector<float> y = noiseThrough(Block, in, out, [&](int, int n) { filter.render(n); });
    expectReference(std::string("noise-filter-") + NoiseFilterNames[GetParam()], {y});
}

INSTANTIATE_TEST_SUITE_P(Types, NoiseFilterReference,
                         ::testing::Range(static_cast<int>(FilterXM_c::TypeLP12),
                                          static_cast<int>(FilterXM_c::TypeFlat) + 1));

} // namespace
