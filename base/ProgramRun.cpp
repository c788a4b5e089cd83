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

constexpr size_t ReadChunk = 4096;
constexpr const char* DefaultPath = "/usr/local/bin:/usr/bin:/bin";

// stat follows links, so a link to an executable counts, while a folder whose mode has the execute
// bit is refused because it is not a regular file.
bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Setting -1 makes a second call harmless, so stop, closeAll and the error paths in start may each
// close the same descriptor without closing another that reused its number.
void closeOnce(int& descriptor) {
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
}

// A descriptor that becomes readable when the process ends; -1 where the
// system has none.
int processDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    // The raw system call gives -1 when the kernel lacks it. The caller then bounds its waits
    // instead of waiting for this descriptor to become readable.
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
    // F_DUPFD_CLOEXEC takes the lowest free number from 3 up and keeps close-on-exec. When it
    // fails, moved is -1 and the original is still closed, which start catches by checking every
    // descriptor for -1.
    const int moved = ::fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(descriptor);
    descriptor = moved;
}

// Blocks until the child ends, retrying only on EINTR. If waitpid fails for any other reason, the
// status stays 0.
int reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// The name of an environment entry ("NAME=value").
std::string nameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

} // namespace

// A name with a slash is checked as given, relative to the working folder. Any other name is tried
// in each PATH folder in turn, and the first executable regular file wins.
std::string findProgram(const std::string& name) {
    if (name.empty())
        return {};
    if (name.find('/') != std::string::npos)
        return isExecutableFile(name) ? name : std::string();
    const char* path = std::getenv("PATH");
    const std::string folders = path && *path ? path : DefaultPath;
    size_t start = 0;
    // The bound is <= so a trailing colon still yields one last, empty folder. With PATH "/bin:"
    // the second turn has start 5, equal to the size, and tries "./name".
    while (start <= folders.size()) {
        // find gives npos when no colon remains, and min turns that into the end of the text.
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

// A child still running when its Running_c goes away is killed and reaped, so it leaves no zombie.
Running_c::~Running_c() { stop(); }

void Running_c::closeAll() {
    closeOnce(output);
    closeOnce(ending);
}

void Running_c::stop() {
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        reap(pid);
    }
    pid = -1;
    closeAll();
}

bool Running_c::start(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment, size_t maxOutput) {
    // stop first lets one Running_c be started again: any earlier child is killed and reaped, and
    // its result and limit are reset.
    stop();
    outcome = Result_t();
    tooMuch = false;
    limit = maxOutput;
    path = findProgram(program);
    if (path.empty()) {
        outcome.reason = program + (program.find('/') == std::string::npos ? " was not found in PATH" : " was not found");
        return false;
    }

    // Everything the child uses is made before the fork: it calls only
    // async-signal-safe functions.
    std::vector<std::string> args = arguments;
    // The arguments are the whole argv, so arguments[0] is the child's argv[0]. Only an empty list
    // falls back to the program as given.
    if (args.empty())
        args.push_back(program);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    // An entry of the caller's replaces the host's entry of the same name, compared on the text
    // before "=". Given {"LANG=C"}, the host's LANG line is dropped and "LANG=C" is appended after
    // the host's other entries.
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
    // The && chain stops at the first failure, so errno still holds that call's error when the
    // message at the check below is made.
    const bool made = devNull >= 0 && ::pipe2(out, O_CLOEXEC) == 0 && ::pipe2(failure, O_CLOEXEC) == 0;
    // Every descriptor is moved before the check, so a failed move, which leaves -1, is caught by
    // that same check.
    for (int* d : {&devNull, &out[0], &out[1], &failure[0], &failure[1]})
        aboveStandard(*d);
    if (!made || devNull < 0 || out[0] < 0 || out[1] < 0 || failure[0] < 0 || failure[1] < 0) {
        outcome.reason = std::string("cannot start ") + path + ": " + std::strerror(errno);
        for (int* d : {&devNull, &out[0], &out[1], &failure[0], &failure[1]})
            closeOnce(*d);
        return false;
    }
    // The signal set and action are built before the fork, so the child only has to pass them to
    // the system.
    sigset_t none;
    sigemptyset(&none);
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);

    const pid_t child = ::fork();
    if (child == 0) {
        // No signal blocked or ignored, /dev/null for input and errors, the
        // pipe for output, and none of the host's open files.
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::sigaction(SIGPIPE, &plain, nullptr);
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
        ::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
        ::execve(path.c_str(), argv.data(), envp.data());
        // execve returns only on failure. Its errno goes through the failure pipe, and 127 is the
        // exit code the parent never reads as a result.
        const int error = errno;
        (void)!::write(failure[1], &error, sizeof error);
        ::_exit(127);
    }
    // The parent drops its copies of the write ends. Otherwise the read on failure[0] would never
    // see end of file, and the output pipe would never end.
    closeOnce(out[1]);
    closeOnce(failure[1]);
    closeOnce(devNull);
    if (child < 0) {
        outcome.reason = std::string("cannot start ") + path + ": " + std::strerror(errno);
        closeOnce(out[0]);
        closeOnce(failure[0]);
        return false;
    }
    // The failure pipe closes empty when the program started.
    int error = 0;
    ssize_t got = 0;
    do {
        // Blocks until the child either execs, which closes the close-on-exec write end and gives
        // 0, or writes its errno.
        got = ::read(failure[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    closeOnce(failure[0]);
    // A whole int means execve failed. The child has exited, so it is reaped before the reason is
    // made.
    if (got == ssize_t(sizeof error)) {
        closeOnce(out[0]);
        reap(child);
        outcome.reason = std::string("cannot start ") + path + ": " + std::strerror(error);
        return false;
    }
    pid = child;
    // Polls read what is there and never wait for more.
    output = out[0];
    ::fcntl(output, F_SETFL, ::fcntl(output, F_GETFL) | O_NONBLOCK);
    // This may be -1; tellsItsEnd then makes run wait at most LookForTheEndMs between looks.
    ending = processDescriptor(child);
    return true;
}

void Running_c::readOutput() {
    char chunk[ReadChunk];
    while (output >= 0 && !tooMuch) {
        const ssize_t n = ::read(output, chunk, sizeof chunk);
        if (n > 0) {
            outcome.output.append(chunk, size_t(n));
            // The test comes after the append, so the output may pass the limit by up to one
            // chunk. With a limit of 10, a single read of 4096 bytes keeps all 4096.
            if (outcome.output.size() > limit) {
                tooMuch = true;
                if (pid > 0)
                    ::kill(pid, SIGKILL);
                closeOnce(output);
            }
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // Its end (0), or nothing more for now (EAGAIN), or a broken pipe.
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                closeOnce(output);
            return;
        }
    }
}

std::vector<int> Running_c::descriptors() const {
    std::vector<int> out;
    if (pid <= 0)
        return out;
    if (output >= 0)
        out.push_back(output);
    if (ending >= 0)
        out.push_back(ending);
    return out;
}

bool Running_c::poll() {
    // With no child, or once one has finished, the result is already final.
    if (pid <= 0)
        return true;
    readOutput();
    int status = 0;
    pid_t ended = 0;
    do {
        // WNOHANG returns 0 while the child runs, and -1 when the host reaps its children itself.
        ended = ::waitpid(pid, &status, WNOHANG);
    } while (ended < 0 && errno == EINTR);
    if (ended == 0)
        return false;
    // A host that lets the system reap its children leaves no status.
    finish(status, ended == pid);
    return true;
}

void Running_c::finish(int status, bool reaped) {
    // pid is cleared first, so an overflow found in this last read kills no process: the child is
    // already reaped and its number may be reused.
    pid = -1;
    // What it wrote last, without waiting for anyone else holding the pipe.
    readOutput();
    closeAll();
    // Too much output is checked first, because the signal that ended the child was then this
    // code's own SIGKILL.
    if (tooMuch) {
        outcome.outcome = Result_t::TooMuchOutput;
        outcome.reason = path + " wrote more than " + std::to_string(limit) + " bytes";
    } else if (!reaped) {
        outcome.outcome = Result_t::Killed;
        outcome.reason = path + " ended without a status to read";
    } else if (WIFSIGNALED(status)) {
        outcome.outcome = Result_t::Killed;
        outcome.reason = path + " was ended by signal " + std::to_string(WTERMSIG(status));
    } else {
        outcome.outcome = Result_t::Exited;
        outcome.exitCode = WEXITSTATUS(status);
    }
}

Result_t run(const std::string& program, const std::vector<std::string>& arguments,
             const std::vector<std::string>& environment, size_t maxOutput, Waiter_i* waiter) {
    Running_c running;
    if (!running.start(program, arguments, environment, maxOutput))
        return running.result();
    std::vector<pollfd> watched;
    while (!running.poll()) {
        watched.clear();
        for (const int d : running.descriptors())
            watched.push_back({d, POLLIN, 0});
        // The waiter's descriptors follow this index, and only those are passed back to it.
        const size_t own = watched.size();
        // Without a descriptor for its end the wait is bounded.
        const bool endTold = running.tellsItsEnd();
        if (waiter)
            for (const int d : waiter->descriptors())
                watched.push_back({d, POLLIN, 0});
        // When poll fails, for instance on EINTR, the loop goes back to running.poll, which reads
        // and checks the child again.
        if (::poll(watched.data(), nfds_t(watched.size()), endTold ? -1 : Running_c::LookForTheEndMs) < 0)
            continue;
        if (waiter)
            for (size_t i = own; i < watched.size(); ++i)
                if (watched[i].revents)
                    waiter->ready(watched[i].fd);
    }
    return running.result();
}

} // namespace Tool::Program
