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
const MsClock_t fakeClock{[](const void*) { return gNow; }, nullptr};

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
        engine.getECS().setClock(fakeClock);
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

TEST_F(MidiControllers, QuickStepsAccelerateToATwentiethOfTheRange) {
    // A parameter of 10001 values; a step of acceleration a moves it by
    // a x 0.05 + (1 - a) x 1.00001 / 512 of its range.
    engine.pads[0].setParaHiVal(2, 2, 10000);
    engine.setValue(2, 2, 0);
    assign(0, 7, dirtest::kFixed2, 2);
    gNow = 50000;
    cc(0, 96, 7);
    // 1.00001 / 512 of 10000: 19.53 values.
    ASSERT_EQ(engine.value(2, 2), 19);
    gNow += 10;
    cc(0, 96, 7);
    // 10 ms later: acceleration 1, a twentieth of the range: 19 + 500.
    EXPECT_EQ(engine.value(2, 2), 519);
    gNow += 200;
    cc(0, 96, 7);
    // 200 ms later: acceleration ((25 / 200 - 0.05) / 0.95)^2 = 0.00623:
    // 0.00623 x 0.05 + 0.99377 x 1.00001 / 512 of the range, 22.53 values.
    EXPECT_EQ(engine.value(2, 2), 541);
    engine.pads[0].setParaHiVal(2, 2, 1000);
}

// Increments and decrements of an assignment whose parameter range is
// narrower than the parameter's: each step moves the value's place within
// the assignment's range by a step of that range (at least one of the
// parameter's own steps) and keeps it inside.
TEST_F(MidiControllers, StepsMoveWithinTheAssignmentsRange) {
    struct Case {
        const char* what;
        int high;                 // the parameter's values: 0 .. high
        float minPar, maxPar;     // the assignment's range, normalised
        int start, controller, steps;
        std::vector<int> values;  // after each step
    };
    const Case cases[] = {
        {"at the top of 200..800: stays", 1000, 0.2f, 0.8f, 800, 96, 5, {800, 800, 800, 800, 800}},
        {"up from the bottom of 200..800", 1000, 0.2f, 0.8f, 200, 96, 5, {201, 202, 203, 204, 205}},
        // 1.00001 / 512 of the 600 values: 1.17 values a step, truncated.
        {"down from the top of 200..800", 1000, 0.2f, 0.8f, 800, 97, 3, {798, 796, 794}},
        {"from below the range: into it", 1000, 0.2f, 0.8f, 100, 96, 2, {201, 202}},
        {"from above the range: into it", 1000, 0.2f, 0.8f, 900, 97, 1, {798}},
        {"a range of one value", 1000, 0.5f, 0.5f, 300, 96, 2, {500, 500}},
        {"11 values: one of its own steps, up to the range's top", 10, 0.2f, 0.8f, 2, 96, 7, {3, 4, 5, 6, 7, 8, 8}},
        {"11 values, the whole range: one step down", 10, 0.0f, 1.0f, 5, 97, 2, {4, 3}},
        {"1001 values, the whole range: 1.00001 / 512 up", 1000, 0.0f, 1.0f, 0, 96, 2, {2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine.pads[0].setParaHiVal(2, 2, c.high);
        engine.setValue(2, 2, c.start);
        CCAss_c a;
        a.number = 7;
        a.editId = dirtest::kFixed2;
        a.instrument = 2;
        a.minPar = c.minPar;
        a.maxPar = c.maxPar;
        a.mode = ECS2_c::SlotModeNormal;
        engine.getECS().Cache2Para(0, a);
        std::vector<int> values;
        for (int k = 0; k < c.steps; ++k) {
            gNow += 5000;  // far apart: no acceleration
            cc(0, c.controller, 7);
            values.push_back(engine.value(2, 2));
        }
        EXPECT_EQ(values, c.values);
    }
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

// An NRPN address ages by the audio rendered after it, not by the wall
// clock: 1.5 s of audio makes it stale however quickly that audio was
// rendered, and its data entry then steps nothing; after 0.5 s it still
// steps the program.
TEST_F(MidiControllers, NRPNAddressesAgeInAudioTime) {
    struct Case {
        const char* what;
        int milliseconds;  // of audio between address and data entry
        size_t records;
    };
    const Case cases[] = {
        {"half a second of audio", 500, 1},
        {"one and a half seconds of audio", 1500, 0},
    };
    constexpr float kRate = 48000.0f;
    constexpr int kBlock = 480;  // 10 ms
    engine.setSampleRate(kRate);
    engine.setBlockSize(kBlock);
    engine.resume();
    engine.setEditIns(1);
    synthtest::Block block(engine.getOutputChannels(), kBlock);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine.getSynGloIns().getParaSet()->setParaVal(1, SynGloIns_c::pProgram, 5);
        cc(0, 99, 8);
        cc(0, 98, 1);
        const int64_t before = engine.getAudioMilliseconds();
        for (int rendered = 0; rendered < c.milliseconds; rendered += 10)
            engine.processReplacing(nullptr, block.outs(), kBlock);
        EXPECT_EQ(engine.getAudioMilliseconds() - before, c.milliseconds);
        editorRecords();
        cc(0, 6, 64);
        EXPECT_EQ(editorRecords().size(), c.records);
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

// Registered parameters (controllers 101 and 100, the RPN null 127 127
// among them) deselect the NRPN: the data entries after them belong to the
// registered parameter and step no program or bank, and increments (96, 97)
// address the controller their value names again. The edited instrument
// plays program 5 of bank 3; controller 7 steps "Fixed 2" and NRPN 1030
// (99 = 8, 98 = 6) steps "Pad Value" of instrument 3.
TEST_F(MidiControllers, RegisteredParametersDeselectTheNRPN) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> messages;  // controller, value on channel 0
        std::vector<std::pair<int, int>> records;   // code, value queued for the editor
        int fixed2, padValue;                       // the two entries afterwards (from 500)
    };
    const Case cases[] = {
        {"program up by NRPN", {{99, 8}, {98, 1}, {6, 64}}, {{'M', 6}}, 500, 500},
        // Its fine part would complete the NRPN with 12 x 128: a program up.
        {"pitch-bend range after an NRPN address", {{99, 8}, {98, 1}, {101, 0}, {100, 0}, {6, 12}, {38, 0}}, {},
         500, 500},
        {"RPN null, then data entry", {{99, 8}, {98, 1}, {101, 127}, {100, 127}, {6, 64}}, {}, 500, 500},
        {"only the RPN's high part", {{99, 8}, {98, 1}, {101, 0}, {6, 64}, {38, 3}}, {}, 500, 500},
        {"an NRPN selected again", {{99, 8}, {98, 1}, {101, 0}, {100, 0}, {99, 8}, {98, 3}, {6, 64}},
         {{'N', 4}}, 500, 500},
        // A step of 1.00001 / 512 of 0..1000: 1.95 values.
        {"increment of the NRPN", {{99, 8}, {98, 6}, {96, 7}}, {}, 500, 502},
        {"increment after RPN null", {{99, 8}, {98, 6}, {101, 127}, {100, 127}, {96, 7}}, {}, 502, 500},
        {"decrement after an RPN", {{99, 8}, {98, 6}, {6, 10}, {101, 0}, {100, 0}, {97, 7}}, {}, 498, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControllerEngine e;
        e.openWithDirectory();
        e.recordCalls = false;
        e.getECS().setClock(fakeClock);
        e.setEditIns(1);
        e.getSynGloIns().getParaSet()->setParaVal(1, SynGloIns_c::pProgram, 5);
        e.getSynGloIns().getParaSet()->setParaVal(1, SynGloIns_c::pBank, 3);
        e.setValue(2, 2, 500);
        e.setValue(3, 1, 500);
        CCAss_c a;
        a.number = 7;
        a.editId = dirtest::kFixed2;
        a.instrument = 2;
        a.mode = ECS2_c::SlotModeNormal;
        e.getECS().Cache2Para(0, a);
        a.number = 8 * 128 + 6;
        a.editId = dirtest::kPadValue;
        a.instrument = 3;
        e.getECS().Cache2Para(1, a);
        HoldData_c r;
        while (e.getRingToGUI().unholdEvent(&r)) {
        }
        for (const auto& [controller, value] : c.messages) {
            gNow += 5000;
            const uint8_t bytes[3] = {0xB0, static_cast<uint8_t>(controller), static_cast<uint8_t>(value)};
            e.processMidiCC(bytes);
        }
        std::vector<std::pair<int, int>> records;
        while (e.getRingToGUI().unholdEvent(&r))
            records.emplace_back(r.code, r.value);
        EXPECT_EQ(records, c.records);
        EXPECT_EQ(e.value(2, 2), c.fixed2);
        EXPECT_EQ(e.value(3, 1), c.padValue);
    }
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

// The engine's own output to the host, message by message: a controller
// number goes out as one control change, an NRPN number as its address
// (99, 98) and a data entry (6) in one list, and a number no message can
// carry not at all.
class OutputEngine : public DirEngine {
public:
    bool sendVstEventsToHost(VstEvents* events) override {
        std::vector<std::vector<int>> list;
        for (int i = 0; i < events->numEvents; ++i) {
            const auto* m = reinterpret_cast<const VstMidiEvent*>(vstEventEntries(events)[i]);
            list.push_back({m->type, m->deltaFrames, static_cast<uint8_t>(m->midiData[0]),
                            static_cast<uint8_t>(m->midiData[1]), static_cast<uint8_t>(m->midiData[2])});
        }
        lists.push_back(list);
        return true;
    }
    void sendParameterCC() override { Synth::sendParameterCC(); }
    void sendParameterCC(int set, int entry) override { Synth::sendParameterCC(set, entry); }
    std::vector<std::vector<std::vector<int>>> lists;
};

TEST(MidiControllerOutput, NRPNAssignmentsGoOutAsNRPNs) {
    synthtest::FakeHost host;
    OutputEngine engine;
    engine.openWithDirectory();
    engine.recordCalls = false;
    struct Case {
        const char* what;
        int number, channel;
        std::vector<std::vector<int>> messages;  // status, data 1, data 2 of one list
    };
    // "Fixed 2" of instrument 2 at 500 of 0..1000: controller value 64.
    const Case cases[] = {
        {"controller 20", 20, 4, {{0xB4, 20, 64}}},
        {"controller 127", 127, 0, {{0xB0, 127, 64}}},
        {"NRPN 1024", 1024, 0, {{0xB0, 99, 8}, {0xB0, 98, 0}, {0xB0, 6, 64}}},
        {"NRPN 128", 128, 9, {{0xB9, 99, 1}, {0xB9, 98, 0}, {0xB9, 6, 64}}},
        {"NRPN 16383", 16383, 15, {{0xBF, 99, 127}, {0xBF, 98, 127}, {0xBF, 6, 64}}},
        {"number 16384", 16384, 0, {}},
    };
    engine.setValue(2, 2, 500);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCAss_c a;
        a.number = c.number;
        a.editId = dirtest::kFixed2;
        a.instrument = 2;
        a.channel = c.channel;
        a.mode = ECS2_c::SlotModeNormal;
        engine.getECS().Cache2Para(0, a);
        engine.lists.clear();
        engine.sendParameterCC(2, dirtest::kFixed2);
        if (c.messages.empty()) {
            EXPECT_TRUE(engine.lists.empty());
            continue;
        }
        ASSERT_EQ(engine.lists.size(), 1u);
        std::vector<std::vector<int>> expected;
        for (const auto& m : c.messages)
            expected.push_back({kVstMidiType, 0, m[0], m[1], m[2]});
        EXPECT_EQ(engine.lists[0], expected);
    }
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
