// The lock file every writer of a machine-wide file takes: another
// program holding it (running, or stopped as a debugger or SIGSTOP stops
// a writer mid-write) holds a take no longer than its bound, and later
// takes of the same file do not wait again until the lock is free; a lock
// let go within the bound is taken; a lock file that cannot be used fails
// at once.
#include "base/FileLock_c.h"
#include "tests/support/TempDir.h"
#include "tests/support/WriteFaults.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

int64_t msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The holder is let go this far into a take that is to try once: a take
// that waits instead gets the lock, however busy the machine, and one that
// tries once has long returned.
constexpr int64_t LetGoIntoATryMs = FileLock_c::WaitBoundMs * 3 / 4;
// How long a holder keeps a lock it lets go within the bound.
constexpr int64_t HoldMs = 300;

TEST(FileLock, ALockHeldPastItsBoundIsGivenUpAndLaterTakesDoNotWaitUntilItIsFree) {
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "held by a stopped program" : "held by a running program");
        qdvtest::TempDir dir;
        const std::string path = dir.file("shared.lock");
        qdvtest::LockHolder holder(path, stopped);
        ASSERT_TRUE(holder.holding());
        // A take that waits without a bound gets the lock once the
        // watchdog lets the holder go.
        qdvtest::HolderWatchdog watchdog(holder, std::chrono::seconds(20));

        Clock::time_point start = Clock::now();
        {
            FileLock_c first(path);
            watchdog.disarm();
            const int64_t waited = msSince(start);
            EXPECT_FALSE(watchdog.fired()) << "the take waited without a bound";
            EXPECT_FALSE(first.held());
            EXPECT_TRUE(first.heldByAnother());
            EXPECT_EQ(first.error(), EWOULDBLOCK);
            EXPECT_EQ(first.path(), path);
            EXPECT_GE(waited, FileLock_c::WaitBoundMs);
        }
        // The next take tries once: the holder let go while it would wait
        // does not give it the lock.
        start = Clock::now();
        std::thread letGo([&holder, start] {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(LetGoIntoATryMs));
            holder.release();
        });
        {
            FileLock_c second(path);
            EXPECT_TRUE(second.heldByAnother());
        }
        letGo.join();
        // Once free, it is taken, and takes wait again: one let go within
        // the bound is taken after the wait.
        EXPECT_TRUE(FileLock_c(path).held());
        qdvtest::LockHolder brief(path, false);
        ASSERT_TRUE(brief.holding());
        start = Clock::now();
        std::thread letBriefGo([&brief, start] {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(HoldMs));
            brief.release();
        });
        FileLock_c third(path);
        const int64_t waited = msSince(start);
        letBriefGo.join();
        EXPECT_TRUE(third.held());
        EXPECT_EQ(third.error(), 0);
        EXPECT_GE(waited, HoldMs);
    }
}

TEST(FileLock, ALockFileThatCannotBeUsedFailsAtOnce) {
    qdvtest::TempDir dir;
    const std::string path = dir.file("folder.lock");
    std::filesystem::create_directory(path);
    const Clock::time_point start = Clock::now();
    FileLock_c lock(path);
    EXPECT_FALSE(lock.held());
    EXPECT_FALSE(lock.heldByAnother());
    EXPECT_EQ(lock.error(), EISDIR);
    // Not the wait for a holder, which lasts the bound.
    EXPECT_LT(msSince(start), FileLock_c::WaitBoundMs);
    FileLock_c missingFolder(dir.file("no/such.lock"));
    EXPECT_EQ(missingFolder.error(), ENOENT);
}

} // namespace
