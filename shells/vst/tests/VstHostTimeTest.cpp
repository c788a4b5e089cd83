// Host time out of every sensible range through the deliverable, as a
// broken or hostile host reports it: a tempo of 0.0001 or 1e9 beats per
// minute, a tempo that is no number, a song position that is no number.
// The plug-in takes them as no tempo or position at all: it plays on, and
// once the host reports a normal tempo again its notes sound. The sanitizer
// build stops at any undefined conversion on the way.
#include "shells/vst/tests/KickProgram.h"
#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int Block = 256;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Blocks played with the odd time, then with a normal one.
constexpr int OddBlocks = 40;
constexpr int NormalBlocks = 20;
constexpr double NormalTempo = 120.0;
// A kick at full velocity peaks far above this on the main output.
constexpr float Audible = 0.01f;

struct OddTime {
    const char* what;
    double tempo;     // reported during the odd blocks
    double position;  // quarter notes at the start
};

const OddTime kOddTimes[] = {
    {"tempo 0.0001", 0.0001, 0.0},
    {"tempo 1e9", 1e9, 0.0},
    {"tempo NaN", NaN, 0.0},
    {"position NaN", NormalTempo, NaN},
    {"tempo -120", -120.0, 0.0},
    {"position -1e300", NormalTempo, -1e300},
};

// Renders the odd time, then the normal one; the main output's peak in the
// normal blocks.
void renderOddThenNormal(const OddTime& c, const std::vector<uint8_t>& program) {
    qdvhost::HostSetup setup;
    setup.blockSize = Block;
    setup.startPpq = c.position;
    qdvhost::PluginHost host(setup);
    std::string error;
    ASSERT_TRUE(host.load(QDV_VST_PLUGIN, &error)) << error;
    host.open();
    host.applyAudioSettings();
    ASSERT_GT(host.setChunk(program, true), 0);
    host.resume();

    const int outputs = host.effect()->numOutputs;
    std::vector<std::vector<float>> channels(static_cast<size_t>(outputs), std::vector<float>(Block));
    std::vector<float*> pointers;
    for (auto& channel : channels)
        pointers.push_back(channel.data());
    const uint8_t key = static_cast<uint8_t>(vsttest::KickKey);
    float peak = 0.0f;
    for (int b = 0; b < OddBlocks + NormalBlocks; ++b) {
        const bool odd = b < OddBlocks;
        std::vector<qdvhost::MidiAt> events;
        const int64_t start = int64_t{b} * Block;
        // A kick every ten blocks: each note start asks the host where the
        // bar is.
        if (b % 10 == 0)
            events.push_back({start + 17, {0x90, key, 127}});
        if (b % 10 == 5)
            events.push_back({start, {0x80, key, 0}});
        host.processBlock(start, Block, odd ? c.tempo : NormalTempo, events, pointers.data());
        for (const auto& channel : channels)
            for (float v : channel)
                ASSERT_TRUE(std::isfinite(v)) << "block " << b;
        if (!odd)
            for (float v : channels[0])
                peak = std::max(peak, std::fabs(v));
    }
    EXPECT_GT(peak, Audible) << "the notes after the odd time sound";
    host.suspend();
    host.close();
}

TEST(VstHostTime, OddTimeIsTakenAsNoTimeAndTheRenderGoesOn) {
    const std::vector<uint8_t> program = vsttest::kickProgram();
    ASSERT_FALSE(program.empty());
    for (const OddTime& c : kOddTimes) {
        SCOPED_TRACE(c.what);
        renderOddThenNormal(c, program);
    }
}

} // namespace
