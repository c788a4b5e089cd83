// The LFO stepped as a voice steps it: rates from frequency and tempo,
// waveform shapes and symmetry, noise and sample-and-hold, the step carry,
// the running phase (setSyncPhase, getSyncStepUp) and the "Sync" button.

#include "Source/Synth/Synth.h"
#include "dsp/LFOSimp_c.h"
#include "dsp/Random_c.h"
#include "dsp/TempoSync.h"
#include "dsp/tests/ModulatorStepper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using L = LFOSimp_c;
using Rig = qdvtest::ModulatorRig<LFOSimp_c>;
using qdvtest::RigStepRate;

class LFO : public ::testing::Test {
protected:
    void SetUp() override { savedBpm = Synth::Bpm; }
    void TearDown() override { Synth::Bpm = savedBpm; }

    // Waveform, "Frequency" in hundredths of a hertz, division.
    static void setup(Rig& r, int waveform, int centiHz, int division = TempoSync::Off, int symmetry = 50) {
        r.set(L::ParaWaveform, waveform);
        r.set(L::ParaFrequency, centiHz);
        r.set(L::ParaDivision, division);
        r.set(L::ParaSymmetry, symmetry);
    }

    // The rate heard in the output: rising passes through 0.5 over `seconds`.
    static double measuredHz(Rig& r, double seconds) {
        const long steps = static_cast<long>(seconds * RigStepRate);
        long first = -1;
        long last = -1;
        int passes = 0;
        float previous = r.stepper.value;
        for (long s = 1; s <= steps; ++s) {
            r.stepper.step();
            if (previous < 0.5f && r.stepper.value >= 0.5f) {
                if (first < 0)
                    first = s;
                last = s;
                ++passes;
            }
            previous = r.stepper.value;
        }
        return passes < 2 ? 0.0 : RigStepRate * (passes - 1) / static_cast<double>(last - first);
    }

    double savedBpm = 120.0;
    Rig rig;
    float& value = rig.stepper.value;
};

// The division sets the rate from the host tempo (BPM / 60 / quarters);
// below 6 BPM, or with the division off, "Frequency" holds.
TEST_F(LFO, RateFollowsFrequencyOrTempo) {
    struct Case {
        double bpm;
        int division;
        int centiHz;
        double hz;
    };
    const Case cases[] = {
        {120.0, 7, 100, 2.0},                        // 1/4 at 120 BPM, whatever "Frequency" says
        {5.0, 7, 300, 3.0},                          // too slow a tempo: "Frequency"
        {6.0, 7, 300, 0.1},                          // the lowest tempo that locks
        {140.0, 10, 100, 140.0 / 30.0},              // 1/8
        {90.0, 2, 100, 90.0 / (60.0 * 2.6666)},      // 1/1T as its stored length
        {120.0, 26, 100, 120.0 / (60.0 * 3.75)},     // 15/16
        {120.0, TempoSync::Off, 50, 0.5},            // off
        {120.0, TempoSync::Off, 3200, 32.0},         // the fastest frequency
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpm << " BPM, division " << c.division << ", " << c.centiHz << " cHz");
        Synth::Bpm = c.bpm;
        Rig r;
        setup(r, L::WaveTriangle, c.centiHz, c.division);
        r.start();
        EXPECT_NEAR(measuredHz(r, std::max(12.0, 12.0 / c.hz)), c.hz, c.hz * 0.002);
    }
}

// Rendered in host blocks of any size (a voice takes ceil(frames / 8) steps
// a block and steps back once the surplus reaches 9 frames), the LFO keeps
// its rate: after 10 s it stands where 55,125 plain steps put it.
TEST_F(LFO, RateHoldsWhateverTheBlockSize) {
    Rig reference;
    setup(reference, L::WaveSine, 130);
    reference.start();
    reference.stepper.run(55125);
    for (const int block : {1, 7, 8, 9, 100, 256}) {
        SCOPED_TRACE(testing::Message() << "blocks of " << block << " frames");
        Rig r;
        setup(r, L::WaveSine, 130);
        r.start();
        long frames = 0;
        while (frames + block <= 441000) {
            r.stepper.renderFrames(block);
            frames += block;
        }
        r.stepper.renderFrames(static_cast<int>(441000 - frames));
        EXPECT_NEAR(r.stepper.stepsTaken, 55125, 1);
        EXPECT_NEAR(r.stepper.value, reference.stepper.value, 0.002f);
    }
}

// Shapes over one period: extremes, and the part of the period spent above
// 0, which "Symmetry" sets for the first (positive) half.
TEST_F(LFO, WaveformsAndSymmetry) {
    struct Case {
        int waveform;
        int symmetry;
        float low, high;
        double positive;  // part of the period above 0
    };
    const Case cases[] = {
        {L::WaveSine, 50, -1.0f, 1.0f, 0.5},      {L::WaveTriangle, 50, -1.0f, 1.0f, 0.5},
        {L::WaveTriangle, 25, -1.0f, 1.0f, 0.25}, {L::WaveTriangle, 80, -1.0f, 1.0f, 0.8},
        {L::WaveSawtooth, 50, -1.0f, 1.0f, 0.5},  {L::WaveSquare, 50, -1.0f, 1.0f, 0.5},
        {L::WaveSquare, 25, -1.0f, 1.0f, 0.25},   {L::WaveSine, 4, -1.0f, 1.0f, 0.04},
    };
    Synth::Bpm = 120.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "waveform " << c.waveform << " symmetry " << c.symmetry);
        Rig r;
        setup(r, c.waveform, 100, TempoSync::Off, c.symmetry);
        r.start();
        const long period = 5512 * 4;  // four periods at 1 Hz (less half a step)
        long above = 0;
        float low = 1.0f;
        float high = -1.0f;
        for (long s = 0; s < period; ++s) {
            r.stepper.step();
            low = std::min(low, r.stepper.value);
            high = std::max(high, r.stepper.value);
            above += r.stepper.value > 1e-4f ? 1 : 0;
        }
        EXPECT_NEAR(low, c.low, 0.01f);
        EXPECT_NEAR(high, c.high, 0.01f);
        EXPECT_NEAR(above / static_cast<double>(period), c.positive, 0.003);
    }
}

// The sawtooth jumps to +1 and falls to -1 over the period; the square holds
// +1 and -1 for half a period each, with nothing in between.
TEST_F(LFO, SawtoothAndSquareJump) {
    setup(rig, L::WaveSawtooth, 100);
    rig.start();
    EXPECT_EQ(value, 1.0f);
    EXPECT_NEAR(rig.stepper.increment, -1.0 / 2756.25, 1e-6);

    Rig square;
    setup(square, L::WaveSquare, 100);
    square.start();
    EXPECT_EQ(square.stepper.value, 1.0f);
    for (long s = 0; s < 11025; ++s) {
        square.stepper.step();
        ASSERT_TRUE(square.stepper.value == 1.0f || square.stepper.value == -1.0f) << "step " << s;
    }
}

// Segment steps carry their fractions: a 1 Hz sine's segments are 551.25,
// 441, 330.75 ... steps, and a hundred periods take 551,250 steps.
TEST_F(LFO, StepCarryKeepsTheAveragePeriod) {
    struct Case {
        int waveform;
        int centiHz;
        double periodSteps;
    };
    const Case cases[] = {{L::WaveSine, 100, 5512.5}, {L::WaveTriangle, 300, 1837.5}, {L::WaveSquare, 700, 787.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "waveform " << c.waveform << " at " << c.centiHz << " cHz");
        Rig r;
        setup(r, c.waveform, c.centiHz);
        r.start();
        // A period begins where the segment index goes back (the square's
        // first segment is a jump, so its periods begin at segment 1).
        std::vector<long> starts;
        int segment = r.mod.getPhase();
        for (long s = 1; starts.size() < 101 && s < 2000000; ++s) {
            r.stepper.step();
            const int now = r.mod.getPhase();
            if (now < segment)
                starts.push_back(s);
            segment = now;
        }
        ASSERT_EQ(starts.size(), 101u);
        EXPECT_NEAR(static_cast<double>(starts.back() - starts.front()), 100 * c.periodSteps, 1.0);
    }
}

// Sample-and-hold at 1 Hz: 8 new values a second, held flat in between, each
// one taken from the LFO's random table.
TEST_F(LFO, SampleAndHoldChangesEightTimesASecond) {
    setup(rig, L::WaveSampleHold, 100);
    rig.start();
    int changes = 0;
    float previous = value;
    for (long s = 0; s < static_cast<long>(10 * RigStepRate); ++s) {
        rig.stepper.step();
        if (value != previous) {
            ++changes;
            const int index = rig.mod.getPhase();
            EXPECT_EQ(value, 2.0f * rig.mod.getRandomByte(index) / 255.0f - 1.0f);
        } else {
            ASSERT_EQ(rig.stepper.increment, 0.0f);
        }
        ASSERT_GE(value, -1.0f);
        ASSERT_LE(value, 1.0f);
        previous = value;
    }
    EXPECT_NEAR(changes, 80, 1);  // two equal bytes in a row would hide a change
}

// Noise ramps from value to value: it arrives at each random value as the
// next is drawn, never jumps, and stays within -1..1.
TEST_F(LFO, NoiseRampsBetweenRandomValues) {
    setup(rig, L::WaveNoise, 200);
    rig.start();
    int arrivals = 0;
    int index = rig.mod.getPhase();
    float previous = value;
    for (long s = 0; s < static_cast<long>(4 * RigStepRate); ++s) {
        rig.stepper.step();
        if (rig.mod.getPhase() != index) {
            // A new value was drawn: the ramp has just reached the old one.
            EXPECT_NEAR(value, 2.0f * rig.mod.getRandomByte(index) / 255.0f - 1.0f, 2e-3f);
            ++arrivals;
            index = rig.mod.getPhase();
        }
        ASSERT_LE(std::fabs(value - previous), 2.0f / 344.0f + 1e-6f);  // at most the whole range per value
        ASSERT_GE(value, -1.0f - 1e-4f);
        ASSERT_LE(value, 1.0f + 1e-4f);
        previous = value;
    }
    EXPECT_NEAR(arrivals, 64, 1);  // 2 Hz, 8 values a period, 4 seconds
}

// Each LFO draws its own random table; the draws spread over the byte range.
TEST_F(LFO, EachInstanceHasItsOwnRandomTable) {
    LFOSimp_c a;
    LFOSimp_c b;
    int same = 0;
    int low = 0;
    int high = 0;
    for (int i = 0; i < L::RandomTableSize; ++i) {
        same += a.getRandomByte(i) == b.getRandomByte(i) ? 1 : 0;
        low += a.getRandomByte(i) < 64 ? 1 : 0;
        high += a.getRandomByte(i) >= 192 ? 1 : 0;
    }
    EXPECT_LT(same, 16);
    EXPECT_GT(low, 32);
    EXPECT_GT(high, 32);
}

// A block of draws taken at once is the bytes of as many single draws, and
// leaves the generator where they would.
TEST(RandomDraws, FilledBytesAreTheSingleDrawsLowBytes) {
    const uint64_t start = Random_c::position();
    uint8_t block[300] = {};
    Random_c::fillBytes(block, 300);
    const uint64_t after = Random_c::position();
    Random_c::rewind(start);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(block[i], Random_c::next() & 0xff) << i;
    EXPECT_EQ(Random_c::position(), after);
}

// setSyncPhase puts the LFO at a point of its period: value, where it goes
// and how many steps the segment still runs.
TEST_F(LFO, SyncPhaseSetsThePointInTheCycle) {
    struct Case {
        int waveform;
        double phase;
        float value;
        float after;   // the value a quarter period later
    };
    const Case cases[] = {
        {L::WaveTriangle, 0.5, 0.0f, -1.0f},   // 0, falling
        {L::WaveTriangle, 0.125, 0.5f, 0.5f},  // rising to 1 and back
        {L::WaveTriangle, 0.0, 0.0f, 1.0f},
        {L::WaveTriangle, 1.0, 0.0f, 1.0f},    // the end is the next start
        {L::WaveTriangle, 1.7, 0.0f, 1.0f},    // clamped to 1
        {L::WaveTriangle, -0.3, 0.0f, 1.0f},   // clamped to 0
        {L::WaveSine, 0.25, 1.0f, 0.0f},
        {L::WaveSawtooth, 0.25, 0.5f, 0.0f},
        {L::WaveSquare, 0.75, -1.0f, 1.0f},
        {L::WaveSquare, 0.1, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "waveform " << c.waveform << " at " << c.phase);
        Rig r;
        setup(r, c.waveform, 100);
        r.start();
        r.mod.setSyncPhase(c.phase);
        EXPECT_NEAR(r.stepper.value, c.value, 1e-4f);
        r.stepper.run(static_cast<long>(RigStepRate / 4));
        EXPECT_NEAR(r.stepper.value, c.after, 0.01f);
    }
}

TEST_F(LFO, SyncPhaseLeavesTheRestOfTheSegment) {
    setup(rig, L::WaveTriangle, 100);
    rig.start();
    rig.mod.setSyncPhase(0.125);
    EXPECT_EQ(rig.mod.getPhase(), 0);
    EXPECT_EQ(rig.stepper.counter, 689);  // half of 1378.125 steps
    EXPECT_NEAR(rig.stepper.increment, 0.5 / 689, 1e-7);

    rig.mod.setSyncPhase(0.5);
    EXPECT_EQ(rig.stepper.value, 0.0f);
    rig.stepper.step();
    EXPECT_LT(rig.stepper.increment, 0.0f);  // falling towards -1
}

// Noise and sample-and-hold stand between two table values: sample-and-hold
// on the next one, noise on the straight line between them.
TEST_F(LFO, SyncPhaseOfRandomWaveforms) {
    for (const int w : {L::WaveNoise, L::WaveSampleHold}) {
        SCOPED_TRACE(testing::Message() << "waveform " << w);
        Rig r;
        setup(r, w, 100);
        r.start();
        const auto level = [&](int i) { return 2.0f * r.mod.getRandomByte(i) / 255.0f - 1.0f; };
        r.mod.setSyncPhase((40.0 + 0.25) / 256.0);
        EXPECT_EQ(r.mod.getPhase(), 41);
        const float expected = w == L::WaveNoise ? level(40) + (level(41) - level(40)) * 0.25f : level(41);
        EXPECT_NEAR(r.stepper.value, expected, 1e-4f);
        EXPECT_EQ(r.stepper.counter, static_cast<int>(RigStepRate * 0.125 * 0.75));
        r.stepper.run(r.stepper.counter);  // reaches the next value as it is drawn
        EXPECT_EQ(r.mod.getPhase(), 42);
    }
}

// How far a running phase moves per step: the rate over the step rate, for
// the random waveforms per 256-value table; the division applies at any
// tempo, so a tempo of 0 stops it.
TEST_F(LFO, SyncStepUp) {
    struct Case {
        double bpm;
        int waveform;
        int centiHz;
        int division;
        double stepUp;
    };
    const Case cases[] = {
        {120.0, L::WaveSine, 100, TempoSync::Off, 1.0 / RigStepRate},
        {120.0, L::WaveTriangle, 100, 7, 2.0 / RigStepRate},
        {3.0, L::WaveTriangle, 100, 4, 3.0 / 60.0 / 2.0 / RigStepRate},  // below 6 BPM still locked
        {0.0, L::WaveTriangle, 100, 7, 0.0},
        {120.0, L::WaveNoise, 400, TempoSync::Off, 4.0 * 8.0 / 256.0 / RigStepRate},
        {120.0, L::WaveSampleHold, 100, 13, 8.0 * 8.0 / 256.0 / RigStepRate},  // 1/16 at 120: 8 Hz
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpm << " BPM waveform " << c.waveform);
        Synth::Bpm = c.bpm;
        setup(rig, c.waveform, c.centiHz, c.division);
        EXPECT_NEAR(rig.mod.getSyncStepUp(0), c.stepUp, c.stepUp * 1e-5 + 1e-15);
    }
    EXPECT_EQ(rig.mod.getSyncStepUp(1000), 0.0);  // no such row
    LFOSimp_c bare;
    EXPECT_EQ(bare.getSyncStepUp(0), 0.0);
}

// "Sync" acts as a button that clears the tempo lock.
TEST_F(LFO, SyncSwitchClearsTheDivision) {
    rig.set(L::ParaDivision, 7, 2);
    rig.mod.setParaOn(2, L::ParaSync, false);
    EXPECT_EQ(rig.mod.getParaVal(2, L::ParaDivision), TempoSync::Off);
    EXPECT_TRUE(rig.mod.getParaOn(2, L::ParaSync));

    rig.set(L::ParaDivision, 9, 1);
    rig.mod.getParaPtr(1, L::ParaSync)->setSwOn(false);
    rig.mod.postprocessParaChange(1, -1);  // all parameters of the row changed
    EXPECT_EQ(rig.mod.getParaVal(1, L::ParaDivision), TempoSync::Off);

    rig.set(L::ParaDivision, 9, 3);
    rig.set(L::ParaFrequency, 250, 3);  // another parameter: the lock stays
    EXPECT_EQ(rig.mod.getParaVal(3, L::ParaDivision), 9);
}

// A reused voice keeps its LFO where it stands; a kept note start changes
// nothing; without a parameter row or binding the LFO stays still.
TEST_F(LFO, NoteStartForms) {
    setup(rig, L::WaveTriangle, 100);
    rig.start();
    rig.stepper.run(500);
    const float v = value;
    const int counter = rig.stepper.counter;
    rig.start(0, true, false);
    EXPECT_EQ(value, v);
    EXPECT_EQ(rig.stepper.counter, counter);
    rig.start(0, false, true);
    EXPECT_EQ(value, 0.0f);  // stored value 0 written back

    LFOSimp_c unbound;
    ParaSet_c* shared = nullptr;
    unbound.getParaSetPtr(&shared, 1);
    unbound.setSampleRate(qdvtest::RigSampleRate);
    unbound.prepProc(0, Note_c(60, 100), false, false);
    unbound.goNextPhase();
    unbound.setSyncPhase(0.5);

    LFOSimp_c bare;
    qdvtest::ModulatorStepper stepper(bare);
    bare.setSampleRate(qdvtest::RigSampleRate);
    bare.prepProc(0, Note_c(60, 100), false, false);
    bare.setSyncPhase(0.5);
    stepper.run(1000);
    EXPECT_EQ(stepper.value, 0.0f);
    EXPECT_EQ(stepper.counter, Modulator_c::NeverSteps - 1000);
}

// A quick fade-out takes the LFO to 0 in 5 ms; after it the wave starts a
// new period from 0.
TEST_F(LFO, QuickFadeThenANewPeriod) {
    setup(rig, L::WaveTriangle, 100);
    rig.start();
    rig.stepper.run(1000);
    rig.mod.quickFadeOut();
    rig.stepper.run(27);
    EXPECT_NEAR(value, 0.0f, 0.05f);
    rig.stepper.run(1);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(rig.mod.getPhase(), 0);
    EXPECT_GT(rig.stepper.increment, 0.0f);
}

TEST(LFOParameters, NamesRangesAndDefaults) {
    Rig rig;
    struct Case {
        int index;
        const char* name;
        const char* unit;
        int low, high, def;
    };
    const Case cases[] = {
        {L::ParaVersion, "Version", "", 200, 9900, 200},
        {L::ParaOn, "S0 On/Off", "", 0, 1, 1},
        {L::ParaWaveform, "Waveform", "", 0, 5, 1},
        {L::ParaFrequency, "Frequency", "Hz", 1, 3200, 100},
        {L::ParaSync, "Sync", "", 0, 1, 1},
        {L::ParaDivision, "Frequency", "Notes", -13, 26, -13},
        {L::ParaUnused6, "Unused", "", 0, 96, 0},
        {L::ParaReserve7, "Reserve", "", 0, 1, 0},
        {L::ParaReserve8, "Reserve", "", 0, 1, 0},
        {L::ParaUnused9, "Unused", "", 0, 1, 0},
        {L::ParaSymmetry, "Symmetry", "%", 4, 96, 50},
    };
    EXPECT_EQ(rig.mod.getChunkId(), 0x4D4C3032);  // "ML02"
    for (const Case& c : cases) {
        Parameter_c* p = rig.mod.getParaPtr(0, c.index);
        ASSERT_NE(p, nullptr);
        char text[ParaSet_c::NameBufferSize];
        p->getName(text, sizeof text);
        EXPECT_STREQ(text, c.name);
        p->getUnit(text, sizeof text);
        EXPECT_STREQ(text, c.unit) << c.name;
        EXPECT_EQ(p->getLowValue(), c.low) << c.name;
        EXPECT_EQ(p->getHighValue(), c.high) << c.name;
        EXPECT_EQ(p->getVal(), c.def) << c.name;
    }
    struct Shown {
        int index, stored;
        const char* name;
    };
    const Shown shown[] = {{L::ParaWaveform, 5, "Sam&Ho"}, {L::ParaWaveform, 0, "Sine  "},
                           {L::ParaDivision, -13, "Off  "}, {L::ParaDivision, 7, " 1/4 "},
                           {L::ParaDivision, 26, "15/16"}};
    for (const Shown& s : shown) {
        Parameter_c* p = rig.mod.getParaPtr(0, s.index);
        p->setVal(s.stored);
        char name[Parameter_c::EnuBufferSize];
        p->getEnuVal(name);
        EXPECT_STREQ(name, s.name);
    }
}

} // namespace
