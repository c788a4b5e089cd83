// The sample player rendering from the real sample memory on one thread
// while another reloads, frees, reverses and re-homes the layers it plays:
// every frame it writes is the layers' level or silence, never garbage.

#include "dsp/tests/SampleLayersDouble.h"
#include "samples/WaveRAM2_c.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace dsptest;
using W = WaveRAM2_c;

namespace {

TEST(SamplePlayerFromMemoryThreads, RendersWhileTheEditorChangesSharedLayers) {
    qdvtest::TempDir dir;
    const std::string a = dir.file("a.wav");
    const std::string b = dir.file("b.wav");
    // Constant files: every loaded frame is 1.0, forwards or backwards.
    sampletest::writeWav(a, 3000, 1, 44100, [](int, int) { return 0.5; });
    sampletest::writeWav(b, 2000, 1, 44100, [](int, int) { return 0.25; });
    sampletest::Memory m;
    m.ram->setFlagAskForMissing(false);
    m.load(0, 0, a);
    m.load(0, 1, a);
    m.set(0, 0, W::VeloHi, 64);
    m.set(0, 1, W::VeloLo, 65);

    std::atomic<bool> done{false};
    long wrong = 0;
    std::atomic<long> blocks{0};
    std::thread audio([&] {
        Player p(*m.ram);
        std::vector<float> left;
        while (!done.load()) {
            // One layer at a time sounds (layer 1 takes velocities above
            // 64), so every written frame is 1.0 or 0.
            p.start(0, Note_c(60, blocks.load() % 2 ? 40 : 100));
            for (int i = 0; i < 4; ++i) {
                left.clear();
                p.block(128, &left);
                for (float x : left)
                    if (x != 0.0f && x != 1.0f)
                        ++wrong;
                ++blocks;
            }
        }
    });

    // At least 40 rounds, and on until the audio side has rendered some
    // blocks among them (a loaded machine may start it late).
    for (int round = 0; round < 40 || blocks.load() < 8; ++round) {
        m.ram->freeSample(0, 0);          // layer 1 inherits the data
        m.load(0, 0, round % 2 ? a : b);  // borrows from layer 1 or reads b
        m.set(0, 1, W::Reverse, round % 2);
        m.load(0, 1, a);
        m.load(3, 0, a);
        m.ram->freeAllSamples(3);
    }
    done.store(true);
    audio.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_GE(blocks.load(), 8);
}

} // namespace
