// New files beside their targets (NewFile_c) and the writers of base/ that
// make them (a replacement, the preferences, a copy): nothing left by a
// writer killed mid-write once the next write is made, nothing taken from a
// writer that runs or from another machine; a read-only target refused, a
// writable one keeping its permissions; an unnamed file that a crash leaves
// nowhere.
#include "base/Disk.h"
#include "base/NewFile_c.h"
#include "base/Preferences_c.h"
#include "tests/support/FileWriters.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using qdvtest::FileWriter_t;

bool replaceWith(const std::string& path, const std::string& text) {
    NewFile_c file;
    return file.open(path, 0644, NewFile_c::Permissions_t::Exact) && file.write(text.data(), text.size()) &&
           file.replace();
}

const std::vector<FileWriter_t>& baseWriters() {
    // What the copies copy: large enough to take a few blocks.
    static qdvtest::TempDir sources;
    static const std::string source = [] {
        sources.write("source", std::string(100000, 'c'));
        return sources.file("source");
    }();
    static const std::vector<FileWriter_t> writers = {
        {"a replacement", "kit", [](const std::string& path, int n) { return replaceWith(path, std::to_string(n)); }},
        {"the preferences", "com.kelvara.qdv.prefs",
         [](const std::string& path, int n) { return Preferences_c(path).setInteger("QDVMidiPad", n); }},
        {"a copy", "copy",
         [](const std::string& path, int n) {
             Tool::Disk::copy(Tool::Disk::Path_c(source), Tool::Disk::Path_c(path + std::to_string(n)));
             return std::filesystem::exists(path + std::to_string(n));
         },
         false},
    };
    return writers;
}

TEST(NewFile, AWriterKilledMidWriteLeavesNothingOnceTheNextWriteIsMade) {
    qdvtest::expectKilledWritersLeaveNothing(baseWriters());
}

TEST(NewFile, AReadOnlyTargetIsRefusedAndAWritableOneKeepsItsPermissions) {
    qdvtest::expectReadOnlyTargetsRefused(baseWriters());
}

// Only files of this machine's hidden form, of a process that has ended,
// regular files, go; their writer's own files and anything else stay.
TEST(NewFile, OnlyTheAbandonedFilesOfThisMachineGo) {
    qdvtest::TempDir dir;
    const std::string own = NewFile_c::hiddenName();  // ".qdv-<machine>-<pid>-<six>"
    const std::string machine = own.substr(0, own.find('-', std::string(".qdv-").size()) + 1);
    // A process that has ended: its id is no process's any more.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(ended, &status, 0), ended);
    const std::string gone = std::to_string(ended);
    const std::string otherMachine = machine == ".qdv-000000-" ? ".qdv-111111-" : ".qdv-000000-";
    const struct {
        std::string name;
        bool folder;
        bool removed;
    } cases[] = {
        {machine + gone + "-abc123", false, true},
        {machine + std::to_string(::getpid()) + "-abc123", false, false},  // this process runs
        {machine + "1-abc123", false, false},                              // init runs
        {otherMachine + gone + "-abc123", false, false},                   // another machine's process
        {machine + gone + "-abc12", false, false},                         // no name of ours
        {machine + gone + "-abc1234", false, false},
        {machine + gone + "-ABC123", false, false},
        {machine + "x" + gone + "-abc123", false, false},
        {".qdv-abc123", false, false},                                     // an older form: no writer named
        {"kit" + gone + "-abc123", false, false},
        {machine + gone + "-def456", true, false},                         // a folder
    };
    for (const auto& c : cases) {
        if (c.folder)
            std::filesystem::create_directory(dir.file(c.name));
        else
            dir.write(c.name, "x");
    }
    NewFile_c::clearAbandonedBeside(dir.file("Samples.cfg"));
    for (const auto& c : cases)
        EXPECT_EQ(std::filesystem::exists(dir.file(c.name)), !c.removed) << c.name;
}

// A new file has no name until it takes the target's place: a process
// that dies before leaves nothing, even without a later write; a failed
// write leaves the target and nothing else.
TEST(NewFile, AnUnnamedFileIsNowhereUntilItTakesItsPlace) {
    qdvtest::TempDir dir;
    dir.write("kit", "old");
    {
        NewFile_c file;
        ASSERT_TRUE(file.open(dir.file("kit"), 0644, NewFile_c::Permissions_t::Exact));
        ASSERT_TRUE(file.write("new", 3));
        EXPECT_EQ(qdvtest::newFilesIn(dir.path()), std::vector<std::string>{});
        // Dropped without replace: the target stays.
    }
    EXPECT_EQ(dir.read("kit"), "old");
    EXPECT_EQ(qdvtest::newFilesIn(dir.path()), std::vector<std::string>{});
    // A folder in the target's place: the rename fails, nothing is left.
    std::filesystem::create_directory(dir.file("folder"));
    dir.write("folder/inside", "x");
    for (const bool unnamed : {true, false}) {
        NewFile_c::testHooks().unnamedFiles.store(unnamed);
        NewFile_c file;
        ASSERT_TRUE(file.open(dir.file("folder"), 0644, NewFile_c::Permissions_t::Exact));
        ASSERT_TRUE(file.write("new", 3));
        EXPECT_FALSE(file.replace());
        EXPECT_EQ(errno, EISDIR);
        EXPECT_EQ(qdvtest::newFilesIn(dir.path()), std::vector<std::string>{});
    }
    NewFile_c::testHooks().unnamedFiles.store(true);
}

} // namespace
