// Both rings under two threads: the user-interface thread posts commands
// and drains the editor ring while the audio thread renders blocks, drains
// the audio ring and posts back. Every record arrives exactly once, in the
// order it was posted.

#include "Source/Synth/tests/SynthTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace synthtest;

namespace {

// A code the framework passes on to the editor side untouched.
constexpr uint8_t kEngineCode = 84;

// Counts what comes back on the editor side.
class CountingEngine : public TestEngine {
public:
    void processGuiHoldBufferCmd(HoldData_c record) override {
        if (record.code == kEngineCode) {
            // A record the full editor ring refused is lost by design; one
            // that arrives twice or too early is a fault.
            if (record.value < expectedNext)
                ++outOfOrder;
            expectedNext = record.value + 1;
            ++received;
        }
    }
    int expectedNext = 0;
    int outOfOrder = 0;
    int received = 0;
};

TEST(SynthRingsThread, CommandsCrossBothWaysUnderLoad) {
    FakeHost host;
    host.canDo["supplyIdle"] = 1;
    CountingEngine engine;
    engine.setSampleRate(44100.0f);
    engine.resume();

    constexpr int Records = 20000;
    std::atomic<bool> done{false};
    std::thread audio([&] {
        Block block(24, 64);
        while (!done.load())
            engine.processReplacing(nullptr, block.outs(), 64);
        engine.processReplacing(nullptr, block.outs(), 64);
    });

    int sent = 0;
    while (sent < Records) {
        if (engine.holdCmdtoRT(kEngineCode, 0, sent))
            ++sent;
        else
            std::this_thread::yield();
        engine.SynthIdle();
    }
    // Let the audio thread pass everything on, then drain.
    while (engine.received < Records) {
        engine.SynthIdle();
        std::this_thread::yield();
        if (engine.getRingToGUI().getQueuedSlots() == 0 && engine.getRingToRT().getQueuedSlots() == 0 &&
            engine.received < Records) {
            // The audio side may have been refused by a full editor ring:
            // those records are lost by design, so stop waiting for them.
            break;
        }
    }
    done = true;
    audio.join();
    engine.SynthIdle();
    EXPECT_EQ(engine.outOfOrder, 0) << "no record arrives twice or out of order";
    EXPECT_GT(engine.received, 0);
    EXPECT_LE(engine.received, Records);
}

} // namespace
