// The engine's numbered editor commands: what is taken with and without an
// editor, the sample display's shown layer, the pad sample browser and its
// picks, saving to the library by name, the librarian page, and the
// editor-work counter around every command.
#include "engine/tests/EditorCommandsTestSupport.h"

#include "Source/Synth/CmdCodes.h"
#include "base/FileDialog_c.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

using namespace commandtest;

namespace {

constexpr int Pad = 0;

TEST_F(EditorCommands, WithoutAnEditorOnlyTriggersAndSliceClicksAreTaken) {
    start(false);
    Note_c note(60, 100);
    // The groove player's file stays: the question is never asked.
    engine().getGroovePlayer().getParaSet()->setParaCharPtr(0, MIDIPlayer_c::pFilename, "kept.mid");

    EXPECT_FALSE(command(VandrelCmd::ClearGroove));
    EXPECT_EQ(engine().processGUICmdSec(VandrelCmd::ClearGroove, -1, 0, nullptr), Vandrel_c::CommandNotTaken);
    EXPECT_TRUE(responder().messages().empty());
    Kel::String_c file;
    engine().getGroovePlayer().getParaString(0, MIDIPlayer_c::pFilename, &file);
    EXPECT_EQ(file, "kept.mid");

    EXPECT_TRUE(command(EditorCmd::TriggerNote, VandrelId::triggerEntry(Pad), 0, &note));
    EXPECT_TRUE(command(VandrelCmd::SelectSlice, VandrelId::sliceSelector(0), 3, &note));
    // A slice click without a note is taken and does nothing.
    EXPECT_TRUE(command(VandrelCmd::SelectSlice, VandrelId::sliceSelector(0), 3, nullptr));
    // Framework ids are not asked for either.
    EXPECT_FALSE(command(EditorCmd::NextProgramFile));
    EXPECT_EQ(engine().getGuiBusy(), 0);
}

TEST_F(EditorCommands, TheTableAnswersForItsOwnIdsAndHandsTheRestToTheFramework) {
    struct Case {
        int id;
        float answer;
    };
    // 93 is accepted without action, 6 (key up) is no one's, 15 the
    // framework's, ids outside the table go to the framework too.
    const Case cases[] = {{VandrelCmd::Accepted, Vandrel_c::CommandTaken},
                          {6, Vandrel_c::CommandNotTaken},
                          {EditorCmd::NextProgramFile, Vandrel_c::CommandOfFramework},
                          {EditorCmd::NoAction, Vandrel_c::CommandOfFramework},
                          {1, Vandrel_c::CommandNotTaken},
                          {133, Vandrel_c::CommandNotTaken},
                          {-5, Vandrel_c::CommandNotTaken}};
    for (const Case& c : cases) {
        editor.clear();
        EXPECT_FLOAT_EQ(engine().processGUICmdSec(c.id, -1, 0, nullptr), c.answer) << "id " << c.id;
        EXPECT_EQ(command(c.id), c.answer > 5.0f) << "id " << c.id;
        EXPECT_EQ(engine().getGuiBusy(), 0) << "id " << c.id;
    }
    editor.clear();
    command(VandrelCmd::Accepted);
    EXPECT_EQ(editor.fullRedraws, 0);
    EXPECT_TRUE(editor.calls.empty());
}

TEST_F(EditorCommands, ShowLayerSelectsAnEmptyLayerAndClosesTheDisplay) {
    load(Pad, 2, wav("two.wav"));
    command(VandrelCmd::ShowLayer, -1, 5);
    EXPECT_EQ(shownLayer(), 5);
    EXPECT_EQ(sampleDisplay(), 0);
    command(VandrelCmd::ShowLayer, -1, 2);
    EXPECT_EQ(shownLayer(), 2);
    EXPECT_EQ(sampleDisplay(), 1);
    EXPECT_EQ(engine().sessionState().displayedSample, engine().getSampleMemory().getSample(Pad, 2));
    // Row 6 reads the layer the display shows.
    command(VandrelCmd::ShowLayer, -1, VandrelCmd::ShownLayerRow);
    EXPECT_EQ(shownLayer(), 2);
    // The page of "Vel Zone" counts: page 1, row 0 is layer 6.
    setVelZone(1);
    command(VandrelCmd::ShowLayer, -1, 0);
    EXPECT_EQ(shownLayer(), 6);
}

TEST_F(EditorCommands, StepsMoveOnlyOntoLoadedLayers) {
    for (int layer = 0; layer <= 3; ++layer)
        load(Pad, layer, wav("layer" + std::to_string(layer) + ".wav"));
    load(Pad, 6, wav("later.wav"));

    // 53 at layer 0 stays, without a full redraw.
    command(VandrelCmd::ShowLayer, -1, 0);
    editor.clear();
    command(VandrelCmd::ShowPreviousLayer);
    EXPECT_EQ(shownLayer(), 0);
    EXPECT_EQ(editor.fullRedraws, 0);

    command(VandrelCmd::ShowNextLayer);
    EXPECT_EQ(shownLayer(), 1);
    // 57 shows the last of the unbroken run from layer 0: layer 3, though
    // layer 6 is loaded.
    command(VandrelCmd::ShowLastLayer);
    EXPECT_EQ(shownLayer(), 3);
    // 54 onto the empty layer 4 stays on 3.
    command(VandrelCmd::ShowNextLayer);
    EXPECT_EQ(shownLayer(), 3);
    command(VandrelCmd::ShowFirstLayer);
    EXPECT_EQ(shownLayer(), 0);

    // 54 at layer 29 stays, without a full redraw.
    setVelZone(4);
    command(VandrelCmd::ShowLayer, -1, 5);
    EXPECT_EQ(shownLayer(), 29);
    editor.clear();
    command(VandrelCmd::ShowNextLayer);
    EXPECT_EQ(shownLayer(), 29);
    EXPECT_EQ(editor.fullRedraws, 0);
    // The steps leave the display as it was.
    EXPECT_EQ(sampleDisplay(), 0);
}

TEST_F(EditorCommands, LayerCommandsOutOfRangeDoNothing) {
    load(Pad, 0, wav("zero.wav"));
    command(VandrelCmd::ShowLayer, -1, 0);
    editor.clear();
    // "SD Sample" beyond the layers (row 6), a row past 6, a target outside
    // the instruments: taken, nothing changes.
    engine().getInsSet().setParaVal(Pad, VandrelGloIns_c::pSDSample, 40);
    EXPECT_TRUE(command(VandrelCmd::ShowLayer, -1, VandrelCmd::ShownLayerRow));
    EXPECT_TRUE(command(VandrelCmd::ShowLayer, -1, 7));
    EXPECT_TRUE(command(VandrelCmd::ShowLayer, -1, -1));
    EXPECT_TRUE(command(VandrelCmd::ShowNextLayer, Vandrel_c::Instruments));
    EXPECT_TRUE(command(VandrelCmd::ShowLayer, -7, 0));
    EXPECT_EQ(engine().sessionState().shownSample, 0);
    EXPECT_EQ(editor.fullRedraws, 0);
    EXPECT_TRUE(responder().messages().empty());
}

TEST_F(EditorCommands, ClearSampleAsksFirst) {
    load(Pad, 1, wav("one.wav"));
    responder().pressButton("No");
    command(VandrelCmd::ClearSample, -1, 1);
    ASSERT_EQ(responder().messages().size(), 1u);
    EXPECT_EQ(responder().messages()[0].heading, "Clear Sample");
    EXPECT_TRUE(loaded(Pad, 1));

    responder().pressButton("Yes");
    command(VandrelCmd::ClearSample, -1, 1);
    EXPECT_FALSE(loaded(Pad, 1));
    EXPECT_TRUE(layerFile(Pad, 1).empty());
    // The pad's info follows: no layer is left.
    EXPECT_EQ(engine().getInsSet().getParaVal(Pad, VandrelGloIns_c::pSoundLength), 1);
}

// A typed name makes a library file's name: "/" (a folder), "|" and line
// ends (which a cache line cannot hold), "\\", "*" and "?" become blanks;
// nothing else changes.
TEST_F(EditorCommands, LibraryNamesAreCleanedBeforeSaving) {
    const int pad = 4;
    engine().getInsSet().setParaCharPtr(pad, VandrelGloIns_c::pPrgName, "Snare/Rim?");
    command(VandrelCmd::SavePadToLibrary, pad);
    const Tool::Disk::Path_c expected = engine().getPadFolder() / Tool::Disk::Path_c("Snare Rim.QD_V_Pad");
    EXPECT_EQ(editor.calls, (std::vector<std::string>{"savePad 4 " + std::string(expected)}));

    editor.clear();
    engine().getKitSet().setParaCharPtr(0, KitGlo_c::pKitName, " Big*Room|Kit\\ ");
    command(VandrelCmd::SaveKitToLibrary);
    const Tool::Disk::Path_c kit = engine().getKitFolder() / Tool::Disk::Path_c("Big Room Kit.QD_V_Kit");
    EXPECT_EQ(editor.calls, (std::vector<std::string>{"saveKit " + std::string(kit)}));

    // Every other byte of a typed name stays in its file's name.
    editor.clear();
    engine().getKitSet().setParaCharPtr(0, KitGlo_c::pKitName, "Set 12:30 \"live\" #2");
    command(VandrelCmd::SaveKitToLibrary);
    EXPECT_EQ(editor.calls, (std::vector<std::string>{"saveKit " + std::string(engine().getKitFolder()) +
                                                      "/Set 12:30 \"live\" #2.QD_V_Kit"}));
}

// A pad, kit or loop whose name leaves nothing for a file name once its
// characters that no library name takes become blanks saves nothing, and
// the user is told why and what to do.
TEST_F(EditorCommands, ANameOfNothingButCharactersNoFileNameTakesIsToldAndSavesNothing) {
    const int pad = 4, loop = 2;
    const struct {
        const char* what;
        int command;
        std::function<void(const char*)> name;
        const char* title;
    } kinds[] = {
        {"pad", VandrelCmd::SavePadToLibrary,
         [&](const char* n) { engine().getInsSet().setParaCharPtr(pad, VandrelGloIns_c::pPrgName, n); },
         "Kelvara QDV Error saving pad"},
        {"kit", VandrelCmd::SaveKitToLibrary,
         [&](const char* n) { engine().getKitSet().setParaCharPtr(0, KitGlo_c::pKitName, n); },
         "Kelvara QDV Error saving kit"},
        {"loop", VandrelCmd::SaveLoopToLibrary,
         [&](const char* n) { engine().getSlicer(loop).setParaCharPtr(0, WaveSlicer_c::pName, n); },
         "Kelvara QDV Error saving loop"},
    };
    const struct {
        const char* typed;
        const char* told;  // with the kind's word for %s
    } names[] = {
        {"?/", "The %s is not saved: its name \"?/\" leaves nothing for a file name, since \"/\", \"*\", \"|\", "
               "\"\\\" and \"?\" become blanks in it and blanks at its ends are dropped.\nType a name of other "
               "characters for the %s, then save it again."},
        {" * | \\ ", "The %s is not saved: its name \" * | \\ \" leaves nothing for a file name, since \"/\", "
                     "\"*\", \"|\", \"\\\" and \"?\" become blanks in it and blanks at its ends are dropped.\nType a "
                     "name of other characters for the %s, then save it again."},
        {"   ", "The %s is not saved: it has no name.\nType a name for the %s, then save it again."},
        {"", "The %s is not saved: it has no name.\nType a name for the %s, then save it again."},
    };
    const auto with = [](const char* text, const std::string& word) {
        std::string out = text;
        for (size_t at; (at = out.find("%s")) != std::string::npos;)
            out.replace(at, 2, word);
        return out;
    };
    for (const auto& kind : kinds)
        for (const auto& name : names) {
            SCOPED_TRACE(std::string(kind.what) + " \"" + name.typed + "\"");
            editor.clear();
            responder().clear();
            kind.name(name.typed);
            EXPECT_TRUE(command(kind.command, kind.command == VandrelCmd::SaveLoopToLibrary
                                                  ? Vandrel_c::FirstSlice + Vandrel_c::SlicesPerLoop * loop
                                                  : pad));
            EXPECT_TRUE(editor.calls.empty());
            ASSERT_EQ(responder().messages().size(), 1u);
            EXPECT_EQ(responder().messages()[0].heading, kind.title);
            EXPECT_EQ(responder().messages()[0].text, with(name.told, kind.what));
        }
}

// Every file panel of the commands: an answer that is no path (zenity
// answers "(null)" for a name that is not UTF-8) is refused, the user told
// in one message headed by the panel's title, and nothing is loaded, saved,
// added or made (a relative name would have named a file in the host's
// working folder).
TEST_F(EditorCommands, EveryPanelRefusesAnAnswerThatIsNoPathAndSaysSo) {
    const int pad = 4, loopSlice = Vandrel_c::FirstSlice + Vandrel_c::SlicesPerLoop * 2;
    const struct {
        int command;
        int instrument;
    } panels[] = {
        {VandrelCmd::ImportPad, pad},           {VandrelCmd::ExportPad, pad},
        {VandrelCmd::ImportKit, -1},            {VandrelCmd::ExportKit, -1},
        {VandrelCmd::ImportLoop, loopSlice},    {VandrelCmd::ExportLoop, loopSlice},
        {VandrelCmd::AddSamplePath, -1},        {VandrelCmd::SavePerfSet, -1},
        {VandrelCmd::LoadPerfSet, -1},          {VandrelCmd::ChooseExternalEditor, -1},
        {VandrelCmd::SetupQuickSampleFolder, -1},
    };
    start();
    qdvtest::TempDir working;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(working.path());
    const std::string samplesConfig = engine().getSamplesConfigPath().c_str();
    const auto readAll = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    const std::string listed = readAll(samplesConfig);
    const size_t folders = engine().getUserSampleFolders().size();
    for (const auto& panel : panels) {
        SCOPED_TRACE("command " + std::to_string(panel.command));
        editor.clear();
        responder().clear();
        responder().chooseFile("(null)");
        EXPECT_TRUE(command(panel.command, panel.instrument, 1));
        ASSERT_EQ(responder().dialogs().size(), 1u) << "no panel";
        ASSERT_EQ(responder().messages().size(), 1u);
        EXPECT_EQ(responder().messages()[0].heading, responder().dialogs()[0].title);
        EXPECT_EQ(responder().messages()[0].text, std::string(FileDialog_c::NotHandedOverText) + "(null)" +
                                                      FileDialog_c::NotHandedOverAdvice);
        EXPECT_TRUE(editor.calls.empty());
        EXPECT_TRUE(std::filesystem::is_empty(working.path())) << "a file was made in the working folder";
        EXPECT_EQ(readAll(samplesConfig), listed);
        EXPECT_EQ(engine().getUserSampleFolders().size(), folders);
    }
    std::filesystem::current_path(before);
    EXPECT_TRUE(engine().quickSampleFolder().empty());
    EXPECT_TRUE(engine().getExternalEditor().empty());
}

TEST_F(EditorCommands, PadBrowserPicksFillLayersAndPadsUpToTheLast) {
    for (int k = 0; k < 5; ++k)
        editor.padBrowserSelection.push_back(wav("pick" + std::to_string(k) + ".wav"));

    // Five files from row 3 of layer page 4: layers 27 to 29, the rest
    // dropped.
    setVelZone(4);
    engine().sessionState().padBrowserRow = 3;
    command(VandrelCmd::PadBrowserToLayers);
    EXPECT_FALSE(loaded(Pad, 26));
    for (int layer = 27; layer <= 29; ++layer)
        EXPECT_EQ(layerFile(Pad, layer), editor.padBrowserSelection[static_cast<size_t>(layer - 27)]);

    // Three files into pad 46's layer 0: pads 46 and 47.
    editor.padBrowserSelection.resize(3);
    setVelZone(0);
    engine().sessionState().padBrowserRow = 0;
    command(VandrelCmd::PadBrowserToPads, 46);
    EXPECT_EQ(layerFile(46, 0), editor.padBrowserSelection[0]);
    EXPECT_EQ(layerFile(47, 0), editor.padBrowserSelection[1]);
    EXPECT_FALSE(loaded(Vandrel_c::ScratchPad, 0));

    // With the browsers closed (row -1) nothing is placed.
    engine().sessionState().padBrowserRow = -1;
    EXPECT_TRUE(command(VandrelCmd::PadBrowserToLayers, 5));
    EXPECT_TRUE(command(VandrelCmd::PadBrowserToPads, 5));
    EXPECT_FALSE(loaded(5, 0));
}

TEST_F(EditorCommands, ADoubleClickInThePadBrowserPlacesItsPicksInsideTheCommand) {
    editor.padBrowserSelection = {wav("double.wav")};
    engine().sessionState().padBrowserRow = 2;
    Kel::String_c id("padsamplebrowser");
    EXPECT_TRUE(command(VandrelCmd::BrowserDoubleClick, -1, 0, &id));
    EXPECT_TRUE(loaded(Pad, 2));
    // The inner command ran while the outer one still held the counter.
    EXPECT_EQ(editor.busyWhenSelectionRead, 2);
    EXPECT_EQ(engine().getGuiBusy(), 0);

    Kel::String_c other("SomethingElse");
    editor.busyWhenSelectionRead = -1;
    EXPECT_TRUE(command(VandrelCmd::BrowserDoubleClick, -1, 0, &other));
    EXPECT_TRUE(command(VandrelCmd::BrowserDoubleClick, -1, 0, nullptr));
    EXPECT_EQ(editor.busyWhenSelectionRead, -1);
}

TEST_F(EditorCommands, TheLayerButtonOpensMovesAndClosesThePadBrowser) {
    engine().setEditIns(5);
    editor.clear();
    command(VandrelCmd::SampleBrowserForLayer, 0, 2);
    EXPECT_EQ(engineValue(VandrelGlo_c::pSampleBrowser), 1);
    EXPECT_TRUE(called("showPadSampleBrowser 5 1"));
    EXPECT_TRUE(called("markSampleDropArea 2 1"));
    EXPECT_EQ(engine().sessionState().padBrowserRow, 2);

    editor.clear();
    command(VandrelCmd::SampleBrowserForLayer, 0, 4);
    EXPECT_EQ(engineValue(VandrelGlo_c::pSampleBrowser), 1);
    EXPECT_TRUE(called("markSampleDropArea 2 0"));
    EXPECT_TRUE(called("markSampleDropArea 4 1"));
    EXPECT_EQ(engine().sessionState().padBrowserRow, 4);

    editor.clear();
    command(VandrelCmd::SampleBrowserForLayer, 0, 4);
    EXPECT_EQ(engineValue(VandrelGlo_c::pSampleBrowser), 0);
    EXPECT_TRUE(called("showPadSampleBrowser 5 0"));
    EXPECT_TRUE(called("markSampleDropArea 4 0"));

    // Only instrument 0 asks for it.
    editor.clear();
    EXPECT_TRUE(command(VandrelCmd::SampleBrowserForLayer, 3, 1));
    EXPECT_TRUE(editor.calls.empty());
}

TEST_F(EditorCommands, TheLibrarianPageOpensClosesAndKeepsTheBrowsers) {
    VandrelGlo_c& set = engine().getEngineSet();
    struct Case {
        int state;  // "Browser State" before
        int page;   // the command's value
        int after;
        bool browsersClosed;
    };
    const Case cases[] = {{VandrelGlo_c::BrowserPadLoop, VandrelGlo_c::BrowserPadLoop, VandrelGlo_c::BrowserNone, false},
                          {VandrelGlo_c::BrowserNone, VandrelGlo_c::BrowserPadLoop, VandrelGlo_c::BrowserPadLoop, true},
                          {VandrelGlo_c::BrowserNone, VandrelGlo_c::BrowserKit, VandrelGlo_c::BrowserKit, false},
                          {VandrelGlo_c::BrowserKit, VandrelGlo_c::BrowserMidi, VandrelGlo_c::BrowserMidi, false}};
    for (const Case& c : cases) {
        set.setParaVal(0, VandrelGlo_c::pBrowserState, c.state);
        set.setParaVal(0, VandrelGlo_c::pSampleBrowser, 1);
        editor.clear();
        command(VandrelCmd::LibrarianPage, -1, c.page);
        EXPECT_EQ(engineValue(VandrelGlo_c::pBrowserState), c.after) << c.state << " -> " << c.page;
        EXPECT_EQ(engineValue(VandrelGlo_c::pSampleBrowser), c.browsersClosed ? 0 : 1) << c.state << " -> " << c.page;
        EXPECT_TRUE(called("closeLibrarian " + std::to_string(c.state)));
    }

    // The kit librarian closes the performance-set view.
    set.setParaVal(0, VandrelGlo_c::pBrowserState, VandrelGlo_c::BrowserKit);
    set.setParaVal(0, VandrelGlo_c::pPerfSetViewState, 1);
    command(VandrelCmd::LibrarianPage, -1, VandrelGlo_c::BrowserKit);
    EXPECT_EQ(engineValue(VandrelGlo_c::pPerfSetViewState), 0);

    // A pad to select while a librarian is open: the librarian follows it.
    set.setParaVal(0, VandrelGlo_c::pBrowserState, VandrelGlo_c::BrowserPadLoop);
    editor.clear();
    command(VandrelCmd::LibrarianPage, 9, VandrelGlo_c::BrowserPadLoop);
    EXPECT_EQ(engine().getEditIns(), 9);
    EXPECT_EQ(engineValue(VandrelGlo_c::pBrowserState), VandrelGlo_c::BrowserPadLoop);
    EXPECT_FALSE(called("closeLibrarian 2"));
}

TEST_F(EditorCommands, LibraryAndBrowserCommandsReachTheirLibrarian) {
    struct Case {
        int id;
        int instrument;
        std::vector<std::string> calls;
        bool fullRedraw;
    };
    const int slice = Vandrel_c::FirstSlice + 2 * Vandrel_c::SlicesPerLoop + 5;  // loop 2
    const Case cases[] = {
        {VandrelCmd::PadSearch, 7, {"performPadSearch 7 1"}, false},
        {VandrelCmd::PadSearch, 51, {}, false},
        {VandrelCmd::ResetPadSearch, 7, {"resetPadSearch 7"}, true},
        {VandrelCmd::MidiSearch, -1, {"performMidiSearch"}, false},
        {VandrelCmd::ResetMidiSearch, -1, {"resetMidiSearch"}, true},
        {VandrelCmd::KitSearch, -1, {"performKitSearch"}, false},
        {VandrelCmd::ResetKitSearch, -1, {"resetKitSearch"}, true},
        {VandrelCmd::LoopSearch, slice, {"performLoopSearch 2 1"}, false},
        {VandrelCmd::ResetLoopSearch, slice, {"resetLoopSearch 2"}, true},
        {VandrelCmd::LoopSearch, Vandrel_c::Instruments, {}, false},
        {VandrelCmd::PadBrowserParent, -1, {"gotoParentPSD"}, false},
        {VandrelCmd::LoopBrowserParent, -1, {"gotoParentLSD"}, false},
        {VandrelCmd::AddKitsToPerfSet, -1, {"addMultipleToPerfSet"}, false},
        {VandrelCmd::AddKitToPerfSet, -1, {"addSingleToPerfSet 1"}, false},
        {VandrelCmd::ReplacePerfSet, -1, {"clearPerfSetAll", "addMultipleToPerfSet"}, false},
        {VandrelCmd::ClearPerfSet, -1, {"clearPerfSetAll"}, false},
        {VandrelCmd::ClearPerfSetEntry, -1, {"clearPerfSet"}, false},
        {VandrelCmd::OpenLoopSampleBrowser, slice, {"showLoopSampleBrowser 2 1"}, true},
    };
    for (const Case& c : cases) {
        editor.clear();
        EXPECT_TRUE(command(c.id, c.instrument)) << c.id;
        EXPECT_EQ(editor.calls, c.calls) << c.id;
        EXPECT_EQ(editor.fullRedraws > 0, c.fullRedraw) << c.id;
    }
    EXPECT_EQ(engineValue(VandrelGlo_c::pSampleBrowser), 1);
    EXPECT_EQ(engine().sessionState().padBrowserRow, 0);
}

TEST_F(EditorCommands, GrooveCommands) {
    engine().getGroovePlayer().getParaSet()->setParaCharPtr(0, MIDIPlayer_c::pFilename, "/grooves/funk.mid");
    command(VandrelCmd::NextGroove);
    command(VandrelCmd::PreviousGroove);
    EXPECT_EQ(editor.calls, (std::vector<std::string>{"loadNeighbourMidi /grooves/funk.mid next",
                                                       "loadNeighbourMidi /grooves/funk.mid previous"}));

    engine().getKitSet().setParaCharPtr(0, KitGlo_c::pKitName, "House");
    editor.clear();
    command(VandrelCmd::NextKitAlt);
    command(VandrelCmd::PreviousKit);
    EXPECT_EQ(editor.calls, (std::vector<std::string>{"loadNeighbourKit House next", "loadNeighbourKit House previous"}));

    // Clearing asks; a refusal keeps the groove.
    responder().pressButton("No");
    command(VandrelCmd::ClearGroove);
    Kel::String_c file;
    engine().getGroovePlayer().getParaString(0, MIDIPlayer_c::pFilename, &file);
    EXPECT_EQ(file, "/grooves/funk.mid");
    editor.clear();
    command(VandrelCmd::ClearGroove);
    engine().getGroovePlayer().getParaString(0, MIDIPlayer_c::pFilename, &file);
    EXPECT_TRUE(file.empty());
    EXPECT_TRUE(editor.wasDirty(VandrelId::GrooveFilename));
    EXPECT_TRUE(editor.wasDirty(VandrelId::GrooveFilenameCopy));
}

TEST_F(EditorCommands, ASliceClickSelectsTheSlice) {
    Note_c click(40, 100);
    const int loop = 1;
    EXPECT_TRUE(command(VandrelCmd::SelectSlice, VandrelId::sliceSelector(loop), 5, &click));
    EXPECT_EQ(engineValue(VandrelGlo_c::editedSlice(loop)), 5);
    // Without its note, or on an entry that is no selector: nothing.
    EXPECT_TRUE(command(VandrelCmd::SelectSlice, VandrelId::sliceSelector(loop), 9, nullptr));
    EXPECT_TRUE(command(VandrelCmd::SelectSlice, VandrelId::sliceSelector(loop) + 1, 9, &click));
    EXPECT_EQ(engineValue(VandrelGlo_c::editedSlice(loop)), 5);
}

} // namespace
