#pragma once
// For tests that hand a FIFO to a reader which must refuse it at once: a
// reader that opened it the ordinary way would wait for a writer for ever.
// Should that happen, the watchdog opens and closes the FIFO for writing
// after a few seconds, so the reader sees its end and the test ends (and
// fails on its timing) instead of hanging.

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace synthtest {

class FifoWatchdog {
public:
    explicit FifoWatchdog(std::string path) : path(std::move(path)) {
        guard = std::thread([this] {
            std::unique_lock<std::mutex> hold(m);
            if (!cv.wait_for(hold, std::chrono::seconds(3), [this] { return done; })) {
                const int fd = ::open(this->path.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
        });
    }
    ~FifoWatchdog() {
        {
            std::lock_guard<std::mutex> hold(m);
            done = true;
        }
        cv.notify_all();
        guard.join();
    }
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

private:
    std::string path;
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread guard;
};

} // namespace synthtest
