// Reslicing on the user-interface thread while the audio thread plays the
// loop's pattern: the slice instruments' ranges and the pattern change
// under a running player, the sound stays finite and every threshold
// lands. Run under ThreadSanitizer too.
#include "engine/tests/EngineRig.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using enginetest::EngineRig;
using S = WaveSlicer_c;

namespace {

constexpr int Rate = 44100;
constexpr int Reslices = 12;

TEST(LoopThread, ReslicingWhileTheLoopPlays) {
    qdvtest::TempDir dir;
    const std::string file = dir.file("loop.wav");
    // Eight hits of rising level in half a second.
    sampletest::writeWav(file, Rate / 2, 1, Rate, [](int, int i) {
        const int at = i % 2756;
        return 0.1 * (1 + i / 2756) * std::exp(-at / 120.0) * ((i * 7919) % 200 - 100) / 100.0;
    });
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    S& slicer = e.getSlicer(0);
    slicer.setParaCharPtr(0, S::pCmdLoadFilename, file.c_str());
    ASSERT_TRUE(slicer.isLoopLoaded());
    const int found = slicer.getSliceCount();
    ASSERT_GE(found, 2);
    e.getLoopPlayer(0).setParaVal(0, MIDIPlayer_c::pOnOff, 1);
    rig.render();

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        while (!stop.load()) {
            rig.render();
            for (const auto& channel : rig.channels)
                for (float v : channel)
                    if (!std::isfinite(v))
                        finite.store(false);
            blocks.fetch_add(1);
        }
    });
    while (blocks.load() == 0)
        std::this_thread::yield();
    for (int k = 0; k < Reslices; ++k) {
        // From every slice to the strongest alone and back.
        slicer.setParaVal(0, S::pSliceThreshold, k % 2 == 0 ? 1000 : 0);
        EXPECT_EQ(slicer.getSliceCount(), k % 2 == 0 ? 1 : found) << k;
    }
    stop.store(true);
    audio.join();
    EXPECT_TRUE(finite.load());
    EXPECT_EQ(e.getLoopPlayer(0).getEventCount(), 2 * found);
}

} // namespace
