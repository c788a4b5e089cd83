// The engine's controller intake and output: assigned controllers write
// their entries (absolutely or in steps), NRPNs step programs and banks,
// learning through touched entries, and values sent back to the host.

#include "Source/Synth/tests/DirectoryTestSupport.h"
#include "base/ScriptedResponder_c.h"

#include <gtest/gtest.h>

#include <vector>

using dirtest::DirEngine;

namespace {

int64_t gNow = 1000;
int64_t fakeClock() { return gNow; }

// The directory test engine recording what it sends to the host.
class ControllerEngine : public DirEngine {
public:
    void sendParameterCCCore(int channel, int controller, int value) override {
        sent.push_back({channel, controller, value});
    }
    bool isInvMIDICC(int entry) override { return entry == invertedEntry; }
    // The framework's own output (the test engine below records instead).
    void sendParameterCC() override { Synth::sendParameterCC(); }
    void sendParameterCC(int set, int entry) override { Synth::sendParameterCC(set, entry); }
    std::vector<std::vector<int>> sent;
    int invertedEntry = -1;
};

class MidiControllers : public testing::Test {
protected:
    void SetUp() override {
        engine.openWithDirectory();
        engine.recordCalls = false;
        engine.getECS().setClock(&fakeClock);
    }
    void assign(int slot, int number, int entry, int instrument, int channel = 0) {
        CCAss_c a;
        a.number = number;
        a.editId = entry;
        a.instrument = instrument;
        a.channel = channel;
        a.mode = ECS2_c::SlotModeNormal;
        engine.getECS().Cache2Para(slot, a);
    }
    void cc(int channel, int controller, int value) {
        const uint8_t bytes[3] = {static_cast<uint8_t>(0xB0 + channel), static_cast<uint8_t>(controller),
                                  static_cast<uint8_t>(value)};
        engine.processMidiCC(bytes);
    }
    std::vector<HoldData_c> editorRecords() {
        std::vector<HoldData_c> out;
        HoldData_c r;
        while (engine.getRingToGUI().unholdEvent(&r))
            out.push_back(r);
        return out;
    }

    synthtest::FakeHost host;
    ScriptedResponder_c script;
    ScopedResponder_c useScript{script};
    ControllerEngine engine;
};

TEST_F(MidiControllers, AbsoluteControllerWritesItsEntryInTheAssignedSet) {
    assign(0, 20, dirtest::kFixed2, 2);
    assign(1, 20, dirtest::kPadValue, 3);
    cc(0, 20, 64);
    EXPECT_EQ(engine.value(2, 2), 500);
    EXPECT_EQ(engine.value(3, 1), 500) << "an entry of the edited instrument writes the assignment's instrument";
    EXPECT_EQ(engine.value(0, 1), 10) << "the edited instrument is not touched";
    cc(1, 20, 127);
    EXPECT_EQ(engine.value(2, 2), 500) << "another channel";
}

TEST_F(MidiControllers, UnresolvedAssignmentDoesNotStopTheOthers) {
    assign(0, 20, dirtest::kUnset, 0);
    assign(1, 20, dirtest::kFixed2, 2);
    cc(0, 20, 127);
    EXPECT_EQ(engine.value(2, 2), 1000);
}

TEST_F(MidiControllers, RelativeControllersStepAtLeastOneOfTheirValues) {
    struct Case {
        const char* what;
        int high, start, controller;
        int expected;
    };
    const Case cases[] = {
        {"11 values: one step up", 10, 0, 96, 1},
        {"11 values: one step down", 10, 5, 97, 4},
        {"11 values: stays at the top", 10, 10, 96, 10},
        {"1001 values: the step of 512 values", 1000, 0, 96, 2},
        {"10001 values: the step of 512 values", 10000, 0, 96, 19},
        {"10001 values: down from the top", 10000, 10000, 97, 9980},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine.pads[0].setParaHiVal(2, 2, c.high);
        engine.setValue(2, 2, c.start);
        assign(0, 7, dirtest::kFixed2, 2);
        gNow += 5000;
        cc(0, c.controller, 7);
        EXPECT_EQ(engine.value(2, 2), c.expected);
    }
    engine.pads[0].setParaHiVal(2, 2, 1000);
}

TEST_F(MidiControllers, QuickStepsMoveAFifthOfTheRangeAtOnce) {
    engine.pads[0].setParaHiVal(2, 2, 10000);
    engine.setValue(2, 2, 0);
    assign(0, 7, dirtest::kFixed2, 2);
    gNow = 50000;
    cc(0, 96, 7);
    ASSERT_EQ(engine.value(2, 2), 19);
    gNow += 10;
    cc(0, 96, 7);
    EXPECT_NEAR(engine.value(2, 2), 19 + 500, 1) << "full acceleration: 0.05 of the range";
    gNow += 200;
    cc(0, 96, 7);
    // Acceleration 0.0062: 0.0062 x 0.05 + 0.9938 x 1.00001 / 512 of the range.
    EXPECT_NEAR(engine.value(2, 2), 519 + 22, 1) << "200 ms later: little acceleration";
    engine.pads[0].setParaHiVal(2, 2, 1000);
}

TEST_F(MidiControllers, NRPNsStepTheEditedInstrumentsProgramAndBank) {
    struct Case {
        const char* what;
        int low, value;
        int program, bank;
        int code, expected;  // code 0: nothing queued
    };
    const Case cases[] = {
        {"program up", 1, 64, 5, 0, ToEditor::MidiProgram, 6},
        {"program down at program 0", 0, 127, 0, 0, ToEditor::MidiProgram, -1},
        {"bank down", 2, 64, 0, 3, ToEditor::MidiBank, 2},
        {"bank up", 3, 100, 0, 3, ToEditor::MidiBank, 4},
        {"value below 64", 1, 63, 5, 0, 0, 0},
        {"another number", 4, 127, 5, 0, 0, 0},
    };
    engine.setEditIns(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine.getSynGloIns().getParaSet()->setParaVal(1, SynGloIns_c::pProgram, c.program);
        engine.getSynGloIns().getParaSet()->setParaVal(1, SynGloIns_c::pBank, c.bank);
        editorRecords();
        cc(0, 99, 8);
        cc(0, 98, c.low);
        cc(0, 6, c.value);
        const std::vector<HoldData_c> records = editorRecords();
        if (c.code == 0) {
            EXPECT_TRUE(records.empty());
            continue;
        }
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].code, c.code);
        EXPECT_EQ(records[0].instrument, 1);
        EXPECT_EQ(records[0].value, c.expected);
    }
}

TEST_F(MidiControllers, CompletedNRPNsSetNoAssignment) {
    assign(0, 6, dirtest::kFixed2, 2);
    engine.setValue(2, 2, 0);
    cc(0, 99, 8);
    cc(0, 98, 9);
    cc(0, 6, 127);
    EXPECT_EQ(engine.value(2, 2), 0) << "the data entry belonged to an NRPN";
    cc(0, 99, 8);  // a new address waits for its low part
    cc(0, 6, 127);
    EXPECT_EQ(engine.value(2, 2), 0) << "the old low part still completes the address";
}

TEST_F(MidiControllers, TouchedEntryLearnsTheNextController) {
    engine.getECS().setParaVal(0, ECS2_c::pMode, ECS2_c::ModeLearn);
    engine.touchedParameter(dirtest::kFixed2, true);
    cc(0, 30, 0);
    engine.getECS().setParaVal(0, ECS2_c::pMode, ECS2_c::ModeOff);
    cc(0, 30, 127);
    EXPECT_EQ(engine.value(2, 2), 1000);

    // On the audio thread the assignment is made on the editor side.
    engine.getECS().setParaVal(0, ECS2_c::pMode, ECS2_c::ModeLearn);
    engine.touchedParameter(dirtest::kPadValue, true);
    engine.becomeAudioThread();
    cc(0, 31, 0);
    EXPECT_EQ(engine.getECS().Para2Cache(1).mode, 0);
    engine.SynthIdle();
    const CCAss_c learned = engine.getECS().Para2Cache(1);
    EXPECT_EQ(learned.number, 31);
    EXPECT_EQ(learned.editId, dirtest::kPadValue);
    EXPECT_EQ(learned.instrument, 0);
}

TEST_F(MidiControllers, AssignmentsPersistForTheNextEngine) {
    engine.getECS().setParaVal(0, ECS2_c::pMode, ECS2_c::ModeLearn);
    engine.touchedParameter(dirtest::kFixed2, true);
    cc(3, 40, 1);
    engine.getECS().setParaVal(0, ECS2_c::pMode, ECS2_c::ModeOff);

    ControllerEngine second;
    second.openWithDirectory();
    second.recordCalls = false;
    second.resume();
    const CCAss_c recalled = second.getECS().Para2Cache(0);
    EXPECT_EQ(recalled.number, 40);
    EXPECT_EQ(recalled.channel, 3);
    EXPECT_EQ(recalled.editId, dirtest::kFixed2);
    EXPECT_EQ(recalled.instrument, 2);
    const uint8_t bytes[3] = {0xB3, 40, 127};
    second.processMidiCC(bytes);
    EXPECT_EQ(second.value(2, 2), 1000) << "the recalled assignment maps controllers";
}

TEST_F(MidiControllers, ProjectBlockOfAssignmentsIsReadAndMapped) {
    // An older project's block of assignments ("ECS1") in a state chunk.
    ECS2_c older("QDVOther");
    ParaSet_c* set = nullptr;
    older.getParaSetPtr(&set, 1);
    CCAss_c a;
    a.number = 50;
    a.editId = dirtest::kFixed2;
    a.instrument = 2;
    a.mode = ECS2_c::SlotModeNormal;
    older.Cache2Para(0, a);
    std::vector<int32_t> block(static_cast<size_t>(set->getChunkSize(0) + 3) / 4);
    const int size = set->getChunk(block.data(), 0);
    ASSERT_GT(size, 0);
    block[0] = ('E' << 24) | ('C' << 16) | ('S' << 8) | '1';
    EXPECT_EQ(engine.setChunkBank(block.data(), size, 0, 0, false), size);
    cc(0, 50, 127);
    EXPECT_EQ(engine.value(2, 2), 1000);
}

TEST_F(MidiControllers, ValuesGoOutOnlyInTheSendingMode) {
    assign(0, 20, dirtest::kFixed2, 2, 4);
    assign(1, 21, dirtest::kPadValue, 1);
    assign(2, 22, dirtest::kFixed2, 2);
    engine.setValue(2, 2, 500);
    engine.setValue(1, 1, 1000);
    engine.setValue(0, 1, 0);
    engine.sendParameterCC(2, dirtest::kFixed2);
    EXPECT_EQ(engine.sent, (std::vector<std::vector<int>>{{4, 20, 64}, {0, 22, 64}}));
    engine.sent.clear();
    engine.sendParameterCC(1, dirtest::kPadValue);
    EXPECT_EQ(engine.sent, (std::vector<std::vector<int>>{{0, 21, 127}})) << "the value of the written set";
    engine.sent.clear();
    engine.sendParameterCC();
    EXPECT_EQ(engine.sent, (std::vector<std::vector<int>>{{4, 20, 64}, {0, 21, 127}, {0, 22, 64}}));

    engine.sent.clear();
    engine.invertedEntry = dirtest::kPadValue;
    engine.sendParameterCC(1, dirtest::kPadValue);
    EXPECT_EQ(engine.sent, (std::vector<std::vector<int>>{{0, 21, 0}})) << "an inverted entry sends 1 - value";

    engine.sent.clear();
    engine.getSynGlo().getParaSet()->setParaVal(0, SynGlo_c::pCCMode, 0);
    engine.sendParameterCC(2, dirtest::kFixed2);
    engine.sendParameterCC();
    EXPECT_TRUE(engine.sent.empty()) << "receive only";
}

TEST_F(MidiControllers, ParameterWriteAsksTheAudioThreadToSend) {
    assign(0, 20, dirtest::kFixed2, 2);
    HoldData_c r;
    while (engine.getRingToRT().unholdEvent(&r)) {
    }
    engine.setParameterIntern(dirtest::kFixed2, 0.5f);
    EXPECT_FALSE(engine.getRingToRT().unholdEvent(&r)) << "nothing before the first block";
    engine.setSamplesRendered(256);
    engine.setParameterIntern(dirtest::kFixed2, 0.5f);
    ASSERT_TRUE(engine.getRingToRT().unholdEvent(&r));
    engine.processRTCmd(r);
    EXPECT_EQ(engine.sent, (std::vector<std::vector<int>>{{0, 20, 64}}));
}

} // namespace
