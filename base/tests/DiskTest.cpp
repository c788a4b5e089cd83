/*
 * Checks the Tool::Disk helpers and the Disk_c file class against real files, each test in a fresh
 * temporary folder owned by the DiskTest fixture. It covers existence and the kinds of absence,
 * link following, deletion, streams, copying, home and data folders, content comparison, folder
 * trees, listings, stepping through sorted files, line reading, temporary files and the maker
 * folder. Most cases are tables run in a loop, with each failure tagged by its case. Behaviour
 * that needs a state the test process lacks runs in a forked child: one without root rights, one
 * with a file size limit, or several released at once through a pipe. Environment variables a test
 * changes are put back by EnvGuard or ScopedEnv when it ends.
 */
#include "base/Disk.h"
#include "base/Preferences_c.h"
#include "tests/support/PathPrinter.h"

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/support/WriteFaults.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Tool::Disk::Extension_c;
using Tool::Disk::Path_c;

namespace {

// Each test gets its own TempDir, so names such as "file.wav" never collide between tests. path()
// and makeFolder() resolve names inside that folder.
class DiskTest : public ::testing::Test {
protected:
    qdvtest::TempDir dir;

    // Wraps the full path inside the temporary folder as a Path_c, the type the disk functions
    // take.
    Path_c path(const std::string& name) const { return Path_c(dir.file(name)); }
    // create_directories makes every missing parent too, so "a/b" needs no "a" first. It throws on
    // failure, which fails the test.
    void makeFolder(const std::string& name) const { fs::create_directories(dir.file(name)); }
};

// Number of file descriptors this process holds open.
int openDescriptorCount() {
    // Each entry of /proc/self/fd is one open descriptor. The iterator's own descriptor is counted
    // on every call, so the difference between two counts stays exact.
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// Restores an environment variable when the test ends.
class EnvGuard {
public:
    // Copies the value at once, because the text getenv points at may change when the test itself
    // calls setenv. When the variable is unset, saved stays empty.
    explicit EnvGuard(const char* variable) : name(variable) {
        if (const char* v = std::getenv(variable))
            saved = v;
    }
    // Sets the saved text again, or removes the variable when there was none. An empty value and a
    // missing one therefore stay apart after the test.
    ~EnvGuard() {
        if (saved)
            setenv(name, saved->c_str(), 1);
        else
            unsetenv(name);
    }
    // Not copyable: two guards of one variable would each restore it.
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    // Points at the caller's text, so the name must outlive the guard; every caller passes a
    // literal.
    const char* name;
    std::optional<std::string> saved;
};

// ---------------------------------------------------------------- exists

TEST_F(DiskTest, ExistsTellsKindsOfAbsence) {
    dir.write("file.wav", "x");
    makeFolder("folder");
    // A link to a name that was never made. Because links are followed, this counts as absent
    // rather than present.
    fs::create_symlink(dir.file("nowhere"), dir.file("dangling"));
    fs::create_symlink(dir.file("file.wav"), dir.file("link"));

    // The expected codes are 1 for present (links included), 0 for absent, and -2 for a path that
    // runs through a plain file. The refused code, -1, is checked in the next test.
    const struct {
        const char* name;
        int expected;
    } cases[] = {
        {"file.wav", 1},
        {"folder", 1},
        {"link", 1},
        {"missing.wav", 0},
        {"folder/missing.wav", 0},
        {"dangling", 0},                  // links are followed
        {"file.wav/below", -2},           // a file where a folder should be
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tool::Disk::exists(path(c.name)), c.expected) << c.name;
    // An empty path counts as absent, not as an error.
    EXPECT_EQ(Tool::Disk::exists(Path_c()), 0);
}

// exists() run in a child process that has given up root rights (root is
// never refused a search). Empty when the child cannot drop them.
std::optional<std::vector<int>> existsWithoutRoot(const std::vector<Path_c>& paths) {
    // The child sends one signed byte per path through the pipe, in the order of the paths. The
    // parent reads until the child's end closes.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return std::nullopt;
    // A failed fork gives no answer. The caller turns that into a skip, not a failure.
    const pid_t child = fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        close(pipeEnds[0]);
        // Supplementary groups and the group id can only be changed while still root, so setgroups
        // and setgid come before setuid, which gives root up for good.
        const uid_t nobody = 65534;
        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
            _exit(3);
        for (const Path_c& p : paths) {
            // exists() answers in the range -2 to 1, so one signed char carries each answer whole.
            const signed char r = static_cast<signed char>(Tool::Disk::exists(p));
            // A short write ends the child with its own status. The parent then sees a failed run
            // instead of a short list.
            if (write(pipeEnds[1], &r, 1) != 1)
                _exit(4);
        }
        // _exit, not exit: the child must not run the test framework's exit handlers or flush
        // stdio buffers copied from the parent.
        _exit(0);
    }
    // The parent closes its write end, or read() would never see end of file once the child exits.
    close(pipeEnds[1]);
    std::vector<int> results;
    signed char r;
    while (read(pipeEnds[0], &r, 1) == 1)
        results.push_back(r);
    close(pipeEnds[0]);
    int status = 0;
    // Any abnormal end, or a count of answers that differs from the paths, is treated as no answer
    // at all.
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || results.size() != paths.size())
        return std::nullopt;
    return results;
}

TEST_F(DiskTest, ExistsBelowFolderWithoutSearchPermissionIsDenied) {
    makeFolder("locked");
    dir.write("locked/kick.wav", "x");
    const Path_c locked = path("locked");
    const Path_c inside = path("locked/kick.wav");
    // With no permission bits, only root can search the folder, so a name inside it cannot be
    // looked up.
    fs::permissions(dir.file("locked"), fs::perms::none);

    // Without root the lookup below the folder is refused (-1). The locked folder itself is still
    // seen (1), because its own parent is searchable.
    if (geteuid() != 0) {
        EXPECT_EQ(Tool::Disk::exists(inside), -1);
        EXPECT_EQ(Tool::Disk::exists(locked), 1);
        return;
    }

    // As root: ask from an unprivileged child. The folders above the locked
    // one (below this run's home) must be searchable for it.
    if (const char* home = std::getenv("HOME"); home && *home) {
        // Walks up from the temporary folder while the path still starts with HOME, adding search
        // permission for others at each level. The walk stops at the root, whose parent is itself.
        for (fs::path p = dir.path(); p.string().rfind(home, 0) == 0 && p != p.parent_path(); p = p.parent_path())
            fs::permissions(p, fs::perms::others_exec, fs::perm_options::add);
    }
    // The locked folder is asked too: its answer tells whether the child could reach the temporary
    // folder at all.
    const auto results = existsWithoutRoot({inside, locked});
    if (!results)
        GTEST_SKIP() << "running as root and cannot drop to an unprivileged user";
    // A child that cannot even see the locked folder would also answer -1 for the file inside for
    // another reason, so the test skips instead.
    if ((*results)[1] != 1)
        GTEST_SKIP() << "the temporary folder is not reachable for an unprivileged user";
    EXPECT_EQ((*results)[0], -1);
}

// ------------------------------------------------- isDirectory, deleteFile

TEST_F(DiskTest, IsDirectoryFollowsLinks) {
    makeFolder("folder");
    dir.write("file", "x");
    // A link to a folder counts as a folder. A plain file, a missing name and an empty path all
    // count as none.
    fs::create_directory_symlink(dir.file("folder"), dir.file("folderLink"));
    EXPECT_TRUE(Tool::Disk::isDirectory(path("folder")));
    EXPECT_TRUE(Tool::Disk::isDirectory(path("folderLink")));
    EXPECT_FALSE(Tool::Disk::isDirectory(path("file")));
    EXPECT_FALSE(Tool::Disk::isDirectory(path("missing")));
    EXPECT_FALSE(Tool::Disk::isDirectory(Path_c()));
}

// The file a write through a name replaces: the name itself, or where its
// links lead, each relative target read from its own link's folder.
TEST_F(DiskTest, FollowLinksFindsTheFileAWriteReplaces) {
    makeFolder("a/b");
    dir.write("a/b/file", "x");
    fs::create_symlink("b/file", dir.file("a/relative"));          // relative to a/
    fs::create_symlink(dir.file("a/relative"), dir.file("chain"));  // absolute, then relative
    // A dangling link still names the file a write through it would create, so following it
    // succeeds.
    fs::create_symlink("a/b/not yet", dir.file("dangling"));
    // loop1 and loop2 point at each other, and self points at itself. Following never ends, so
    // followLinks gives up and leaves ELOOP.
    fs::create_symlink("loop2", dir.file("loop1"));
    fs::create_symlink("loop1", dir.file("loop2"));
    fs::create_symlink("self", dir.file("self"));
    // When followed is false the chain could not be resolved: the target is not checked, only
    // errno.
    const struct {
        const char* name;
        bool followed;
        std::string target;
    } cases[] = {
        {"a/b/file", true, dir.file("a/b/file")},
        {"missing", true, dir.file("missing")},
        {"no folder/missing", true, dir.file("no folder/missing")},
        {"a/relative", true, dir.file("a/b/file")},
        {"chain", true, dir.file("a/b/file")},
        {"dangling", true, dir.file("a/b/not yet")},
        {"loop1", false, ""},
        {"self", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string target;
        // errno is cleared first, so an ELOOP left by an earlier case cannot pass for this one.
        errno = 0;
        EXPECT_EQ(Tool::Disk::followLinks(dir.file(c.name), target), c.followed);
        if (c.followed)
            EXPECT_EQ(target, c.target);
        else
            EXPECT_EQ(errno, ELOOP);
    }
    // A bare name's link target is taken as it stands (the current folder).
    std::string target;
    ASSERT_TRUE(Tool::Disk::followLinks("no such name here", target));
    EXPECT_EQ(target, "no such name here");
}

TEST_F(DiskTest, DeleteFileRemovesOnlyRegularFiles) {
    dir.write("file.wav", "x");
    makeFolder("folder");
    makeFolder("full");
    dir.write("full/inner.wav", "x");
    // The link leads to a regular file, yet deleteFile refuses the link itself. The file it leads
    // to keeps its content, as checked at the end.
    fs::create_symlink(dir.file("full/inner.wav"), dir.file("link"));

    const struct {
        const char* name;
        bool removed;
    } cases[] = {
        {"file.wav", true}, {"folder", false}, {"full", false}, {"link", false}, {"missing", false},
    };
    for (const auto& c : cases) {
        // symlink_status, so a link counts as existing by itself, whatever its target.
        const bool existed = fs::exists(fs::symlink_status(dir.file(c.name)));
        EXPECT_EQ(Tool::Disk::deleteFile(path(c.name)), c.removed) << c.name;
        // The name must be gone exactly when deleteFile reported removing it; every refused name
        // stays.
        EXPECT_EQ(fs::exists(fs::symlink_status(dir.file(c.name))), existed && !c.removed) << c.name;
    }
    EXPECT_EQ(dir.read("full/inner.wav"), "x");
}

// ---------------------------------------------------------------- streams

TEST_F(DiskTest, OutputStreamTruncatesAndInputStreamReadsBack) {
    dir.write("data.bin", "a long old content");
    // Both modes are checked. On this platform text mode does not translate line ends, so "\r\n"
    // comes back byte for byte either way.
    for (bool binary : {true, false}) {
        std::unique_ptr<std::ofstream> out(Tool::Disk::createOFStream(path("data.bin"), binary));
        ASSERT_TRUE(out && out->is_open());
        *out << "new\r\n";
        // Resetting destroys the stream, which flushes and closes the file before it is read back.
        out.reset();
        EXPECT_EQ(dir.read("data.bin"), "new\r\n") << "binary " << binary;

        std::unique_ptr<std::ifstream> in(Tool::Disk::createIFStream(path("data.bin"), binary));
        ASSERT_TRUE(in && in->is_open());
        std::string text((std::istreambuf_iterator<char>(*in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "new\r\n");
    }
    // A missing file still yields a stream object, only not an open one. Callers test is_open, not
    // null.
    std::unique_ptr<std::ifstream> missing(Tool::Disk::createIFStream(path("missing"), true));
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->is_open());
}

// ------------------------------------------------------------------- copy

TEST_F(DiskTest, CopyMakesAnExactNewFile) {
    // The shifted term changes the pattern every 512 bytes. For example, byte 0 is 0 and byte 512
    // is 512*37+1, which is 1 as a char. A block copied to the wrong offset would therefore
    // differ.
    std::string bytes(200000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 37 + (i >> 9));
    dir.write("source.wav", bytes);
    EXPECT_TRUE(Tool::Disk::copy(path("source.wav"), path("target.wav")));
    EXPECT_EQ(dir.read("target.wav"), bytes);
}

// copy() reports success when the target already exists but writes nothing into it.
TEST_F(DiskTest, CopyLeavesAnExistingTargetAlone) {
    dir.write("source.wav", "new content");
    dir.write("target.wav", "old");
    EXPECT_TRUE(Tool::Disk::copy(path("source.wav"), path("target.wav"))) << "the target is there";
    EXPECT_EQ(dir.read("target.wav"), "old");
}

// Runs `work` in a child process whose files may not grow beyond `limit`
// bytes, so writes fail part way; returns the child's exit code.
template <class Work>
int runWithFileSizeLimit(rlim_t limit, Work work) {
    // fork returns 0 in the child. The limit is set only there, so the test process itself keeps
    // writing freely.
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
        // The soft and the hard limit are set alike, so the child cannot raise the limit back.
        const rlimit small{limit, limit};
        // Status 3 marks a limit that could not be set, apart from the work's own 0 or 1.
        if (setrlimit(RLIMIT_FSIZE, &small) != 0)
            _exit(3);
        _exit(work() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal gives -1, never a status the work could return.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(DiskTest, FailedWritesLeaveNoPartialFiles) {
    // 100000 bytes against a 4096-byte limit, so the copy fails part way through.
    dir.write("source.wav", std::string(100000, 's'));
    EXPECT_EQ(runWithFileSizeLimit(4096, [&] {
                  // Failed, and why.
                  return !Tool::Disk::copy(path("source.wav"), path("target.wav")) && errno == EFBIG;
              }),
              0);
    EXPECT_EQ(Tool::Disk::exists(path("target.wav")), 0) << "a half copy would pass for a whole one";

    // TMPDIR points at a fresh folder of the test's own, so any temporary file left behind would
    // show in the is_empty check below.
    EnvGuard guard("TMPDIR");
    setenv("TMPDIR", dir.file("tmp").c_str(), 1);
    fs::create_directory(dir.file("tmp"));
    EXPECT_EQ(runWithFileSizeLimit(4096, [] {
                  const std::string big(100000, 'm');
                  // The six X are the part writeTemp replaces. On failure the path must come back
                  // with them unchanged.
                  Tool::Disk::Path_c p("midiXXXXXX.mid");
                  return Disk_c::writeTemp(big.data(), static_cast<int>(big.size()), p) == -1 &&
                         p == "midiXXXXXX.mid";
              }),
              0);
    EXPECT_TRUE(fs::is_empty(dir.file("tmp")));
}

TEST_F(DiskTest, CopyWithoutReadableSourceCreatesNothing) {
    makeFolder("folder");
    // Neither a missing source nor a folder as source leaves a target behind.
    for (const char* source : {"missing.wav", "folder"}) {
        EXPECT_FALSE(Tool::Disk::copy(path(source), path("target.wav"))) << source;
        EXPECT_EQ(Tool::Disk::exists(path("target.wav")), 0) << source;
    }
    // The target's missing folders are not made when the source cannot be read.
    EXPECT_FALSE(Tool::Disk::copy(path("missing.wav"), path("no/such/folder/target.wav")));
    EXPECT_FALSE(fs::exists(dir.file("no")));
    // A target that cannot be looked at (below a plain file) is no copy.
    dir.write("source.wav", "bytes");
    dir.write("plain", "a plain file");
    // errno is cleared first, so the ENOTDIR checked must come from this copy.
    errno = 0;
    EXPECT_FALSE(Tool::Disk::copy(path("source.wav"), path("plain/target.wav")));
    EXPECT_EQ(errno, ENOTDIR);
}

// Another process looking at the target while a copy is made (an instance
// starting while another copies the factory kit) finds no file or the
// whole one, never a part of it; the copy leaves no other name behind.
TEST_F(DiskTest, ACopyAppearsWholeOrNotAtAll) {
    // 8 MiB per copy, so each copy takes long enough for the polling parent to look at it many
    // times.
    const std::string bytes(8 << 20, 'k');
    dir.write("source.kit", bytes);
    constexpr int Copies = 8;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (int i = 0; i < Copies; ++i)
            Tool::Disk::copy(path("source.kit"), path("copy" + std::to_string(i) + ".kit"));
        _exit(0);
    }
    int partial = 0;
    // The parent polls each target in turn and moves on only once it has the full size. Each
    // sighting of a smaller size counts as one partial.
    for (int i = 0; i < Copies;) {
        struct stat info {};
        const std::string target = dir.file("copy" + std::to_string(i) + ".kit");
        if (::stat(target.c_str(), &info) == 0) {
            if (info.st_size != off_t(bytes.size()))
                ++partial;
            else
                ++i;
        } else if (waitpid(child, nullptr, WNOHANG) == child) {
            break;
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(partial, 0) << "times a target was seen holding part of the source";
    for (int i = 0; i < Copies; ++i)
        EXPECT_EQ(fs::file_size(dir.file("copy" + std::to_string(i) + ".kit")), bytes.size()) << i;
    // The folder must hold the source and the copies and nothing more; any name a copy worked
    // under would raise the count.
    size_t names = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        (void)entry;
        ++names;
    }
    EXPECT_EQ(names, 1u + Copies) << "no name of a copy's own is left";
}

// ---------------------------------------------------------------- home

// Without HOME (a service, "env -u HOME qdv-render"), or with one that is no
// absolute path, the account's home folder from the password database holds
// the library and the preferences, as it does for a login; never the
// current folder.
TEST_F(DiskTest, WithoutAHomeVariableTheAccountsHomeFolderIsUsed) {
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    const std::string accountHome = account->pw_dir;
    // The XDG variables are unset, so the data and config folders must come from the home folder
    // chosen.
    qdvtest::ScopedEnv noData("XDG_DATA_HOME", nullptr), noConfig("XDG_CONFIG_HOME", nullptr);
    const struct {
        const char* home;  // null: unset
        std::string expected;
    } cases[] = {
        {nullptr, accountHome}, {"", accountHome}, {"relative/home", accountHome}, {"/else/where", "/else/where"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.home ? c.home : "(unset)");
        // Restored at the end of each pass, so every case starts from the outer state.
        qdvtest::ScopedEnv home("HOME", c.home);
        EXPECT_EQ(Tool::Disk::homeFolder(), c.expected);
        EXPECT_EQ(Preferences_c::defaultFilePath(), c.expected + "/.config/Kelvara/com.kelvara.qdv.prefs");
        // The data folder is made when missing: asked only where it is
        // there already, so the account's own folders are never changed.
        const std::string data = c.expected + "/.local/share";
        if (fs::is_directory(data)) {
            EXPECT_EQ(std::string(Tool::Disk::getApplicationSupportDir().c_str()), data);
        }
    }
    // The skip comes after all checks have run and marks a run in which the data folder check
    // could not be made.
    if (!fs::is_directory(accountHome + "/.local/share"))
        GTEST_SKIP() << "the account's home holds no data folder to be found";
}

// ---------------------------------------------------------------- compare

TEST_F(DiskTest, CompareByContent) {
    std::string big(5000, 'k');  // several 1024-byte blocks and a partial one
    std::string bigLastDiffers = big;
    bigLastDiffers.back() = 'x';
    std::string bigFirstBlockDiffers = big;
    // Position 100 lies in the first block. bigLast differs in the partial last one: 5000 is 4
    // blocks of 1024 plus 904 bytes.
    bigFirstBlockDiffers[100] = 'x';
    dir.write("big", big);
    dir.write("bigCopy", big);
    dir.write("bigLast", bigLastDiffers);
    dir.write("bigFirst", bigFirstBlockDiffers);
    dir.write("abc", "abc");
    dir.write("abd", "abd");
    dir.write("abcd", "abcd");
    dir.write("empty1", "");
    dir.write("empty2", "");
    makeFolder("folder1");
    makeFolder("folder2");
    // FIFOs are no regular files, and compare is expected to answer false for them, empty or not.
    // Opening one for reading would wait for a writer.
    ASSERT_EQ(::mkfifo(dir.file("pipe1").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(dir.file("pipe2").c_str(), 0600), 0);

    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"big", "bigCopy", true},   {"big", "bigLast", false}, {"big", "bigFirst", false},
        {"abc", "abd", false},      {"abc", "abcd", false},    {"abc", "abc", true},
        {"empty1", "empty2", true}, {"abc", "missing", false}, {"missing", "abc", false},
        {"missing", "missing", false}, {"folder1", "folder2", false}, {"pipe1", "pipe2", false},
        {"pipe1", "empty1", false},
    };
    // Two missing files compare as different, not as equal empties.
    for (const auto& c : cases)
        EXPECT_EQ(Tool::Disk::compare(path(c.a), path(c.b)), c.same) << c.a << " vs " << c.b;
    // A device is no regular file, even when it reads as empty.
    EXPECT_FALSE(Tool::Disk::compare(Path_c("/dev/null"), path("empty1")));
}

// ---------------------------------------------------------- createDirTree

TEST_F(DiskTest, CreateDirTreeRefusesRootEmptyAndMissingVolumes) {
    // The checks below need /Volumes to be absent; with one present, creating below it could
    // succeed.
    if (fs::exists("/Volumes"))
        GTEST_SKIP() << "this machine has a /Volumes folder";
    // The root, an empty path, and anything at or below /Volumes are refused, and nothing is
    // created there.
    EXPECT_FALSE(Tool::Disk::createDirTree(Path_c("/")));
    EXPECT_FALSE(Tool::Disk::createDirTree(Path_c()));
    EXPECT_FALSE(Tool::Disk::createDirTree(Path_c("/Volumes/NoSuchDisk/Kits")));
    EXPECT_FALSE(Tool::Disk::createDirTree(Path_c("/Volumes")));
    EXPECT_FALSE(Tool::Disk::createDirTree(Path_c("/Volumes/")));
    EXPECT_FALSE(fs::exists("/Volumes"));
}

TEST_F(DiskTest, CreateDirTreeCreatesEveryMissingFolder) {
    makeFolder("a");
    // Doubled and trailing slashes are taken as single separators.
    const Path_c target = path("a/b//c/");
    ASSERT_TRUE(Tool::Disk::createDirTree(target));
    EXPECT_TRUE(fs::is_directory(dir.file("a/b/c")));

    // umask can only be read by setting it, so it is set to 0 and straight back.
    const mode_t mask = umask(0);
    umask(mask);
    struct stat st;
    ASSERT_EQ(stat(dir.file("a/b").c_str(), &st), 0);
    // New folders get 0775 less the umask; with a umask of 022 that is 0755.
    EXPECT_EQ(st.st_mode & 0777, 0775 & ~mask);

    EXPECT_TRUE(Tool::Disk::createDirTree(target)) << "an existing tree is fine";
}

// The reason is left in errno: a file on the way is no folder.
TEST_F(DiskTest, CreateDirTreeFailsAtAFileOrAnUnwritableFolder) {
    dir.write("file", "x");
    // Both the file itself and a path below it fail with ENOTDIR, and the file stays a file.
    for (const char* below : {"file", "file/below"}) {
        errno = 0;
        EXPECT_FALSE(Tool::Disk::createDirTree(path(below))) << below;
        EXPECT_EQ(errno, ENOTDIR) << below;
    }
    EXPECT_FALSE(fs::is_directory(dir.file("file")));

    if (geteuid() == 0)
        return;  // root creates folders in any folder
    makeFolder("readonly");
    // Read and search but no write: x cannot be made, so y is never reached and nothing is left.
    fs::permissions(dir.file("readonly"), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(Tool::Disk::createDirTree(path("readonly/x/y")));
    EXPECT_FALSE(fs::exists(dir.file("readonly/x")));
}

TEST_F(DiskTest, CreateDirTreeOfRelativePathGrowsFromTheCurrentFolder) {
    // The current folder is put back before any check, so the process leaves the temporary folder
    // whatever the result.
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    const bool created = Tool::Disk::createDirTree(Path_c("rel/sub"));
    fs::current_path(before);
    EXPECT_TRUE(created);
    EXPECT_TRUE(fs::is_directory(dir.file("rel/sub")));
    // /rel would exist had the relative path been taken from the root.
    EXPECT_FALSE(fs::exists("/rel"));
}

// ----------------------------------------------------------------- listing

class ListingTest : public DiskTest {
protected:
    // Mixes letter cases, a hidden file and a hidden folder, a folder named like a .wav file, and
    // links to a file and to a folder, so each filter of the listings shows.
    void SetUp() override {
        for (const char* name : {"b.WAV", "A.wav", "c.txt", ".hidden.wav"})
            dir.write(name, "x");
        for (const char* name : {"Zed", "alpha", ".git", "d.wav"})
            makeFolder(name);
        fs::create_symlink(dir.file("A.wav"), dir.file("link.wav"));
        fs::create_directory_symlink(dir.file("alpha"), dir.file("linkFolder"));
    }

    std::vector<Path_c> full(std::initializer_list<const char*> names) const {
        std::vector<Path_c> out;
        for (const char* n : names)
            out.push_back(path(n));
        return out;
    }
};

TEST_F(ListingTest, ListFilesWithExtFiltersByExtensionIgnoringCase) {
    // out starts with a stale entry; the listing replaces its content instead of appending.
    std::vector<Path_c> out{Path_c("stale")};
    EXPECT_TRUE(Tool::Disk::listFilesWithExt(Path_c(dir.path()), Extension_c("wav"), out, 100));
    // The hidden file, the link and the folder d.wav are all left out; b.WAV matches wav despite
    // its case.
    EXPECT_EQ(out, full({"A.wav", "b.WAV"}));

    // An empty extension list takes every plain, visible file.
    EXPECT_TRUE(Tool::Disk::listFilesWithExt(Path_c(dir.path()), Extension_c(""), out, 100));
    EXPECT_EQ(out, full({"A.wav", "b.WAV", "c.txt"}));

    // Several extensions separated by a blank, each matched ignoring case.
    EXPECT_TRUE(Tool::Disk::listFilesWithExt(Path_c(dir.path()), Extension_c("TXT aif"), out, 100));
    EXPECT_EQ(out, full({"c.txt"}));

    // The maximum cuts the list at two names.
    EXPECT_TRUE(Tool::Disk::listFilesWithExt(Path_c(dir.path()), Extension_c(""), out, 2));
    EXPECT_EQ(out.size(), 2u);
}

TEST_F(ListingTest, ListDirectoriesSkipsHiddenFoldersAndLinks) {
    std::vector<Path_c> out;
    EXPECT_TRUE(Tool::Disk::listDirectories(Path_c(dir.path()), out, 100));
    // Zed comes after alpha and d.wav although ASCII puts Z before lower case, so the order
    // ignores case. .git and the folder link are left out.
    EXPECT_EQ(out, full({"alpha", "d.wav", "Zed"}));
    // A maximum of 0 empties the list and still returns true.
    EXPECT_TRUE(Tool::Disk::listDirectories(Path_c(dir.path()), out, 0));
    EXPECT_TRUE(out.empty());
}

TEST_F(ListingTest, UnreadableFolderGivesEmptyLists) {
    std::vector<Path_c> out{Path_c("stale")};
    // A missing folder, or a file given as a folder, returns true with an emptied list.
    EXPECT_TRUE(Tool::Disk::listDirectories(path("missing"), out, 100));
    EXPECT_TRUE(out.empty());
    out.push_back(Path_c("stale"));
    EXPECT_TRUE(Tool::Disk::listFilesWithExt(path("A.wav"), Extension_c(), out, 100));
    EXPECT_TRUE(out.empty());
}

TEST_F(ListingTest, FillFileListAppendsInSystemOrderWithoutSorting) {
    std::vector<Path_c> list{Path_c("kept")};
    // Appended after the kept entry, in the order the system lists the folder, which is why the
    // names are sorted before comparing.
    Disk_c::fillFileList(list, Path_c(dir.path()), false, Extension_c("wav"), 100);
    // Hidden files count in file mode, not in folder mode.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0], "kept");
    std::vector<Path_c> names(list.begin() + 1, list.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<Path_c>{Path_c(".hidden.wav"), Path_c("A.wav"), Path_c("b.WAV")}));

    list.clear();
    // Without a filter there are 4 names: the three visible files plus the hidden one. The link to
    // A.wav is not counted.
    Disk_c::fillFileList(list, Path_c(dir.path()), false, Extension_c(), 100);
    EXPECT_EQ(list.size(), 4u);
    list.clear();
    // Folder mode gives alpha, d.wav and Zed; .git and the folder link are left out.
    Disk_c::fillFileList(list, Path_c(dir.path()), true, Extension_c("txt"), 100);
    EXPECT_EQ(list.size(), 3u) << "extensions do not filter folders";

    // Zero and negative maxima both add nothing.
    for (int maximum : {0, -1}) {
        list.clear();
        Disk_c::fillFileList(list, Path_c(dir.path()), false, Extension_c(), maximum);
        EXPECT_TRUE(list.empty());
    }
}

// ------------------------------------------------------------ file stepping

TEST_F(ListingTest, GetFirstFileAndKit) {
    Path_c out("stale");
    EXPECT_TRUE(Disk_c::getFirstFile(Path_c(dir.path()), out, Extension_c("TXT"), 208));
    EXPECT_EQ(out, path("c.txt"));
    EXPECT_TRUE(Disk_c::getFirstFile(Path_c(dir.path()), out, Extension_c("wav"), 208));
    EXPECT_EQ(out, path(".hidden.wav")) << "hidden files are listed and sort first";
    // With no matching file, false comes back and out is emptied.
    EXPECT_FALSE(Disk_c::getFirstFile(Path_c(dir.path()), out, Extension_c("aif"), 208));
    EXPECT_TRUE(out.empty());
    out = "stale";
    // An empty folder path also empties out.
    EXPECT_FALSE(Disk_c::getFirstFile(Path_c(), out, Extension_c(), 208));
    EXPECT_TRUE(out.empty());

    makeFolder("kits");
    for (const char* name : {"b.QD_V_Kit", "C.ds3", "a.wav", "d.ZE4"})
        dir.write(std::string("kits/") + name, "x");
    EXPECT_TRUE(Disk_c::getFirstKit(path("kits"), out, 208));
    // a.wav sorts before b.QD_V_Kit but is not taken, so getFirstKit filters by its own set of kit
    // extensions.
    EXPECT_EQ(out, path("kits/b.QD_V_Kit"));
}

TEST_F(DiskTest, GetNextFileStepsThroughTheSortedFolder) {
    // skip.txt sorts among the others but is filtered out by the extension.
    for (const char* name : {"c.wav", "A.wav", "b.wav", "skip.txt"})
        dir.write(name, "x");
    const Extension_c wav("wav");
    // a.WAV names no file on disk, yet it steps to b.wav as A.wav does, so the place is found
    // ignoring case. gone.wav and the ends of the list step nowhere, while the call still returns
    // true.
    const struct {
        bool forward;
        const char* current;
        const char* expected;  // empty: no neighbour
    } cases[] = {
        {true, "A.wav", "b.wav"},  {true, "b.wav", "c.wav"}, {true, "c.wav", ""},
        {false, "c.wav", "b.wav"}, {false, "A.wav", ""},     {true, "a.WAV", "b.wav"},
        {true, "gone.wav", ""},    {false, "gone.wav", ""},
    };
    for (const auto& c : cases) {
        Path_c out("stale");
        EXPECT_TRUE(Disk_c::getNextFile(c.forward, path(c.current), out, wav, 208)) << c.current;
        EXPECT_EQ(out, *c.expected ? path(c.expected) : Path_c()) << c.current << " forward " << c.forward;
    }

    Path_c out("stale");
    // An extension no file has makes the listing empty: false, and out emptied.
    EXPECT_FALSE(Disk_c::getNextFile(true, path("A.wav"), out, Extension_c("aif"), 208)) << "empty listing";
    EXPECT_TRUE(out.empty());
    // An empty current path is refused.
    EXPECT_FALSE(Disk_c::getNextFile(true, Path_c(), out, wav, 208));
}

// Names that hold characters other systems keep out of theirs (":", "?",
// "*", "|", '"', "\\"): listed, found, stepped through, copied and made as
// the file system holds them.
TEST_F(DiskTest, EveryNameLinuxAllowsIsListedAndReachedAsItIs) {
    // The folder's own name holds a colon as well.
    const std::string folder = "Set 12:30";
    const std::vector<std::string> names = {"a|b.wav", "back\\slash.wav", "say \"hi\".wav", "take*2.wav",
                                            "what?.wav"};
    makeFolder(folder);
    for (const std::string& name : names)
        dir.write(folder + "/" + name, name);
    std::vector<Path_c> listed;
    EXPECT_TRUE(Tool::Disk::listFilesWithExt(path(folder), Extension_c("wav"), listed, 100));
    std::vector<Path_c> expected;
    for (const std::string& name : names)
        expected.push_back(path(folder + "/" + name));
    // The names were chosen already in sorted order, so the listing must equal them as written.
    EXPECT_EQ(listed, expected);
    for (const Path_c& file : listed)
        EXPECT_EQ(Tool::Disk::exists(file), Tool::Disk::Exists) << file;

    Path_c step("stale");
    // Steps from the first name through all five; each step must land on the next name in the
    // list.
    ASSERT_TRUE(Disk_c::getFirstFile(path(folder), step, Extension_c("wav"), 208));
    for (size_t k = 0; k < names.size(); ++k) {
        EXPECT_EQ(step, expected[k]);
        Path_c next;
        ASSERT_TRUE(Disk_c::getNextFile(true, step, next, Extension_c("wav"), 208));
        step = next;
    }
    EXPECT_TRUE(step.empty()) << "the last name steps nowhere";

    // A folder tree whose names hold a colon, quotes, a bar, a star and a question mark.
    const Path_c made = path("Kit 12:30/\"new\"|*?");
    ASSERT_TRUE(Tool::Disk::createDirTree(made));
    EXPECT_TRUE(fs::is_directory(dir.file("Kit 12:30/\"new\"|*?")));
    Tool::Disk::copy(expected[0], made / Path_c(names[0]));
    EXPECT_EQ(dir.read("Kit 12:30/\"new\"|*?/" + names[0]), names[0]);
}

// -------------------------------------------------------- small helpers

TEST(DiskHelpers, ExtensionMatches) {
    // Only the last extension of a name counts, so x.wav.txt does not match wav and .aiff does not
    // match aif. An empty list matches any name, with or without an extension, but not an empty
    // path.
    const struct {
        const char* extensions;
        const char* path;
        bool matches;
    } cases[] = {
        {"wav aif", "/a/Kick.WAV", true}, {"wav aif", "Kick.aif", true},  {"wav aif", "Kick.aiff", false},
        {"wav", "Kick", false},           {"wav", "Kick.", false},        {"", "Kick", true},
        {"", "", false},                  {"wav", "", false},             {"wav", "x.wav.txt", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Disk_c::ExtensionMatches(Extension_c(c.extensions), Path_c(c.path)), c.matches)
            << "'" << c.extensions << "' / '" << c.path << "'";
}

// A path with a folder part of its own, or an absolute one, stays as given. Only a bare name is
// joined to the folder, with one slash whatever the folder ends in; an empty path stays empty.
TEST(DiskHelpers, MakeFullPath) {
    const struct {
        const char* folder;
        const char* path;
        const char* expected;
    } cases[] = {
        {"/Kits", "Rock.QD_V_Kit", "/Kits/Rock.QD_V_Kit"},
        {"/Kits/", "Rock.QD_V_Kit", "/Kits/Rock.QD_V_Kit"},
        {"/Kits", "Sub/Rock.QD_V_Kit", "Sub/Rock.QD_V_Kit"},
        {"/Kits", "/Other/Rock", "/Other/Rock"},
        {"", "Rock", "Rock"},
        {"/Kits", "", ""},
    };
    for (const auto& c : cases) {
        Path_c p(c.path);
        Disk_c::MakeFullPath(Path_c(c.folder), p);
        EXPECT_EQ(p, c.expected) << c.folder << " + " << c.path;
    }
    EXPECT_EQ(Disk_c::getMainDirDelimiter(), '/');
}

// ----------------------------------------------------------- Disk_c files

TEST_F(DiskTest, ReadLineStripsLineEnds) {
    // A carriage return is only stripped at the end of a line.
    dir.write("lines.txt", "abc\r\n\r\nde\nf\rg\n\n\rlast");
    Disk_c disk;
    ASSERT_TRUE(disk.open(path("lines.txt"), true, false));
    const struct {
        const char* text;
        int length;
    } expected[] = {{"abc", 3}, {"", 0}, {"de", 2}, {"f\rg", 3}, {"", 0}, {"\rlast", 5}};
    char buffer[64];
    for (const auto& e : expected) {
        ASSERT_EQ(disk.readLine(buffer, sizeof buffer), e.length) << e.text;
        EXPECT_STREQ(buffer, e.text);
    }
    // -2 at end of file, again on every call after that; -1 once the file is closed.
    EXPECT_EQ(disk.readLine(buffer, sizeof buffer), -2);
    EXPECT_EQ(disk.readLine(buffer, sizeof buffer), -2);
    EXPECT_EQ(disk.close(), 0);
    EXPECT_EQ(disk.readLine(buffer, sizeof buffer), -1);
}

TEST_F(DiskTest, ReadLineSplitsLongLinesAndRefusesTinyBuffers) {
    dir.write("long.txt", "abcdefgh\n");
    Disk_c disk;
    ASSERT_TRUE(disk.open(path("long.txt"), true, true));
    char buffer[8];
    // A buffer of 4 holds 3 characters and the terminating zero. The rest of the line comes with
    // the next call.
    EXPECT_EQ(disk.readLine(buffer, 4), 3);
    EXPECT_STREQ(buffer, "abc");
    // A one-byte buffer or a null buffer is refused with -2 and takes nothing from the line, as
    // the next call shows.
    EXPECT_EQ(disk.readLine(buffer, 1), -2);
    EXPECT_EQ(disk.readLine(nullptr, 8), -2);
    // The line end is stripped, leaving 5 characters.
    EXPECT_EQ(disk.readLine(buffer, 8), 5);
    EXPECT_STREQ(buffer, "defgh");
}

TEST_F(DiskTest, OpenRefusesEmptyAndMissingPaths) {
    Disk_c disk;
    EXPECT_FALSE(disk.open(Path_c(), true, true));
    EXPECT_FALSE(disk.open(path("missing.txt"), true, false));
    EXPECT_FALSE(disk.open(path("no/folder/x.txt"), false, false));
    EXPECT_FALSE(disk.isOpen());
    // Closing a Disk_c that never opened a file returns 0.
    EXPECT_EQ(disk.close(), 0);
}

TEST_F(DiskTest, OpenWriteCreatesOrTruncates) {
    dir.write("out.txt", "old old old");
    Disk_c disk;
    ASSERT_TRUE(disk.open(path("out.txt"), false, false));
    // getFile gives the underlying FILE*, written to here directly.
    std::fputs("new", disk.getFile());
    EXPECT_EQ(disk.close(), 0);
    EXPECT_EQ(dir.read("out.txt"), "new");

    // A file that did not exist is created, even with nothing written.
    ASSERT_TRUE(disk.open(path("fresh.bin"), false, true));
    EXPECT_EQ(disk.close(), 0);
    EXPECT_TRUE(fs::is_regular_file(dir.file("fresh.bin")));
}

TEST_F(DiskTest, OpenAgainClosesTheFirstFile) {
    dir.write("second.txt", "2\n");
    // Counted before the Disk_c exists: one more descriptor while it holds a file, none after.
    const int baseline = openDescriptorCount();
    {
        Disk_c disk;
        ASSERT_TRUE(disk.open(path("first.txt"), false, false));
        std::fputs("written before reopening", disk.getFile());
        ASSERT_TRUE(disk.open(path("second.txt"), true, false));
        // Exactly one more: the first file's descriptor was released when the second opened.
        EXPECT_EQ(openDescriptorCount(), baseline + 1);
        // The first file was closed, so its buffered text reached the disk.
        EXPECT_EQ(dir.read("first.txt"), "written before reopening");

        char buffer[16];
        EXPECT_EQ(disk.readLine(buffer, sizeof buffer), 1);
        EXPECT_STREQ(buffer, "2");

        // A failed open still closes the file held before, leaving nothing open.
        EXPECT_FALSE(disk.open(path("missing.txt"), true, false));
        EXPECT_FALSE(disk.isOpen());
        EXPECT_EQ(openDescriptorCount(), baseline);

        // Left open so the destructor has a file to close.
        ASSERT_TRUE(disk.open(path("second.txt"), true, false));
    }
    EXPECT_EQ(openDescriptorCount(), baseline) << "the destructor closes the file";
}

// ---------------------------------------------------------------- writeTemp

TEST_F(DiskTest, WriteTempCreatesAPrivateUniqueFile) {
    // TMPDIR as this test run sets it; writeTemp must place its files there.
    const std::string tmp = std::getenv("TMPDIR");
    // The data holds zero bytes, so its length comes from the array's size less the terminator,
    // not from strlen.
    static const char raw[] = "MThd\0\0\0\6 midi bytes";
    const std::string data(raw, sizeof raw - 1);
    Path_c first("midiXXXXXX.mid");
    ASSERT_EQ(Disk_c::writeTemp(data.data(), static_cast<int>(data.size()), first), static_cast<int>(data.size()));
    Path_c second("midiXXXXXX.mid");
    ASSERT_EQ(Disk_c::writeTemp(data.data(), static_cast<int>(data.size()), second), static_cast<int>(data.size()));

    for (const Path_c& p : {first, second}) {
        EXPECT_EQ(fs::path(std::string(p)).parent_path(), fs::path(tmp));
        // Each X is replaced by a letter or a digit, and the rest of the pattern is kept.
        EXPECT_TRUE(std::regex_match(std::string(p.getLeaf()), std::regex("midi[A-Za-z0-9]{6}\\.mid"))) << p;
        struct stat st;
        ASSERT_EQ(stat(p.c_str(), &st), 0);
        // Only the owner may read or write the file.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(static_cast<size_t>(st.st_size), data.size());
        EXPECT_TRUE(Tool::Disk::deleteFile(p));
    }
    // Two calls with one pattern give two different files.
    EXPECT_NE(first, second);
}

TEST_F(DiskTest, WriteTempWithoutTmpdirUsesSlashTmp) {
    EnvGuard guard("TMPDIR");
    // An empty TMPDIR counts as none.
    setenv("TMPDIR", "", 1);
    Path_c p("qdvDiskTestXXXXXX.mid");
    ASSERT_EQ(Disk_c::writeTemp("abc", 3, p), 3);
    EXPECT_EQ(p.getParent(), "/tmp");
    EXPECT_TRUE(Tool::Disk::deleteFile(p));
}

TEST_F(DiskTest, WriteTempFailureLeavesPathAndDiskAlone) {
    EnvGuard guard("TMPDIR");
    setenv("TMPDIR", dir.path().c_str(), 1);
    const struct {
        const char* pattern;
        int count;
        const char* data;
    } cases[] = {
        {"midi.mid", 3, "abc"},           // no "X" to replace
        {"midiXXXXX.mid", 3, "abc"},      // five are not enough
        {"midiXXXXXX.mid", -1, "abc"},    // negative count
        {"midiXXXXXX.mid", 3, nullptr},   // no data
        {"", 3, "abc"},
    };
    // Every failure returns -1 and leaves the pattern as it was.
    for (const auto& c : cases) {
        Path_c p(c.pattern);
        EXPECT_EQ(Disk_c::writeTemp(c.data, c.count, p), -1) << c.pattern;
        EXPECT_EQ(p, c.pattern);
    }
    // A TMPDIR that does not exist fails too. No case leaves anything in the folder.
    setenv("TMPDIR", dir.file("missing").c_str(), 1);
    Path_c p("midiXXXXXX.mid");
    EXPECT_EQ(Disk_c::writeTemp("abc", 3, p), -1);
    EXPECT_EQ(p, "midiXXXXXX.mid");
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// --------------------------------------------------- the maker's folder

TEST_F(DiskTest, PlugDirIsMakerFolderInDataHome) {
    // The missing data folder is made along with the maker folder beneath it.
    EnvGuard guard("XDG_DATA_HOME");
    setenv("XDG_DATA_HOME", dir.file("data/share").c_str(), 1);
    const Path_c plug = Disk_c::getPlugDir();
    EXPECT_EQ(plug, path("data/share/Kelvara"));
    EXPECT_TRUE(fs::is_directory(dir.file("data/share/Kelvara")));
    // A second call returns the same path.
    EXPECT_EQ(Disk_c::getPlugDir(), plug) << "an existing folder is used as it is";
}

// Processes started at once (hosts scanning plug-ins, two hosts opening
// their sessions) each make or find the maker folder, whichever of them
// makes it.
TEST_F(DiskTest, PlugDirOfProcessesStartedAtOnceIsFoundByEach) {
    EnvGuard guard("XDG_DATA_HOME");
    constexpr int Rounds = 40;
    constexpr int Processes = 8;
    int failures = 0;
    for (int round = 0; round < Rounds; ++round) {
        // Each round uses a fresh data folder, so the maker folder is missing when all children
        // start.
        const std::string data = dir.file("round" + std::to_string(round) + "/share");
        makeFolder("round" + std::to_string(round) + "/share");
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        // The children block reading this pipe. Closing the parent's write end gives them all end
        // of file at once.
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        std::vector<pid_t> children;
        for (int k = 0; k < Processes; ++k) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            // A child exits 0 only when getPlugDir gave it a path.
            if (child == 0) {
                ::close(start[1]);
                char go;
                // Every child waits until the parent lets all go at once.
                while (::read(start[0], &go, 1) < 0 && errno == EINTR) {
                }
                ::_exit(Disk_c::getPlugDir().empty() ? 1 : 0);
            }
            children.push_back(child);
        }
        ::close(start[0]);
        ::close(start[1]);
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            // Counts children that failed or ended abnormally.
            failures += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
    }
    EXPECT_EQ(failures, 0) << "processes that found no maker folder";
}

TEST_F(DiskTest, ApplicationSupportDefaultsBelowHome) {
    EnvGuard dataGuard("XDG_DATA_HOME");
    EnvGuard homeGuard("HOME");
    setenv("HOME", dir.path().c_str(), 1);
    // Both an empty and a relative XDG_DATA_HOME fall back to .local/share under HOME.
    for (const char* data : {"", "relative/share"}) {
        setenv("XDG_DATA_HOME", data, 1);
        EXPECT_EQ(Tool::Disk::getApplicationSupportDir(), path(".local/share")) << "'" << data << "'";
    }
    unsetenv("XDG_DATA_HOME");
    // With XDG_DATA_HOME unset, the maker folder is made below HOME as well.
    EXPECT_EQ(Disk_c::getPlugDir(), path(".local/share/Kelvara"));
    EXPECT_TRUE(fs::is_directory(dir.file(".local/share/Kelvara")));
}

// A maker folder that cannot be had gives the empty path and says which
// folder and why (the engine tells the user; a maker folder that cannot be
// made is noted on standard error): a file in its place, a data folder that
// cannot exist, a data folder the user may not write (in a child that gave
// up root's privileges), or no home folder.
TEST_F(DiskTest, PlugDirFailureGivesEmptyPathAndSaysWhichFolderAndWhy) {
    // The text written out when the maker folder itself cannot be made.
    static constexpr const char* Warning = "Warning: could not create Kelvara folder in Application Support!\n";
    EnvGuard guard("XDG_DATA_HOME");
    makeFolder("share");
    dir.write("share/Kelvara", "a file in the way");
    makeFolder("locked");
    // Read and search only, so no folder can be made inside.
    ASSERT_EQ(::chmod(dir.file("locked").c_str(), 0555), 0);
    // wanted is the folder asked for, unmade the one that could not be made, error its errno, and
    // noted what was written to standard error or output.
    const struct {
        const char* name;
        std::string data;
        std::string wanted;
        std::string unmade;
        int error;
        const char* noted;
    } cases[] = {
        {"a file in its place", dir.file("share"), dir.file("share/Kelvara"), dir.file("share/Kelvara"), ENOTDIR,
         Warning},
        {"a data folder that cannot exist", dir.file("share/Kelvara/below"), dir.file("share/Kelvara/below/Kelvara"),
         dir.file("share/Kelvara/below"), ENOTDIR, ""},
        {"a data folder the user may not write", dir.file("locked"), dir.file("locked/Kelvara"),
         dir.file("locked/Kelvara"), EACCES, Warning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setenv("XDG_DATA_HOME", c.data.c_str(), 1);
        // Output is captured inside the child, so the report carries what was said along with the
        // result.
        const std::string report = qdvtest::inChild(
            [] {
                testing::internal::CaptureStderr();
                testing::internal::CaptureStdout();
                Tool::Disk::FolderFailure_t failure;
                const Path_c plug = Disk_c::getPlugDir(&failure);
                const std::string said =
                    testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
                // One line holds the path in brackets, then the failure's fields and the text, so
                // a mismatch shows everything at once.
                return "[" + std::string(plug.c_str()) + "] " + failure.wanted + " | " + failure.unmade + " | " +
                       std::to_string(failure.error) + " | " + said;
            },
            true);
        EXPECT_EQ(report, "[] " + c.wanted + " | " + c.unmade + " | " + std::to_string(c.error) + " | " + c.noted);
    }
    ::chmod(dir.file("locked").c_str(), 0755);
}

// Without a home folder the folder wanted is named below "~", with no
// error number (the user is told there is no home folder). In a child of
// an account the system does not know, with HOME unset.
TEST_F(DiskTest, PlugDirWithoutAHomeFolderNamesTheFolderBelowTilde) {
    // Only root can switch to an account the system does not know.
    if (::geteuid() != 0)
        GTEST_SKIP() << "taking an account the system does not know needs root";
    const std::string report = qdvtest::inChild([] {
        ::unsetenv("HOME");
        ::unsetenv("XDG_DATA_HOME");
        // The id must belong to no account, so no home folder can be found for it.
        constexpr uid_t Unknown = 54321;
        if (::getpwuid(Unknown) != nullptr || ::setuid(Unknown) != 0)
            return std::string("no unknown account to take");
        Tool::Disk::FolderFailure_t failure;
        const Path_c plug = Disk_c::getPlugDir(&failure);
        return "[" + std::string(plug.c_str()) + "] " + failure.wanted + " | " + failure.unmade + " | " +
               std::to_string(failure.error);
    });
    // The wanted folder is named below ~, with no unmade folder and error 0.
    EXPECT_EQ(report, "[] ~/.local/share/Kelvara |  | 0");
}

} // namespace
