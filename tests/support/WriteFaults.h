#pragma once
// The faults a test puts in the way of a file write, made as a user meets
// them and without privileges a test run may lack: a full device (the
// file-size limit), another program holding a lock file (running, or
// stopped as a debugger or SIGSTOP stops it), and a folder the user cannot
// write (its mode binds in a child process that gave up every capability,
// root's among them).

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qdvtest {

// A full device as a test meets it: for the life of the object every file
// write beyond `bytes` fails with EFBIG ("File too large"), and the signal
// the system sends for it is ignored.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &handler);
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ::sigaction(SIGXFSZ, &handler, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct sigaction handler {};
    rlimit saved{};
};

// Another program holding the lock file `lockPath` (flock, as FileLock_c
// takes it): a child process takes it, then stops itself (`stopped`, as a
// writer stopped mid-write by a debugger holds it) or sleeps. Killed and
// reaped when the object goes.
class LockHolder {
public:
    LockHolder(const std::string& lockPath, bool stopped) {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            const char taken = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 1 : 0;
            (void)!::write(ready[1], &taken, 1);
            ::close(ready[1]);
            if (stopped)
                ::raise(SIGSTOP);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char taken = 0;
        holds = child > 0 && ::read(ready[0], &taken, 1) == 1 && taken == 1;
        ::close(ready[0]);
        // A stopped holder is waited for until it has stopped.
        int status = 0;
        if (holds && stopped)
            holds = ::waitpid(child, &status, WUNTRACED) == child && WIFSTOPPED(status);
    }
    ~LockHolder() { release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // The child took the lock (and, stopped, has stopped).
    bool holding() const { return holds; }
    pid_t pid() const { return child; }
    // Ends the holder: the lock is free once this returns.
    void release() {
        if (child <= 0)
            return;
        ::kill(child, SIGKILL);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        child = -1;
        holds = false;
    }

private:
    pid_t child = -1;
    bool holds = false;
};

// Lets a lock holder go after `limit` unless disarmed first: a take that
// waits without a bound then gets the lock, far too late, and the test
// fails on having needed the watchdog (fired) rather than hanging.
class HolderWatchdog {
public:
    HolderWatchdog(LockHolder& holder, std::chrono::seconds limit)
        : watch([this, &holder, limit] {
              std::unique_lock<std::mutex> hold(lock);
              if (!done.wait_for(hold, limit, [this] { return disarmed; })) {
                  holder.release();
                  letGo = true;
              }
          }) {}
    ~HolderWatchdog() { disarm(); }
    HolderWatchdog(const HolderWatchdog&) = delete;
    HolderWatchdog& operator=(const HolderWatchdog&) = delete;

    void disarm() {
        {
            std::lock_guard<std::mutex> hold(lock);
            disarmed = true;
        }
        done.notify_all();
        if (watch.joinable())
            watch.join();
    }
    // Whether it let the holder go before it was disarmed.
    bool fired() {
        std::lock_guard<std::mutex> hold(lock);
        return letGo;
    }

private:
    std::mutex lock;
    std::condition_variable done;
    bool disarmed = false;
    bool letGo = false;
    std::thread watch;
};

// What a run held up by a lock another program holds may take beyond the
// waits it is to make, measured against the same run without the lock
// (`lockFreeMs`): four lock-free runs, since a busy machine slows a run
// several times over, and never less than the wait's bound (`boundMs`).
// A run that waits once more than it should goes past it wherever the
// lock-free run is short beside the bound, and one that waits without a
// bound wherever the watchdog's limit is long beside both.
inline int64_t busyAllowanceMs(int64_t lockFreeMs, int64_t boundMs) {
    return lockFreeMs * 4 > boundMs ? lockFreeMs * 4 : boundMs;
}

// Runs `body` in a child process and gives what it returned (its report,
// through a pipe), or a text saying how the child failed. `unprivileged`:
// the child first gives up every capability, so that file modes bind even
// when the tests run as root (a folder of mode 0555 then takes no new
// file, as for any user).
inline std::string inChild(const std::function<std::string()>& body, bool unprivileged = false) {
    int out[2];
    if (::pipe(out) != 0)
        return "no pipe to the child";
    const pid_t child = ::fork();
    if (child < 0)
        return "no child";
    if (child == 0) {
        ::close(out[0]);
        std::string report;
        if (unprivileged) {
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct none[2] = {};
            if (::syscall(SYS_capset, &header, none) != 0)
                report = "the child could not give up its capabilities";
        }
        // Nothing may leave the child but through _exit: an exception
        // would run the rest of the test program in it.
        try {
            if (report.empty())
                report = body();
        } catch (const std::exception& e) {
            report = std::string("the child failed: ") + e.what();
        } catch (...) {
            report = "the child failed";
        }
        for (size_t done = 0; done < report.size();) {
            const ssize_t n = ::write(out[1], report.data() + done, report.size() - done);
            if (n <= 0)
                break;
            done += size_t(n);
        }
        ::_exit(0);
    }
    ::close(out[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, size_t(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        report += "\n(the child ended with status " + std::to_string(status) + ")";
    return report;
}

} // namespace qdvtest
