// The lock file every writer of a machine-wide file takes: another
// program holding it (running, or stopped as a debugger or SIGSTOP stops
// a writer mid-write) holds a take no longer than its bound, and later
// takes of the same file do not wait again until the lock is free; a lock
// let go while a take waits is taken; a lock file that cannot be used fails
// at once.
#include "base/FileLock_c.h"
#include "tests/support/TempDir.h"
#include "tests/support/ThreadWaits.h"
#include "tests/support/WriteFaults.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

int64_t msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Takes the lock of `path` on a thread of its own, letting the holder go
// once the take is seen waiting (between its tries): a take that waits then
// gets the lock, one that tries once never sees it let go. True when the
// holder was let go.
bool takeLettingGoWhenItWaits(const std::string& path, qdvtest::LockHolder& holder,
                              std::unique_ptr<FileLock_c>& lock) {
    qdvtest::WatchedThread take([&] { lock = std::make_unique<FileLock_c>(path); });
    const bool waited = take.waitsOrEnds();
    if (waited)
        holder.release();
    take.join();
    return waited;
}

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

        const Clock::time_point start = Clock::now();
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
        // The next take tries once: it does not wait for the holder, whom
        // a wait would have seen let go.
        std::unique_ptr<FileLock_c> second;
        EXPECT_FALSE(takeLettingGoWhenItWaits(path, holder, second)) << "the take waited";
        EXPECT_TRUE(second->heldByAnother());
        second.reset();
        holder.release();
        // Once free, it is taken, and takes wait again: one let go while
        // the take waits is taken.
        EXPECT_TRUE(FileLock_c(path).held());
        qdvtest::LockHolder brief(path, false);
        ASSERT_TRUE(brief.holding());
        std::unique_ptr<FileLock_c> third;
        EXPECT_TRUE(takeLettingGoWhenItWaits(path, brief, third)) << "the take did not wait";
        EXPECT_TRUE(third->held());
        EXPECT_EQ(third->error(), 0);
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
