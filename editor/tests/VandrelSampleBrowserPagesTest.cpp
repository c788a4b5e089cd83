// The product editor's two sample-browser pages on a real engine, headless:
// the lists' places, selection kinds and folders, the page buttons, the
// switch to a pad's or loop's slot (forced when shown, unforced when the
// edited pad changes), the parent and quick folders, the selected files
// handed over, commands after the window closed, and the pages held against
// their stored pictures.
#include "editor/SampleBrowser_c.h"
#include "editor/SampleDirBrowser_c.h"
#include "editor/CTouchAreaKx.h"
#include "editor/tests/PageReference.h"
#include "editor/tests/ProductEditorRig.h"
#include "engine/VandrelCmdCodes.h"
#include "engine/tests/SampleFolderList.h"
#include "platform/gui/CTextLabel.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace editortest {
namespace {

using namespace VSTGUI;
using Tool::Disk::Path_c;
namespace F = VandrelFrame;

constexpr int SampleBrowserOn = 5565, EditMode = 4500;

std::vector<std::string> leaves(const std::vector<Path_c>& paths) {
    std::vector<std::string> out;
    for (const Path_c& p : paths)
        out.push_back(std::filesystem::path(p.c_str()).filename().string());
    return out;
}

// Two user sample folders of our own, "Drums" (a.wav, b.wav, c.aif and
// the sub-folder "Sub" with d.wav) and "Other" (e.wav); a quick folder
// with q.wav.
struct BrowserRig {
    qdvtest::TempDir files;
    std::string drums = files.path() + "/Drums", other = files.path() + "/Other", quick = files.path() + "/Quick";
    ProductEditorRig rig;
    VandrelEditor_c& editor = *rig.editor;

    BrowserRig() {
        for (const std::string& f : {drums + "/Sub/d.wav", drums + "/a.wav", drums + "/b.wav", drums + "/c.aif",
                                     other + "/e.wav", quick + "/q.wav"}) {
            std::filesystem::create_directories(std::filesystem::path(f).parent_path());
            std::ofstream(f) << "not read";
        }
        enginetest::setSampleFolders(rig.engine(), {UserSamplePath_c(Path_c(drums.c_str()), "Drums"),
                                                    UserSamplePath_c(Path_c(other.c_str()), "Other")});
        EXPECT_TRUE(rig.open());
        rig.idle();
    }
    ~BrowserRig() { rig.close(); }
    Vandrel_c& engine() { return rig.engine(); }
    GUI::SampleBrowser_c& padFiles() { return *editor.getPadSampleList(); }
    GUI::SampleDirBrowser_c& padFolders() { return *editor.getPadFolderList(); }
    GUI::SampleBrowser_c& loopFiles() { return *editor.getLoopSampleList(); }
    GUI::SampleDirBrowser_c& loopFolders() { return *editor.getLoopFolderList(); }
    void command(int code, int value = 0) {
        engine().processGUICmd(code, -1, value, nullptr);
        rig.idle();
    }
};

TEST(SampleBrowserPages, ListsLabelsAndButtonsSitAtTheirPlaces) {
    BrowserRig b;
    const struct {
        const char* name;
        CView* view;
        int frame;
        CRect place;
    } lists[] = {
        {"pad files", &b.padFiles(), F::PadSampleBrowser, CRect(119, 92, 119 + 287, 92 + 481)},
        {"pad folders", &b.padFolders(), F::PadSampleBrowser, CRect(12, 92, 12 + 106, 92 + 481)},
        {"loop files", &b.loopFiles(), F::LoopSampleBrowser, CRect(115, 57, 115 + 288, 57 + 221)},
        {"loop folders", &b.loopFolders(), F::LoopSampleBrowser, CRect(5, 57, 5 + 110, 57 + 221)},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.name);
        EXPECT_EQ(l.view->getParentView(), b.rig.frame(l.frame));
        EXPECT_EQ(l.view->getViewSize(), l.place);
    }
    EXPECT_EQ(b.padFolders().getFileList(), &b.padFiles());
    EXPECT_EQ(b.loopFolders().getFileList(), &b.loopFiles());
    EXPECT_EQ(b.padFolders().getDirList().size(), 2u);
    EXPECT_TRUE(b.padFiles().isMultiSelect());
    EXPECT_FALSE(b.loopFiles().isMultiSelect());
    EXPECT_EQ(std::string(b.padFiles().getName().c_str()), "PadSampleBrowser");
    EXPECT_EQ(std::string(b.loopFiles().getName().c_str()), "LoopSampleBrowser");
    // The file types are the sample memory's.
    EXPECT_EQ(std::string(b.padFiles().getExtensions().getSource().c_str()),
              std::string(b.engine().getSampleMemory().getSupportedFileTypes().getSource().c_str()));
    // The first user folder is every slot's base.
    EXPECT_EQ(std::string(b.padFiles().getSlot(0).baseFolder.c_str()), b.drums);
    const struct {
        int frame, index, x, y, w, h;
    } buttons[] = {
        {F::PadSampleBrowser, 5555, 21, 78, 68, 15},  {F::PadSampleBrowser, 5556, 89, 78, 16, 15},
        {F::PadSampleBrowser, 5526, 116, 78, 15, 15}, {F::PadSampleBrowser, 5528, 264, 78, 39, 15},
        {F::PadSampleBrowser, 5527, 306, 78, 39, 15}, {F::PadSampleBrowser, 5529, 360, 78, 39, 15},
        {F::LoopSampleBrowser, 5557, 18, 42, 68, 14}, {F::LoopSampleBrowser, 5558, 86, 42, 16, 14},
        {F::LoopSampleBrowser, 5530, 113, 43, 13, 13}, {F::LoopSampleBrowser, 5531, 304, 43, 36, 11},
        {F::LoopSampleBrowser, 5532, 367, 43, 36, 11},
    };
    for (const auto& button : buttons) {
        SCOPED_TRACE(button.index);
        CControl* control = b.editor.getEditRecord(button.index).control;
        ASSERT_NE(dynamic_cast<CTouchAreaKx*>(control), nullptr);
        EXPECT_EQ(control->getParentView(), b.rig.frame(button.frame));
        EXPECT_EQ(control->getViewSize(), CRect(button.x, button.y, button.x + button.w, button.y + button.h));
    }
}

TEST(SampleBrowserPages, ThePadListSelectsSeveralFilesTheLoopListOne) {
    BrowserRig b;
    b.padFiles().setBaseDirectory(Path_c(b.drums.c_str()), false);
    b.loopFiles().setBaseDirectory(Path_c(b.drums.c_str()), false);
    // Row 0 is "Sub"; the files follow.
    for (GUI::SampleBrowser_c* list : {&b.padFiles(), &b.loopFiles()}) {
        list->itemClicked(1, kLButton);
        list->itemClicked(3, kLButton | kShift);
    }
    EXPECT_EQ(leaves(b.editor.getSelectedPSD()), (std::vector<std::string>{"a.wav", "b.wav", "c.aif"}));
    EXPECT_EQ(leaves(b.editor.getSelectedLSD()), std::vector<std::string>{"c.aif"});
    // Into "Sub" and back up with the parent command.
    b.padFiles().changeDir(Path_c("Sub"), true);
    EXPECT_EQ(leaves(b.padFiles().getFileEntries()), std::vector<std::string>{"d.wav"});
    b.command(VandrelCmd::PadBrowserParent);
    EXPECT_EQ(leaves(b.padFiles().getFileEntries()), (std::vector<std::string>{"a.wav", "b.wav", "c.aif"}));
}

TEST(SampleBrowserPages, ShowingPadSevenShowsItsFoldersEvenWhenItsSlotShows) {
    BrowserRig b;
    b.padFolders().switchSlot(7, false);
    b.padFiles().switchSlot(7, false);
    b.padFolders().itemClicked(1, kLButton);  // "Other"
    EXPECT_EQ(leaves(b.padFiles().getFileEntries()), std::vector<std::string>{"e.wav"});
    std::ofstream(b.other + "/f.wav") << "new";
    // An unforced switch (the edited pad changing) keeps the listing...
    b.editor.updatePadLibrarian(7, true);
    EXPECT_EQ(leaves(b.padFiles().getFileEntries()), std::vector<std::string>{"e.wav"});
    // ...showing the browser lists pad 7's folder again, its folder marked.
    b.editor.showPadSampleBrowser(7, true);
    EXPECT_EQ(leaves(b.padFiles().getFileEntries()), (std::vector<std::string>{"e.wav", "f.wav"}));
    EXPECT_EQ(b.padFolders().getSelection(), std::set<int>{1});
    EXPECT_EQ(b.padFiles().getCurrentSlot(), 7);
    // Hidden: nothing switches.
    b.editor.showPadSampleBrowser(3, false);
    EXPECT_EQ(b.padFiles().getCurrentSlot(), 7);
    // Another pad edited with the browser on: its slot shows.
    b.editor.updatePadLibrarian(3, true);
    EXPECT_EQ(b.padFiles().getCurrentSlot(), 3);
    EXPECT_EQ(b.padFolders().getCurrentSlot(), 3);
    b.editor.showLoopSampleBrowser(4, true);
    EXPECT_EQ(b.loopFiles().getCurrentSlot(), 4);
    EXPECT_EQ(b.loopFolders().getCurrentSlot(), 4);
}

// The pad lists serve the 48 pads, the loop lists the six loops: a switch
// to a slot beyond them leaves the pair where it was.
TEST(SampleBrowserPages, ThePadListsServeFortyEightPadsTheLoopListsSixLoops) {
    BrowserRig b;
    EXPECT_EQ(b.padFiles().getSlotsNumber(), 48);
    EXPECT_EQ(b.padFolders().getSlotsNumber(), 48);
    EXPECT_EQ(b.loopFiles().getSlotsNumber(), 6);
    EXPECT_EQ(b.loopFolders().getSlotsNumber(), 6);
    b.editor.showLoopSampleBrowser(5, true);
    b.editor.showLoopSampleBrowser(6, true);
    EXPECT_EQ(b.loopFiles().getCurrentSlot(), 5);
    EXPECT_EQ(b.loopFolders().getCurrentSlot(), 5);
    b.editor.showPadSampleBrowser(47, true);
    b.editor.showPadSampleBrowser(48, true);
    EXPECT_EQ(b.padFiles().getCurrentSlot(), 47);
    EXPECT_EQ(b.padFolders().getCurrentSlot(), 47);
}

TEST(SampleBrowserPages, TheQuickFolderLeavesNoFolderMarked) {
    for (bool pads : {true, false}) {
        SCOPED_TRACE(pads);
        BrowserRig b;
        GUI::SampleDirBrowser_c& folders = pads ? b.padFolders() : b.loopFolders();
        GUI::SampleBrowser_c& files = pads ? b.padFiles() : b.loopFiles();
        folders.itemClicked(0, kLButton);
        ASSERT_EQ(folders.getSelection(), std::set<int>{0});
        b.engine().quickSampleFolder() = Path_c(b.quick.c_str());
        b.command(VandrelCmd::QuickSampleFolder, pads ? 1 : 0);
        EXPECT_TRUE(folders.getSelection().empty());
        EXPECT_EQ(leaves(files.getFileEntries()), std::vector<std::string>{"q.wav"});
        EXPECT_EQ(std::string(files.getSlot(files.getCurrentSlot()).baseFolder.c_str()), b.quick);
    }
}

TEST(SampleBrowserPages, NewSampleFoldersReachBothFolderLists) {
    BrowserRig b;
    enginetest::setSampleFolders(b.engine(), {UserSamplePath_c(Path_c(b.other.c_str()), "Other")});
    b.editor.updateSamplePaths();
    EXPECT_EQ(b.padFolders().getDirList().size(), 1u);
    EXPECT_EQ(b.loopFolders().getDirList().size(), 1u);
}

TEST(SampleBrowserPages, AfterCloseTheSelectionsAreEmptyAndCommandsDoNothing) {
    BrowserRig b;
    b.padFiles().setBaseDirectory(Path_c(b.drums.c_str()), false);
    b.padFiles().itemClicked(1, kLButton);
    ASSERT_EQ(b.editor.getSelectedPSD().size(), 1u);
    b.rig.close();
    EXPECT_EQ(b.editor.getPadSampleList(), nullptr);
    EXPECT_TRUE(b.editor.getSelectedPSD().empty());
    EXPECT_TRUE(b.editor.getSelectedLSD().empty());
    for (int command : {VandrelCmd::PadBrowserParent, VandrelCmd::LoopBrowserParent, VandrelCmd::PadBrowserToLayers,
                        VandrelCmd::PadBrowserToPads, VandrelCmd::LoopBrowserToLoop})
        b.engine().processGUICmd(command, -1, 0, nullptr);
    b.engine().quickSampleFolder() = Path_c(b.quick.c_str());
    b.editor.goToQuickDir(true);
    b.editor.showPadSampleBrowser(2, true);
    b.editor.updateSamplePaths();
    EXPECT_EQ(b.engine().getGuiBusy(), 0);
    ASSERT_TRUE(b.rig.open());
    EXPECT_NE(b.editor.getPadSampleList(), nullptr);
}

// The pages with the first user folder listed. Its path label shows where
// the run's folders lie, which differs from run to run: the picture is
// taken with that part of the text put as the fixed "/Samples", so the rest
// of the path and the label's drawing are still held against the reference.
TEST(SampleBrowserPictures, TheTwoBrowserPagesMatchTheirReferences) {
    BrowserRig b;
    b.rig.set(EditMode, 0);
    const struct {
        const char* name;
        int page;
        int frame;
        GUI::SampleBrowser_c* files;
    } pages[] = {{"sample-browser-pads", 0, F::PadSampleBrowser, &b.padFiles()},
                 {"sample-browser-loop", 3, F::LoopSampleBrowser, &b.loopFiles()}};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        b.rig.set(VandrelId::EditPage, page.page);
        if (page.frame == F::PadSampleBrowser)
            b.rig.set(SampleBrowserOn, 1);
        else
            b.command(VandrelCmd::OpenLoopSampleBrowser);
        b.padFolders().itemClicked(0, kLButton);
        b.loopFolders().itemClicked(0, kLButton);
        b.rig.idle();
        EXPECT_TRUE(b.rig.shown(page.frame));
        CTextLabel* label = page.files->getPathLabel();
        ASSERT_NE(label, nullptr);
        const std::string path = label->getText();
        ASSERT_EQ(path, b.drums);
        label->setText(("/Samples" + path.substr(b.files.path().size())).c_str());
        expectPageMatchesReference(*b.editor.getFrame(), page.name);
    }
}

} // namespace
} // namespace editortest
