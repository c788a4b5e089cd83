// The benchmark groove: its generator writes a kit of eight drums with ten
// velocity layers each and a groove of 2 to 8 hits every sixteenth, always
// the same for one seed, and qdv-render plays it and reports its figures,
// as the kit is loaded and through the full chain.
#include "tests/support/SoundCheck.h"
#include "tools/kit/KitFolder.h"
#include "tools/render/MidiSong.h"
#include "tools/tests/ToolRun.h"

#include <cmath>
#include <set>

namespace {

using namespace tooltest;

const std::string kRender = QDV_RENDER_TOOL;
const std::string kGenerator = QDV_GROOVE_TOOL;
const std::string kPlugin = QDV_RENDER_PLUGIN;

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

} // namespace
