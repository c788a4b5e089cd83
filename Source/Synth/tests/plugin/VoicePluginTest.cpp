// The voice test plug-in loaded as a host loads it: host notes reach voices
// through the framework's note handling, with their note, velocity and zone
// cross-fade gain, from their exact sample, and the voices end after their
// release.

#include "tools/host/PluginHost.h"

#include "tests/support/SoundCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace qdvhost;
using namespace qdvtest;

namespace {

const std::string kPlugin = QDV_VOICE_PLUGIN;

// One instance at 44.1 kHz in blocks of 512, playing a script.
struct VoicePlugin : ::testing::Test {
    PluginHost host;

    RenderResult play(int64_t length, const std::vector<std::string>& lines) {
        HostSetup& setup = host.setup();
        setup.sampleRate = 44100.0;
        setup.blockSize = 512;
        setup.length = length;
        std::string error;
        for (const std::string& line : lines)
            EXPECT_TRUE(setup.applyLine(line, &error)) << error;
        setup.sortTimed();
        EXPECT_TRUE(host.load(kPlugin, &error)) << error;
        host.start();
        return host.render(0.75f);
    }
};

TEST_F(VoicePlugin, ANoteInOneZoneSoundsFromItsSampleAndEndsAfterItsRelease) {
    const RenderResult r = play(4000, {"note 1000 1 57 127 2000"});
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

TEST_F(VoicePlugin, ANoteInTheOverlapSoundsInBothZonesAtHalfGain) {
    const RenderResult r = play(2000, {"note 333 5 62 100 700"});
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
