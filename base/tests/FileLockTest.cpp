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

// How far past its bound a take may return on a loaded machine.
constexpr int64_t LateMs = 1000;

TEST(FileLock, ALockHeldPastItsBoundIsGivenUpAndLaterTakesDoNotWaitUntilItIsFree) {
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "held by a stopped program" : "held by a running program");
        qdvtest::TempDir dir;
        const std::string path = dir.file("shared.lock");
        qdvtest::LockHolder holder(path, stopped);
        ASSERT_TRUE(holder.holding());
        qdvtest::HolderWatchdog watchdog(holder, std::chrono::seconds(20));

        Clock::time_point start = Clock::now();
        {
            FileLock_c first(path);
            watchdog.disarm();
            const int64_t waited = msSince(start);
            EXPECT_FALSE(first.held());
            EXPECT_TRUE(first.heldByAnother());
            EXPECT_EQ(first.error(), EWOULDBLOCK);
            EXPECT_EQ(first.path(), path);
            EXPECT_GE(waited, FileLock_c::WaitBoundMs);
            EXPECT_LT(waited, FileLock_c::WaitBoundMs + LateMs);
        }
        // The next take tries once.
        start = Clock::now();
        {
            FileLock_c second(path);
            EXPECT_TRUE(second.heldByAnother());
            EXPECT_LT(msSince(start), LateMs / 2);
        }
        // Once free, it is taken, and takes wait again: one let go within
        // the bound is taken after the wait.
        holder.release();
        EXPECT_TRUE(FileLock_c(path).held());
        qdvtest::LockHolder brief(path, false);
        ASSERT_TRUE(brief.holding());
        std::thread letGo([&brief] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            brief.release();
        });
        start = Clock::now();
        FileLock_c third(path);
        const int64_t waited = msSince(start);
        letGo.join();
        EXPECT_TRUE(third.held());
        EXPECT_EQ(third.error(), 0);
        EXPECT_GE(waited, 250);
        EXPECT_LT(waited, FileLock_c::WaitBoundMs);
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
    EXPECT_LT(msSince(start), LateMs / 2);
    FileLock_c missingFolder(dir.file("no/such.lock"));
    EXPECT_EQ(missingFolder.error(), ENOENT);
}

} // namespace
