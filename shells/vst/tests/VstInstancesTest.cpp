// Ten instances of the two VST 2 deliverables made, played and closed in
// one process, all alive at once, as a host with a large project holds
// them; the sanitizer build checks that none touches another's memory.
// Each gets its kit as a host gives it a project: a state chunk, made here
// by the engine library with four pads turned into drum models.
#include "Source/Synth/tests/plugin/QuietHost.h"
#include "base/ScriptedResponder_c.h"
#include "shells/vst/VandrelFactory.h"
#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Pads = 4;
constexpr int FirstPadKey = 35;  // pad 0's trigger note; pad p answers 35 + p

// The state chunk of an engine whose first pads play drum models.
std::vector<uint8_t> kitChunk() {
    ScriptedResponder_c script;  // answers the report of the REX library missing here
    ScopedResponder_c use(script);
    AudioEffect* effect = createVandrelInstance(&plugintest::quietHost, VandrelLayoutVST);
    if (!effect)
        return {};
    AEffect* record = effect->getAeffect();
    record->dispatcher(record, effOpen, 0, 0, nullptr, 0.0f);
    auto& engine = *static_cast<Vandrel_c*>(effect);
    const int models[Pads] = {VandrelGloIns_c::GenKick1, VandrelGloIns_c::GenSnare1, VandrelGloIns_c::GenClosedHat,
                              VandrelGloIns_c::GenTom};
    for (int pad = 0; pad < Pads; ++pad)
        engine.getInsSet().setParaVal(pad, VandrelGloIns_c::pGen0Type, models[pad]);
    void* data = nullptr;
    const VstIntPtr size = record->dispatcher(record, effGetChunk, 0, 0, &data, 0.0f);
    std::vector<uint8_t> chunk;
    if (size > 0 && data)
        chunk.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f);
    return chunk;
}

float peakOf(const qdvhost::RenderResult& result, int channel) {
    float peak = 0.0f;
    for (float v : result.channels[size_t(channel)])
        peak = std::max(peak, std::fabs(v));
    return peak;
}

} // namespace

TEST(VstInstances, TenAreMadePlayedAndClosedInOneProcess) {
    const std::vector<uint8_t> chunk = kitChunk();
    ASSERT_FALSE(chunk.empty());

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
        EXPECT_NE(host->setChunk(chunk, false), 0);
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
        // The pads sound on the first stereo output.
        EXPECT_GT(peakOf(result, 0), 0.01f);
        EXPECT_GT(peakOf(result, 1), 0.01f);
    }
    for (auto& host : hosts) {
        host->suspend();
        host->close();
    }
    hosts.clear();
}
