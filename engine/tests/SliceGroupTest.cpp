// Slice groups and group edits: clicks of the slice view that select or
// paint a slice's group, the slice records the engine writes (only those of
// their own loop), "All Slices in One Group" on and off (also through a page
// change and a restore), and group edits of pads and slices from the editor
// and from a MIDI controller on the audio thread, which hands the editor-side
// work over without allocating.

#include "Source/Synth/tests/AllocCounter.h"
#include "engine/GroupDeltaValue_c.h"
#include "engine/tests/NotesTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace notestest;
using G = VandrelGloIns_c;
using E = VandrelGlo_c;

namespace {

constexpr int Slice0 = Vandrel_c::FirstSlice;
constexpr int Selector0 = 5423;

class SliceGroups : public ::testing::Test {
protected:
    void SetUp() override {
        forgetChannelPreferences();
        rig = std::make_unique<EngineRig>(VandrelLayoutVST, &editor);
        rig->render();
        // The slice view shows loop 0: our own 64 records stand for its
        // slicer's.
        engine().getSliceDisplayData().attach(0, nullptr, records.data(), &count);
    }
    Vandrel_c& engine() { return *rig->engine; }
    int groupOf(int instrument) { return engine().getInsSet().getParaVal(instrument, G::pGroupID); }
    void setGroup(int instrument, int group) { engine().getInsSet().setParaVal(instrument, G::pGroupID, group); }
    std::vector<HoldData_c> audioRecords() {
        std::vector<HoldData_c> out;
        HoldData_c r;
        while (engine().getRingToRT().unholdEvent(&r))
            out.push_back(r);
        return out;
    }

    DirtyRecorder editor;
    std::unique_ptr<EngineRig> rig;
    std::vector<SliceData_c> records = std::vector<SliceData_c>(64);
    int count = 64;
};

TEST_F(SliceGroups, PaintingASliceJoinsOrLeavesTheGroupAndAuditionsIt) {
    Vandrel_c& e = engine();
    e.getEngineSet().setParaVal(0, E::sliceSelectorMode(0), 3);
    e.handleSliceSelected(Selector0, 5, Note_c(60, 100));
    EXPECT_EQ(groupOf(Slice0 + 5), 3);
    EXPECT_TRUE(records[5].selected);
    EXPECT_EQ(records[5].group, 3);
    EXPECT_EQ(e.getEditIns(), Slice0 + 5);
    auto queued = audioRecords();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].instrument, Slice0 + 5);
    EXPECT_EQ(queued[0].midi[1], 36 + 5);
    EXPECT_EQ(queued[0].midi[0], 0x90 + 10) << "on the slice's own channel";

    // The same group again takes it out; the release only auditions.
    e.handleSliceSelected(Selector0, 5, Note_c(60, 100));
    EXPECT_EQ(groupOf(Slice0 + 5), 0);
    EXPECT_FALSE(records[5].selected);
    EXPECT_EQ(records[5].group, 0);
    e.handleSliceSelected(Selector0, 5, Note_c(60, 0));
    EXPECT_EQ(groupOf(Slice0 + 5), 0);

    // "Select" paints nothing.
    e.getEngineSet().setParaVal(0, E::sliceSelectorMode(0), E::SliceSelect);
    e.handleSliceSelected(Selector0, 6, Note_c(60, 100));
    EXPECT_EQ(groupOf(Slice0 + 6), 0);
}

TEST_F(SliceGroups, OtherEntriesAndSlicesOutsideTheLoopDoNothing) {
    Vandrel_c& e = engine();
    e.getEngineSet().setParaVal(0, E::sliceSelectorMode(0), 2);
    audioRecords();
    const int edited = e.getEditIns();
    for (const auto& [entry, slice] : std::vector<std::pair<int, int>>{
             {Selector0 + 1, 3}, {Selector0 - 9, 3}, {Selector0 + 9 * 6, 3}, {Selector0, 64}, {Selector0, -1}}) {
        e.handleSliceSelected(entry, slice, Note_c(60, 100));
        e.triggerSlice(entry, slice, Note_c(60, 100));
        EXPECT_TRUE(audioRecords().empty()) << entry << " " << slice;
        EXPECT_EQ(e.getEditIns(), edited);
    }
    for (int k = 0; k < Vandrel_c::SlicesPerLoop; ++k)
        EXPECT_EQ(groupOf(Slice0 + k), 0);
}

TEST_F(SliceGroups, ARunningLoopPlayerPlaysTheSliceItselfButItIsSelected) {
    Vandrel_c& e = engine();
    e.getLoopPlayer(1).setParaVal(0, MIDIPlayer_c::pOnOff, 1);
    e.triggerSlice(Selector0 + 9, 7, Note_c(60, 90));
    EXPECT_TRUE(audioRecords().empty());
    EXPECT_EQ(e.getEditIns(), Slice0 + 64 + 7);
}

TEST_F(SliceGroups, GroupXOnOnOffGivesEveryGroupBack) {
    Vandrel_c& e = engine();
    for (int k = 0; k < Vandrel_c::SlicesPerLoop; ++k)
        setGroup(Slice0 + k, k % 4);
    setGroup(Slice0 + 64, 7);  // loop 1
    e.setEditIns(Slice0 + 2);
    e.setAllGroupX(0, true);
    for (int k = 0; k < Vandrel_c::SlicesPerLoop; ++k) {
        EXPECT_EQ(groupOf(Slice0 + k), 10);
        EXPECT_EQ(records[static_cast<size_t>(k)].group, 10);
        EXPECT_TRUE(records[static_cast<size_t>(k)].selected);
    }
    EXPECT_EQ(e.getEngineSet().getParaVal(0, E::sliceSelectorMode(0)), E::SliceGroupX);
    e.setAllGroupX(0, true);
    e.setAllGroupX(0, false);
    for (int k = 0; k < Vandrel_c::SlicesPerLoop; ++k) {
        EXPECT_EQ(groupOf(Slice0 + k), k % 4) << k;
        EXPECT_EQ(records[static_cast<size_t>(k)].group, k % 4);
        EXPECT_EQ(records[static_cast<size_t>(k)].selected, k == 2);
    }
    EXPECT_EQ(e.getEngineSet().getParaVal(0, E::sliceSelectorMode(0)), E::SliceSelect);
    EXPECT_EQ(groupOf(Slice0 + 64), 7);

    // Loop 1's switch leaves loop 0's records alone.
    e.setAllGroupX(1, true);
    EXPECT_EQ(records[1].group, 1);
    EXPECT_EQ(groupOf(Slice0 + 64), 10);
    // A restore forgets what group X kept: "off" then clears the groups.
    e.afterRestore();
    e.setAllGroupX(1, false);
    EXPECT_EQ(groupOf(Slice0 + 64), 0);
}

TEST_F(SliceGroups, LeavingALoopPageInGroupXGivesTheGroupsBack) {
    Vandrel_c& e = engine();
    setGroup(Slice0 + 4, 2);
    change(e, e.getSynGlo(), 0, SynGlo_c::pEditPage, 3);
    change(e, e.getEngineSet(), 0, E::allSlicesInOneGroup(0), 1);
    EXPECT_EQ(groupOf(Slice0 + 4), 10);
    change(e, e.getSynGlo(), 0, SynGlo_c::pEditPage, 0);
    EXPECT_EQ(e.getEngineSet().getParaVal(0, E::allSlicesInOneGroup(0)), 0);
    EXPECT_EQ(groupOf(Slice0 + 4), 2);
    EXPECT_EQ(groupOf(Slice0 + 5), 0);
}

TEST_F(SliceGroups, SelectionFollowsTheEditedSliceOrThePaintedGroup) {
    Vandrel_c& e = engine();
    setGroup(Slice0 + 8, 4);
    setGroup(Slice0 + 9, 4);
    e.getEngineSet().setParaVal(0, E::editedSlice(0), 12);
    change(e, e.getEngineSet(), 0, E::sliceSelectorMode(0), E::SliceSelect);
    for (int k = 0; k < Vandrel_c::SlicesPerLoop; ++k)
        EXPECT_EQ(records[static_cast<size_t>(k)].selected, k == 12) << k;
    EXPECT_EQ(records[8].group, 4);
    change(e, e.getEngineSet(), 0, E::sliceSelectorMode(0), 4);
    for (int k = 0; k < Vandrel_c::SlicesPerLoop; ++k)
        EXPECT_EQ(records[static_cast<size_t>(k)].selected, k == 8 || k == 9) << k;
    // A slice's new group redraws the selection.
    change(e, e.getInsSet(), Slice0 + 20, G::pGroupID, 4);
    EXPECT_TRUE(records[20].selected);

    // Without records attached nothing is written.
    e.getSliceDisplayData().detach();
    records[30].selected = true;
    e.restoreSliceSelection(0);
    EXPECT_TRUE(records[30].selected);
}

// ---------------------------------------------------------------------------
// Group edits

class GroupEdits : public SliceGroups {
protected:
    static constexpr int AmpHoldPads = 7;     // "Env Amp Hold", pad pages (group type 0)
    static constexpr int AmpHoldSlices = 87;  // the same on the loop pages (group type 1)
    Part_c& ampEnv() {
        Part_c* part = nullptr;
        int parameter = -1, set = -1;
        engine().getPartParaIdx(AmpHoldPads, &part, &parameter, &set);
        return *part;
    }
    float hold(int instrument) { return ampEnv().getPara01(instrument, 2); }
    void setHold(int instrument, float v) { ampEnv().setPara01(instrument, 2, v); }
    int echoes() {
        int n = 0;
        for (const HoldData_c& r : audioRecords())
            n += r.code == ToAudio::ControllerEcho ? 1 : 0;
        return n;
    }
};

TEST_F(GroupEdits, EditorEditsReachTheirOwnKindOfInstrument) {
    Vandrel_c& e = engine();
    for (int i : {2, 5, 9, Slice0 + 1, Slice0 + 70})
        setGroup(i, 3);
    setGroup(11, 4);
    for (int i : {2, 5, 9, 11, Slice0 + 1, Slice0 + 70})
        setHold(i, 0.1f);
    const float before = hold(2);  // 0.1 as the parameter's steps hold it
    e.setEditIns(5);
    setHold(5, 0.6f);
    audioRecords();
    e.groupEdit(AmpHoldPads, 5, nullptr);
    EXPECT_FLOAT_EQ(hold(2), hold(5));
    EXPECT_FLOAT_EQ(hold(9), hold(5));
    EXPECT_FLOAT_EQ(hold(11), before) << "another group";
    EXPECT_FLOAT_EQ(hold(Slice0 + 1), before) << "a pad entry never reaches a slice";
    EXPECT_EQ(echoes(), 2);

    e.setEditIns(Slice0 + 1);
    setHold(Slice0 + 1, 0.3f);
    e.groupEdit(AmpHoldSlices, Slice0 + 1, nullptr);
    EXPECT_FLOAT_EQ(hold(Slice0 + 70), hold(Slice0 + 1));
    EXPECT_FLOAT_EQ(hold(9), hold(5)) << "a slice entry never reaches a pad";
    EXPECT_EQ(echoes(), 1);

    // No edit group, or an entry without group type: nobody else moves.
    setGroup(5, 0);
    e.setEditIns(5);
    setHold(5, 0.9f);
    e.groupEdit(AmpHoldPads, 5, nullptr);
    EXPECT_LT(hold(2), 0.7f);
    setGroup(5, 3);
    e.groupEdit(4401, 5, nullptr);
    EXPECT_LT(hold(2), 0.7f);
    EXPECT_EQ(echoes(), 0);
}

TEST_F(GroupEdits, ADeltaMovesEveryMemberClampedAndSelectorsResolve) {
    Vandrel_c& e = engine();
    for (int i : {1, 2, 3})
        setGroup(i, 6);
    setHold(2, 0.40f);
    setHold(3, 0.95f);
    const float from = hold(2);
    e.setEditIns(1);
    GroupDeltaValue_c moved(0.15f);
    e.groupEdit(AmpHoldPads, 1, &moved);
    // The parameter holds the value in its own steps.
    setHold(4, from + 0.15f);
    EXPECT_FLOAT_EQ(hold(2), hold(4));
    EXPECT_NEAR(hold(2), 0.55f, 3e-3);
    EXPECT_FLOAT_EQ(hold(3), 1.0f);

    // A modulation matrix row on its third screen addresses row 8: so does
    // every member.
    e.getInsSet().setParaVal(1, G::pMatrixScreen, 2);
    constexpr int ModAmountRow0 = 18;
    const int row8 = G::modAmount(8);
    e.getInsSet().setPara01(1, row8, 0.8f);
    e.groupEdit(ModAmountRow0, 1, nullptr);
    EXPECT_FLOAT_EQ(e.getInsSet().getPara01(2, row8), 0.8f);
    EXPECT_NE(e.getInsSet().getPara01(2, G::modAmount(0)), 0.8f);
}

TEST_F(GroupEdits, AControllerOnTheAudioThreadHandsTheGroupEditOver) {
    Vandrel_c& e = engine();
    for (int i : {1, 2})
        setGroup(i, 5);
    setHold(1, 0.40f);
    setHold(2, 0.20f);
    const float before = hold(1), member = hold(2);
    e.setEditIns(1);
    Part_c& part = ampEnv();
    audioRecords();
    {
        // The test thread rendered last: it is the audio thread.
        alloccount::Watch watch;
        e.CCsetParameterCore(AmpHoldPads, &part, 1, 2, 0.55f, true);
        EXPECT_EQ(watch.stop(), 0);
    }
    EXPECT_NEAR(hold(1), 0.55f, 3e-3);
    EXPECT_FLOAT_EQ(hold(2), member) << "the member moves at the next idle";
    e.SynthIdle();
    // By the controller's move, 0.55 less the value before it.
    EXPECT_NEAR(hold(2), member + (0.55f - before), 3e-3);
    EXPECT_EQ(echoes(), 1);

    // Without the group flag only the assignment's instrument moves.
    const float moved = hold(2);
    e.CCsetParameterCore(AmpHoldPads, &part, 1, 2, 0.70f, false);
    e.SynthIdle();
    EXPECT_FLOAT_EQ(hold(2), moved);
}

TEST_F(GroupEdits, ControllerWritesOfEditorSideStepsWaitForTheIdle) {
    Vandrel_c& e = engine();
    // "Kit Solo" and a pad's "File IO" Paste written by a controller on the
    // audio thread: nothing allocated there, done at the next idle.
    const auto write = [&](int id, float value) {
        Part_c* part = nullptr;
        int parameter = -1, set = -1;
        ASSERT_TRUE(e.getPartParaIdx(id, &part, &parameter, &set));
        alloccount::Watch watch;
        e.CCsetParameterCore(id, part, set, parameter, value, false);
        EXPECT_EQ(watch.stop(), 0) << id;
    };
    useModel(e, 4, G::GenTom);
    change(e, e.getInsSet(), 4, G::pFileIO, 2);  // Copy pad 4
    e.setEditIns(6);

    // The hidden rows of "Kit Solo" and of pad 6's "File IO".
    constexpr int KitSolo = 4992, PadFileIO = 4683;
    const int kitSolo = KitSolo, fileIO = PadFileIO + 6;
    write(kitSolo, 1.0f);
    write(fileIO, 1.0f);  // Paste into the edited pad
    EXPECT_EQ(e.getGrpMute(1), 0);
    EXPECT_NE(e.getInsSet().getParaVal(6, G::pGen0Type), G::GenTom);
    e.SynthIdle();
    EXPECT_EQ(e.getGrpMute(1), 1) << "the kit's solo mutes the loops";
    EXPECT_EQ(e.getInsSet().getParaVal(6, G::pGen0Type), G::GenTom);
}

TEST_F(GroupEdits, TouchingAControlSetsTheLearnTouchFlag) {
    Vandrel_c& e = engine();
    e.touchedParameter(7, true);
    EXPECT_TRUE(e.getECS().getTouchFlag());
    e.touchedParameter(7, false);
    EXPECT_FALSE(e.getECS().getTouchFlag());
}

} // namespace
