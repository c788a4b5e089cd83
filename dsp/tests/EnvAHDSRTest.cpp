// The AHDSR envelope stepped as a voice steps it: phase timing, curves,
// sustain and release, note-off with and without a sustain time, reuse and
// modulation.

#include "dsp/EnvAHDSR_c.h"
#include "dsp/tests/ModulatorStepper.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using E = EnvAHDSR_c;
using Rig = qdvtest::ModulatorRig<EnvAHDSR_c>;

class AHDSR : public ::testing::Test {
protected:
    // Times in milliseconds (the stored values), the level in thousandths.
    void shape(int attack, int hold, int decay, int sustainLevel, int release) {
        rig.set(E::ParaATime, attack);
        rig.set(E::ParaHTime, hold);
        rig.set(E::ParaDTime, decay);
        rig.set(E::ParaSLevel, sustainLevel);
        rig.set(E::ParaRTime, release);
    }
    void noteOff() { rig.mod.NoteOff(0, Note_c(60, 0)); }
    bool finished() { return rig.mod.isFinished(); }
    // Steps until the envelope is in `phase`.
    long stepsToPhase(int phase, long limit = 2000000) {
        return rig.stepper.runUntil([&] { return rig.mod.getPhase() == phase; }, limit);
    }

    Rig rig;
    float& value = rig.stepper.value;
};

// Defaults: attack and hold of 0 pass at once, the value jumps to 1, the
// decay to a sustain of 1 is one flat piece of 0.1 s, then the level holds;
// a note-off with an infinite release changes nothing audible.
TEST_F(AHDSR, DefaultsJumpToFullLevelAndHold) {
    rig.start();
    EXPECT_EQ(rig.mod.getPhase(), E::PhaseDecay);
    EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(rig.mod.getPieceCount(), 1);
    EXPECT_EQ(rig.stepper.counter, Rig::stepsOf(0.1));

    EXPECT_EQ(stepsToPhase(E::PhaseSustain), Rig::stepsOf(0.1));
    rig.stepper.run(Rig::stepsOf(5.0));
    EXPECT_FLOAT_EQ(value, 1.0f);

    noteOff();
    EXPECT_EQ(rig.mod.getPhase(), E::PhaseRelease);
    EXPECT_EQ(rig.mod.getPieceCount(), Envelope_c::MaxPieces);
    long total = 0;
    for (int i = 0; i < Envelope_c::MaxPieces; ++i)
        total += rig.mod.getPiece(i).count;
    EXPECT_NEAR(static_cast<double>(total), Modulator_c::NeverSteps, 256.0);
    rig.stepper.run(Rig::stepsOf(10.0));
    EXPECT_GT(value, 0.999f);
    EXPECT_FALSE(finished());
}

// Each phase starts when the one before has run its time; the attack rises
// to 1, the decay falls to the sustain level, the release to 0.
TEST_F(AHDSR, PhasesRunTheirTimes) {
    shape(100, 50, 200, 500, 300);
    rig.start();
    EXPECT_EQ(rig.mod.getPhase(), E::PhaseAttack);
    EXPECT_EQ(value, 0.0f);

    EXPECT_EQ(stepsToPhase(E::PhaseHold), Rig::stepsOf(0.1));
    EXPECT_NEAR(value, 1.0f, 1e-5);
    EXPECT_EQ(stepsToPhase(E::PhaseDecay), Rig::stepsOf(0.05));
    EXPECT_NEAR(value, 1.0f, 1e-5);
    // A value stepped in single precision drifts by about 3e-8 a step.
    EXPECT_EQ(stepsToPhase(E::PhaseSustain), Rig::stepsOf(0.2));
    EXPECT_NEAR(value, 0.5f, 1e-4);

    rig.stepper.run(Rig::stepsOf(1.0));
    EXPECT_NEAR(value, 0.5f, 1e-4);
    noteOff();
    EXPECT_FALSE(rig.mod.isEarlyRelease());
    EXPECT_EQ(rig.mod.getPhase(), E::PhaseRelease);
    EXPECT_EQ(rig.stepper.runUntil([&] { return finished(); }, 100000), Rig::stepsOf(0.3));
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(rig.stepper.counter, Modulator_c::NeverSteps);
    EXPECT_EQ(rig.mod.getPhase(), E::PhaseEnd);
}

// With a finite sustain time the envelope runs its course by itself: the
// release starts "S Time" after the decay whatever the key does.
TEST_F(AHDSR, FiniteSustainTimeIgnoresTheKey) {
    const long attackToSustain = Rig::stepsOf(0.01) + Rig::stepsOf(0.1);
    struct Case {
        const char* name;
        long noteOffAt;  // steps after the start; -1 never
    };
    const Case cases[] = {{"key held", -1}, {"released in the attack", 10}, {"released in the sustain", 1500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.set(E::ParaATime, 10);
        r.set(E::ParaDTime, 100);
        r.set(E::ParaSLevel, 600);
        r.set(E::ParaRTime, 200);
        r.set(E::ParaSTime, 500);
        r.start();
        long releaseAt = -1;
        long endAt = -1;
        for (long s = 1; s < 20000 && endAt < 0; ++s) {
            r.stepper.step();
            if (s == c.noteOffAt)
                r.mod.NoteOff(0, Note_c(60, 0));
            if (releaseAt < 0 && r.mod.getPhase() == E::PhaseRelease)
                releaseAt = s;
            if (r.mod.isFinished())
                endAt = s;
        }
        EXPECT_EQ(releaseAt, attackToSustain + Rig::stepsOf(0.5));
        EXPECT_EQ(endAt - releaseAt, Rig::stepsOf(0.2));
        EXPECT_FALSE(r.mod.isEarlyRelease());
    }
}

// A note-off before the sustain releases over "R Time" x the value reached,
// so a half-risen attack takes half the release time to fall.
TEST_F(AHDSR, NoteOffDuringTheAttackShortensTheRelease) {
    shape(400, 0, 100, 800, 1000);
    rig.start();
    rig.stepper.run(Rig::stepsOf(0.2));
    const float reached = value;
    EXPECT_NEAR(reached, 0.5f, 0.01f);
    noteOff();
    EXPECT_TRUE(rig.mod.isEarlyRelease());
    const long expected = static_cast<int>(static_cast<float>(qdvtest::RigStepRate) * (1.0f * reached));
    EXPECT_EQ(rig.stepper.runUntil([&] { return finished(); }, 100000), expected);
    EXPECT_EQ(value, 0.0f);
}

TEST_F(AHDSR, EarlyReleaseAlsoCountsInHoldAndDecay) {
    struct Case {
        long offAt;
        bool early;
    };
    shape(10, 100, 100, 500, 100);
    const Case cases[] = {{Rig::stepsOf(0.05), true}, {Rig::stepsOf(0.16), true}, {Rig::stepsOf(0.5), false}};
    for (const Case& c : cases) {
        rig.start();
        rig.stepper.run(c.offAt);
        noteOff();
        EXPECT_EQ(rig.mod.isEarlyRelease(), c.early) << "note-off after " << c.offAt << " steps";
    }
}

// The curve parameters bend attack, decay and release: halfway through a
// curve-0.5 attack the value is about 0.75, through a curve-1.5 one 0.25.
TEST_F(AHDSR, CurvesShapeTheSegments) {
    struct Case {
        int parameter;
        int curve;  // hundredths
        int phase;
        float halfway;
    };
    const Case cases[] = {
        {E::ParaACurve, 50, E::PhaseAttack, 0.75f},
        {E::ParaACurve, 150, E::PhaseAttack, 0.25f},
        {E::ParaDCurve, 50, E::PhaseDecay, 0.25f},   // falls quickly from 1 towards 0
        {E::ParaDCurve, 150, E::PhaseDecay, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "curve " << c.curve << " in phase " << c.phase);
        Rig r;
        r.set(E::ParaATime, 408);  // 2249 steps: 33 pieces of 68, capped at 32
        r.set(E::ParaDTime, 408);
        r.set(E::ParaSLevel, 0);
        r.set(c.parameter, c.curve);
        r.start();
        if (c.phase == E::PhaseDecay)
            r.stepper.runUntil([&] { return r.mod.getPhase() == E::PhaseDecay; }, 100000);
        r.stepper.run(Rig::stepsOf(0.408) / 2);
        EXPECT_NEAR(r.stepper.value, c.halfway, 0.02f);
    }
}

// A release with a curve ends at 0 as well; with "R c" 0.15 it has fallen
// most of the way after a quarter of its time.
TEST_F(AHDSR, ReleaseCurveFallsFastAndEndsAtZero) {
    shape(0, 0, 4, 1000, 400);
    rig.set(E::ParaRCurve, 15);
    rig.start();
    rig.stepper.run(100);
    noteOff();
    rig.stepper.run(Rig::stepsOf(0.4) / 4);
    EXPECT_LT(value, 0.2f);
    EXPECT_GT(rig.stepper.runUntil([&] { return finished(); }, 100000), 0);
    EXPECT_EQ(value, 0.0f);
}

// The sustain target is "S Level" + modulation slot 3, within 0..1; the
// voice sets its slots after the note start and restarts the attack.
TEST_F(AHDSR, SustainLevelModulationIsClamped) {
    struct Case {
        int level;
        float mod;
        float sustain;
    };
    const Case cases[] = {{800, 0.5f, 1.0f}, {800, -0.3f, 0.5f}, {300, -0.9f, 0.0f}};
    for (const Case& c : cases) {
        shape(0, 0, 50, c.level, 100);
        rig.start();
        *rig.mod.getModVectorAdr(3) = c.mod;
        rig.mod.gotoPhase(E::PhaseAttack);
        rig.stepper.runUntil([&] { return rig.mod.getPhase() == E::PhaseSustain; }, 100000);
        EXPECT_NEAR(value, c.sustain, 2e-5) << "level " << c.level << " modulation " << c.mod;
    }
}

// Modulation of a phase's slot changes its time: +1 shortens the attack
// about fourfold, -1 lengthens the decay about fourfold.
TEST_F(AHDSR, TimeModulationScalesPhases) {
    shape(400, 0, 100, 500, 100);
    rig.start();
    *rig.mod.getModVectorAdr(0) = 1.0f;
    *rig.mod.getModVectorAdr(2) = -1.0f;
    EXPECT_NEAR(rig.mod.getPhaseSteps(E::PhaseAttack), Rig::stepsOf(0.4) / 4.0, 30.0);
    EXPECT_NEAR(rig.mod.getPhaseSteps(E::PhaseDecay), Rig::stepsOf(0.1) * 4.0, 30.0);
    EXPECT_EQ(rig.mod.getPhaseSteps(E::PhaseEnd), Modulator_c::NeverSteps);
    EXPECT_EQ(rig.mod.getPhaseSteps(-1), 0);
}

// Times that do not fit a step count (the infinite sustain stretched by
// modulation) count as never instead of wrapping.
TEST_F(AHDSR, OverlongTimesCountAsNever) {
    rig.mod.setSampleRate(192000.0f);
    rig.start();
    *rig.mod.getModVectorAdr(3) = -2.0f;  // 99999 s x 16
    EXPECT_EQ(rig.mod.getPhaseSteps(E::PhaseSustain), Modulator_c::NeverSteps);
    *rig.mod.getModVectorAdr(3) = 0.0f;
    EXPECT_EQ(rig.mod.getPhaseSteps(E::PhaseSustain), Modulator_c::NeverSteps);  // 24000 x 99999 too
}

// A reused voice attacks from where its value stands; a fresh one from 0.
TEST_F(AHDSR, ReusedVoiceAttacksFromItsValue) {
    shape(100, 50, 100, 500, 100);
    rig.start();
    rig.stepper.run(Rig::stepsOf(0.5));
    ASSERT_NEAR(value, 0.5f, 1e-5);
    rig.start(0, true);
    EXPECT_EQ(rig.mod.getPhase(), E::PhaseAttack);
    EXPECT_NEAR(value, 0.5f, 1e-5);
    EXPECT_GT(rig.stepper.increment, 0.0f);
    EXPECT_EQ(stepsToPhase(E::PhaseHold), Rig::stepsOf(0.1));
    rig.start();
    EXPECT_EQ(value, 0.0f);
}

// A quick fade-out ends the envelope in 28 steps, and a note-off arriving
// meanwhile does not turn the fade into a long release.
TEST_F(AHDSR, QuickFadeEndsTheEnvelope) {
    for (const bool keyUp : {false, true}) {
        SCOPED_TRACE(keyUp ? "note-off during the fade" : "key held");
        shape(0, 0, 100, 700, 4001);
        rig.start();
        rig.stepper.run(Rig::stepsOf(0.2));
        rig.mod.quickFadeOut();
        if (keyUp)
            noteOff();
        EXPECT_EQ(rig.stepper.runUntil([&] { return finished(); }, 100000), 28);
        EXPECT_EQ(value, 0.0f);
        EXPECT_EQ(rig.mod.getPhase(), E::PhaseEnd);
    }
}

TEST_F(AHDSR, NoteOffAfterTheEndKeepsItStill) {
    shape(0, 0, 10, 500, 10);
    rig.start();
    noteOff();
    rig.stepper.runUntil([&] { return finished(); }, 100000);
    rig.stepper.counter = 5;
    noteOff();
    EXPECT_EQ(rig.stepper.counter, Modulator_c::NeverSteps);
    EXPECT_EQ(rig.mod.getPhase(), E::PhaseEnd);
}

// Without a parameter row or a binding the envelope does not start.
TEST(AHDSRWithout, ParametersOrBindingItStaysStill) {
    EnvAHDSR_c unbound;
    ParaSet_c* shared = nullptr;
    unbound.getParaSetPtr(&shared, 1);
    unbound.setSampleRate(qdvtest::RigSampleRate);
    unbound.prepProc(0, Note_c(60, 100), false, false);
    EXPECT_TRUE(unbound.isFinished());
    EXPECT_EQ(unbound.getPhaseSteps(0), 0);
    unbound.goNextPhase();  // nothing bound: no crash

    EnvAHDSR_c bare;
    qdvtest::ModulatorStepper stepper(bare);
    bare.setSampleRate(qdvtest::RigSampleRate);
    bare.prepProc(0, Note_c(60, 100), false, false);
    EXPECT_TRUE(bare.isFinished());
    EXPECT_EQ(stepper.counter, Modulator_c::NeverSteps);
    EXPECT_EQ(bare.getPhaseSteps(0), 0);
}

// Every setting at its limits, every modulation extreme: the value stays
// finite, within 0..1 and free of denormals, and the envelope ends.
// The times reach 3 s each (200 ms stretched 16 times).
TEST_F(AHDSR, ExtremesStayFiniteAndEnd) {
    const int times[] = {0, 4, 200};
    const int curves[] = {15, 100, 185};
    const float mods[] = {-2.0f, 0.0f, 2.0f};
    for (int t : times)
        for (int c : curves)
            for (float m : mods) {
                SCOPED_TRACE(testing::Message() << "time " << t << " curve " << c << " modulation " << m);
                Rig r;
                r.set(E::ParaATime, t);
                r.set(E::ParaHTime, t);
                r.set(E::ParaDTime, t);
                r.set(E::ParaRTime, t);
                r.set(E::ParaSTime, t);
                r.set(E::ParaSLevel, 300);
                r.set(E::ParaACurve, c);
                r.set(E::ParaDCurve, c);
                r.set(E::ParaRCurve, c);
                r.start();
                for (int slot = 0; slot < 5; ++slot)
                    *r.mod.getModVectorAdr(slot) = m;
                r.mod.gotoPhase(E::PhaseAttack);
                bool ended = false;
                for (long s = 0; s < 150000 && !ended; ++s) {
                    r.stepper.step();
                    const float v = r.stepper.value;
                    ASSERT_TRUE(std::isfinite(v));
                    // Within the drift of up to 17,000 single-precision
                    // additions per segment.
                    ASSERT_GE(v, -5e-4f);
                    ASSERT_LE(v, 1.0005f);
                    ASSERT_NE(std::fpclassify(v), FP_SUBNORMAL);
                    ended = r.mod.isFinished();
                }
                EXPECT_TRUE(ended);
            }
}

TEST(AHDSRParameters, NamesRangesAndDefaults) {
    qdvtest::ModulatorRig<EnvAHDSR_c> rig;
    struct Case {
        int index;
        const char* name;
        int low, high, def;
        bool infiniteTop;
    };
    const Case cases[] = {
        {E::ParaVersion, "Version", 200, 9900, 200, false}, {E::ParaATime, "A Time", 0, 500, 0, false},
        {E::ParaHTime, "H Time", 0, 2000, 0, false},        {E::ParaDTime, "D Time", 4, 2000, 100, false},
        {E::ParaSLevel, "S Level", 0, 1000, 1000, false},   {E::ParaRTime, "R Time", 4, 4001, 4001, true},
        {E::ParaACurve, "A c", 15, 185, 100, false},        {E::ParaDCurve, "D c", 15, 185, 100, false},
        {E::ParaRCurve, "R c", 15, 185, 100, false},        {E::ParaSTime, "S Time", 0, 10001, 10001, true},
    };
    EXPECT_EQ(rig.mod.getChunkId(), 0x4D453034);  // "ME04"
    for (const Case& c : cases) {
        Parameter_c* p = rig.mod.getParaPtr(0, c.index);
        ASSERT_NE(p, nullptr);
        char name[ParaSet_c::NameBufferSize];
        p->getName(name, sizeof name);
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(p->getLowValue(), c.low) << c.name;
        EXPECT_EQ(p->getHighValue(), c.high) << c.name;
        EXPECT_EQ(p->getVal(), c.def) << c.name;
        p->setVal(c.high);
        EXPECT_EQ(p->getInfinite(), c.infiniteTop) << c.name;
    }
    EXPECT_EQ(rig.mod.getParaPtr(3, E::ParaSTime)->getVal(), 10001);  // every row
}

} // namespace
