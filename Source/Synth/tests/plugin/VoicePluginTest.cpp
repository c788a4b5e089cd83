// The voice test plug-in loaded as a host loads it: host notes reach voices
// through the framework's note handling, with their note, velocity and zone
// cross-fade gain, from their exact sample, and the voices end after their
// release.

#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace qdvhost;

namespace {

const std::string kPlugin = QDV_VOICE_PLUGIN;

int64_t firstSound(const std::vector<float>& ch, int64_t from, int64_t to) {
    for (int64_t f = from; f < to && f < static_cast<int64_t>(ch.size()); ++f)
        if (std::fabs(ch[f]) > 1e-5f)
            return f;
    return -1;
}

float peakOf(const std::vector<float>& ch, int64_t from, int64_t to) {
    float p = 0.0f;
    for (int64_t f = from; f < to; ++f)
        p = std::max(p, std::fabs(ch[f]));
    return p;
}

double frequencyOf(const std::vector<float>& ch, int64_t from, int64_t to, double rate) {
    int crossings = 0;
    for (int64_t f = from + 1; f < to; ++f)
        if ((ch[f - 1] < 0.0f) != (ch[f] < 0.0f))
            ++crossings;
    return crossings / 2.0 / ((to - from) / rate);
}

RenderResult play(const std::vector<std::string>& lines, PluginHost& host) {
    std::string error;
    for (const std::string& line : lines)
        EXPECT_TRUE(host.setup().applyLine(line, &error)) << error;
    host.setup().sortTimed();
    EXPECT_TRUE(host.load(kPlugin, &error)) << error;
    host.open();
    host.applyAudioSettings();
    host.resume();
    return host.render(0.75f);
}

TEST(VoicePlugin, ANoteInOneZoneSoundsFromItsSampleAndEndsAfterItsRelease) {
    HostSetup setup;
    setup.sampleRate = 44100.0;
    setup.blockSize = 512;
    setup.length = 4000;
    PluginHost host(setup);
    const RenderResult r = play({"note 1000 1 57 127 2000"}, host);
    ASSERT_EQ(r.channels.size(), 4u);
    const auto& low = r.channels[0];
    const auto& high = r.channels[2];
    EXPECT_EQ(firstSound(low, 0, 4000), 1000) << "the voice starts at the note's sample";
    EXPECT_NEAR(low[1000], 0.5f, 1e-6f) << "velocity 127, alone in its zone: gain 0.5";
    EXPECT_NEAR(frequencyOf(low, 1000, 3000, 44100.0), 220.0, 12.0);
    EXPECT_EQ(firstSound(high, 0, 4000), -1) << "note 57 lies outside the second zone";
    // The release fades over 64 samples, then the voice has ended.
    EXPECT_GT(peakOf(low, 3000, 3032), 0.2f);
    EXPECT_LT(peakOf(low, 3032, 3064), 0.26f);
    EXPECT_EQ(firstSound(low, 3064, 4000), -1);
    host.close();
}

TEST(VoicePlugin, ANoteInTheOverlapSoundsInBothZonesAtHalfGain) {
    HostSetup setup;
    setup.sampleRate = 44100.0;
    setup.blockSize = 512;
    setup.length = 2000;
    PluginHost host(setup);
    const RenderResult r = play({"note 333 5 62 100 700"}, host);
    ASSERT_EQ(r.channels.size(), 4u);
    // Zones 0..64 and 60..127 overlap on 60..64: note 62 gets 0.5 in both.
    const float want = 0.5f * 100.0f / 127.0f * 0.5f;
    for (int c : {0, 1, 2, 3}) {
        EXPECT_EQ(firstSound(r.channels[c], 0, 2000), 333) << "output " << c;
        EXPECT_NEAR(r.channels[c][333], want, 1e-6f) << "output " << c;
        EXPECT_EQ(firstSound(r.channels[c], 1033 + 64, 2000), -1) << "output " << c;
    }
    host.close();
}

} // namespace
