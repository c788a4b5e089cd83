// The main job's demo: tools/demo/groove.txt played through the VST
// deliverable with the demo kit (qdv-host --kit tools/demo, as
// scripts/run.sh runs it). The demo WAV is the main stereo pair, the first
// two of the outputs the all-outputs WAV beside it holds; every kick and hat
// of the script sounds in it from its own frame: the kick low, the hat high,
// the kick above the hat and the whole under full scale.
#include "tests/support/SoundCheck.h"
#include "tests/support/TempDir.h"
#include "tools/host/HostSetup.h"
#include "tools/host/WavFile.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

constexpr double kRate = 44100.0;
constexpr int kKick = 36, kHat = 42;
// The spectrum of a hit, by zero crossings over its first 20 ms.
constexpr int64_t kMeasureFrames = 882;
constexpr double kKickBelowHz = 400.0, kHatAboveHz = 3000.0;
// An eighth note at 120 BPM: the notes of the groove lie this far apart.
constexpr int64_t kEighth = 11025;

TEST(DemoGroove, KickAndHatSoundAtTheirScriptFramesInTheStereoDemo) {
    qdvtest::TempDir dir;
    const std::string wavPath = dir.file("groove.wav");
    const std::string allPath = dir.file("groove-all-outputs.wav");
    const std::string command = std::string("'") + QDV_HOST_TOOL + "' '" + QDV_VST_PLUGIN + "' --kit '" +
                                QDV_DEMO_FOLDER + "' --script '" + QDV_DEMO_FOLDER + "/groove.txt' --stereo-out '" +
                                wavPath + "' --out '" + allPath + "' --report '" + dir.file("report.txt") + "' 2>'" +
                                dir.file("err.txt") + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << dir.read("err.txt");

    // The notes of the script, read as the host reads them.
    std::ifstream script(std::string(QDV_DEMO_FOLDER) + "/groove.txt");
    std::stringstream text;
    text << script.rdbuf();
    qdvhost::HostSetup setup;
    std::string error;
    ASSERT_TRUE(setup.applyScript(text.str(), &error)) << error;
    setup.sortTimed();

    qdvhost::WavData wav, all;
    ASSERT_TRUE(qdvhost::readWav(wavPath, wav, &error)) << error;
    ASSERT_TRUE(qdvhost::readWav(allPath, all, &error)) << error;
    ASSERT_EQ(wav.channels.size(), 2u);
    // 8 stereo pairs and 20 mono outputs.
    ASSERT_EQ(all.channels.size(), 36u);
    for (size_t c = 0; c < 2; ++c)
        EXPECT_EQ(wav.channels[c], all.channels[c]) << c;
    // The report the README names.
    EXPECT_NE(dir.read("report.txt").find("name: QDV\n"), std::string::npos);
    int kicks = 0, hats = 0;
    float softestKick = 1e9f, loudestHat = 0.0f, peak = 0.0f;
    for (const qdvhost::MidiAt& m : setup.midi) {
        if ((m.bytes[0] & 0xF0) != 0x90 || m.bytes[2] == 0)
            continue;
        const int key = m.bytes[1];
        ASSERT_TRUE(key == kKick || key == kHat) << key;
        (key == kKick ? kicks : hats)++;
        // The notes lie an eighth (11025 frames) apart; each one's window
        // holds it alone.
        const float hit = std::max(qdvtest::peakOf(wav.channels[0], m.frame, m.frame + kEighth),
                                   qdvtest::peakOf(wav.channels[1], m.frame, m.frame + kEighth));
        if (key == kKick)
            softestKick = std::min(softestKick, hit);
        else
            loudestHat = std::max(loudestHat, hit);
        peak = std::max(peak, hit);
        for (int c = 0; c < 2; ++c) {
            const auto& ch = wav.channels[static_cast<size_t>(c)];
            // Silent up to the note's frame, sounding from it on.
            EXPECT_EQ(qdvtest::firstSound(ch, m.frame - 2000, m.frame + 2000, 1e-4f), m.frame)
                << "key " << key << " at " << m.frame << ", channel " << c;
            const double hz = qdvtest::frequencyOf(ch, m.frame, m.frame + kMeasureFrames, kRate);
            if (key == kKick)
                EXPECT_LT(hz, kKickBelowHz) << "kick at " << m.frame << ", channel " << c;
            else
                EXPECT_GT(hz, kHatAboveHz) << "hat at " << m.frame << ", channel " << c;
        }
    }
    EXPECT_EQ(kicks, 8);
    EXPECT_EQ(hats, 8);
    // The kit's levels balance it: the softest kick (velocity 110) sounds
    // above the loudest hat (velocity 90), and the groove stays below
    // -1 dBFS.
    const auto db = [](float v) { return 20.0 * std::log10(std::max(v, 1e-9f)); };
    EXPECT_GE(db(softestKick) - db(loudestHat), 3.0);
    EXPECT_LT(db(peak), -1.0);
}

} // namespace
