// The cache saver: a library closed with dlclose writes the list of its last
// pad engine to the cache it read, and an empty list leaves the old file; a
// write that fails then leaves the file as it was and is told.
#include "library/SearchEngine.h"
#include "tests/support/TempDir.h"
#include "tests/support/WriteFaults.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Run = void (*)(const char* cache, const char* const* names, int count, int keepRead);

// The module loaded, run once and closed again; false when it did not go.
bool runAndClose(const std::string& cache, const std::vector<const char*>& names, bool keepRead) {
    void* module = ::dlopen(QDV_SAVER_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        ADD_FAILURE() << ::dlerror();
        return false;
    }
    const auto run = reinterpret_cast<Run>(::dlsym(module, "qdvSaverRun"));
    if (run == nullptr) {
        ADD_FAILURE() << "no entry";
        return false;
    }
    run(cache.c_str(), names.data(), static_cast<int>(names.size()), keepRead ? 1 : 0);
    ::dlclose(module);
    return ::dlopen(QDV_SAVER_MODULE, RTLD_NOW | RTLD_NOLOAD) == nullptr;
}

// The module loaded, run once and closed again, in a child process (which
// reports instead of failing): what it wrote on standard error meanwhile,
// or what went wrong.
std::string toldAtClose(const std::string& cache, const std::vector<const char*>& names) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return "no pipe";
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(pipe[1], STDERR_FILENO);
    ::close(pipe[1]);
    std::string trouble;
    void* module = ::dlopen(QDV_SAVER_MODULE, RTLD_NOW | RTLD_LOCAL);
    const auto run = module != nullptr ? reinterpret_cast<Run>(::dlsym(module, "qdvSaverRun")) : nullptr;
    if (run != nullptr) {
        run(cache.c_str(), names.data(), static_cast<int>(names.size()), 1);
        ::dlclose(module);
    } else {
        trouble = "the module did not load";
    }
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::string told;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        told.append(buffer, size_t(n));
    ::close(pipe[0]);
    return trouble.empty() ? told : trouble;
}

std::string lines(const std::vector<const char*>& names) {
    std::string text;
    for (const char* n : names) {
        Tool::Search::LibrarianPadItem_c pad;
        pad.name = n;
        pad.path = Kel::String_c(n) + ".QD_V_Pad";
        pad.rating = 5;
        text += pad.dumpToString() + "\n";
    }
    return text;
}

TEST(CacheSaver, AClosedLibraryWritesItsLastListToTheCacheItRead) {
    qdvtest::TempDir dir;
    const std::string cache = dir.file(Tool::Search::Cache::FileName);
    ASSERT_TRUE(runAndClose(cache, {"Kick", "Snare"}, false)) << "the library must really unload";
    EXPECT_EQ(dir.read(Tool::Search::Cache::FileName), lines({"Kick", "Snare"})) << "a missing cache is created";

    ASSERT_TRUE(runAndClose(cache, {"Hat"}, true));
    EXPECT_EQ(dir.read(Tool::Search::Cache::FileName), lines({"Kick", "Snare", "Hat"}));
}

TEST(CacheSaver, AnEmptyListAtUnloadKeepsTheOldFile) {
    qdvtest::TempDir dir;
    const std::string cache = dir.file(Tool::Search::Cache::FileName);
    dir.write(Tool::Search::Cache::FileName, lines({"Old"}));
    struct stat before {};
    ::stat(cache.c_str(), &before);
    ASSERT_TRUE(runAndClose(cache, {}, false));
    struct stat after {};
    ::stat(cache.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino) << "not replaced";
    EXPECT_EQ(dir.read(Tool::Search::Cache::FileName), lines({"Old"}));
}

// A cache the saver cannot write when the library is unloaded, as a user
// meets it (the child gives up root's capabilities): the file stays as it
// was (a read-only one is not replaced) and the failure is told once on
// standard error, under the heading of every failed cache write, with the
// system's reason.
TEST(CacheSaver, AWriteThatFailsAtUnloadLeavesTheFileAsItWasAndIsTold) {
    enum Fault { ReadOnlyFile, FolderNotWritable, DiskFull, LockHeld };
    const struct {
        Fault fault;
        const char* name;
        const char* reason;  // {L}: the lock file
    } cases[] = {
        {ReadOnlyFile, "a read-only cache file", "Permission denied."},
        {FolderNotWritable, "a folder that takes no new file", "Permission denied."},
        {DiskFull, "a full disk", "File too large."},
        {LockHeld, "its lock held by a stopped program",
         "Its lock file {L} is held by another program, which has not let it go within 2 seconds."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qdvtest::TempDir dir;
        const std::string cache = dir.file(Tool::Search::Cache::FileName);
        const std::string lock = cache + ".lock";
        dir.write(Tool::Search::Cache::FileName, lines({"Old"}));
        // An earlier write left its lock file.
        dir.write(std::string(Tool::Search::Cache::FileName) + ".lock", "");
        std::unique_ptr<qdvtest::LockHolder> holder;
        if (c.fault == ReadOnlyFile) {
            ASSERT_EQ(::chmod(cache.c_str(), 0444), 0);
        }
        if (c.fault == FolderNotWritable) {
            ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
        }
        if (c.fault == LockHeld) {
            holder = std::make_unique<qdvtest::LockHolder>(lock, true);
            ASSERT_TRUE(holder->holding());
        }
        // A write that waits for the lock without a bound gets it once the
        // holder is let go, and changes the file.
        std::optional<qdvtest::HolderWatchdog> watchdog;
        if (holder)
            watchdog.emplace(*holder, std::chrono::seconds(20));
        struct stat before {};
        ASSERT_EQ(::stat(cache.c_str(), &before), 0);

        const std::string told = qdvtest::inChild(
            [&] {
                std::unique_ptr<qdvtest::FileSizeLimit> full;
                if (c.fault == DiskFull)
                    full = std::make_unique<qdvtest::FileSizeLimit>(16);
                return toldAtClose(cache, {"New"});
            },
            true);
        if (watchdog)
            watchdog->disarm();
        ::chmod(dir.path().c_str(), 0755);

        std::string reason = c.reason;
        if (const size_t at = reason.find("{L}"); at != std::string::npos)
            reason.replace(at, 3, lock);
        EXPECT_EQ(told, "[Kelvara] Could not save QDV library cache file!: " + cache + ": " + reason + "\n");
        struct stat after {};
        ASSERT_EQ(::stat(cache.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "replaced";
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(dir.read(Tool::Search::Cache::FileName), lines({"Old"}));
    }
}

// QDV-VST.so and QDV-VST32.so in one process: two libraries of the pad
// library (the module and a copy of it), each with its own saver, read the
// cache; the first saves a pad over another and a new one and is closed;
// the second, which never saw those saves, is closed last: the file keeps
// them, and keeps what the second saved in turn.
TEST(CacheSaver, TwoLibrariesClosedEachKeepTheOthersSaves) {
    qdvtest::TempDir dir;
    const std::string cache = dir.file(Tool::Search::Cache::FileName);
    dir.write(Tool::Search::Cache::FileName, lines({"Kick", "Snare"}));
    const std::string copy = dir.file("second.so");
    std::filesystem::copy_file(QDV_SAVER_MODULE, copy);
    using Open = void (*)(const char*);
    using Save = void (*)(const char*, int);
    using Close = void (*)();
    struct Library {
        void* module = nullptr;
        Open open = nullptr;
        Save save = nullptr;
        Close close = nullptr;
    };
    std::vector<Library> libraries;
    for (const std::string& file : {std::string(QDV_SAVER_MODULE), copy}) {
        Library l;
        l.module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(l.module, nullptr) << ::dlerror();
        l.open = reinterpret_cast<Open>(::dlsym(l.module, "qdvSaverOpen"));
        l.save = reinterpret_cast<Save>(::dlsym(l.module, "qdvSaverSave"));
        l.close = reinterpret_cast<Close>(::dlsym(l.module, "qdvSaverClose"));
        ASSERT_TRUE(l.open && l.save && l.close);
        l.open(cache.c_str());
        libraries.push_back(l);
    }
    libraries[0].save("Kick", 2);
    libraries[0].save("Clap", 5);
    libraries[0].close();
    ::dlclose(libraries[0].module);
    libraries[1].save("Hat", 5);
    libraries[1].close();
    ::dlclose(libraries[1].module);

    std::string expected;
    for (const auto& [name, rating] : std::vector<std::pair<const char*, int>>{{"Kick", 2}, {"Snare", 5}, {"Clap", 5},
                                                                              {"Hat", 5}}) {
        Tool::Search::LibrarianPadItem_c pad;
        pad.name = name;
        pad.path = Kel::String_c(name) + ".QD_V_Pad";
        pad.rating = rating;
        expected += pad.dumpToString() + "\n";
    }
    EXPECT_EQ(dir.read(Tool::Search::Cache::FileName), expected);
}

} // namespace
