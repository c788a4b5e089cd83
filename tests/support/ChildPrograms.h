#pragma once
// Programs a test starts and leaves running while it looks (a host with its
// window), and the programs a process has started that still run, as /proc
// lists them: a test asks which dialog programs (zenity) a host it started,
// or the test's own process, has up.

#include "base/ProgramRun.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

// A test that needs a program (zenity, say) is skipped where it is not
// installed, and fails in CI, where the test packages bring it.
#define QDV_NEED_PROGRAM(program)                                                         \
    do {                                                                                   \
        if (Tool::Program::findProgram(program).empty()) {                                 \
            if (std::getenv("CI"))                                                         \
                FAIL() << (program) << " is needed in CI (scripts/deps.sh test)";          \
            GTEST_SKIP() << "no " << (program);                                            \
        }                                                                                  \
    } while (false)

namespace qdvtest {

// A program started without a shell, its standard output dropped (its
// messages kept); its process id, -1 when it could not be started.
inline pid_t spawnWithoutOutput(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

// A program started without a shell, its output dropped; ended (SIGTERM,
// then reaped) when the object goes.
class StartedProgram {
public:
    explicit StartedProgram(std::vector<std::string> args) : pid(spawnWithoutOutput(std::move(args))) {}
    ~StartedProgram() { end(); }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;
    // Its process id; -1 when it could not be started.
    int id() const { return pid; }
    // False once it has ended (it is reaped then).
    bool running() {
        int status = 0;
        if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid)
            pid = -1;
        return pid > 0;
    }
    void end() {
        if (pid <= 0)
            return;
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
    }

private:
    pid_t pid = -1;
};

// The parent of a process that runs; 0 when it is gone or has ended (a
// zombie not reaped yet).
inline int parentOf(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // "pid (command) state ppid ...": the command may hold blanks and ")".
    const size_t close = stat.rfind(')');
    int parent = 0;
    char state = 0;
    if (close == std::string::npos || std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2 ||
        state == 'Z')
        return 0;
    return parent;
}

// The running processes named `name` (their command, /proc/PID/comm) whose
// parent is `parent`.
inline std::vector<int> childrenNamed(int parent, const std::string& name) {
    std::vector<int> out;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string leaf = entry.path().filename().string();
        if (leaf.empty() || leaf.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream comm(entry.path() / "comm");
        std::string command;
        std::getline(comm, command);
        const int pid = std::stoi(leaf);
        if (command == name && parentOf(pid) == parent)
            out.push_back(pid);
    }
    return out;
}

} // namespace qdvtest
