// Instrument controllers: control changes, the 64-sample glide of the
// continuous controllers, the sustain pedal, mono mode with last-note
// priority, the registered pitch-bend range, the sixteenth grid and the
// sync phases.

#include "Source/Synth/tests/NoteTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace notetest;
using synthtest::FakeHost;

namespace {

// Each test gets a started NoteEngine and drives instrument 0 by handing raw MIDI bytes straight
// to its processMidi, so the channel in a message is only data for the instrument and is not a
// routing choice.
struct Controllers : ::testing::Test {
    FakeHost host;
    NoteEngine engine;
    Instrument_c* ins = nullptr;
    void SetUp() override {
        host.canDo["supplyIdle"] = 1;
        engine.start();
        ins = engine.ins(0);
        // Only instrument 0 listens on channel 0, the others elsewhere.
        for (int i = 1; i < 4; ++i)
            engine.setPara(i, SynGloIns_c::pInsChIdx, 9);
    }
    // Builds a three-byte control change whose status is 0xB0 plus the channel; for example,
    // channel 5 gives 0xB5.
    void cc(int controller, int value, int channel = 0) {
        const uint8_t bytes[3] = {static_cast<uint8_t>(0xB0 + channel), static_cast<uint8_t>(controller),
                                  static_cast<uint8_t>(value)};
        ins->processMidi(bytes, true);
    }
    // Note-on status is 0x90 plus the channel, followed by key and velocity.
    void noteOn(int key, int velocity = 100, int channel = 0) {
        const uint8_t bytes[3] = {static_cast<uint8_t>(0x90 + channel), static_cast<uint8_t>(key),
                                  static_cast<uint8_t>(velocity)};
        ins->processMidi(bytes, true);
    }
    // Note-off status is 0x80 plus the channel, with release velocity 0.
    void noteOff(int key, int channel = 0) {
        const uint8_t bytes[3] = {static_cast<uint8_t>(0x80 + channel), static_cast<uint8_t>(key), 0};
        ins->processMidi(bytes, true);
    }
    // Keeps only the keys of the logged events of one kind, in the order engine.take returns them;
    // tests clear engine.log first when only later events should count.
    std::vector<int> keys(ToneEvent::Kind kind) {
        std::vector<int> out;
        for (const ToneEvent& e : engine.take(kind))
            out.push_back(e.key);
        return out;
    }
    // Keys of the voices of instrument 0 that are held now.
    std::vector<int> held() {
        std::vector<int> out;
        // Walks every voice in index order; isOn fills owner and key, and voices of other
        // instruments are skipped.
        for (int v = 0; v < engine.getVoiceCount(); ++v) {
            int owner = -1, key = -1;
            if (engine.getNoteTable()->isOn(v, &owner, &key) && owner == 0)
                out.push_back(key);
        }
        return out;
    }
};

// ---------------------------------------------------------------------------
// Control changes

TEST_F(Controllers, DirectlySetControllers) {
    // Pan maps 0 to -1 and 127 to +1, and 64 must land exactly on 0.0 under exact float
    // comparison.
    cc(10, 64);
    EXPECT_EQ(ins->getPan(), 0.0f) << "pan 64 is exactly the centre";
    cc(10, 0);
    EXPECT_EQ(ins->getPan(), -1.0f);
    cc(10, 127);
    EXPECT_EQ(ins->getPan(), 1.0f);
    // Volume reads 127 as 0 and 0 as -1. Controllers 16 to 19 feed general-purpose slots 0 to 3,
    // each mapping 0..127 to -1..+1.
    cc(7, 127);
    EXPECT_EQ(ins->getVolume(), 0.0f);
    cc(7, 0);
    EXPECT_EQ(ins->getVolume(), -1.0f);
    for (int k = 0; k < 4; ++k) {
        cc(16 + k, 127);
        EXPECT_EQ(ins->getGeneralPurpose(k), 1.0f) << k;
        cc(16 + k, 0);
        EXPECT_EQ(ins->getGeneralPurpose(k), -1.0f) << k;
    }
}

TEST_F(Controllers, TheModulationWheelIsEchoedToTheEditorSide) {
    // The wheel is sent on channel 5 with value 100, so the target becomes 100/127 ≈ 0.787.
    cc(1, 100, 5);
    EXPECT_FLOAT_EQ(ins->getModWheelTarget(), 100.0f / 127.0f);
    HoldData_c record;
    bool found = false;
    // Drains the whole ring to the editor; each ModWheel record overwrites found, so the last one
    // decides.
    while (engine.getRingToGUI().unholdEvent(&record))
        if (record.code == EditorCmd::ModWheel)
            found = record.instrument == 5 && record.value == 100;
    EXPECT_TRUE(found) << "the modulation wheel with the channel and the value";

    // Turning reception off zeroes the target at once, and later wheel messages leave it at 0.
    ins->setFlagReceiveMW(false);
    EXPECT_EQ(ins->getModWheelTarget(), 0.0f);
    cc(1, 50);
    EXPECT_EQ(ins->getModWheelTarget(), 0.0f) << "the wheel is not received";
}

// Wheel, expression, pitch bend and channel pressure are first moved off their resting values, so
// controller 121 has something to reset.
TEST_F(Controllers, ResetAllControllers) {
    cc(1, 127);
    cc(11, 0);
    // LSB 0 and MSB 0 make the lowest 14-bit bend value.
    const uint8_t bend[3] = {0xE0, 0, 0};
    ins->processMidi(bend, true);
    const uint8_t pressure[3] = {0xD0, 90, 0};
    ins->processMidi(pressure, true);
    EXPECT_FLOAT_EQ(ins->getAftertouch(), 90.0f / 127.0f);
    // After the reset, expression is back at 1 in both its target and its current value, not only
    // the target.
    cc(121, 0);
    EXPECT_EQ(ins->getModWheelTarget(), 0.0f);
    EXPECT_EQ(ins->getPitchBendTarget(), 0.0f);
    EXPECT_EQ(ins->getAftertouch(), 0.0f);
    EXPECT_EQ(ins->getExpressionTarget(), 1.0f);
    EXPECT_EQ(ins->getExpression(), 1.0f);
}

// The voice indexes assume the notes take voices 0, 1 and 2 in the order they are struck.
TEST_F(Controllers, AftertouchReachesTheSoundingVoices) {
    noteOn(60);
    noteOn(62);
    const uint8_t pressure[3] = {0xD0, 64, 0};
    ins->processMidi(pressure, true);
    EXPECT_FLOAT_EQ(engine.tone(0)->getAftertouch(), 64.0f / 127.0f);
    EXPECT_FLOAT_EQ(engine.tone(1)->getAftertouch(), 64.0f / 127.0f);
    // Polyphonic pressure 127 on key 62 adds 1.0 to that voice only, giving 1 + 64/127 ≈ 1.504,
    // while voice 0 keeps the channel pressure alone.
    const uint8_t poly[3] = {0xA0, 62, 127};
    ins->processMidi(poly, true);
    EXPECT_FLOAT_EQ(engine.tone(1)->getAftertouch(), 1.0f + 64.0f / 127.0f) << "channel plus key pressure";
    EXPECT_FLOAT_EQ(engine.tone(0)->getAftertouch(), 64.0f / 127.0f);
    noteOn(64);
    EXPECT_FLOAT_EQ(engine.tone(2)->getAftertouch(), 64.0f / 127.0f) << "a new voice starts at the pressure";

    // Switching pressure reception off zeroes the value but keeps the target, which comes back
    // when reception is turned on again.
    ins->setFlagReceiveAT(false);
    EXPECT_EQ(ins->getAftertouch(), 0.0f);
    ins->setFlagReceiveAT(true);
    EXPECT_FLOAT_EQ(ins->getAftertouch(), 64.0f / 127.0f) << "back to the target";
}

// ---------------------------------------------------------------------------
// Smoothing

TEST_F(Controllers, TheWheelGlidesInSixtyFourSampleSteps) {
    // Each 64-sample step moves the value by a = 1400/44100 ≈ 0.0317 of the distance left, so
    // after n steps from 0 toward 1 the value is 1-(1-a)^n: 0.0317, then about 0.0625.
    const double a = 1400.0 / 44100.0;
    noteOn(60);  // keeps the instrument rendering
    cc(1, 127);
    double want = 0.0;
    for (int block = 1; block <= 4; ++block) {
        ins->processAll(64);
        want = want + (1.0 - want) * a;
        EXPECT_NEAR(ins->getModWheel(), want, 1e-5) << "after " << 64 * block << " samples";
    }
    EXPECT_NEAR(a, 0.0317, 1e-4);
    // A longer block glides the same way, one step per 64 samples.
    ins->processAll(256);
    for (int s = 0; s < 4; ++s)
        want = want + (1.0 - want) * a;
    EXPECT_NEAR(ins->getModWheel(), want, 1e-5);
}

// Breath is controller 2. After one 256-sample block the instrument reads four steps, 1-(1-a)^4 ≈
// 0.121.
TEST_F(Controllers, VoicesStepTheControllersEverySixtyFourSamples) {
    noteOn(60);
    cc(2, 127);  // breath
    // Inside a 256-sample block the voice moves the values step by step;
    // after the block the instrument holds the fourth step.
    ins->processAll(256);
    double want = 0.0;
    for (int s = 0; s < 4; ++s)
        want = want + (1.0 - want) * (1400.0 / 44100.0);
    EXPECT_NEAR(ins->getBreath(), want, 1e-5);
}

// Steps made while the controllers rest are made again for a longer block
// (which needs more of them) and when a target moves.
TEST_F(Controllers, StepsMadeAtRestFollowALongerBlockAndAMovedTarget) {
    const double a = 1400.0 / 44100.0;
    // Sixteenths far apart: no block here is cut at one, so each 64-sample
    // block is one step.
    ins->setResolution16th(16.0);
    noteOn(60);
    cc(1, 127);
    ins->processAll(256);  // four steps of the glide
    float rest = -1.0f;
    // rest starts at -1, so the loop always runs at least once. It stops when a whole block leaves
    // the float value unchanged, meaning the glide has reached its fixed point; the limit of 2000
    // blocks bounds the wait.
    for (int block = 0; block < 2000 && ins->getModWheel() != rest; ++block) {
        rest = ins->getModWheel();
        ins->processAll(64);  // one step at a time until the wheel stands still
    }
    ASSERT_EQ(ins->getModWheel(), rest);
    EXPECT_NEAR(rest, 1.0f, 1e-4f);
    ins->processAll(256);
    EXPECT_EQ(ins->getModWheel(), rest) << "the four steps of a longer block all stand at rest";
    // From rest toward 0, a single step gives rest + (0-rest)·a = rest·(1-a).
    cc(1, 0);
    ins->processAll(64);
    EXPECT_NEAR(ins->getModWheel(), rest * (1.0 - a), 1e-5) << "a moved target glides at once";
}

// A voice that reads nothing counts the controller steps rather than
// taking them; the next reader, the next voice's start and the block's end
// take them at once, to the values the steps one by one give.
TEST_F(Controllers, StepsCountedForALaterReaderGiveTheValuesOfStepsTaken) {
    // Instrument 1 listens on channel 9 (set in SetUp), so each instrument gets the same moves on
    // its own channel: wheel 127, breath 40, expression 0, and a bend with LSB 0x10 and MSB 0x60.
    Instrument_c* twin = engine.ins(1);
    for (Instrument_c* i : {ins, twin}) {
        const int channel = i == ins ? 0 : 9;
        const uint8_t moves[][3] = {{static_cast<uint8_t>(0xB0 + channel), 1, 127},
                                    {static_cast<uint8_t>(0xB0 + channel), 2, 40},
                                    {static_cast<uint8_t>(0xB0 + channel), 11, 0},
                                    {static_cast<uint8_t>(0xE0 + channel), 0x10, 0x60}};
        for (const auto& bytes : moves)
            i->processMidi(bytes, true);
    }
    // Exact float equality: counting steps and settling them later must reproduce the step-by-step
    // values bit for bit.
    auto same = [&](const char* when) {
        EXPECT_EQ(ins->getPitchBend(), twin->getPitchBend()) << when;
        EXPECT_EQ(ins->getModWheel(), twin->getModWheel()) << when;
        EXPECT_EQ(ins->getBreath(), twin->getBreath()) << when;
        EXPECT_EQ(ins->getFoot(), twin->getFoot()) << when;
        EXPECT_EQ(ins->getExpression(), twin->getExpression()) << when;
    };
    // Blocks of one to five steps; a voice's steps beyond the block's stay
    // on its last.
    for (int frames : {64, 200, 320}) {
        for (int steps : {0, 1, 2, 3, 6}) {
            SCOPED_TRACE(std::to_string(frames) + " frames, " + std::to_string(steps) + " steps");
            // The state carries over from one pass to the next, so the two instruments must stay
            // equal across every combination of frames and steps, not only from a fresh start.
            ins->prepareMIDICCValues(frames);
            twin->prepareMIDICCValues(frames);
            // The first voice reads nothing: the twin counts its steps.
            ins->startMIDICCValues();
            twin->startMIDICCValues();
            // ins takes each step with updateMIDICCValues, while twin only counts them with
            // stepMIDICCValues.
            for (int k = 0; k < steps; ++k) {
                ins->updateMIDICCValues();
                twin->stepMIDICCValues();
            }
            // settleMIDICCValues stands for a later reader catching up on the counted steps before
            // the values are compared.
            twin->settleMIDICCValues();
            same("a reader after the first voice");
            // More steps no reader sees: the second voice starts where they
            // left the values.
            for (int k = 0; k < steps; ++k) {
                ins->updateMIDICCValues();
                twin->stepMIDICCValues();
            }
            ins->startMIDICCValues();
            twin->startMIDICCValues();
            same("the second voice's start");
            ins->updateMIDICCValues();
            twin->stepMIDICCValues();
            // Both instruments close the block the same way; the comparison after it checks the
            // block-end values.
            ins->syncMIDICCValues();
            twin->syncMIDICCValues();
            same("the block's end");
        }
    }
    // Guards against the comparisons passing only because nothing ever moved from zero.
    EXPECT_NE(ins->getModWheel(), 0.0f) << "the wheel glided";
}

// After an empty 64-sample block the instrument is inactive, so the messages below change only the
// targets.
TEST_F(Controllers, ANoteOnASilentInstrumentStartsAtTheTargets) {
    ins->processAll(64);
    ASSERT_FALSE(ins->isInsActive());
    cc(1, 127);
    // LSB 0x7F and MSB 0x7F give the highest 14-bit bend value, which reads as +1.
    const uint8_t bend[3] = {0xE0, 0x7F, 0x7F};
    ins->processMidi(bend, true);
    cc(11, 0);
    // The note-on makes the current values jump to the targets (wheel 1, bend 1, expression 0)
    // instead of gliding there.
    noteOn(60);
    EXPECT_EQ(ins->getModWheel(), 1.0f);
    EXPECT_FLOAT_EQ(ins->getPitchBend(), 1.0f);
    EXPECT_EQ(ins->getExpression(), 0.0f);
}

// ---------------------------------------------------------------------------
// Sustain

TEST_F(Controllers, ThePedalHoldsReleasedNotesUntilItGoesUp) {
    // The pedal is kept per channel, so note 67 on channel 1 is released while notes 60 and 64 on
    // channel 0 are kept.
    cc(64, 127);
    EXPECT_TRUE(ins->isPedalDown(0));
    noteOn(60);
    noteOn(64);
    noteOn(67, 100, 1);
    noteOff(60);
    noteOff(64);
    noteOff(67, 1);
    EXPECT_EQ(keys(ToneEvent::Release), (std::vector<int>{67})) << "the pedal of channel 1 is up";
    EXPECT_EQ(ins->getSustainedCount(), 2);
    engine.log.clear();
    // Together with 32 counting as down in the next test, this places the threshold between 31 and
    // 32.
    cc(64, 31);  // 31 and below count as up
    EXPECT_EQ(keys(ToneEvent::Release), (std::vector<int>{60, 64})) << "released in the order they were kept";
    EXPECT_EQ(ins->getSustainedCount(), 0);
}

TEST_F(Controllers, AFullPedalStoreReleasesAtOnce) {
    // 32 is the lowest value that counts as down.
    cc(64, 32);
    for (int k = 0; k < 17; ++k)
        noteOn(40 + k);
    engine.log.clear();
    for (int k = 0; k < 17; ++k)
        noteOff(40 + k);
    EXPECT_EQ(ins->getSustainedCount(), 16) << "room for twice the eight voices";
    EXPECT_EQ(keys(ToneEvent::Release).size(), 1u) << "the 17th note is released at once";
}

TEST_F(Controllers, SwitchingTheSustainPedalOffLiftsIt) {
    cc(64, 127);
    noteOn(60);
    noteOff(60);
    EXPECT_TRUE(keys(ToneEvent::Release).empty());
    // Switching pedal reception off releases the kept note at once and lifts the pedal.
    ins->setFlagReceiveSP(false);
    EXPECT_EQ(keys(ToneEvent::Release), (std::vector<int>{60}));
    EXPECT_FALSE(ins->isPedalDown(0));
    cc(64, 127);
    EXPECT_FALSE(ins->isPedalDown(0)) << "the pedal is not received";
}

// ---------------------------------------------------------------------------
// Mono mode

TEST_F(Controllers, MonoModeBringsBackTheNewestHeldNote) {
    // A voice limit of 1 turns mono mode on.
    ins->setVoiceLimit(1);
    ASSERT_TRUE(ins->getFlagMonoMode());
    // Note 60 on channel 5 with velocity 90 is stored when 64 takes the single voice; releasing 64
    // restarts 60 as one Start event carrying those values.
    noteOn(60, 90, 5);
    noteOn(64, 100);
    EXPECT_EQ(held(), (std::vector<int>{64}));
    engine.log.clear();
    noteOff(64);
    EXPECT_EQ(held(), (std::vector<int>{60})) << "60 sounds again";
    const auto starts = engine.take(ToneEvent::Start);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].velocity, 90) << "with its own velocity";
    EXPECT_EQ(starts[0].channel, 5) << "and its own channel";

    // Releasing 60 while 67 sounds only drops it from the store, so no Start is logged.
    noteOn(67);
    engine.log.clear();
    noteOff(60);
    EXPECT_EQ(held(), (std::vector<int>{67})) << "releasing an older note leaves the newest sounding";
    EXPECT_TRUE(engine.take(ToneEvent::Start).empty());
    noteOff(67);
    EXPECT_TRUE(held().empty()) << "nothing left to come back";
}

TEST_F(Controllers, MonoLegatoVelocityAndClearing) {
    ins->setVoiceLimit(1);
    noteOn(64, 50);
    noteOn(62, 70);
    // With 64 at velocity 50 and 62 at velocity 70 held, the lower key 62 decides and gives 70.
    EXPECT_EQ(ins->getLegatoVelocity(NoteC_c(70, 30, 0)), 70) << "the lowest held note's velocity";
    // Once 62 is cleared, only 64 remains, so 50 is returned.
    ins->clearMonoNoteOff(NoteC_c(62, 0, 0));
    EXPECT_EQ(ins->getLegatoVelocity(NoteC_c(70, 30, 0)), 50);
    // With mono off and the store emptied, the call falls back to the 30 of the note asked about.
    ins->setVoiceLimit(2);
    EXPECT_FALSE(ins->getFlagMonoMode());
    EXPECT_EQ(ins->getLegatoVelocity(NoteC_c(70, 30, 0)), 30) << "a new limit clears the bookkeeping";
}

TEST_F(Controllers, AllNotesOffClearsTheMonoNotesItReleases) {
    ins->setVoiceLimit(1);
    noteOn(60);
    // AllNotesOff releases 60 and also removes it from the mono store, so releasing 67 has nothing
    // to restore.
    engine.AllNotesOff();
    noteOn(67);
    engine.log.clear();
    noteOff(67);
    EXPECT_TRUE(engine.take(ToneEvent::Start).empty()) << "60 was released: nothing comes back";
}

// ---------------------------------------------------------------------------
// Registered parameter: pitch-bend range

TEST_F(Controllers, RegisteredParameterZeroSetsThePitchBendRange) {
    struct Case {
        bool noteBetween;
        int value;
    };
    // Both bend values are reset to 2 on each pass, and the selection of parameter 0 (controller
    // 101 = 0, 100 = 0) is made again. The second case shows that a note-on between the selection
    // and the data entry does not cancel the selection.
    for (const Case c : {Case{false, 12}, Case{true, 7}}) {
        engine.setPara(0, kBendUp, 2);
        engine.setPara(0, kBendDown, 2);
        cc(101, 0);
        cc(100, 0);
        if (c.noteBetween)
            noteOn(60);
        cc(6, c.value);
        EXPECT_EQ(engine.para(0, kBendUp), c.value) << "note between: " << c.noteBetween;
        // The down range reads -1, called "link" in the failure message, after data entry sets the
        // up range.
        EXPECT_EQ(engine.para(0, kBendDown), -1) << "\"link\"";
    }
}

// Data entry counts only after both controller 101 and controller 100 have selected 0.
TEST_F(Controllers, DataEntryWithoutACompleteSelectionOrForAnotherNumberIsIgnored) {
    engine.setPara(0, kBendUp, 2);
    cc(101, 0);
    cc(6, 12);
    EXPECT_EQ(engine.para(0, kBendUp), 2) << "half a selection";
    cc(100, 1);
    cc(6, 12);
    EXPECT_EQ(engine.para(0, kBendUp), 2) << "parameter 1 is not the pitch-bend range";
    cc(101, 0);
    cc(100, 0);
    cc(6, 5);
    EXPECT_EQ(engine.para(0, kBendUp), 5);
}

// ---------------------------------------------------------------------------
// Sixteenth grid and sync phases

TEST(TempoGrid, SixteenthsAt120BpmCutTheBlock) {
    FakeHost host;
    synthtest::TestEngine engine;
    engine.setSampleRate(44100.0f);
    engine.setBlockSize(512);
    engine.resume();
    synthtest::RecordingInstrument* ins = engine.ins(0);
    // At 120 beats per minute a sixteenth is 44100·60/120/4 = 5512.5 samples.
    EXPECT_DOUBLE_EQ(ins->getSamplesPer16th(), 5512.5);
    ins->offerSync(0.0);  // 2 samples into a sixteenth
    ins->clearRecords();
    int position = 0;
    std::vector<int> ends;
    // Renders 512-sample blocks until 11600 samples are covered; subBlocks holds the lengths of
    // the stretches each block was cut into, turned here into running end positions.
    while (position < 11600) {
        ins->processAll(512);
        for (int n : ins->subBlocks) {
            position += n;
            ends.push_back(position);
        }
        // Cleared after each block so that no stretch is counted twice.
        ins->subBlocks.clear();
    }
    // The counter reaches a boundary every 5512.5 samples; the stretch that
    // crosses it ends on the first sample past it.
    const double per = 5512.5;
    double counter = 2.0;
    int boundaries = 0;
    // Traced: the counter starts at 2 and first exceeds 5512.5 at sample 5511 (2+5511 = 5513),
    // leaving 0.5. It exceeds 5512.5 again when 0.5+k > 5512.5, at k = 5513, so at sample 11024.
    // That makes two boundaries within 11600.
    for (int p = 1; p <= 11600; ++p) {
        counter += 1.0;
        if (counter > per) {
            EXPECT_TRUE(std::find(ends.begin(), ends.end(), p) != ends.end()) << "a stretch ends at " << p;
            counter -= per;
            ++boundaries;
        }
    }
    EXPECT_EQ(boundaries, 2);
    EXPECT_EQ(ins->sixteenths, 2);
}

TEST(TempoGrid, SyncPhasesRunFreelyAndResumeZeroesThem) {
    FakeHost host;
    NoteEngine engine;
    engine.start();
    Instrument_c* ins = engine.ins(0);
    // Slot 0 advances by 0.001 per sample.
    ins->setSyncStepUp(0, 0.001);
    ins->setSyncStepUp(9, 1.0);  // ignored
    engine.noteOn(0, NoteC_c(60, 100, 0), NoteC_c(60, 100, 0));
    // The note and the active mark make processAll run the sync phases.
    ins->markInsActive();
    ins->processAll(256);
    // 256 samples × 0.001 = 0.256.
    EXPECT_NEAR(ins->getSyncPhase(0), 0.256, 1e-12);
    ins->processAll(1000);
    // 0.256 + 1000 × 0.001 = 1.256, which wraps back to 0.256.
    EXPECT_NEAR(ins->getSyncPhase(0), 0.256, 1e-9) << "wrapped back under 1";
    // resume zeroes the phase.
    ins->resume();
    EXPECT_EQ(ins->getSyncPhase(0), 0.0);
}

} // namespace
