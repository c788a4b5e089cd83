// qdv-render and qdv-host --kit run as programs: notes land at their frames
// by the file's tempo, the render ends once the last hit has died away, and
// a missing kit, sample or MIDI file ends the program with a message and no
// WAV.
#include "tests/support/SoundCheck.h"
#include "tools/tests/ToolRun.h"

#include <unistd.h>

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
