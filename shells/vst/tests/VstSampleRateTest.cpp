// A host hands the deliverables a sample rate the engine cannot run at
// while they play (no number, infinite, 0, below 8 kHz or above 384 kHz,
// just outside included): they render silence, never a value that is not
// a number, and sound again as soon as the host gives a usable rate.
#include "shells/vst/tests/KickProgram.h"
#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int BlockSize = 256;
constexpr int Blocks = 16;
constexpr float UsableRate = 44100.0f;
// A kick at full velocity peaks far above this; the engine's silence (its
// output left cleared) stays far below the other.
constexpr float SoundingPeak = 0.05f;
constexpr float SilentPeak = 1e-5f;

struct Level {
    float peak = 0.0f;
    bool allFinite = true;
};

Level levelOf(const qdvhost::RenderResult& result) {
    Level level;
    for (const std::vector<float>& channel : result.channels)
        for (float v : channel) {
            if (!std::isfinite(v))
                level.allFinite = false;
            else
                level.peak = std::max(level.peak, std::fabs(v));
        }
    return level;
}

qdvhost::HostSetup kickEveryRender() {
    qdvhost::HostSetup setup;
    setup.sampleRate = UsableRate;
    setup.blockSize = BlockSize;
    setup.length = BlockSize * Blocks;
    setup.midi.push_back({17, {0x90, static_cast<uint8_t>(vsttest::KickKey), 127}});
    setup.midi.push_back({BlockSize * 8, {0x80, static_cast<uint8_t>(vsttest::KickKey), 0}});
    return setup;
}

} // namespace

TEST(VstSampleRate, AnUnusableRateWhilePlayingGivesSilenceAndAUsableOneSoundAgain) {
    const std::vector<uint8_t> program = vsttest::kickProgram();
    ASSERT_FALSE(program.empty());
    const float infinite = std::numeric_limits<float>::infinity();
    const float unusable[] = {infinite,  std::numeric_limits<float>::quiet_NaN(), 0.0f, 1000.5f, 7999.5f,
                              384000.5f, 768000.0f};
    for (const char* plugin : {QDV_VST_PLUGIN, QDV_VST32_PLUGIN}) {
        for (const float rate : unusable) {
            SCOPED_TRACE(std::string(plugin) + " at " + std::to_string(rate));
            qdvhost::PluginHost host(kickEveryRender());
            std::string error;
            ASSERT_TRUE(host.load(plugin, &error)) << error;
            host.open();
            host.applyAudioSettings();
            ASSERT_GT(host.setChunk(program, true), 0);
            host.resume();
            const Level before = levelOf(host.render());
            EXPECT_TRUE(before.allFinite);
            EXPECT_GT(before.peak, SoundingPeak) << "the kick sounds at a usable rate";

            host.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
            Level at = levelOf(host.render());
            EXPECT_TRUE(at.allFinite) << "while resumed";
            EXPECT_LT(at.peak, SilentPeak) << "while resumed";
            host.suspend();
            host.resume();
            at = levelOf(host.render());
            EXPECT_TRUE(at.allFinite) << "resumed at that rate";
            EXPECT_LT(at.peak, SilentPeak) << "resumed at that rate";

            host.dispatch(effSetSampleRate, 0, 0, nullptr, UsableRate);
            host.suspend();
            host.resume();
            const Level after = levelOf(host.render());
            EXPECT_TRUE(after.allFinite);
            EXPECT_GT(after.peak, SoundingPeak) << "a usable rate again";
            host.suspend();
            host.close();
        }
    }
}
