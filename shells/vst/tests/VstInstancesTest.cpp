// Ten instances of the two VST 2 deliverables made, played and closed in
// one process, all alive at once, as a host with a large project holds
// them; the sanitizer build checks that none touches another's memory.
#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

TEST(VstInstances, TenAreMadePlayedAndClosedInOneProcess) {
    qdvhost::HostSetup setup;
    setup.blockSize = 256;
    setup.length = 256 * 8;
    for (int k = 0; k < 4; ++k) {
        const uint8_t note = static_cast<uint8_t>(35 + 3 * k);
        setup.midi.push_back({256 * k + 17, {0x90, note, 100}});
        setup.midi.push_back({256 * k + 200, {0x80, note, 0}});
    }
    std::vector<std::unique_ptr<qdvhost::PluginHost>> hosts;
    for (int i = 0; i < 10; ++i) {
        auto host = std::make_unique<qdvhost::PluginHost>(setup);
        std::string error;
        ASSERT_TRUE(host->load(i % 2 ? QDV_VST32_PLUGIN : QDV_VST_PLUGIN, &error)) << error;
        host->start();
        hosts.push_back(std::move(host));
    }
    for (auto& host : hosts) {
        const qdvhost::RenderResult result = host->render();
        ASSERT_EQ(result.channels.size(), size_t(host->effect()->numOutputs));
        EXPECT_EQ(result.blocks, 8);
        for (const auto& channel : result.channels) {
            ASSERT_EQ(channel.size(), size_t(setup.length));
            for (float v : channel)
                ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 8.0f);
        }
    }
    for (auto& host : hosts) {
        host->suspend();
        host->close();
    }
    hosts.clear();
}
