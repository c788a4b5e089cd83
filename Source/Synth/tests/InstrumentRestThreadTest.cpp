// An instrument marked active from the user-interface thread while the
// audio thread renders is always visited again: the wake is never lost to
// the audio thread taking the instrument off its list at the same moment.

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

// Counts its visits and falls asleep after each (no voices), unless it is
// kept awake like a channel with an effect tail.
class CountedInstrument : public Instrument_c {
public:
    CountedInstrument() : Instrument_c(2) {}
    void processAll(int frames) override {
        Instrument_c::processAll(frames);
        if (keptAwake)
            markInsActive();
        visits.fetch_add(1);
    }
    std::atomic<int> visits{0};
    bool keptAwake = false;
};

using MarkEngine = OwnInstrumentsEngine<CountedInstrument, kInstruments>;

TEST(RestThreads, AMarkFromAnotherThreadIsNeverLost) {
    FakeHost host;
    MarkEngine engine;
    engine.open();
    engine.setSampleRate(44100.0f);
    engine.resume();
    // The instrument after the marked one renders every block: the audio
    // thread visits it between finding the marked one at rest and taking it
    // off the list, the moment a mark must not be lost in.
    engine.own[2]->keptAwake = true;
    Block block(4, kFrames);
    engine.processReplacing(nullptr, block.outs(), kFrames);

    std::atomic<bool> stop{false};
    std::thread audio([&] {
        while (!stop.load())
            engine.processReplacing(nullptr, block.outs(), kFrames);
    });
    CountedInstrument& marked = *engine.own[1];
    int lost = 0;
    for (int m = 0; m < kMarks; ++m) {
        const int before = marked.visits.load();
        marked.markInsActive();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (marked.visits.load() == before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        if (marked.visits.load() == before)
            ++lost;
    }
    stop.store(true);
    audio.join();
    EXPECT_EQ(lost, 0);
    EXPECT_FALSE(marked.isInsActive()) << "it falls asleep again after its visits";
}

} // namespace
