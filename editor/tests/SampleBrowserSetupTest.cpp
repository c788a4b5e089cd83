// The user sample folders headless: the text form of an entry as a table,
// names typed into the setup list's edits, folders dropped on the list and
// on its rows (the list growing under a row's own drop), the remove icon,
// and every change reaching the engine and both folder lists.
#include "editor/tests/SampleBrowserTestSupport.h"

#include "engine/tests/SampleFolderList.h"
#include "platform/gui/CTextEdit.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

namespace browsertest {
namespace {

using Strings = std::vector<std::string>;
using Tool::Disk::Path_c;

// Entries are stored as one line, the path and the name joined by '|'. An empty or blank part is
// written as a single blank. Reading a line back takes exactly two non-empty pieces and ignores
// empty ones, so "|/A|Drums|" is taken but "/A|Drums|X" and "/A|" are not.
TEST(UserSampleFolderText, EntriesStoreAsOneLineAndRestoreOnlyFromTwoPieces) {
    struct Store {
        const char* path;
        const char* name;
        const char* line;
        bool readsBack = true;  // a blank path is stored but never read back
    };
    const Store stores[] = {
        {"/A", "", "/A| "},
        {"/A", "   ", "/A| "},
        {"/A", "  Drums  ", "/A|Drums"},
        {"", "Drums", " |Drums", false},
        // A name cannot carry the separator or a line end: blanks instead.
        {"/A", "Kick|Snare", "/A|Kick Snare"},
        {"/A", "Kick\nSnare\r", "/A|Kick Snare"},
        {"/A", "|", "/A| "},
    };
    for (const Store& s : stores) {
        // The name is trimmed before storing. For example, "  Drums  " becomes "Drums", and
        // "Kick\nSnare\r" becomes "Kick Snare " with blanks, then "Kick Snare" once trimmed.
        const UserSamplePath_c entry(Path_c(s.path), s.name);
        EXPECT_EQ(std::string(entry.store()), s.line) << s.name;
        UserSamplePath_c back;
        // A fresh entry is read back so that the round trip can be checked. Only the blank-path
        // case may fail here.
        ASSERT_EQ(back.restore(entry.store()), s.readsBack) << s.line;
        if (s.readsBack) {
            EXPECT_EQ(back.store(), entry.store()) << s.line;
        }
    }
    struct Restore {
        const char* line;
        bool taken;
        const char* path;
        const char* name;
    };
    const Restore restores[] = {
        {"/A| ", true, "/A", ""},
        {"/A|  Drums ", true, "/A", "Drums"},
        {"/A||Drums", true, "/A", "Drums"},
        {"|/A|Drums|", true, "/A", "Drums"},
        {"/A|Drums\r", true, "/A", "Drums"},
        {"/A|Drums|X", false, "", ""},
        {"/A|", false, "", ""},
        {"", false, "", ""},
        {"||", false, "", ""},
    };
    for (const Restore& r : restores) {
        // The entry starts as "/old"/"old" so the refused cases can show what a failed read does:
        // it clears both fields to empty instead of keeping the old values.
        UserSamplePath_c entry(Path_c("/old"), "old");
        EXPECT_EQ(entry.restore(r.line), r.taken) << r.line;
        EXPECT_EQ(std::string(entry.path), r.path) << r.line;
        EXPECT_EQ(std::string(entry.name), r.name) << r.line;
    }
}

// Each test gets a browser rig whose engine and editor hold the setup list together with the pad
// and loop folder browsers.
class SetupList : public testing::Test {
protected:
    BrowserRig rig;
    GUI::SampleBrowserSetup_c& setup() { return *rig.editor->setup; }
    // The folders as path and name texts.
    static std::vector<std::pair<std::string, std::string>> listed(const std::vector<UserSamplePath_c>& list) {
        std::vector<std::pair<std::string, std::string>> out;
        for (const UserSamplePath_c& f : list)
            out.emplace_back(f.path, f.name);
        return out;
    }
    // The engine's list, and every view's, are the same.
    void expectEverywhere(const std::vector<std::pair<std::string, std::string>>& expected) {
        EXPECT_EQ(listed(rig.engine->getUserSampleFolders()), expected);
        EXPECT_EQ(listed(setup().getSamplePaths()), expected);
        EXPECT_EQ(listed(rig.editor->padFolders->getDirList()), expected);
        EXPECT_EQ(listed(rig.editor->loopFolders->getDirList()), expected);
        Strings paths, names;
        for (const auto& [path, name] : expected) {
            paths.push_back(path);
            names.push_back(name);
        }
        EXPECT_EQ(BrowserRig::rowTexts(&setup()), paths);
        EXPECT_EQ(BrowserRig::rowTexts(rig.editor->padFolders), names);
        // There can be more name edits than folders. Each edit past the list must be disabled for
        // the mouse and hold no text.
        for (int i = 0; i < setup().getNameEditCount(); ++i) {
            const bool used = size_t(i) < expected.size();
            EXPECT_EQ(setup().getNameEdit(i)->getMouseEnabled(), used) << i;
            EXPECT_EQ(std::string(setup().getNameEdit(i)->getText()), used ? expected[size_t(i)].second : "") << i;
        }
    }
    void start(const std::vector<UserSamplePath_c>& folders) {
        // The folders are set on the engine alone, so the checks below also prove that the change
        // reaches every view.
        enginetest::setSampleFolders(*rig.engine, folders);
        expectEverywhere(listed(folders));
    }
    static void fill(CDragContainer& drag, const std::vector<std::pair<long, std::string>>& items) {
        for (const auto& [type, data] : items)
            drag.addItem(type, data);
    }
    // The middle of a row's remove icon, or a point of its path.
    CPoint onRemove(int row) {
        // The remove rectangle is in the row's own coordinates, and onFrame turns its middle into
        // a window point.
        const CRect& r = static_cast<GUI::SampleBrowserSetupItem_c*>(setup().getRow(row))->getRemoveRect();
        return BrowserRig::onFrame(&setup(), CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }
};

TEST_F(SetupList, ShowsTheEnginesFoldersWithANameEditOnEachRow) {
    const std::string a = rig.folder("A"), b = rig.folder("B");
    start({{a, "First"}, {b, "Second"}});
    // Row 1's edit lies 13 below row 0's, inside the row, and the row starts at the list's RowX.
    EXPECT_EQ(setup().getNameEdit(1)->getViewSize(), CRect(4, 13, 75, 26));
    EXPECT_EQ(setup().getRow(1)->getViewSize().left, GUI::SampleBrowserSetup_c::RowX);
    // A shorter list empties the rows it does not need and keeps them.
    const GUI::BrowserItem_i* second = setup().getRow(1);
    start({{b, "Second"}});
    EXPECT_EQ(setup().getRow(1), second);
    // A row the shorter list does not need is kept as the same object. Its mouseable area of
    // (-1,-1,-1,-1) means it takes no clicks.
    EXPECT_EQ(setup().getRow(1)->getMouseableArea(), CRect(-1, -1, -1, -1));
}

TEST_F(SetupList, ATypedNameRenamesItsFolderWithBlanksForTheSeparator) {
    const std::string a = rig.folder("A"), b = rig.folder("B");
    start({{a, "First"}, {b, "Second"}});
    const CRect edit = setup().getNameEdit(1)->getViewSize();
    // The click lands 5 right and 6 down from the edit's corner, which starts editing that row's
    // name.
    rig.click(BrowserRig::onFrame(&setup(), CPoint(edit.left + 5, edit.top + 6)));
    rig.driver.type("  Kick|Snare ");
    // Return commits the text. It is then trimmed and the '|' becomes a blank, giving "Kick
    // Snare".
    rig.driver.keyDown(0, VKEY_RETURN);
    expectEverywhere({{a, "First"}, {b, "Kick Snare"}});
    const UserSamplePath_c& renamed = rig.engine->getUserSampleFolders()[1];
    EXPECT_EQ(std::string(renamed.store()), b + "|Kick Snare");
    UserSamplePath_c back;
    ASSERT_TRUE(back.restore(renamed.store()));
    EXPECT_EQ(back, renamed);
    // The list file holds it at once, as the next start reads it.
    std::ifstream in(rig.engine->getSamplesConfigPath().c_str(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The list file is parsed as the next start would read it, to show the rename was saved at
    // once.
    const std::vector<UserSamplePath_c> read = UserSamplePath_c::readList(text.data(), text.size(), 4096);
    EXPECT_EQ(listed(read), listed(rig.engine->getUserSampleFolders()));
}

TEST_F(SetupList, DroppedFoldersAreAddedInDropOrderFilesAndOtherItemsAreNot) {
    const std::string a = rig.folder("A"), drums = rig.folder("Drums"), loops = rig.folder("Loops");
    const std::string file = rig.file("kick.wav");
    const std::string broken = rig.folder("two\nlines");
    start({{a, "A"}});
    CDragContainer drag;
    // Of these six items, only the existing folders given as files are added: Drums and the second
    // Loops. The file, the text item, the folder with a line end in its name and the missing path
    // are all skipped.
    fill(drag, {{CDragContainer::kFile, drums},
                                  {CDragContainer::kFile, file},
                                  {CDragContainer::kText, loops},
                                  {CDragContainer::kFile, broken},
                                  {CDragContainer::kFile, rig.dir.file("gone")},
                                  {CDragContainer::kFile, loops}});
    // Below the rows: the list's own drop.
    EXPECT_TRUE(rig.driver.drop(drag, BrowserRig::onFrame(&setup(), CPoint(200, 120))));
    // Each name added is the leaf of its folder.
    expectEverywhere({{a, "A"}, {drums, "Drums"}, {loops, "Loops"}});
    // A folder already listed is added again.
    CDragContainer again;
    fill(again, {{CDragContainer::kFile, a}});
    EXPECT_TRUE(rig.driver.drop(again, BrowserRig::onFrame(&setup(), CPoint(200, 120))));
    // The list had three folders; a repeated drop of A makes four, so duplicates are not filtered.
    EXPECT_EQ(rig.engine->getUserSampleFolders().size(), 4u);
}

TEST_F(SetupList, AFolderDroppedOnARowGrowsTheListAndKeepsTheRowsAndEdits) {
    const std::string a = rig.folder("A");
    start({{a, "A"}});
    // More folders than the list has rows, dropped on row 0's path.
    const int before = setup().getRowCount();
    std::vector<std::pair<std::string, std::string>> expected{{a, "A"}};
    CDragContainer drag;
    for (int i = 0; i < before; ++i) {
        const std::string name = "F" + std::to_string(i);
        drag.addItem(CDragContainer::kFile, rig.folder(name));
        expected.emplace_back(rig.dir.file(name), name);
    }
    const GUI::BrowserItem_i* row = setup().getRow(0);
    const CTextEdit* edit = setup().getNameEdit(0);
    // This drop lands on row 0's name, so it is the row's own drop rather than the list's.
    EXPECT_TRUE(rig.driver.drop(drag, BrowserRig::onName(&setup(), 0)));
    expectEverywhere(expected);
    // The list grows by adding rows. The first row and its edit stay the same objects.
    EXPECT_EQ(setup().getRow(0), row);
    EXPECT_EQ(setup().getNameEdit(0), edit);
    EXPECT_EQ(setup().getRowCount(), before + 1);
    EXPECT_EQ(setup().getNameEditCount(), before + 1);
    // One idle runs after the growth, over the grown rows.
    rig.driver.idle();
}

TEST_F(SetupList, TheRemoveIconRemovesAFolderEverywhereAClickElsewhereOnlySelects) {
    const std::string a = rig.folder("A"), b = rig.folder("B"), c = rig.folder("C");
    start({{a, "A"}, {b, "B"}, {c, "C"}});
    // A click on a name only selects the row and changes no list.
    rig.click(BrowserRig::onName(&setup(), 1));
    EXPECT_EQ(setup().getSelection(), (std::set<int>{1}));
    expectEverywhere({{a, "A"}, {b, "B"}, {c, "C"}});
    rig.click(onRemove(1));
    expectEverywhere({{a, "A"}, {c, "C"}});
    // Removing a row clears the selection.
    EXPECT_TRUE(setup().getSelection().empty());
    // After the first removal C has moved up to row 1, so these two clicks remove C and then A.
    rig.click(onRemove(1));
    rig.click(onRemove(0));
    expectEverywhere({});
}

TEST_F(SetupList, WithoutAnEngineAChangeStaysInTheList) {
    const std::string a = rig.folder("A"), b = rig.folder("B");
    start({{a, "A"}});
    // A list outside the editor's window has no engine.
    auto* loose = new GUI::SampleBrowserSetup_c(0, 0, 459, 143, nullptr, nullptr, nullptr, 1);
    loose->setSamplePaths({{a, "A"}});
    CDragContainer drag;
    fill(drag, {{CDragContainer::kFile, b}});
    // The drop is handed straight to the list instead of going through the driver, because this
    // list is not in the window.
    loose->handleOnDrop(&drag);
    EXPECT_EQ(listed(loose->getSamplePaths()), (std::vector<std::pair<std::string, std::string>>{{a, "A"}, {b, "B"}}));
    EXPECT_EQ(BrowserRig::rowTexts(loose), (Strings{a, b}));
    EXPECT_EQ(listed(rig.engine->getUserSampleFolders()), (std::vector<std::pair<std::string, std::string>>{{a, "A"}}));
    // The list was made with new and is released through its reference count.
    loose->forget();
}

} // namespace
} // namespace browsertest
