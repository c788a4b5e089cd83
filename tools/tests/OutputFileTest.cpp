// Outputs written whole or not at all: a committed file takes the target's
// place with the target's permissions (through a link, the file it names),
// an output abandoned before its commit leaves the target as it was and no
// other file, a device is written directly and never replaced, and targets
// that cannot be written are refused with the system's reason.
#include "tests/support/TempDir.h"
#include "tools/host/OutputFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

using qdvhost::OutputFile;

std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

mode_t permissionsOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

bool write(const OutputFile& file, const std::string& text) {
    std::string why;
    const bool ok = qdvhost::writeWholeFile(file.writePath(), text.data(), text.size(), &why);
    EXPECT_TRUE(ok) << why;
    return ok;
}

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

TEST(OutputFile, ACommitPutsTheNewFileInPlaceWithTheTargetsPermissions) {
    qdvtest::TempDir dir;
    dir.write("old.wav", "the earlier take");
    ::chmod(dir.file("old.wav").c_str(), 0640);
    dir.write("named.wav", "the file a link names");
    ::chmod(dir.file("named.wav").c_str(), 0604);
    ASSERT_EQ(::symlink("named.wav", dir.file("link.wav").c_str()), 0);
    const struct {
        const char* what;
        const char* target;
        const char* written;  // the file that holds the new text afterwards
        mode_t permissions;
    } cases[] = {
        {"a new file", "new.wav", "new.wav", static_cast<mode_t>(0666 & ~currentUmask())},
        {"an existing file", "old.wav", "old.wav", 0640},
        {"a link", "link.wav", "named.wav", 0604},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::set<std::string> before = namesIn(dir.path());
        OutputFile file;
        std::string why;
        ASSERT_TRUE(file.open(dir.file(c.target), &why)) << why;
        EXPECT_NE(file.writePath(), dir.file(c.target));
        ASSERT_TRUE(write(file, c.what));
        ASSERT_TRUE(file.commit(&why)) << why;
        EXPECT_EQ(dir.read(c.written), c.what);
        EXPECT_EQ(permissionsOf(dir.file(c.written)), c.permissions);
        std::set<std::string> after = namesIn(dir.path());
        after.erase("new.wav");
        std::set<std::string> expected = before;
        expected.erase("new.wav");
        EXPECT_EQ(after, expected);
    }
    struct stat entry {};
    ASSERT_EQ(::lstat(dir.file("link.wav").c_str(), &entry), 0);
    EXPECT_TRUE(S_ISLNK(entry.st_mode));
}

TEST(OutputFile, AnOutputLeftWithoutCommitLeavesTheTargetAsItWas) {
    qdvtest::TempDir dir;
    dir.write("old.wav", "the earlier take");
    const std::set<std::string> before = namesIn(dir.path());
    {
        OutputFile discarded;
        std::string why;
        ASSERT_TRUE(discarded.open(dir.file("old.wav"), &why)) << why;
        ASSERT_TRUE(write(discarded, "half a take"));
        discarded.discard();
        OutputFile dropped, fresh;
        ASSERT_TRUE(dropped.open(dir.file("old.wav"), &why)) << why;
        ASSERT_TRUE(fresh.open(dir.file("new.wav"), &why)) << why;
        ASSERT_TRUE(write(dropped, "half a take"));
    }
    EXPECT_EQ(dir.read("old.wav"), "the earlier take");
    EXPECT_EQ(namesIn(dir.path()), before);
}

TEST(OutputFile, ADeviceIsWrittenDirectlyAndNeverReplaced) {
    const std::set<std::string> devices = namesIn("/dev");
    OutputFile file;
    std::string why;
    ASSERT_TRUE(file.open("/dev/null", &why)) << why;
    EXPECT_EQ(file.writePath(), "/dev/null");
    ASSERT_TRUE(write(file, "into nothing"));
    EXPECT_TRUE(file.commit(&why)) << why;
    struct stat info {};
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_EQ(namesIn("/dev"), devices);
}

TEST(OutputFile, TargetsThatCannotBeWrittenAreRefusedWithTheReason) {
    qdvtest::TempDir dir;
    dir.write("file", "");
    const struct {
        const char* what;
        std::string target;
        const char* why;
    } cases[] = {
        {"a folder", dir.path(), "it is a folder"},
        {"a missing folder", dir.file("no/out.wav"), "No such file or directory"},
        {"below a file", dir.file("file/out.wav"), "Not a directory"},
        {"no name", "", "no file name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OutputFile file;
        std::string why;
        EXPECT_FALSE(file.open(c.target, &why));
        EXPECT_EQ(why, c.why);
    }
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"file"});
}

} // namespace
