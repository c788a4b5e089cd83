// A host restoring banks on its user-interface thread while its audio
// thread renders: a block sees the values of one bank or of the other,
// never a bank read half-way nor the values of the reset before it.

#include "Source/Synth/tests/ChunkTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace chunktest;

namespace {

constexpr int kLevelA = 111;
constexpr int kLevelB = 222;

// Reads every instrument's "Level" of the engine's first module each block.
class WatchInstrument : public Instrument_c {
public:
    WatchInstrument(std::atomic<int>* mixed, std::atomic<int>* blocks)
        : Instrument_c(2), mixed(mixed), blocks(blocks) {}
    void processAll(int) override {
        auto* engine = static_cast<ChunkEngine*>(getSynthPtr());
        const int first = engine->setA()->getParaVal(0, StoreModule::pLevel);
        bool same = first == kLevelA || first == kLevelB;
        for (int i = 1; i < engine->getInstrumentCount(); ++i)
            same = same && engine->setA()->getParaVal(i, StoreModule::pLevel) == first;
        if (!same)
            mixed->fetch_add(1);
        blocks->fetch_add(1);
    }

private:
    std::atomic<int>* mixed;
    std::atomic<int>* blocks;
};

// Many instruments with long rows, so a restore takes a while.
constexpr int kInstruments = 64;
constexpr int kFloats = 400;

class WatchEngine : public ChunkEngine {
public:
    WatchEngine() : ChunkEngine(kInstruments, 1, kFloats) {}
    std::unique_ptr<Instrument_c> makeInstrument() override {
        return std::make_unique<WatchInstrument>(&mixed, &blocks);
    }
    std::atomic<int> mixed{0};
    std::atomic<int> blocks{0};
};

std::vector<uint8_t> bankWithLevel(int level) {
    ChunkEngine maker(kInstruments, 1, kFloats);
    maker.setSampleRate(44100.0f);
    for (int i = 0; i < maker.getInstrumentCount(); ++i)
        maker.setA()->setParaVal(i, StoreModule::pLevel, level);
    return bankOf(maker);
}

TEST(ChunkThreads, AudioNeverSeesAHalfRestoredBank) {
    const std::vector<uint8_t> banks[2] = {bankWithLevel(kLevelA), bankWithLevel(kLevelB)};
    WatchEngine engine;
    engine.setSampleRate(44100.0f);
    engine.setBlockSize(64);
    engine.resume();
    std::vector<uint8_t> first = banks[0];
    ASSERT_GT(engine.setChunk(first.data(), static_cast<int>(first.size()), false), 0);

    std::atomic<bool> stop{false};
    std::atomic<bool> started{false};
    std::thread audio([&] {
        std::vector<std::vector<float>> channels(static_cast<size_t>(engine.getOutputChannels()),
                                                 std::vector<float>(64));
        std::vector<float*> outs;
        for (auto& c : channels)
            outs.push_back(c.data());
        // The restores begin together with the first block, which checks
        // the host's output connections and may move output selections.
        started.store(true);
        while (!stop.load())
            engine.processReplacing(nullptr, outs.data(), 64);
    });
    while (!started.load())
        std::this_thread::yield();
    for (int round = 0; round < 100; ++round) {
        std::vector<uint8_t> bank = banks[round % 2];
        EXPECT_GT(engine.setChunk(bank.data(), static_cast<int>(bank.size()), false), 0);
    }
    // Some blocks after the last restore, so the audio side was seen to run.
    const int seen = engine.blocks.load();
    while (engine.blocks.load() < seen + 10)
        std::this_thread::yield();
    stop.store(true);
    audio.join();
    EXPECT_EQ(engine.mixed.load(), 0);
}

} // namespace
