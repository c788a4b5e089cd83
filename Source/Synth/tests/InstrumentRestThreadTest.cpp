// An instrument marked active, or handed a message, from the user-interface
// thread while the audio thread renders is always visited again: the wake is
// never lost to the audio thread taking the instrument off its list at the
// same moment.

#include "Source/Synth/tests/OwnInstrumentsEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace synthtest;

namespace {

constexpr int kInstruments = 3;
constexpr int kFrames = 64;
constexpr int kMarks = 300;

// Counts its visits and falls asleep after each (no voices).
class CountedInstrument : public Instrument_c {
public:
    CountedInstrument() : Instrument_c(2) {}
    void processAll(int frames) override {
        Instrument_c::processAll(frames);
        visits.fetch_add(1);
    }
    std::atomic<int> visits{0};
};

using MarkEngine = OwnInstrumentsEngine<CountedInstrument, kInstruments>;

// An engine of counted instruments that an audio thread renders block after
// block from its start to its end.
class RenderingEngine {
public:
    RenderingEngine() {
        engine.open();
        engine.setSampleRate(44100.0f);
        engine.resume();
        engine.processReplacing(nullptr, block.outs(), kFrames);
        audio = std::thread([this] {
            while (!stop.load())
                engine.processReplacing(nullptr, block.outs(), kFrames);
        });
    }
    ~RenderingEngine() { stopAudio(); }
    void stopAudio() {
        stop.store(true);
        if (audio.joinable())
            audio.join();
    }
    // Waits up to two seconds for `done`; whether it came.
    template <class Done>
    static bool comes(Done&& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return done();
    }

    FakeHost host;
    MarkEngine engine;

private:
    Block block{4, kFrames};
    std::atomic<bool> stop{false};
    std::thread audio;
};

TEST(RestThreads, AMarkFromAnotherThreadIsNeverLost) {
    RenderingEngine rig;
    CountedInstrument& marked = *rig.engine.own[1];
    int lost = 0;
    for (int m = 0; m < kMarks; ++m) {
        const int before = marked.visits.load();
        marked.markInsActive();
        if (!RenderingEngine::comes([&] { return marked.visits.load() != before; }))
            ++lost;
    }
    rig.stopAudio();
    EXPECT_EQ(lost, 0);
    EXPECT_FALSE(marked.isInsActive()) << "it falls asleep again after its visits";
}

TEST(RestThreads, AMessageFromAnotherThreadIsAlwaysTakenFromTheQueue) {
    // The engine's hand-out queues the message, then wakes the instruments
    // that took it; the audio thread meanwhile takes those at rest off its
    // list. A lost wake leaves the message queued for good.
    RenderingEngine rig;
    CountedInstrument& first = *rig.engine.own[0];
    int lost = 0;
    int taken = 0;
    for (int m = 0; m < kMarks; ++m) {
        const int before = first.visits.load();
        const uint8_t controller[3] = {0xB0, 16, static_cast<uint8_t>(m & 127)};
        rig.engine.remindEvent(0, controller);
        if (!RenderingEngine::comes([&] { return first.getEventCount() == 0; }))
            ++lost;
        else if (first.visits.load() != before)
            ++taken;
    }
    EXPECT_EQ(lost, 0);
    EXPECT_GT(taken, 0) << "the messages reached the instrument";
}

} // namespace
