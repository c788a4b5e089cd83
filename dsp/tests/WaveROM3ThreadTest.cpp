// Wave tables read on one thread while owners at the same and at other
// sample rates are created, rebuilt and destroyed on another.

#include "dsp/WaveROM3M_c.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace {

TEST(WaveROM3Thread, TablesStayIntactWhileOtherOwnersComeAndGo) {
    WaveROM3M_c reader(4);
    reader.setSampleRate(44100.0f);
    reader.create(true);
    std::atomic<bool> stop{false};
    std::atomic<long> bad{0};
    std::atomic<long> reads{0};
    std::thread audio([&] {
        int note = 41;
        while (!stop.load()) {
            for (int w = 0; w < 4; ++w) {
                const float* t = nullptr;
                // Each round asks for all four waveforms of table set 0 at the current note, so
                // every table the reader hands out gets checked.
                reader.getWaveform(0, w, note, &t);
                float peak = 0.0f;
                for (int k = 0; t != nullptr && k < WaveROM3_c::TableLength; ++k)
                    peak = std::max(peak, std::fabs(t[k]));
                // A table counts as bad when none comes back or its largest magnitude is not 1
                // within 1e-6.
                if (t == nullptr || std::fabs(peak - 1.0f) > 1e-6f)
                    bad.fetch_add(1);
            }
            // The note steps 41, 44, … 113, then wraps to 41.
            note = note >= 113 ? 41 : note + 3;
            reads.fetch_add(1);
        }
    });
    // 44100 appears twice, so some owners share the reader's rate and others differ from it.
    const float rates[] = {44100.0f, 48000.0f, 96000.0f, 44100.0f, 88200.0f};
    for (int round = 0; round < 12; ++round) {
        auto other = std::make_unique<WaveROM3M_c>(4);
        other->setSampleRate(rates[round % 5]);
        other->create(true);
        // The rate changes after create, before the owner is destroyed.
        other->setSampleRate(rates[(round + 1) % 5]);
        other.reset();
    }
    // The audio thread must have finished at least 100 rounds before it is stopped.
    while (reads.load() < 100)
        std::this_thread::yield();
    stop.store(true);
    audio.join();
    EXPECT_EQ(bad.load(), 0);
    // The other owners' rates leave the reader's creation rate as it was.
    EXPECT_EQ(reader.getCreationRate(), 44100.0f);
}

} // namespace
