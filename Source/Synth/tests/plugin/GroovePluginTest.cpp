// A groove played by the groove test plug-in inside the test host: its
// notes sound from the exact frames the host's tempo puts them on, follow a
// tempo change and the host's transport, and nothing sounds on after the
// transport stops.

#include "Source/Synth/tests/FifoWatchdog.h"
#include "Source/Synth/tests/MidiFileBuilder.h"
#include "tools/host/PluginHost.h"

#include "tests/support/SoundCheck.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <sys/stat.h>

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

// Two bars of quarter notes, each a sixteenth long, keys 60 to 67 in turn,
// so the key tells which quarter note of the loop sounds.
constexpr int kTwoBarKeys[8] = {60, 62, 64, 65, 67, 69, 71, 72};
Bytes twoBarGroove() {
    Track t;
    for (int q = 0; q < 8; ++q)
        t.on(q == 0 ? 0 : 720, 9, kTwoBarKeys[q], 100).off(240, 9, kTwoBarKeys[q]);
    t.end();
    return midiFile(0, 960, {t});
}

// The note between the frames on and off (the host's grid, in exact
// frames): it starts within one frame of on, sounds at its key's pitch,
// ends within one frame of off, and nothing sounds from the end of the
// note before (silentFrom) up to it.
void expectNote(const std::vector<float>& ch, int64_t silentFrom, double on, double off, int key, const char* what) {
    const int64_t onset = firstSound(ch, silentFrom, static_cast<int64_t>(on) + 3);
    EXPECT_NEAR(static_cast<double>(onset), on, 1.0) << what << ": key " << key << " at " << on;
    const auto first = static_cast<int64_t>(std::ceil(on)) + 1;
    const auto last = static_cast<int64_t>(off) - 1;
    EXPECT_NEAR(frequencyOf(ch, first, last, Rate), frequencyOfKey(key), frequencyOfKey(key) * 0.02) << what;
    EXPECT_GT(peakOf(ch, last - 40, last), 0.1f) << what << ": key " << key << " sounds to its end";
    EXPECT_EQ(firstSound(ch, static_cast<int64_t>(std::floor(off)) + 2, static_cast<int64_t>(off) + 200), -1)
        << what << ": key " << key << " ends at " << off;
}

TEST_F(GroovePlugin, TwoBarGrooveKeepsItsBeatThroughATempoChangeInTheBar) {
    // 90 BPM (32,000 frames a quarter note) up to quarter note 2 of the
    // first bar, frame 64,000; then 120 BPM (24,000 frames).
    dir.write("two.mid", asText(twoBarGroove()));
    setup.blockSize = 500;
    setup.tempo = 90.0;
    setup.length = 64000 + 14 * 24000 + 1000;
    ASSERT_TRUE(setup.applyLine("tempo-at 64000 120", &error)) << error;
    PluginHost host(setup);
    ASSERT_TRUE(host.load(kPlugin, &error)) << error;
    host.start();
    auto load = reinterpret_cast<LoadProc>(host.findSymbol("qdvGrooveTestLoad"));
    ASSERT_NE(load, nullptr);
    ASSERT_EQ(load(host.effect(), dir.file("two.mid").c_str(), 0), 16);
    const RenderResult result = host.render(0.5f);
    const auto& ch = result.channels[0];

    // Quarter note q of the host's song, in frames.
    auto frameOf = [](double q) { return q <= 2.0 ? q * 32000.0 : 64000.0 + (q - 2.0) * 24000.0; };
    int64_t silentFrom = 0;
    for (int q = 0; q < 16; ++q) {
        const double on = frameOf(q);
        const double off = frameOf(q + 0.25);
        expectNote(ch, silentFrom, on, off, kTwoBarKeys[q % 8], q < 2 ? "at 90 BPM" : "at 120 BPM");
        silentFrom = static_cast<int64_t>(off) + 2;
    }
}

// Ten minutes at 130 BPM and 44,100 Hz, where neither a bar (81,415.38
// frames) nor a tick is a whole number of frames: every note of a two-bar
// groove starts and ends within one frame of its place on the host's grid.
TEST_F(GroovePlugin, TenMinutesAt130BpmStayOnTheHostsGrid) {
    constexpr double rate = 44100.0;
    constexpr double framesPerQuarter = rate * 60.0 / 130.0;
    struct Note {
        int tick, key;
    };
    // Ticks of 960 a quarter note, each note 200 ticks long.
    const Note notes[] = {{0, 72},    {333, 74},  {1000, 76}, {1919, 77},
                          {2500, 79}, {3847, 81}, {5555, 83}, {6999, 84}};
    Track t;
    int at = 0;
    for (const Note& n : notes) {
        t.on(static_cast<uint32_t>(n.tick - at), 9, n.key, 100).off(200, 9, n.key);
        at = n.tick + 200;
    }
    t.end();
    dir.write("long.mid", asText(midiFile(0, 960, {t})));

    setup.sampleRate = rate;
    setup.blockSize = 512;
    setup.tempo = 130.0;
    // Ten minutes in twenty pieces of 30 seconds, each piece going on from
    // where the last stopped.
    constexpr int64_t piece = 30 * 44100;
    setup.length = piece;
    PluginHost host(setup);
    ASSERT_TRUE(host.load(kPlugin, &error)) << error;
    host.start();
    auto load = reinterpret_cast<LoadProc>(host.findSymbol("qdvGrooveTestLoad"));
    ASSERT_NE(load, nullptr);
    ASSERT_EQ(load(host.effect(), dir.file("long.mid").c_str(), 0), 16);

    // What was rendered from frame `kept` on, enough to hold the next note.
    std::vector<float> kept;
    int64_t keptFrom = 0;
    int checked = 0;
    int64_t silentFrom = 0;
    for (int p = 0; p < 20; ++p) {
        const RenderResult result = host.render(0.5f);
        kept.insert(kept.end(), result.channels[0].begin(), result.channels[0].end());
        const int64_t renderedTo = (p + 1) * piece;
        for (;; ++checked) {
            const Note& n = notes[checked % 8];
            const double quarter = (checked / 8) * 8.0 + n.tick / 960.0;
            const double on = quarter * framesPerQuarter;
            const double off = (quarter + 200.0 / 960.0) * framesPerQuarter;
            if (off + 300.0 >= static_cast<double>(renderedTo))
                break;
            // The same checks as above, on the frames kept.
            const int64_t onset = firstSound(kept, silentFrom - keptFrom, static_cast<int64_t>(on) + 3 - keptFrom);
            ASSERT_NEAR(static_cast<double>(onset + keptFrom), on, 1.0) << "note " << checked;
            const int64_t end = static_cast<int64_t>(std::floor(off)) + 2 - keptFrom;
            ASSERT_GT(peakOf(kept, end - 43, end - 3), 0.1f) << "note " << checked << " sounds to its end";
            ASSERT_EQ(firstSound(kept, end, end + 200), -1) << "note " << checked << " ends at " << off;
            silentFrom = static_cast<int64_t>(off) + 2;
        }
        // Keep only what the next note needs.
        const int64_t drop = std::min<int64_t>(silentFrom - keptFrom, static_cast<int64_t>(kept.size()));
        kept.erase(kept.begin(), kept.begin() + drop);
        keptFrom += drop;
    }
    EXPECT_EQ(checked / 8, 162) << "the notes of 162 passes through the two bars were checked";
}

// A project restored with a groove file that is a FIFO is refused at once
// (the reader would otherwise wait for a writer, holding the host's
// thread), and the groove that plays stays.
TEST_F(GroovePlugin, RestoredStateNamingAFifoIsRefusedAtOnce) {
    const std::string fifo = dir.file("pipe.mid");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    synthtest::FifoWatchdog watchdog(fifo);

    // A project whose groove is the FIFO.
    setup.length = 96000;
    PluginHost first(setup);
    ASSERT_TRUE(first.load(kPlugin, &error)) << error;
    first.start();
    auto loadFirst = reinterpret_cast<LoadProc>(first.findSymbol("qdvGrooveTestLoad"));
    ASSERT_NE(loadFirst, nullptr);
    auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(loadFirst(first.effect(), fifo.c_str(), 0), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
    const std::vector<uint8_t> project = first.getChunk(false);
    ASSERT_FALSE(project.empty());

    // An instance playing its groove gets that project.
    PluginHost second(setup);
    start(second);
    began = std::chrono::steady_clock::now();
    EXPECT_EQ(second.setChunk(project, false), static_cast<VstIntPtr>(project.size()));
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
    const RenderResult result = second.render(0.5f);
    expectBar(result.channels[0], 0, 25.0, "the groove that played before");
}

} // namespace
