// The sample memory between two threads: the player side picks a note's
// layers and reads their data under the immediate read permission while
// the editor side reloads, frees, reverses and re-homes layers that share
// one file. The player must never read a released or half-changed buffer;
// a busy layer is skipped.
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace sampletest;
using W = WaveRAM2_c;

namespace {

struct PlayerSide {
    long reads = 0;
    long skipped = 0;
    long wrongValues = 0;
    std::atomic<long> notes{0};

    void note(WaveRAM2_c& ram, int slot) {
        WaveSample_c* out[W::Layers + 1];
        LayerNote_c values[W::Layers];
        ram.prepProcWR(slot, Note_c(60, 100), out, values, 4);
        ++notes;
        for (int i = 0; out[i] != nullptr; ++i) {
            WaveSample_c& layer = *out[i];
            // As the sample player tries it: through the gate when the
            // layers have one and the block entered it free.
            if (!layer.lock.tryAudioRead()) {
                ++skipped;
                continue;
            }
            for (int k = 0; layer.left != nullptr && k < layer.frames; ++k)
                if (layer.left[k] != 1.0f)
                    ++wrongValues;
            if (layer.left != nullptr)
                ++reads;
            layer.lock.releaseAudioRead();
        }
    }
};

// Without a gate every read tries its layer's lock; behind the engine's
// gate a block without editor work passes them all at once, and the
// editor's every change waits for the block to end.
class SampleMemoryThreads : public ::testing::TestWithParam<bool> {};

TEST_P(SampleMemoryThreads, ThePlayerReadsWhileSharedLayersAreReloadedFreedAndReHomed) {
    const bool gated = GetParam();
    qdvtest::TempDir dir;
    // Constant files: after normalisation every frame is 1.0, forwards or
    // backwards, in whichever layer holds them.
    const std::string a = dir.file("a.wav");
    const std::string b = dir.file("b.wav");
    writeWav(a, 4000, 1, 44100, [](int, int) { return 0.5; });
    writeWav(b, 3000, 1, 44100, [](int, int) { return 0.25; });
    Memory m;
    m.ram->setFlagAskForMissing(false);
    // Slot 1 holds an alternation group that the player cycles through.
    m.set(1, 1, W::Alterne, 1);
    AudioGate_c gate;
    if (gated)
        m.ram->setLayerGate(&gate);

    std::atomic<bool> done{false};
    PlayerSide player;
    long freeBlocks = 0;
    std::thread audio([&] {
        while (!done.load()) {
            if (gated)
                freeBlocks += gate.enterAudio();
            player.note(*m.ram, 0);
            player.note(*m.ram, 1);
            if (gated)
                gate.leaveAudio();
        }
    });

    // Every round starts after the player has played since the last one,
    // so the two sides meet even when the machine gives them one core.
    auto waitForThePlayer = [&](long after) {
        while (player.notes.load() <= after)
            std::this_thread::yield();
        return player.notes.load();
    };
    long heard = 0;
    constexpr int Rounds = 60;
    for (int round = 0; round < Rounds; ++round) {
        heard = waitForThePlayer(heard);
        m.load(0, 0, a);  // master
        m.load(0, 1, a);  // borrowers
        m.load(1, 0, a);
        m.load(1, 1, a);
        m.set(0, 0, W::Volume, -(round % 30));
        m.ram->freeSample(0, 0);                 // re-homes the borrowers
        m.set(1, 0, W::Reverse, round % 2);      // a borrower or master reversed
        m.load(0, 1, round % 3 == 0 ? b : a);    // the heir reloaded
        m.ram->freeAllSamples(1);
        m.set(1, 1, W::Alterne, 1);
        m.load(1, 0, b);
        m.load(1, 1, a);
    }
    done.store(true);
    audio.join();

    EXPECT_EQ(player.wrongValues, 0);
    EXPECT_GE(player.notes.load(), Rounds);
    EXPECT_EQ(gate.getWriters(), 0) << "every change left the gate";
    // Normal reads happened; how many layers were busy, and how many blocks
    // passed the gate free, depends on timing.
    RecordProperty("reads", static_cast<int>(player.reads));
    RecordProperty("skipped", static_cast<int>(player.skipped));
    RecordProperty("free_blocks", static_cast<int>(freeBlocks));
}

INSTANTIATE_TEST_SUITE_P(Gate, SampleMemoryThreads, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "Gated" : "Ungated"; });

TEST(SampleMemoryThreadsBusy, ABusyLayerIsSkippedNotWaitedFor) {
    qdvtest::TempDir dir;
    const std::string a = dir.file("a.wav");
    writeWav(a, 1000, 1, 44100, [](int, int) { return 0.5; });
    Memory m;
    m.load(0, 0, a);
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread editor([&] {
        m.sample(0, 0).lock.getWritePermission();
        held.store(true);
        while (!release.load())
            std::this_thread::yield();
        m.sample(0, 0).lock.releaseWritePermission();
    });
    while (!held.load())
        std::this_thread::yield();
    PlayerSide player;
    player.note(*m.ram, 0);
    release.store(true);
    editor.join();
    EXPECT_EQ(player.skipped, 1);
    EXPECT_EQ(player.reads, 0);
    player.note(*m.ram, 0);
    EXPECT_EQ(player.reads, 1);
}

} // namespace
