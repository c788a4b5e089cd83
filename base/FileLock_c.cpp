// The exclusive advisory lock on a lock file, taken within a bounded wait
// (see FileLock_c.h).
#include "base/FileLock_c.h"

#include "base/FileMarks.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The first pause between two tries, doubled up to the longest.
constexpr int FirstPauseMs = 1;
constexpr int LongestPauseMs = 25;

// One try; true when taken, else errno tells why.
bool tryLock(int fd) {
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

} // namespace

FileLock_c::FileLock_c(const std::string& path) : lockPath(path) {
    fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
        failure = errno;
        return;
    }
    // A lock file another program held past the bound is tried once until
    // it is taken again.
    constexpr FileMarks::Set_t held = FileMarks::Set_t::HeldLocks;
    const bool wait = !FileMarks::marked(held, lockPath);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(wait ? WaitBoundMs : 0);
    std::chrono::milliseconds pause(FirstPauseMs);
    for (;;) {
        if (tryLock(fd)) {
            failure = 0;
            if (!wait)
                FileMarks::unmark(held, lockPath);
            return;
        }
        failure = errno;
        const Clock::time_point now = Clock::now();
        if (failure != EWOULDBLOCK || now >= end)
            break;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, end - now));
        pause = std::min(2 * pause, std::chrono::milliseconds(LongestPauseMs));
    }
    if (failure == EWOULDBLOCK && wait)
        FileMarks::mark(held, lockPath);
    ::close(fd);
    fd = -1;
}

FileLock_c::~FileLock_c() {
    if (fd >= 0)
        ::close(fd);
}

bool FileLock_c::heldByAnother() const { return fd < 0 && failure == EWOULDBLOCK; }
