// The engine's side of the command rings: posting, the audio-side and the
// editor-side executors, and the editor commands of the base.

#include "Source/Synth/tests/SynthTestSupport.h"

#include "base/ScriptedResponder_c.h"

#include <gtest/gtest.h>

using namespace synthtest;

namespace {

// Codes the framework does not know: a derived engine's own commands.
constexpr uint8_t kEngineCode = 84;
// A second and a third code the framework does not know, so the mode test can tell its records
// apart by code alone.
constexpr uint8_t kEngineCode2 = 85;
constexpr uint8_t kEngineCode3 = 86;
// An editor command no one handles.
constexpr int kUnknownCommand = 7;

// The host is declared first, so it is built before the engine and is the current host that
// FakeHost::callback answers for while the engine exists.
struct Rings : ::testing::Test {
    FakeHost host;
    TestEngine engine;
    Block block{24, 64};
    // The host answers 1 when asked about supplyIdle; the sample rate is set before resume so the
    // resumed engine runs at 44100.
    void SetUp() override {
        host.canDo["supplyIdle"] = 1;
        engine.setSampleRate(44100.0f);
        engine.resume();
    }
    // Renders one 64-frame block with no inputs; the audio side drains the audio ring during this
    // call, which the tests below rely on before they call SynthIdle.
    void renderBlock() { engine.processReplacing(nullptr, block.outs(), 64); }
    // Builds a record with a zero value and the three MIDI bytes set, since the editor-note codes
    // carry their note in midi[] rather than in value.
    HoldData_c midiRecord(int code, int instrument, uint8_t s, uint8_t d1, uint8_t d2) {
        HoldData_c r(static_cast<uint8_t>(code), instrument, 0);
        r.midi[0] = s;
        r.midi[1] = d1;
        r.midi[2] = d2;
        return r;
    }
};

// Fills the audio ring from empty with nothing draining it: exactly 639 of the 640 posts are
// taken, and any post after that is refused as well.
TEST_F(Rings, The640thInsertFails) {
    int queued = 0;
    for (int i = 0; i < 640; ++i)
        queued += engine.holdCmdtoRT(kEngineCode, 0, i) ? 1 : 0;
    EXPECT_EQ(queued, 639);
    EXPECT_FALSE(engine.holdCmdtoRT(kEngineCode, 0, 1000));
}

// Controller echoes are refused on both rings until a block has been rendered; after the first
// block, echoes for one controller and for all of them are taken, and the next block executes
// them.
TEST_F(Rings, ControllerEchoesWaitForTheFirstBlock) {
    EXPECT_FALSE(engine.holdCmdtoRT(ToAudio::ControllerEcho, 0, 3));
    EXPECT_FALSE(engine.holdCmdtoGUI(ToAudio::ControllerEcho, 0, 3));
    renderBlock();
    EXPECT_TRUE(engine.holdCmdtoRT(ToAudio::ControllerEcho, 1, 3));
    // AllControllers in the value field selects the send of every controller, which is counted in
    // ccAll instead of being recorded in ccOne.
    EXPECT_TRUE(engine.holdCmdtoRT(ToAudio::ControllerEcho, 0, ToAudio::AllControllers));
    renderBlock();
    EXPECT_EQ(engine.ccOne, (std::vector<std::vector<int>>{{1, 3}}));
    EXPECT_EQ(engine.ccAll, 1);
}

TEST_F(Rings, ModesThroughTheEngine) {
    // Mode 1 keeps the queued one, mode 0 keeps only the newest, mode 2
    // queues every copy; the audio side passes unknown codes on in order.
    EXPECT_TRUE(engine.holdCmdtoRT(kEngineCode, 0, 1, 0, 0, HD_Append));
    EXPECT_TRUE(engine.holdCmdtoRT(kEngineCode2, 0, 2, 0, 0, HD_Append));
    // This post succeeds yet adds no record, because a matching kEngineCode record is already
    // queued.
    EXPECT_TRUE(engine.holdCmdtoRT(kEngineCode, 0, 1, 0, 0, HD_KeepDouble));
    EXPECT_TRUE(engine.holdCmdtoRT(kEngineCode3, 0, 3, 0, 0, HD_Append));
    EXPECT_TRUE(engine.holdCmdtoRT(kEngineCode2, 0, 2, 0, 0, HD_RemoveDouble));
    EXPECT_TRUE(engine.holdCmdtoRT(kEngineCode3, 0, 3, 0, 0, HD_Append));
    // The block drains the audio ring and reposts each unknown code to the editor ring; SynthIdle
    // then drains that ring into guiRecords.
    renderBlock();
    engine.SynthIdle();
    std::vector<int> codes;
    for (const HoldData_c& r : engine.guiRecords)
        codes.push_back(r.code);
    // Trace: after the first three appends the queue is E1, E2, E3; the RemoveDouble post of E2
    // drops the queued E2 and appends a new one, giving E1, E3, E2; the last append adds E3,
    // giving E1, E3, E2, E3.
    EXPECT_EQ(codes, (std::vector<int>{kEngineCode, kEngineCode3, kEngineCode2, kEngineCode3}));
}

TEST_F(Rings, UnknownCodesReachTheEditorWithoutMidiAndSecondWord) {
    HoldData_c r(kEngineCode, 7, 9, 0x1234, 0x5678);
    r.midi[0] = 0x90;
    r.midi[1] = 60;
    // The audio-side executor is called directly, without a block, and still posts the record to
    // the editor ring.
    engine.processRTCmd(r);
    engine.SynthIdle();
    ASSERT_EQ(engine.guiRecords.size(), 1u);
    const HoldData_c& got = engine.guiRecords[0];
    EXPECT_EQ(got.code, kEngineCode);
    EXPECT_EQ(got.instrument, 7);
    EXPECT_EQ(got.value, 9);
    EXPECT_EQ(got.first, 0x1234u);
    EXPECT_EQ(got.second, 0u);
    EXPECT_EQ(got.midi[0], 0);
    EXPECT_EQ(got.midi[1], 0);
}

TEST_F(Rings, NotesFromTheEditorWithAndWithoutFiltering) {
    // With wants false, InstrumentWants refuses every note, so only the unfiltered code can reach
    // noteOn.
    engine.wants = false;
    engine.processRTCmd(midiRecord(ToAudio::EditorNote, 1, 0x90, 60, 100));
    EXPECT_TRUE(engine.notesOn.empty()) << "filtered: the instrument does not want it";
    engine.processRTCmd(midiRecord(ToAudio::EditorNoteUnfiltered, 1, 0x91, 62, 90));
    ASSERT_EQ(engine.notesOn.size(), 1u);
    EXPECT_EQ(engine.notesOn[0].instrument, 1);
    EXPECT_EQ(engine.notesOn[0].key, 62);
    // The channel follows the status byte's low nibble: 0x91 gives channel 1.
    EXPECT_EQ(engine.notesOn[0].channel, 1);
    engine.processRTCmd(midiRecord(ToAudio::EditorNoteUnfiltered, 99, 0x90, 62, 90));  // no such instrument
    // Instrument 99 lies outside the four instruments of the default counts, so its note is
    // dropped and the count stays at 1.
    EXPECT_EQ(engine.notesOn.size(), 1u);
}

TEST_F(Rings, AllNotesOffForOneOrAll) {
    // Cleared so that only the calls made by this test are counted.
    engine.allNotesOff.clear();
    engine.processRTCmd(HoldData_c(ToAudio::AllNotesOff, 2, 0));
    EXPECT_EQ(engine.allNotesOff, (std::vector<int>{2}));
    engine.processRTCmd(HoldData_c(ToAudio::AllNotesOff, ToAudio::AllInstruments, 0));
    // All notes off walks the voice table itself, not instrument by instrument.
    EXPECT_EQ(engine.allNotesOff, (std::vector<int>{2}));
}

TEST_F(Rings, EditorSideExecutor) {
    RecordingEditor editor;
    engine.setSynthEditor(&editor);
    engine.processGuiHoldBufferCmd(HoldData_c(ToEditor::HostProgram, 0, 17));
    // Turning pAllowHostProgram off makes the executor ignore the next host program, so only 17
    // reaches setProgramCore.
    engine.getSynGlo().setParaVal(0, SynGlo_c::pAllowHostProgram, 0);
    engine.processGuiHoldBufferCmd(HoldData_c(ToEditor::HostProgram, 0, 18));
    EXPECT_EQ(engine.programs, (std::vector<int>{17}));
    engine.processGuiHoldBufferCmd(HoldData_c(ToEditor::InsProgram, 2, 4));
    engine.processGuiHoldBufferCmd(HoldData_c(ToEditor::MidiBank, 3, 1));
    EXPECT_EQ(engine.insPrograms, (std::vector<std::vector<int>>{{2, 4}}));
    // MidiBank reaches setInsBnk with viaMidi set, shown by the third field of {3, 1, 1}.
    EXPECT_EQ(engine.insBanks, (std::vector<std::vector<int>>{{3, 1, 1}}));
    // EditIns sets the engine's edited instrument and also tells the editor.
    engine.processGuiHoldBufferCmd(HoldData_c(ToEditor::EditIns, 3, 0));
    EXPECT_EQ(engine.getEditIns(), 3);
    EXPECT_EQ(editor.editIns, (std::vector<int>{3}));

    // A meter value: the part gets the level of the producer's double.
    double level = 0.25;
    // The value field names pMasterVol, the first pointer is the engine-global part and the second
    // points at the double 0.25; getPara01 then reads the stored value back on its 0..1 scale.
    HoldData_c meter(ToEditor::Meter, 0, SynGlo_c::pMasterVol);
    meter.setFirstPtr(&engine.getSynGlo());
    meter.setSecondPtr(&level);
    engine.processGuiHoldBufferCmd(meter);
    EXPECT_NEAR(engine.getSynGlo().getPara01(0, SynGlo_c::pMasterVol), 0.25f, 0.01f) << "to the nearest step";
}

TEST_F(Rings, MessagesAreShownOnceAndTheirTextFreed) {
    ScriptedResponder_c script;
    ScopedResponder_c use(script);
    EXPECT_TRUE(engine.postMessageToGUI("Bank Load Error", "Unknown block"));
    // The message is shown only when SynthIdle drains the editor ring, and it is shown exactly
    // once.
    engine.SynthIdle();
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].heading, "Bank Load Error");
    EXPECT_EQ(script.messages()[0].text, "Unknown block");

    // A full ring refuses the message; its copy is freed (the sanitizer
    // build would report the leak).
    while (engine.holdCmdtoGUI(kEngineCode, 0, 0)) {
    }
    // The editor ring has been filled with engine codes, so the message post returns false.
    EXPECT_FALSE(engine.postMessageToGUI("Title", "lost"));
}

TEST_F(Rings, EditorCommandsOfTheBase) {
    RecordingEditor editor;
    engine.setSynthEditor(&editor);
    engine.setEditIns(2);
    // An instrument of -1 means the edited instrument: the two calls record {2, 1} (next) and {1,
    // 0} (previous, for the given instrument 1).
    EXPECT_TRUE(engine.processGUICmd(EditorCmd::NextProgramFile, -1, 0, nullptr));
    EXPECT_TRUE(engine.processGUICmd(EditorCmd::PreviousProgramFile, 1, 0, nullptr));
    EXPECT_EQ(engine.patchSteps, (std::vector<std::vector<int>>{{2, 1}, {1, 0}}));
    // Key reduces its value modulo 256: 256 + 13 gives 13, which steps instrument 0 forward; 11
    // steps it back; 12 is not handled and returns false.
    EXPECT_TRUE(engine.processGUICmd(EditorCmd::Key, 0, 256 + 13, nullptr)) << "key 13 modulo 256";
    EXPECT_EQ(engine.patchSteps.back(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(engine.processGUICmd(EditorCmd::Key, 0, 11, nullptr));
    EXPECT_EQ(engine.patchSteps.back(), (std::vector<int>{0, 0}));
    EXPECT_FALSE(engine.processGUICmd(EditorCmd::Key, 0, 12, nullptr));
    EXPECT_TRUE(engine.processGUICmd(EditorCmd::SwitchSetup, 0, 0, nullptr));
    EXPECT_TRUE(engine.processGUICmd(EditorCmd::ShowMore, 0, 0, nullptr));
    EXPECT_TRUE(engine.processGUICmd(EditorCmd::ShowLess, 0, 0, nullptr));
    EXPECT_TRUE(engine.processGUICmd(EditorCmd::NoAction, 0, 0, nullptr));
    EXPECT_TRUE(engine.processGUICmd(EditorCmd::ModWheel, 0, 0, nullptr));
    // A code that no branch handles returns false.
    EXPECT_FALSE(engine.processGUICmd(kUnknownCommand, 0, 0, nullptr));
    EXPECT_EQ(editor.setups, 1);
    EXPECT_EQ(editor.shows, (std::vector<bool>{true, false}));
    // Unknown codes from the audio side end up here.
    engine.processGuiHoldBufferCmd(HoldData_c(EditorCmd::SwitchSetup, 0, 0));
    // The editor-side executor hands the SwitchSetup code to processGUICmd, which raises setups
    // from 1 to 2.
    EXPECT_EQ(editor.setups, 2);
}

TEST_F(Rings, CommandThirteenWritesTheLastLoadedProgramIntoAnEntry) {
    constexpr int kEntry = 3;
    constexpr int kKitName = 24;  // a text parameter of the engine-global part
    // Binds entry 3 of the table to text parameter 24 of the engine-global part, so the command
    // has a parameter to write into.
    engine.getEPASTable().getEntry(kEntry)->set(kEntry, "Kit Name", false, 1000, 0, &engine.getSynGlo(), kKitName,
                                                false);
    engine.setEditIns(2);
    EXPECT_FALSE(engine.processGUICmd(EditorCmd::ProgramPathToEntry, kEntry, 0, nullptr)) << "nothing loaded yet";

    const Tool::Disk::Path_c loaded("/presets/Kick.fxp");
    // The path is stored in set 2, the edited instrument's set, which is the set the command reads
    // the loaded path from.
    engine.getSynGloIns().getParaSet()->setParaPath(2, SynGloIns_c::pPresetLoadPath, loaded);
    EXPECT_TRUE(engine.processGUICmd(EditorCmd::ProgramPathToEntry, kEntry, 0, nullptr));
    char text[64];
    // The entry's parameter now holds the full loaded path as text.
    engine.getSynGlo().getParaSet()->getParaCharPtr(0, kKitName, text, sizeof text);
    EXPECT_STREQ(text, "/presets/Kick.fxp");
    EXPECT_FALSE(engine.processGUICmd(EditorCmd::ProgramPathToEntry, 9999, 0, nullptr)) << "an entry that does not resolve";
}

TEST_F(Rings, ProgramChangeFromMidiGoesToTheEditorSide) {
    Instrument_c* ins = engine.getInstPtr(2);
    const uint8_t program[3] = {0xC0, 9, 0};
    const uint8_t bank[3] = {0xB0, 32, 4};
    // Both messages go through processMidi with filtering on; the program change and bank select
    // (controller 32, value 4) are posted to the editor ring, so nothing is recorded until
    // SynthIdle.
    ins->processMidi(program, true);
    ins->processMidi(bank, true);
    engine.SynthIdle();
    EXPECT_EQ(engine.insPrograms, (std::vector<std::vector<int>>{{2, 9}}));
    EXPECT_EQ(engine.insBanks, (std::vector<std::vector<int>>{{2, 4, 1}}));
    // After this, the next program change never reaches setInsPrg, so insPrograms keeps its single
    // entry.
    engine.getSynGloIns().setParaVal(0, SynGloIns_c::pAcceptProgramChange, 0);
    ins->processMidi(program, true);
    engine.SynthIdle();
    EXPECT_EQ(engine.insPrograms.size(), 1u) << "instrument 0 refuses program changes for all";
}

} // namespace
