// The drum voice in a small engine: registration of its modules, generator
// choice, the note-start values (humanising, level, matrix), the control
// clock, the audio chain's switches, and its sound: pitch and level of a
// sample layer, silence, tails, and clean, allocation-free rendering.

#include "Source/Synth/tests/AllocCounter.h"
#include "dsp/WideLanes.h"
#include "engine/tests/VoiceRig.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/SoundCheck.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <utility>

using namespace voicetest;
using G = VandrelGloIns_c;

namespace {

constexpr double Pi = 3.141592653589793;
// Equal-power pan law at the centre: 1.4 x sqrt(0.5).
constexpr double CentreGain = 0.98994949;

// A layer file name of a stem and two numbers.
std::string fileName(const char* stem, int a, int b = 0) {
    char text[64];
    std::snprintf(text, sizeof text, "%s%d_%d.wav", stem, a, b);
    return text;
}

// The sample memory all rigs of this program share: it is slow to make.
WaveRAM2_c* sharedMemory() {
    static WaveRAM2_c memory;
    return &memory;
}

bool isClean(float x) { return std::isfinite(x) && std::fpclassify(x) != FP_SUBNORMAL; }

// The velocity source value of a velocity, with the engine's velocity curve.
double velocitySource(VoiceRig& rig, int velocity) {
    const double k = rig.getSynGlo().getPara01(0, SynGlo_c::pVelCurve);
    const double v = k * std::exp((velocity - 127) * 0.05) + (1.0 - k) * velocity / 127.0;
    return 2.0 * v - 1.0;
}

class VoiceTest : public ::testing::Test {
protected:
    // A mono layer of `seconds` at 44.1 kHz for layer `layer` of pad `pad`.
    void loadLayer(int pad, int layer, const std::string& name, double seconds,
                   const std::function<double(int, int)>& value, int channels = 1) {
        const std::string path = dir.file(name);
        sampletest::writeWav(path, static_cast<int>(seconds * 44100.0), channels, 44100, value);
        rig.memory->setParaPath(pad, WaveRAM2_c::layerPara(layer, WaveRAM2_c::Filename),
                                     Tool::Disk::Path_c(path.c_str()));
        ASSERT_NE(rig.memory->getSample(pad, layer), nullptr);
    }
    void loadSine(int pad, double frequency, double seconds = 1.0) {
        loadLayer(pad, 0, fileName("sine", pad), seconds,
                  [frequency](int, int i) { return 0.5 * std::sin(2.0 * Pi * frequency * i / 44100.0); });
    }
    // A constant layer; the memory scales it to full level.
    void loadConstant(int pad, double seconds = 1.0) {
        loadLayer(pad, 0, fileName("dc", pad), seconds, [](int, int) { return 0.5; });
    }

    qdvtest::TempDir dir;
    VoiceRig rig{4, sharedMemory()};
};

// ---------------------------------------------------------------------------
// Registration

TEST(VoiceGraphTest, RegistersEveryVoiceModuleWithItsChunkIdAndOrder) {
    VoiceRig rig(3, sharedMemory());
    const VandrelVoiceEntries_t& e = rig.entries;
    struct Expect {
        int record;
        const char* id;
        int order;
        Part_c* (*part)(VandrelTone_c&);
    };
    const Expect table[] = {
        {e.pitchEnv, "ME09", 0, [](VandrelTone_c& v) -> Part_c* { return &v.pitchEnv; }},
        {e.filterEnv, "ME04", 0, [](VandrelTone_c& v) -> Part_c* { return &v.filterEnv; }},
        {e.ampEnv, "ME04", 1, [](VandrelTone_c& v) -> Part_c* { return &v.ampEnv; }},
        {e.sampler, "GS00", 0, [](VandrelTone_c& v) -> Part_c* { return &v.sampler; }},
        {e.panner, "VP03", 0, [](VandrelTone_c& v) -> Part_c* { return &v.panner; }},
        {e.filter, "VFS0", 0, [](VandrelTone_c& v) -> Part_c* { return &v.filter; }},
        {e.hum, "VPHU", 0, [](VandrelTone_c& v) -> Part_c* { return &v.hum; }},
        {e.drive, "VD01", 0, [](VandrelTone_c& v) -> Part_c* { return &v.drive; }},
        {e.crusher, "VC01", 0, [](VandrelTone_c& v) -> Part_c* { return &v.crusher; }},
        {e.lfo[0], "ML02", 0, [](VandrelTone_c& v) -> Part_c* { return &v.lfo[0]; }},
        {e.lfo[1], "ML02", 1, [](VandrelTone_c& v) -> Part_c* { return &v.lfo[1]; }},
        {e.lfo[2], "ML02", 2, [](VandrelTone_c& v) -> Part_c* { return &v.lfo[2]; }},
        {e.kick1, "GD01", 0, [](VandrelTone_c& v) -> Part_c* { return &v.kick1; }},
        {e.kick2, "GD01", 1, [](VandrelTone_c& v) -> Part_c* { return &v.kick2; }},
        {e.snare1, "GD04", 0, [](VandrelTone_c& v) -> Part_c* { return &v.snare1; }},
        {e.snare2, "GD05", 0, [](VandrelTone_c& v) -> Part_c* { return &v.snare2; }},
        {e.tom, "GD02", 0, [](VandrelTone_c& v) -> Part_c* { return &v.tom; }},
        {e.openHat, "GD03", 0, [](VandrelTone_c& v) -> Part_c* { return &v.openHat; }},
        {e.closedHat, "GD03", 1, [](VandrelTone_c& v) -> Part_c* { return &v.closedHat; }},
        {e.ride, "GDC1", 0, [](VandrelTone_c& v) -> Part_c* { return &v.ride; }},
        {e.claps, "GP02", 0, [](VandrelTone_c& v) -> Part_c* { return &v.claps; }},
        {e.plop, "GP01", 0, [](VandrelTone_c& v) -> Part_c* { return &v.plop; }},
        {e.cymbal2, "GOS0", 0, [](VandrelTone_c& v) -> Part_c* { return &v.cymbal2; }},
        {e.diroRaver, "GDS1", 0, [](VandrelTone_c& v) -> Part_c* { return &v.diroRaver; }},
        {e.dadEnv1, "ME06", 0, [](VandrelTone_c& v) -> Part_c* { return &v.dadEnv1; }},
        {e.dadEnv2, "ME06", 1, [](VandrelTone_c& v) -> Part_c* { return &v.dadEnv2; }},
        {e.diroFilter, "VXM0", 1, [](VandrelTone_c& v) -> Part_c* { return &v.diroFilter; }},
    };
    std::set<std::pair<int, int>> seen;
    int previous = -1;
    for (const Expect& x : table) {
        SCOPED_TRACE(x.id);
        ASSERT_GE(x.record, 0);
        EXPECT_GT(x.record, previous) << "records follow the graph's order";
        previous = x.record;
        const RegMod_t* r = rig.getRegistry().getRecord(x.record);
        ASSERT_NE(r, nullptr);
        const int id = (x.id[0] << 24) | (x.id[1] << 16) | (x.id[2] << 8) | x.id[3];
        EXPECT_EQ(r->chunkId, id);
        EXPECT_EQ(r->order, x.order);
        EXPECT_EQ(r->count, 3);
        EXPECT_EQ(r->group, ModuleRegistry_c::PerInstrument);
        EXPECT_TRUE(rig.getRegistry().isComplete(x.record));
        for (int v = 0; v < 3; ++v)
            EXPECT_EQ(r->parts[v], x.part(rig.voice(v)));
        EXPECT_TRUE(seen.insert({r->chunkId, r->order}).second) << "chunk id and order are unique";
    }
    // The Diro Raver's sub-parts belong to the generator, not to the voice.
    EXPECT_EQ(rig.voice(0).getPart(VandrelTone_c::PartDadEnv1), nullptr);
    EXPECT_EQ(rig.voice(0).dadEnv1.getParentPartGroupPtr(), &rig.voice(0).diroRaver);
    EXPECT_EQ(rig.voice(0).getPart(VandrelTone_c::PartPanner), &rig.voice(0).panner);
    EXPECT_EQ(rig.voice(0).getPart(VandrelTone_c::PartLFO1 + 2), &rig.voice(0).lfo[2]);
    EXPECT_EQ(rig.voice(0).getPart(VandrelTone_c::PartDiroRaver), &rig.voice(0).diroRaver);
}

// ---------------------------------------------------------------------------
// Generator choice

TEST_F(VoiceTest, GenZeroTypeChoosesTheOnlyActiveGenerator) {
    for (int g = 0; g < VandrelTone_c::GeneratorCount; ++g) {
        SCOPED_TRACE(g);
        rig.setIns(0, G::pGen0Type, g);
        rig.play(0, 36, 100);
        VandrelTone_c* v = rig.voiceOf(0);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->getGenerator(), g);
        EXPECT_EQ(v->isDrumModel(), g != G::GenSampler);
        Part_c* const gens[] = {&v->sampler, &v->kick1, &v->kick2,   &v->snare1, &v->snare2, &v->tom,      &v->openHat,
                                &v->closedHat, &v->ride, &v->cymbal2, &v->claps, &v->plop, &v->diroRaver};
        for (int k = 0; k < VandrelTone_c::GeneratorCount; ++k)
            EXPECT_EQ(gens[k]->isActive(), k == g) << k;
        EXPECT_EQ(v->getGeneratorPart(), gens[g]);
        rig.hardNoteOff(0);
        rig.run(Block);
    }
}

// The note start takes only the generator it chose into use and every
// other one out of it, from any generator the voice played before: for
// every change (and none), exactly the chosen one is in use, and it has
// started on the new note.
TEST_F(VoiceTest, EveryGeneratorChangeLeavesOnlyTheChosenOneActive) {
    int velocity = 1;
    for (int from = 0; from < VandrelTone_c::GeneratorCount; ++from) {
        for (int to = 0; to < VandrelTone_c::GeneratorCount; ++to) {
            SCOPED_TRACE(testing::Message() << from << " -> " << to);
            rig.setIns(0, G::pGen0Type, from);
            rig.play(0, 36, 100);
            rig.hardNoteOff(0);
            rig.run(Block);
            rig.setIns(0, G::pGen0Type, to);
            velocity = velocity % 99 + 1;
            rig.play(0, 36, velocity);
            VandrelTone_c* v = rig.voiceOf(0);
            ASSERT_NE(v, nullptr);
            Part_c* const gens[] = {&v->sampler, &v->kick1, &v->kick2,   &v->snare1, &v->snare2, &v->tom,
                                    &v->openHat, &v->closedHat, &v->ride, &v->cymbal2, &v->claps, &v->plop,
                                    &v->diroRaver};
            for (int k = 0; k < VandrelTone_c::GeneratorCount; ++k)
                EXPECT_EQ(gens[k]->isActive(), k == to) << k;
            EXPECT_EQ(gens[to]->getNote().velocity, velocity);
            EXPECT_TRUE(gens[to]->isPlaying());
            rig.run(Block);
            rig.hardNoteOff(0);
            rig.run(Block);
        }
    }
}

// ---------------------------------------------------------------------------
// Levels

TEST_F(VoiceTest, SamplerLevelFollowsTheAmplitudeEnvelope) {
    loadConstant(0);
    rig.exact(0);
    // A 100 ms linear attack to full level.
    rig.setModule(rig.voice(0).ampEnv, 0, EnvAHDSR_c::ParaATime, 100);
    rig.play(0, 60, 127);
    VandrelTone_c* v = rig.voiceOf(0);
    ASSERT_NE(v, nullptr);
    rig.run(8820);
    const auto& out = rig.pad(0).left;
    const double full = std::pow(2.0, -15.0 / 30.0) * CentreGain;  // "Main Vol." -3.0 dB at velocity 127
    // Halfway up the attack the level is halfway; after it, full.
    EXPECT_NEAR(out[2205], 0.5 * full, 0.03 * full);
    EXPECT_NEAR(out[1102], 0.25 * full, 0.03 * full);
    EXPECT_NEAR(out[6615], full, 0.01 * full);
    // The amplitude array is the note level times the envelope.
    EXPECT_NEAR(v->getControlArray(VandrelTone_c::CtlAmplitude)[31],
                v->getContinuousValues().amplitude * v->getModulatorValue(VandrelTone_c::ModAmpEnv), 1e-6);
}

TEST_F(VoiceTest, ControlStepsWithoutRoutesKeepTheClockAndTheModulatorsWhetherTheFilterIsOnOrOff) {
    // Two pads alike but for the filter: the steps of the pad without it
    // write no cutoff, yet every value the steps carry on stays the same:
    // the level and the pitch bit for bit, the values nothing in the block
    // hears bit for bit with the reference kernels and within -110 dBFS
    // where the fast kernels run (they take those values after the steps
    // at once).
    const double rule = std::pow(10.0, -110.0 / 20.0);
    for (bool fast : {false, true}) {
        if (fast && !WideLanes::supported)
            break;
        WideLanes::forceSse2 = !fast;
        const int withFilter = fast ? 2 : 0;
        const int without = withFilter + 1;
        for (int pad : {withFilter, without}) {
            loadConstant(pad);
            rig.exact(pad);
            rig.setModule(rig.voice(pad).ampEnv, pad, EnvAHDSR_c::ParaATime, 100);
            rig.setModule(rig.voice(pad).pitchEnv, pad, EnvPTPT_c::ParaPitch1, 24);
        }
        rig.setIns(withFilter, G::pFilOn, 1);
        rig.setIns(without, G::pFilOn, 0);
        rig.play(withFilter, 60, 100);
        rig.play(without, 60, 100);
        VandrelTone_c* on = rig.voiceOf(withFilter);
        VandrelTone_c* off = rig.voiceOf(without);
        ASSERT_NE(on, nullptr);
        ASSERT_NE(off, nullptr);
        ASSERT_FALSE(off->hasStepRoutes());
        auto same = [&](float a, float b, const char* what) {
            if (fast)
                EXPECT_NEAR(a, b, rule * std::max(1.0f, std::fabs(b))) << what;
            else
                EXPECT_EQ(a, b) << what;
        };
        // The clock step by step: the aftertouch is smoothed at every counter
        // that is a multiple of 64 frames; a step that ends on one would run
        // the pad's controller step, which a voice without routes leaves for
        // a later reader: the pad takes the steps at once at the end of each
        // block (its one controller step there).
        int counter = off->getFrameCounter();
        int controllerSteps = rig.pad(without).controllerSteps;
        float smoothed = off->getSmoothedAftertouch();
        const float k = off->getSmoothingCoefficient();
        constexpr float Aftertouch = 0.75f;
        for (VandrelTone_c* v : {on, off})
            v->setMonoAftertouch(Aftertouch);
        for (int frames : {13, 256, 7, 64, 100, 3, 250, 56, 8, 200}) {
            SCOPED_TRACE(std::to_string(frames) + (fast ? " frames, fast kernels" : " frames"));
            rig.run(frames, frames);
            ++controllerSteps;
            for (int s = 0; s < (frames + 7) / 8; ++s) {
                if (counter % 64 == 0)
                    smoothed = k * Aftertouch + (1.0f - k) * smoothed;
                counter += 8;
                EXPECT_EQ(off->getControlArray(VandrelTone_c::CtlAmplitude)[s],
                          on->getControlArray(VandrelTone_c::CtlAmplitude)[s]);
                EXPECT_EQ(off->getControlArray(VandrelTone_c::CtlPitch)[s], on->getControlArray(VandrelTone_c::CtlPitch)[s]);
            }
            EXPECT_EQ(off->getFrameCounter(), counter);
            EXPECT_EQ(rig.pad(without).controllerSteps, controllerSteps);
            EXPECT_EQ(on->getFrameCounter(), counter);
            EXPECT_EQ(off->getSmoothedAftertouch(), smoothed);
            EXPECT_EQ(on->getSmoothedAftertouch(), smoothed);
            same(off->getSmoothedCutoff(), on->getSmoothedCutoff(), "smoothed cutoff");
            same(off->getFilterEnvAmount(), on->getFilterEnvAmount(), "filter envelope amount");
            for (int m : {int{VandrelTone_c::ModAmpEnv}, int{VandrelTone_c::ModPitchEnv}})
                EXPECT_EQ(off->getModulatorValue(m), on->getModulatorValue(m)) << "modulator " << m;
            for (int m : {int{VandrelTone_c::ModFilterEnv}, int{VandrelTone_c::ModLFO1}, VandrelTone_c::ModLFO1 + 1,
                          VandrelTone_c::ModLFO1 + 2})
                same(off->getModulatorValue(m), on->getModulatorValue(m), "modulator");
        }
        EXPECT_NE(smoothed, 0.0f);
    }
    WideLanes::forceSse2 = false;
}

TEST_F(VoiceTest, DrumModelsHoldAmplitudeAtOneAndPitchEnvelopeAtZero) {
    rig.exact(0);
    rig.setIns(0, G::pGen0Type, G::GenKick2);
    rig.setModule(rig.voice(0).ampEnv, 0, EnvAHDSR_c::ParaATime, 100);
    rig.setModule(rig.voice(0).pitchEnv, 0, EnvPTPT_c::ParaPitch1, 24);
    rig.play(0, 60, 127);
    VandrelTone_c* v = rig.voiceOf(0);
    ASSERT_NE(v, nullptr);
    EXPECT_FLOAT_EQ(v->panner.getAmp(), v->getNoteValues().amplitude) << "the pan stage starts at the note level";
    for (int b = 0; b < 8; ++b) {
        rig.run(Block);
        EXPECT_EQ(v->getModulatorValue(VandrelTone_c::ModAmpEnv), 1.0f);
        EXPECT_EQ(v->getModulatorValue(VandrelTone_c::ModPitchEnv), 0.0f);
        for (int s = 0; s < Block / 8; ++s) {
            EXPECT_EQ(v->getControlArray(VandrelTone_c::CtlAmplitude)[s], v->getContinuousValues().amplitude);
            EXPECT_EQ(v->getControlArray(VandrelTone_c::CtlPitch)[s], v->getContinuousValues().pitch);
        }
    }
    EXPECT_GT(qdvtest::peakOf(rig.pad(0).left, 0, 256), 0.05f) << "no attack ramp on a model";
}

TEST_F(VoiceTest, LevelFollowsMainVolVelocityAndControllerSeven) {
    rig.exact(0);
    struct Case {
        int mainVol;  // steps of 0.2 dB
        int velocity;
        bool dmVol;
        int cc7;  // -1: none received
    };
    const Case cases[] = {{-15, 127, false, -1}, {0, 127, false, -1}, {-30, 64, false, -1},
                          {0, 1, false, -1},     {0, 127, true, -1},  {0, 127, true, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mainVol << " " << c.velocity << " " << c.cc7);
        rig.setIns(0, G::pMainVol, c.mainVol);
        rig.setIns(0, G::pDMVol, c.dmVol ? 1 : 0);
        if (c.cc7 >= 0) {
            const uint8_t cc[3] = {0xB0, 7, static_cast<uint8_t>(c.cc7)};
            rig.pad(0).processMidi(cc, false);
        }
        rig.play(0, 60, c.velocity);
        VandrelTone_c* v = rig.voiceOf(0);
        ASSERT_NE(v, nullptr);
        double expected = std::pow(2.0, c.mainVol / 30.0) * 0.5 * (1.0 + velocitySource(rig, c.velocity));
        if (c.dmVol && c.cc7 >= 0)
            expected *= c.cc7 / 127.0;
        EXPECT_NEAR(v->getNoteValues().amplitude, expected, 1e-5 * expected);
        rig.hardNoteOff(0);
        rig.run(Block);
    }
}

TEST_F(VoiceTest, VelocityToAmplitudeAtMinusOneIsSilentAtVelocity127) {
    loadSine(0, 1000.0);
    rig.exact(0);
    rig.setIns(0, G::modSource(0), G::SrcVelocity);
    rig.setIns(0, G::modDest(0), G::DstAmplitude);
    rig.setIns(0, G::modAmount(0), -10000);
    rig.play(0, 60, 127);
    VandrelTone_c* v = rig.voiceOf(0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->getNoteValues().amplitude, 0.0f);
    rig.run(4410);
    // Silence: nothing above the engine's own -140 dB silence dither.
    EXPECT_LT(qdvtest::peakOf(rig.pad(0).left, 0, 4410), 1e-6f);

    // At a lower velocity the route leaves 1 - velocity source of the level.
    rig.hardNoteOff(0);
    rig.run(Block);
    rig.play(0, 60, 64);
    v = rig.voiceOf(0);
    ASSERT_NE(v, nullptr);
    const double vs = velocitySource(rig, 64);
    const double level = std::pow(2.0, -15.0 / 30.0) * 0.5 * (1.0 + vs) * (1.0 - vs);
    EXPECT_NEAR(v->getNoteValues().amplitude, level, 1e-5);
}

// ---------------------------------------------------------------------------
// Humanising

TEST_F(VoiceTest, HumanOffGivesNoOffsetsAndNoHumStage) {
    rig.setIns(0, G::pHumanOnOff, 0);
    rig.setIns(0, G::pHuman1, 100);
    rig.setIns(0, G::pHuman2, 100);
    rig.setModule(rig.voice(0).hum, 0, PhaHum_c::ParaStrength, 100);
    rig.setIns(0, G::pGen0Type, G::GenSnare2);
    for (int n = 0; n < 4; ++n) {
        rig.play(0, 60, 127);
        VandrelTone_c* v = rig.voiceOf(0);
        ASSERT_NE(v, nullptr);
        const auto& h = v->getHumanising();
        EXPECT_EQ(h.amplitudeFactor, 1.0f);
        EXPECT_EQ(h.pitchOffset, 0.0f);
        EXPECT_EQ(h.cutoffOffset, 0.0f);
        EXPECT_EQ(h.resonanceOffset, 0.0f);
        for (Part_c* p : {static_cast<Part_c*>(&v->ampEnv), static_cast<Part_c*>(&v->filterEnv),
                          static_cast<Part_c*>(&v->pitchEnv)})
            for (int k = 0; k < 5; ++k)
                EXPECT_EQ(*p->getModVectorAdr(k), 0.0f) << k;
        rig.run(Block);
        EXPECT_FALSE(v->humRan());
        rig.hardNoteOff(0);
        rig.run(Block);
    }
}

TEST_F(VoiceTest, HumanOnScattersWithinItsRangesAndRunsTheHumStage) {
    rig.setIns(0, G::pHuman1, 100);  // h1 = h2 = 0.1
    rig.setIns(0, G::pHuman2, 100);
    rig.setIns(0, G::pGen0Type, G::GenSnare2);
    std::set<float> factors;
    for (int n = 0; n < 8; ++n) {
        rig.play(0, 60, 127);
        VandrelTone_c* v = rig.voiceOf(0);
        ASSERT_NE(v, nullptr);
        const auto& h = v->getHumanising();
        // (1 + 0.35 r) (1 - 0.3 r'), 0.005 r + 0.01 r', ...
        EXPECT_GT(h.amplitudeFactor, 0.7f);
        EXPECT_LT(h.amplitudeFactor, 1.35f);
        EXPECT_GE(h.pitchOffset, 0.0f);
        EXPECT_LT(h.pitchOffset, 0.015f);
        EXPECT_GE(h.cutoffOffset, 0.0f);
        EXPECT_LT(h.cutoffOffset, 0.045f);
        EXPECT_GT(h.resonanceOffset, -0.025f);
        EXPECT_LT(h.resonanceOffset, 0.05f);
        EXPECT_GE(v->getRandomUnipolar(), 0.0f);
        EXPECT_LT(v->getRandomUnipolar(), 1.0f);
        EXPECT_GE(v->getRandomBipolar(), -1.0f);
        EXPECT_LT(v->getRandomBipolar(), 1.0f);
        factors.insert(h.amplitudeFactor);
        rig.run(Block);
        EXPECT_TRUE(v->humRan()) << "the hum stage's default strength is above 0";
        rig.hardNoteOff(0);
        rig.run(Block);
    }
    EXPECT_GT(factors.size(), 4u) << "every note draws anew";

    // No strength, no hum stage.
    rig.setModule(rig.voice(0).hum, 0, PhaHum_c::ParaStrength, 0);
    rig.play(0, 60, 127);
    rig.run(Block);
    ASSERT_NE(rig.voiceOf(0), nullptr);
    EXPECT_FALSE(rig.voiceOf(0)->humRan());
}

// ---------------------------------------------------------------------------
// Matrix

TEST_F(VoiceTest, AlternateIsMinusOneThenPlusOne) {
    VoiceRig one(1, sharedMemory());  // every note takes the same voice
    one.setIns(0, G::pGen0Type, G::GenKick2);
    const float expected[] = {-1.0f, 1.0f, -1.0f};
    for (float x : expected) {
        one.play(0, 36, 100);
        EXPECT_EQ(one.voice(0).getSourceValue(G::SrcAlternate), x);
    }
}

TEST_F(VoiceTest, RoutesTakeTheirListsByDestinationAndSourceRate) {
    rig.exact(0);
    // Pan from Const at note start, continuous pitch from Const per block,
    // continuous cutoff from LFO 1 per step, a row switched off in between.
    rig.setIns(0, G::modSource(0), G::SrcConst);
    rig.setIns(0, G::modDest(0), G::DstPan);
    rig.setIns(0, G::modAmount(0), 5000);
    rig.setIns(0, G::modSource(2), G::SrcConst);
    rig.setIns(0, G::modDest(2), G::DstPitchC);
    rig.setIns(0, G::modAmount(2), -2500);
    rig.setIns(0, G::modSource(3), G::SrcLFO1);
    rig.setIns(0, G::modDest(3), G::DstCutoffC);
    rig.setIns(0, G::modAmount(3), 10000);
    rig.setIns(0, G::modDest(4), G::DstAmplitude);  // no source: skipped
    rig.setIns(0, G::pGen0Type, G::GenKick2);
    rig.play(0, 60, 100);
    VandrelTone_c* v = rig.voiceOf(0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->getRouteCount(Tone_c::RL_NoteAdd), 1);
    EXPECT_EQ(v->getRouteCount(Tone_c::RL_BlockAdd), 1);
    EXPECT_EQ(v->getRouteCount(Tone_c::RL_StepAdd), 1);
    EXPECT_EQ(v->getRouteCount(Tone_c::RL_NoteMul), 0);
    EXPECT_FLOAT_EQ(v->getNoteValues().pan, 0.5f);
    rig.run(Block);
    EXPECT_FLOAT_EQ(v->getContinuousValues().pitch, v->getNoteValues().pitch - 0.25f);
    // Cutoff array: continuous cutoff (LFO 1) + smoothed cutoff + filter envelope.
    const float lfo = v->getModulatorValue(VandrelTone_c::ModLFO1);
    const float expectedCutoff = v->getNoteValues().cutoff + lfo + v->getSmoothedCutoff() +
                                 v->getModulatorValue(VandrelTone_c::ModFilterEnv) * v->getFilterEnvAmount();
    EXPECT_NEAR(v->getControlArray(VandrelTone_c::CtlCutoff)[Block / 8 - 1], expectedCutoff, 1e-5);
}

TEST_F(VoiceTest, AControllerRouteFollowsTheControllerPerBlockOnlyIntoAContinuousValue) {
    // Controller 16 (bipolar, taken as it comes) into the pitch at full
    // amount: into the continuous pitch a block route, which takes the
    // controller at every block start; into the note-start pitch a
    // note-start route, which takes it once.
    const struct {
        int destination;
        bool follows;
    } cases[] = {{G::DstPitchC, true}, {G::DstPitch, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.destination);
        rig.exact(0);
        rig.setIns(0, G::modSource(0), G::SrcCC16);
        rig.setIns(0, G::modDest(0), c.destination);
        rig.setIns(0, G::modAmount(0), 10000);
        rig.setIns(0, G::pGen0Type, G::GenKick2);
        rig.pad(0).processMidiCC(0, 16, 127);  // +1
        rig.play(0, 60, 100);
        VandrelTone_c* v = rig.voiceOf(0);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->getRouteCount(Tone_c::RL_BlockAdd), c.follows ? 1 : 0);
        const float notePitch = v->getNoteValues().pitch;
        const float restingPitch = c.follows ? notePitch : notePitch - 1.0f;
        rig.run(Block);
        EXPECT_FLOAT_EQ(v->getContinuousValues().pitch, restingPitch + 1.0f);
        rig.pad(0).processMidiCC(0, 16, 0);  // -1
        rig.run(Block);
        EXPECT_FLOAT_EQ(v->getContinuousValues().pitch, c.follows ? restingPitch - 1.0f : restingPitch + 1.0f);
        EXPECT_FLOAT_EQ(v->getNoteValues().pitch, notePitch);
        rig.hardNoteOff(0);
        rig.run(Block);
        rig.setIns(0, G::modDest(0), G::DstNone);
    }
}

TEST_F(VoiceTest, PermanentLfoGoesOnAtTheInstrumentsRunningPhase) {
    rig.exact(0);
    rig.setIns(0, G::pGen0Type, G::GenKick2);
    // A route reads the LFO (at no depth): an LFO nothing reads stands still.
    rig.setIns(0, G::modSource(0), G::SrcLFO1);
    rig.setIns(0, G::modDest(0), G::DstCutoffC);
    rig.setIns(0, G::modAmount(0), 0);
    rig.pad(0).setSyncStepUp(0, 1.0 / 44100.0);  // one cycle a second
    for (bool perm : {false, true}) {
        SCOPED_TRACE(perm);
        rig.setIns(0, G::lfoPerm(0), perm ? 1 : 0);
        float starts[2];
        for (float& start : starts) {
            rig.run(5 * Block);  // the running phase moves on
            rig.play(0, 60, 100);
            start = rig.voiceOf(0)->getModulatorValue(VandrelTone_c::ModLFO1);
            rig.hardNoteOff(0);
        }
        if (perm)
            EXPECT_NE(starts[0], starts[1]) << "each note starts where the running phase stands";
        else
            EXPECT_EQ(starts[0], starts[1]) << "each note starts the cycle again";
    }
}

TEST_F(VoiceTest, AnLfoNoRouteReadsStandsStillAndTheVoiceSoundsTheSame) {
    // Two pads alike but for matrix rows that read the three LFOs at no
    // depth into the pan (taken at the note start): the pad without them
    // starts no LFO, and sounds the same bit for bit, with the voice filter
    // on and off (where the fast kernels run) and with waveforms of random
    // values, whose draws the other modules share.
    for (bool filterOn : {true, false}) {
        SCOPED_TRACE(filterOn ? "filter on" : "filter off");
        constexpr int Read = 0, Unread = 1;
        for (int pad : {Read, Unread}) {
            loadSine(pad, 440.0);
            rig.exact(pad);
            rig.setIns(pad, G::pFilOn, filterOn ? 1 : 0);
            rig.setModule(rig.voice(pad).ampEnv, pad, EnvAHDSR_c::ParaATime, 30);
            rig.setModule(rig.voice(pad).pitchEnv, pad, EnvPTPT_c::ParaPitch1, 12);
            rig.setModule(rig.voice(pad).lfo[1], pad, LFOSimp_c::ParaWaveform, LFOSimp_c::WaveSampleHold);
            rig.setModule(rig.voice(pad).lfo[2], pad, LFOSimp_c::ParaWaveform, LFOSimp_c::WaveNoise);
            rig.setModule(rig.voice(pad).lfo[0], pad, LFOSimp_c::ParaFrequency, 3000);
        }
        for (int k = 0; k < VandrelTone_c::LFOCount; ++k) {
            rig.setIns(Read, G::modSource(k), G::SrcLFO1 + k);
            rig.setIns(Read, G::modDest(k), G::DstPan);
            rig.setIns(Read, G::modAmount(k), 0);
            rig.setIns(Unread, G::modSource(k), G::SrcNone);
        }
        std::vector<float> out[2][2];
        for (int pad : {Read, Unread}) {
            rig.pad(pad).left.clear();
            rig.pad(pad).right.clear();
            rig.play(pad, 60, 100);
            VandrelTone_c* v = rig.voiceOf(pad);
            ASSERT_NE(v, nullptr);
            for (int frames : {13, 256, 7, 64, 100, 3, 250, 56, 8, 200, 4096})
                rig.run(frames, frames);
            for (int k = 0; k < VandrelTone_c::LFOCount; ++k) {
                const float value = v->getModulatorValue(VandrelTone_c::ModLFO1 + k);
                if (pad == Read)
                    EXPECT_NE(value, 0.0f) << "LFO " << k + 1 << " runs";
                else
                    EXPECT_EQ(value, 0.0f) << "LFO " << k + 1 << " stands still";
            }
            rig.hardNoteOff(pad);
            rig.run(Block);
            out[pad][0] = rig.pad(pad).left;
            out[pad][1] = rig.pad(pad).right;
        }
        ASSERT_GT(out[Read][0].size(), 4000u);
        EXPECT_GT(*std::max_element(out[Read][0].begin(), out[Read][0].end()), 0.1f);
        EXPECT_EQ(out[Read][0], out[Unread][0]);
        EXPECT_EQ(out[Read][1], out[Unread][1]);
    }
}

TEST_F(VoiceTest, NoteWithoutInstrumentEndsAtItsFirstBlock) {
    VandrelTone_c& v = rig.voice(0);
    v.prepProc(0, NoteC_c(60, 100, 0), false, false);
    EXPECT_EQ(v.getInstrumentIndex(), 0);
    v.prepProc(Pads + 3, NoteC_c(60, 100, 0), false, false);
    EXPECT_EQ(v.getInstrument(), nullptr);
    EXPECT_TRUE(v.render(Block));
}

// A change of the filter's "Cutoff" glides: 0.2 % of the way per control
// step; the filter envelope sweeps from there to the top (or, inverted, the
// bottom) by "EnvDepth".
TEST_F(VoiceTest, FilterCutoffGlidesAndTheEnvelopeSweepsFromIt) {
    rig.exact(0);
    rig.setIns(0, G::pGen0Type, G::GenKick2);
    rig.setIns(0, G::pEnvDepth, 40);
    for (bool inverted : {false, true}) {
        SCOPED_TRACE(inverted);
        rig.setIns(0, G::pEnvInv, inverted ? 1 : 0);
        rig.setModule(rig.voice(0).filter, 0, FilterSV3_c::ParaCutoff, 20000);
        rig.play(0, 60, 100);
        VandrelTone_c* v = rig.voiceOf(0);
        ASSERT_NE(v, nullptr);
        const float start = v->filter.getModSampleDefault(0);
        EXPECT_EQ(v->getSmoothedCutoff(), start);
        rig.run(Block);
        rig.setModule(rig.voice(0).filter, 0, FilterSV3_c::ParaCutoff, 1250);
        const float target = v->filter.getModSampleDefault(0);
        ASSERT_LT(target, start - 0.1f);
        rig.run(Block);  // 32 steps
        const double expected = target + (start - target) * std::pow(0.998, 32.0);
        EXPECT_NEAR(v->getSmoothedCutoff(), expected, 1e-4);
        const double top = inverted ? 0.0 : 1.0;
        EXPECT_NEAR(v->getFilterEnvAmount(), (top - v->getSmoothedCutoff()) * 0.4, 1e-6);
        rig.hardNoteOff(0);
        rig.run(Block);
    }
}

// ---------------------------------------------------------------------------
// Control clock

TEST_F(VoiceTest, ThirteenFrameBlocksStepBackAfterThree) {
    loadConstant(0);
    rig.exact(0);
    rig.setModule(rig.voice(0).ampEnv, 0, EnvAHDSR_c::ParaATime, 500);  // a long straight attack
    rig.play(0, 60, 127);
    VandrelTone_c* v = rig.voiceOf(0);
    ASSERT_NE(v, nullptr);
    const float increment = v->getModulatorIncrement(VandrelTone_c::ModAmpEnv);
    ASSERT_GT(increment, 0.0f);
    const int overshoots[] = {3, 6, 1};
    const int steps[] = {2, 4, 5};  // the third block steps back one first
    for (int b = 0; b < 3; ++b) {
        rig.run(13, 13);
        EXPECT_EQ(v->getOvershoot(), overshoots[b]);
        EXPECT_NEAR(v->getModulatorValue(VandrelTone_c::ModAmpEnv), steps[b] * increment, 1e-6);
    }
}

TEST_F(VoiceTest, PiecesShorterThanAStepWriteWhatTheGeneralWalkWrites) {
    // Twin pads with the filter on; one has a step route (into the
    // continuous pan, which no control array holds), so its steps take the
    // general walk, the other's pieces of one step their short way. Short
    // envelope segments end within the pieces, and the pieces step back.
    struct Case {
        const char* name;
        int generator;
    };
    const Case cases[] = {{"sampler", G::GenSampler}, {"drum model", G::GenKick2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int routed = c.generator == G::GenSampler ? 0 : 2;
        const int plain = routed + 1;
        for (int pad : {routed, plain}) {
            loadConstant(pad);
            rig.exact(pad);
            rig.setIns(pad, G::pGen0Type, c.generator);
            rig.setIns(pad, G::pFilOn, 1);
            rig.setIns(pad, G::pEnvDepth, 40);
            rig.setModule(rig.voice(pad).ampEnv, pad, EnvAHDSR_c::ParaATime, 3);
            rig.setModule(rig.voice(pad).ampEnv, pad, EnvAHDSR_c::ParaDTime, 8);
            rig.setModule(rig.voice(pad).ampEnv, pad, EnvAHDSR_c::ParaSLevel, 400);
            rig.setModule(rig.voice(pad).filterEnv, pad, EnvAHDSR_c::ParaATime, 2);
            rig.setModule(rig.voice(pad).pitchEnv, pad, EnvPTPT_c::ParaPitch1, 24);
        }
        rig.setIns(routed, G::modSource(0), G::SrcLFO1);
        rig.setIns(routed, G::modDest(0), G::DstPanC);
        rig.setIns(routed, G::modAmount(0), 5000);
        rig.play(routed, 60, 100);
        rig.play(plain, 60, 100);
        VandrelTone_c* a = rig.voiceOf(routed);
        VandrelTone_c* b = rig.voiceOf(plain);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(a->hasStepRoutes());
        ASSERT_FALSE(b->hasStepRoutes());
        const int pieces[] = {1, 7, 3, 8, 2, 5, 1, 1, 6, 4, 8, 7};
        for (int round = 0; round < 12; ++round) {
            for (int frames : pieces) {
                SCOPED_TRACE(std::to_string(round) + ": " + std::to_string(frames) + " frames");
                rig.run(frames, frames);
                for (int k = 0; k < VandrelTone_c::VoiceControlArrays; ++k)
                    EXPECT_EQ(a->getControlArray(k)[0], b->getControlArray(k)[0]) << "array " << k;
                for (int m : {int{VandrelTone_c::ModPitchEnv}, int{VandrelTone_c::ModFilterEnv},
                              int{VandrelTone_c::ModAmpEnv}}) {
                    EXPECT_EQ(a->getModulatorValue(m), b->getModulatorValue(m)) << "modulator " << m;
                    EXPECT_EQ(a->getModulatorIncrement(m), b->getModulatorIncrement(m)) << "modulator " << m;
                    EXPECT_EQ(a->getModulatorSteps(m), b->getModulatorSteps(m)) << "modulator " << m;
                }
                EXPECT_EQ(a->getSmoothedCutoff(), b->getSmoothedCutoff());
                EXPECT_EQ(a->getFilterEnvAmount(), b->getFilterEnvAmount());
                EXPECT_EQ(a->getOvershoot(), b->getOvershoot());
                EXPECT_EQ(a->getFrameCounter(), b->getFrameCounter());
                EXPECT_EQ(a->getControlStep(), 1);
                EXPECT_EQ(b->getControlStep(), 1);
            }
        }
        EXPECT_NE(a->ampEnv.getPhase(), EnvAHDSR_c::PhaseAttack) << "the envelope went on within the pieces";
    }
}

// ---------------------------------------------------------------------------
// Audio chain

TEST_F(VoiceTest, CrusherRunsUpTo1600AndIsBypassedAt1601) {
    loadSine(0, 1000.0);
    rig.exact(0);
    const Crush_c::Quantiser quantiser = Crush_c::quantiserFor(16.0f);
    for (int resolution : {1601, 1600}) {
        SCOPED_TRACE(resolution);
        rig.setModule(rig.voice(0).crusher, 0, Crush_c::ParaResolution, resolution);
        rig.clearCapture();
        rig.play(0, 60, 127);
        VandrelTone_c* v = rig.voiceOf(0);
        ASSERT_NE(v, nullptr);
        rig.run(4096);
        const double full = static_cast<double>(v->getContinuousValues().amplitude) * v->panner.getLeftGain();
        // From the second block on the level is steady: the generator's
        // samples are the output over the full level.
        int onGrid = 0;
        int offGrid = 0;
        for (int i = 1024; i < 4096; ++i) {
            const float x = static_cast<float>(rig.pad(0).left[i] / full);
            // The quantiser's grid: -0.998 + n k.
            const double n = (x + 0.998) / quantiser.k;
            const bool on = std::fabs(n - std::round(n)) < 0.1;
            (on ? onGrid : offGrid) += 1;
        }
        if (resolution == 1600)
            EXPECT_EQ(offGrid, 0) << "every sample quantised to 16 bits";
        else
            EXPECT_GT(offGrid, 1000) << "the layer passes untouched";
        rig.hardNoteOff(0);
        rig.run(Block);
    }
}

// With "Fil On" off the generator's signal reaches the pan stage unfiltered:
// added to what the pan input holds for the sampler, replacing it for a
// drum model.
TEST_F(VoiceTest, FilterOffAddsForTheSamplerAndReplacesForAModel) {
    loadConstant(0);
    for (int pad : {0, 1})
        rig.exact(pad);
    rig.setIns(1, G::pGen0Type, G::GenKick2);
    auto block = [this](VandrelTone_c& v, float preset) {
        rig.insBuf.prepCycle(Block);
        rig.filBuf.prepCycle(Block);
        rig.panBuf.prepCycle(Block);
        if (preset != 0.0f) {
            float* p = nullptr;
            rig.panBuf.wantWriteMono(&p, false);
            for (int i = 0; i < Block; ++i)
                p[i] = preset;
            rig.panBuf.doneWriteMono();
        }
        v.renderMod(Block);
        bool filterDecides = false;
        v.renderGen(Block, filterDecides);
        const float* out = rig.insBuf.getSlot(InBuffer2_c::slotOfChannel(0));
        return std::vector<float>(out, out + Block);
    };
    // The sampler: the constant layer adds to what the pan input holds.
    rig.play(0, 60, 127);
    VandrelTone_c& sampler = *rig.voiceOf(0);
    const auto clean = block(sampler, 0.0f);
    const auto added = block(sampler, 0.25f);
    const float gain = sampler.getContinuousValues().amplitude * static_cast<float>(CentreGain);
    for (int i = 64; i < Block; i += 37)
        EXPECT_NEAR(added[i], clean[i] + 0.25f * gain, 1e-5) << i;
    rig.hardNoteOff(0);

    // Two fresh voices play the same cymbal (a model without a random
    // element); the one whose pan input held something sounds exactly as
    // the other.
    rig.setIns(1, G::pGen0Type, G::GenCymbal2);
    rig.setIns(2, G::pGen0Type, G::GenCymbal2);
    rig.exact(2);
    rig.play(1, 60, 127);
    rig.play(2, 60, 127);
    VandrelTone_c& modelA = *rig.voiceOf(1);
    VandrelTone_c& modelB = *rig.voiceOf(2);
    ASSERT_NE(&modelA, &modelB);
    for (int b = 0; b < 4; ++b) {
        const auto replaced = block(modelA, 0.25f);
        const auto reference = block(modelB, 0.0f);
        for (int i = 0; i < Block; i += 13)
            ASSERT_FLOAT_EQ(replaced[i], reference[i]) << b << " " << i;
    }
}

TEST_F(VoiceTest, FilterOnFiltersTheLayerAndOffLeavesItAlone) {
    loadSine(0, 1000.0);
    rig.exact(0);
    rig.setModule(rig.voice(0).filter, 0, FilterSV3_c::ParaType, FilterSV3_c::TypeLP24);
    rig.setModule(rig.voice(0).filter, 0, FilterSV3_c::ParaCutoff, 100);  // 100 Hz
    rig.setIns(0, G::pEnvDepth, 0);
    const double full = std::pow(2.0, -15.0 / 30.0) * CentreGain;
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        rig.setIns(0, G::pFilOn, on ? 1 : 0);
        rig.clearCapture();
        rig.play(0, 60, 127);
        rig.run(8820);
        const double peak = qdvtest::peakOf(rig.pad(0).left, 4410, 8820);
        if (on)
            EXPECT_LT(peak, 0.01 * full) << "a 1 kHz tone through a 24 dB low-pass at 100 Hz";
        else
            EXPECT_NEAR(peak, full, 0.01 * full);
        rig.hardNoteOff(0);
        rig.run(Block);
    }
}

// ---------------------------------------------------------------------------
// Sound

TEST_F(VoiceTest, OneKilohertzLayerSoundsAtOneKilohertzAtTheLevelOfMainVolAndVelocity) {
    loadSine(1, 1000.0);
    rig.exact(1);
    struct Case {
        int mainVol;
        int velocity;
    };
    for (const Case c : {Case{-15, 127}, Case{0, 100}, Case{-60, 127}}) {
        SCOPED_TRACE(testing::Message() << c.mainVol << " " << c.velocity);
        rig.setIns(1, G::pMainVol, c.mainVol);
        rig.clearCapture();
        rig.play(1, 36, c.velocity);
        rig.run(22050);
        const auto& l = rig.pad(1).left;
        const auto& r = rig.pad(1).right;
        const double level = std::pow(2.0, c.mainVol / 30.0) * 0.5 * (1.0 + velocitySource(rig, c.velocity));
        EXPECT_NEAR(qdvtest::frequencyOf(l, 4410, 22050, Rate), 1000.0, 1.0);
        EXPECT_NEAR(qdvtest::peakOf(l, 4410, 22050), level * CentreGain, 0.005 * level);
        EXPECT_NEAR(qdvtest::peakOf(r, 4410, 22050), level * CentreGain, 0.005 * level);
        rig.hardNoteOff(1);
        rig.run(Block);
    }
    // "Coar.Tune" +12.0 semitones: an octave up (+0.25 in the pitch unit).
    rig.setIns(1, G::pMainVol, -15);
    rig.setIns(1, G::pCoarseTune, 120);
    rig.clearCapture();
    rig.play(1, 36, 127);
    rig.run(22050);
    // The one-second layer lasts half a second now. The sampler's pitch law
    // is a cubic close to 2^(4 p): within half a percent of an octave.
    EXPECT_NEAR(qdvtest::frequencyOf(rig.pad(1).left, 4410, 17640, Rate), 2000.0, 10.0);
    rig.hardNoteOff(1);
    rig.run(Block);
    // Every other pad stays silent.
    EXPECT_LT(qdvtest::peakOf(rig.pad(0).left, 0, static_cast<int64_t>(rig.pad(0).left.size())), 1e-6f);
}

TEST_F(VoiceTest, SamplerVoiceEndsWithItsLayerAndAModelVoiceWithItsSound) {
    loadConstant(0, 0.1);
    rig.exact(0);
    rig.play(0, 60, 127);
    rig.run(4410 + 2 * Block);
    EXPECT_EQ(rig.voiceOf(0), nullptr) << "the layer has ended";

    rig.exact(1);
    rig.setIns(1, G::pGen0Type, G::GenKick2);
    rig.clearCapture();
    rig.play(1, 36, 127);
    rig.run(Block);
    ASSERT_NE(rig.voiceOf(1), nullptr);
    for (int b = 0; b < 2000 && rig.voiceOf(1) != nullptr; ++b)
        rig.run(Block);
    EXPECT_EQ(rig.voiceOf(1), nullptr) << "the kick has finished";
    // It sounded, and had died down when the voice ended.
    const auto& out = rig.pad(1).left;
    const auto end = static_cast<int64_t>(out.size());
    const float start = qdvtest::peakOf(out, 0, Block);
    EXPECT_GT(start, 0.1f);
    EXPECT_LT(qdvtest::peakOf(out, end - Block, end), 0.05f * start);
}

TEST_F(VoiceTest, FilteredModelEndsOnlyOnceTheFilterRingHasDied) {
    rig.exact(0);
    rig.setIns(0, G::pGen0Type, G::GenKick2);
    rig.setIns(0, G::pFilOn, 1);
    rig.setModule(rig.voice(0).filter, 0, FilterSV3_c::ParaResonance, 100);
    rig.play(0, 36, 127);
    int blocks = 0;
    for (; blocks < 4000 && rig.voiceOf(0) != nullptr; ++blocks)
        rig.run(Block);
    ASSERT_LT(blocks, 4000);
    const auto& out = rig.pad(0).left;
    // The last block the voice rendered was quiet.
    EXPECT_LT(qdvtest::peakOf(out, static_cast<int64_t>(out.size()) - Block, static_cast<int64_t>(out.size())), 0.001f);
}

TEST_F(VoiceTest, ASelfOscillatingFilterEndsItsVoiceAtTheRingLimit) {
    // "LP2+" at resonance 1 never falls silent by itself.
    rig.exact(0);
    rig.setIns(0, G::pGen0Type, G::GenKick2);
    rig.setIns(0, G::pFilOn, 1);
    rig.setModule(rig.voice(0).filter, 0, FilterSV3_c::ParaType, FilterSV3_c::TypeLP2Plus);
    rig.setModule(rig.voice(0).filter, 0, FilterSV3_c::ParaResonance, 100);
    rig.play(0, 36, 127);
    int blocks = 0;
    for (; blocks < 4000 && rig.voiceOf(0) != nullptr; ++blocks)
        rig.run(Block);
    // The kick's 180 ms, the ten seconds of ring and the fade's 256 frames.
    const double end = 0.180 * Rate + VandrelTone_c::RingLimitSeconds * Rate + 256.0;
    EXPECT_NEAR(blocks * Block, end, 2.0 * Block);
    const auto& out = rig.pad(0).left;
    const auto n = static_cast<int64_t>(out.size());
    EXPECT_GT(qdvtest::peakOf(out, n - 8 * Block, n - 4 * Block), 0.05f) << "ringing until the fade";
    EXPECT_LT(qdvtest::peakOf(out, n - Block, n), 1e-6f) << "the engine's silence dither only";
}

// 64 voices through the whole chain (filter, drive, crusher, humanising),
// eight notes on each of eight pads, in odd block sizes, with a second
// round of notes stealing the first: all of sample pads of four stereo
// layers, then all of drum models. No allocation, every sample clean.
TEST_F(VoiceTest, SixtyFourVoicesRenderCleanAndAllocateNothing) {
    for (const bool models : {false, true}) {
        SCOPED_TRACE(models ? "models" : "sample layers");
        VoiceRig big(64, sharedMemory());
        for (int layer = 0; layer < 4 && !models; ++layer) {
            const double f = 110.0 + 37.0 * layer;
            const std::string path = dir.file(fileName("layer", layer));
            sampletest::writeWav(path, 44100, 2, 44100,
                                 [f](int c, int i) { return 0.4 * std::sin(2.0 * Pi * f * i / 44100.0 + c); });
            for (int pad = 0; pad < Pads; ++pad)
                big.memory->setParaPath(pad, WaveRAM2_c::layerPara(layer, WaveRAM2_c::Filename),
                                        Tool::Disk::Path_c(path.c_str()));
        }
        const int kinds[Pads] = {G::GenKick1,   G::GenKick2,      G::GenSnare1, G::GenSnare2,
                                 G::GenOpenHat, G::GenRideCymbal, G::GenClaps,  G::GenDiroRaver};
        for (int pad = 0; pad < Pads; ++pad) {
            big.setIns(pad, G::pGen0Type, models ? kinds[pad] : G::GenSampler);
            big.setIns(pad, G::pFilOn, 1);
            big.setModule(big.voice(0).drive, pad, DistSimp2_c::ParaIntense, 30);
            big.setModule(big.voice(0).crusher, pad, Crush_c::ParaResolution, 1200);
        }
        big.play(0, 60, 100);  // warm-up: the first note outside the watch
        big.run(Block);
        big.clearCapture();
        constexpr int Blocks = 24;
        big.reserveCapture(2 * Blocks * (97 + 128));
        alloccount::Watch watch;
        for (int round = 0; round < 2; ++round) {
            for (int n = 0; n < 8; ++n)
                for (int pad = 0; pad < Pads; ++pad)
                    big.play(pad, 40 + n, 90 + pad);
            for (int b = 0; b < Blocks; ++b)
                big.run(97 + 64 * (b % 3), 200);
        }
        EXPECT_EQ(watch.stop(), 0);
        for (int pad = 0; pad < Pads; ++pad) {
            SCOPED_TRACE(pad);
            const auto& l = big.pad(pad).left;
            const auto& r = big.pad(pad).right;
            EXPECT_GT(qdvtest::peakOf(l, 0, static_cast<int64_t>(l.size())), 0.01f);
            size_t dirty = 0;
            for (size_t i = 0; i < l.size(); ++i)
                dirty += (!isClean(l[i]) || !isClean(r[i])) ? 1 : 0;
            EXPECT_EQ(dirty, 0u);
        }
    }
}

} // namespace
