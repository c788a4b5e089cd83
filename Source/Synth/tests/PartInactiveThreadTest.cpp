// setInactive hands a part over from the audio thread: it returns only after
// a render running on another thread has left the part, and no render runs
// while the part is inactive. The part's memory is plain (not atomic), so a
// missing hand-over shows up under ThreadSanitizer as well as in the values.

#include "Source/Synth/Part_c.h"
#include "tests/support/ThreadWaits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// A part whose render fills a small plain memory. While `holdFor` names a
// thread, a render holds after its first cell until that thread is seen
// waiting (in setInactive) or says it has taken the part over: the hand-over
// is tried with a render certainly in progress, however the threads run.
class SlowPart : public Part_c {
public:
    bool render() {
        if (!enterRender())
            return false;
        for (int i = 0; i < 8; ++i) {
            memory[i] = memory[i] + 1;
            if (i == 0 && holdFor.load() != 0) {
                holding = true;
                while (!takenOver.load() && !qdvtest::waitsInTheKernel(holdFor.load()))
                    std::this_thread::yield();
            }
        }
        leaveRender();
        return true;
    }
    int memory[8] = {};
    std::atomic<pid_t> holdFor{0};
    std::atomic<bool> holding{false};
    std::atomic<bool> takenOver{false};
};

TEST(PartInactiveThread, SetInactiveWaitsForTheRenderAndStopsFurtherOnes) {
    SlowPart part;
    std::atomic<bool> stop{false};
    std::atomic<int> renders{0};
    std::atomic<int> refused{0};

    std::thread audio([&] {
        while (!stop.load()) {
            if (part.render())
                renders.fetch_add(1);
            else
                refused.fetch_add(1);
            std::this_thread::yield();
        }
    });

    while (renders.load() < 3)
        std::this_thread::yield();
    // Catch the audio thread inside a render, so that setInactive must wait.
    part.holdFor = qdvtest::threadId();
    while (!part.holding.load())
        std::this_thread::yield();
    part.setInactive();
    // (The audio thread may still raise the rendering mark for a moment
    // when it tries again; it finds the part inactive and lets go at once.)

    // The part is ours now: reuse its memory without the audio thread. A
    // render still in progress would go on over it.
    const int rendersAtHandOver = renders.load();
    for (int& m : part.memory)
        m = -100;
    part.takenOver = true;
    part.holdFor = 0;
    const int refusedBefore = refused.load();
    while (refused.load() < refusedBefore + 20)
        std::this_thread::yield();
    for (int m : part.memory)
        EXPECT_EQ(m, -100);
    EXPECT_LE(renders.load(), rendersAtHandOver + 1) << "at most the render that was counted late";

    // Back into use: the audio thread renders again.
    for (int& m : part.memory)
        m = 0;
    part.setActive();
    const int rendersNow = renders.load();
    while (renders.load() < rendersNow + 2)
        std::this_thread::yield();
    stop.store(true);
    audio.join();
    EXPECT_GE(part.memory[0], 1);
    // Every render touches every cell once.
    for (int m : part.memory)
        EXPECT_EQ(m, part.memory[0]);
}

TEST(PartInactiveThread, BetweenRendersItReturnsAtOnce) {
    SlowPart part;
    part.setInactive();  // nothing renders: no wait
    EXPECT_FALSE(part.isActive());
    EXPECT_FALSE(part.render());
}

} // namespace
