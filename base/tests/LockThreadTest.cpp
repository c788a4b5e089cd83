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

// ---------------------------------------------------------------------------
// The audio gate

// While no other thread holds a gated lock, the audio thread passes its
// locks with one check; a holder keeps it to the mutexes, whose tries then
// fail as ever, and the gate counts every hold until the mutex is let go.
TEST(AudioGate, ANoWriterBlockPassesItsLocksAndAHolderKeepsItToTheMutexes) {
    AudioGate_c gate;
    Lock_c lock;
    lock.setGate(&gate);
    ASSERT_TRUE(gate.enterAudio());
    EXPECT_TRUE(gate.audioFree());
    EXPECT_TRUE(lock.tryAudioRead());
    lock.releaseAudioRead();
    gate.leaveAudio();
    EXPECT_FALSE(gate.audioFree());

    std::atomic<bool> held{false}, done{false};
    std::thread writer([&] {
        lock.getWritePermission();
        lock.getReadPermission();               // nested
        const bool tried = lock.getImmediateReadPermission();  // nested, not gated
        held = true;
        while (!done)
            std::this_thread::yield();
        if (tried)
            lock.releaseReadPermission();
        lock.releaseWritePermission();  // not in the order taken
        lock.releaseReadPermission();
    });
    while (!held)
        std::this_thread::yield();
    EXPECT_EQ(gate.getWriters(), 2);
    EXPECT_FALSE(gate.enterAudio()) << "a writer holds a gated lock";
    EXPECT_FALSE(lock.tryAudioRead()) << "the mutex is held";
    gate.leaveAudio();
    done = true;
    writer.join();
    EXPECT_EQ(gate.getWriters(), 0);
    EXPECT_TRUE(gate.enterAudio());
    gate.leaveAudio();
}

// A writer that comes while the audio thread is inside waits until it has
// left, and the audio thread's reads inside see nothing of its writes; the
// next block, entered while the writer holds the lock, tries the mutex.
TEST(AudioGate, AWriterWaitsForTheAudioThreadToLeave) {
    AudioGate_c gate;
    Lock_c lock;
    lock.setGate(&gate);
    int guarded = 0;
    std::atomic<bool> writerStarted{false}, wrote{false};
    ASSERT_TRUE(gate.enterAudio());
    std::thread writer([&] {
        writerStarted = true;
        lock.getWritePermission();
        guarded = 1;
        wrote = true;
        lock.releaseWritePermission();
    });
    while (!writerStarted)
        std::this_thread::yield();
    // However long the block lasts, the writer waits for it.
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(lock.tryAudioRead());
        EXPECT_EQ(guarded, 0);
        lock.releaseAudioRead();
        std::this_thread::yield();
    }
    EXPECT_FALSE(wrote);
    gate.leaveAudio();
    writer.join();
    EXPECT_EQ(guarded, 1);
}

// The audio thread and writers of two gated locks at once: every read
// inside a free block sees each guarded pair whole.
TEST(AudioGate, ReadsInsideTheGateNeverSeeAHalfWrite) {
    AudioGate_c gate;
    Lock_c locks[2];
    int pairs[2][2] = {};
    for (Lock_c& lock : locks)
        lock.setGate(&gate);
    std::atomic<int> writing{2};
    auto write = [&](int k) {
        for (int i = 0; i < 2000; ++i) {
            {
                LockGuard_c hold(locks[k]);
                ++pairs[k][0];
                std::this_thread::yield();
                ++pairs[k][1];
            }
            std::this_thread::yield();
        }
        --writing;
    };
    std::thread w0(write, 0);
    std::thread w1(write, 1);
    int torn = 0;
    int freeBlocks = 0;
    // Blocks while the writers write, and one after them (which is free).
    for (int block = 0; block < 20000 || writing > 0 || freeBlocks == 0; ++block) {
        freeBlocks += gate.enterAudio();
        for (int k = 0; k < 2; ++k) {
            if (locks[k].tryAudioRead()) {
                torn += pairs[k][0] != pairs[k][1];
                locks[k].releaseAudioRead();
            }
        }
        gate.leaveAudio();
    }
    w0.join();
    w1.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(pairs[0][0], 2000);
    EXPECT_EQ(pairs[1][1], 2000);
}
