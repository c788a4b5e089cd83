// The sample player against a layer the editor holds: the audio thread only
// tries the layer's lock, and a busy layer is silent for that block.

#include "dsp/tests/SampleLayersDouble.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace dsptest;

namespace {

// Holds a lock's write permission on another thread, as the editor does
// while it loads or frees a sample, until destroyed.
class HeldElsewhere {
public:
    explicit HeldElsewhere(Lock_c& lock)
        : thread([this, &lock] {
              lock.getWritePermission();
              held.store(true);
              while (!release.load())
                  std::this_thread::yield();
              lock.releaseWritePermission();
          }) {
        while (!held.load())
            std::this_thread::yield();
    }
    ~HeldElsewhere() {
        release.store(true);
        thread.join();
    }
    HeldElsewhere(const HeldElsewhere&) = delete;
    HeldElsewhere& operator=(const HeldElsewhere&) = delete;

private:
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread thread;
};

TEST(SamplePlayerLocks, ABusyLayerIsSilentForTheBlockAndContinuesWhereItStood) {
    LayerMemory memory;
    memory.add(4000, 44100, 1, [](int, int i) { return static_cast<float>(i); });
    memory.constant(4000, 0.5f);
    Player p(memory);
    p.start();
    std::vector<float> left;
    p.block(100, &left);
    EXPECT_FLOAT_EQ(left[99], 99.0f + 0.5f);
    {
        HeldElsewhere busy(memory.layers[0].sample->lock);
        left.clear();
        EXPECT_TRUE(p.block(100, &left)) << "the other layer keeps the note alive";
        EXPECT_FLOAT_EQ(left[0], 0.5f);
        EXPECT_FLOAT_EQ(left[99], 0.5f);
        EXPECT_DOUBLE_EQ(p.player.getPosition(0), 100.0);
    }
    left.clear();
    p.block(100, &left);
    EXPECT_FLOAT_EQ(left[0], 100.0f + 0.5f);
}

TEST(SamplePlayerLocks, WhenTheBusyLayerIsTheOnlyOneTheNoteEnds) {
    LayerMemory memory;
    memory.constant(4000, 1.0f).delay = 2000;
    Player p(memory);
    p.start();
    HeldElsewhere busy(memory.layers[0].sample->lock);
    std::vector<float> left;
    EXPECT_FALSE(p.block(256, &left));
    EXPECT_EQ(p.player.getDelay(0), 2000) << "a skipped layer does not count its delay down";
    EXPECT_EQ(left, std::vector<float>(256, 0.0f));
}

} // namespace
