// The two-point pitch envelope stepped as a voice steps it: start level,
// both glides and their times, the infinite second time, modulation and the
// quick fade-out.

#include "dsp/EnvPTPT_c.h"
#include "dsp/tests/ModulatorStepper.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using P = EnvPTPT_c;
using Rig = qdvtest::ModulatorRig<EnvPTPT_c>;

class PitchEnvelope : public ::testing::Test {
protected:
    void shape(int pitch1, int time1, int pitch2, int time2) {
        rig.set(P::ParaPitch1, pitch1);
        rig.set(P::ParaTime1, time1);
        rig.set(P::ParaPitch2, pitch2);
        rig.set(P::ParaTime2, time2);
    }
    long stepsUntilFinished(long limit = 200000) {
        return rig.stepper.runUntil([&] { return rig.mod.isFinished(); }, limit);
    }

    Rig rig;
    float& value = rig.stepper.value;
};

// "Pitch 1" 12 starts a quarter up (12 of 48 semitones), glides to 0 in
// "Time  1", then ends after "Time  2".
TEST_F(PitchEnvelope, OctaveUpGlidesDownAndEnds) {
    shape(12, 200, 0, 300);
    rig.start();
    EXPECT_EQ(value, 0.25f);
    EXPECT_EQ(rig.mod.getPhase(), P::PhaseGlide1);
    const long glide1 = rig.stepper.runUntil([&] { return rig.mod.getPhase() == P::PhaseGlide2; }, 100000);
    EXPECT_EQ(glide1, Rig::stepsOf(0.2));
    EXPECT_NEAR(value, 0.0f, 1e-5f);
    EXPECT_EQ(stepsUntilFinished(), Rig::stepsOf(0.3));
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(rig.stepper.counter, Modulator_c::NeverSteps);
    EXPECT_EQ(rig.mod.getPhase(), P::PhaseEnd);
}

// From "Pitch 1" to "Pitch 2" in "Time  1", back to 0 in "Time  2", through
// the middle of each glide on a straight line.
TEST_F(PitchEnvelope, TwoGlidesPassThroughBothPoints) {
    struct Case {
        int pitch1, pitch2;
    };
    const Case cases[] = {{-24, 12}, {48, -48}, {0, 24}, {7, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pitch1 << " -> " << c.pitch2 << " semitones");
        shape(c.pitch1, 100, c.pitch2, 400);
        rig.start();
        const float p1 = c.pitch1 / 48.0f;
        const float p2 = c.pitch2 / 48.0f;
        EXPECT_NEAR(value, p1, 1e-6f);
        rig.stepper.run(Rig::stepsOf(0.1) / 2);
        EXPECT_NEAR(value, (p1 + p2) / 2, 0.01f);
        rig.stepper.run(Rig::stepsOf(0.1) - Rig::stepsOf(0.1) / 2);
        EXPECT_EQ(rig.mod.getPhase(), P::PhaseGlide2);
        EXPECT_NEAR(value, p2, 1e-4f);
        rig.stepper.run(Rig::stepsOf(0.4) / 2);
        EXPECT_NEAR(value, p2 / 2, 0.01f);
        EXPECT_EQ(stepsUntilFinished(), Rig::stepsOf(0.4) - Rig::stepsOf(0.4) / 2);
    }
}

// An infinite "Time  2" keeps the pitch at "Pitch 2" after the first glide.
TEST_F(PitchEnvelope, InfiniteSecondTimeHoldsPitchTwo) {
    shape(0, 50, -12, 8001);
    rig.start();
    rig.stepper.run(Rig::stepsOf(0.05));
    EXPECT_EQ(rig.mod.getPhase(), P::PhaseGlide2);
    EXPECT_EQ(rig.stepper.counter, Modulator_c::NeverSteps);
    rig.stepper.run(Rig::stepsOf(30.0));
    EXPECT_NEAR(value, -0.25f, 1e-4f);
    EXPECT_FALSE(rig.mod.isFinished());
}

// The curve parameters bend each glide: "T1 curve" 0.5 covers three
// quarters of the way in half the time, "T2 curve" 1.5 a quarter.
TEST_F(PitchEnvelope, CurvesBendTheGlides) {
    shape(0, 400, 48, 400);
    rig.set(P::ParaCurve1, 50);
    rig.set(P::ParaCurve2, 150);
    rig.start();
    rig.stepper.run(Rig::stepsOf(0.4) / 2);
    EXPECT_NEAR(value, 0.75f, 0.02f);
    rig.stepper.runUntil([&] { return rig.mod.getPhase() == P::PhaseGlide2; }, 100000);
    EXPECT_NEAR(value, 1.0f, 1e-4f);
    rig.stepper.run(Rig::stepsOf(0.4) / 2);
    EXPECT_NEAR(value, 0.75f, 0.02f);
}

// Modulation: slot 0 moves the start, slot 2 the second point, slots 1 and
// 3 the times: +1 makes a time 0 (the glide is passed at once), -1 doubles
// the time plus 10 ms.
TEST_F(PitchEnvelope, ModulationMovesLevelsAndTimes) {
    shape(12, 100, 0, 200);
    rig.start();
    *rig.mod.getModVectorAdr(P::ModStartLevel) = 0.25f;
    *rig.mod.getModVectorAdr(P::ModPitch2) = -0.5f;
    *rig.mod.getModVectorAdr(P::ModTime1) = -1.0f;
    rig.mod.gotoPhase(P::PhaseGlide1);
    EXPECT_NEAR(value, 0.5f, 1e-6f);
    const long glide1 = rig.stepper.runUntil([&] { return rig.mod.getPhase() == P::PhaseGlide2; }, 100000);
    EXPECT_EQ(glide1, Rig::stepsOf(2 * (0.1 + 0.01) - 0.01));
    EXPECT_NEAR(value, -0.5f, 1e-4f);

    rig.start();
    *rig.mod.getModVectorAdr(P::ModTime1) = 1.0f;
    rig.mod.gotoPhase(P::PhaseGlide1);
    EXPECT_EQ(rig.mod.getPhase(), P::PhaseGlide2);  // the first glide took no time
    EXPECT_NEAR(value, 0.0f, 1e-6f);
    *rig.mod.getModVectorAdr(P::ModTime2) = 1.0f;
    rig.mod.gotoPhase(P::PhaseGlide2);
    EXPECT_TRUE(rig.mod.isFinished());
}

// A quick fade-out in the middle of a glide ends the envelope at 0; the
// glide's remaining pieces are not taken up again.
TEST_F(PitchEnvelope, QuickFadeEndsInsteadOfResumingTheGlide) {
    shape(24, 1000, -24, 1000);
    rig.start();
    rig.stepper.run(Rig::stepsOf(0.3));
    ASSERT_GT(rig.mod.getPieceCount() - rig.mod.getPieceIndex(), 1);
    rig.mod.quickFadeOut();
    EXPECT_EQ(stepsUntilFinished(), 28);
    EXPECT_EQ(value, 0.0f);
    rig.stepper.run(Rig::stepsOf(2.0));
    EXPECT_EQ(value, 0.0f);
}

// A reused voice keeps its pitch value at the note start, and the glide
// starts again from "Pitch 1".
TEST_F(PitchEnvelope, NoteStartAndReuse) {
    shape(-12, 100, 0, 100);
    rig.start();
    EXPECT_FLOAT_EQ(value, -0.25f);
    rig.stepper.run(Rig::stepsOf(0.05));
    rig.start(0, true, true);  // reused and kept: nothing restarts
    EXPECT_GT(value, -0.2f);
    EXPECT_FALSE(rig.mod.isFinished());
    rig.start(0, true, false);
    EXPECT_FLOAT_EQ(value, -0.25f);  // the first glide sets its start level
}

TEST(PitchEnvelopeWithout, ParametersItEndsAtOnce) {
    EnvPTPT_c env;
    qdvtest::ModulatorStepper stepper(env);
    env.setSampleRate(qdvtest::RigSampleRate);
    env.prepProc(0, Note_c(60, 100), false, false);  // no parameter set: nothing
    EXPECT_TRUE(env.isFinished());
    env.gotoPhase(P::PhaseGlide1);  // as the voice calls it: zero-length glides
    EXPECT_EQ(env.getPhase(), P::PhaseEnd);
    EXPECT_EQ(stepper.value, 0.0f);
    EXPECT_EQ(stepper.counter, Modulator_c::NeverSteps);
}

TEST(PitchEnvelopeParameters, NamesRangesAndDefaults) {
    Rig rig;
    struct Case {
        int index;
        const char* name;
        const char* unit;
        int low, high, def;
        bool infiniteTop;
    };
    const Case cases[] = {
        {P::ParaVersion, "Version", "", 200, 9900, 200, false}, {P::ParaPitch1, "Pitch 1", "sem", -48, 48, 0, false},
        {P::ParaTime1, "Time  1", "sec", 1, 1000, 100, false},  {P::ParaPitch2, "Pitch 2", "sem", -48, 48, 0, false},
        {P::ParaTime2, "Time  2", "sec", 1, 8001, 250, true},   {P::ParaCurve1, "T1 curve", "", 15, 185, 100, false},
        {P::ParaCurve2, "T2 curve", "", 15, 185, 100, false},
    };
    EXPECT_EQ(rig.mod.getChunkId(), 0x4D453039);  // "ME09"
    for (const Case& c : cases) {
        Parameter_c* p = rig.mod.getParaPtr(1, c.index);
        ASSERT_NE(p, nullptr);
        char text[ParaSet_c::NameBufferSize];
        p->getName(text, sizeof text);
        EXPECT_STREQ(text, c.name);
        p->getUnit(text, sizeof text);
        EXPECT_STREQ(text, c.unit);
        EXPECT_EQ(p->getLowValue(), c.low) << c.name;
        EXPECT_EQ(p->getHighValue(), c.high) << c.name;
        EXPECT_EQ(p->getVal(), c.def) << c.name;
        p->setVal(c.high);
        EXPECT_EQ(p->getInfinite(), c.infiniteTop) << c.name;
    }
}

} // namespace
