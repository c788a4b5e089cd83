// Ten instances of the two VST 2 deliverables made, played and closed in
// one process, all alive at once, as a host with a large project holds
// them; the sanitizer build checks that none touches another's memory.
// Each gets a sound as a host gives it a stored preset: the program chunk
// of pad 0 (the program the host has selected), made here by the engine
// library with that pad turned into a kick drum model. The notes hit pad 0
// and three pads that keep their empty sampler.
#include "shells/vst/tests/KickProgram.h"
#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Pads = 4;
constexpr int FirstPadKey = vsttest::KickKey;  // pad 0's trigger note; pad p answers 35 + p
using vsttest::kickProgram;

float peakOf(const qdvhost::RenderResult& result, int channel) {
    float peak = 0.0f;
    for (float v : result.channels[size_t(channel)])
        peak = std::max(peak, std::fabs(v));
    return peak;
}

} // namespace

TEST(VstInstances, TenAreMadePlayedAndClosedInOneProcess) {
    const std::vector<uint8_t> program = kickProgram();
    ASSERT_FALSE(program.empty());

    qdvhost::HostSetup setup;
    setup.blockSize = 256;
    setup.length = 256 * 24;
    for (int pad = 0; pad < Pads; ++pad) {
        const uint8_t key = static_cast<uint8_t>(FirstPadKey + pad);
        setup.midi.push_back({256 * pad + 17, {0x90, key, 100}});
        setup.midi.push_back({256 * pad + 1000, {0x80, key, 0}});
    }
    std::vector<std::unique_ptr<qdvhost::PluginHost>> hosts;
    for (int i = 0; i < 10; ++i) {
        auto host = std::make_unique<qdvhost::PluginHost>(setup);
        std::string error;
        ASSERT_TRUE(host->load(i % 2 ? QDV_VST32_PLUGIN : QDV_VST_PLUGIN, &error)) << error;
        host->open();
        host->applyAudioSettings();
        EXPECT_GT(host->setChunk(program, true), 0);
        host->resume();
        hosts.push_back(std::move(host));
    }
    for (auto& host : hosts) {
        const qdvhost::RenderResult result = host->render();
        ASSERT_EQ(result.channels.size(), size_t(host->effect()->numOutputs));
        EXPECT_EQ(result.blocks, 24);
        for (const auto& channel : result.channels) {
            ASSERT_EQ(channel.size(), size_t(setup.length));
            for (float v : channel)
                ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 8.0f);
        }
        // The kick sounds on the first stereo output.
        EXPECT_GT(peakOf(result, 0), 0.01f);
        EXPECT_GT(peakOf(result, 1), 0.01f);
    }
    for (auto& host : hosts) {
        host->suspend();
        host->close();
    }
    hosts.clear();
}
