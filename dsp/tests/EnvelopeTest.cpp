// The modulator and envelope bases: curved segments built from straight
// pieces, their timing at the step rate, the quick fade-out and the
// modulation of times and levels.

#include "dsp/EnvAHDSR_c.h"
#include "dsp/EnvPTPT_c.h"
#include "dsp/Envelope_c.h"
#include "dsp/tests/ModulatorStepper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

using qdvtest::ModulatorStepper;
using qdvtest::RigSampleRate;

// An envelope that runs one segment at a time: it walks the pieces and
// notes when the segment has none left.
class SegmentEnvelope : public Envelope_c {
public:
    void goNextPhase() override {
        if (nextSubPhase(increment, counter))
            return;
        segmentDone = true;
        *counter = NeverSteps;
    }
    bool segmentDone = false;
};

class EnvelopeSegment : public ::testing::Test {
protected:
    void SetUp() override { env.setSampleRate(RigSampleRate); }

    void begin(float start, float to, int steps, float curve) {
        stepper.value = start;
        env.segmentDone = false;
        env.prepSubPhase(to, steps, curve, &stepper.increment, &stepper.counter);
    }

    SegmentEnvelope env;
    ModulatorStepper stepper{env};
};

TEST_F(EnvelopeSegment, StepRateIsAnEighthOfTheSampleRate) { EXPECT_FLOAT_EQ(env.getStepRate(), 5512.5f); }

// At 5512.5 steps per second a piece is 68 steps (12.5 ms); a segment gets
// steps / 68 pieces rounded, 1 to 32, and one piece when it hardly moves.
TEST_F(EnvelopeSegment, PieceCountFollowsTheLengthAndTheDistance) {
    struct Case {
        int steps;
        float start, to, curve;
        int pieces;
    };
    const Case cases[] = {
        {1000, 0.0f, 1.0f, 1.0f, 15},    // 14.7 rounds up (69-step pieces would give 14)
        {1000, 1.0f, 0.0f, 0.3f, 15},    // the curve does not change the count
        {20000, 0.0f, 1.0f, 1.0f, 32},   // 294 pieces capped
        {102, 0.0f, 1.0f, 1.0f, 2},      // 1.5 rounds half up
        {30, 0.0f, 1.0f, 1.7f, 1},       // shorter than one piece
        {1000, 0.5f, 0.51f, 1.7f, 1},    // hardly moves: one straight piece
        {1000, 0.0f, -0.02f, 0.2f, 1},   // just within the flat span
        {1000, 0.0f, -0.03f, 0.2f, 15},  // just outside it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.steps << " steps " << c.start << " -> " << c.to << " curve " << c.curve);
        begin(c.start, c.to, c.steps, c.curve);
        ASSERT_EQ(env.getPieceCount(), c.pieces);
        long total = 0;
        for (int i = 0; i < c.pieces; ++i) {
            EXPECT_GE(env.getPiece(i).count, 1);
            total += env.getPiece(i).count;
        }
        EXPECT_EQ(total, c.steps);
        EXPECT_EQ(stepper.counter, env.getPiece(0).count);
        EXPECT_EQ(stepper.increment, env.getPiece(0).increment);
        // Stepped as a voice steps it, the segment lasts exactly its steps.
        EXPECT_EQ(stepper.runUntil([&] { return env.segmentDone; }, 100000), c.steps);
    }
}

// Curve 1: the pieces end on the straight line from the start to 0.999999
// of the way to the target, and stepping arrives there.
TEST_F(EnvelopeSegment, CurveOneIsAStraightLine) {
    const float start = -0.3f;
    const float to = 0.9f;
    begin(start, to, 1000, 1.0f);
    const int n = env.getPieceCount();
    ASSERT_EQ(n, 15);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(env.getPiece(i).level, start + (to - start) * 0.999999 * (i + 1) / n, 1e-6) << "piece " << i;
    stepper.run(1000);
    EXPECT_TRUE(env.segmentDone);
    EXPECT_NEAR(stepper.value, start + (to - start) * 0.999999, 2e-5);
}

// Curves below 1 rise quickly and flatten, curves above 1 start slowly:
// halfway through the steps the value stands where the curve's power law
// puts it (pieces of 1/15 follow it to well within 0.01).
TEST_F(EnvelopeSegment, CurvesBendTheSegment) {
    struct Case {
        float curve;
        double halfway;  // part of the way at half the steps
    };
    const Case cases[] = {
        {0.5f, 1.0 - std::pow(0.5, 2.0)},          // 0.75
        {0.15f, 1.0 - std::pow(0.5, 1.0 / 0.15)},  // nearly there
        {1.5f, std::pow(0.5, 2.0)},                // 0.25
        {1.85f, std::pow(0.5, 1.0 / 0.15)},        // hardly moved
        {1.0f, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "curve " << c.curve);
        begin(0.0f, 1.0f, 1020, c.curve);  // 15 pieces of 68 steps
        stepper.run(510);
        EXPECT_NEAR(stepper.value, c.halfway, 0.01);
        stepper.run(510);
        EXPECT_TRUE(env.segmentDone);
        EXPECT_NEAR(stepper.value, 0.999999, 2e-5);
    }
}

TEST_F(EnvelopeSegment, AfterTheLastPieceThereIsNoNext) {
    begin(0.0f, 1.0f, 200, 1.0f);
    ASSERT_EQ(env.getPieceCount(), 3);
    float increment = 5.0f;
    int count = 5;
    EXPECT_TRUE(env.nextSubPhase(&increment, &count));
    EXPECT_TRUE(env.nextSubPhase(&increment, &count));
    EXPECT_FALSE(env.nextSubPhase(&increment, &count));
    EXPECT_EQ(increment, 0.0f);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(env.nextSubPhase(&increment, &count));
}

// Below 80 steps per second a piece would have no length: the segment
// leaves the increment and counter as they were.
TEST_F(EnvelopeSegment, TooLowAStepRateBuildsNothing) {
    env.setSampleRate(600.0f);  // 75 steps per second
    stepper.increment = 0.25f;
    stepper.counter = 17;
    env.prepSubPhase(1.0f, 1000, 1.0f, &stepper.increment, &stepper.counter);
    EXPECT_EQ(stepper.increment, 0.25f);
    EXPECT_EQ(stepper.counter, 17);
}

// A quick fade-out takes the value to 0 in 5 ms of steps.
TEST(ModulatorQuickFade, ReachesZeroInFiveMilliseconds) {
    struct Case {
        float sampleRate;
        int steps;
    };
    const Case cases[] = {{44100.0f, 28}, {48000.0f, 30}, {96000.0f, 60}, {22050.0f, 14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz");
        SegmentEnvelope env;
        ModulatorStepper stepper(env);
        env.setSampleRate(c.sampleRate);
        stepper.value = 0.8f;
        env.quickFadeOut();
        EXPECT_EQ(env.getPhase(), Modulator_c::PhaseQuickFade);
        EXPECT_EQ(stepper.counter, c.steps);
        stepper.run(c.steps - 1);
        EXPECT_GT(stepper.value, 0.0f);
        stepper.run(1);
        EXPECT_NEAR(stepper.value, 0.0f, 1e-6);
    }
}

TEST(ModulatorBinding, OnlyACompleteBindingIsTaken) {
    SegmentEnvelope env;
    float value = 3.0f;
    float increment = 3.0f;
    int counter = 3;
    env.setPtr(&value, &increment, nullptr);
    EXPECT_FALSE(env.isBound());
    env.setSampleRate(RigSampleRate);
    env.quickFadeOut();  // unbound: nothing to fade
    EXPECT_EQ(env.getPhase(), 0);
    EXPECT_EQ(value, 3.0f);

    env.setPtr(&value, &increment, &counter);
    EXPECT_TRUE(env.isBound());
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(increment, 0.0f);
    EXPECT_EQ(counter, Modulator_c::NeverSteps);
}

// Modulation of times: a rate-modulated time shortens with a positive
// value, a time-modulated one lengthens, close to 16^(-m/2) and 16^(m/2),
// clamped at |m| = 2.
TEST(EnvelopeModulation, TimesScaleByAboutSixteenToTheHalfValue) {
    struct Case {
        float mod;
        double rateFactor;  // MVvarRate
        double timeFactor;  // MVvarTime
        double tolerance;
    };
    const Case cases[] = {
        {0.0f, 1.0, 1.0, 1e-7},
        {1.0f, 0.25, 4.0, 0.01},
        {-1.0f, 4.0, 0.25, 0.01},
        {2.0f, 0.0621, 15.90, 0.01},
        {5.0f, 0.0621, 15.90, 0.01},   // clamped
        {-9.0f, 15.90, 0.0621, 0.01},  // clamped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "modulation " << c.mod);
        SegmentEnvelope env;
        *env.getModVectorAdr(2) = c.mod;
        float rate = 1.0f;
        float time = 1.0f;
        env.MVvarRate(rate, 2);
        env.MVvarTime(time, 2);
        EXPECT_NEAR(rate, c.rateFactor, c.tolerance * c.rateFactor);
        EXPECT_NEAR(time, c.timeFactor, c.tolerance * c.timeFactor);
    }
    SegmentEnvelope env;
    float t = 2.0f;
    env.MVvarRate(t, 99);  // no such slot: unchanged
    EXPECT_FLOAT_EQ(t, 2.0f);
}

TEST(EnvelopeModulation, SustainLevelIsHeldWithinZeroToOne) {
    struct Case {
        float level, mod, result;
    };
    const Case cases[] = {{0.8f, 0.5f, 1.0f}, {0.8f, -0.3f, 0.5f}, {0.2f, -0.5f, 0.0f}};
    for (const Case& c : cases) {
        SegmentEnvelope env;
        *env.getModVectorAdr(3) = c.mod;
        float level = c.level;
        EXPECT_NEAR(env.MVvarSustain(level, 3), c.result, 1e-6);
        EXPECT_EQ(level, c.level);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// An envelope its owner starts again after the note-start modulation (as a
// voice does) skips the pieces of its own start: everything the owner reads
// between the two starts and everything after the second is the same as
// with both starts built in full.

namespace {

struct OwnerStartCase {
    const char* name;
    std::vector<std::pair<int, int>> paras;    // stored values
    std::vector<std::pair<int, float>> mods;   // added between the starts
};

struct StartTrace {
    std::vector<float> values;  // read between the starts, then every 37 steps
    std::vector<int> phases;
    std::vector<int> counters;
    std::vector<bool> finished;
    bool endedAtFirstStart = false;
};

template <class E>
StartTrace traceOwnerStart(const OwnerStartCase& c, int firstPhase, bool restartedByOwner) {
    qdvtest::ModulatorRig<E> rig;
    for (const auto& [para, stored] : c.paras)
        rig.set(para, stored);
    rig.mod.setRestartedByOwner(restartedByOwner);
    rig.start();
    StartTrace t;
    t.endedAtFirstStart = rig.mod.isFinished();
    t.values.push_back(rig.stepper.value);
    t.phases.push_back(rig.mod.getPhase());
    for (const auto& [slot, amount] : c.mods)
        *rig.mod.getModVectorAdr(slot) += amount;
    rig.mod.gotoPhase(firstPhase);
    for (int i = 0; i < 600; ++i) {
        t.values.push_back(rig.stepper.value);
        t.phases.push_back(rig.mod.getPhase());
        t.counters.push_back(rig.stepper.counter);
        t.finished.push_back(rig.mod.isFinished());
        rig.stepper.run(37);
    }
    return t;
}

template <class E>
void expectOwnerStartUnchanged(const std::vector<OwnerStartCase>& cases, int firstPhase) {
    for (const OwnerStartCase& c : cases) {
        const StartTrace plain = traceOwnerStart<E>(c, firstPhase, false);
        const StartTrace owned = traceOwnerStart<E>(c, firstPhase, true);
        EXPECT_EQ(owned.endedAtFirstStart, plain.endedAtFirstStart) << c.name;
        ASSERT_EQ(owned.values.size(), plain.values.size());
        const size_t valueBytes = plain.values.size() * sizeof(float);
        EXPECT_EQ(std::memcmp(owned.values.data(), plain.values.data(), valueBytes), 0) << c.name;
        EXPECT_EQ(owned.phases, plain.phases) << c.name;
        EXPECT_EQ(owned.counters, plain.counters) << c.name;
        EXPECT_EQ(owned.finished, plain.finished) << c.name;
    }
}

TEST(EnvelopeOwnerStart, AHDSRSameAsBothStartsInFull) {
    using E = EnvAHDSR_c;
    const int shortest = 1, none = 0;
    const std::vector<OwnerStartCase> cases = {
        {"defaults, attack lengthened", {}, {{E::PhaseAttack, -1.0f}, {E::ModSustainLevel, -0.3f}}},
        {"attack and decay", {{E::ParaATime, 120}, {E::ParaDTime, 300}, {E::ParaSLevel, 400}}, {{E::PhaseAttack, 0.7f}}},
        {"shortest attack made audible", {{E::ParaATime, shortest}}, {{E::PhaseAttack, -1.0f}}},
        {"all without length",
         {{E::ParaATime, none}, {E::ParaHTime, none}, {E::ParaDTime, 4}, {E::ParaSTime, none}, {E::ParaRTime, 4}},
         {{E::PhaseDecay, -1.0f}, {E::ModSustainLevel, 0.2f}}},
        {"released at once",
         {{E::ParaATime, none}, {E::ParaHTime, none}, {E::ParaDTime, 4}, {E::ParaSTime, none}, {E::ParaRTime, 4},
          {E::ParaSLevel, 0}},
         {{E::PhaseAttack, -1.0f}, {E::PhaseDecay, -1.0f}, {E::PhaseRelease, -1.0f}}},
        {"curved", {{E::ParaATime, 40}, {E::ParaACurve, 30}, {E::ParaDCurve, 170}}, {{E::PhaseAttack, 0.25f}}},
    };
    expectOwnerStartUnchanged<E>(cases, E::PhaseAttack);
}

// The note start's own entry gotoAttack runs exactly as gotoPhase from the
// attack: the attack and hold phases without time are passed whatever
// their modulation, and every other case goes the whole way.
TEST(EnvelopeOwnerStart, AHDSRGotoAttackSameAsGotoPhase) {
    using E = EnvAHDSR_c;
    const int shortest = 1, none = 0;
    const float huge = 1e30f;
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> paras;
        std::vector<std::pair<int, float>> mods;
    };
    const std::vector<Case> cases = {
        {"defaults", {}, {}},
        {"defaults, every time modulated",
         {},
         {{E::PhaseAttack, -1.0f}, {E::PhaseHold, -0.8f}, {E::PhaseDecay, 0.4f}, {E::ModSustainLevel, -0.3f}}},
        {"attack and hold out of range", {}, {{E::PhaseAttack, huge}, {E::PhaseHold, -huge}}},
        {"attack", {{E::ParaATime, 120}}, {{E::PhaseAttack, 0.7f}}},
        {"hold", {{E::ParaHTime, 200}}, {{E::PhaseHold, -0.5f}}},
        {"shortest attack and hold lengthened",
         {{E::ParaATime, shortest}, {E::ParaHTime, shortest}},
         {{E::PhaseAttack, -1.0f}, {E::PhaseHold, -1.0f}}},
        {"no decay", {{E::ParaDTime, 4}, {E::ParaSLevel, 250}}, {{E::PhaseDecay, 1.0f}}},
        {"all without length",
         {{E::ParaATime, none}, {E::ParaHTime, none}, {E::ParaDTime, 4}, {E::ParaSTime, none}, {E::ParaRTime, 4}},
         {{E::PhaseDecay, 1.0f}}},
    };
    for (const Case& c : cases) {
        std::vector<float> traces[2];
        std::vector<int> phases[2];
        for (int viaAttack = 0; viaAttack < 2; ++viaAttack) {
            qdvtest::ModulatorRig<E> rig;
            for (const auto& [para, stored] : c.paras)
                rig.set(para, stored);
            rig.start();
            // A level the start must not depend on, unless a phase sets it.
            rig.stepper.value = 0.375f;
            for (const auto& [slot, amount] : c.mods)
                *rig.mod.getModVectorAdr(slot) += amount;
            if (viaAttack != 0)
                rig.mod.gotoAttack();
            else
                rig.mod.gotoPhase(E::PhaseAttack);
            for (int i = 0; i < 400; ++i) {
                traces[viaAttack].push_back(rig.stepper.value);
                traces[viaAttack].push_back(rig.stepper.increment);
                traces[viaAttack].push_back(static_cast<float>(rig.stepper.counter));
                phases[viaAttack].push_back(rig.mod.getPhase());
                phases[viaAttack].push_back(rig.mod.isFinished() ? 1 : 0);
                rig.stepper.run(41);
            }
        }
        ASSERT_EQ(traces[0].size(), traces[1].size());
        EXPECT_EQ(std::memcmp(traces[0].data(), traces[1].data(), traces[0].size() * sizeof(float)), 0) << c.name;
        EXPECT_EQ(phases[0], phases[1]) << c.name;
    }
}

TEST(EnvelopeOwnerStart, PitchEnvelopeSameAsBothStartsInFull) {
    using P = EnvPTPT_c;
    const std::vector<OwnerStartCase> cases = {
        {"defaults", {}, {{P::ModTime1, 0.3f}, {P::ModStartLevel, 0.1f}}},
        {"glides", {{P::ParaPitch1, 12}, {P::ParaPitch2, -7}, {P::ParaTime1, 40}, {P::ParaCurve1, 60}}, {{P::ModPitch2, 0.2f}}},
        {"shortest glides", {{P::ParaPitch1, 24}, {P::ParaTime1, 1}, {P::ParaTime2, 1}}, {{P::ModTime1, -0.9f}, {P::ModTime2, -0.9f}}},
        {"held second glide", {{P::ParaPitch1, 5}, {P::ParaTime1, 1}, {P::ParaTime2, 8001}}, {{P::ModStartLevel, -0.2f}}},
    };
    expectOwnerStartUnchanged<P>(cases, P::PhaseGlide1);
}

} // namespace
