// The sample browsers headless: what a folder lists and in which order, the
// listing's limits, the parent operation at the base folder, slots that
// keep folder, scroll offset and selection, the audition and load clicks as
// the engine receives them, selections that return only files, the folder
// list's click, slots and unchanged lists, and a missing base folder.
#include "editor/tests/SampleBrowserTestSupport.h"

#include "editor/VScrollBar_c.h"
#include "engine/VandrelCmdCodes.h"
#include "samples/tests/SampleMemoryTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace browsertest {
namespace {

using Strings = std::vector<std::string>;

std::string upperCase(std::string text) {
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

class SampleBrowsers : public testing::Test {
protected:
    BrowserRig rig;
    GUI::SampleBrowser_c& files() { return *rig.editor->padFiles; }
    GUI::SampleDirBrowser_c& folders() { return *rig.editor->padFolders; }
    std::vector<Sent>& sent() { return rig.engine->sent; }
    std::string label() { return rig.editor->label->getText(); }

    // /A with sub-folders b and A, the files x.wav and Y.aif, and what a
    // file list must not show.
    std::string mixedFolder() {
        const std::string a = rig.folder("A");
        rig.folder("A/b");
        rig.folder("A/A");
        rig.folder("A/.hidden");
        rig.file("A/x.wav");
        rig.file("A/Y.aif");
        rig.file("A/notes.txt");
        rig.file("A/take.mp3");
        EXPECT_EQ(::symlink((a + "/x.wav").c_str(), (a + "/link.wav").c_str()), 0);
        EXPECT_EQ(::symlink((a + "/b").c_str(), (a + "/linked folder").c_str()), 0);
        EXPECT_EQ(::mkfifo((a + "/pipe.wav").c_str(), 0644), 0);
        return a;
    }
};

TEST_F(SampleBrowsers, AFolderListsItsFoldersFirstThenItsSampleFilesEachWithoutRegardToCase) {
    const std::string a = mixedFolder();
    files().setBaseDirectory(a, false);
    // Links, FIFOs, hidden folders and other extensions are not listed.
    EXPECT_EQ(BrowserRig::rowTexts(&files()), (Strings{"A", "b", "x.wav", "Y.aif"}));
    EXPECT_EQ(BrowserRig::texts(files().getFolderEntries()), (Strings{a + "/A", a + "/b"}));
    EXPECT_EQ(BrowserRig::texts(files().getFileEntries()), (Strings{a + "/x.wav", a + "/Y.aif"}));
    EXPECT_TRUE(files().getSampleRow(1)->isFolder());
    EXPECT_FALSE(files().getSampleRow(2)->isFolder());
    EXPECT_EQ(label(), a);
    EXPECT_EQ(files().getScrollBar()->getContentHeight(), 4 * 13);

    // A shorter listing hides the rows it does not need: they take no clicks.
    files().changeDir("b", true);
    EXPECT_EQ(files().getSlot(0).currentFolder, Tool::Disk::Path_c(a + "/b"));
    EXPECT_TRUE(BrowserRig::rowTexts(&files()).empty());
    EXPECT_EQ(files().getRowCount(), 4);
    EXPECT_EQ(files().getRow(2)->getMouseableArea(), CRect(-1, -1, -1, -1));
    rig.click(BrowserRig::onName(&files(), 2));
    EXPECT_TRUE(files().getSelection().empty());
    EXPECT_TRUE(sent().empty());
}

TEST_F(SampleBrowsers, AFolderShowsItsFirst64FoldersAnd4096Files) {
    const std::string big = rig.folder("big");
    for (int i = 0; i < 70; ++i)
        rig.folder("big/folder " + std::to_string(i));
    for (int i = 0; i < 5000; ++i)
        rig.file("big/hit " + std::to_string(i) + (i % 2 ? ".WAV" : ".wav"));
    files().setBaseDirectory(big, false);
    ASSERT_EQ(files().getFolderEntries().size(), 64u);
    ASSERT_EQ(files().getFileEntries().size(), 4096u);
    EXPECT_EQ(files().getScrollBar()->getContentHeight(), (64 + 4096) * 13);
    // Each group in order of the lower-cased path.
    for (const auto* list : {&files().getFolderEntries(), &files().getFileEntries()})
        for (size_t i = 1; i < list->size(); ++i)
            EXPECT_LT(Kel::String_c((*list)[i - 1]).toLower(), Kel::String_c((*list)[i]).toLower());
    EXPECT_FALSE(files().getRow(64 + 4095)->isEmptyRow());
}

TEST_F(SampleBrowsers, TheParentOperationStopsAtTheBaseFolder) {
    const std::string a = rig.folder("A");
    rig.folder("A/B");
    rig.file("A/B/deep.wav");
    files().setBaseDirectory(a, false);
    files().changeDir(Tool::Disk::Path_c(a + "/B"), true);
    EXPECT_EQ(BrowserRig::rowTexts(&files()), (Strings{"deep.wav"}));
    rig.editor->gotoParentPSD();
    EXPECT_EQ(files().getSlot(0).currentFolder, Tool::Disk::Path_c(a));
    EXPECT_EQ(BrowserRig::rowTexts(&files()), (Strings{"B"}));
    EXPECT_EQ(label(), a);
    rig.editor->gotoParentPSD();
    EXPECT_EQ(files().getSlot(0).currentFolder, Tool::Disk::Path_c(a));
    EXPECT_EQ(label(), a);
    // ".." goes up, also past the base: the parent operation is the guard.
    files().changeDir("B", true);
    files().changeDir("..", true);
    EXPECT_EQ(files().getSlot(0).currentFolder, Tool::Disk::Path_c(a));
}

TEST_F(SampleBrowsers, EachSlotKeepsItsFolderScrollOffsetAndSelection) {
    const std::string a = rig.folder("A");
    rig.folder("A/sub");
    for (int i = 0; i < 40; ++i)
        rig.file("A/sub/s" + std::to_string(10 + i) + ".wav");
    files().setBaseDirectory(a, false);
    files().changeDir("sub", true);
    rig.driver.wheel(BrowserRig::onName(&files(), 0), -3.0f);
    const int scrolled = files().getScrollOffset();
    ASSERT_LT(scrolled, 0);
    const int first = -scrolled / 13 + 1;
    rig.click(BrowserRig::onName(&files(), first));
    rig.click(BrowserRig::onName(&files(), first + 2), kLButton | kControl);
    const std::set<int> chosen{first, first + 2};
    ASSERT_EQ(files().getSelection(), chosen);

    // Slot 5 has no base folder: no rows.
    files().setSlotsNumber(48);  // forgets every slot
    files().setBaseDirectory(a, false);
    files().changeDir("sub", true);
    rig.driver.wheel(BrowserRig::onName(&files(), 0), -3.0f);
    rig.click(BrowserRig::onName(&files(), first));
    rig.click(BrowserRig::onName(&files(), first + 2), kLButton | kControl);
    files().switchSlot(5, false);
    EXPECT_TRUE(BrowserRig::rowTexts(&files()).empty());
    EXPECT_TRUE(files().getSelection().empty());
    EXPECT_TRUE(files().getSelectedSamplePaths().empty());

    files().switchSlot(0, false);
    EXPECT_EQ(files().getSlot(0).currentFolder, Tool::Disk::Path_c(a + "/sub"));
    EXPECT_EQ(files().getScrollOffset(), scrolled);
    EXPECT_EQ(files().getSelection(), chosen);
    EXPECT_EQ(BrowserRig::texts(files().getSelectedSamplePaths()),
              (Strings{a + "/sub/s" + std::to_string(10 + first) + ".wav",
                       a + "/sub/s" + std::to_string(12 + first) + ".wav"}));

    // A slot outside the 48 changes nothing; the shown one needs force.
    files().switchSlot(48, true);
    files().switchSlot(1000, false);
    EXPECT_EQ(files().getCurrentSlot(), 0);
    EXPECT_EQ(files().getSelection(), chosen);
    EXPECT_EQ(files().getScrollOffset(), scrolled);
}

TEST_F(SampleBrowsers, IconClicksAuditionANameClickStopsTheSameNameAgainSendsNothing) {
    const std::string a = mixedFolder();
    files().setBaseDirectory(a, false);
    rig.click(BrowserRig::onIcon(&files(), 2));
    rig.click(BrowserRig::onIcon(&files(), 2));
    rig.click(BrowserRig::onName(&files(), 3));
    rig.click(BrowserRig::onName(&files(), 3));
    // A folder row sends nothing.
    rig.click(BrowserRig::onName(&files(), 0));
    const std::vector<Sent> expected = {{"preview", a + "/x.wav", -1, 0}, {"preview", a + "/x.wav", -1, 0},
                                        {"preview", "", -1, 0}};
    EXPECT_EQ(sent(), expected);
    for (const Sent& s : sent())
        EXPECT_GE(s.busy, 1) << "the editor-work counter is raised during the request";
    EXPECT_EQ(rig.engine->getGuiBusy(), 0);
}

TEST_F(SampleBrowsers, ADoubleClickOnANameLoadsOnAnIconOnlyAuditionsOnAFolderOpensIt) {
    const std::string a = mixedFolder();
    files().setBaseDirectory(a, false);
    files().switchSlot(7, false);
    files().setBaseDirectory(a, false);
    rig.doubleClick(BrowserRig::onName(&files(), 3));
    ASSERT_EQ(sent(), (std::vector<Sent>{{"preview", "", -1, 0}, {"load", "PadSampleBrowser", 7, 0}}));
    EXPECT_EQ(rig.engine->loadedSelection, (Strings{a + "/Y.aif"}));

    sent().clear();
    rig.doubleClick(BrowserRig::onIcon(&files(), 2));
    EXPECT_EQ(sent(), (std::vector<Sent>{{"preview", a + "/x.wav", -1, 0}, {"preview", a + "/x.wav", -1, 0}}));

    sent().clear();
    rig.doubleClick(BrowserRig::onName(&files(), 1));
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(files().getSlot(7).currentFolder, Tool::Disk::Path_c(a + "/b"));
    EXPECT_EQ(label(), a + "/b");
    EXPECT_TRUE(files().getSelection().empty());
    EXPECT_EQ(files().getSlot(7).lastClickedRow, -1);
}

TEST_F(SampleBrowsers, ShiftAndCommandSelectionsReturnOnlyFilesInRowOrder) {
    const std::string a = mixedFolder();
    rig.file("A/z.aiff");
    files().setBaseDirectory(a, false);  // A, b, x.wav, Y.aif, z.aiff
    rig.click(BrowserRig::onName(&files(), 4));
    rig.click(BrowserRig::onName(&files(), 1), kLButton | kShift);
    EXPECT_EQ(files().getSelection(), (std::set<int>{1, 2, 3, 4}));
    EXPECT_EQ(BrowserRig::texts(files().getSelectedSamplePaths()),
              (Strings{a + "/x.wav", a + "/Y.aif", a + "/z.aiff"}));
    rig.click(BrowserRig::onName(&files(), 3), kLButton | kControl);
    rig.click(BrowserRig::onName(&files(), 0), kLButton | kControl);
    EXPECT_EQ(BrowserRig::texts(files().getSelectedSamplePaths()), (Strings{a + "/x.wav", a + "/z.aiff"}));
    EXPECT_EQ(rig.editor->getSelectedPSD().size(), 2u);
}

TEST_F(SampleBrowsers, AMissingBaseFolderEmptiesTheListsWhileTheLabelShowsIt) {
    const std::string a = mixedFolder();
    files().setBaseDirectory(a, false);
    rig.click(BrowserRig::onName(&files(), 2));
    const std::string gone = rig.dir.file("gone");
    files().setBaseDirectory(gone, false);
    EXPECT_TRUE(files().getFolderEntries().empty());
    EXPECT_TRUE(files().getFileEntries().empty());
    EXPECT_TRUE(BrowserRig::rowTexts(&files()).empty());
    EXPECT_TRUE(files().getSelection().empty());
    EXPECT_TRUE(files().getSlot(0).baseFolder.empty());
    EXPECT_TRUE(files().getSlot(0).currentFolder.empty());
    EXPECT_EQ(label(), gone);
    rig.editor->gotoParentPSD();
    EXPECT_TRUE(files().getSlot(0).currentFolder.empty());

    // A current folder that vanished lists no files and the folders of
    // the folder that held it.
    files().setBaseDirectory(a, false);
    rig.folder("A/c");
    files().changeDir("c", true);
    files().switchSlot(2, false);
    ASSERT_EQ(::rmdir((a + "/c").c_str()), 0);
    files().switchSlot(0, false);
    EXPECT_EQ(BrowserRig::rowTexts(&files()), (Strings{"A", "b"}));
    EXPECT_EQ(files().getSlot(0).currentFolder, Tool::Disk::Path_c(a + "/c"));

    // A base folder that vanished while another slot was shown: switching
    // back finds the slot empty.
    files().setBaseDirectory(a, false);
    files().switchSlot(1, false);
    ASSERT_EQ(::rename(a.c_str(), gone.c_str()), 0);
    files().switchSlot(0, false);
    EXPECT_TRUE(BrowserRig::rowTexts(&files()).empty());
    EXPECT_TRUE(files().getSlot(0).baseFolder.empty());
}

TEST_F(SampleBrowsers, AFolderOfTheFolderListBecomesTheFileListsBase) {
    const std::string a = mixedFolder();
    const std::string drums = rig.folder("Drums");
    rig.file("Drums/kick.wav");
    folders().setDirList({{a, "Mixed"}, {drums, "Drums"}});
    EXPECT_EQ(BrowserRig::rowTexts(&folders()), (Strings{"Mixed", "Drums"}));
    rig.click(BrowserRig::onName(&folders(), 1));
    EXPECT_EQ(BrowserRig::rowTexts(&files()), (Strings{"kick.wav"}));
    EXPECT_EQ(files().getSlot(0).baseFolder, Tool::Disk::Path_c(drums));
    EXPECT_EQ(folders().getSelection(), (std::set<int>{1}));
    EXPECT_TRUE(folders().getSlot(0).active);

    // The same folders in other letter case: list and selection stay.
    folders().setDirList({{upperCase(a), "MIXED"}, {upperCase(drums), "drums"}});
    EXPECT_EQ(BrowserRig::rowTexts(&folders()), (Strings{"Mixed", "Drums"}));
    EXPECT_EQ(folders().getSelection(), (std::set<int>{1}));
    // Another list is shown and forgets the selection.
    folders().setDirList({{drums, "Drums"}});
    EXPECT_EQ(BrowserRig::rowTexts(&folders()), (Strings{"Drums"}));
    EXPECT_TRUE(folders().getSelection().empty());

    // Slots: the selection comes back only while it still stands.
    folders().setDirList({{a, "Mixed"}, {drums, "Drums"}});
    rig.click(BrowserRig::onName(&folders(), 1));
    folders().switchSlot(3, false);
    EXPECT_TRUE(folders().getSelection().empty());
    folders().switchSlot(0, false);
    EXPECT_EQ(folders().getSelection(), (std::set<int>{1}));
    folders().setSlotActivity(false);
    EXPECT_TRUE(folders().getSelection().empty());
    folders().switchSlot(3, false);
    folders().switchSlot(0, false);
    EXPECT_TRUE(folders().getSelection().empty());
    folders().switchSlot(48, true);
    EXPECT_EQ(folders().getCurrentSlot(), 0);
}

// The count given to both lists is how many slots are in use (48 pads, six
// loops): the last in use shows, a switch beyond it changes nothing, even
// forced; a count outside 1..48 is brought into it.
TEST_F(SampleBrowsers, TheSlotsNumberIsTheSlotsASwitchCanShow) {
    const std::string a = rig.folder("A");
    rig.file("A/x.wav");
    struct Case {
        int count, inUse;
    };
    for (const Case c : {Case{6, 6}, Case{48, 48}, Case{1, 1}, Case{0, 1}, Case{-3, 1}, Case{100, 48}}) {
        SCOPED_TRACE(c.count);
        files().setSlotsNumber(c.count);
        folders().setSlotsNumber(c.count);
        EXPECT_EQ(files().getSlotsNumber(), c.inUse);
        EXPECT_EQ(folders().getSlotsNumber(), c.inUse);
        const unsigned last = unsigned(c.inUse - 1);
        files().switchSlot(last, false);
        folders().switchSlot(last, false);
        files().setBaseDirectory(a, false);
        ASSERT_EQ(files().getCurrentSlot(), int(last));
        ASSERT_EQ(folders().getCurrentSlot(), int(last));
        files().switchSlot(last + 1, true);
        folders().switchSlot(last + 1, true);
        EXPECT_EQ(files().getCurrentSlot(), int(last));
        EXPECT_EQ(folders().getCurrentSlot(), int(last));
        EXPECT_EQ(BrowserRig::rowTexts(&files()), (Strings{"x.wav"}));
        // A slot beyond the count reads as the shown one.
        EXPECT_EQ(files().getSlot(int(last) + 1).baseFolder, Tool::Disk::Path_c(a));
    }
}

// Layer row 2 made the browser's target (its library button), then files
// chosen in the file list: the load button and a Shift double click load
// them into layers 2, 3 and on ("Vel Zone" 0), in row order.
TEST_F(SampleBrowsers, FilesChosenInTheFileListLoadIntoTheTargetRowAndTheLayersAfterIt) {
    const std::string kit = rig.folder("Kit");
    for (const char* name : {"a snare.wav", "b snare.wav", "c snare.wav"})
        sampletest::writeWav(rig.dir.file(std::string("Kit/") + name), 2000, 1, 44100, sampletest::sine100);
    files().setBaseDirectory(kit, false);
    Vandrel_c& engine = *rig.engine;
    ASSERT_TRUE(engine.processGUICmd(VandrelCmd::SampleBrowserForLayer, 0, 2, nullptr));
    const int pad = engine.getEditIns();
    auto layerFile = [&](int layer) {
        return std::string(engine.getSampleMemory().getSampleFilename(pad, layer).getLeaf());
    };
    rig.click(BrowserRig::onName(&files(), 0));
    rig.click(BrowserRig::onName(&files(), 1), kLButton | kShift);
    engine.processGUICmd(VandrelCmd::PadBrowserToLayers, -1, 0, nullptr);
    EXPECT_EQ(layerFile(2), "a snare.wav");
    EXPECT_EQ(layerFile(3), "b snare.wav");
    EXPECT_EQ(layerFile(4), "");

    // A double click with Shift keeps the range and loads it.
    rig.click(BrowserRig::onName(&files(), 1));
    rig.driver.click(BrowserRig::onName(&files(), 2), kLButton | kShift);
    rig.driver.click(BrowserRig::onName(&files(), 2), kLButton | kShift);
    EXPECT_EQ(layerFile(2), "b snare.wav");
    EXPECT_EQ(layerFile(3), "c snare.wav");
}

TEST_F(SampleBrowsers, RowsDrawTheirPicturesAndTextsInTheListsColours) {
    const std::string a = mixedFolder();
    files().setBaseDirectory(a, false);
    rig.click(BrowserRig::onName(&files(), 3));
    rig.driver.clearDraws();
    files().setDirty(true);
    rig.driver.idle();
    struct Case {
        int row;
        bool icon;
        CColor text;
    };
    const Case cases[] = {{1, false, GUI::SampleRowLook::NameColour},
                          {2, true, GUI::SampleRowLook::NameColour},
                          {3, true, GUI::SampleRowLook::SelectedNameColour}};
    for (const Case& c : cases) {
        bool bitmap = false, iconDrawn = false, text = false;
        for (const auto* r : rig.driver.draws().recordsOf(files().getRow(c.row))) {
            if (r->op.kind == CDrawContext::DrawOp::Kind::Bitmap) {
                bitmap = true;
                iconDrawn = iconDrawn || r->op.bitmap->getWidth() == BrowserEditor::IconSide;
            }
            if (r->op.kind == CDrawContext::DrawOp::Kind::Text) {
                text = true;
                EXPECT_EQ(r->op.state.fontColor, c.text) << c.row;
            }
        }
        EXPECT_TRUE(bitmap && text) << c.row;
        EXPECT_EQ(iconDrawn, c.icon) << c.row;
    }
}

} // namespace
} // namespace browsertest
