// Update events and the editor-side queue: the sample memory's reports with
// and without an editor, the framework's records kept headless, files
// dropped on the layer rows, the sample browser's preview, the pad
// audition, the groove preview, and the editor-work counter around every
// event.
#include "engine/tests/EditorCommandsTestSupport.h"

#include "Source/Synth/CmdCodes.h"
#include "Source/Synth/PolyNoteTable_c.h"
#include "Source/Synth/tests/MidiFileBuilder.h"

#include <filesystem>
#include <fstream>

using namespace commandtest;

namespace {

// Instrument 0: the drop tests look for filled or empty layers on it, and the headless test checks
// that none of its layers loaded.
constexpr int Pad = 0;

// Adds helpers for groove files, librarian MIDI events, drops and voice counts. Each goes through
// engine(), so a test that never calls start gets an engine with the recording editor.
class EditorUpdates : public EditorCommands {
protected:
    // A groove file in the engine's MIDI folder; its path relative to it.
    Tool::Disk::Path_c groove(const std::string& name, int note) {
        // create_directories makes the MIDI folder if it is missing and does nothing if it already
        // exists, so the file written below always has a folder.
        const std::filesystem::path folder(engine().getMidiFolder().c_str());
        std::filesystem::create_directories(folder);
        miditest::Track track;
        // Two hits of `note` on channel index 9. The preview tests ask the player for that note
        // with isRequired, so each groove file is told apart by its note: 36, 38 or 42.
        track.on(0, 9, note, 100).off(240, 9, note).on(240, 9, note, 90).off(240, 9, note).end(240);
        const miditest::Bytes bytes = miditest::midiFile(0, 480, {track});
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path is returned. Binary mode keeps the bytes as built.
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Only the name is returned, relative to the MIDI folder. The tests compare the player's
        // pFilename with folder / name, for example folder / "a.mid".
        return Tool::Disk::Path_c(name);
    }
    // The tempo goes with the item: a preview of an item with 120 sets the player's pTempo to 120.
    Tool::Search::LibrarianMidiItem_c midiItem(const Tool::Disk::Path_c& path, const char* name, int tempo) {
        Tool::Search::LibrarianMidiItem_c item;
        item.path = path;
        item.name = name;
        item.tempo = tempo;
        return item;
    }
    // `action` is one of LibrarianPreview, LibrarianExitPreview or LibrarianLoad; the event goes
    // through the same update path the editor uses.
    void midiEvent(const Tool::Search::LibrarianMidiItem_c& item, int action) {
        GUI::LibrarianMidiEvent event(0, item, action);
        engine().ProductSpecificUpdate(-1, &event);
    }
    // Reads a string parameter of groove player slot 0. For pFilename it holds the full path,
    // folder joined with the file name.
    Kel::String_c grooveText(int parameter) {
        Kel::String_c text;
        engine().getGroovePlayer().getParaString(0, parameter, &text);
        return text;
    }
    // True while slot 0's pOnOff switch is on, which is how these tests tell a playing groove from
    // a stopped one.
    bool groovePlays() { return engine().getGroovePlayer().getParaOn(0, MIDIPlayer_c::pOnOff); }
    // The entry picks the layer row: LayerRows + row * LayerRowIds. The tests show LayerDropArea
    // and "sampledroparea" taken as sources, and "SomewhereElse" ignored.
    void drop(int entry, const std::vector<Tool::Disk::Path_c>& paths, const char* source) {
        DraggedFilePath_c event;
        event.targetEntry = entry;
        event.files = paths;
        event.sourceName = source;
        engine().ProductSpecificUpdate(-1, &event);
    }
    // SynthIdle is where records held for the editor side are carried out, so checks of their
    // effects follow a call to this.
    void idle() { engine().SynthIdle(); }
    // Voices in use by an instrument.
    int voicesOf(int instrument) {
        // Walks every entry of the note table and counts the ones that are not NS_Free and belong
        // to `instrument`. With no table the loop never runs and the count is 0.
        PolyNoteTable_c* table = engine().getNoteTable();
        int n = 0;
        for (int v = 0; table != nullptr && v < table->getEntryCount(); ++v)
            if (const PolyNoteEntry_t* e = table->get(v); e != nullptr && e->state != NS_Free &&
                                                          e->instrumentIndex == instrument)
                ++n;
        return n;
    }
};

TEST_F(EditorUpdates, TheSampleMemoryReportsALoadEvenWithoutAnEditor) {
    start(false);
    // 72000 frames at 48000 Hz is 1.5 seconds, which the check on pSoundLength below expects as
    // 1500.
    files.write("wide.wav", wavBytes(72000, 2, 48000, 24));
    load(7, 0, Tool::Disk::Path_c(files.file("wide.wav")));
    VandrelGloIns_c& set = engine().getInsSet();
    EXPECT_EQ(set.getParaVal(7, VandrelGloIns_c::pChannels), 1);
    EXPECT_EQ(set.getParaVal(7, VandrelGloIns_c::pBitDepth), 24);
    EXPECT_EQ(set.getParaVal(7, VandrelGloIns_c::pSampleRate), 48000);
    EXPECT_EQ(set.getParaVal(7, VandrelGloIns_c::pSoundLength), 1500);
    EXPECT_EQ(engine().getGuiBusy(), 0);

    // A report of an instrument outside the engine, or a length beyond the
    // parameter's range, is taken safely.
    InstrumentSamplesInfo_c info;
    // Instruments is one past the last instrument index, so this report names no instrument of the
    // engine.
    info.instrument = Vandrel_c::Instruments;
    engine().ProductSpecificUpdate(-1, &info);
    info.instrument = 7;
    // Far above the parameter's range. The check below expects the length to stop at 10000 rather
    // than overflow.
    info.longestLength = 1e30f;
    engine().ProductSpecificUpdate(-1, &info);
    EXPECT_EQ(set.getParaVal(7, VandrelGloIns_c::pSoundLength), 10000);
}

// With no editor, a layer drop, a sample preview and a pad audition each load nothing, and the
// editor-work counter returns to 0.
TEST_F(EditorUpdates, WithoutAnEditorTheEditorsEventsAreDropped) {
    start(false);
    const Tool::Disk::Path_c file = wav("dropped.wav");
    drop(VandrelId::LayerRows, {file}, DraggedFilePath_c::LayerDropArea);
    GUI::SamplePreviewItem_c preview;
    preview.file = file;
    engine().ProductSpecificUpdate(-1, &preview);
    Tool::Search::LibrarianPadItem_c padItem;
    padItem.path = file;
    GUI::LibrarianPadEvent pad(3, padItem, GUI::LibrarianAudition);
    engine().ProductSpecificUpdate(-1, &pad);
    EXPECT_FALSE(loaded(Pad, 0));
    EXPECT_FALSE(loaded(Vandrel_c::PreviewInstrument, 0));
    EXPECT_EQ(engine().getGuiBusy(), 0);
}

TEST_F(EditorUpdates, WithoutAnEditorTheFrameworksRecordsAreCarriedOut) {
    start(false);
    // A controller switches pad 3's insert slot 0 on: the follow-up comes
    // to the editor side and takes effect at its idle.
    constexpr int EditedSlot0On = 4539;
    const int pad = 3;
    // Maps controller 20 on channel 0 to pad 3. A negative result would mean the mapping failed,
    // so the test stops there.
    ASSERT_GE(engine().getECS().assignCC(0, 20, pad, EditedSlot0On, true, 0), 0);
    engineRig().render();
    // Status 0xB0 is a control change on channel 0: controller 20 to 127. The render that follows
    // is what carries it out.
    engineRig().midi(0xB0, 20, 127);
    engineRig().render();
    // Right after the render the parameter is already on, but the effect is not yet active. Only
    // the idle below brings the effect up.
    EXPECT_EQ(engine().getInsSet().getParaVal(pad, VandrelGloIns_c::effOn(0)), 1);
    const Part_c* before = engine().getChannel(pad).getCurrentEffect(0);
    EXPECT_TRUE(before == nullptr || !before->isActive());
    idle();
    ASSERT_NE(engine().getChannel(pad).getCurrentEffect(0), nullptr);
    EXPECT_TRUE(engine().getChannel(pad).getCurrentEffect(0)->isActive());

    // A message the audio side posted is shown, its text freed.
    engine().postMessageToGUI("Title", "posted text");
    // The idle hands the posted text to the responder, which must then hold exactly that one
    // message.
    idle();
    ASSERT_EQ(responder().messages().size(), 1u);
    EXPECT_EQ(responder().messages()[0].text, "posted text");

    // An edited instrument from a note.
    engine().holdCmdtoGUI(ToEditor::EditIns, 9, 0);
    // EditIns is held for the editor side and takes effect at this idle, making instrument 9 the
    // edited one.
    idle();
    EXPECT_EQ(engine().getEditIns(), 9);

    // Slice lamps and program changes need the editor: nothing moves.
    const int edited = engine().getEditIns();
    engine().holdCmdtoGUI(ToEditor::SliceLamp, Vandrel_c::FirstSlice, 36);
    // Program 5 would set lastPerfSetProgram. Its staying at -1 shows the record was dropped
    // without an editor.
    engine().holdCmdtoGUI(ToEditor::MidiProgram, 0, 5);
    idle();
    EXPECT_EQ(engine().getEditIns(), edited);
    EXPECT_EQ(engine().sessionState().lastPerfSetProgram, -1);
    EXPECT_EQ(engine().getGuiBusy(), 0);
}

TEST_F(EditorUpdates, FilesDroppedOnALayerRowFillItsLayers) {
    std::vector<Tool::Disk::Path_c> four;
    for (int k = 0; k < 4; ++k)
        four.push_back(wav("drop" + std::to_string(k) + ".wav"));
    // Row 4 of layer page 4 is layer 28: two files fit.
    setVelZone(4);
    // With six rows a page, page 4 holds layers 24 to 29. Row 4 is layer 28, so of four files only
    // the first two land, in layers 28 and 29, and layer 27 stays empty.
    drop(VandrelId::LayerRows + 4 * VandrelId::LayerRowIds, four, "sampledroparea");
    EXPECT_FALSE(loaded(Pad, 27));
    EXPECT_EQ(layerFile(Pad, 28), four[0]);
    EXPECT_EQ(layerFile(Pad, 29), four[1]);

    // A file the memory cannot read is passed over.
    setVelZone(0);
    files.write("notes.txt", "not a sample");
    // Page 0, row 2 is layer 2. The text file is skipped without taking a layer, so four[2] lands
    // in layer 2 and layer 3 stays empty.
    drop(VandrelId::LayerRows + 2 * VandrelId::LayerRowIds,
         {Tool::Disk::Path_c(files.file("notes.txt")), four[2]}, DraggedFilePath_c::LayerDropArea);
    EXPECT_EQ(layerFile(Pad, 2), four[2]);
    EXPECT_FALSE(loaded(Pad, 3));

    // Off the six rows, or from another source: nothing.
    editor.clear();
    // Row 6 is past the last row, and LayerRows - 1 lies before the first. Neither drop, nor the
    // one from another source, loads layer 0 or asks for a full redraw.
    drop(VandrelId::LayerRows + 6 * VandrelId::LayerRowIds, {four[3]}, DraggedFilePath_c::LayerDropArea);
    drop(VandrelId::LayerRows - 1, {four[3]}, DraggedFilePath_c::LayerDropArea);
    drop(VandrelId::LayerRows, {four[3]}, "SomewhereElse");
    EXPECT_FALSE(loaded(Pad, 0));
    EXPECT_EQ(editor.fullRedraws, 0);
}

TEST_F(EditorUpdates, TheSamplePreviewPlaysOnThePreviewInstrument) {
    const int pad = 3;
    load(pad, 0, wav("source.wav"));
    // The edited pad gets coarse tune 7, so the preview instrument's copy of it can be checked.
    engine().getInsSet().setParaVal(pad, VandrelGloIns_c::pCoarseTune, 7);
    engine().setEditIns(pad);

    GUI::SamplePreviewItem_c preview;
    preview.file = wav("preview.wav");
    engine().ProductSpecificUpdate(-1, &preview);
    const int p = Vandrel_c::PreviewInstrument;
    EXPECT_TRUE(engine().sessionState().previewPrepared);
    // The edited pad's sound, with the previewed file in layer 0.
    EXPECT_EQ(engine().getInsSet().getParaVal(p, VandrelGloIns_c::pCoarseTune), 7);
    EXPECT_EQ(layerFile(p, 0), preview.file);
    // The preview instrument is set to one voice that chokes itself, with trigger key 108 and
    // layer 0's zone 108 to 108, so only key 108 sounds the previewed file.
    EXPECT_EQ(engine().getInsSet().getParaVal(p, VandrelGloIns_c::pVoices), 1);
    EXPECT_EQ(engine().getSynGloIns().getParaVal(p, SynGloIns_c::pChoke), 1);
    EXPECT_EQ(engine().getSynGloIns().getParaVal(p, SynGloIns_c::pTrigger), 108);
    EXPECT_EQ(engine().getSampleMemory().getParaVal(p, WaveRAM2_c::layerPara(0, WaveRAM2_c::ZoneLo)), 108);
    EXPECT_EQ(engine().getSampleMemory().getParaVal(p, WaveRAM2_c::layerPara(0, WaveRAM2_c::ZoneHi)), 108);

    // The preview is prepared once: a later change of the pad stays away.
    engine().getInsSet().setParaVal(pad, VandrelGloIns_c::pCoarseTune, 9);
    engine().ProductSpecificUpdate(-1, &preview);
    EXPECT_EQ(engine().getInsSet().getParaVal(p, VandrelGloIns_c::pCoarseTune), 7);

    // Its note: key 108 on the preview instrument, at the velocity a
    // trigger pad plays 100 with "Pad Velocity" on.
    engine().getSysGlo().setParaVal(0, SysGlo_c::pPadVelocity, 1);
    // The result is thrown away, so the next check sees only the note of the following preview:
    // instrument, key 108, velocity 108.
    queuedNotes();
    engine().ProductSpecificUpdate(-1, &preview);
    EXPECT_EQ(queuedNotes(), (std::vector<std::array<int, 3>>{{p, 108, 108}}));

    // It sounds; an empty file stops it.
    engine().ProductSpecificUpdate(-1, &preview);
    engineRig().render();
    EXPECT_EQ(voicesOf(p), 1);
    // An empty path stops the preview; after the next render no voice of the preview instrument is
    // left.
    preview.file = Tool::Disk::Path_c();
    engine().ProductSpecificUpdate(-1, &preview);
    engineRig().render();
    EXPECT_EQ(voicesOf(p), 0);
    EXPECT_EQ(engine().getGuiBusy(), 0);
}

TEST_F(EditorUpdates, ThePadAuditionLoadsEachFileOnce) {
    const Tool::Disk::Path_c a("Kicks/Deep.QD_V_Pad"), b("Snares/Tight.QD_V_Pad");
    // Only changes of file load: a, a, b, b, a gives three loads (a, b, a), while all five
    // auditions still play a note.
    for (const Tool::Disk::Path_c& file : {a, a, b, b, a}) {
        Tool::Search::LibrarianPadItem_c item;
        item.path = file;
        GUI::LibrarianPadEvent event(5, item, GUI::LibrarianAudition);
        engine().ProductSpecificUpdate(-1, &event);
    }
    EXPECT_EQ(editor.calls, (std::vector<std::string>{"loadPad 48 " + std::string(a), "loadPad 48 " + std::string(b),
                                                       "loadPad 48 " + std::string(a)}));
    // Every audition plays the scratch pad.
    const auto notes = queuedNotes();
    ASSERT_EQ(notes.size(), 5u);
    for (const auto& n : notes)
        EXPECT_EQ(n[0], Vandrel_c::ScratchPad);

    editor.clear();
    Tool::Search::LibrarianPadItem_c padItem;
    padItem.path = b;
    // A load goes to the named pad 5, not to the scratch pad. A kit load reaches the editor, and
    // the kit preview after it makes no call.
    GUI::LibrarianPadEvent load(5, padItem, GUI::LibrarianLoad);
    engine().ProductSpecificUpdate(-1, &load);
    Tool::Search::LibrarianKitItem_c kitItem;
    kitItem.path = "House.QD_V_Kit";
    GUI::LibrarianKitEvent kit(0, kitItem, GUI::LibrarianLoad);
    engine().ProductSpecificUpdate(-1, &kit);
    kit.action = GUI::LibrarianPreview;
    engine().ProductSpecificUpdate(-1, &kit);
    EXPECT_EQ(editor.calls, (std::vector<std::string>{"loadPad 5 " + std::string(b), "loadKit House.QD_V_Kit"}));
}

TEST_F(EditorUpdates, TheGroovePreviewComesBackToTheGrooveBeforeIt) {
    const Tool::Disk::Path_c a = groove("a.mid", 36), b = groove("b.mid", 38), c = groove("c.mid", 42);
    const Tool::Disk::Path_c folder = engine().getMidiFolder();
    // The groove before: c, stopped, named and at its tempo.
    MIDIPlayer_c& player = engine().getGroovePlayer();
    // The state the preview must restore: file c, name "Before", tempo 97, stopped.
    player.setParaPath(0, MIDIPlayer_c::pFilename, folder / c);
    player.setParaString(0, MIDIPlayer_c::pName, Kel::String_c("Before"));
    player.setParaVal(0, MIDIPlayer_c::pTempo, 97);

    midiEvent(midiItem(a, "A", 120), GUI::LibrarianPreview);
    EXPECT_EQ(grooveText(MIDIPlayer_c::pFilename), folder / a);
    EXPECT_EQ(grooveText(MIDIPlayer_c::pName), "A");
    EXPECT_EQ(player.getParaVal(0, MIDIPlayer_c::pTempo), 120);
    EXPECT_TRUE(groovePlays());
    EXPECT_TRUE(player.isRequired(36));
    // The same groove again toggles play.
    midiEvent(midiItem(a, "A", 120), GUI::LibrarianPreview);
    EXPECT_FALSE(groovePlays());
    midiEvent(midiItem(b, "B", 130), GUI::LibrarianPreview);
    EXPECT_TRUE(groovePlays());
    EXPECT_TRUE(player.isRequired(38));

    // The exit brings back the file, name and tempo from before the first preview, along with its
    // note 42, and leaves the player stopped as it was.
    midiEvent(midiItem(b, "B", 130), GUI::LibrarianExitPreview);
    EXPECT_EQ(grooveText(MIDIPlayer_c::pFilename), folder / c);
    EXPECT_EQ(grooveText(MIDIPlayer_c::pName), "Before");
    EXPECT_EQ(player.getParaVal(0, MIDIPlayer_c::pTempo), 97);
    EXPECT_TRUE(player.isRequired(42));
    EXPECT_FALSE(groovePlays());
    // A second exit has nothing to restore.
    midiEvent(midiItem(b, "B", 130), GUI::LibrarianExitPreview);
    EXPECT_EQ(grooveText(MIDIPlayer_c::pFilename), folder / c);

    // A playing groove plays on after the preview.
    player.setParaOn(0, MIDIPlayer_c::pOnOff, true);
    midiEvent(midiItem(a, "A", 120), GUI::LibrarianPreview);
    midiEvent(midiItem(a, "A", 120), GUI::LibrarianExitPreview);
    EXPECT_TRUE(groovePlays());
    EXPECT_EQ(grooveText(MIDIPlayer_c::pFilename), folder / c);
}

TEST_F(EditorUpdates, LoadingWhileAGroovePreviewRunsKeepsThePreviewedGroove) {
    const Tool::Disk::Path_c a = groove("a.mid", 36), b = groove("b.mid", 38);
    const Tool::Disk::Path_c folder = engine().getMidiFolder();
    midiEvent(midiItem(a, "A", 120), GUI::LibrarianPreview);
    // The load during the preview does not replace the previewed groove, and after the exit a is
    // still the groove. Only a load with no preview running sets b.
    midiEvent(midiItem(b, "B", 130), GUI::LibrarianLoad);
    EXPECT_EQ(grooveText(MIDIPlayer_c::pFilename), folder / a);
    midiEvent(midiItem(b, "B", 130), GUI::LibrarianExitPreview);
    EXPECT_EQ(grooveText(MIDIPlayer_c::pFilename), folder / a);
    // Without a preview a load sets the groove.
    midiEvent(midiItem(b, "B", 130), GUI::LibrarianLoad);
    EXPECT_EQ(grooveText(MIDIPlayer_c::pFilename), folder / b);
}

TEST_F(EditorUpdates, APreviewFromNoGrooveTogglesAndComesBackToNone) {
    const Tool::Disk::Path_c a = groove("a.mid", 36);
    midiEvent(midiItem(a, "A", 120), GUI::LibrarianPreview);
    EXPECT_TRUE(groovePlays());
    midiEvent(midiItem(a, "A", 120), GUI::LibrarianPreview);
    EXPECT_FALSE(groovePlays());
    // Starting from no groove, the exit leaves no file name, note 36 no longer required and the
    // player stopped.
    midiEvent(midiItem(a, "A", 120), GUI::LibrarianExitPreview);
    EXPECT_TRUE(grooveText(MIDIPlayer_c::pFilename).empty());
    EXPECT_FALSE(engine().getGroovePlayer().isRequired(36));
    EXPECT_FALSE(groovePlays());
}

TEST_F(EditorUpdates, SliceLampsLightOnlyForTheLoopOnScreen) {
    std::array<SliceData_c, SliceDisplayData_c::Records> loop0{}, loop1{};
    int count = 16;
    // Both are the third slice of their loop, record index 2: slice0 in loop 0, slice1 in loop 1
    // (SlicesPerLoop further on).
    const int slice0 = Vandrel_c::FirstSlice + 2, slice1 = Vandrel_c::FirstSlice + Vandrel_c::SlicesPerLoop + 2;
    engine().getSynGlo().setParaVal(0, SynGlo_c::pEditPage, Vandrel_c::KitPages);  // loop 0's page

    // Loop 1's records attached while loop 0's page shows: no lamp.
    engine().getSliceDisplayData().attach(1, nullptr, loop1.data(), &count);
    engine().holdCmdtoGUI(ToEditor::SliceLamp, slice1, 38);
    idle();
    EXPECT_FALSE(loop1[2].lamp);

    engine().getSliceDisplayData().attach(0, nullptr, loop0.data(), &count);
    engine().holdCmdtoGUI(ToEditor::SliceLamp, slice1, 38);
    // With loop 0 attached, only slice0's lamp lights: loop 1's record stays dark and loop 0's
    // slice selector is marked dirty.
    engine().holdCmdtoGUI(ToEditor::SliceLamp, slice0, 38);
    editor.clear();
    idle();
    EXPECT_TRUE(loop0[2].lamp);
    EXPECT_FALSE(loop1[2].lamp);
    EXPECT_TRUE(editor.wasDirty(VandrelId::sliceSelector(0)));
    // A negative key turns the lamp off again.
    engine().holdCmdtoGUI(ToEditor::SliceLamp, slice0, -38);
    idle();
    EXPECT_FALSE(loop0[2].lamp);

    // Instruments that are no slices light nothing.
    for (int instrument : {Vandrel_c::FirstSlice - 1, Vandrel_c::Instruments, -3})
        engine().holdCmdtoGUI(ToEditor::SliceLamp, instrument, 38);
    idle();
    for (const SliceData_c& record : loop0)
        EXPECT_FALSE(record.lamp);
    // Detaching here means the engine holds no pointer to these local records once the test ends.
    engine().getSliceDisplayData().detach();
}

TEST_F(EditorUpdates, AnEditedEntryCarriesItsGroupAlong) {
    // Entry 0 is a pad page row (group edits of pads): pads 1 and 2 share
    // edit group 1.
    constexpr int Entry = 0;
    VandrelGloIns_c& set = engine().getInsSet();
    // Pads 1 and 2 share group 1 and pad 3 does not, so the edit should reach pad 2 and pass over
    // pad 3.
    set.setParaVal(1, VandrelGloIns_c::pGroupID, 1);
    set.setParaVal(2, VandrelGloIns_c::pGroupID, 1);
    engine().setEditIns(1);
    ASSERT_EQ(engine().getGroupType(Entry), 0);
    Part_c* part = nullptr;
    int parameter = -1, instrument = -1;
    // Resolves entry 0 to its part, parameter and instrument. The test writes through that part
    // directly, as an editor control would.
    ASSERT_TRUE(engine().getPartParaIdx(Entry, &part, &parameter, &instrument));
    // Pad 1's value is set to the parameter's highest value, and then the edit of entry 0 is
    // reported. Pad 2 must follow it; pad 3 must keep its own value.
    part->setParaVal(1, parameter, part->getParaPtr(1, parameter)->getHighValue());
    engine().ProductSpecificUpdate(Entry, nullptr);
    EXPECT_EQ(part->getParaVal(2, parameter), part->getParaVal(1, parameter));
    EXPECT_NE(part->getParaVal(3, parameter), part->getParaVal(1, parameter));
    EXPECT_EQ(engine().getGuiBusy(), 0);
}

} // namespace
