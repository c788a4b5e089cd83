// Running another program and waiting for its answer.
#include "base/ProgramRun.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Tool::Program {

namespace {

// Without a process descriptor to wake the wait, the program's end is
// looked for this often once its output has closed.
constexpr int LookForTheEndMs = 50;
constexpr size_t ReadChunk = 4096;
constexpr const char* DefaultPath = "/usr/local/bin:/usr/bin:/bin";

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

void closeOnce(int& descriptor) {
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
}

// A descriptor that becomes readable when the process ends; -1 where the
// system has none.
int processDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// A descriptor moved above the standard ones (a host may have closed
// those), so the child's dup2 onto 0, 1 and 2 never overwrites another.
void aboveStandard(int& descriptor) {
    if (descriptor < 0 || descriptor > STDERR_FILENO)
        return;
    const int moved = ::fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(descriptor);
    descriptor = moved;
}

int reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// The name of an environment entry ("NAME=value").
std::string nameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

} // namespace

std::string findProgram(const std::string& name) {
    if (name.empty())
        return {};
    if (name.find('/') != std::string::npos)
        return isExecutableFile(name) ? name : std::string();
    const char* path = std::getenv("PATH");
    const std::string folders = path && *path ? path : DefaultPath;
    size_t start = 0;
    while (start <= folders.size()) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        // An empty folder in PATH is the current one.
        std::string candidate = end > start ? folders.substr(start, end - start) : std::string(".");
        candidate.append(1, '/').append(name);
        if (isExecutableFile(candidate))
            return candidate;
        start = end + 1;
    }
    return {};
}

Result_t run(const std::string& program, const std::vector<std::string>& arguments,
             const std::vector<std::string>& environment, size_t maxOutput, Waiter_i* waiter) {
    Result_t result;
    const std::string path = findProgram(program);
    if (path.empty()) {
        result.reason = program + (program.find('/') == std::string::npos ? " was not found in PATH" : " was not found");
        return result;
    }

    // Everything the child uses is made before the fork: it calls only
    // async-signal-safe functions.
    std::vector<std::string> args = arguments;
    if (args.empty())
        args.push_back(program);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const std::string& own : environment)
            replaced = replaced || nameOf(own) == nameOf(entry);
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2] = {-1, -1};
    int failure[2] = {-1, -1};
    int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const bool made = devNull >= 0 && ::pipe2(out, O_CLOEXEC) == 0 && ::pipe2(failure, O_CLOEXEC) == 0;
    for (int* d : {&devNull, &out[0], &out[1], &failure[0], &failure[1]})
        aboveStandard(*d);
    if (!made || devNull < 0 || out[0] < 0 || out[1] < 0 || failure[0] < 0 || failure[1] < 0) {
        result.reason = std::string("cannot start ") + path + ": " + std::strerror(errno);
        for (int* d : {&devNull, &out[0], &out[1], &failure[0], &failure[1]})
            closeOnce(*d);
        return result;
    }
    sigset_t none;
    sigemptyset(&none);
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);

    const pid_t pid = ::fork();
    if (pid == 0) {
        // No signal blocked or ignored, /dev/null for input and errors, the
        // pipe for output, and none of the host's open files.
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::sigaction(SIGPIPE, &plain, nullptr);
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
        ::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
        ::execve(path.c_str(), argv.data(), envp.data());
        const int error = errno;
        (void)!::write(failure[1], &error, sizeof error);
        ::_exit(127);
    }
    closeOnce(out[1]);
    closeOnce(failure[1]);
    closeOnce(devNull);
    if (pid < 0) {
        result.reason = std::string("cannot start ") + path + ": " + std::strerror(errno);
        closeOnce(out[0]);
        closeOnce(failure[0]);
        return result;
    }
    // The failure pipe closes empty when the program started.
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(failure[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    closeOnce(failure[0]);
    if (got == ssize_t(sizeof error)) {
        closeOnce(out[0]);
        reap(pid);
        result.reason = std::string("cannot start ") + path + ": " + std::strerror(error);
        return result;
    }

    int output = out[0];
    int ending = processDescriptor(pid);
    bool tooMuch = false;
    int status = 0;
    bool reaped = false;
    bool lost = false;
    std::vector<pollfd> watched;
    for (;;) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            reaped = true;
            break;
        }
        // A host that lets the system reap its children leaves no status.
        if (ended < 0 && errno != EINTR) {
            lost = true;
            break;
        }
        watched.clear();
        if (output >= 0)
            watched.push_back({output, POLLIN, 0});
        if (ending >= 0)
            watched.push_back({ending, POLLIN, 0});
        const size_t own = watched.size();
        if (waiter)
            for (const int d : waiter->descriptors())
                watched.push_back({d, POLLIN, 0});
        if (::poll(watched.data(), nfds_t(watched.size()), ending >= 0 ? -1 : LookForTheEndMs) < 0)
            continue;
        if (output >= 0 && watched[0].revents) {
            char chunk[ReadChunk];
            const ssize_t n = ::read(output, chunk, sizeof chunk);
            if (n > 0) {
                result.output.append(chunk, size_t(n));
                if (result.output.size() > maxOutput) {
                    tooMuch = true;
                    ::kill(pid, SIGKILL);
                    closeOnce(output);
                }
            } else if (n == 0 || errno != EINTR) {
                closeOnce(output);
            }
        }
        if (waiter)
            for (size_t i = own; i < watched.size(); ++i)
                if (watched[i].revents)
                    waiter->ready(watched[i].fd);
    }
    // What it wrote last, without waiting for anyone else holding the pipe.
    if (output >= 0) {
        ::fcntl(output, F_SETFL, O_NONBLOCK);
        char chunk[ReadChunk];
        ssize_t n = 0;
        while (!tooMuch && (n = ::read(output, chunk, sizeof chunk)) > 0) {
            result.output.append(chunk, size_t(n));
            tooMuch = result.output.size() > maxOutput;
        }
    }
    closeOnce(output);
    closeOnce(ending);

    if (tooMuch) {
        result.outcome = Result_t::TooMuchOutput;
        result.reason = path + " wrote more than " + std::to_string(maxOutput) + " bytes";
    } else if (lost || !reaped) {
        result.outcome = Result_t::Killed;
        result.reason = path + " ended without a status to read";
    } else if (WIFSIGNALED(status)) {
        result.outcome = Result_t::Killed;
        result.reason = path + " was ended by signal " + std::to_string(WTERMSIG(status));
    } else {
        result.outcome = Result_t::Exited;
        result.exitCode = WEXITSTATUS(status);
    }
    return result;
}

} // namespace Tool::Program
