// Editor commands, update events and the editor-side queue while the audio
// thread renders: the audio thread plays pads and slices (slice lamps and
// notes go to the editor side) while the user-interface thread runs
// commands, previews and drops and drains the records. Run under
// ThreadSanitizer too.
#include "engine/tests/EditorCommandsTestSupport.h"

#include "Source/Synth/CmdCodes.h"

#include <atomic>
#include <thread>

using namespace commandtest;

namespace {

constexpr int LoopChannel0 = 10;
constexpr int Rounds = 24;

TEST_F(EditorCommands, CommandsAndRecordsWhileTheAudioThreadPlays) {
    const Tool::Disk::Path_c first = wav("first.wav"), second = wav("second.wav");
    load(0, 0, first);
    editor.padBrowserSelection = {second};
    // Slices that sound, so their lamps go to the editor side.
    for (int slice = 0; slice < 4; ++slice)
        engine().getInsSet().setParaVal(Vandrel_c::FirstSlice + slice, VandrelGloIns_c::pGen0Type,
                                         VandrelGloIns_c::GenKick2);
    engine().getSynGlo().setParaVal(0, SynGlo_c::pEditPage, Vandrel_c::KitPages);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    EngineRig& rig = engineRig();
    std::thread audio([&] {
        for (int b = 0; !stop.load(); ++b) {
            const int key = 36 + b % 4;
            if (b % 2 == 0) {
                rig.noteOn(LoopChannel0, key, 100);
                rig.noteOn(0, 35, 90);
            } else {
                rig.noteOff(LoopChannel0, key);
            }
            rig.render();
            blocks.fetch_add(1);
        }
    });
    while (blocks.load() == 0)
        std::this_thread::yield();

    GUI::SamplePreviewItem_c preview;
    preview.file = second;
    DraggedFilePath_c drop;
    drop.targetEntry = VandrelId::LayerRows + VandrelId::LayerRowIds;
    drop.files = {first};
    drop.sourceName = DraggedFilePath_c::LayerDropArea;
    Note_c note(36, 100);
    for (int round = 0; round < Rounds; ++round) {
        command(VandrelCmd::ShowLayer, -1, round % 2);
        command(VandrelCmd::ShowNextLayer);
        command(VandrelCmd::SampleBrowserForLayer, 0, round % 6);
        command(VandrelCmd::PadBrowserToLayers);
        command(VandrelCmd::LibrarianPage, -1, 1 + round % 3);
        command(EditorCmd::TriggerNote, VandrelId::triggerEntry(0), 0, &note);
        engine().ProductSpecificUpdate(-1, &preview);
        engine().ProductSpecificUpdate(-1, &drop);
        engine().holdCmdtoGUI(ToEditor::MidiProgram, 0, round);
        engine().SynthIdle();
        const int seen = blocks.load();
        while (blocks.load() < seen + 2)
            std::this_thread::yield();
    }
    stop.store(true);
    audio.join();
    engine().SynthIdle();

    EXPECT_EQ(engine().getGuiBusy(), 0);
    EXPECT_TRUE(loaded(0, 1));
    EXPECT_EQ(engine().sessionState().lastPerfSetProgram, Rounds - 1);
}

} // namespace
