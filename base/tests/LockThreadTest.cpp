#include "base/Lock_c.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

bool tryFromOtherThread(Lock_c& lock) {
    bool taken = false;
    std::thread t([&] {
        taken = lock.getImmediateReadPermission();
        if (taken)
            lock.releaseReadPermission();
    });
    t.join();
    return taken;
}

TEST(Lock, RecursiveHoldBlocksOthersUntilFullyReleased) {
    Lock_c lock;
    ASSERT_TRUE(lock.getWritePermission());
    ASSERT_TRUE(lock.getReadPermission());  // the same thread may take it again
    EXPECT_FALSE(tryFromOtherThread(lock));
    lock.releaseReadPermission();
    EXPECT_FALSE(tryFromOtherThread(lock));
    lock.releaseWritePermission();
    EXPECT_TRUE(tryFromOtherThread(lock));
}

TEST(Lock, WaitingPermissionGuardsSharedData) {
    Lock_c lock;
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 10000; ++i) {
            lock.getWritePermission();
            ++counter;
            lock.releaseWritePermission();
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 20000);
}

TEST(Lock, ImmediatePermissionNeverWaits) {
    Lock_c lock;
    std::atomic<bool> held{false}, done{false};
    std::thread holder([&] {
        lock.getWritePermission();
        held = true;
        while (!done)
            std::this_thread::yield();
        lock.releaseWritePermission();
    });
    while (!held)
        std::this_thread::yield();
    EXPECT_FALSE(lock.getImmediateReadPermission());
    done = true;
    holder.join();
    EXPECT_TRUE(lock.getImmediateReadPermission());
    lock.releaseReadPermission();
}

} // namespace
