// The setup page's list of user sample folders in the product editor: its
// place and pictures, the engine's folders shown and a folder dropped on
// it reaching the engine and "Samples.cfg" at once; a name edit running
// while the window closes, open and close cycles, each with a fresh list;
// another instance's change of the file shown at the next idle; a name too
// long for the file's line refused; no folder shown, and none taken,
// without a library.
#include "editor/SampleBrowserSetup_c.h"
#include "base/Preferences_c.h"
#include "editor/SampleBrowser_c.h"
#include "editor/SampleDirBrowser_c.h"
#include "editor/tests/ProductEditorRig.h"
#include "engine/VandrelCmdCodes.h"
#include "platform/gui/CDragContainer.h"
#include "platform/gui/CTextEdit.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace editortest {
namespace {

using namespace VSTGUI;
namespace F = VandrelFrame;

constexpr int SetupPage = 9;

// The list on the setup frame, or null.
GUI::SampleBrowserSetup_c* folderList(ProductEditorRig& rig) {
    CModulFrameKx* setup = rig.frame(F::Setup);
    if (setup == nullptr)
        return nullptr;
    GUI::SampleBrowserSetup_c* found = nullptr;
    for (int v = 0; v < setup->getNbViews(); ++v)
        if (auto* list = dynamic_cast<GUI::SampleBrowserSetup_c*>(setup->getView(v)))
            found = list;
    return found;
}

// The path a row of the list shows.
std::string rowText(const GUI::SampleBrowserSetup_c& list, int row) {
    return list.getRow(row) ? std::string(list.getRow(row)->getDisplayString()) : std::string();
}

// What "Samples.cfg" holds now.
std::string listFileText(ProductEditorRig& rig) {
    std::ifstream in(rig.engine().getSamplesConfigPath().c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The window opened on the setup page.
bool openOnSetupPage(ProductEditorRig& rig) {
    if (!rig.open())
        return false;
    rig.set(VandrelId::EditPage, SetupPage);
    rig.idle();
    return true;
}

TEST(SetupPageFolders, TheListSitsOnTheSetupPageAndTakesDroppedFolders) {
    ProductEditorRig rig;
    ASSERT_TRUE(openOnSetupPage(rig));
    GUI::SampleBrowserSetup_c* list = folderList(rig);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getViewSize(), CRect::at(CPoint(10, 400), 459, 143));
    EXPECT_EQ(list->getTag(), 5564);
    const std::vector<UserSamplePath_c>& engineFolders = rig.engine().getUserSampleFolders();
    ASSERT_FALSE(engineFolders.empty());
    EXPECT_EQ(list->getSamplePaths(), engineFolders);
    // Rows as wide as picture 70 allows, the remove icon picture 127's size.
    const auto* row = static_cast<const GUI::SampleBrowserSetupItem_c*>(list->getRow(0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->getViewSize().left, GUI::SampleBrowserSetup_c::RowX);
    EXPECT_EQ(row->getRemoveRect().width(), 9);
    EXPECT_EQ(row->getRemoveRect().height(), 9);

    qdvtest::TempDir dir;
    const std::string drums = dir.file("My Drums");
    ASSERT_EQ(::mkdir(drums.c_str(), 0755), 0);
    const size_t before = engineFolders.size();
    CDragContainer drag;
    drag.addItem(CDragContainer::kFile, drums);
    CPoint at(20, 60);
    list->localToFrame(at);
    EXPECT_TRUE(rig.driver.drop(drag, at));
    ASSERT_EQ(rig.engine().getUserSampleFolders().size(), before + 1);
    EXPECT_EQ(rig.engine().getUserSampleFolders().back(), UserSamplePath_c(drums, "My Drums"));
    // The engine's answer rebuilt the list the editor holds.
    EXPECT_EQ(folderList(rig)->getSamplePaths(), rig.engine().getUserSampleFolders());
    // "Samples.cfg" holds the folder while the instance is still open.
    const auto listFile = [&rig] {
        std::ifstream in(rig.engine().getSamplesConfigPath().c_str(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_NE(listFile().find("\n" + drums + "|My Drums\n"), std::string::npos) << listFile();

    // The page's add button: a folder chosen in the panel is listed too.
    const std::string loops = dir.file("Loops");
    ASSERT_EQ(::mkdir(loops.c_str(), 0755), 0);
    rig.rig.responder.chooseFile(loops);
    rig.engine().processGUICmd(VandrelCmd::AddSamplePath, -1, 1, nullptr);
    ASSERT_EQ(folderList(rig)->getSamplePaths().size(), before + 2);
    EXPECT_EQ(folderList(rig)->getSamplePaths().back(), UserSamplePath_c(loops, "Loops"));
    EXPECT_EQ(rowText(*folderList(rig), int(before) + 1), loops);
    EXPECT_NE(listFile().find("\n" + loops + "|Loops\n"), std::string::npos) << listFile();
    rig.close();
}

// Folders dropped on the list or added with the page's button are listed
// and kept as the file system names them ("Kit 12:30" is that folder, not
// "Kit 1230"); one whose path no line of the list file can hold ("|", a
// line break) is refused and told in a box, and nothing is stored.
TEST(SetupPageFolders, FoldersAreKeptAsNamedAndOnesALineCannotHoldAreRefusedAndTold) {
    ProductEditorRig rig;
    ASSERT_TRUE(openOnSetupPage(rig));
    const auto fileText = [&rig] { return listFileText(rig); };
    qdvtest::TempDir dir;
    const struct Case {
        std::string leaf;
        bool dropped;  // else chosen in the add button's panel
        bool taken;
    } cases[] = {
        {"Kit 12:30", true, true},        {"say \"hi\" *?\\", false, true}, {"Pipe|Dir", true, false},
        {"Pipe|Panel", false, false},     {"Two\nLines", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leaf);
        const std::string path = dir.file(c.leaf);
        ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
        rig.rig.responder.clear();
        const std::string before = fileText();
        const std::vector<UserSamplePath_c> shown = rig.engine().getUserSampleFolders();
        if (c.dropped) {
            CDragContainer drag;
            drag.addItem(CDragContainer::kFile, path);
            CPoint at(20, 60);
            folderList(rig)->localToFrame(at);
            EXPECT_TRUE(rig.driver.drop(drag, at));
        } else {
            rig.rig.responder.chooseFile(path);
            rig.engine().processGUICmd(VandrelCmd::AddSamplePath, -1, 1, nullptr);
        }
        rig.idle();
        ASSERT_NE(folderList(rig), nullptr);
        const auto told = rig.rig.responder.messages();
        if (c.taken) {
            EXPECT_TRUE(told.empty());
            const std::vector<UserSamplePath_c>& now = folderList(rig)->getSamplePaths();
            ASSERT_EQ(now.size(), shown.size() + 1);
            EXPECT_EQ(now.back(), UserSamplePath_c(Tool::Disk::Path_c(path), c.leaf));
            EXPECT_EQ(rowText(*folderList(rig), int(shown.size())), path);
            EXPECT_EQ(fileText(), before + path + "|" + c.leaf + "\n");
        } else {
            EXPECT_EQ(fileText(), before);
            EXPECT_EQ(folderList(rig)->getSamplePaths(), shown);
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0].heading, "Kelvara QDV Error changing the sample folders");
            EXPECT_EQ(told[0].text.substr(0, told[0].text.find('\n')),
                      "A sample folder whose path holds \"|\" or a line break cannot be kept in");
        }
    }
    rig.close();
}

// A name being typed when the window closes: the edit's end reaches the
// engine, the list going away hears nothing more, and every open builds
// the list anew from the engine's folders.
TEST(SetupPageFolders, ANameEditedAsTheWindowClosesAndOpenCloseCycles) {
    ProductEditorRig rig;
    ASSERT_TRUE(openOnSetupPage(rig));
    GUI::SampleBrowserSetup_c* list = folderList(rig);
    ASSERT_NE(list, nullptr);
    CTextEdit* edit = list->getNameEdit(0);
    ASSERT_NE(edit, nullptr);
    CPoint at(edit->getViewSize().left + 5, edit->getViewSize().top + 6);
    list->localToFrame(at);
    rig.driver.click(at);
    rig.driver.type("Renamed|Kicks");
    ASSERT_TRUE(edit->isEditing());
    rig.close();
    rig.idle();
    ASSERT_FALSE(rig.engine().getUserSampleFolders().empty());
    EXPECT_EQ(std::string(rig.engine().getUserSampleFolders()[0].name), "Renamed Kicks");
    for (int round = 0; round < 5; ++round) {
        ASSERT_TRUE(openOnSetupPage(rig));
        ASSERT_NE(folderList(rig), nullptr) << round;
        EXPECT_EQ(folderList(rig)->getSamplePaths(), rig.engine().getUserSampleFolders()) << round;
        rig.close();
        rig.idle();
    }
}

// Another instance (of either plug-in, in any process) changes the list
// file while this window shows the setup page: the next idle shows the
// file's list in the setup list and both sample browsers' folder lists. A
// name being typed meanwhile is left alone until it ends; its rename is
// then made to the list as the file holds it.
TEST(SetupPageFolders, AnotherInstancesChangeShowsAtTheNextIdle) {
    ProductEditorRig rig;
    ASSERT_TRUE(openOnSetupPage(rig));
    const std::string config = rig.engine().getSamplesConfigPath().c_str();
    const auto write = [&config](const std::string& text) { std::ofstream(config, std::ios::binary) << text; };
    const auto fileText = [&config] {
        std::ifstream in(config, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    write("/s/Kicks|Kicks\n/s/Hats|Hats\n");
    rig.idle();
    const std::vector<UserSamplePath_c> two = {{Tool::Disk::Path_c("/s/Kicks"), "Kicks"},
                                               {Tool::Disk::Path_c("/s/Hats"), "Hats"}};
    ASSERT_NE(folderList(rig), nullptr);
    EXPECT_EQ(folderList(rig)->getSamplePaths(), two);
    EXPECT_EQ(rowText(*folderList(rig), 1), "/s/Hats");
    for (GUI::SampleDirBrowser_c* browser : {rig.editor->getPadFolderList(), rig.editor->getLoopFolderList()}) {
        ASSERT_NE(browser, nullptr);
        EXPECT_EQ(browser->getDirList(), two);
    }

    // A name typed while the file changes again.
    GUI::SampleBrowserSetup_c* list = folderList(rig);
    CTextEdit* edit = list->getNameEdit(1);
    ASSERT_NE(edit, nullptr);
    CPoint at(edit->getViewSize().left + 5, edit->getViewSize().top + 6);
    list->localToFrame(at);
    rig.driver.click(at);
    rig.driver.type("Cymbals");
    write("/s/Loops|Loops\n/s/Kicks|Kicks\n/s/Hats|Hats\n");
    rig.idle();
    ASSERT_TRUE(edit->isEditing());
    EXPECT_EQ(folderList(rig)->getSamplePaths(), two) << "left alone while a name is typed";
    rig.driver.keyDown(0, VKEY_RETURN);
    EXPECT_EQ(fileText(), "/s/Loops|Loops\n/s/Kicks|Kicks\n/s/Hats|Cymbals\n");
    EXPECT_EQ(folderList(rig)->getSamplePaths().size(), 3u);
    EXPECT_EQ(std::string(folderList(rig)->getSamplePaths()[2].name), "Cymbals");
    rig.close();
}

// A name typed on the setup page that would make its folder's line longer
// than the list file's lines are read with (the folder would vanish at the
// next start) is refused and told; the file and the row keep the name.
TEST(SetupPageFolders, ANameTooLongForTheListFileIsRefusedAndTheRowKeepsItsName) {
    ProductEditorRig rig;
    ASSERT_TRUE(openOnSetupPage(rig));
    const auto fileText = [&rig] { return listFileText(rig); };
    const std::string before = fileText();
    rig.rig.responder.clear();  // what the start told
    GUI::SampleBrowserSetup_c* list = folderList(rig);
    ASSERT_NE(list, nullptr);
    const UserSamplePath_c first = list->getSamplePaths().at(0);
    CTextEdit* edit = list->getNameEdit(0);
    ASSERT_NE(edit, nullptr);
    CPoint at(edit->getViewSize().left + 5, edit->getViewSize().top + 6);
    list->localToFrame(at);
    rig.driver.click(at);
    rig.driver.type(std::string(Vandrel_c::MaxSamplesConfigLine, 'n').c_str());
    rig.driver.keyDown(0, VKEY_RETURN);
    rig.idle();
    EXPECT_EQ(fileText(), before);
    const auto told = rig.rig.responder.messages();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].heading, "Kelvara QDV Error changing the sample folders");
    ASSERT_NE(folderList(rig), nullptr);
    EXPECT_EQ(folderList(rig)->getSamplePaths().at(0), first);
    EXPECT_EQ(std::string(folderList(rig)->getNameEdit(0)->getText()), std::string(first.name));
    rig.close();
}

// Without a library (its folder cannot be made below the stored data root)
// the setup page and both sample browsers show no folder; a folder dropped
// on the page or added with its button is refused and told once (as every
// failed write of the list file is), the lists stay empty, and nothing
// lands in the folder the host runs in.
TEST(SetupPageFolders, WithoutALibraryNoFolderIsShownAndAFolderAddedIsRefused) {
    qdvtest::TempDir root, here, dir;
    std::ofstream(root.file("QD V Groove Harvest")) << "a file where the library folder belongs";
    Preferences_c::shared().setText("QDVData", root.path());
    Vandrel_c::forgetProcessSampleFolders();
    char was[4096];
    ASSERT_NE(::getcwd(was, sizeof was), nullptr);
    ASSERT_EQ(::chdir(here.path().c_str()), 0);
    {
        ProductEditorRig rig;
        ASSERT_FALSE(rig.engine().hasLibrary());
        ASSERT_TRUE(openOnSetupPage(rig));
        ASSERT_NE(folderList(rig), nullptr);
        EXPECT_TRUE(folderList(rig)->getSamplePaths().empty());
        rig.rig.responder.clear();  // what the start told
        const std::string drums = dir.file("My Drums");
        ASSERT_EQ(::mkdir(drums.c_str(), 0755), 0);
        CDragContainer drag;
        drag.addItem(CDragContainer::kFile, drums);
        CPoint at(20, 60);
        folderList(rig)->localToFrame(at);
        rig.driver.drop(drag, at);
        rig.rig.responder.chooseFile(drums);
        rig.engine().processGUICmd(VandrelCmd::AddSamplePath, -1, 1, nullptr);
        rig.idle();
        EXPECT_TRUE(rig.engine().getUserSampleFolders().empty());
        ASSERT_NE(folderList(rig), nullptr);
        EXPECT_TRUE(folderList(rig)->getSamplePaths().empty());
        const auto told = rig.rig.responder.messages();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].heading, "Could not save QDV samples config file!");
        const std::string library = root.file("QD V Groove Harvest");
        EXPECT_EQ(told[0].text, library + "/Samples.cfg\nThere is no library folder to keep it in. The folder " +
                                    library + " cannot be made: Not a directory.\nThe sample folders stay as they were.");
        // Both sample browsers show no folder and list nothing.
        rig.editor->showPadSampleBrowser(0, true);
        rig.editor->showLoopSampleBrowser(0, true);
        rig.idle();
        for (GUI::SampleDirBrowser_c* folders : {rig.editor->getPadFolderList(), rig.editor->getLoopFolderList()}) {
            ASSERT_NE(folders, nullptr);
            EXPECT_TRUE(folders->getDirList().empty());
        }
        EXPECT_TRUE(rig.editor->getPadSampleList()->getFileEntries().empty());
        EXPECT_TRUE(rig.editor->getLoopSampleList()->getFileEntries().empty());
        rig.close();
    }
    Preferences_c::shared().remove("QDVData");
    Vandrel_c::forgetProcessSampleFolders();
    EXPECT_TRUE(std::filesystem::is_empty(here.path()));
    ASSERT_EQ(::chdir(was), 0);
}

} // namespace
} // namespace editortest
