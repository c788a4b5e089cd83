/*
 * Tests FileList_c, which lists the regular files or the sub-folders of one folder, keeps those
 * whose extension matches, keeps at most a maximum count, and sorts them with FLSortLessthan.
 * refreshFromDir lists a folder. refresh takes the path of a file or folder, lists the folder it
 * lies in, and returns the entry's index or a negative code. getFilename and getFilenameDisplay
 * read entries back by index, with fallbacks for an index out of range. create sets the extension,
 * the maximum and the pseudo entry for later refreshes; a list never created uses the default
 * maximum and every extension.
 */
#include "base/FileList_c.h"
#include "tests/support/PathPrinter.h"

#include "base/Disk.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Tool::Disk::Extension_c;
using Tool::Disk::Path_c;

namespace {

// Turns the entries into std::string so that gtest can compare them with a plain list of names.
std::vector<std::string> texts(const std::vector<Path_c>& paths) { return {paths.begin(), paths.end()}; }

// Both texts are lower-cased and their bytes compared as signed char, with no numeric ordering. So
// "A" and "a" are equal both ways, and '_' (0x5F) and '[' (0x5B) sort before 'a' (0x61). "Kick 10"
// sorts before "kick 9" because '1' is less than '9'.
TEST(FLSortLessthan, OrdersLowerCasedSignedBytes) {
    const struct {
        const char* a;
        const char* b;
        bool less;
    } cases[] = {
        {"a", "B", true},       {"B", "a", false},          {"ab", "abc", true},   {"abc", "ab", false},
        {"a", "a", false},      {"A", "a", false},          {"a", "A", false},     {"", "a", true},
        {"\xe9t\xe9", "a", true},  // bytes 0x80 to 0xFF order before all ASCII
        {"z", "\x80", false},   {"Kick 10", "kick 9", true}, {"_a", "a", true},    {"[", "a", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FLSortLessthan(Path_c(c.a), Path_c(c.b)), c.less) << "'" << c.a << "' < '" << c.b << "'";
}

// Each test gets a fresh temporary folder and a list that has not been created.
class FileListTest : public ::testing::Test {
protected:
    qdvtest::TempDir dir;
    FileList_c list;

    Path_c folder() const { return Path_c(dir.path()); }
    // Writes each named file with one byte of content, enough for it to be listed.
    void files(std::initializer_list<const char*> names) const {
        for (const char* n : names)
            dir.write(n, "x");
    }
};

TEST_F(FileListTest, ListsMatchingFilesSorted) {
    files({"b.WAV", "A.wav", "c.txt"});
    fs::create_directory(dir.file("sub.wav"));
    fs::create_symlink(dir.file("A.wav"), dir.file("link.wav"));

    list.create(Extension_c("wav"), FileList_c::DefaultMaximum, false);
    list.refreshFromDir(folder(), false);
    EXPECT_EQ(texts(list.getEntries()), (std::vector<std::string>{"A.wav", "b.WAV"}));
    EXPECT_EQ(list.getFolder(), folder());

    list.create(Extension_c(), FileList_c::DefaultMaximum, false);
    list.refreshFromDir(folder(), false);
    EXPECT_EQ(texts(list.getEntries()), (std::vector<std::string>{"A.wav", "b.WAV", "c.txt"}));

    list.refreshFromDir(folder(), true);
    EXPECT_EQ(texts(list.getEntries()), (std::vector<std::string>{"sub.wav"}));
}

// Because 97 and 300 share no factor, (i * 97) % 300 gives each number from 0 to 299 once, so all
// 300 names are distinct. The expected 208 are the first ones the directory iterator yields,
// sorted afterwards, not the first 208 in sorted order.
TEST_F(FileListTest, DefaultMaximumKeepsTheFirst208ThenSorts) {
    for (int i = 0; i < 300; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%s%03d.wav", (i % 2) ? "Kick" : "kick", (i * 97) % 300);
        dir.write(name, "x");
    }
    // The files the system hands out first are the ones kept.
    std::vector<std::string> expected;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (expected.size() < 208)
            expected.push_back(e.path().filename().string());
    std::sort(expected.begin(), expected.end(),
              [](const std::string& a, const std::string& b) { return FLSortLessthan(Path_c(a), Path_c(b)); });

    list.refreshFromDir(folder(), false);  // never created: default maximum, every extension
    ASSERT_EQ(list.size(), 208u);
    EXPECT_EQ(texts(list.getEntries()), expected);
    EXPECT_TRUE(std::is_sorted(list.getEntries().begin(), list.getEntries().end(), FLSortLessthan));
}

// With a maximum of 4 and the pseudo entry on, "Layer" takes one of the 4 places beside 3 files.
// It is sorted in among them, not kept at the front or the end.
TEST_F(FileListTest, PseudoEntryTakesOnePlaceAndSortsIn) {
    files({"A.wav", "M.wav", "Z.wav", "B.wav", "C.wav"});
    list.create(Extension_c("wav"), 4, true);
    list.refreshFromDir(folder(), false);
    ASSERT_EQ(list.size(), 4u);
    const auto& entries = list.getEntries();
    EXPECT_EQ(std::count(entries.begin(), entries.end(), Path_c("Layer")), 1);
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(), FLSortLessthan));
}

// An empty folder path keeps both the entries and the folder. A folder that does not exist empties
// the list.
TEST_F(FileListTest, EmptyFolderTextLeavesTheList) {
    files({"A.wav", "B.wav"});
    list.refreshFromDir(folder(), false);
    list.refreshFromDir(Path_c(), false);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(list.getFolder(), folder());

    list.refreshFromDir(Path_c(dir.file("missing")), false);
    EXPECT_TRUE(list.empty());
}

// The sorted order is a.wav, b.loop.wav, c.wav. With true, the entry is joined to the folder. The
// display name drops only the last extension, so "b.loop" keeps its inner dot. An index past the
// end, 0xffffffff included, gives "empty", and the display form returns a reference to the shared
// EmptyString.
TEST_F(FileListTest, GetFilenameAndDisplay) {
    files({"c.wav", "a.wav", "b.loop.wav"});
    list.refreshFromDir(folder(), false);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.getFilename(0, false), "a.wav");
    EXPECT_EQ(list.getFilename(1, true), Path_c(dir.file("b.loop.wav")));
    EXPECT_EQ(list.getFilenameDisplay(1), "b.loop");
    EXPECT_EQ(list.getFilename(5, true), "empty");
    EXPECT_EQ(list.getFilename(5, false), "empty");
    EXPECT_EQ(&list.getFilenameDisplay(5), &Kel::String_c::EmptyString);
    EXPECT_EQ(list.getFilenameDisplay(5), "");
    EXPECT_EQ(list.getFilename(0xffffffffu, false), "empty");
}

// A list never refreshed has no folder, and asking it for an entry still gives "empty" rather than
// failing.
TEST_F(FileListTest, GetFilenameOfAListWithoutFolder) {
    FileList_c fresh;
    EXPECT_EQ(fresh.getFilename(0, true), "empty");
    EXPECT_TRUE(fresh.getFolder().empty());
}

// refresh lists the path's parent folder and returns the index of the matching entry, ignoring
// case; the file itself need not exist. It returns -3 when nothing listed matches and -4 for an
// empty path.
TEST_F(FileListTest, RefreshFindsTheIndexIgnoringCase) {
    fs::create_directory(dir.file("Kits"));
    for (const char* name : {"Kits/A.QD_V_Kit", "Kits/B.QD_V_Kit", "Kits/skip.txt"})
        dir.write(name, "x");
    list.create(Extension_c("QD_V_Kit"), FileList_c::DefaultMaximum, false);

    const struct {
        std::string path;
        int expected;
    } cases[] = {
        {dir.file("Kits/b.QD_V_Kit"), 1},   // need not exist itself
        {dir.file("Kits/A.QD_V_Kit"), 0},
        {dir.file("Kits/skip.txt"), -3},    // not in the filtered list
        {dir.file("Kits/C.QD_V_Kit"), -3},
        {dir.file("Kits"), -3},             // a folder is listed itself
        {dir.file("Gone/A.QD_V_Kit"), -3},
        {"", -4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(list.refresh(Path_c(c.path), false), c.expected) << c.path;

    // After a match, the list holds the parent folder with its two kits; skip.txt is filtered out.
    EXPECT_EQ(list.refresh(Path_c(dir.file("Kits/B.QD_V_Kit")), false), 1);
    EXPECT_EQ(list.getFolder(), Path_c(dir.file("Kits")));
    EXPECT_EQ(list.size(), 2u);

    // A folder path lists that folder.
    EXPECT_EQ(list.refresh(Path_c(dir.file("Kits")), false), -3);
    EXPECT_EQ(list.getFolder(), Path_c(dir.file("Kits")));
    EXPECT_EQ(list.size(), 2u);

    // Folder mode finds a sub-folder by name.
    EXPECT_EQ(list.refresh(Path_c(dir.file("kits")), true), 0);
}

} // namespace
