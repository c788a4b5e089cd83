#pragma once
// Writers of the files the system keeps, put through the same trials: one
// killed (SIGKILL) in the middle of its write leaves no new file behind
// once the next write is made beside it, and none of a writer that still
// runs is taken away; a target the user may not write (0444) is refused
// with EACCES and left as it was, and one the user may write keeps its
// permissions. Header only: each test binary links the writers it lists.
//
//     qdvtest::expectKilledWritersLeaveNothing({{"a kit", kitName, writeKit}});

#include "base/NewFile_c.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qdvtest {

struct FileWriter_t {
    const char* what;
    // The file it writes, in the folder it is given.
    std::string name;
    // Writes the file at `path` for the `n`th time (what it writes differs
    // each time); true when written, else false with errno set. A writer
    // that only makes new files (replaces == false) writes `path` + n.
    std::function<bool(const std::string& path, int n)> write;
    bool replaces = true;
};

// The new files (NewFile_c's hidden names, and any of an older form) in a
// folder.
inline std::vector<std::string> newFilesIn(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().filename().string().rfind(".qdv-", 0) == 0)
            found.push_back(entry.path().filename().string());
    return found;
}

// The whole content of a file, or "(none)".
inline std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "(none)";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

namespace writers {

// The step a child stops itself at (read by the hook in the child).
inline const char* stopStep = nullptr;

inline void stopAtStep(const char* step) {
    if (stopStep != nullptr && std::strcmp(step, stopStep) == 0)
        ::raise(SIGSTOP);
}

// A child running `work`, stopped where a write of its reaches `step`; -1
// when it ended without reaching it.
inline pid_t stoppedAt(const char* step, bool unnamedFiles, const std::function<void()>& work) {
    stopStep = step;
    const pid_t child = ::fork();
    if (child == 0) {
        NewFile_c::testHooks().unnamedFiles.store(unnamedFiles);
        NewFile_c::testHooks().atStep.store(stopAtStep);
        work();
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, WUNTRACED) != child || !WIFSTOPPED(status))
        return -1;
    return child;
}

inline void kill(pid_t child) {
    int status = 0;
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
}

} // namespace writers

// A write of another file in `folder`, as another program's.
inline bool writeBeside(const std::string& folder) {
    NewFile_c file;
    return file.open(folder + "/beside", 0644, NewFile_c::Permissions_t::UnderUmask) && file.write("x", 1) &&
           file.replace();
}

// Each writer, its new files with and without names, stopped once the
// bytes are written and once the new file is about to take the target's
// place: while it is stopped another write beside it leaves its file (a
// writer that runs keeps it); once it is killed its target is as it was,
// and its next write leaves no new file at all.
inline void expectKilledWritersLeaveNothing(const std::vector<FileWriter_t>& writers) {
    for (const FileWriter_t& writer : writers) {
        for (const bool unnamed : {true, false}) {
            for (const char* step : {"sync", "rename"}) {
                SCOPED_TRACE(std::string(writer.what) + (unnamed ? ", unnamed new files" : ", named new files") +
                             ", stopped at " + step);
                TempDir dir;
                const std::string target = dir.file(writer.name);
                if (writer.replaces) {
                    ASSERT_TRUE(writer.write(target, 0)) << std::strerror(errno);
                }
                const std::string before = contentOf(target);
                const pid_t child = writers::stoppedAt(step, unnamed, [&] { writer.write(target, 1); });
                ASSERT_GT(child, 0) << "the writer never reached the step";
                // An unnamed file has no name until it is about to replace
                // its target; one that only becomes a new file never has.
                const bool named = !unnamed || (std::strcmp(step, "rename") == 0 && writer.replaces);
                EXPECT_EQ(newFilesIn(dir.path()).size(), named ? 1u : 0u);
                // The writer may hold the target's lock: another file.
                EXPECT_TRUE(writeBeside(dir.path())) << std::strerror(errno);
                EXPECT_EQ(newFilesIn(dir.path()).size(), named ? 1u : 0u) << "a running writer's file stays";
                writers::kill(child);
                EXPECT_EQ(contentOf(target), before);
                EXPECT_EQ(contentOf(target + "1"), "(none)");
                EXPECT_TRUE(writer.write(target, 2)) << std::strerror(errno);
                EXPECT_EQ(newFilesIn(dir.path()), std::vector<std::string>{}) << "the killed writer's file is gone";
            }
        }
    }
}

// Runs `work` in a child process as a user without root's rights
// ("nobody" when this process is root), with `folder` writable for it and
// the folders above it, up to the run's home, searchable. The child's exit
// status, work's answer; none when it cannot give up root's rights.
inline std::optional<int> runWithoutRoot(const std::string& folder, const std::function<int()>& work) {
    constexpr uid_t Nobody = 65534;
    const bool root = ::geteuid() == 0;
    if (root) {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::permissions(folder, fs::perms::all, fs::perm_options::add, ec);
        const char* home = std::getenv("HOME");
        for (fs::path p = fs::path(folder).parent_path(); home && p.string().rfind(home, 0) == 0 && p != p.parent_path();
             p = p.parent_path())
            fs::permissions(p, fs::perms::others_exec, fs::perm_options::add, ec);
    }
    const pid_t child = ::fork();
    if (child == 0) {
        if (root && (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
            ::_exit(127);
        ::_exit(work());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 127)
        return std::nullopt;
    return WEXITSTATUS(status);
}

// Each replacing writer, given a target it may not write (0444), answers
// false with EACCES and leaves the file as it was, content and permissions;
// given one it may write (0640) it writes it and the file keeps its
// permissions. Every other file of the folder (a lock file beside the
// target) is made writable for the unprivileged writer, so only the
// target's permissions stand in its way.
inline void expectReadOnlyTargetsRefused(const std::vector<FileWriter_t>& writers) {
    namespace fs = std::filesystem;
    for (const FileWriter_t& writer : writers) {
        if (!writer.replaces)
            continue;
        SCOPED_TRACE(writer.what);
        TempDir dir;
        const std::string target = dir.file(writer.name);
        ASSERT_TRUE(writer.write(target, 0)) << std::strerror(errno);
        ::chmod(target.c_str(), 0640);
        ASSERT_TRUE(writer.write(target, 1)) << std::strerror(errno);
        struct stat info {};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u) << "a file written keeps its permissions";

        ::chmod(target.c_str(), 0444);
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.path() != target)
                ::chmod(entry.path().c_str(), 0666);
        const std::string before = contentOf(target);
        const std::optional<int> refused =
            runWithoutRoot(dir.path(), [&] { return writer.write(target, 2) ? 1 : errno == EACCES ? 0 : 2; });
        if (!refused)
            GTEST_SKIP() << "running as root and cannot write as a user without root's rights";
        EXPECT_EQ(*refused, 0) << "1: written anyway; 2: refused, but not with EACCES";
        EXPECT_EQ(contentOf(target), before);
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0444u);
        EXPECT_EQ(newFilesIn(dir.path()), std::vector<std::string>{});
    }
}

} // namespace qdvtest
