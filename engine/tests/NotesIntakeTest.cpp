// Note intake of the drum engine, through host MIDI and the block render:
// which instruments take a note, the note 84 substitution, receive
// channels, muted pads and groups, the records for the editor side (edited
// pad, slice lamps), activity, group mute access and what the state keeps.

#include "engine/tests/NotesTestSupport.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace notestest;
using namespace sampletest;

namespace {

constexpr int Slice0 = Vandrel_c::FirstSlice;  // loop 0, slice 0: key 36, channel 10
constexpr int LoopChannel0 = 10;

class NotesIntake : public ::testing::Test {
protected:
    void SetUp() override {
        forgetChannelPreferences();
        rig = std::make_unique<EngineRig>(VandrelLayoutVST, &editor);
    }
    Vandrel_c& engine() { return *rig->engine; }
    void setOption(int parameter, bool on) { engine().getMachineOptions().setParaVal(0, parameter, on ? 1 : 0); }
    void setChannel(int instrument, int channel) {
        engine().getSynGloIns().getParaSet()->setParaVal(instrument, SynGloIns_c::pInsChIdx, channel);
    }
    bool holds(int instrument, int note) {
        const auto held = heldVoices(engine());
        return std::find(held.begin(), held.end(), Voice_t{instrument, note, NS_Held}) != held.end();
    }
    int voicesOf(int instrument) {
        const auto all = voicesInUse(engine());
        return static_cast<int>(std::count_if(all.begin(), all.end(), [&](const Voice_t& v) { return v.instrument == instrument; }));
    }
    // The slice lamp records of the last blocks, as (slice, value).
    std::vector<std::pair<int, int>> lampRecords() {
        std::vector<std::pair<int, int>> out;
        for (const HoldData_c& r : takeEditorRecords(engine()))
            if (r.code == ToEditor::SliceLamp)
                out.emplace_back(r.instrument, r.value);
        return out;
    }

    DirtyRecorder editor;
    std::unique_ptr<EngineRig> rig;
};

TEST_F(NotesIntake, Note84PlaysThePadOn35AndLeavesSlicesAlone) {
    const int pad84 = 5;
    const int slice84 = Slice0 + 48;  // its trigger is 36 + 48
    useModel(engine(), 0);
    useModel(engine(), pad84);
    useModel(engine(), slice84);
    change(engine(), engine().getSynGloIns(), pad84, SynGloIns_c::pTrigger, 84);
    setChannel(slice84, 0);
    ASSERT_EQ(engine().getSynGloIns().getParaVal(slice84, SynGloIns_c::pTrigger), 84);

    setOption(SysGloVandrel_c::pMap35To84, true);
    rig->noteOn(0, 84, 100);
    rig->render();
    // The pad asked before the slice saw 35; the slice still saw 84.
    EXPECT_TRUE(holds(0, 35));
    EXPECT_TRUE(holds(slice84, 84));
    EXPECT_EQ(voicesOf(pad84), 0);
    EXPECT_EQ(heldVoices(engine()).size(), 2u);

    rig->noteOff(0, 84);
    rig->render();
    EXPECT_TRUE(heldVoices(engine()).empty());
    EXPECT_EQ(voicesOf(0), 1) << "pad 0's voice is released, not gone";

    setOption(SysGloVandrel_c::pMap35To84, false);
    rig->noteOn(0, 84, 100);
    rig->render();
    EXPECT_TRUE(holds(pad84, 84));
    EXPECT_TRUE(holds(slice84, 84));
    EXPECT_FALSE(holds(0, 35));
}

// The engine's answer to which keys an instrument may play lets the intake
// skip notes for other instruments: it must never refuse a key the
// instrument takes on some channel, and it must refuse the others.
TEST_F(NotesIntake, AnInstrumentMayWantExactlyTheKeysItTakes) {
    ParaSet_c* set = engine().getSynGloIns().getParaSet();
    set->setParaVal(1, SynGloIns_c::pTrigger, Vandrel_c::KickKey);
    set->setParaVal(2, SynGloIns_c::pTrigger, Vandrel_c::MappedKickKey);
    set->setParaVal(Slice0 + 1, SynGloIns_c::pTrigger, Vandrel_c::KickKey);
    setChannel(3, 16);
    for (const bool mapped : {false, true}) {
        setOption(SysGloVandrel_c::pMap35To84, mapped);
        for (int i = 0; i < Vandrel_c::Instruments; ++i) {
            int mayWant = 0;
            for (int key = 0; key < 128; ++key) {
                KeySet_t keys;
                keys.add(key);
                bool takes = false;
                for (int channel = 0; channel < 16 && !takes; ++channel)
                    takes = engine().InstrumentWants(i, NoteC_c(key, 100, channel));
                const bool may = engine().InstrumentMayWant(i, keys);
                if (takes) {
                    ASSERT_TRUE(may) << "instrument " << i << " key " << key << " mapped " << mapped;
                }
                mayWant += may ? 1 : 0;
            }
            // Its trigger, and for a kit instrument on the kick key the key
            // mapped to it.
            const bool kickPad =
                i < Vandrel_c::FirstSlice && set->valueAt(i, SynGloIns_c::pTrigger) == Vandrel_c::KickKey;
            EXPECT_EQ(mayWant, kickPad ? 2 : 1) << "instrument " << i;
        }
    }
}

// An instrument at rest that is offered only notes of other pads skips its
// block; a controller queued with them, before or after, must still reach
// it.
TEST_F(NotesIntake, AControllerAmongOtherPadsNotesReachesAnInstrumentAtRest) {
    const int pad = 4;  // key 39, channel 0
    const int other = 0;  // key 35, channel 0
    useModel(engine(), pad);
    useModel(engine(), other);
    struct Case {
        const char* name;
        bool wheelFirst;
    };
    for (const Case& c : {Case{"wheel before the note", true}, Case{"wheel after the note", false}}) {
        rig->midi(0xE0, 0, 64);  // centre
        rig->render();
        rig->render();  // no voices: the pad is at rest
        Instrument_c* ins = engine().getInstPtr(pad);
        ASSERT_NE(ins, nullptr);
        ASSERT_FALSE(ins->isInsActive()) << c.name;
        ASSERT_EQ(ins->getPitchBendTarget(), 0.0f) << c.name;
        if (c.wheelFirst)
            rig->midi(0xE0, 127, 127, 1);  // full up
        rig->noteOn(0, 35, 100, 2);
        if (!c.wheelFirst)
            rig->midi(0xE0, 127, 127, 3);
        rig->render();
        EXPECT_EQ(ins->getPitchBendTarget(), 1.0f) << c.name;
        EXPECT_EQ(voicesOf(pad), 0) << c.name;
        EXPECT_TRUE(holds(other, 35)) << c.name;
        engine().hardNoteOff(other);
    }
}

TEST_F(NotesIntake, ReceiveChannel16TakesEveryChannel) {
    const int omni = 3;  // key 38
    const int pad = 4;   // key 39, channel 0 only
    useModel(engine(), omni);
    useModel(engine(), pad);
    setChannel(omni, 16);
    int expected = 0;
    for (int channel : {0, 5, 9, 15}) {
        rig->noteOn(channel, 38, 100);
        rig->noteOn(channel, 39, 100);
        rig->render();
        ++expected;
        EXPECT_EQ(voicesOf(omni), expected) << "channel " << channel;
        EXPECT_EQ(holds(pad, 39), channel == 0) << "channel " << channel;
        rig->noteOff(channel, 39);
        rig->render();
    }
}

TEST_F(NotesIntake, MutedPadsAndGroupsRefuseNotes) {
    const int slice1 = Vandrel_c::FirstSlice + Vandrel_c::SlicesPerLoop;  // loop 1, channel 11
    useModel(engine(), 0);
    useModel(engine(), Slice0);
    useModel(engine(), slice1);
    auto play = [&] {
        engine().hardNoteOff(0);
        engine().hardNoteOff(Slice0);
        engine().hardNoteOff(slice1);
        rig->noteOn(0, 35, 100);
        rig->noteOn(LoopChannel0, 36, 100);
        rig->noteOn(LoopChannel0 + 1, 36, 100);
        rig->render();
        return std::vector<bool>{holds(0, 35), holds(Slice0, 36), holds(slice1, 36)};
    };
    EXPECT_EQ(play(), (std::vector<bool>{true, true, true}));

    engine().getSynGloIns().getParaSet()->setParaVal(0, SynGloIns_c::pMute, 1);
    EXPECT_EQ(play(), (std::vector<bool>{false, true, true})) << "muted pad";
    engine().getSynGloIns().getParaSet()->setParaVal(0, SynGloIns_c::pMute, 0);

    engine().setGrpMute(Vandrel_c::KitGroup, 1);
    EXPECT_TRUE(engine().InsIsGrpMuted(0));
    EXPECT_TRUE(engine().InsIsGrpMuted(50));
    EXPECT_FALSE(engine().InsIsGrpMuted(Slice0));
    EXPECT_EQ(play(), (std::vector<bool>{false, true, true})) << "muted kit";
    engine().setGrpMute(Vandrel_c::KitGroup, 0);

    engine().setGrpMute(1, 1);  // loop 0
    EXPECT_EQ(play(), (std::vector<bool>{true, false, true})) << "muted loop 0";
}

TEST_F(NotesIntake, NoteSelectsPadSendsTheInstrumentForPadsAndSlices) {
    useModel(engine(), 0);
    setOption(SysGloVandrel_c::pNoteSelectsPad, true);
    rig->noteOn(0, 35, 100);
    rig->noteOn(LoopChannel0, 36, 100);
    rig->render();
    std::vector<int> selected;
    for (const HoldData_c& r : takeEditorRecords(engine()))
        if (r.code == ToEditor::EditIns)
            selected.push_back(r.instrument);
    EXPECT_EQ(selected, (std::vector<int>{0, Slice0}));

    // On the editor side the record makes the slice the edited instrument.
    rig->noteOn(LoopChannel0, 36, 100);
    rig->render();
    engine().SynthIdle();
    EXPECT_EQ(engine().getEditIns(), Slice0);

    setOption(SysGloVandrel_c::pNoteSelectsPad, false);
    rig->noteOn(0, 35, 100);
    rig->render();
    for (const HoldData_c& r : takeEditorRecords(engine()))
        EXPECT_NE(r.code, ToEditor::EditIns);
}

TEST_F(NotesIntake, SliceLampGoesOnWithTheNoteAndOffOnlyWithItsTrigger) {
    const int slice4 = Slice0 + 4;  // key 40
    takeEditorRecords(engine());
    rig->noteOn(LoopChannel0, 36, 100);
    rig->noteOn(0, 35, 100);  // a pad lights no slice lamp
    rig->render();
    EXPECT_EQ(lampRecords(), (std::vector<std::pair<int, int>>{{Slice0, 36}}));

    // Every slice on the channel hears the release of 40; only slice 4's
    // lamp goes out.
    rig->noteOff(LoopChannel0, 40);
    rig->render();
    EXPECT_EQ(lampRecords(), (std::vector<std::pair<int, int>>{{slice4, -40}}));

    rig->noteOff(LoopChannel0, 36);
    rig->render();
    EXPECT_EQ(lampRecords(), (std::vector<std::pair<int, int>>{{Slice0, -36}}));
}

TEST_F(NotesIntake, ASliceShowsActivityOnlyWhileItIsEdited) {
    useModel(engine(), Slice0);
    editor.dirtyIds.clear();
    rig->noteOn(LoopChannel0, 36, 100);
    rig->render();
    EXPECT_EQ(std::count(editor.dirtyIds.begin(), editor.dirtyIds.end(), VandrelId::EditedTriggerPad), 0);

    engine().setEditIns(Slice0);
    editor.dirtyIds.clear();
    rig->noteOn(LoopChannel0, 36, 100);
    rig->render();
    EXPECT_GE(std::count(editor.dirtyIds.begin(), editor.dirtyIds.end(), VandrelId::EditedTriggerPad), 1);
}

TEST_F(NotesIntake, GroupMuteAndSoloAreTheKitAndLoopSwitches) {
    VandrelGlo_c& set = engine().getEngineSet();
    for (int group = 0; group < Vandrel_c::MuteGroups; ++group) {
        engine().setGrpMute(group, 1);
        engine().setGrpSolo(group, 5);  // any value other than 0 is on
        EXPECT_EQ(set.getParaVal(0, group == 0 ? VandrelGlo_c::pKitMute : VandrelGlo_c::loopMute(group - 1)), 1);
        EXPECT_EQ(set.getParaVal(0, group == 0 ? VandrelGlo_c::pKitSolo : VandrelGlo_c::loopSolo(group - 1)), 1);
        EXPECT_EQ(engine().getGrpMute(group), 1);
        EXPECT_EQ(engine().getGrpSolo(group), 1);
        engine().setGrpMute(group, 0);
        engine().setGrpSolo(group, 0);
    }
    // Groups that do not exist read 0 and change nothing, not even a
    // neighbouring switch.
    for (int group : {-1, Vandrel_c::MuteGroups}) {
        engine().setGrpMute(group, 1);
        engine().setGrpSolo(group, 1);
        EXPECT_EQ(engine().getGrpMute(group), 0);
        EXPECT_EQ(engine().getGrpSolo(group), 0);
    }
    for (int p = VandrelGlo_c::pKitMute; p <= VandrelGlo_c::loopSolo(5); ++p)
        EXPECT_EQ(set.getParaVal(0, p), 0) << p;
}

TEST_F(NotesIntake, ThePadsWorthSavingHaveAModelOrASample) {
    qdvtest::TempDir dir;
    const std::string wav = dir.file("tone.wav");
    writeWav(wav, 4410, 1, 44100, sine100);
    engine().getSampleMemory().setParaPath(2, WaveRAM2_c::layerPara(0, WaveRAM2_c::CmdLoadFilename),
                                           Tool::Disk::Path_c(wav));
    ASSERT_TRUE(engine().getSampleMemory().InsHasSamples(2));
    for (int i : {1, 48, 49, 50, Slice0, 434})
        useModel(engine(), i);

    const struct {
        int instrument;
        bool saved;
    } cases[] = {
        {0, false},       // sampler without a sample
        {1, true},        // drum model
        {2, true},        // sampler with a loaded layer
        {47, false},
        {48, false},      // auxiliary instruments, even with a model
        {49, false},
        {50, false},
        {Slice0, false},  // no loop is cut
        {434, false},
        {-1, false},
        {Vandrel_c::Instruments, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine().needToSave(c.instrument), c.saved) << c.instrument;
}

} // namespace
