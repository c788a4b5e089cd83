// The product editor's four librarian pages on a real engine, headless:
// where their lists and controls sit, the search fields carried between the
// engine's parameters and the searches, the lists each search shows, loads
// that keep the search fields, the kit and groove steps, saves into the
// library with their overwrite questions, commands after the window closed,
// and the pages with a small library of our own held against their stored
// pictures; saves seen by the searches and kit arrows of other instances of
// the process, and saves past the library's listing limit.
#include "editor/CMenuSimple.h"
#include "platform/gui/cairo/HeadlessRender.h"
#include "platform/gui/cairo/PngBitmap.h"
#include "editor/tests/PagePlacement.h"
#include "editor/tests/PageReference.h"
#include "editor/tests/ProductEditorRig.h"
#include "engine/VandrelCmdCodes.h"
#include "library/ContentScan.h"
#include "platform/gui/CTextEdit.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace editortest {
namespace {

using namespace VSTGUI;
using namespace Tool::Search;
using Tool::Disk::Path_c;
namespace F = VandrelFrame;

constexpr int BrowserState = 5514;
enum : int { KitsState = 1, PadsAndLoopsState = 2, MidiState = 3 };
constexpr int EditMode = 4500;

Kel::String_c text(Part_c& part, int set, int parameter) {
    Kel::String_c out;
    part.getParaString(set, parameter, &out);
    return out;
}

template <class Results>
std::vector<std::string> namesOf(const Results& r) {
    std::vector<std::string> out;
    for (const auto& item : r)
        out.emplace_back(item->name.c_str());
    return out;
}

// The editor opened on a small library of our own: five pads, three loops,
// three kits, four grooves (added to this editor's engines only). Every
// item has a description (kits: a style) and a first user text, so the
// search helper menus hold words only, as a user's library makes them.
struct LibraryRig {
    ProductEditorRig rig;
    VandrelEditor_c& editor = *rig.editor;

    explicit LibraryRig(bool openWindow = true) {
        fill();
        if (openWindow) {
            EXPECT_TRUE(rig.open());
            rig.idle();
        }
    }
    ~LibraryRig() { rig.close(); }

    void fill() {
        PadEngine_c& pads = editor.getPadEngine();
        pads.updateInputData();
        pads.emptyEngine();
        const struct {
            const char* name;
            float length;
            const char* description;
        } padRows[] = {{"Snare Tight", 120.5f, "brushed"}, {"kick deep", 300.0f, "boomy"}, {"Clap", 80.0f, "dry"},
                       {"Hat Open", 120.5f, "bright"}, {"Bongo", 0.0f, "wooden"}};
        for (const auto& row : padRows) {
            LibrarianPadItem_c item;
            item.name = row.name;
            item.soundLength = row.length;
            item.description = row.description;
            item.user1 = "user kit";
            item.path = Path_c((std::string(row.name) + ".QD_V_Pad").c_str());
            pads.addInputItem(item, true);
        }
        LoopEngine_c& loops = editor.getLoopEngine();
        loops.updateInputData();
        loops.emptyEngine();
        for (float tempo : {128.7f, 128.0f, 90.0f}) {
            LibrarianLoopItem_c item;
            item.name = ("Loop " + std::to_string(int(tempo * 10))).c_str();
            item.tempo = tempo;
            item.description = "breakbeat";
            item.user1 = "user loops";
            item.path = Path_c((std::string(item.name.c_str()) + ".QD_V_Loop").c_str());
            loops.addInputItem(item, true);
        }
        KitEngine_c& kits = editor.getKitEngine();
        kits.updateInputData();
        kits.emptyEngine();
        for (const char* name : {"Beta", "alpha", "Gamma"}) {
            LibrarianKitItem_c item;
            item.name = name;
            item.style = "funk";
            item.user1 = "user sets";
            item.path = Path_c((std::string(name) + ".QD_V_Kit").c_str());
            kits.addInputItem(item, true);
        }
        MidiEngine_c& grooves = editor.getMidiEngine();
        grooves.emptyEngine();
        const struct {
            const char* name;
            int tempo;
        } grooveRows[] = {{"Funk 1", 100}, {"Funk 2", 140}, {"Rock 1", 120}, {"Latin", 90}};
        for (const auto& row : grooveRows) {
            LibrarianMidiItem_c item;
            item.name = row.name;
            item.tempo = row.tempo;
            item.style = 0;
            item.path = Path_c((std::string("Funk/") + row.name + ".mid").c_str());
            grooves.addInputItem(item, true);
        }
        editor.initializeHelpers();
        // Records of our own, with no files: the searches keep them while
        // the folders stay as they are.
        editor.takeLibrariesAsListedForTests();
    }

    Vandrel_c& engine() { return rig.engine(); }
    VandrelGloIns_c& pads() { return engine().getInsSet(); }
    // A row clicked as the user clicks it (no button).
    template <class List>
    static void click(List& list, int row) {
        list.itemClicked(row, 1);
    }
};

// ---------------------------------------------------------------- placement

// Rows of the page tables: a control's corner (sliders: their centre) in
// its page, and its width where the table gives one.
struct Row {
    int frame;
    int index;
    int x, y, w;
    bool centred = false;
    bool readOnly = false;
};
constexpr Row Rows[] = {
    {F::PadLibrarian, 737, 65, 8, 100},        {F::PadLibrarian, 5231, 65, 39, 135, false, true},
    {F::PadLibrarian, 740, 65, 104, 135, false, true}, {F::PadLibrarian, 744, 338, 45, 0, true},
    {F::PadLibrarian, 748, 275, 104, 123},     {F::PadLibrarian, 754, 279, 161, 104},
    {F::PadLibrarian, 753, 342, 182, 0, true}, {F::PadLibrarian, 763, 63, 241, 21},
    {F::PadLibrarian, 773, 293, 145, 55},      {F::PadLibrarian, 5521, 363, 145, 36},
    {F::PadLibrarian, 5525, 214, 145, 36},     {F::PadLibrarian, 5560, 363, 8, 36},
    {F::LoopLibrarian, 5474, 65, 38, 135},     {F::LoopLibrarian, 5481, 131, 59, 0, true},
    {F::LoopLibrarian, 5475, 65, 103, 135},    {F::LoopLibrarian, 5480, 275, 39, 123, false, true},
    {F::LoopLibrarian, 5495, 279, 208, 104},   {F::LoopLibrarian, 5502, 63, 256, 21},
    {F::LoopLibrarian, 5553, 212, 160, 36},    {F::LoopLibrarian, 5551, 271, 22, 36},
    {F::KitLibrarian, 5008, 65, 8, 100},       {F::KitLibrarian, 5011, 133, 61, 0, true},
    {F::KitLibrarian, 5021, 89, 177, 104},     {F::KitLibrarian, 5020, 146, 166, 0, true},
    {F::KitLibrarian, 5032, 253, 177, 21},     {F::KitLibrarian, 5546, 222, 7, 36},
    {F::KitLibrarian, 5547, 363, 113, 36},     {F::MidiLibrarian, 5201, 65, 8, 135, false, true},
    {F::MidiLibrarian, 5203, 65, 23, 135, false, true}, {F::MidiLibrarian, 5205, 279, 81, 115},
    {F::MidiLibrarian, 5208, 253, 81, 21},     {F::MidiLibrarian, 5542, 364, 66, 36},
};

TEST(LibrarianPages, ControlsSitAtTheirTablesPlaces) {
    LibraryRig lib;
    VandrelEditor_c& editor = lib.editor;
    for (const Row& row : Rows) {
        SCOPED_TRACE(testing::Message() << "entry " << row.index);
        CView* view = viewAt(editor, row.index);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->getParentView(), editor.getExchFrame(row.frame));
        const CRect r = view->getViewSize();
        if (row.centred) {
            EXPECT_NEAR((r.left + r.right) / 2, row.x, 1);
            EXPECT_NEAR((r.top + r.bottom) / 2, row.y, 1);
        } else {
            EXPECT_EQ(r.left, row.x);
            EXPECT_EQ(r.top, row.y);
            EXPECT_EQ(r.width(), row.w);
        }
        if (row.readOnly)
            EXPECT_FALSE(view->getMouseEnabled());
        else
            EXPECT_TRUE(view->getMouseEnabled());
    }
    // The lists: their places, tag and buttons, above the page's controls.
    struct ListRow {
        int frame;
        GUI::BrowserContainer_i* list;
        CRect place;
        bool first, second;
    };
    const ListRow lists[] = {
        {F::PadLibrarian, editor.getPadList(), CRect::at({11, 292}, 395, 234), true, true},
        {F::LoopLibrarian, editor.getLoopList(), CRect::at({450, 28}, 395, 234), false, true},
        {F::KitLibrarian, editor.getKitList(), CRect::at({11, 227}, 395, 299), false, false},
        {F::MidiLibrarian, editor.getMidiList(), CRect::at({11, 127}, 395, 403), false, true},
    };
    for (const ListRow& l : lists) {
        SCOPED_TRACE(testing::Message() << "list of frame " << l.frame);
        ASSERT_NE(l.list, nullptr);
        CModulFrameKx* page = editor.getExchFrame(l.frame);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(l.list->getParentView(), page);
        EXPECT_EQ(page->getView(page->getNbViews() - 1), l.list);
        EXPECT_EQ(l.list->getViewSize(), l.place);
        EXPECT_EQ(l.list->getTag(), 5564);
    }
    EXPECT_TRUE(editor.getPadList()->isFirstButtonShown() && editor.getPadList()->isSecondButtonShown());
    EXPECT_FALSE(editor.getKitList()->isFirstButtonShown() || editor.getKitList()->isSecondButtonShown());
    EXPECT_EQ(editor.getPadList()->getRowBitmaps().background, editor.picture(70));
    EXPECT_EQ(editor.getPadList()->getRowBitmaps().selectedButton3, editor.picture(77));
}

// ---------------------------------------------------------------- searches

TEST(LibrarianPages, KitAndGrooveListsShowAResultWhenBuiltPadAndLoopListsWaitForTheirUpdate) {
    LibraryRig lib;
    VandrelEditor_c& editor = lib.editor;
    EXPECT_EQ(namesOf(editor.getKitList()->shownResults()), (std::vector<std::string>{"alpha", "Beta", "Gamma"}));
    EXPECT_EQ(editor.getMidiList()->shownResults().size(), 4u);
    // The edited pad's list is shown at open; every other pad's slot and
    // the loop list wait for their update.
    const int edited = lib.engine().getEditIns();
    ASSERT_LT(edited, Vandrel_c::FirstSlice);
    const int other = edited == 3 ? 4 : 3;
    EXPECT_TRUE(editor.getPadList()->getSlot(other).results.empty());
    EXPECT_TRUE(editor.getLoopList()->shownResults().empty());
    editor.updateLoopLibrarian(1, false);
    EXPECT_EQ(editor.getLoopList()->getCurrentSlot(), 1);
    EXPECT_EQ(editor.getLoopList()->shownResults().size(), 3u);
}

TEST(LibrarianPages, SoundLengthFieldsAreTextNumbers) {
    LibraryRig lib;
    VandrelEditor_c& editor = lib.editor;
    VandrelGloIns_c& set = lib.pads();
    constexpr int Pad = 3;
    const struct {
        const char* field;
        float searched;
        const char* writtenBack;
    } cases[] = {{" 120.5 ", 120.5f, "120.500000"}, {"", -1.0f, ""}, {"abc", 0.0f, "0.000000"},
                 {"   ", -1.0f, ""}, {"1e30", 1e30f, "1000000015047466219876688855040.000000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        set.setParaString(Pad, VandrelGloIns_c::pSSoundLength, c.field);
        const LibrarianPadCriteria_c criteria = editor.fetchPadSearchData(Pad);
        EXPECT_FLOAT_EQ(criteria.getPattern().soundLength, c.searched);
        editor.setPadSearchData(Pad, criteria);
        EXPECT_STREQ(text(set, Pad, VandrelGloIns_c::pSSoundLength).c_str(), c.writtenBack);
    }
    // 120.5 finds the two pads of that length.
    set.setParaString(Pad, VandrelGloIns_c::pSSoundLength, " 120.5 ");
    set.setParaVal(Pad, VandrelGloIns_c::pSoundLengthCriteria, NumberEqual);
    editor.performPadSearch(Pad, true);
    EXPECT_EQ(namesOf(editor.getPadList()->shownResults()), (std::vector<std::string>{"Hat Open", "Snare Tight"}));
}

TEST(LibrarianPages, LoopTempoSearchesItsFractionAndIsWrittenBackWhole) {
    LibraryRig lib;
    VandrelEditor_c& editor = lib.editor;
    WaveSlicer_c& slicer = lib.engine().getSlicer(2);
    const struct {
        const char* field;
        float searched;
        const char* writtenBack;
    } cases[] = {{"128.7", 128.7f, "128"}, {"", -1.0f, ""}, {"1e30", 1e30f, "2147483647"}, {"x", 0.0f, "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        slicer.setParaString(0, WaveSlicer_c::pSTempo, c.field);
        const LibrarianLoopCriteria_c criteria = editor.fetchLoopSearchData(2);
        EXPECT_FLOAT_EQ(criteria.getPattern().tempo, c.searched);
        editor.setLoopSearchData(2, criteria);
        EXPECT_STREQ(text(slicer, 0, WaveSlicer_c::pSTempo).c_str(), c.writtenBack);
    }
    slicer.setParaString(0, WaveSlicer_c::pSTempo, "128.7");
    slicer.setParaVal(0, WaveSlicer_c::pTempoCriteria, NumberEqual);
    editor.performLoopSearch(2, true);
    EXPECT_EQ(namesOf(editor.getLoopList()->shownResults()), (std::vector<std::string>{"Loop 1287"}));
    // A 1e30 tempo searches too (nothing is that fast).
    slicer.setParaString(0, WaveSlicer_c::pSTempo, "1e30");
    editor.performLoopSearch(2, true);
    EXPECT_TRUE(editor.getLoopList()->shownResults().empty());
}

TEST(LibrarianPages, PadsKeepTheirOwnFieldsSlotsSelectionAndScroll) {
    LibraryRig lib;
    VandrelEditor_c& editor = lib.editor;
    VandrelGloIns_c& set = lib.pads();
    GUI::PadLibrarianBrowser_c& list = *editor.getPadList();
    set.setParaString(3, VandrelGloIns_c::pSName, "a");
    set.setParaString(4, VandrelGloIns_c::pSName, "");
    editor.performPadSearch(4, true);
    LibraryRig::click(list, 2);
    list.setScrollOffset(0);
    editor.performPadSearch(3, true);
    EXPECT_EQ(namesOf(list.shownResults()), (std::vector<std::string>{"Clap", "Hat Open", "Snare Tight"}));
    LibraryRig::click(list, 1);
    // Pad 4's fields, slot and list state are untouched by pad 3's search.
    EXPECT_STREQ(text(set, 4, VandrelGloIns_c::pSName).c_str(), "");
    EXPECT_EQ(editor.getPadEngine().getSlot(4).results.size(), 5u);
    EXPECT_EQ(list.getSlot(4).selectedRow, 2);
    // Switching the edited pad shows each pad's result with its selection.
    editor.updatePadLibrarian(4, false);
    EXPECT_EQ(list.getCurrentSlot(), 4);
    EXPECT_EQ(list.shownResults().size(), 5u);
    EXPECT_EQ(list.getSelection(), std::set<int>{2});
    editor.updatePadLibrarian(3, false);
    EXPECT_EQ(list.shownResults().size(), 3u);
    EXPECT_EQ(list.getSelection(), std::set<int>{1});
}

TEST(LibrarianPages, ResetFlagDecidesTheSelectionAndResetListsEverythingAtTheTop) {
    LibraryRig lib;
    VandrelEditor_c& editor = lib.editor;
    GUI::PadLibrarianBrowser_c& list = *editor.getPadList();
    constexpr int Pad = 5;
    lib.pads().setParaString(Pad, VandrelGloIns_c::pSName, "o");
    editor.performPadSearch(Pad, true);
    LibraryRig::click(list, 1);
    editor.performPadSearch(Pad, false);
    EXPECT_EQ(list.getSelection(), std::set<int>{1});
    editor.performPadSearch(Pad, true);
    EXPECT_TRUE(list.getSelection().empty());
    EXPECT_EQ(list.getSlot(Pad).selectedRow, -1);

    LibraryRig::click(list, 1);
    editor.resetPadSearch(Pad);
    EXPECT_STREQ(text(lib.pads(), Pad, VandrelGloIns_c::pSName).c_str(), "");
    EXPECT_EQ(namesOf(list.shownResults()),
              (std::vector<std::string>{"Bongo", "Clap", "Hat Open", "kick deep", "Snare Tight"}));
    EXPECT_EQ(list.getScrollOffset(), 0);
    EXPECT_TRUE(list.getSelection().empty());
    // The reset's defaults are written into the fields: match all.
    EXPECT_EQ(lib.pads().getParaVal(Pad, VandrelGloIns_c::pCriteriaMode), 1);
}

TEST(LibrarianPages, GrooveMatchAnyFindsByNameWhateverTheTempo) {
    LibraryRig lib;
    VandrelEditor_c& editor = lib.editor;
    MIDIPlayer_c& player = lib.engine().getGroovePlayer();
    player.setParaString(0, MIDIPlayer_c::pSName, "funk");
    player.setParaString(0, MIDIPlayer_c::pSTempo, "130");
    player.setParaVal(0, MIDIPlayer_c::pTempoCriteria, NumberGreaterOrEqual);
    player.setParaVal(0, MIDIPlayer_c::pCriteriaMode, 0);
    player.setParaVal(0, MIDIPlayer_c::pSStyle, -1);
    editor.performMidiSearch();
    // Any: the two funk grooves by name, and none other is 130 or faster
    // but Funk 2.
    EXPECT_EQ(namesOf(editor.getMidiList()->shownResults()), (std::vector<std::string>{"Funk 1", "Funk 2"}));
    player.setParaVal(0, MIDIPlayer_c::pCriteriaMode, 1);
    editor.performMidiSearch();
    EXPECT_EQ(namesOf(editor.getMidiList()->shownResults()), (std::vector<std::string>{"Funk 2"}));
    editor.resetMidiSearch();
    EXPECT_EQ(editor.getMidiList()->shownResults().size(), 4u);
    EXPECT_STREQ(text(player, 0, MIDIPlayer_c::pSTempo).c_str(), "");
}

// ---------------------------------------------------------------- loads and steps

std::string padFile(Vandrel_c& e, const std::string& relative) { return std::string(e.getPadFolder().c_str()) + "/" + relative; }

template <class Engine>
size_t countIn(Engine& library, const char* name) {
    library.updateInputData();
    size_t n = 0;
    for (const auto& item : library.getInput())
        n += item->name.compare(Kel::String_c(name), false) == 0 ? 1 : 0;
    return n;
}

TEST(LibrarianLoads, APadLoadKeepsItsSearchFieldsAndIsNamedWithItsFolders) {
    LibraryRig lib;
    Vandrel_c& e = lib.engine();
    std::filesystem::create_directories(padFile(e, "Snares"));
    ASSERT_TRUE(e.exportPad(0, Path_c(padFile(e, "Snares/Tight.QD_V_Pad").c_str()), false, false, false));
    constexpr int Pad = 6;
    lib.pads().setParaString(Pad, VandrelGloIns_c::pSName, "keep me");
    lib.pads().setParaString(Pad, VandrelGloIns_c::pSSoundLength, "250");
    EXPECT_GT(lib.editor.loadPadFile(Pad, Path_c("Snares/Tight.QD_V_Pad")), 0);
    EXPECT_STREQ(text(lib.pads(), Pad, VandrelGloIns_c::pPrgName).c_str(), "Snares/Tight");
    EXPECT_STREQ(text(lib.pads(), Pad, VandrelGloIns_c::pSName).c_str(), "keep me");
    EXPECT_STREQ(text(lib.pads(), Pad, VandrelGloIns_c::pSSoundLength).c_str(), "250.000000");
    // A file the engine refuses leaves the pad's name.
    EXPECT_EQ(lib.editor.loadPadFile(Pad, Path_c("Snares/Missing.QD_V_Pad")), 0);
    EXPECT_STREQ(text(lib.pads(), Pad, VandrelGloIns_c::pPrgName).c_str(), "Snares/Tight");

    // A kit of the same relative form is named by its leaf.
    const std::string kits = e.getKitFolder().c_str();
    std::filesystem::create_directories(kits + "/Snares");
    ASSERT_TRUE(e.exportKit(Path_c((kits + "/Snares/Tight.QD_V_Kit").c_str()), false, false));
    e.getKitSet().setParaString(0, KitGlo_c::pSName, "kit search");
    lib.editor.loadKit(Path_c("Snares/Tight.QD_V_Kit"));
    EXPECT_STREQ(text(e.getKitSet(), 0, KitGlo_c::pKitName).c_str(), "Tight");
    EXPECT_STREQ(text(e.getKitSet(), 0, KitGlo_c::pSName).c_str(), "kit search");
}

TEST(LibrarianLoads, KitStepsWrapAndIgnoreCase) {
    LibraryRig lib;
    Vandrel_c& e = lib.engine();
    const std::string kits = e.getKitFolder().c_str();
    // The folder holds the three kits listed and no other while the steps,
    // which take in what the folder holds, run; the others are put back
    // for the tests that follow.
    const std::string aside = kits + "/../kits set aside";
    std::filesystem::create_directories(aside);
    for (const auto& entry : std::filesystem::directory_iterator(kits))
        if (entry.path().extension() == ".QD_V_Kit")
            std::filesystem::rename(entry.path(), aside + "/" + entry.path().filename().string());
    const struct PutBack {
        std::string from, to;
        ~PutBack() {
            for (const auto& entry : std::filesystem::directory_iterator(from))
                std::filesystem::rename(entry.path(), to + "/" + entry.path().filename().string());
            std::filesystem::remove(from);
        }
    } putBack{aside, kits};
    for (const char* name : {"alpha", "Beta", "Gamma"})
        ASSERT_TRUE(e.exportKit(Path_c((kits + "/" + name + ".QD_V_Kit").c_str()), false, false));
    const struct {
        const char* current;
        bool next;
        const char* loaded;
    } cases[] = {{"Gamma", true, "alpha"}, {"alpha", false, "Gamma"}, {"nobody", true, "alpha"},
                 {"BETA", true, "Gamma"}, {"beta", false, "alpha"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        e.getKitSet().setParaString(0, KitGlo_c::pKitName, "before");
        lib.editor.loadNeighbourKit(Path_c(c.current), c.next);
        EXPECT_STREQ(text(e.getKitSet(), 0, KitGlo_c::pKitName).c_str(), c.loaded);
    }
}

TEST(LibrarianLoads, GrooveStepsPutTheChosenGrooveIntoThePlayer) {
    LibraryRig lib;
    Vandrel_c& e = lib.engine();
    MIDIPlayer_c& player = e.getGroovePlayer();
    const std::string folder = e.getMidiFolder().c_str();
    // The grooves as small files of our own: one note, then the track's end.
    // They go when the test ends: every later engine of the run scans this
    // folder and would take "Funk" as its groove styles.
    std::filesystem::create_directories(folder + "/Funk");
    const struct RemovedAtEnd {
        std::string path;
        ~RemovedAtEnd() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } grooveFolder{folder + "/Funk"};
    const std::string groove("MThd\0\0\0\6\0\0\0\1\0\x60"
                             "MTrk\0\0\0\x0c\0\x90\x24\x64\x60\x80\x24\0\0\xff\x2f\0",
                             34);
    for (const char* name : {"Funk 1", "Funk 2", "Rock 1", "Latin"})
        std::ofstream(folder + "/Funk/" + name + ".mid", std::ios::binary) << groove;
    const struct {
        std::string current;
        bool next;
        const char* name;
        int tempo;
    } cases[] = {{folder + "/Funk/nowhere.mid", true, "Funk 1", 100},
                 {folder + "/funk/FUNK 1.mid", true, "Funk 2", 140},
                 {folder + "/Funk/Funk 1.mid", false, "Rock 1", 120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        lib.editor.loadNeighbourMidi(Path_c(c.current.c_str()), c.next);
        EXPECT_STREQ(text(player, 0, MIDIPlayer_c::pName).c_str(), c.name);
        EXPECT_EQ(player.getParaVal(0, MIDIPlayer_c::pTempo), c.tempo);
        Path_c file;
        player.getParaPath(0, MIDIPlayer_c::pFilename, &file);
        EXPECT_EQ(std::string(file.c_str()), folder + "/Funk/" + c.name + ".mid");
    }
}

TEST(LibrarianLoads, ADropLoadsTheDraggedRowOnlyOntoAPadOfThePageShown) {
    LibraryRig lib;
    Vandrel_c& e = lib.engine();
    VandrelEditor_c& editor = lib.editor;
    // The library's pads as files.
    for (const char* name : {"Bongo", "Clap", "Hat Open", "kick deep", "Snare Tight"})
        ASSERT_TRUE(e.exportPad(0, Path_c(padFile(e, std::string(name) + ".QD_V_Pad").c_str()), false, false, false));
    lib.rig.set(VandrelId::EditPage, 0);
    const int edited = e.getEditIns();
    editor.resetPadSearch(edited);
    GUI::PadLibrarianBrowser_c& list = *editor.getPadList();
    // No row dragged: nothing.
    lib.pads().setParaString(2, VandrelGloIns_c::pPrgName, "untouched");
    editor.dropLoadPad(2);
    EXPECT_STREQ(text(lib.pads(), 2, VandrelGloIns_c::pPrgName).c_str(), "untouched");
    LibraryRig::click(list, 1);
    // A pad of another page: nothing; the edited instrument stays.
    lib.pads().setParaString(20, VandrelGloIns_c::pPrgName, "other page");
    editor.dropLoadPad(20);
    EXPECT_STREQ(text(lib.pads(), 20, VandrelGloIns_c::pPrgName).c_str(), "other page");
    editor.dropLoadPad(2);
    EXPECT_STREQ(text(lib.pads(), 2, VandrelGloIns_c::pPrgName).c_str(), "Clap");
    EXPECT_EQ(e.getEditIns(), edited);
    EXPECT_EQ(e.getGuiBusy(), 0);
}

// ---------------------------------------------------------------- saves

TEST(LibrarianSaves, OverwritesAskAndLeaveOneItemHereAndInAnotherInstance) {
    LibraryRig lib;
    Vandrel_c& e = lib.engine();
    VandrelEditor_c& editor = lib.editor;
    ScriptedResponder_c& answers = lib.rig.rig.responder;
    PadEngine_c other(VandrelEditor_c::PadSlots);
    other.updateInputData();
    constexpr int Pad = 0;
    const std::string file = padFile(e, "Fresh Snare.QD_V_Pad");
    const Path_c path(file.c_str());
    lib.pads().setParaString(Pad, VandrelGloIns_c::pPrgName, "another name");
    answers.clear();
    editor.savePad(Pad, path);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(answers.messages().empty());
    // Named after the file written, as the scan names it.
    EXPECT_EQ(countIn(editor.getPadEngine(), "Fresh Snare"), 1u);
    EXPECT_EQ(countIn(editor.getPadEngine(), "another name"), 0u);

    // No: nothing written, nothing added.
    const auto written = std::filesystem::last_write_time(file);
    std::filesystem::last_write_time(file, written - std::chrono::hours(1));
    answers.pressButton("No");
    editor.savePad(Pad, path);
    ASSERT_EQ(answers.messages().size(), 1u);
    EXPECT_EQ(answers.messages().back().heading, "Warning");
    EXPECT_EQ(answers.messages().back().text, "Pad file with that name already exists. Overwrite?");
    EXPECT_EQ(std::filesystem::last_write_time(file), written - std::chrono::hours(1));
    EXPECT_EQ(countIn(editor.getPadEngine(), "Fresh Snare"), 1u);

    answers.pressButton("Yes");
    editor.savePad(Pad, path);
    EXPECT_EQ(answers.messages().size(), 2u);
    EXPECT_NE(std::filesystem::last_write_time(file), written - std::chrono::hours(1));
    EXPECT_EQ(countIn(editor.getPadEngine(), "Fresh Snare"), 1u);
    // The other instance at its next search.
    other.performSearch(0);
    EXPECT_EQ(countIn(other, "Fresh Snare"), 1u);
}

TEST(LibrarianSaves, TheSavedPadShowsAtOnceOnlyWithoutASearch) {
    LibraryRig lib;
    Vandrel_c& e = lib.engine();
    VandrelEditor_c& editor = lib.editor;
    const int edited = e.getEditIns();
    editor.resetPadSearch(edited);
    editor.savePad(edited, Path_c(padFile(e, "Cymbal.QD_V_Pad").c_str()));
    EXPECT_EQ(namesOf(editor.getPadList()->shownResults()),
              (std::vector<std::string>{"Bongo", "Clap", "Cymbal", "Hat Open", "kick deep", "Snare Tight"}));
    lib.pads().setParaString(edited, VandrelGloIns_c::pSName, "a");
    editor.performPadSearch(edited, true);
    const std::vector<std::string> searched = namesOf(editor.getPadList()->shownResults());
    editor.savePad(edited, Path_c(padFile(e, "Another Crash.QD_V_Pad").c_str()));
    EXPECT_EQ(namesOf(editor.getPadList()->shownResults()), searched);
}

TEST(LibrarianSaves, ASaveCommandOfAPadNamedWithASlashLeavesOneItem) {
    LibraryRig lib;
    Vandrel_c& e = lib.engine();
    const int edited = e.getEditIns();
    lib.pads().setParaString(edited, VandrelGloIns_c::pPrgName, "a/b");
    for (int k = 0; k < 2; ++k)
        e.processGUICmd(VandrelCmd::SavePadToLibrary, -1, 0, nullptr);
    EXPECT_EQ(countIn(lib.editor.getPadEngine(), "a b"), 1u);
    EXPECT_EQ(countIn(lib.editor.getPadEngine(), "a/b"), 0u);
}

// A pad's NAME and DESCRIPTION typed in any script are kept as typed: the
// file is named with the name, and the library's record (here and in
// another instance, read from its cache) holds both texts whole.
TEST(LibrarianSaves, NamesAndDescriptionsInAnyScriptAreKeptAsTyped) {
    LibraryRig lib;
    Vandrel_c& e = lib.engine();
    const int edited = e.getEditIns();
    const std::string name = "A\xE2\x82\xAC" "5 \xD0\x96\xD1\x83\xD0\xBA \xCE\xA9mega \xC3\xA9";
    const std::string description = "\xF0\x9D\x84\x9E Glocken \xE2\x99\xAA \xD7\x90";
    lib.pads().setParaString(edited, VandrelGloIns_c::pPrgName, Kel::String_c(name));
    lib.pads().setParaString(edited, VandrelGloIns_c::pDescription, Kel::String_c(description));
    e.processGUICmd(VandrelCmd::SavePadToLibrary, -1, 0, nullptr);
    EXPECT_TRUE(std::filesystem::exists(padFile(e, name + ".QD_V_Pad")));
    PadEngine_c other(VandrelEditor_c::PadSlots);
    for (PadEngine_c* library : {&lib.editor.getPadEngine(), &other}) {
        library->updateInputData();
        size_t found = 0;
        for (const auto& item : library->getInput())
            if (std::string(item->name) == name) {
                ++found;
                EXPECT_EQ(std::string(item->description), description);
            }
        EXPECT_EQ(found, 1u);
    }
}

TEST(LibrarianSaves, AFailedExportChangesNeitherLibraryNorJournal) {
    LibraryRig lib;
    Vandrel_c& e = lib.engine();
    VandrelEditor_c& editor = lib.editor;
    const std::string kits = e.getKitFolder().c_str();
    const std::string file = kits + "/Kept.QD_V_Kit";
    editor.saveKit(Path_c(file.c_str()));
    ASSERT_EQ(countIn(editor.getKitEngine(), "Kept"), 1u);
    const std::string before = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    KitEngine_c other(1);
    other.updateInputData();
    const size_t otherCount = other.getInput().size();
    e.getKitSet().setParaString(0, KitGlo_c::pStyle, "changed style");

    // A full disk: the file-size limit stops the write.
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = old;
    tight.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &tight);
    editor.saveKit(Path_c(file.c_str()));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    // A read-only kit folder (root writes anyway: then the case is moot).
    if (geteuid() != 0) {
        chmod(kits.c_str(), 0555);
        lib.rig.rig.responder.pressButton("Yes");
        editor.saveKit(Path_c(file.c_str()));
        chmod(kits.c_str(), 0775);
    }
    // The folder gone (a file stands where it was).
    std::ofstream(kits + "/Gone") << "no folder";
    editor.saveKit(Path_c((kits + "/Gone/Lost.QD_V_Kit").c_str()));

    const std::string after = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    EXPECT_EQ(after, before);
    EXPECT_EQ(countIn(editor.getKitEngine(), "Kept"), 1u);
    EXPECT_EQ(countIn(editor.getKitEngine(), "Lost"), 0u);
    other.updateInputData();
    EXPECT_EQ(other.getInput().size(), otherCount);
    // The kept record is the first save's.
    for (const auto& item : editor.getKitEngine().getInput())
        if (item->name.compare(Kel::String_c("Kept"), false) == 0) {
            EXPECT_STRNE(item->style.c_str(), "changed style");
        }
}

TEST(LibrarianSaves, AnUnusableFolderIsToldAndNothingSaved) {
    LibraryRig lib;
    Vandrel_c& e = lib.engine();
    ScriptedResponder_c& answers = lib.rig.rig.responder;
    answers.clear();
    const bool was = ContentScan_c::CanSaveLoops.load();
    ContentScan_c::CanSaveLoops.store(false);
    lib.editor.saveLoop(0, Path_c((std::string(e.getLoopFolder().c_str()) + "/Never.QD_V_Loop").c_str()));
    ContentScan_c::CanSaveLoops.store(was);
    ASSERT_EQ(answers.messages().size(), 1u);
    EXPECT_NE((answers.messages().back().heading + answers.messages().back().text).find("Librarian Loop Directory"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(std::string(e.getLoopFolder().c_str()) + "/Never.QD_V_Loop"));
    EXPECT_EQ(countIn(lib.editor.getLoopEngine(), "Never"), 0u);
}

TEST(LibrarianSaves, AFileTheLibraryDoesNotListIsReplacedAndListedOnce) {
    LibraryRig lib;
    Vandrel_c& e = lib.engine();
    const std::string file = padFile(e, "Stray.QD_V_Pad");
    std::ofstream(file) << "not listed";
    lib.rig.rig.responder.pressButton("Yes");
    lib.editor.savePad(0, Path_c(file.c_str()));
    EXPECT_EQ(countIn(lib.editor.getPadEngine(), "Stray"), 1u);
}

// The library ignores letter case: a save under a name that differs from a
// file's only in case asks, then replaces that file, so one file remains.
// A name no file can have (too long) or that the library could not read
// back (a line end) is refused with its message before anything is asked
// or written; the save command blanks line ends as the other characters a
// library name cannot keep. The longest names that fit are written.
TEST(LibrarianSaves, CaseOnlyRenamesAskAndNamesTheLibraryCannotKeepWriteNothing) {
    LibraryRig lib;
    Vandrel_c& e = lib.engine();
    VandrelEditor_c& editor = lib.editor;
    ScriptedResponder_c& answers = lib.rig.rig.responder;
    const Path_c pads = e.getPadFolder();
    std::filesystem::create_directories(pads.c_str());
    // The files this test made: earlier tests of the run leave theirs.
    std::vector<std::string> earlier;
    for (const auto& entry : std::filesystem::directory_iterator(pads.c_str()))
        earlier.push_back(entry.path().filename().string());
    const auto filesIn = [&earlier](const Path_c& folder) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.c_str()))
            if (entry.is_regular_file() && entry.path().filename() != "Cache.q5cf" &&
                std::find(earlier.begin(), earlier.end(), entry.path().filename().string()) == earlier.end())
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };

    editor.savePad(0, Path_c(padFile(e, "kick.QD_V_Pad").c_str()));
    ASSERT_EQ(filesIn(pads), std::vector<std::string>{"kick.QD_V_Pad"});
    answers.clear();
    answers.pressButton("No");
    editor.savePad(0, Path_c(padFile(e, "Kick.QD_V_Pad").c_str()));
    ASSERT_EQ(answers.messages().size(), 1u);
    EXPECT_EQ(answers.messages().back().heading, "Warning");
    EXPECT_EQ(answers.messages().back().text, "Pad file with that name already exists. Overwrite?");
    EXPECT_EQ(filesIn(pads), std::vector<std::string>{"kick.QD_V_Pad"});
    answers.pressButton("Yes");
    editor.savePad(0, Path_c(padFile(e, "Kick.QD_V_Pad").c_str()));
    EXPECT_EQ(answers.messages().size(), 2u);
    EXPECT_EQ(filesIn(pads), std::vector<std::string>{"Kick.QD_V_Pad"});
    EXPECT_EQ(countIn(editor.getPadEngine(), "kick"), 1u);

    // Refused: nothing asked, nothing written, the library as it was.
    const std::string longest(255 - std::strlen(".QD_V_Pad"), 'x');
    struct Case {
        const char* what;
        std::string leaf;
        const char* told;
    } const cases[] = {
        {"one byte too long", longest + "y.QD_V_Pad", "Pad file name too long:\n"},
        {"far too long", std::string(5000, 'z') + ".QD_V_Pad", "Pad file name too long:\n"},
        {"a line feed", "Snare\nTop.QD_V_Pad", "Pad file name the library cannot keep"},
        {"a carriage return", "Snare\rTop.QD_V_Pad", "Pad file name the library cannot keep"},
    };
    const size_t records = editor.getPadEngine().getInput().size();
    for (const Case& c : cases) {
        answers.clear();
        editor.savePad(0, pads / Path_c(c.leaf.c_str()));
        ASSERT_EQ(answers.messages().size(), 1u) << c.what;
        EXPECT_EQ(answers.messages()[0].heading, "Kelvara QDV Error!") << c.what;
        EXPECT_EQ(answers.messages()[0].text.rfind(c.told, 0), 0u) << c.what << ": " << answers.messages()[0].text;
        EXPECT_EQ(filesIn(pads), std::vector<std::string>{"Kick.QD_V_Pad"}) << c.what;
        EXPECT_EQ(editor.getPadEngine().getInput().size(), records) << c.what;
    }

    // The longest names that fit: written through their short temporary
    // files, asked nothing.
    answers.clear();
    editor.savePad(0, pads / Path_c((longest + ".QD_V_Pad").c_str()));
    const std::string longestKit(255 - std::strlen(".QD_V_Kit"), 'k');
    editor.saveKit(e.getKitFolder() / Path_c((longestKit + ".QD_V_Kit").c_str()));
    EXPECT_TRUE(answers.messages().empty()) << answers.messages()[0].heading << ": " << answers.messages()[0].text;
    EXPECT_EQ(filesIn(pads), (std::vector<std::string>{"Kick.QD_V_Pad", longest + ".QD_V_Pad"}));
    EXPECT_EQ(countIn(editor.getPadEngine(), longest.c_str()), 1u);
    EXPECT_TRUE(std::filesystem::exists(std::string(e.getKitFolder().c_str()) + "/" + longestKit + ".QD_V_Kit"));
    EXPECT_EQ(countIn(editor.getKitEngine(), longestKit.c_str()), 1u);

    // The save command: line ends become blanks.
    const int edited = e.getEditIns();
    lib.pads().setParaString(edited, VandrelGloIns_c::pPrgName, "Snare\r\nTop\n");
    e.processGUICmd(VandrelCmd::SavePadToLibrary, -1, 0, nullptr);
    EXPECT_TRUE(std::filesystem::exists(padFile(e, "Snare  Top.QD_V_Pad")));
    EXPECT_EQ(countIn(editor.getPadEngine(), "Snare  Top"), 1u);
}

// ---------------------------------------------------------------- after the window closed

TEST(LibrarianAfterClose, CommandsAndADropDoNothing) {
    LibraryRig lib;
    Vandrel_c& e = lib.engine();
    lib.rig.close();
    VandrelEditor_c& editor = lib.editor;
    EXPECT_EQ(editor.getPadList(), nullptr);
    EXPECT_EQ(editor.getKitList(), nullptr);
    lib.pads().setParaString(2, VandrelGloIns_c::pPrgName, "closed");
    const int edited = e.getEditIns();
    lib.pads().setParaString(edited, VandrelGloIns_c::pSName, "field");
    for (int command : {VandrelCmd::PadSearch, VandrelCmd::ResetPadSearch, VandrelCmd::MidiSearch,
                        VandrelCmd::KitSearch, VandrelCmd::LoopSearch, VandrelCmd::LibrarianPage}) {
        SCOPED_TRACE(command);
        e.processGUICmd(command, -1, 0, nullptr);
    }
    for (int state : {KitsState, PadsAndLoopsState, MidiState})
        editor.closeLibrarian(state);
    editor.updatePadLibrarian(2, true);
    editor.updateLoopLibrarian(0, true);
    editor.dropLoadPad(2);
    EXPECT_STREQ(text(lib.pads(), 2, VandrelGloIns_c::pPrgName).c_str(), "closed");
    // The reset command found no list: the fields stay.
    EXPECT_STREQ(text(lib.pads(), edited, VandrelGloIns_c::pSName).c_str(), "field");
    // Opened again, the pages are built anew with their lists.
    ASSERT_TRUE(lib.rig.open());
    EXPECT_NE(editor.getPadList(), nullptr);
    EXPECT_EQ(editor.getKitList()->shownResults().size(), 3u);
}

// ---------------------------------------------------------------- pictures

// The search helper menus show their art's arrow, not a cropped entry,
// though each offers words: the pixels over every helper are the page
// background's own.
TEST(LibrarianPictures, TheSearchHelpersShowTheirArrowOverAFilledLibrary) {
    LibraryRig lib;
    ASSERT_FALSE(lib.editor.getPadEngine().getInput().empty());
    const struct {
        int page, state, frame, background;
    } pages[] = {{0, KitsState, F::KitLibrarian, 114},
                 {0, PadsAndLoopsState, F::PadLibrarian, 110},
                 {3, PadsAndLoopsState, F::LoopLibrarian, 116}};
    lib.rig.set(EditMode, 0);
    int helpers = 0;
    for (const auto& page : pages) {
        SCOPED_TRACE(page.frame);
        lib.rig.set(VandrelId::EditPage, page.page);
        lib.rig.set(BrowserState, page.state);
        CModulFrameKx* frame = lib.rig.frame(page.frame);
        ASSERT_TRUE(lib.rig.shown(page.frame));
        char file[32];
        std::snprintf(file, sizeof file, "/bmp%05d.png", page.background);
        CBitmap::Image_t art;
        std::string why;
        ASSERT_TRUE(loadPngFile(std::string(resourceFolder()) + file, art, why)) << why;
        cairo_surface_t* surface = renderFrame(*lib.editor.getFrame());
        const std::vector<uint32_t> window = surfacePixels(surface);
        const int width = cairo_image_surface_get_width(surface);
        cairo_surface_destroy(surface);
        const CRect corner = frameInWindow(*frame);
        for (int v = 0; v < frame->getNbViews(); ++v) {
            auto* menu = dynamic_cast<CMenuSimple*>(frame->getView(v));
            if (!menu || menu->getViewSize().width() != 11 || menu->getViewSize().height() != 10)
                continue;
            ++helpers;
            ASSERT_GT(menu->getNbEntries(), 0);
            const CRect r = menu->getViewSize();
            int differ = 0;
            for (int y = int(r.top); y < int(r.bottom); ++y)
                for (int x = int(r.left); x < int(r.right); ++x) {
                    const uint32_t shown = window[size_t((corner.top + y) * width + corner.left + x)] & 0xFFFFFF;
                    const uint32_t drawn = art.pixels[size_t(y * art.width + x)] & 0xFFFFFF;
                    differ += shown != drawn;
                }
            EXPECT_EQ(differ, 0) << "helper at " << r.left << "," << r.top;
        }
    }
    EXPECT_EQ(helpers, 6);
}

TEST(LibrarianPictures, TheFourPagesWithOurLibraryMatchTheirReferences) {
    LibraryRig lib;
    lib.editor.updateLoopLibrarian(0, false);
    const struct {
        const char* name;
        int page;
        int state;
        int frame;
    } pages[] = {{"librarian-kits", 0, KitsState, F::KitLibrarian},
                 {"librarian-pads", 0, PadsAndLoopsState, F::PadLibrarian},
                 {"librarian-grooves", 0, MidiState, F::MidiLibrarian},
                 {"librarian-loops", 3, PadsAndLoopsState, F::LoopLibrarian}};
    lib.rig.set(EditMode, 0);
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        lib.rig.set(VandrelId::EditPage, page.page);
        lib.rig.set(BrowserState, page.state);
        EXPECT_TRUE(lib.rig.shown(page.frame));
        expectPageMatchesReference(*lib.editor.getFrame(), page.name);
    }
}

// The fields of the edited pad show that pad's texts: the name and a search
// text typed for pad 2 stay after the librarian button of pad 2 is pressed
// with the page open (they showed pad 1's, and a text typed there was
// written to pad 2 but shown as pad 1's).
TEST(LibrarianPages, TheFieldsShowTheTextsOfTheEditedPad) {
    LibraryRig lib;
    VandrelGloIns_c& set = lib.pads();
    set.setParaString(0, VandrelGloIns_c::pPrgName, "First");
    set.setParaString(1, VandrelGloIns_c::pPrgName, "Second");
    set.setParaString(1, VandrelGloIns_c::pSName, "hat");
    auto field = [&](int index) {
        auto* f = dynamic_cast<VSTGUI::CTextEdit*>(lib.editor.getEditRecord(index).kitControl);
        return f ? std::string(f->getText()) : std::string("no field");
    };
    constexpr int NameField = 737, NameSearchField = 749, PadLibrarianPage = 2;
    const struct {
        int pad;
        const char* name;
        const char* search;
    } cases[] = {{0, "First", ""}, {1, "Second", "hat"}, {0, "First", ""}};
    for (const auto& c : cases) {
        lib.engine().processGUICmd(VandrelCmd::LibrarianPage, c.pad, PadLibrarianPage, nullptr);
        lib.rig.idle();
        ASSERT_EQ(lib.engine().getEditIns(), c.pad);
        EXPECT_EQ(field(NameField), c.name) << c.pad;
        EXPECT_EQ(field(NameSearchField), c.search) << c.pad;
    }
}

// ---------------------------------------------------------------- texts longer than their field

// A text of the number of characters, of one to four bytes each.
std::string longText(int characters) {
    static const char* const pieces[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9D\x84\x9E", " "};
    std::string out;
    for (int i = 0; i < characters; ++i)
        out += pieces[i % 5];
    return out;
}

// The text of the library's record named "Long Texts" of a kind, as the
// next search of this instance reads it.
template <class Library, class Text>
std::string savedText(Library& library, Text text) {
    library.updateInputData();
    for (const auto& item : library.getInput())
        if (std::string(item->name.c_str()) == "Long Texts")
            return text(*item);
    return "no record";
}

// The text is the one expected: told by their lengths and the first byte
// where they part (the texts are too long to print whole).
testing::AssertionResult sameText(const std::string& got, const std::string& want) {
    if (got == want)
        return testing::AssertionSuccess();
    size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at])
        ++at;
    return testing::AssertionFailure() << got.size() << " bytes where " << want.size() << " were expected, parting at byte "
                                       << at << " (\"" << got.substr(at, 12) << "\")";
}

// A text far longer than its field shows (349 characters, as a pad, loop
// or kit file may hold), edited at its end as a user edits it (a click into
// the field, End, a character, Return), keeps every character: in the
// parameter, and in the record SAVE writes. The field was given the first
// 318 characters only, and the edit wrote those back.
TEST(LibrarianTexts, ATextLongerThanItsFieldEditedAtItsEndKeepsEveryCharacter) {
    constexpr int PadPage = 0, LoopPage = 3, PadSave = 5522, KitSave = 5543, NoSave = 0;
    const std::string loaded = longText(349);
    struct Case {
        const char* what;
        int page, state, field;
        int save;
        std::string (*saved)(LibraryRig&);
    };
    const Case cases[] = {
        {"pad DESCRIPTION", PadPage, PadsAndLoopsState, 739, PadSave,
         [](LibraryRig& l) {
             return savedText(l.editor.getPadEngine(),
                              [](const LibrarianPadItem_c& i) { return std::string(i.description.c_str()); });
         }},
        {"pad USER 1", PadPage, PadsAndLoopsState, 745, PadSave,
         [](LibraryRig& l) {
             return savedText(l.editor.getPadEngine(),
                              [](const LibrarianPadItem_c& i) { return std::string(i.user1.c_str()); });
         }},
        {"pad search NAME", PadPage, PadsAndLoopsState, 749, NoSave, nullptr},
        {"kit STYLE", PadPage, KitsState, 5012, KitSave,
         [](LibraryRig& l) {
             return savedText(l.editor.getKitEngine(),
                              [](const LibrarianKitItem_c& i) { return std::string(i.style.c_str()); });
         }},
        {"kit search USER 1", PadPage, KitsState, 5022, NoSave, nullptr},
        {"loop DESCRIPTION", LoopPage, PadsAndLoopsState, 5477, NoSave, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LibraryRig lib;
        Vandrel_c& e = lib.engine();
        lib.pads().setParaString(e.getEditIns(), VandrelGloIns_c::pPrgName, "Long Texts");
        e.getKitSet().setParaString(0, KitGlo_c::pKitName, "Long Texts");
        lib.rig.set(EditMode, 0);
        lib.rig.set(VandrelId::EditPage, c.page);
        lib.rig.set(BrowserState, c.state);
        // The text as a load gives it to the field's parameter.
        e.setParaString(c.field, Kel::String_c(loaded));
        lib.rig.idle();
        CView* field = viewAt(lib.editor, c.field);
        ASSERT_NE(field, nullptr);
        auto* page = dynamic_cast<CModulFrameKx*>(field->getParentView());
        ASSERT_TRUE(page && page->isAttached(lib.editor.getFrame())) << "the field is on the page shown";
        lib.rig.driver.click(middleOf(inWindow(*field)));
        lib.rig.driver.keyDown(0, VKEY_END);
        lib.rig.driver.type("X");
        lib.rig.driver.keyDown(0, VKEY_RETURN);
        lib.rig.idle();
        Kel::String_c stored;
        e.getParaString(c.field, &stored);
        EXPECT_TRUE(sameText(stored.c_str(), loaded + "X"));
        if (c.save != NoSave) {
            CView* save = viewAt(lib.editor, c.save);
            ASSERT_NE(save, nullptr);
            // The button sends its command as it is drawn; the engine takes
            // it at its idle.
            lib.rig.driver.click(middleOf(inWindow(*save)));
            for (int k = 0; k < 4; ++k)
                lib.rig.idle();
            EXPECT_TRUE(sameText(c.saved(lib), loaded + "X"));
        }
    }
}

// A name typed into one field that shows it (click, the new name, Return)
// shows at once in every other field of that name on the page: the
// edited pad's NAME in the pad librarian and in the pad's strip, the kit's
// name in the kit librarian and in the kit bar, the loop's NAME in the
// loop librarian and on its loop page (for a loop whose page is not the
// first one too). The strip kept its old name until the page changed.
TEST(LibrarianTexts, ANameTypedInOneFieldShowsAtOnceInEveryOtherFieldOfIt) {
    constexpr int PadPage = 0, FirstLoopPage = 3, LibrarianName = 737, KitBarName = 5007, KitLibrarianName = 5008,
                  LoopLibrarianName = 5476, LoopPageName = 5001;
    LibraryRig lib;
    Vandrel_c& e = lib.engine();
    const int pad = e.getEditIns();
    ASSERT_LT(pad, 16) << "the edited pad's strip is on the first pad page";
    const int strip = VandrelId::PadName + pad;
    const struct {
        const char* what;
        int page, state, typedInto, shownIn;
        const char* name;
    } cases[] = {
        {"pad librarian to strip", PadPage, PadsAndLoopsState, LibrarianName, strip, "Tom \xC3\xA9l\xC3\xA9gant"},
        {"strip to pad librarian", PadPage, PadsAndLoopsState, strip, LibrarianName, "Floor"},
        {"kit librarian to kit bar", PadPage, KitsState, KitLibrarianName, KitBarName, "Studio \xE2\x82\xAC"},
        {"kit bar to kit librarian", PadPage, KitsState, KitBarName, KitLibrarianName, "Live"},
        {"loop librarian to loop 1's page", FirstLoopPage, PadsAndLoopsState, LoopLibrarianName, LoopPageName,
         "Break"},
        {"loop 2's page to loop librarian", FirstLoopPage + 1, PadsAndLoopsState, LoopPageName + 1,
         LoopLibrarianName, "Shuffle"},
        {"loop librarian to loop 2's page", FirstLoopPage + 1, PadsAndLoopsState, LoopLibrarianName,
         LoopPageName + 1, "Half time"},
    };
    auto shown = [&](int index) {
        auto* field = dynamic_cast<CTextEdit*>(lib.editor.getEditRecord(index).kitControl);
        return field ? std::string(field->getText()) : std::string("no field");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lib.rig.set(EditMode, 0);
        lib.rig.set(VandrelId::EditPage, c.page);
        lib.rig.set(BrowserState, c.state);
        for (const int index : {c.typedInto, c.shownIn}) {
            auto* page = dynamic_cast<CModulFrameKx*>(viewAt(lib.editor, index)->getParentView());
            ASSERT_TRUE(page && page->isAttached(lib.editor.getFrame())) << index << " is on the page shown";
        }
        // The press selects the whole name; what is typed replaces it.
        lib.rig.driver.click(middleOf(inWindow(*viewAt(lib.editor, c.typedInto))));
        lib.rig.driver.type(c.name);
        lib.rig.driver.keyDown(0, VKEY_RETURN);
        lib.rig.idle();
        Kel::String_c stored;
        e.getParaString(c.typedInto, &stored);
        EXPECT_STREQ(stored.c_str(), c.name);
        EXPECT_EQ(shown(c.typedInto), c.name);
        EXPECT_EQ(shown(c.shownIn), c.name);
    }
}

} // namespace
} // namespace editortest

// ---------------------------------------------------------------- two instances

namespace editortest {
namespace {

using namespace Tool::Search;
using Tool::Disk::Path_c;

// What a record says of itself that a save changes: a pad's or loop's
// description, a kit's style.
std::string describedBy(const LibrarianPadItem_c& item) { return item.description.c_str(); }
std::string describedBy(const LibrarianLoopItem_c& item) { return item.description.c_str(); }
std::string describedBy(const LibrarianKitItem_c& item) { return item.style.c_str(); }

// The records of a name (case ignored) that a search of every record
// finds, each as "name: description".
template <class Library>
std::vector<std::string> searchedFor(Library& library, const char* name) {
    std::vector<std::string> found;
    for (const auto& item : library.performSearch(0))
        if (item->name.compare(Kel::String_c(name), false) == 0)
            found.push_back(std::string(item->name.c_str()) + ": " + describedBy(*item));
    return found;
}

// One library kind as the tests of two instances use it: its folder and
// extension, how an instance saves the edited pad, loop 0 or the kit with
// a description, and the records of a name a search of the instance finds.
struct LibraryKind {
    const char* word;
    std::string (*folder)(Vandrel_c&);
    const char* extension;
    void (*save)(ProductEditorRig&, const std::string& file, const char* description);
    std::vector<std::string> (*search)(ProductEditorRig&, const char* name);
};

const LibraryKind Kinds[] = {
    {"Pad", [](Vandrel_c& e) { return std::string(e.getPadFolder().c_str()); }, "QD_V_Pad",
     [](ProductEditorRig& r, const std::string& file, const char* description) {
         r.engine().getInsSet().setParaString(0, VandrelGloIns_c::pDescription, description);
         r.editor->savePad(0, Path_c(file.c_str()));
     },
     [](ProductEditorRig& r, const char* name) { return searchedFor(r.editor->getPadEngine(), name); }},
    {"Loop", [](Vandrel_c& e) { return std::string(e.getLoopFolder().c_str()); }, "QD_V_Loop",
     [](ProductEditorRig& r, const std::string& file, const char* description) {
         r.engine().getSlicer(0).setParaString(0, WaveSlicer_c::pLoopDescription, description);
         r.editor->saveLoop(0, Path_c(file.c_str()));
     },
     [](ProductEditorRig& r, const char* name) { return searchedFor(r.editor->getLoopEngine(), name); }},
    {"Kit", [](Vandrel_c& e) { return std::string(e.getKitFolder().c_str()); }, "QD_V_Kit",
     [](ProductEditorRig& r, const std::string& file, const char* description) {
         r.engine().getKitSet().setParaString(0, KitGlo_c::pStyle, description);
         r.editor->saveKit(Path_c(file.c_str()));
     },
     [](ProductEditorRig& r, const char* name) { return searchedFor(r.editor->getKitEngine(), name); }},
};

// A file saved, saved over, and replaced by one of the same name in other
// letter case (the old file removed) through one instance is what the
// next search of another instance of the process finds; an instance made
// afterwards finds it too.
TEST(LibraryInstances, WhatOneInstanceSavesTheNextSearchOfAnotherFinds) {
    ProductEditorRig first, second;
    ScriptedResponder_c answers;
    ScopedResponder_c use(answers);
    for (const LibraryKind& kind : Kinds) {
        SCOPED_TRACE(kind.word);
        const std::string folder = kind.folder(first.engine());
        const std::string lower = folder + "/shared mine." + kind.extension;
        const std::string upper = folder + "/SHARED MINE." + kind.extension;
        // The other instance searched before the saves, as a list shown.
        EXPECT_TRUE(kind.search(second, "shared mine").empty());

        kind.save(first, lower, "first");
        EXPECT_EQ(kind.search(second, "shared mine"), std::vector<std::string>{"shared mine: first"});
        answers.pressButton("Yes");
        kind.save(first, lower, "second");
        EXPECT_EQ(kind.search(second, "shared mine"), std::vector<std::string>{"shared mine: second"});
        answers.pressButton("Yes");
        kind.save(first, upper, "third");
        EXPECT_FALSE(std::filesystem::exists(lower));
        EXPECT_TRUE(std::filesystem::exists(upper));
        EXPECT_EQ(kind.search(second, "shared mine"), std::vector<std::string>{"SHARED MINE: third"});
        EXPECT_EQ(kind.search(first, "shared mine"), std::vector<std::string>{"SHARED MINE: third"});
        ProductEditorRig later;
        EXPECT_EQ(kind.search(later, "shared mine"), std::vector<std::string>{"SHARED MINE: third"});
    }
    // Nothing told but the two questions of each kind's saves over a file.
    EXPECT_EQ(answers.messages().size(), 6u);
}

// The kit arrows of an instance step through the library as it stands:
// a kit another instance saved since the list was searched is the next kit.
TEST(LibraryInstances, TheNextKitArrowStepsOntoAKitAnotherInstanceSaved) {
    ProductEditorRig first, second;
    ScriptedResponder_c answers;
    ScopedResponder_c use(answers);
    KitEngine_c& kits = second.editor->getKitEngine();
    const auto shown = kits.performSearch(0);
    ASSERT_FALSE(shown.empty());
    // The last kit listed: the arrow would wrap to the first.
    const Kel::String_c last = shown[shown.size() - 1]->name;
    second.engine().getKitSet().setParaString(0, KitGlo_c::pKitName, last);
    first.engine().getKitSet().setParaString(0, KitGlo_c::pKitName, "zz mine");
    first.engine().processGUICmd(VandrelCmd::SaveKitToLibrary, -1, 0, nullptr);
    second.engine().processGUICmd(VandrelCmd::NextKit, -1, 0, nullptr);
    EXPECT_STREQ(text(second.engine().getKitSet(), 0, KitGlo_c::pKitName).c_str(), "zz mine");
}

// With the folder at the library's listing limit, a save whose file the
// next start's listing leaves out says so; the file is kept, and listed in
// this run. A file that sorts among the listed ones is saved without a word.
TEST(LibraryInstances, ASavePastTheListingLimitSaysTheFileWillNotBeListedAtTheNextStart) {
    ProductEditorRig rig;
    ScriptedResponder_c answers;
    ScopedResponder_c use(answers);
    for (const LibraryKind& kind : Kinds) {
        SCOPED_TRACE(kind.word);
        const std::string folder = kind.folder(rig.engine());
        const int limit = ContentScan_c::ListingLimit[kind.word[0] == 'P'   ? ContentScan_c::Pads
                                                      : kind.word[0] == 'L' ? ContentScan_c::Loops
                                                                            : ContentScan_c::Kits];
        // Empty files fill the folder: the listing opens none of them.
        std::vector<std::string> fillers;
        for (int n = 0; n < limit; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "/f%05d.", n);
            fillers.push_back(folder + name + kind.extension);
            std::ofstream{fillers.back()};
        }
        const struct RemovedAtEnd {
            const std::vector<std::string>& files;
            ~RemovedAtEnd() {
                for (const std::string& f : files)
                    std::filesystem::remove(f);
            }
        } removed{fillers};

        answers.clear();
        const std::string early = folder + "/0 early." + kind.extension;
        kind.save(rig, early, "listed");
        EXPECT_TRUE(answers.messages().empty());
        fillers.push_back(early);

        const std::string late = folder + "/zz past the limit." + kind.extension;
        kind.save(rig, late, "left out");
        fillers.push_back(late);
        EXPECT_TRUE(std::filesystem::exists(late));
        EXPECT_EQ(kind.search(rig, "zz past the limit"), std::vector<std::string>{"zz past the limit: left out"});
        ASSERT_EQ(answers.messages().size(), 1u);
        EXPECT_EQ(answers.messages()[0].heading, "Kelvara QDV Error!");
        EXPECT_EQ(answers.messages()[0].text,
                  "The library lists at most " + std::to_string(limit) + " " + kind.word +
                      " files, the first by name (letter case ignored). The Librarian " + kind.word +
                      " Directory:\n" + folder + "\nholds more. The file\nzz past the limit." + kind.extension +
                      "\nis saved and kept, but it will not be listed after the next start.\n");
    }
}

} // namespace
} // namespace editortest
