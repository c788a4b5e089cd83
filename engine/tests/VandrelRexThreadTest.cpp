// Engine instances built and destroyed on two threads at once share the
// REX library correctly: it is never loaded while loaded, never unloaded
// while an instance holds it, and the count ends at 0 with it unloaded.
#include "engine/VandrelRex.h"

#include "samples/RexLibrary.h"
#include "samples/WaveRAM2_c.h"
#include "samples/tests/rex/RexTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace {

const std::string TestLibrary = QDV_TEST_REX_LIBRARY;

// Watches the loader from outside: a load while loaded or an unload while
// unloaded is a fault of the count.
struct Watched {
    static inline std::atomic<int> loads{0};
    static inline std::atomic<int> unloads{0};
    static inline std::atomic<bool> loaded{false};
    static inline std::atomic<int> faults{0};
    static int32_t load() {
        ++loads;
        if (loaded.exchange(true))
            ++faults;
        return REXLoadDLL();
    }
    static void unload() {
        ++unloads;
        if (!loaded.exchange(false))
            ++faults;
        REXUnloadDLL();
    }
};

} // namespace

TEST(VandrelRexThreads, TwoThreadsBuildingAndDestroyingInstancesKeepTheCount) {
    testrex::ScopedRexLibrary use(TestLibrary);
    constexpr int Rounds = 150;
    std::atomic<int> unavailable{0};
    std::atomic<int> wrongCount{0};
    auto instances = [&](WaveRAM2_c& ram) {
        for (int i = 0; i < Rounds; ++i) {
            VandrelRex_c rex(RexLoader_t{Watched::load, Watched::unload});
            if (!rex.acquire(ram))
                ++unavailable;
            // While this instance holds it, the library is there and counted.
            const int count = VandrelRex_c::instanceCount();
            if (count < 1 || count > 2 || !REXIsLoaded())
                ++wrongCount;
            if (i % 2)
                rex.release();  // the others go through the destructor
        }
    };
    auto ramA = std::make_unique<WaveRAM2_c>();
    auto ramB = std::make_unique<WaveRAM2_c>();
    std::thread a(instances, std::ref(*ramA));
    std::thread b(instances, std::ref(*ramB));
    a.join();
    b.join();

    EXPECT_EQ(unavailable.load(), 0);
    EXPECT_EQ(wrongCount.load(), 0);
    EXPECT_EQ(Watched::faults.load(), 0);
    EXPECT_GE(Watched::loads.load(), 1);
    EXPECT_EQ(Watched::loads.load(), Watched::unloads.load());
    EXPECT_EQ(VandrelRex_c::instanceCount(), 0);
    EXPECT_FALSE(REXIsLoaded());
    EXPECT_FALSE(testrex::isMapped(TestLibrary));
}
