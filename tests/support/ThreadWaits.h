#pragma once
// Handshakes with a thread a test starts: the test acts once the thread is
// seen waiting in the kernel (for a lock, a condition, a join or between
// the tries of a sleep loop), not after a fixed time. A slow machine then
// never checks before the thread has reached its wait, which would pass a
// test without testing, nor fails a test for being slow. What the thread
// waits in is read from /proc/self/task/ID/syscall, which a process may
// read of its own threads.

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace qdvtest {

// The calling thread's id, as /proc names it.
inline pid_t threadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// True while the thread `tid` of this process waits in a call that blocks
// it: a futex (a lock, a condition variable, a join) or a sleep.
inline bool waitsInTheKernel(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long call = -1;
    // "running", or "-1 ..." outside any call, reads as no number or -1.
    if (!(in >> call))
        return false;
    return call == SYS_futex || call == SYS_nanosleep || call == SYS_clock_nanosleep;
}

// Far past any wait a test means: only a thread that neither waits nor
// ends (a hang) runs out of it.
inline constexpr std::chrono::seconds WatchBound{60};

// A thread a test starts and watches.
class WatchedThread {
public:
    explicit WatchedThread(std::function<void()> body)
        : thread([this, body = std::move(body)] {
              tid.store(threadId());
              body();
              done.store(true);
          }) {}
    ~WatchedThread() { join(); }
    WatchedThread(const WatchedThread&) = delete;
    WatchedThread& operator=(const WatchedThread&) = delete;

    // Waits until the thread is seen waiting in the kernel (true) or has
    // ended (false: it never waited, or the watch missed a short wait),
    // within WatchBound.
    bool waitsOrEnds() {
        const auto end = std::chrono::steady_clock::now() + WatchBound;
        while (tid.load() == 0)
            std::this_thread::yield();
        while (std::chrono::steady_clock::now() < end) {
            if (done.load())
                return false;
            if (waitsInTheKernel(tid.load()))
                return true;
            std::this_thread::yield();
        }
        return false;
    }
    bool ended() const { return done.load(); }
    pid_t id() const { return tid.load(); }
    void join() {
        if (thread.joinable())
            thread.join();
    }

private:
    std::atomic<pid_t> tid{0};
    std::atomic<bool> done{false};
    std::thread thread;
};

} // namespace qdvtest
