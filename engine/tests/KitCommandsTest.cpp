// The editor's kit and pad commands and the pad preview: stepping a
// layer through its folder, clearing all pads behind a question, the pad
// and kit import and export dialogs, and the librarian's pad preview with
// its backup file.
#include "engine/tests/EditorCommandsTestSupport.h"

#include <filesystem>
#include <fstream>

using namespace commandtest;
namespace fs = std::filesystem;
using W = WaveRAM2_c;

namespace {

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class KitCommands : public EditorCommands {
protected:
    // A WAV file in a folder below the test folder, created as needed.
    Tool::Disk::Path_c wavIn(const std::string& folder, const std::string& name, int frames) {
        // The folder is made first so the WAV file can be written into it; create_directories is a
        // no-op when the folder already exists.
        fs::create_directories(files.file(folder));
        return wav(folder + "/" + name, frames);
    }
    void loadLayer(int pad, int layer, const Tool::Disk::Path_c& file) {
        // A layer is loaded by setting the path of its load-filename parameter in the pad's row of
        // the sample memory.
        engine().getSampleMemory().setParaPath(pad, W::layerPara(layer, W::CmdLoadFilename), file);
    }
    std::string padState(int pad) {
        void* data = nullptr;
        // getChunkPreset gives the size and points `data` at the pad's state.
        const int size = engine().getChunkPreset(pad, &data);
        // A size of zero or less becomes the empty string, which is how an empty pad's state is
        // compared.
        return size > 0 ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
    }
    void padEvent(int slot, const Tool::Disk::Path_c& file, int action) {
        Tool::Search::LibrarianPadItem_c item;
        item.path = file;
        GUI::LibrarianPadEvent event(slot, item, action);
        // The event goes to the engine through ProductSpecificUpdate with index -1, the same path
        // a librarian event from the editor takes.
        engine().ProductSpecificUpdate(-1, &event);
    }
    // Files the pad preview left in the temporary folder.
    int tempPadFiles() {
        // The temporary folder the engine reports, the one the pad preview writes its backup into.
        const fs::path folder(engine().getTempFolder().c_str());
        int n = 0;
        if (fs::is_directory(folder))
            for (const auto& entry : fs::directory_iterator(folder))
                n += entry.path().filename().string().rfind("temp_pad", 0) == 0 ? 1 : 0;
        // A folder that does not exist counts as none.
        return n;
    }
};

TEST_F(KitCommands, NextAndPreviousFileStepTheLayerThroughItsFolder) {
    const Tool::Disk::Path_c a = wavIn("steps", "a.wav", 300);
    const Tool::Disk::Path_c b = wavIn("steps", "b.wav", 400);
    const Tool::Disk::Path_c c = wavIn("steps", "c.wav", 500);
    // Starting at b, the middle of three files in name order, lets the layer step both ways.
    load(0, 7, b);
    setVelZone(1);  // row 1 of the second page: layer 7
    // With the velocity zone set, the last argument picks the row, so row 1 reaches layer 7 and
    // row 2 reaches layer 8.
    EXPECT_TRUE(command(VandrelCmd::NextSampleFile, -1, 1));
    EXPECT_EQ(std::string(layerFile(0, 7)), std::string(c));
    // The frame count shows that c was actually loaded, not just that the path changed.
    EXPECT_EQ(engine().getSampleMemory().getSample(0, 7)->frames, 500);
    // The last file steps nowhere.
    command(VandrelCmd::NextSampleFile, -1, 1);
    EXPECT_EQ(std::string(layerFile(0, 7)), std::string(c));
    command(VandrelCmd::PreviousSampleFile, -1, 1);
    command(VandrelCmd::PreviousSampleFile, -1, 1);
    // Two steps back from c reach a, the first file.
    EXPECT_EQ(std::string(layerFile(0, 7)), std::string(a));
    EXPECT_EQ(engine().getSampleMemory().getSample(0, 7)->frames, 300);
    // An empty layer stays empty.
    command(VandrelCmd::NextSampleFile, -1, 2);
    EXPECT_TRUE(layerFile(0, 8).empty());
}

// Every question of the editor's commands is laid out as every box is: its
// title the heading, the question beneath it.
TEST_F(KitCommands, EveryCommandQuestionShowsItsTitleAsHeadingAndTheQuestionBeneath) {
    struct Case {
        int command;
        int instrument;
        const char* title;
        const char* question;
    } cases[] = {
        {VandrelCmd::ClearSample, -1, "Clear Sample", "Do you want to unload the sample ?"},
        {VandrelCmd::ClearGroove, -1, "Clear Groove", "Do you want to unload the groove ?"},
        {VandrelCmd::ClearPads, -1, "Clear Pads", "Do you want to unload all pads ?"},
        {VandrelCmd::ClearLoop, 2, "Clear Loop", "Do you want to unload the loop ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The responder is cleared before each case, so the single message recorded is this
        // command's.
        responder().clear();
        // "No" is queued so the command only asks and unloads nothing.
        responder().pressButton("No");
        EXPECT_TRUE(command(c.command, c.instrument));
        ASSERT_EQ(responder().messages().size(), 1u);
        const MessageBox_t box = responder().messages()[0];
        EXPECT_EQ(box.heading, c.title);
        EXPECT_EQ(box.text, c.question);
        // The buttons come in the order Yes, then No.
        EXPECT_EQ(box.buttons, (std::vector<std::string>{"Yes", "No"}));
    }
}

TEST_F(KitCommands, ClearPadsAsksFirstAndNoKeepsThePads) {
    const Tool::Disk::Path_c kick = wavIn("src", "kick.wav", 400);
    for (const int pad : {0, 12, 47})
        loadLayer(pad, 0, kick);
    // A kit name is set so that clearing can be seen to replace it.
    engine().getKitSet().setParaString(0, KitGlo_c::pKitName, "House");

    responder().pressButton("No");
    EXPECT_TRUE(command(VandrelCmd::ClearPads));
    ASSERT_EQ(responder().messages().size(), 1u);
    EXPECT_EQ(responder().messages()[0].heading, "Clear Pads");
    EXPECT_EQ(responder().messages()[0].text, "Do you want to unload all pads ?");
    for (const int pad : {0, 12, 47})
        EXPECT_TRUE(loaded(pad, 0)) << pad;

    responder().pressButton("Yes");
    command(VandrelCmd::ClearPads);
    for (const int pad : {0, 12, 47})
        EXPECT_FALSE(loaded(pad, 0)) << pad;
    Kel::String_c name;
    engine().getKitSet().getParaString(0, KitGlo_c::pKitName, &name);
    // Clearing all pads also renames the kit to "Unloaded".
    EXPECT_EQ(std::string(name), "Unloaded");
}

// After the pads are cleared their strips' display texts show the cleared
// pads' levels, not the old kit's, and so does a state saved then.
TEST_F(KitCommands, ClearedPadsShowTheirLevelsAndAStateSavedThenKeepsThem) {
    Vandrel_c& e = engine();
    auto stripText = [&](int pad) {
        Kel::String_c t;
        e.getParaDispStr(VandrelId::PadGlobalDisplay + pad, t);
        return std::string(t);
    };
    auto levelText = [&](int pad) {
        Kel::String_c value;
        e.getParaDispStr(VandrelId::padStrip(pad, VandrelId::PadLevelRow), value);
        return std::string(value) + " dB";
    };
    // An old kit's levels, shown on every strip by a change of one of them.
    const int pads[] = {0, 5, 17, 47};
    const float levels[] = {0.2f, 0.45f, 0.6f, 0.9f};
    // Levels are sent as normalised floats, as a host automation would send them.
    for (size_t i = 0; i < std::size(pads); ++i)
        e.setParameterAutomated(VandrelId::padStrip(pads[i], VandrelId::PadLevelRow), levels[i]);
    std::vector<std::string> old;
    for (const int pad : pads) {
        old.push_back(stripText(pad));
        // A strip's display text is the pad's level value followed by " dB".
        ASSERT_EQ(old.back(), levelText(pad)) << pad;
    }
    // The old levels must differ, or the inequality checks after clearing would prove nothing.
    ASSERT_NE(old[0], old[1]);

    responder().pressButton("Yes");
    ASSERT_TRUE(command(VandrelCmd::ClearPads));
    // Pad 0's level after clearing serves as the reference for every pad.
    const std::string cleared = levelText(0);
    for (size_t i = 0; i < std::size(pads); ++i) {
        EXPECT_EQ(levelText(pads[i]), cleared) << "every pad's level is the initial one";
        EXPECT_EQ(stripText(pads[i]), cleared) << "pad " << pads[i];
        EXPECT_NE(cleared, old[i]);
    }
    // Every pad up to Vandrel_c::Pads, not just the four that were changed.
    for (int pad = 0; pad < Vandrel_c::Pads; ++pad)
        EXPECT_EQ(stripText(pad), cleared) << "pad " << pad;

    void* data = nullptr;
    // The saved state must contain none of the old strip texts anywhere in its bytes, and must
    // contain the cleared text.
    const int size = e.getChunk(&data, false);
    ASSERT_GT(size, 0);
    const std::string state(static_cast<const char*>(data), static_cast<size_t>(size));
    for (const std::string& text : old)
        EXPECT_EQ(state.find(text), std::string::npos) << "the saved state keeps the old text " << text;
    EXPECT_NE(state.find(cleared), std::string::npos);
}

TEST_F(KitCommands, KitAndPadExportCopySamplesBesideTheFile) {
    const Tool::Disk::Path_c kick = wavIn("src", "kick.wav", 400);
    const Tool::Disk::Path_c snare = wavIn("src", "snare.wav", 600);
    loadLayer(1, 0, kick);
    loadLayer(1, 1, snare);
    fs::create_directories(files.file("out"));

    // Cancelled: nothing written.
    responder().chooseFile("");
    // An empty file name from the responder is a cancelled dialog.
    EXPECT_TRUE(command(VandrelCmd::ExportKit));
    EXPECT_TRUE(fs::is_empty(files.file("out")));

    const std::string kit = files.file("out/My.QD_V_Kit");
    responder().chooseFile(kit);
    command(VandrelCmd::ExportKit);
    // Two dialogs are recorded: the cancelled one and this one.
    ASSERT_EQ(responder().dialogs().size(), 2u);
    const FileDialogRequest_t request = responder().dialogs()[1];
    EXPECT_EQ(request.title, "Kit export");
    EXPECT_EQ(request.mode, FileDialogRequest_t::Save);
    EXPECT_EQ(request.allowedTypes, std::vector<std::string>{"QD_V_Kit"});
    EXPECT_TRUE(fs::is_regular_file(kit));
    // Each layer's sample is copied byte for byte into the kit file's folder.
    EXPECT_EQ(fileBytes(files.file("out/kick.wav")), fileBytes(std::string(kick)));
    EXPECT_EQ(fileBytes(files.file("out/snare.wav")), fileBytes(std::string(snare)));
    // The layer now points at the copy, not at the source file.
    EXPECT_EQ(std::string(layerFile(1, 0)), files.file("out/kick.wav"));
    // Elsewhere: the kit is not marked as one of the library.
    EXPECT_EQ(engine().getKitSet().getParaVal(0, KitGlo_c::pSavedToLibrary), 0);

    // A pad goes beside its file too.
    fs::create_directories(files.file("pad"));
    const std::string pad = files.file("pad/Kick.QD_V_Pad");
    responder().chooseFile(pad);
    // Pad 1 holds both samples, so its export copies snare.wav into the pad file's folder as well.
    command(VandrelCmd::ExportPad, 1);
    EXPECT_EQ(responder().dialogs().back().title, "Pad export");
    EXPECT_EQ(responder().dialogs().back().allowedTypes, std::vector<std::string>{"QD_V_Pad"});
    EXPECT_TRUE(fs::is_regular_file(pad));
    EXPECT_EQ(fileBytes(files.file("pad/snare.wav")), fileBytes(std::string(snare)));
    EXPECT_EQ(std::string(layerFile(1, 1)), files.file("pad/snare.wav"));
}

TEST_F(KitCommands, ImportsSearchTheChosenFilesFolderThenTheLibrary) {
    editor.importThroughEngine = true;
    loadLayer(2, 0, wavIn("src", "tom.wav", 700));
    fs::create_directories(files.file("kits"));
    const std::string kit = files.file("kits/Toms.QD_V_Kit");
    // The kit and the pad file are written first, so the imports below have files to read.
    ASSERT_TRUE(engine().exportKit(Tool::Disk::Path_c(kit), true, true));
    const std::string pad = files.file("kits/Tom.QD_V_Pad");
    ASSERT_TRUE(engine().exportPad(2, Tool::Disk::Path_c(pad), false, false, true));
    // The instance's folders: the library, and the sample folders of the
    // setup page.
    const std::vector<Tool::Disk::Path_c> before = engine().sampleSearchFolders();
    // The sample memory searches the same folders the engine lists, starting with the main data
    // folder.
    ASSERT_EQ(engine().getSampleMemory().getSearchPaths(), before);
    ASSERT_EQ(before.front(), engine().getMainDataFolder());
    // While an import runs, the chosen file's folder is searched first, then the usual folders.
    std::vector<Tool::Disk::Path_c> during = {Tool::Disk::Path_c(files.file("kits"))};
    during.insert(during.end(), before.begin(), before.end());
    responder().pressButton("Yes");
    // Clearing empties pad 2, so the import is seen to reload it.
    command(VandrelCmd::ClearPads);
    ASSERT_FALSE(loaded(2, 0));

    responder().chooseFile(kit);
    EXPECT_TRUE(command(VandrelCmd::ImportKit));
    const FileDialogRequest_t request = responder().dialogs().back();
    EXPECT_EQ(request.title, "Kit import");
    EXPECT_EQ(request.mode, FileDialogRequest_t::Open);
    EXPECT_EQ(request.allowedTypes, (std::vector<std::string>{"QD_V_Kit", "ZE4", "TXT", "KIT"}));
    EXPECT_TRUE(called("loadKit " + kit));
    // Checked as recorded during the load, and afterwards restored to `before`.
    EXPECT_EQ(editor.searchPathsAtLoad, during);
    EXPECT_EQ(engine().getSampleMemory().getSearchPaths(), before);
    EXPECT_TRUE(loaded(2, 0));

    responder().chooseFile(pad);
    command(VandrelCmd::ImportPad, 9);
    EXPECT_EQ(responder().dialogs().back().title, "Pad import");
    EXPECT_TRUE(called("loadPad 9 " + pad));
    EXPECT_EQ(editor.searchPathsAtLoad, during);
    EXPECT_EQ(engine().getSampleMemory().getSearchPaths(), before);
    EXPECT_TRUE(loaded(9, 0));

    // A sample the user locates during an import: its folder serves that
    // import alone, neither the engine's list nor the sample memory's
    // keeps it.
    const std::string moved = files.file("moved");
    fs::create_directories(moved);
    // The sample is moved away, so the pad file's path to it no longer leads to a file.
    fs::rename(std::string(layerFile(9, 0)), moved + "/tom.wav");
    responder().pressButton("Yes");
    command(VandrelCmd::ClearPads);
    // Queued answers are used in order: "Yes" clears the pads, the second "Yes" answers the
    // question raised during the import, the pad file opens the import dialog, and the moved
    // sample answers the request to locate it.
    responder().pressButton("Yes");
    responder().chooseFile(pad);
    responder().chooseFile(moved + "/tom.wav");
    command(VandrelCmd::ImportPad, 10);
    EXPECT_TRUE(loaded(10, 0));
    EXPECT_EQ(engine().getSampleMemory().getSearchPaths(), before);
    EXPECT_EQ(engine().sampleSearchFolders(), before);

    // Cancelled: nothing loaded.
    editor.clear();
    responder().chooseFile("");
    command(VandrelCmd::ImportKit);
    EXPECT_TRUE(editor.calls.empty());
}

TEST_F(KitCommands, PreviewPreviewExitGivesThePadBackAndLeavesNoBackup) {
    editor.importThroughEngine = true;
    fs::create_directories(files.file("lib"));
    loadLayer(4, 0, wavIn("src", "clap.wav", 900));
    const Tool::Disk::Path_c clap(files.file("lib/Clap.QD_V_Pad"));
    ASSERT_TRUE(engine().exportPad(4, clap, false, false, true));
    // The generator change is posted so pad 5 plays Snare2 before it is exported, and the snare
    // pad file carries that generator.
    engine().getInsSet().setParaVal(5, VandrelGloIns_c::pGen0Type, VandrelGloIns_c::GenSnare2);
    engine().postprocessParaChange(5, &engine().getInsSet(), VandrelGloIns_c::pGen0Type);
    const Tool::Disk::Path_c snare(files.file("lib/Snare.QD_V_Pad"));
    ASSERT_TRUE(engine().exportPad(5, snare, false, false, true));

    const Tool::Disk::Path_c kick = wavIn("src", "kick.wav", 400);
    loadLayer(0, 0, kick);
    // The state the preview must give back when it ends.
    const std::string original = padState(0);

    padEvent(0, clap, GUI::LibrarianPreview);
    EXPECT_NE(padState(0), original);
    // The first preview writes one backup file.
    EXPECT_EQ(tempPadFiles(), 1);
    padEvent(0, snare, GUI::LibrarianPreview);
    EXPECT_EQ(engine().getInsSet().getParaVal(0, VandrelGloIns_c::pGen0Type), VandrelGloIns_c::GenSnare2);
    // A second preview keeps that single backup, which still holds the pad as it was before any
    // preview, as the exit below shows.
    EXPECT_EQ(tempPadFiles(), 1);
    padEvent(0, snare, GUI::LibrarianExitPreview);
    // Leaving the preview restores the pad's state and its sample path, removes the backup and
    // clears the engine's backup name.
    EXPECT_EQ(padState(0), original);
    EXPECT_EQ(std::string(layerFile(0, 0)), std::string(kick));
    EXPECT_TRUE(loaded(0, 0));
    EXPECT_EQ(tempPadFiles(), 0);
    EXPECT_TRUE(engine().tempPadFile().empty());

    // An exit without a preview restores nothing.
    editor.clear();
    // Without a running preview there is no backup, and the exit makes no editor call.
    padEvent(0, snare, GUI::LibrarianExitPreview);
    EXPECT_TRUE(editor.calls.empty());

    // A load during a preview keeps the previewed pad and drops the backup.
    padEvent(0, clap, GUI::LibrarianPreview);
    const std::string previewed = padState(0);
    editor.clear();
    padEvent(0, snare, GUI::LibrarianLoad);
    // Loading during a preview keeps the previewed pad as it is: no load reaches the editor and
    // the backup is dropped.
    EXPECT_TRUE(editor.calls.empty());
    EXPECT_EQ(padState(0), previewed);
    EXPECT_EQ(tempPadFiles(), 0);
    EXPECT_TRUE(engine().tempPadFile().empty());
}

TEST_F(KitCommands, APreviewOnAnEmptyPadLeavesItEmptyAgain) {
    editor.importThroughEngine = true;
    fs::create_directories(files.file("lib"));
    loadLayer(4, 0, wavIn("src", "clap.wav", 900));
    const Tool::Disk::Path_c clap(files.file("lib/Clap.QD_V_Pad"));
    ASSERT_TRUE(engine().exportPad(4, clap, false, false, true));
    ASSERT_TRUE(padState(7).empty());

    // Even an empty pad is previewed, and leaving restores its empty state.
    padEvent(7, clap, GUI::LibrarianPreview);
    EXPECT_TRUE(loaded(7, 0));
    padEvent(7, clap, GUI::LibrarianExitPreview);
    EXPECT_FALSE(loaded(7, 0));
    EXPECT_TRUE(layerFile(7, 0).empty());
    // Its state is empty again, exactly as before the preview.
    EXPECT_TRUE(padState(7).empty());
    EXPECT_EQ(tempPadFiles(), 0);
    EXPECT_TRUE(engine().tempPadFile().empty());
}

TEST_F(KitCommands, APreviewWithoutAWrittenBackupLeavesThePad) {
    editor.importThroughEngine = true;
    fs::create_directories(files.file("lib"));
    loadLayer(4, 0, wavIn("src", "clap.wav", 900));
    const Tool::Disk::Path_c clap(files.file("lib/Clap.QD_V_Pad"));
    ASSERT_TRUE(engine().exportPad(4, clap, false, false, true));
    loadLayer(0, 0, wavIn("src", "kick.wav", 400));
    const std::string original = padState(0);

    // The temporary folder cannot be made: a plain file holds its name.
    const fs::path temp(engine().getTempFolder().c_str());
    // The temporary folder is replaced by a plain file of the same name, so no backup can be
    // written.
    fs::remove_all(temp);
    std::ofstream(temp) << "in the way";
    editor.clear();
    padEvent(0, clap, GUI::LibrarianPreview);
    // Without a backup the preview does nothing: no editor call and no change to the pad.
    EXPECT_TRUE(editor.calls.empty());
    EXPECT_EQ(padState(0), original);
    EXPECT_TRUE(engine().tempPadFile().empty());
    // The file is removed so that later code can make the folder again.
    fs::remove(temp);
}

} // namespace
