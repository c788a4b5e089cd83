// Ten instances of the two VST 2 deliverables made, played and closed in
// one process, all alive at once, as a host with a large project holds
// them; the sanitizer build checks that none touches another's memory.
// Each gets a sound as a host gives it a stored preset: the program chunk
// of pad 0 (the program the host has selected), made here by the engine
// library with that pad turned into a kick drum model. The notes hit pad 0
// and three pads that keep their empty sampler.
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
constexpr int ProgramChunk = 1;  // effGetChunk's index: the current program, not the bank

// The program chunk of pad 0 playing a kick drum model.
std::vector<uint8_t> kickProgram() {
    ScriptedResponder_c script;  // answers the report of the REX library missing here
    ScopedResponder_c use(script);
    AudioEffect* effect = createVandrelInstance(&plugintest::quietHost, VandrelLayoutVST);
    if (!effect)
        return {};
    AEffect* record = effect->getAeffect();
    record->dispatcher(record, effOpen, 0, 0, nullptr, 0.0f);
    static_cast<Vandrel_c*>(effect)->getInsSet().setParaVal(0, VandrelGloIns_c::pGen0Type, VandrelGloIns_c::GenKick1);
    void* data = nullptr;
    const VstIntPtr size = record->dispatcher(record, effGetChunk, ProgramChunk, 0, &data, 0.0f);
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
