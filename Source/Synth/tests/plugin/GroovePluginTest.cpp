// A groove played by the groove test plug-in inside the test host: its
// notes sound from the exact frames the host's tempo puts them on, follow a
// tempo change and the host's transport, and nothing sounds on after the
// transport stops.

#include "Source/Synth/tests/MidiFileBuilder.h"
#include "tools/host/PluginHost.h"

#include "tests/support/SoundCheck.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace miditest;
using namespace qdvhost;
using namespace qdvtest;

namespace {

const std::string kPlugin = QDV_GROOVE_PLUGIN;
constexpr double Rate = 48000.0;

using LoadProc = int (*)(AEffect*, const char*, int);

// One bar: keys 60, 64, 67, 72 at ticks 0, 480, 1440, 2880 (960 a quarter),
// each a sixteenth long but the third, which lasts an eighth.
struct GrooveNote {
    int key;
    int tick;
    int length;
};
constexpr GrooveNote kGroove[] = {{60, 0, 240}, {64, 480, 240}, {67, 1440, 480}, {72, 2880, 240}};

Bytes grooveFile() {
    Track t;
    int at = 0;
    for (const GrooveNote& n : kGroove) {
        t.on(static_cast<uint32_t>(n.tick - at), 9, n.key, 100).off(static_cast<uint32_t>(n.length), 9, n.key);
        at = n.tick + n.length;
    }
    t.end();
    return midiFile(0, 960, {t});
}

double frequencyOfKey(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

struct GroovePlugin : ::testing::Test {
    TempDir dir;
    HostSetup setup;
    std::string error;

    void SetUp() override {
        setup.sampleRate = Rate;
        // Blocks of 375 frames advance the host's quarter-note position by
        // 1/64 (1/51.2 at 150 BPM), sums that binary fractions hold
        // exactly, so the host's bar position carries no rounding.
        setup.blockSize = 375;
        dir.write("groove.mid", asText(grooveFile()));
    }
    // Loads the plug-in, starts it and gives it the groove on channel 1.
    void start(PluginHost& host) {
        ASSERT_TRUE(host.load(kPlugin, &error)) << error;
        host.start();
        auto load = reinterpret_cast<LoadProc>(host.findSymbol("qdvGrooveTestLoad"));
        ASSERT_NE(load, nullptr);
        ASSERT_EQ(load(host.effect(), dir.file("groove.mid").c_str(), 0), 8);
    }
    // Every note of the bar starting at frame barStart sounds from its
    // onset to its end at the tempo's frames per tick, at its key's pitch
    // (within a third of a semitone), and nothing sounds between.
    static void expectBar(const std::vector<float>& ch, int64_t barStart, double framesPerTick, const char* what) {
        int64_t silentFrom = barStart;
        for (const GrooveNote& n : kGroove) {
            const int64_t on = barStart + static_cast<int64_t>(n.tick * framesPerTick);
            const int64_t off = on + static_cast<int64_t>(n.length * framesPerTick);
            EXPECT_EQ(firstSound(ch, silentFrom, off), on) << what << ": key " << n.key;
            EXPECT_NEAR(frequencyOf(ch, on, off, Rate), frequencyOfKey(n.key), frequencyOfKey(n.key) * 0.02) << what << ": key " << n.key;
            silentFrom = off;
        }
    }
};

TEST_F(GroovePlugin, NotesSoundOnTheHostsTempoAndFollowItsChange) {
    // 120 BPM for two bars, then 150 BPM from frame 192,000 on.
    setup.length = 192000 + 2 * 76800 + 1000;
    ASSERT_TRUE(setup.applyLine("tempo-at 192000 150", &error)) << error;
    PluginHost host(setup);
    start(host);
    const RenderResult result = host.render(0.5f);
    ASSERT_EQ(result.channels.size(), 4u);
    const auto& ch = result.channels[0];

    // 120 BPM: 24,000 frames a quarter, 25 a tick, a bar of 96,000.
    expectBar(ch, 0, 25.0, "first bar");
    expectBar(ch, 96000, 25.0, "second bar");
    EXPECT_EQ(firstSound(ch, 96000 + 78000, 192000), -1);
    // 150 BPM: 19,200 frames a quarter, 20 a tick, a bar of 76,800.
    expectBar(ch, 192000, 20.0, "first bar at 150");
    expectBar(ch, 192000 + 76800, 20.0, "second bar at 150");
    EXPECT_EQ(firstSound(result.channels[1], 0, 1000), 0) << "both sides of the pair";
    EXPECT_EQ(firstSound(result.channels[2], 0, setup.length), -1) << "locked to channel 1";
}

TEST_F(GroovePlugin, FollowsTransportStartAndStopAndLeavesNoNoteOn) {
    // The host stands one and a half quarter notes into its bar, starts at
    // frame 30,000 and stops at frame 68,000; blocks start at multiples of
    // 375, so the stop takes effect at 68,250.
    setup.length = 160000;
    for (const char* line : {"transport stop", "ppq 1.5", "transport-at 30000 play", "transport-at 68000 stop"})
        ASSERT_TRUE(setup.applyLine(line, &error)) << error;
    setup.sortTimed();
    PluginHost host(setup);
    start(host);
    const RenderResult result = host.render(0.5f);
    const auto& ch = result.channels[0];

    EXPECT_EQ(firstSound(ch, 0, 30000), -1) << "silent while the host stands";
    // The groove starts at the host's place, 36,000 frames into the bar: the
    // third note (tick 1440) at once, the fourth (tick 2880) 36,000 later.
    EXPECT_EQ(firstSound(ch, 0, 42000), 30000);
    EXPECT_NEAR(frequencyOf(ch, 30000, 42000, Rate), frequencyOfKey(67), frequencyOfKey(67) * 0.02);
    EXPECT_EQ(firstSound(ch, 42000, 66000), -1);
    EXPECT_EQ(firstSound(ch, 42000, 68250), 66000);
    EXPECT_GT(peakOf(ch, 66000, 68250), 0.3f);
    // The stop silences the sounding note at once, and nothing follows.
    EXPECT_EQ(firstSound(ch, 68250, setup.length), -1);
}

} // namespace
