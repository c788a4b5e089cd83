// A loop through the VST deliverable: two bars of drum-model hats on
// sixteenths rendered at 100 BPM (4.8 s) by qdv-host, that file loaded as
// loop 0 of a kit folder and played by qdv-host at 120 BPM from a bar
// start: the slicer cuts one slice per hit and its pattern puts each hit on
// its sixteenth of the new tempo, pass after pass.
#include "tests/support/TempDir.h"
#include "tools/host/WavFile.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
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

} // namespace
