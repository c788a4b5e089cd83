// qdv-render and qdv-host --kit run as programs: notes land at their frames
// by the file's tempo, the render ends once the last hit has died away, and
// a missing kit, sample or MIDI file ends the program with a message and no
// WAV; the kit, a restored state, leaves the user's preferences alone, and
// a state the plug-in refuses ends qdv-host without a WAV.
#include "base/Preferences_c.h"
#include "tests/support/SoundCheck.h"
#include "tools/tests/ToolRun.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <random>

namespace {

using namespace tooltest;

const std::string kRender = QDV_RENDER_TOOL;
const std::string kPlugin = QDV_RENDER_PLUGIN;
const std::string kHost = QDV_HOST_TOOL;

TEST(RenderTool, QuarterNotesAt60BpmSoundOneSecondApart) {
    qdvtest::TempDir dir;
    writeClickKit(dir, "kit");
    writeBytes(dir.file("quarters.mid"), quarterNotes(3, 1000000));
    const ToolRun r = run("'" + kRender + "' --plugin '" + kPlugin + "' --out '" + dir.file("out.wav") + "' '" +
                          dir.file("kit") + "' '" + dir.file("quarters.mid") + "'",
                      dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    qdvhost::WavData wav;
    std::string error;
    ASSERT_TRUE(qdvhost::readWav(dir.file("out.wav"), wav, &error)) << error;
    ASSERT_EQ(wav.channels.size(), 2u);
    EXPECT_EQ(wav.sampleRate, kRate);
    std::vector<int64_t> onsets;
    for (int i = 0; i < 3; ++i) {
        const int64_t from = i * 44100 - (i > 0 ? 2205 : 0);
        onsets.push_back(qdvtest::firstSound(wav.channels[0], from, from + 22050, 1e-3f));
        ASSERT_GE(onsets.back(), 0) << "hit " << i;
    }
    EXPECT_LE(onsets[0], 2);
    for (int i = 1; i < 3; ++i)
        EXPECT_EQ(onsets[i] - onsets[i - 1], 44100) << "hit " << i;
    // The render ends once the last hit has died away.
    const int64_t frames = static_cast<int64_t>(wav.channels[0].size());
    EXPECT_GT(frames, onsets[2]);
    EXPECT_LT(frames, onsets[2] + 3 * 44100);
    EXPECT_LT(qdvtest::peakOf(wav.channels[0], frames - 256, frames), 0.5f);
}




struct MissingCase {
    const char* what;
    const char* kit;   // folder below the test folder
    const char* midi;  // file below the test folder
    const char* message;
};

TEST(RenderTool, MissingKitSampleOrMidiFileEndsWithoutAWav) {
    qdvtest::TempDir dir;
    writeClickKit(dir, "kit");
    writeClickKit(dir, "lost");
    ::unlink(dir.file("lost/click.wav").c_str());
    writeClickKit(dir, "nojson");
    ::unlink(dir.file("nojson/kit.json").c_str());
    writeBytes(dir.file("quarters.mid"), quarterNotes(2, 1000000));
    dir.write("text.mid", "not a MIDI file");
    const MissingCase cases[] = {
        {"missing kit folder", "none", "quarters.mid", "kit folder"},
        {"kit folder without kit.json", "nojson", "quarters.mid", "kit.json"},
        {"missing sample", "lost", "quarters.mid", "click.wav is missing"},
        {"missing MIDI file", "kit", "none.mid", "cannot read"},
        {"not a MIDI file", "kit", "text.mid", "not a standard MIDI file"},
    };
    for (const MissingCase& c : cases) {
        for (const bool viaEnvironment : {false, true}) {
            const std::string wav = dir.file("out.wav");
            const std::string where = viaEnvironment ? "BENCH_OUT_WAV='" + wav + "' '" + kRender + "'"
                                                     : "'" + kRender + "' --out '" + wav + "'";
            const ToolRun r = run(where + " --plugin '" + kPlugin + "' '" + dir.file(c.kit) + "' '" + dir.file(c.midi) + "'",
                              dir);
            EXPECT_EQ(r.exitCode, 3) << c.what;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
            EXPECT_EQ(r.out.find("rtf="), std::string::npos) << c.what;
            EXPECT_FALSE(exists(wav)) << c.what;
        }
    }
}

TEST(HostTool, KitOptionRefusesABadKitBeforeLoadingAnything) {
    qdvtest::TempDir dir;
    writeClickKit(dir, "lost");
    ::unlink(dir.file("lost/click.wav").c_str());
    const struct {
        const char* args;
        int exitCode;
        const char* message;
    } cases[] = {
        {"--kit {dir}/none", 3, "kit folder"},
        {"--kit {dir}/lost", 3, "click.wav is missing"},
        {"--kit {dir}/lost --chunk-in {dir}/lost/kit.json", 3, "click.wav is missing"},
    };
    for (const auto& c : cases) {
        std::string args = c.args;
        for (size_t at = args.find("{dir}"); at != std::string::npos; at = args.find("{dir}"))
            args.replace(at, 5, dir.path());
        const ToolRun r = run("'" + kHost + "' '" + kPlugin + "' " + args + " --out '" + dir.file("o.wav") + "'", dir);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
        EXPECT_FALSE(exists(dir.file("o.wav"))) << c.args;
    }
    writeClickKit(dir, "kit");
    const ToolRun both = run("'" + kHost + "' '" + kPlugin + "' --chunk-in '" + dir.file("kit/kit.json") +
                                 "' --kit '" + dir.file("kit") + "'",
                             dir);
    EXPECT_EQ(both.exitCode, 1);
    EXPECT_NE(both.err.find("give one"), std::string::npos) << both.err;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A kit reaches the plug-in as a restored state: it listens on every MIDI
// channel, and the user's machine-wide channel settings stay as they were,
// the preferences file byte for byte.
TEST(RenderTool, AKitLeavesThePreferencesFileAsItWas) {
    qdvtest::TempDir dir;
    writeClickKit(dir, "kit");
    writeBytes(dir.file("quarters.mid"), quarterNotes(1, 500000));
    // The REX library is found (a test stand-in), so starting the plug-in
    // has no report of it missing to count in the preferences.
    const std::string command = "QDV_REX_LIBRARY='" + std::string(QDV_TEST_REX_LIBRARY) + "' '" + kRender +
                                "' --plugin '" + kPlugin + "' --out '" + dir.file("out.wav") + "' '" +
                                dir.file("kit") + "' '" + dir.file("quarters.mid") + "'";
    // A first run makes whatever a fresh instance keeps.
    ASSERT_EQ(run(command, dir).exitCode, 0);
    Preferences_c& prefs = Preferences_c::shared();
    ASSERT_TRUE(prefs.setInteger("QDVMidiPad", 4));
    ASSERT_TRUE(prefs.setInteger("QDVMidiLoop0", 6));
    const std::string before = fileBytes(prefs.filePath());
    const ToolRun r = run(command, dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(fileBytes(prefs.filePath()), before) << "the preferences file changed";
}

// A state the plug-in refuses would leave it in its default state: the host
// tool tells it, renders and writes nothing, and exits with the file error.
TEST(HostTool, AStateThePluginRefusesEndsWithoutAWav) {
    qdvtest::TempDir dir;
    std::mt19937 random(33);
    miditest::Bytes noise(300);
    for (uint8_t& b : noise)
        b = static_cast<uint8_t>(random());
    writeBytes(dir.file("noise.bin"), noise);
    // A block chain whose one block claims more bytes than there are.
    writeBytes(dir.file("cut.bin"), {'0', 'G', 'Y', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4});
    writeBytes(dir.file("empty.bin"), {});
    for (const char* file : {"noise.bin", "cut.bin", "empty.bin"}) {
        const ToolRun r = run("'" + kHost + "' '" + kPlugin + "' --chunk-in '" + dir.file(file) + "' --length 512 --out '" +
                                  dir.file("o.wav") + "'",
                              dir);
        EXPECT_EQ(r.exitCode, 3) << file;
        EXPECT_NE(r.err.find("refused the state of " + dir.file(file)), std::string::npos) << file << ": " << r.err;
        EXPECT_NE(r.out.find("chunk restored: 0"), std::string::npos) << file << ": " << r.out;
        EXPECT_FALSE(exists(dir.file("o.wav"))) << file;
    }
}

TEST(RenderTool, BadCommandLinesAndPluginsAreTold) {
    qdvtest::TempDir dir;
    writeClickKit(dir, "kit");
    writeBytes(dir.file("quarters.mid"), quarterNotes(1, 1000000));
    const std::string args = " '" + dir.file("kit") + "' '" + dir.file("quarters.mid") + "'";
    ToolRun r = run("'" + kRender + "' --help", dir);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("usage: qdv-render"), std::string::npos);
    r = run("'" + kRender + "' '" + dir.file("kit") + "'", dir);
    EXPECT_EQ(r.exitCode, 1);
    r = run("'" + kRender + "' --bogus" + args, dir);
    EXPECT_EQ(r.exitCode, 1);
    r = run("'" + kRender + "' --plugin '" + dir.file("none.so") + "' --out '" + dir.file("o.wav") + "'" + args, dir);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("none.so"), std::string::npos) << r.err;
    EXPECT_FALSE(exists(dir.file("o.wav")));
    r = run("'" + kRender + "' --plugin '" + kPlugin + "' --out '" + dir.file("no/o.wav") + "'" + args, dir);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
}

} // namespace
