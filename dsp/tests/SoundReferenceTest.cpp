// Every drum model, every send-effect type and every voice filter type
// rendered and held sample for sample against its stored reference render
// (dsp/tests/sounds/, renewed by scripts/renew-sound-references.sh): a
// change of any formula, coefficient, time or wrap that changes the sound
// fails here, even where the measured properties of the other tests still
// hold. The effects are rendered twice: at their defaults, and at settings
// that put every law of theirs into the sound (a default such as a
// resonance of 0, a ratio of 1, a full wet share or a flat equaliser
// cancels a law, and a render at it hears no change of that law); the voice
// stages that run only away from their defaults are rendered too. Each
// render starts from the same draw of the random numbers, so it is the same
// on every run, in any order of the tests.

#include "Source/Synth/Synth.h"
#include "dsp/Crush_c.h"
#include "dsp/DistSimp2_c.h"
#include "dsp/DrumBlocks.h"
#include "dsp/FilterSV3_c.h"
#include "dsp/FilterXM_c.h"
#include "dsp/GenDrumSynth_c.h"
#include "dsp/HatOpen1_c.h"
#include "dsp/Kick1_c.h"
#include "dsp/PanVol_c.h"
#include "dsp/PhaHum_c.h"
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
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace dsptest;

namespace {

constexpr int Rate = 44100;
// Long enough for every model's attack, body and the start of its decay.
constexpr int64_t ModelFrames = Rate / 4;
constexpr int EffectFrames = Rate / 5;
// The renders at work: two strikes and the start of their tails.
constexpr int WorkFrames = Rate / 10;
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

// A test's name from its render's name ("kick-1" gives kick_1).
template <class Render> std::string testName(const ::testing::TestParamInfo<Render>& p) {
    std::string name = p.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

// ---------------------------------------------------------------------------
// Drum models: each with its defaults, struck at full velocity.

struct ModelRender {
    const char* name;
    std::function<std::vector<float>()> render;
    int rate = Rate;
    // For a model away from its defaults: the same model at its defaults,
    // from which the render must differ.
    std::function<std::vector<float>()> plain = {};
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
    if (GetParam().plain) {
        FixedDraws::restart();
        const std::vector<float> plain = GetParam().plain();
        ASSERT_EQ(plain.size(), out.size());
        float changed = 0.0f;
        for (size_t i = 0; i < out.size(); ++i)
            changed = std::max(changed, std::fabs(out[i] - plain[i]));
        EXPECT_GT(changed, 0.01f) << GetParam().name << " sounds otherwise than at the defaults";
    }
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
    testName<ModelRender>);

// Drum models away from their defaults where a default of 0 leaves a law
// out of the sound: wave shaping, attack, body delay, oscillator phase,
// envelope shape, noise filter resonance, sweep and high-pass; shorter, the
// strike and the start of its decay.
constexpr int64_t ShapedFrames = ModelFrames / 2;

struct ModelSetting {
    int parameter;
    int value;
};

template <class Model>
ModelRender shaped(const char* name, std::vector<ModelSetting> settings, bool closedHat = false) {
    auto render = [closedHat](const std::vector<ModelSetting>& values) {
        drumtest::Rig<Model> rig(static_cast<float>(Rate), closedHat);
        for (const ModelSetting& s : values)
            rig.setPara(s.parameter, s.value);
        rig.start(0.0f, 127);
        return rig.run(ShapedFrames, 64, false).out;
    };
    return {name, [render, settings] { return render(settings); }, Rate, [render] { return render({}); }};
}

INSTANTIATE_TEST_SUITE_P(
    Shaped, DrumModelReference,
    ::testing::Values(shaped<TqKick_c>("kick-1-shaped", {{TqKick_c::Waveform, 1},
                                                         {TqKick_c::WaveShape, 500},
                                                         {TqKick_c::AEnvAttack, 20},  // 2.0 ms
                                                         {TqKick_c::BodyDelay, 15},   // 1.5 ms
                                                         {TqKick_c::NFltCutoff, 3000}}),
                      shaped<Kick1_c>("kick-2-shaped", {{Kick1_c::WaveShape, 140},
                                                        {Kick1_c::AEnvShape, 1},
                                                        {Kick1_c::BodyDelay, 10},
                                                        {Kick1_c::OscPhase, 25}}),
                      shaped<TqSnare_c>("snare-1-shaped", {{TqSnare_c::WaveShape, 400},
                                                           {TqSnare_c::AEnvAttack, 15},
                                                           {TqSnare_c::NFltRes, 60},
                                                           {TqSnare_c::NFltDepth, 50},
                                                           {TqSnare_c::NFltHPF, 80}}),
                      shaped<Snare2_c>("snare-2-delayed", {{Snare2_c::BodyDelay, 12}}),
                      shaped<TqToms_c>("tom-shaped", {{TqToms_c::WaveShape, 400}, {TqToms_c::AEnvAttack, 10}}),
                      shaped<HatOpen1_c>("open-hat-swept", {{HatOpen1_c::NFltDepth, 15}})),
    testName<ModelRender>);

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
    int frames = EffectFrames;
    // The host tempo the synced times and rates follow.
    double bpm = 120.0;
    // Whether the first slot runs its effect (off: the chain's equaliser
    // alone).
    bool slotOn = true;
};

void PrintTo(const EffectRender& e, std::ostream* os) { *os << e.name; }

class SendEffectReference : public ::testing::TestWithParam<EffectRender> {};

TEST_P(SendEffectReference, MatchesItsReferenceRender) {
    FixedDraws::restart();
    const EffectRender& e = GetParam();
    SendUnitRig rig;
    // After the rig: its engine starts at the default tempo.
    const Tempo tempo(e.bpm);
    rig.slot(0, e.type, e.slotOn);
    if (e.setUp)
        e.setUp(rig);
    const auto x = struckSignal(e.frames);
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
    testName<EffectRender>);

// ---------------------------------------------------------------------------
// Send-effect types at work: each at settings that run its whole core on
// the strikes (resonance, a ratio and threshold the strikes cross, dither,
// divider and filter, modulation and feedback filters, inverted paths,
// off-centre pans, a wet share below full, times and rates locked to a
// tempo other than 120 BPM), the equaliser with both shelves and both peaks
// on, and the three slots, the equaliser and the output stage in series.

// A parameter of the effect of type `type` in the first slot.
struct FxSet {
    int type;
    int parameter;
    int value;
};

EffectRender atWork(const char* name, int type, std::vector<FxSet> settings, double bpm = 120.0,
                    int frames = WorkFrames) {
    return {name, type,
            [settings](SendUnitRig& r) {
                for (const FxSet& s : settings)
                    r.setFx(0, s.type, s.parameter, s.value);
            },
            frames, bpm};
}

// Tempo-synced renders run at this tempo: a wrong tempo law moves them.
constexpr double SyncBpm = 132.0;

constexpr int T(Fx::Type t) { return static_cast<int>(t); }

// The filter effect at a strong resonance, saturating, a fifth dry and 3 dB
// down; its sweep at `depth` (stored, percent), 4 Hz or a tempo division.
EffectRender resonantFilter(const char* name, int filterType, int depth, int division) {
    const int f = T(Fx::TypeFilter);
    return atWork(name, f,
                  {{f, GloFil_c::ParaType, filterType},
                   {f, GloFil_c::ParaResonance, 60},
                   {f, GloFil_c::ParaCutoff, 1200},
                   {f, GloFil_c::ParaSaturation, 50},
                   {f, GloFil_c::ParaWet, 80},
                   {f, GloFil_c::ParaLevel, -15},  // -3 dB
                   {f, GloFil_c::ParaModSpeed, 400},
                   {f, GloFil_c::ParaModDepth, depth},
                   {f, GloFil_c::ParaDivision, division}},
                  SyncBpm);
}

struct Crushing {
    int bits;  // stored, 2 decimals
    bool dither;
    int divider;
    int mode;
    int filter;
    int cutoff;
    int resonance;
    bool postDivider;
    bool autoVolume;
    int wet;
};

EffectRender crusher(const char* name, const Crushing& c) {
    const int x = T(Fx::TypeCrusher);
    return atWork(name, x,
                  {{x, CrushX_c::ParaResolution, c.bits},
                   {x, CrushX_c::ParaDither, c.dither ? 1 : 0},
                   {x, CrushX_c::ParaDivider, c.divider},
                   {x, CrushX_c::ParaDividerMode, c.mode},
                   {x, CrushX_c::ParaFilterType, c.filter},
                   {x, CrushX_c::ParaCutoff, c.cutoff},
                   {x, CrushX_c::ParaResonance, c.resonance},
                   {x, CrushX_c::ParaFilterPostDiv, c.postDivider ? 1 : 0},
                   {x, CrushX_c::ParaAutoVolume, c.autoVolume ? 1 : 0},
                   {x, CrushX_c::ParaWet, c.wet}});
}

// Sets the unit's equaliser: low shelf +6 dB at 150 Hz, +9 dB at 1870 Hz
// (Q 4) and -8 dB at 220 Hz (Q 1.5) on the strikes' two tones, high shelf
// -6 dB from 5 kHz; and switches it on.
void equaliserAtWork(SendUnitRig& r) {
    EQ3R_c& eq = r.unit->getEqualiser();
    const std::pair<int, int> values[] = {
        {EQ3_c::ParaFreqLo, 150}, {EQ3_c::ParaGainLo, 30},  {EQ3_c::ParaFreq1, 1870}, {EQ3_c::ParaGain1, 90},
        {EQ3_c::ParaQ1, 400},     {EQ3_c::ParaFreq2, 220},  {EQ3_c::ParaGain2, -80},  {EQ3_c::ParaQ2, 150},
        {EQ3_c::ParaFreqHi, 5000}, {EQ3_c::ParaGainHi, -30},
    };
    for (const auto& [parameter, value] : values)
        eq.setParaVal(0, parameter, value);
    eq.cachePara(CacheParameter, 0, -1);
    r.set(Fx::ParaEqOn, 1);
}

const int Dl = T(Fx::TypeDelay), Pp = T(Fx::TypePingPong), Fl = T(Fx::TypeFlanger), Rv = T(Fx::TypeReverb),
          Gt = T(Fx::TypeGate), Ww = T(Fx::TypeWah), Cp = T(Fx::TypeCompressor);

INSTANTIATE_TEST_SUITE_P(
    AtWork, SendEffectReference,
    ::testing::Values(
        atWork("delay-lowpass-modulated", Dl,
               {{Dl, Delay2_c::ParaTimeSync, Delay2_c::TimeSyncOff},
                {Dl, Delay2_c::ParaTime, 230},  // 23.0 ms
                {Dl, Delay2_c::ParaFeed, 70},
                {Dl, Delay2_c::ParaFilter, -50},
                {Dl, Delay2_c::ParaWet, 55},
                {Dl, Delay2_c::ParaModDepth, 500},
                {Dl, Delay2_c::ParaModRate, 200}}),
        atWork("delay-highpass-synced", Dl,
               {{Dl, Delay2_c::ParaSync, 1},
                {Dl, Delay2_c::ParaTimeSync, 17},  // 1/32T
                {Dl, Delay2_c::ParaFeed, 60},
                {Dl, Delay2_c::ParaFilter, 60},
                {Dl, Delay2_c::ParaWet, 50},
                {Dl, Delay2_c::ParaModDepth, 200},
                {Dl, Delay2_c::ParaModSync, 10}},  // 1/8
               SyncBpm),
        // The feedback's first echo comes after the centre line (1/32T,
        // 37.9 ms at 132 BPM), the left (29 ms), the right (17 ms) and the
        // left again: 113 ms; the longer render holds it and the round
        // after it.
        atWork("ping-pong-panned", Pp,
               {{Pp, DelayPingPong_c::ParaSyncCenter, 17},  // 1/32T
                {Pp, DelayPingPong_c::ParaSyncLeft, DelayPingPong_c::SyncOff},
                {Pp, DelayPingPong_c::ParaSyncRight, DelayPingPong_c::SyncOff},
                {Pp, DelayPingPong_c::ParaTimeLeft, 29},
                {Pp, DelayPingPong_c::ParaTimeRight, 17},
                {Pp, DelayPingPong_c::ParaPanRight, 40},  // the unit links the left to -40
                {Pp, DelayPingPong_c::ParaFeedback, 75},
                {Pp, DelayPingPong_c::ParaBalance, 70},
                {Pp, DelayPingPong_c::ParaWet, 45}},
               SyncBpm, EffectFrames),
        atWork("flanger-inverted", Fl,
               {{Fl, Flanger2_c::ParaWet, 50},
                {Fl, Flanger2_c::ParaInvertWet, 1},
                {Fl, Flanger2_c::ParaInvertFeedback, 1},
                {Fl, Flanger2_c::ParaFeed, 800},
                {Fl, Flanger2_c::ParaTime, 300},  // 3 ms
                {Fl, Flanger2_c::ParaTimeDepth, 600},
                {Fl, Flanger2_c::ParaModSync, 13},  // 1/16
                {Fl, Flanger2_c::ParaPhase, 180},
                {Fl, Flanger2_c::ParaPanDepth, 500}},
               SyncBpm),
        // Three types held at their cutoff, the fourth swept once a 1/16.
        resonantFilter("filter-lp-resonant", GloFil_c::LowPass, 0, TempoSync::Off),
        resonantFilter("filter-hp-resonant", GloFil_c::HighPass, 0, TempoSync::Off),
        resonantFilter("filter-bp-resonant", GloFil_c::BandPass, 0, TempoSync::Off),
        resonantFilter("filter-br-resonant", GloFil_c::BandReject, 30, 13),
        atWork("reverb-modulated", Rv,
               {{Rv, Reverb2_c::ParaModulation, 1},
                {Rv, Reverb2_c::ParaModFreq, 7},
                {Rv, Reverb2_c::ParaRevTime, 8},  // 0.8 s
                {Rv, Reverb2_c::ParaDamping, 60},
                {Rv, Reverb2_c::ParaDiffusors, 2},
                {Rv, Reverb2_c::ParaPredelay, 10},
                {Rv, Reverb2_c::ParaWet, 300}}),
        EffectRender{"gate-half-wet-xlink", Gt,
                     [](SendUnitRig& r) {
                         r.setFx(0, Gt, Gator_c::ParaLink, Gator_c::LinkInverted);
                         VariatorInst_c* gate = r.unit->getEffect(0, Gt);
                         gate->setParaCharPtr(0, Gator_c::ParaPatternLeft, "1101001011100100");
                         gate->postprocessParaChange(0, Gator_c::ParaPatternLeft);
                         r.setFx(0, Gt, Gator_c::ParaDivision, 17);  // 1/32T
                         r.setFx(0, Gt, Gator_c::ParaSmooth, 30);
                         r.setFx(0, Gt, Gator_c::ParaWet, 50);
                     },
                     EffectFrames, SyncBpm},
        atWork("wah-resonant", Ww,
               {{Ww, WahWah_c::ParaResonance, 60},
                {Ww, WahWah_c::ParaCutoff, 300},
                {Ww, WahWah_c::ParaWet, 80},
                {Ww, WahWah_c::ParaLevel, 10},  // +2 dB
                {Ww, WahWah_c::ParaSensitivity, 500},
                {Ww, WahWah_c::ParaAttack, 5},
                {Ww, WahWah_c::ParaRelease, 60}}),
        atWork("compressor-ratio", Cp,
               {{Cp, Compressor_c::ParaRatio, 400},
                {Cp, Compressor_c::ParaThreshold, -180},
                {Cp, Compressor_c::ParaAttack, 10},   // 1 ms
                {Cp, Compressor_c::ParaRelease, 40},  // 40 ms
                {Cp, Compressor_c::ParaOutVol, -10}}),  // -2 dB
        crusher("crusher-average-lowpass", {600, true, 3, 1, 1, 3000, 50, false, true, 70}),
        crusher("crusher-step-highpass-post", {800, false, 4, 2, 2, 800, 70, true, false, 85}),
        crusher("crusher-slide-bandpass", {500, true, 5, 3, 3, 2000, 40, false, false, 100}),
        crusher("crusher-bandreject", {1000, false, 1, 3, 4, 1870, 30, false, true, 60}),
        EffectRender{"equaliser", Cp, equaliserAtWork, WorkFrames, 120.0, false},
        EffectRender{"chain", Cp,
                     [](SendUnitRig& r) {
                         r.setFx(0, Cp, Compressor_c::ParaRatio, 300);
                         r.setFx(0, Cp, Compressor_c::ParaThreshold, -150);
                         r.setFx(0, Cp, Compressor_c::ParaAttack, 20);
                         r.setFx(0, Cp, Compressor_c::ParaRelease, 100);
                         r.setFx(0, Cp, Compressor_c::ParaOutVol, 0);
                         const int f = T(Fx::TypeFilter);
                         r.slot(1, f, true);
                         r.setFx(1, f, GloFil_c::ParaType, GloFil_c::HighPass);
                         r.setFx(1, f, GloFil_c::ParaResonance, 40);
                         r.setFx(1, f, GloFil_c::ParaCutoff, 400);
                         r.slot(2, Dl, true);
                         r.setFx(2, Dl, Delay2_c::ParaTimeSync, Delay2_c::TimeSyncOff);
                         r.setFx(2, Dl, Delay2_c::ParaTime, 170);
                         r.setFx(2, Dl, Delay2_c::ParaFeed, 30);
                         equaliserAtWork(r);
                         GloVolPan_c& stage = r.unit->getOutputStage();
                         stage.setParaVal(0, GloVolPan_c::ParaLevel, -15);
                         stage.setParaVal(0, GloVolPan_c::ParaPan, -30);
                         stage.cachePara(CacheParameter, 0, -1);
                     },
                     WorkFrames}),
    testName<EffectRender>);

// ---------------------------------------------------------------------------
// Voice stages that run only away from their defaults (the crusher below its
// top resolution, the drive above 0, the humaniser on), each with a
// modulation value where the matrix gives it one, and the pan stage off the
// centre in both pan modes: the strikes through each alone.

// A stage with its parameter set, serving instrument 0, started by a note.
template <class Stage> struct VoiceStage {
    Stage stage;
    ParaSet_c* shared = nullptr;
    explicit VoiceStage(std::initializer_list<std::pair<int, int>> values, float modulation = 0.0f) {
        stage.getParaSetPtr(&shared, 2);
        stage.setSampleRate(static_cast<float>(Rate));
        for (const auto& [parameter, value] : values)
            stage.getParaSet()->setParaVal(0, parameter, value);
        stage.prepProc(0, Note_c(60, 100), false);
        *stage.getModVectorAdr(0) = modulation;
    }
};

constexpr int StageBlock = 256;

// The strikes through a stage that works in place on a mono buffer.
template <class Stage> std::vector<float> inPlace(Stage& stage) {
    const std::vector<float> x = struckSignal(WorkFrames);
    Buffer buffer(1, StageBlock);
    stage.setInBuf(&buffer);
    stage.setOutBufFixed(&buffer, nullptr);
    std::vector<float> y;
    for (int at = 0; at < WorkFrames; at += StageBlock) {
        const int n = std::min(StageBlock, WorkFrames - at);
        buffer.prepCycle(n);
        buffer.writeMono(x.data() + at, n);
        stage.render(n);
        const auto part = buffer.channel(0, n);
        y.insert(y.end(), part.begin(), part.end());
    }
    return y;
}

// The strikes through the pan stage into a stereo output at `pan`, its
// level stream rising from 0.3 to 0.9 over each block.
std::vector<std::vector<float>> panned(int mode, float pan) {
    VoiceStage<PanVol_c> stage({{PanVol_c::ParaPanMode, mode}});
    std::vector<float> level(StageBlock / 8);
    for (size_t s = 0; s < level.size(); ++s)
        level[s] = 0.3f + 0.6f * static_cast<float>(s) / static_cast<float>(level.size());
    stage.stage.create(level.data());
    stage.stage.prepProc(0, Note_c(60, 100), false);
    stage.stage.setPan(pan);
    const std::vector<float> x = struckSignal(WorkFrames);
    Buffer in(1, StageBlock), out(2, StageBlock);
    stage.stage.setInBuf(&in);
    stage.stage.setOutBufFixed(&out, nullptr);
    std::vector<std::vector<float>> y(2);
    for (int at = 0; at < WorkFrames; at += StageBlock) {
        const int n = std::min(StageBlock, WorkFrames - at);
        in.prepCycle(n);
        out.prepCycle(n);
        in.writeMono(x.data() + at, n);
        stage.stage.renderSD(false, n);
        for (int c = 0; c < 2; ++c) {
            const auto part = out.channel(c, n);
            y[static_cast<size_t>(c)].insert(y[static_cast<size_t>(c)].end(), part.begin(), part.end());
        }
    }
    return y;
}

struct StageRender {
    const char* name;
    std::function<std::vector<std::vector<float>>()> render;
};

void PrintTo(const StageRender& s, std::ostream* os) { *os << s.name; }

class VoiceStageReference : public ::testing::TestWithParam<StageRender> {};

TEST_P(VoiceStageReference, MatchesItsReferenceRender) {
    FixedDraws::restart();
    const auto y = GetParam().render();
    const auto x = struckSignal(WorkFrames);
    double changed = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
        changed = std::max(changed, static_cast<double>(std::fabs(y[0][i] - x[i])));
    EXPECT_GT(changed, 0.01) << GetParam().name << " changes the sound";
    expectReference(std::string("voice-") + GetParam().name, y);
}

INSTANTIATE_TEST_SUITE_P(
    Stages, VoiceStageReference,
    ::testing::Values(
        StageRender{"crusher",
                    [] {
                        // 7 bits, and (1 - 0.2)^2 of them from the matrix.
                        VoiceStage<Crush_c> s({{Crush_c::ParaResolution, 700}}, -0.2f);
                        return std::vector<std::vector<float>>{inPlace(s.stage)};
                    }},
        StageRender{"drive",
                    [] {
                        VoiceStage<DistSimp2_c> s({{DistSimp2_c::ParaIntense, 40}}, 0.2f);
                        return std::vector<std::vector<float>>{inPlace(s.stage)};
                    }},
        StageRender{"humaniser",
                    [] {
                        VoiceStage<PhaHum_c> s({{PhaHum_c::ParaStrength, 70}});
                        return std::vector<std::vector<float>>{inPlace(s.stage)};
                    }},
        StageRender{"pan-equal-power", [] { return panned(PanVol_c::PanModeEqualPower, -0.35f); }},
        StageRender{"pan-equal-volume", [] { return panned(PanVol_c::PanModeEqualVolume, 0.6f); }}),
    testName<StageRender>);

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
