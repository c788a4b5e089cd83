// A host restoring banks on its user-interface thread while its audio
// thread renders: a block sees the values of one bank or of the other,
// never a bank read half-way nor the values of the reset before it. A
// program loaded while the first block checks the host's outputs finds the
// engine ready, with what that block wrote seen whole (checked under
// ThreadSanitizer).

#include "Source/Synth/tests/ChunkTestSupport.h"
#include "base/OsLib_c.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

// The first block and a program load, met in the host callback: the load
// tells the host to update its display and waits there, without taking
// anything from the audio thread, until that thread has run its first
// block, which checks the output connections. The load then checks the
// engine's readiness. Only what the engine itself orders brings the
// block's writes before that check.
struct FirstBlockMeeting {
    std::atomic<int64_t> hostThread{0};
    std::atomic<int> pinQueries{0};  // output pins the engine asked about
    std::atomic<bool> hostWaits{false};
    std::atomic<bool> blockDone{false};
    std::atomic<bool> overdue{false};
};
FirstBlockMeeting meeting;

// Far longer than a block or a load takes on a busy machine: only a wait
// that would never end runs out.
constexpr auto MeetingBound = std::chrono::seconds(60);

// Waits until `flag` is set, or marks the meeting overdue; the read has the
// given order (a relaxed one orders nothing).
void await(const std::atomic<bool>& flag, std::memory_order order) {
    const auto deadline = std::chrono::steady_clock::now() + MeetingBound;
    while (!flag.load(order)) {
        if (std::chrono::steady_clock::now() > deadline) {
            meeting.overdue.store(true);
            return;
        }
        std::this_thread::yield();
    }
}

VstIntPtr meetingHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    switch (opcode) {
    case audioMasterVersion:
        return 2400;
    case audioMasterUpdateDisplay:
        if (OsLib_c::getCurrentThreadID() == meeting.hostThread.load()) {
            // Everything the load did so far comes before the block.
            meeting.hostWaits.store(true, std::memory_order_release);
            await(meeting.blockDone, std::memory_order_relaxed);
        }
        return 0;
    case audioMasterPinConnected:
        meeting.pinQueries.fetch_add(1);
        // Every output pin is connected (0).
        return 0;
    default:
        return 0;
    }
}

// ThreadSanitizer keeps a few of the last accesses to each word: a write
// it forgot goes unreported. Meetings in fresh engines make a miss in all
// of them unlikely.
constexpr int Meetings = 16;

TEST(ChunkThreads, AProgramLoadedWhileTheFirstBlockChecksTheOutputsFindsTheEngineReady) {
    for (int round = 0; round < Meetings; ++round) {
        SCOPED_TRACE(round);
        meeting.hostThread.store(0);
        meeting.hostWaits.store(false);
        meeting.blockDone.store(false);
        meeting.pinQueries.store(0);
        ChunkEngine engine(4, 2, 4, &meetingHost);
        engine.setSampleRate(44100.0f);
        engine.setBlockSize(64);
        engine.resume();
        // A restored state: the engine tells the host of changed values
        // from now on.
        std::vector<uint8_t> bank = bankOf(engine);
        ASSERT_GT(engine.setChunk(bank.data(), static_cast<int>(bank.size()), false), 0);
        void* data = nullptr;
        const int size = engine.getChunk(&data, true);
        ASSERT_GT(size, 0);
        std::vector<uint8_t> program(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        ASSERT_EQ(meeting.pinQueries.load(), 0) << "the outputs were checked before a block ran";
        ASSERT_FALSE(engine.isReady());

        std::vector<std::vector<float>> channels(static_cast<size_t>(engine.getOutputChannels()),
                                                 std::vector<float>(64));
        std::vector<float*> outs;
        for (auto& c : channels)
            outs.push_back(c.data());
        // From here the host's thread waits in its callback.
        meeting.hostThread.store(OsLib_c::getCurrentThreadID());
        std::thread audio([&] {
            await(meeting.hostWaits, std::memory_order_acquire);
            engine.processReplacing(nullptr, outs.data(), 64);
            meeting.blockDone.store(true, std::memory_order_relaxed);
        });
        EXPECT_EQ(engine.setChunk(program.data(), size, true), size);
        const bool readyAfterLoad = engine.isReady();
        audio.join();
        ASSERT_FALSE(meeting.overdue.load()) << "the load and the first block never met";
        EXPECT_TRUE(meeting.blockDone.load());
        EXPECT_GT(meeting.pinQueries.load(), 0) << "the first block checked no output";
        EXPECT_TRUE(readyAfterLoad) << "the load saw the outputs the first block checked";
    }
}

} // namespace
