// Opens at once from several threads run one at a time: each unit's
// construction holds the library's open lock, so units that share
// process-wide state in their constructors never race (ThreadSanitizer
// sees any overlap as a data race on the shared count below).
#include "base/Lock_c.h"
#include "platform/au/AudioUnitCalls.h"
#include "platform/au/ComponentEntryPoint.h"
#include "platform/au/MusicDeviceBase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <thread>
#include <vector>

namespace {

// Process-wide state the constructors share, without a lock of their own.
int gConstructed = 0;
std::atomic<int> gInside{0};
std::atomic<int> gMostInside{0};
std::atomic<int> gLockFreeSeen{0};

class SharingUnit : public MusicDeviceBase {
public:
    explicit SharingUnit(ComponentInstance instance) : MusicDeviceBase(instance, 0, 1) {
        const int inside = ++gInside;
        int most = gMostInside.load();
        while (inside > most && !gMostInside.compare_exchange_weak(most, inside)) {
        }
        // Another thread finds the open lock taken while a unit is made.
        const bool free = std::async(std::launch::async, [] {
                              Lock_c& lock = ComponentBase::OpenLock();
                              if (!lock.getImmediateReadPermission())
                                  return false;
                              lock.releaseReadPermission();
                              return true;
                          }).get();
        if (free)
            ++gLockFreeSeen;
        const int before = gConstructed;
        for (int i = 0; i < 1000; ++i)
            std::this_thread::yield();
        gConstructed = before + 1;
        --gInside;
    }
};

OSStatus entry(ComponentParameters* params, void* storage) {
    return ComponentEntryPoint<SharingUnit>::Dispatch(params, static_cast<SharingUnit*>(storage));
}

TEST(AUOpenThread, OpensAtOnceAreSerialised) {
    constexpr int kThreads = 6;
    const AudioComponentDescription description{kAudioUnitType_MusicDevice, fourCharCode("Shar"),
                                                fourCharCode("QDVt"), 0, 0};
    std::latch start(kThreads);
    std::vector<AudioUnit> units(kThreads, nullptr);
    std::vector<OSStatus> results(kThreads, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            results[t] = AudioComponentInstanceOpen(entry, description, &units[t]);
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(results[t], noErr);
        AudioComponentInstanceFree(units[t]);
    }
    EXPECT_EQ(gConstructed, kThreads);
    EXPECT_EQ(gMostInside.load(), 1);
    EXPECT_EQ(gLockFreeSeen.load(), 0);
}

} // namespace
