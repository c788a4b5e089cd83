// qdv-render and qdv-host --kit run as programs: notes land at their frames
// by the file's tempo, the render ends once the last hit has died away, a
// missing or damaged kit, sample or MIDI file ends the program with a
// message and no WAV, and a WAV that cannot be written leaves the file it
// was to replace as it was.
#include "tests/support/SoundCheck.h"
#include "tools/tests/ToolRun.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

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

// SMPTE-timed files (frames per second times ticks per frame, -29 for 29.97
// frames) sound each hit at its time in seconds, to the frame, whatever
// their tempo events say.
TEST(RenderTool, SmpteTimedHitsSoundAtTheirTimes) {
    const miditest::SmpteCase cases[] = {
        {"25 fps x 40", 0xE728, 25.0 * 40, {0, 240, 480}},
        {"29.97 fps x 80", 0xE350, 30000.0 / 1001.0 * 80, {0, 575, 2398}},
    };
    for (const miditest::SmpteCase& c : cases) {
        qdvtest::TempDir dir;
        writeClickKit(dir, "kit");
        miditest::Track t;
        t.tempo(0, 1000000);
        uint32_t at = 0;
        for (uint32_t tick : c.ticks) {
            t.on(tick - at, 9, 36, 100).off(1, 9, 36);
            at = tick + 1;
        }
        writeBytes(dir.file("smpte.mid"), miditest::midiFile(0, c.division, {t.end()}));
        const ToolRun r = run("'" + kRender + "' --plugin '" + kPlugin + "' --out '" + dir.file("out.wav") + "' '" +
                                  dir.file("kit") + "' '" + dir.file("smpte.mid") + "'",
                              dir);
        ASSERT_EQ(r.exitCode, 0) << c.what << ": " << r.err;
        qdvhost::WavData wav;
        std::string error;
        ASSERT_TRUE(qdvhost::readWav(dir.file("out.wav"), wav, &error)) << error;
        // The first hit opens the render; each later one lies its time
        // after it, to the frame.
        const int64_t first = qdvtest::firstSound(wav.channels[0], 0, 2205, 1e-3f);
        ASSERT_GE(first, 0) << c.what;
        EXPECT_LE(first, 2) << c.what;
        for (uint32_t tick : c.ticks) {
            const double time = tick / c.ticksPerSecond * kRate;
            const int64_t from = static_cast<int64_t>(time) - 1000;
            const int64_t onset = qdvtest::firstSound(wav.channels[0], from < 0 ? 0 : from, from + 2000, 1e-3f);
            EXPECT_NEAR(static_cast<double>(onset - first), time, 1.0) << c.what << ", tick " << tick;
        }
    }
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

// A path as one word of the shell.
std::string quoted(const std::string& path) {
    std::string word = "'";
    word += path;
    word += '\'';
    return word;
}

// Both tools read kits alike: each fault of a kit gives its message, with
// exit code 3 and no WAV.
TEST(KitErrors, EachToolTellsWhatIsWrongWithTheKit) {
    qdvtest::TempDir dir;
    writeClickKit(dir, "kit");
    writeClickKit(dir, "lost");
    ::unlink(dir.file("lost/click.wav").c_str());
    writeClickKit(dir, "text");
    dir.write("text/click.wav", "a text, not a sample");
    writeClickKit(dir, "flac");
    dir.write("flac/kit.json", R"({"instruments": [{"note": 36, "model": "Tom"},
        {"note": 38, "layers": [{"file": "click.wav"}, {"file": "click.flac"}]}]})");
    dir.write("flac/click.flac", "fLaC, or so it says");
    writeBytes(dir.file("quarters.mid"), quarterNotes(1, 1000000));
    const struct {
        const char* what;
        const char* kit;  // below the test folder
        std::string message;
    } cases[] = {
        {"missing kit folder", "none", "kit folder " + dir.file("none") + " is missing"},
        {"kit.json for the folder", "kit/kit.json", "kit folder " + dir.file("kit/kit.json") + " is not a folder"},
        {"missing sample", "lost", "kit.json: instrument 1: layer 1: sample file " + dir.file("lost/click.wav") +
                                       " is missing"},
        {"sample the readers refuse", "text",
         "kit.json: instrument 1 (note 36): layer 1: cannot load the sample file " + dir.file("text/click.wav") +
             ": not a WAV file"},
        {"file of another format", "flac",
         "kit.json: instrument 2 (note 38): layer 2: cannot load the sample file " + dir.file("flac/click.flac") +
             ": not a WAV or AIFF file"},
    };
    const std::string wav = dir.file("out.wav");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string kit = quoted(dir.file(c.kit));
        for (const std::string& command :
             {quoted(kRender) + " --plugin " + quoted(kPlugin) + " --out " + quoted(wav) + " " + kit + " " +
                  quoted(dir.file("quarters.mid")),
              quoted(kHost) + " " + quoted(kPlugin) + " --kit " + kit + " --out " + quoted(wav)}) {
            const ToolRun r = run(command, dir);
            EXPECT_EQ(r.exitCode, 3) << command;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << command << "\n" << r.err;
            EXPECT_FALSE(exists(wav)) << command;
        }
    }
}

TEST(HostTool, KitAndChunkInAreOneOrTheOther) {
    qdvtest::TempDir dir;
    writeClickKit(dir, "kit");
    writeClickKit(dir, "lost");
    ::unlink(dir.file("lost/click.wav").c_str());
    // The kit is read where it is given.
    const ToolRun lost = run("'" + kHost + "' '" + kPlugin + "' --kit '" + dir.file("lost") + "' --chunk-in '" +
                                 dir.file("lost/kit.json") + "'",
                             dir);
    EXPECT_EQ(lost.exitCode, 3);
    EXPECT_NE(lost.err.find("click.wav is missing"), std::string::npos) << lost.err;
    const ToolRun both = run("'" + kHost + "' '" + kPlugin + "' --chunk-in '" + dir.file("kit/kit.json") +
                                 "' --kit '" + dir.file("kit") + "'",
                             dir);
    EXPECT_EQ(both.exitCode, 1);
    EXPECT_NE(both.err.find("give one"), std::string::npos) << both.err;
}

// The names in a folder, hidden ones included (a left-over new file would
// be one).
std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(ToolOutputs, AWriteThatFailsLeavesTheTargetAsItWasAndNoPartialFile) {
    qdvtest::TempDir dir;
    writeClickKit(dir, "kit");
    writeBytes(dir.file("quarters.mid"), quarterNotes(1, 1000000));
    const std::string render = "'" + kRender + "' --plugin '" + kPlugin + "' --out {target} '" + dir.file("kit") +
                               "' '" + dir.file("quarters.mid") + "'";
    const std::string host = "'" + kHost + "' '" + kPlugin + "' --kit '" + dir.file("kit") +
                             "' --length 4410 --out {target} --report '" + dir.file("report.txt") + "'";
    // Both WAV files are far longer than the limit of 64 blocks of 512 bytes.
    const std::string limit = "ulimit -f 64; ";
    const struct {
        const char* what;
        std::string command;
        std::string target;
        const char* reason;
    } cases[] = {
        {"qdv-render under a file-size limit", limit + render, dir.file("out.wav"), "File too large"},
        {"qdv-host under a file-size limit", limit + host, dir.file("out.wav"), "File too large"},
        {"qdv-render onto a full device", render, "/dev/full", "No space left on device"},
        {"qdv-host onto a full device", host, "/dev/full", "No space left on device"},
    };
    const std::set<std::string> devices = namesIn("/dev");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("out.wav", "the earlier take");
        dir.write("report.txt", "the earlier report");
        for (const char* stream : {"stdout.txt", "stderr.txt"})
            dir.write(stream, "");
        const std::set<std::string> before = namesIn(dir.path());
        std::string command = c.command;
        command.replace(command.find("{target}"), 8, quoted(c.target));
        const ToolRun r = run(command, dir);
        EXPECT_EQ(r.exitCode, 3) << r.err;
        EXPECT_NE(r.err.find("cannot write " + c.target + ": " + c.reason), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("rtf="), std::string::npos) << r.out;
        EXPECT_EQ(dir.read("out.wav"), "the earlier take");
        EXPECT_EQ(dir.read("report.txt"), "the earlier report");
        EXPECT_EQ(namesIn(dir.path()), before);
        struct stat info {};
        ASSERT_EQ(::stat("/dev/full", &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode));
        EXPECT_EQ(namesIn("/dev"), devices);
    }
}

TEST(RenderTool, WithoutAnOutputFileItSaysSoAndWritesNothing) {
    qdvtest::TempDir dir;
    writeClickKit(dir, "kit");
    writeBytes(dir.file("quarters.mid"), quarterNotes(1, 1000000));
    const std::set<std::string> before = namesIn(dir.path());
    const ToolRun r = run("env -u BENCH_OUT_WAV '" + kRender + "' --plugin '" + kPlugin + "' '" + dir.file("kit") +
                              "' '" + dir.file("quarters.mid") + "'",
                          dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(figures(r.out).size(), 3u) << r.out;
    EXPECT_NE(r.err.find("neither --out nor $BENCH_OUT_WAV names a WAV file: the render is measured, not written"),
              std::string::npos)
        << r.err;
    std::set<std::string> after = namesIn(dir.path());
    after.erase("stdout.txt");
    after.erase("stderr.txt");
    EXPECT_EQ(after, before);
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
