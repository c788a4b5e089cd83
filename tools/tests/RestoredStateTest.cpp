// The state the tools hand the plug-in, as a host restores a project: a kit
// from qdv-render leaves the user's preferences file byte for byte as it
// was, and a state the plug-in refuses (noise, nothing, a pad's program
// given as the bank) ends qdv-host with a message and no WAV (rendering the
// plug-in's default state would pass for success); a state restored while
// its samples' folder is away is saved naming them, and plays them once
// the folder is back; a kit pad whose layer is a REX loop plays the loop's
// slices in order once the REX library is there.
#include "base/Preferences_c.h"
#include "tools/host/PluginHost.h"
#include "samples/tests/rex/TestRexFormat.h"
#include "tests/support/SoundCheck.h"
#include "tools/tests/ToolRun.h"

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

using namespace tooltest;

const std::string kRender = QDV_RENDER_TOOL;
const std::string kPlugin = QDV_RENDER_PLUGIN;
const std::string kHost = QDV_HOST_TOOL;

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The kit listens on every MIDI channel; the user's machine-wide channel
// settings stay as they were.
TEST(RestoredState, AKitFromTheRenderToolLeavesThePreferencesFileAsItWas) {
    qdvtest::TempDir dir;
    writeClickKit(dir, "kit");
    writeBytes(dir.file("quarters.mid"), quarterNotes(1, 500000));
    // The REX library is found (a test stand-in), so starting the plug-in
    // has no report of it missing to count in the preferences.
    const std::string command = "QDV_REX_LIBRARY='" + std::string(QDV_TEST_REX_LIBRARY) + "' '" + kRender +
                                "' --plugin '" + kPlugin + "' --out '" + dir.file("out.wav") + "' '" +
                                dir.file("kit") + "' '" + dir.file("quarters.mid") + "'";
    // The user's channels for the kit and every loop: a fresh instance
    // takes them and keeps them as they are.
    Preferences_c& prefs = Preferences_c::shared();
    ASSERT_TRUE(prefs.setInteger("QDVMidiPad", 4));
    for (int loop = 0; loop < 6; ++loop)
        ASSERT_TRUE(prefs.setInteger("QDVMidiLoop" + std::to_string(loop), 6 + loop));
    const std::string before = fileBytes(prefs.filePath());
    const ToolRun r = run(command, dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(fileBytes(prefs.filePath()), before) << "the preferences file changed";
}

TEST(RestoredState, AStateThePluginRefusesEndsTheHostToolWithoutAWav) {
    qdvtest::TempDir dir;
    std::mt19937 random(33);
    miditest::Bytes noise(300);
    for (uint8_t& b : noise)
        b = static_cast<uint8_t>(random());
    writeBytes(dir.file("noise.bin"), noise);
    writeBytes(dir.file("empty.bin"), {});
    // A pad's program chunk where the bank belongs (a host that stored the
    // wrong form): read as a bank it would leave every pad empty.
    {
        qdvhost::PluginHost plugin;
        std::string error;
        ASSERT_TRUE(plugin.load(kPlugin, &error)) << error;
        plugin.start();
        const std::vector<uint8_t> program = plugin.getChunk(true);
        plugin.suspend();
        plugin.close();
        ASSERT_FALSE(program.empty());
        writeBytes(dir.file("program.bin"), program);
    }
    for (const char* file : {"noise.bin", "empty.bin", "program.bin"}) {
        const ToolRun r = run("'" + kHost + "' '" + kPlugin + "' --chunk-in '" + dir.file(file) +
                                  "' --length 512 --out '" + dir.file("o.wav") + "'",
                              dir);
        EXPECT_EQ(r.exitCode, 3) << file;
        EXPECT_NE(r.err.find("refused the state of " + dir.file(file)), std::string::npos) << file << ": " << r.err;
        EXPECT_FALSE(exists(dir.file("o.wav"))) << file;
    }
}

// A kit of the user's own samples, its state saved by the host; the kit's
// folder renamed, the project opened and saved again; the folder back: the
// state saved meanwhile names both samples and plays them as the first
// state does, tone for tone at the same level. The restore without a window
// asked nothing and told the samples missing once, naming them.
TEST(RestoredState, ASampleFolderAwayAtARestoreIsNamedInTheNextStateAndPlaysOnceBack) {
    qdvtest::TempDir dir;
    ::mkdir(dir.file("My Kit").c_str(), 0755);
    const int toneFrames = 22050;
    const double tones[] = {220.0, 440.0};
    const char* const names[] = {"kick.wav", "snare.wav"};
    for (int k = 0; k < 2; ++k) {
        std::vector<std::vector<float>> tone(1, std::vector<float>(toneFrames));
        for (int f = 0; f < toneFrames; ++f)
            tone[0][static_cast<size_t>(f)] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * tones[k] * f / kRate));
        ASSERT_TRUE(qdvhost::writeWav(dir.file(std::string("My Kit/") + names[k]), tone, kRate,
                                      qdvhost::WavFormat::Pcm16));
    }
    dir.write("My Kit/kit.json", R"({"instruments": [{"note": 36, "layers": [{"file": "kick.wav"}]},)"
                                 R"( {"note": 38, "layers": [{"file": "snare.wav"}]}]})");
    dir.write("play.txt", "samplerate 44100\nseconds 1.0\nnote 0 1 36 100 4000\nnote 22050 1 38 100 4000\n");
    const std::string host = "'" + kHost + "' '" + kPlugin + "' ";
    auto render = [&](const std::string& state, const std::string& wav) {
        const ToolRun r = run(host + "--chunk-in '" + dir.file(state) + "' --script '" + dir.file("play.txt") +
                                  "' --stereo-out '" + dir.file(wav) + "'",
                              dir);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        qdvhost::WavData out;
        std::string error;
        EXPECT_TRUE(qdvhost::readWav(dir.file(wav), out, &error)) << error;
        return out.channels.empty() ? std::vector<float>() : out.channels[0];
    };

    ToolRun r = run(host + "--kit '" + dir.file("My Kit") + "' --chunk-out '" + dir.file("a.bin") + "'", dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(::rename(dir.file("My Kit").c_str(), dir.file("My Kit (away)").c_str()), 0);
    r = run(host + "--chunk-in '" + dir.file("a.bin") + "' --chunk-out '" + dir.file("b.bin") + "'", dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("manually locate"), std::string::npos) << "a question was asked with no one to answer it";
    const std::string heading = "[Kelvara] Kelvara QDV Samples Missing: These samples were not found:";
    const size_t told = r.err.find(heading);
    ASSERT_NE(told, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Samples Missing", told + heading.size()), std::string::npos) << "told more than once";
    ASSERT_EQ(::rename(dir.file("My Kit (away)").c_str(), dir.file("My Kit").c_str()), 0);
    const std::string saved = fileBytes(dir.file("b.bin"));
    for (const char* name : names) {
        EXPECT_NE(r.err.find(dir.file(std::string("My Kit/") + name) + " (pad "), std::string::npos) << r.err;
        EXPECT_NE(saved.find(dir.file(std::string("My Kit/") + name)), std::string::npos)
            << "the state saved while the folder was away does not name " << name;
    }

    const std::vector<float> first = render("a.bin", "a.wav");
    const std::vector<float> second = render("b.bin", "b.wav");
    ASSERT_GE(second.size(), static_cast<size_t>(2 * toneFrames));
    ASSERT_EQ(first.size(), second.size());
    const int64_t margin = 2000;
    for (int k = 0; k < 2; ++k) {
        const int64_t from = k * toneFrames + margin, to = (k + 1) * toneFrames - margin;
        const double level = qdvtest::rmsDbOf(second, from, to);
        EXPECT_GT(level, -30.0) << names[k] << " is silent";
        EXPECT_NEAR(level, qdvtest::rmsDbOf(first, from, to), 0.01) << names[k];
        EXPECT_NEAR(qdvtest::frequencyOf(second, from, to, kRate), tones[k], tones[k] * 0.02) << names[k];
    }
}

// The plug-in as a host meets it: a project's state cut short, handed over
// before the instance's first resume, is what every save of the host gets
// back, byte for byte, while notes play and the host chooses programs;
// another state restored is the instance's own from then on.
TEST(RestoredState, ARefusedStateIsEverySavesUntilAnotherStateComes) {
    std::vector<uint8_t> good;
    {
        qdvhost::PluginHost plugin;
        std::string error;
        ASSERT_TRUE(plugin.load(kPlugin, &error)) << error;
        plugin.start();
        good = plugin.getChunk(false);
        plugin.suspend();
        plugin.close();
    }
    ASSERT_GT(good.size(), 1000u);
    const std::vector<uint8_t> refused(good.begin(), good.begin() + std::ptrdiff_t(good.size() * 2 / 3));

    qdvhost::HostSetup setup;
    setup.length = 4 * setup.blockSize;
    for (int k = 0; k < 4; ++k) {
        setup.midi.push_back({k * setup.blockSize, {0x99, uint8_t(36 + k), 110}});
        setup.midi.push_back({k * setup.blockSize + 200, {0x89, uint8_t(36 + k), 0}});
    }
    qdvhost::PluginHost plugin(setup);
    std::string error;
    ASSERT_TRUE(plugin.load(kPlugin, &error)) << error;
    plugin.open();
    plugin.applyAudioSettings();
    EXPECT_EQ(plugin.setChunk(refused, false), 0);
    plugin.resume();
    EXPECT_TRUE(plugin.getChunk(false) == refused) << "the first save";
    plugin.render();
    plugin.dispatch(effSetProgram, 0, 12);
    plugin.dispatch(effEditIdle);
    EXPECT_TRUE(plugin.getChunk(false) == refused) << "a save after notes and a program choice";

    ASSERT_GT(plugin.setChunk(good, false), 0);
    const std::vector<uint8_t> own = plugin.getChunk(false);
    EXPECT_TRUE(own != refused);
    EXPECT_GT(plugin.setChunk(own, false), 0) << "the instance's own state reads back";
    plugin.suspend();
    plugin.close();
}

// Two slices of 0.1 s, a 440 Hz tone then an 880 Hz one, in a REX loop
// decoded by the test REX library inside the plug-in.
TEST(RestoredState, ARexLoopOnAPadPlaysItsSlicesInOrder) {
    qdvtest::TempDir dir;
    ::mkdir(dir.file("kit").c_str(), 0755);
    const int sliceFrames = 4410;
    std::vector<testrex::Slice_t> slices;
    for (double hz : {440.0, 880.0}) {
        testrex::Slice_t slice;
        for (int k = 0; k < sliceFrames; ++k)
            slice.left.push_back(static_cast<float>(0.5 * std::sin(2.0 * M_PI * hz * k / kRate)));
        slices.push_back(slice);
    }
    RexInfo_t info{};
    info.channels = 1;
    info.sampleRate = static_cast<int32_t>(kRate);
    info.tempo = 120000;
    info.bitDepth = 16;
    dir.write("kit/loop.rx2", testrex::writeLoop(info, slices));
    dir.write("kit/kit.json", R"({"instruments": [{"note": 36, "layers": [{"file": "loop.rx2"}]}]})");
    writeBytes(dir.file("quarter.mid"), quarterNotes(1, 1000000));  // half a second
    const ToolRun r = run("QDV_REX_LIBRARY='" + std::string(QDV_TEST_REX_LIBRARY) + "' '" + kRender + "' --plugin '" +
                              kPlugin + "' --out '" + dir.file("out.wav") + "' '" + dir.file("kit") + "' '" +
                              dir.file("quarter.mid") + "'",
                          dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    qdvhost::WavData wav;
    std::string error;
    ASSERT_TRUE(qdvhost::readWav(dir.file("out.wav"), wav, &error)) << error;
    const std::vector<float>& out = wav.channels.at(0);
    ASSERT_GE(out.size(), static_cast<size_t>(3 * sliceFrames));
    // Each slice at its own pitch (the pad's root plays the loop as it is),
    // measured away from the slice's edges; then nothing.
    const int64_t margin = 400;
    EXPECT_NEAR(qdvtest::frequencyOf(out, margin, sliceFrames - margin, kRate), 440.0, 440.0 * 0.02);
    EXPECT_NEAR(qdvtest::frequencyOf(out, sliceFrames + margin, 2 * sliceFrames - margin, kRate), 880.0, 880.0 * 0.02);
    EXPECT_GT(qdvtest::peakOf(out, 0, 2 * sliceFrames), 0.05f);
    EXPECT_LT(qdvtest::peakOf(out, 2 * sliceFrames + margin, static_cast<int64_t>(out.size())), 1e-4f);
}

} // namespace
