// A loop through the VST deliverable: two bars of drum-model hats on
// sixteenths rendered at 100 BPM (4.8 s) by qdv-host, that file loaded as
// loop 0 of a kit folder and played by qdv-host at 120 BPM from a bar
// start: the slicer cuts one slice per hit and its pattern puts each hit on
// its sixteenth of the new tempo, pass after pass. And kits with and
// without loops through qdv-render: pads and slices keep to their own
// notes, and the loop's pattern stops with the song.
#include "Source/Synth/tests/MidiFileBuilder.h"
#include "tests/support/TempDir.h"
#include "tools/host/WavFile.h"
#include "tools/tests/ToolRun.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

constexpr int kSixteenths = 32;  // two bars
// A sixteenth at 100 BPM, and at 120 BPM (44.1 kHz).
constexpr int kFramesAt100 = 6615;
constexpr double kFramesAt120 = 5512.5;
// One millisecond.
constexpr double kTolerance = 44.1;

bool run(const std::string& kit, const std::string& script, const std::string& out, const qdvtest::TempDir& dir) {
    const std::string command = std::string("'") + QDV_HOST_TOOL + "' '" + QDV_VST_PLUGIN + "' --kit '" + kit +
                                "' --script '" + script + "' --stereo-out '" + out + "' 2>>'" + dir.file("err.txt") +
                                "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Where a hit begins near `expected`: the first frame that reaches a
// tenth of the window's peak.
double onsetNear(const std::vector<float>& ch, double expected) {
    const auto from = static_cast<int64_t>(std::max(0.0, expected - 2 * kTolerance));
    const auto to = std::min<int64_t>(static_cast<int64_t>(expected + 1500), static_cast<int64_t>(ch.size()));
    float peak = 0.0f;
    for (int64_t f = from; f < to; ++f)
        peak = std::max(peak, std::fabs(ch[static_cast<size_t>(f)]));
    for (int64_t f = from; f < to; ++f)
        if (std::fabs(ch[static_cast<size_t>(f)]) >= 0.1f * peak)
            return static_cast<double>(f);
    return -1.0;
}

TEST(LoopRender, SlicesOfALoopAt100PlayOnTheirSixteenthsAt120) {
    qdvtest::TempDir dir;
    // The loop: a closed hat on every sixteenth at 100 BPM.
    const std::string source = dir.file("source");
    const std::string kit = dir.file("kit");
    ASSERT_EQ(std::system(("mkdir -p '" + source + "' '" + kit + "'").c_str()), 0);
    dir.write("source/kit.json", R"({"instruments": [{"note": 42, "model": "Closed Hat"}]})");
    std::string hits = "samplerate 44100\nblocksize 256\ntempo 100\ntimesig 4 4\nseconds 4.8\ntransport play\n";
    for (int q = 0; q < kSixteenths; ++q)
        hits += "note " + std::to_string(q * kFramesAt100) + " 10 42 " + std::to_string(q % 4 == 0 ? 120 : 90) +
                " 2000\n";
    dir.write("hits.txt", hits);
    ASSERT_TRUE(run(source, dir.file("hits.txt"), kit + "/loop.wav", dir)) << dir.read("err.txt");

    // Played as loop 0 at 120 BPM for two passes.
    dir.write("kit/kit.json",
              R"({"instruments": [{"note": 127, "model": "Plop"}], "loops": [{"loop": 0, "file": "loop.wav"}]})");
    dir.write("play.txt", "samplerate 44100\nblocksize 256\ntempo 120\ntimesig 4 4\nseconds 8.0\ntransport play\n");
    const std::string out = dir.file("out.wav");
    ASSERT_TRUE(run(kit, dir.file("play.txt"), out, dir)) << dir.read("err.txt");

    qdvhost::WavData wav;
    std::string error;
    ASSERT_TRUE(qdvhost::readWav(out, wav, &error)) << error;
    ASSERT_EQ(wav.channels.size(), 2u);
    EXPECT_EQ(wav.sampleRate, 44100.0);
    const std::vector<float>& left = wav.channels[0];
    for (int pass = 0; pass < 2; ++pass)
        for (int q = 0; q < kSixteenths; ++q) {
            const double expected = kFramesAt120 * (pass * kSixteenths + q);
            EXPECT_NEAR(onsetNear(left, expected), expected, kTolerance) << "pass " << pass << " sixteenth " << q;
        }
}

// The amplitude of a tone of `hz` in the frames [from, from + count) of ch
// (its Fourier coefficient at that frequency, Hann window); frames past
// the end are silence.
double toneLevel(const std::vector<float>& ch, double from, int count, double hz) {
    double re = 0.0, im = 0.0, weights = 0.0;
    const auto first = static_cast<int64_t>(from);
    for (int n = 0; n < count && first + n < static_cast<int64_t>(ch.size()); ++n) {
        if (first + n < 0)
            continue;
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * n / count);
        const double x = w * ch[static_cast<size_t>(first + n)];
        re += x * std::cos(2.0 * M_PI * hz * n / 44100.0);
        im += x * std::sin(2.0 * M_PI * hz * n / 44100.0);
        weights += w;
    }
    return weights > 0.0 ? 2.0 * std::hypot(re, im) / weights : 0.0;
}

// A burst of a sine of `hz` for `seconds` (faded in and out over 2 ms),
// then silence up to `total` seconds.
std::vector<std::vector<float>> burst(double hz, double seconds, double total, double at = 0.0) {
    std::vector<std::vector<float>> sound(1, std::vector<float>(static_cast<size_t>(total * 44100.0)));
    const auto start = static_cast<int64_t>(at * 44100.0);
    const auto frames = static_cast<int64_t>(seconds * 44100.0);
    for (int64_t f = 0; f < frames; ++f) {
        const double fade = std::min({1.0, f / 88.2, (frames - f) / 88.2});
        sound[0][static_cast<size_t>(start + f)] = static_cast<float>(0.5 * fade * std::sin(2.0 * M_PI * hz * f / 44100.0));
    }
    return sound;
}

constexpr double kPadHz = 1000.0;   // the pad's tone
constexpr double kLoopHz = 250.0;   // the loop's two hits, at 0 s and 1 s of its two seconds
constexpr int kWindow = 2205;       // 50 ms
// A tone is heard above this amplitude, and is absent below a hundredth of it.
constexpr double kHeard = 0.02;

struct Hit {
    double seconds;  // where a window of 50 ms starts
    double hz;
    bool heard;
};

struct LoopKitCase {
    const char* what;
    bool withLoop;
    std::vector<std::array<int, 3>> notes;  // seconds x 10, MIDI channel 1-16, key: each 0.25 s long
    std::vector<Hit> hits;
    const char* told;           // on standard error: the notes no pad or slice takes
    double endSeconds = 0.0;    // the song's end-of-track, when after its last note-off
};

// The song ends with its last note-off or at its end-of-track; the render
// ends within the longest tail then sounding: the loop's slice (up to the
// loop's next hit, 1 s in) and the pad's tone. Notes that neither a pad nor
// a slice takes are counted on standard error.
TEST(LoopRender, PadsAndSlicesKeepToTheirNotesAndTheLoopStopsWithTheSong) {
    qdvtest::TempDir dir;
    ASSERT_EQ(std::system(("mkdir -p '" + dir.file("pads") + "' '" + dir.file("looped") + "'").c_str()), 0);
    for (const char* kit : {"pads", "looped"})
        ASSERT_TRUE(qdvhost::writeWav(dir.file(std::string(kit) + "/tone.wav"), burst(kPadHz, 0.15, 0.15), 44100.0,
                                      qdvhost::WavFormat::Pcm16));
    auto loop = burst(kLoopHz, 0.1, 2.0);
    const auto second = burst(kLoopHz, 0.1, 2.0, 1.0);
    for (size_t f = 0; f < loop[0].size(); ++f)
        loop[0][f] += second[0][f];
    ASSERT_TRUE(qdvhost::writeWav(dir.file("looped/loop.wav"), loop, 44100.0, qdvhost::WavFormat::Pcm16));
    dir.write("pads/kit.json", R"({"instruments": [{"note": 36, "layers": [{"file": "tone.wav"}]}]})");
    dir.write("looped/kit.json", R"({"instruments": [{"note": 36, "layers": [{"file": "tone.wav"}]}],
                                     "loops": [{"loop": 0, "file": "loop.wav"}]})");
    const LoopKitCase cases[] = {
        {"pads alone, on any channel", false, {{5, 10, 36}, {10, 1, 36}},
         {{0.5, kPadHz, true}, {1.0, kPadHz, true}, {0.5, kLoopHz, false}}, ""},
        // The loop's pattern plays its first slice at 0 s, not the pad on
        // its key; the song's key 36 plays the pad, not the slice.
        {"a loop beside the pads", true, {{5, 10, 36}},
         {{0.0, kLoopHz, true}, {0.0, kPadHz, false}, {0.5, kPadHz, true}, {0.5, kLoopHz, false}}, ""},
        // The loop's own channel plays its slices; beside a loop the pads
        // answer channel 10 alone.
        {"the loop's channel and channel 1", true, {{5, 11, 37}, {5, 1, 36}},
         {{0.5, kLoopHz, true}, {0.5, kPadHz, false}},
         "qdv-render: 1 of 2 notes reached no pad or slice:\n"
         "qdv-render:   channel 1, which the kit does not listen on: 1 note (key 36: 1)\n"},
        {"slices alone", true, {{5, 11, 37}}, {{0.5, kLoopHz, true}, {0.5, kPadHz, false}}, ""},
        // The transport runs to the song's end, and the loop's pattern with
        // it: its second hit sounds.
        {"a song that ends after the loop's second hit", true, {{5, 10, 36}},
         {{0.5, kPadHz, true}, {1.0, kLoopHz, true}}, "", 1.5},
    };
    for (const LoopKitCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Ticks of 480 a quarter at 120 BPM: 960 a second. The notes'
        // events in time order, note-ons before note-offs of the same time.
        std::vector<std::array<uint32_t, 4>> events;  // tick, off, channel, key
        for (const auto& [tenths, channel, key] : c.notes) {
            const auto at = static_cast<uint32_t>(tenths * 96);
            events.push_back({at, 0, static_cast<uint32_t>(channel - 1), static_cast<uint32_t>(key)});
            events.push_back({at + 240, 1, static_cast<uint32_t>(channel - 1), static_cast<uint32_t>(key)});
        }
        std::sort(events.begin(), events.end());
        miditest::Track t;
        uint32_t now = 0;
        for (const auto& [tick, off, channel, key] : events) {
            if (off != 0)
                t.off(tick - now, static_cast<int>(channel), static_cast<int>(key));
            else
                t.on(tick - now, static_cast<int>(channel), static_cast<int>(key), 120);
            now = tick;
        }
        const auto endTick = static_cast<uint32_t>(std::lround(c.endSeconds * 960));
        t.end(endTick > now ? endTick - now : 0);
        tooltest::writeBytes(dir.file("song.mid"), miditest::midiFile(0, 480, {t}));
        const std::string out = dir.file("out.wav");
        const tooltest::ToolRun r = tooltest::run(std::string("'") + QDV_RENDER_TOOL + "' --plugin '" + QDV_VST_PLUGIN +
                                                      "' --out '" + out + "' '" +
                                                      dir.file(c.withLoop ? "looped" : "pads") + "' '" +
                                                      dir.file("song.mid") + "'",
                                                  dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(tooltest::toolLines(r.err), c.told);
        qdvhost::WavData wav;
        std::string error;
        ASSERT_TRUE(qdvhost::readWav(out, wav, &error)) << error;
        const std::vector<float>& left = wav.channels[0];
        for (const Hit& h : c.hits) {
            const double level = toneLevel(left, h.seconds * 44100.0, kWindow, h.hz);
            if (h.heard)
                EXPECT_GT(level, kHeard) << h.hz << " Hz at " << h.seconds << " s";
            else
                EXPECT_LT(level, kHeard / 100) << h.hz << " Hz at " << h.seconds << " s";
        }
        // The pattern stopped with the song: the loop's second hit, 1 s in,
        // sounds only when the song lasts that long, and the render ends
        // with the tails.
        const double songEnd = std::max(now / 960.0, c.endSeconds);
        if (songEnd <= 1.0) {
            EXPECT_LT(toneLevel(left, 1.0 * 44100.0, kWindow, kLoopHz), kHeard / 100);
        }
        EXPECT_LE(static_cast<double>(left.size()) / 44100.0, std::max(songEnd, 1.0) + 0.3);
        EXPECT_GE(static_cast<double>(left.size()) / 44100.0, songEnd);
    }
}

} // namespace
