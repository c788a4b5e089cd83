// Outputs written whole or not at all: a committed file takes the target's
// place with the target's permissions (through links, the file they lead
// to, made when it is not there yet), an output abandoned before its
// commit leaves the target as it was and no other file (nor has one while
// it is written), a device is
// written directly and never replaced, and targets that cannot be written
// are refused with the system's reason, and the folder named when it is
// the folder that takes no new file.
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
    // Links that lead to no file yet: a write goes through them, as a
    // shell's does, and makes the file they lead to.
    ASSERT_EQ(::mkdir(dir.file("takes").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("takes/made.wav", dir.file("dangling.wav").c_str()), 0);
    ASSERT_EQ(::symlink("../dangling.wav", dir.file("takes/chain.wav").c_str()), 0);
    const mode_t fresh = 0666 & ~currentUmask();
    const struct {
        const char* what;
        const char* target;
        const char* written;  // the file that holds the new text afterwards
        mode_t permissions;
    } cases[] = {
        {"a new file", "new.wav", "new.wav", fresh},
        {"an existing file", "old.wav", "old.wav", 0640},
        {"a link", "link.wav", "named.wav", 0604},
        {"a link to no file yet", "dangling.wav", "takes/made.wav", fresh},
        {"a link to that link", "takes/chain.wav", "takes/made.wav", fresh},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(dir.file("takes/made.wav").c_str());
        OutputFile file;
        std::string why;
        ASSERT_TRUE(file.open(dir.file(c.target), &why)) << why;
        EXPECT_NE(file.writePath(), dir.file(c.target));
        ASSERT_TRUE(write(file, c.what));
        ASSERT_TRUE(file.commit(&why)) << why;
        EXPECT_EQ(dir.read(c.written), c.what);
        EXPECT_EQ(permissionsOf(dir.file(c.written)), c.permissions);
        // Nothing else is left in either folder.
        std::set<std::string> names = namesIn(dir.path());
        names.erase("new.wav");
        EXPECT_EQ(names, (std::set<std::string>{"dangling.wav", "link.wav", "named.wav", "old.wav", "takes"}));
        names = namesIn(dir.file("takes"));
        names.erase("made.wav");
        EXPECT_EQ(names, std::set<std::string>{"chain.wav"});
    }
    for (const char* link : {"link.wav", "dangling.wav", "takes/chain.wav"}) {
        struct stat entry {};
        ASSERT_EQ(::lstat(dir.file(link).c_str(), &entry), 0);
        EXPECT_TRUE(S_ISLNK(entry.st_mode)) << link;
    }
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
        // While they are written the new files have no name: a writer
        // killed now leaves nothing.
        EXPECT_EQ(namesIn(dir.path()), before);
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
    ASSERT_EQ(::symlink("loop.wav", dir.file("loop.wav").c_str()), 0);
    // A folder that takes no new file is named: the kernel's own takes no
    // file of anyone's, root's included (read-only where it is mounted so).
    std::string locked;
    {
        OutputFile file;
        ASSERT_FALSE(file.open("/sys/qdv-out.wav", &locked));
    }
    const struct {
        const char* what;
        std::string target;
        std::string why;
    } cases[] = {
        {"a folder", dir.path(), "it is a folder"},
        {"a missing folder", dir.file("no/out.wav"),
         "no new file can be made in the folder " + dir.file("no") + ": No such file or directory"},
        {"below a file", dir.file("file/out.wav"), "Not a directory"},
        {"a link to itself", dir.file("loop.wav"), "Too many levels of symbolic links"},
        {"no name", "", "no file name"},
    };
    EXPECT_EQ(locked.rfind("no new file can be made in the folder /sys: ", 0), 0u) << locked;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OutputFile file;
        std::string why;
        EXPECT_FALSE(file.open(c.target, &why));
        EXPECT_EQ(why, c.why);
    }
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"file", "loop.wav"}));
}

} // namespace
