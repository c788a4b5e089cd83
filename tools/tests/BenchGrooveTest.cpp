// The benchmark groove: its generator writes a kit of eight drums with ten
// velocity layers each and a groove of 2 to 8 hits every sixteenth, always
// the same for one seed, and qdv-render plays it and reports its figures,
// as the kit is loaded and through the full chain.
#include "tests/support/SoundCheck.h"
#include "tools/kit/KitFolder.h"
#include "tools/render/MidiSong.h"
#include "tools/tests/ToolRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>
#include <cstdlib>
#include <sstream>
#include <fstream>
#include <set>

namespace {

using namespace tooltest;

const std::string kRender = QDV_RENDER_TOOL;
const std::string kGenerator = QDV_GROOVE_TOOL;
const std::string kPlugin = QDV_RENDER_PLUGIN;
const std::string kOnsets = QDV_ONSETS_TOOL;
const std::string kFloor = QDV_FLOOR_TOOL;

TEST(BenchGroove, RendersAndReportsItsFigures) {
    qdvtest::TempDir dir;
    const ToolRun made = run("'" + kGenerator + "' '" + dir.file("bench") + "' --seconds 1", dir);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string wav = dir.file("bench.wav");
    const ToolRun r = run("BENCH_OUT_WAV='" + wav + "' '" + kRender + "' --plugin '" + kPlugin + "' '" +
                          dir.file("bench/kit") + "' '" + dir.file("bench/groove.mid") + "'",
                      dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto values = figures(r.out);
    ASSERT_EQ(values.size(), 3u) << r.out;
    // The last hits fall on the last sixteenth, 0.875 s in.
    EXPECT_GE(values.at("audio_seconds"), 0.875);
    EXPECT_LT(values.at("audio_seconds"), 1.0 + 62.0);
    EXPECT_GE(values.at("cpu_seconds"), 0.0);
    EXPECT_GT(values.at("rtf"), 0.0);
    qdvhost::WavData data;
    std::string error;
    ASSERT_TRUE(qdvhost::readWav(wav, data, &error)) << error;
    ASSERT_EQ(data.channels.size(), 2u);
    EXPECT_NEAR(static_cast<double>(data.channels[0].size()) / kRate, values.at("audio_seconds"), 0.001);
    // The pads' levels keep the kit as loaded under full scale, where at a
    // new pad's level every sample, brought to full scale, went over it
    // (+1 dBFS in this second, +7 dBFS over the ten minutes).
    float dryPeak = 0.0f;
    for (const std::vector<float>& ch : data.channels)
        dryPeak = std::max(dryPeak, qdvtest::peakOf(ch, 0, static_cast<int64_t>(ch.size())));
    EXPECT_LT(20.0 * std::log10(dryPeak), -6.0);
    EXPECT_GT(20.0 * std::log10(dryPeak), -16.0);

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
    EXPECT_GT(qdvtest::peakOf(wet.channels[0], dryEnd, dryEnd + 22050), 1e-4f);
    // A mix as a user makes it: the compressors' make-up taken back on the
    // pads' channels and the sends under the dry kit keep it under full
    // scale (it once peaked at +25 dBFS over the ten minutes); the pads'
    // levels take it some 10 dB under the dry kit's peak.
    float wetPeak = 0.0f;
    for (const std::vector<float>& ch : wet.channels)
        wetPeak = std::max(wetPeak, qdvtest::peakOf(ch, 0, static_cast<int64_t>(ch.size())));
    EXPECT_LT(20.0 * std::log10(wetPeak), -14.0);
    EXPECT_GT(20.0 * std::log10(wetPeak), -26.0);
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


// The tempo probe: two kicks 8 beats apart at 120 BPM, 4 s; the onset
// counter finds both where the file's tempo puts them, in the drum
// machine's render and in the bare mixer's (the comparison's floor).
TEST(BenchGroove, TempoProbePlaysItsKicksEightBeatsApart) {
    qdvtest::TempDir dir;
    ASSERT_EQ(run("'" + kGenerator + "' '" + dir.file("bench") + "' --seconds 1", dir).exitCode, 0);
    const std::string renderers[] = {"'" + kRender + "' --plugin '" + kPlugin + "'", "'" + kFloor + "'"};
    for (const std::string& renderer : renderers) {
        SCOPED_TRACE(renderer);
        const ToolRun r = run(renderer + " --out '" + dir.file("probe.wav") + "' '" + dir.file("bench/kit") + "' '" +
                                  dir.file("bench/probe.mid") + "'",
                              dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto values = figures(r.out);
        ASSERT_EQ(values.size(), 3u) << r.out;
        EXPECT_GE(values.at("audio_seconds"), 4.0);
        const ToolRun onsets = run("'" + kOnsets + "' '" + dir.file("probe.wav") + "'", dir);
        ASSERT_EQ(onsets.exitCode, 0) << onsets.err;
        std::istringstream lines(onsets.out);
        std::vector<int64_t> at;
        for (int64_t frame = 0; lines >> frame;)
            at.push_back(frame);
        ASSERT_EQ(at.size(), 2u) << onsets.out;
        // The kick's first frames rise to the threshold within a few frames.
        EXPECT_LT(at[0], 32);
        EXPECT_EQ(at[1] - at[0], static_cast<int64_t>(8 * 0.5 * kRate));
    }
}

// The same kit described for DrumGizmo: a drumkit file naming an instrument
// file per drum on two channels, each with its ten layers by their files
// and rising powers, and a MIDI map of the drums' notes.
TEST(BenchGroove, DrumGizmoKitNamesEveryDrumLayerAndNote) {
    qdvtest::TempDir dir;
    ASSERT_EQ(run("'" + kGenerator + "' '" + dir.file("bench") + "' --seconds 1", dir).exitCode, 0);
    auto text = [&](const std::string& name) {
        std::ifstream in(dir.file("bench/kit/" + name));
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string kit = text("drumkit.xml");
    const std::string map = text("midimap.xml");
    EXPECT_NE(kit.find("<channel name=\"Left\"/>"), std::string::npos);
    EXPECT_NE(kit.find("<channel name=\"Right\"/>"), std::string::npos);
    const struct {
        const char* name;
        int note;
    } drums[] = {{"kick", 36}, {"snare", 38}, {"clap", 39}, {"closedhat", 42},
                 {"lowtom", 45}, {"openhat", 46}, {"crash", 49}, {"hightom", 50}};
    for (const auto& d : drums) {
        SCOPED_TRACE(d.name);
        const std::string name = d.name;
        EXPECT_NE(kit.find("<instrument name=\"" + name + "\" file=\"" + name + ".xml\">"), std::string::npos);
        EXPECT_NE(map.find("<map note=\"" + std::to_string(d.note) + "\" instr=\"" + name + "\"/>"),
                  std::string::npos);
        const std::string instrument = text(name + ".xml");
        double lastPower = 0.0;
        for (int layer = 1; layer <= 10; ++layer) {
            char file[64];
            std::snprintf(file, sizeof file, "%s_%02d.wav", d.name, layer);
            EXPECT_NE(instrument.find(std::string("channel=\"Left\" file=\"") + file + "\" filechannel=\"1\""),
                      std::string::npos)
                << file;
            EXPECT_NE(instrument.find(std::string("channel=\"Right\" file=\"") + file + "\" filechannel=\"2\""),
                      std::string::npos)
                << file;
            const std::string sample = "<sample name=\"" + name + "-" + std::to_string(layer) + "\" power=\"";
            const size_t at = instrument.find(sample);
            ASSERT_NE(at, std::string::npos) << sample;
            const double power = std::strtod(instrument.c_str() + at + sample.size(), nullptr);
            EXPECT_GT(power, lastPower) << file;
            lastPower = power;
        }
    }
    // DrumGizmo's own validator, where it is installed, finds no fault.
    if (std::system("command -v dgvalidator >/dev/null 2>&1") == 0) {
        const ToolRun valid = run("dgvalidator --pedantic '" + dir.file("bench/kit/drumkit.xml") + "'", dir);
        EXPECT_EQ(valid.exitCode, 0) << valid.out << valid.err;
    }
}

} // namespace
