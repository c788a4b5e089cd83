// qdv-render and the benchmark groove's generator, run as the main job runs
// them: notes land at their frames by the file's tempo, the benchmark groove
// renders and reports its figures, and a missing kit, sample or MIDI file
// ends the program with a message and no WAV.
#include "Source/Synth/tests/MidiFileBuilder.h"
#include "tests/support/SoundCheck.h"
#include "tests/support/TempDir.h"
#include "tools/host/WavFile.h"
#include "tools/kit/KitFolder.h"
#include "tools/render/MidiSong.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace {

const std::string kRender = QDV_RENDER_TOOL;
const std::string kGenerator = QDV_GROOVE_TOOL;
const std::string kPlugin = QDV_RENDER_PLUGIN;
constexpr double kRate = 44100.0;

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

ToolRun run(const std::string& command, const qdvtest::TempDir& dir) {
    const std::string line = command + " >'" + dir.file("stdout.txt") + "' 2>'" + dir.file("stderr.txt") + "'";
    const int status = std::system(line.c_str());
    ToolRun r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = dir.read("stdout.txt");
    r.err = dir.read("stderr.txt");
    return r;
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

void writeBytes(const std::string& path, const miditest::Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A kit of one sampled pad on note 36: a short square burst that sounds
// from its first frame.
void writeClickKit(const qdvtest::TempDir& dir, const std::string& folder) {
    ::mkdir(dir.file(folder).c_str(), 0755);
    std::vector<std::vector<float>> click(2, std::vector<float>(2205));
    for (size_t f = 0; f < click[0].size(); ++f)
        click[0][f] = click[1][f] = (f / 20) % 2 == 0 ? 0.5f : -0.5f;
    ASSERT_TRUE(qdvhost::writeWav(dir.file(folder + "/click.wav"), click, kRate, qdvhost::WavFormat::Pcm16));
    dir.write(folder + "/kit.json", R"({"instruments": [{"note": 36, "layers": [{"file": "click.wav"}]}]})");
}

// Quarter notes on key 36 at the given tempo.
miditest::Bytes quarterNotes(int count, uint32_t microsPerQuarter) {
    miditest::Track t;
    t.tempo(0, microsPerQuarter);
    for (int i = 0; i < count; ++i)
        t.on(i == 0 ? 0 : 240, 9, 36, 100).off(240, 9, 36);
    t.end();
    return miditest::midiFile(0, 480, {t});
}

std::map<std::string, double> figures(const std::string& text) {
    std::map<std::string, double> values;
    static const std::regex line(R"(^(audio_seconds|cpu_seconds|rtf)=([0-9]+(\.[0-9]+)?)$)");
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const std::string one = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::smatch m;
        if (std::regex_match(one, m, line))
            values[m[1]] = std::stod(m[2]);
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return values;
}

TEST(RenderTool, QuarterNotesAt60BpmSoundOneSecondApart) {
    qdvtest::TempDir dir;
    writeClickKit(dir, "kit");
    writeBytes(dir.file("quarters.mid"), quarterNotes(4, 1000000));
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
    for (int i = 0; i < 4; ++i) {
        const int64_t from = i * 44100 - (i > 0 ? 2205 : 0);
        onsets.push_back(qdvtest::firstSound(wav.channels[0], from, from + 22050, 1e-3f));
        ASSERT_GE(onsets.back(), 0) << "hit " << i;
    }
    EXPECT_LE(onsets[0], 2);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(onsets[i] - onsets[i - 1], 44100) << "hit " << i;
    // The render ends once the last hit has died away.
    const int64_t frames = static_cast<int64_t>(wav.channels[0].size());
    EXPECT_GT(frames, onsets[3]);
    EXPECT_LT(frames, onsets[3] + 3 * 44100);
    EXPECT_LT(qdvtest::peakOf(wav.channels[0], frames - 256, frames), 0.5f);
}

TEST(RenderTool, BenchmarkGrooveRendersAndReportsItsFigures) {
    qdvtest::TempDir dir;
    const ToolRun made = run("'" + kGenerator + "' '" + dir.file("bench") + "' --seconds 3", dir);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string wav = dir.file("bench.wav");
    const ToolRun r = run("BENCH_OUT_WAV='" + wav + "' '" + kRender + "' --plugin '" + kPlugin + "' '" +
                          dir.file("bench/kit") + "' '" + dir.file("bench/groove.mid") + "'",
                      dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto values = figures(r.out);
    ASSERT_EQ(values.size(), 3u) << r.out;
    // The last hits fall on the last sixteenth, 2.875 s in.
    EXPECT_GE(values.at("audio_seconds"), 2.875);
    EXPECT_LT(values.at("audio_seconds"), 3.0 + 62.0);
    EXPECT_GE(values.at("cpu_seconds"), 0.0);
    EXPECT_GT(values.at("rtf"), 0.0);
    qdvhost::WavData data;
    std::string error;
    ASSERT_TRUE(qdvhost::readWav(wav, data, &error)) << error;
    ASSERT_EQ(data.channels.size(), 2u);
    EXPECT_NEAR(static_cast<double>(data.channels[0].size()) / kRate, values.at("audio_seconds"), 0.001);
    EXPECT_GT(qdvtest::peakOf(data.channels[0], 0, static_cast<int64_t>(data.channels[0].size())), 0.01f);

#if QDV_RENDER_FULL_CHAIN
    // The full chain: the send units' reverb and delays ring on past the
    // dry kit's last sound.
    const ToolRun full = run("'" + kRender + "' --full-chain --plugin '" + kPlugin + "' --out '" +
                                 dir.file("full.wav") + "' '" + dir.file("bench/kit") + "' '" +
                                 dir.file("bench/groove.mid") + "'",
                             dir);
    ASSERT_EQ(full.exitCode, 0) << full.err;
    const auto fullValues = figures(full.out);
    ASSERT_EQ(fullValues.size(), 3u) << full.out;
    EXPECT_GT(fullValues.at("audio_seconds"), values.at("audio_seconds") + 0.5);
    qdvhost::WavData wet;
    ASSERT_TRUE(qdvhost::readWav(dir.file("full.wav"), wet, &error)) << error;
    const auto dryEnd = static_cast<int64_t>(data.channels[0].size());
    EXPECT_GT(qdvtest::peakOf(wet.channels[0], dryEnd, dryEnd + 22050), 1e-3f);
#endif
}

TEST(BenchGroove, KitOfEightDrumsWithTenLayersSoftestFirst) {
    qdvtest::TempDir dir;
    ASSERT_EQ(run("'" + kGenerator + "' '" + dir.file("bench") + "' --seconds 2", dir).exitCode, 0);
    qdvkit::Kit kit;
    std::string error;
    ASSERT_TRUE(qdvkit::readKit(dir.file("bench/kit"), kit, &error)) << error;
    ASSERT_EQ(kit.instruments.size(), 8u);
    const int notes[] = {36, 38, 39, 42, 45, 46, 49, 50};
    for (size_t i = 0; i < 8; ++i) {
        const qdvkit::KitInstrument& drum = kit.instruments[i];
        EXPECT_EQ(drum.note, notes[i]);
        ASSERT_EQ(drum.layers.size(), 10u);
        float lastPeak = 0.0f;
        for (const std::string& file : drum.layers) {
            qdvhost::WavData wav;
            ASSERT_TRUE(qdvhost::readWav(file, wav, &error)) << file << ": " << error;
            EXPECT_EQ(wav.bitsPerSample, 16) << file;
            EXPECT_FALSE(wav.isFloat) << file;
            EXPECT_EQ(wav.sampleRate, kRate) << file;
            ASSERT_EQ(wav.channels.size(), 2u) << file;
            const auto frames = static_cast<int64_t>(wav.channels[0].size());
            EXPECT_GE(frames, 4410) << file;      // at least 0.1 s
            EXPECT_LE(frames, 2 * 44100) << file;  // at most 2 s
            const float peak = std::max(qdvtest::peakOf(wav.channels[0], 0, frames),
                                        qdvtest::peakOf(wav.channels[1], 0, frames));
            EXPECT_GT(peak, lastPeak * 1.05f) << file;  // louder layer by layer
            EXPECT_LT(peak, 1.0f) << file;             // and never clipped
            // The sample ends in silence, without a click.
            EXPECT_LT(std::fabs(wav.channels[0].back()), 1e-3f) << file;
            lastPeak = peak;
        }
    }
}

TEST(BenchGroove, EverySixteenthStrikesTwoToEightDrums) {
    qdvtest::TempDir dir;
    ASSERT_EQ(run("'" + kGenerator + "' '" + dir.file("a") + "' --seconds 20", dir).exitCode, 0);
    qdvrender::Song song;
    std::string error;
    ASSERT_TRUE(qdvrender::readSong(dir.file("a/groove.mid"), kRate, song, &error)) << error;
    EXPECT_EQ(song.tempoAt(0), 120.0);
    ASSERT_EQ(song.tempi.size(), 1u);
    std::map<int64_t, std::set<int>> hits;
    int offs = 0;
    for (const qdvrender::SongEvent& e : song.events) {
        ASSERT_TRUE(e.bytes[0] == 0x99 || e.bytes[0] == 0x89) << int(e.bytes[0]);  // channel 10
        if (e.bytes[0] == 0x89) {
            ++offs;
            continue;
        }
        EXPECT_GE(e.bytes[2], 8);
        EXPECT_LE(e.bytes[2], 127);
        EXPECT_TRUE(hits[e.frame].insert(e.bytes[1]).second) << "a drum twice at frame " << e.frame;
    }
    // 20 s at 120 BPM: 160 sixteenths, 5512.5 frames apart.
    ASSERT_EQ(hits.size(), 160u);
    std::set<size_t> counts;
    int step = 0;
    int ons = 0;
    for (const auto& [frame, drums] : hits) {
        EXPECT_EQ(frame, std::llround(step * 5512.5)) << step;
        EXPECT_GE(drums.size(), 2u);
        EXPECT_LE(drums.size(), 8u);
        for (int note : drums)
            EXPECT_TRUE(std::set<int>({36, 38, 39, 42, 45, 46, 49, 50}).count(note)) << note;
        counts.insert(drums.size());
        ons += static_cast<int>(drums.size());
        ++step;
    }
    EXPECT_EQ(offs, ons);
    EXPECT_EQ(counts.size(), 7u);  // every count from 2 to 8 occurs

    // The same seed gives the same file, another seed another one.
    ASSERT_EQ(run("'" + kGenerator + "' '" + dir.file("b") + "' --seconds 20", dir).exitCode, 0);
    ASSERT_EQ(run("'" + kGenerator + "' '" + dir.file("c") + "' --seconds 20 --seed 7", dir).exitCode, 0);
    EXPECT_EQ(dir.read("a/groove.mid"), dir.read("b/groove.mid"));
    EXPECT_EQ(dir.read("a/kit/snare_05.wav"), dir.read("b/kit/snare_05.wav"));
    EXPECT_NE(dir.read("a/groove.mid"), dir.read("c/groove.mid"));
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
