// The benchmark groove rendered through the drum machine twice, in this
// process: once on the fast voice kernels and once on the reference kernels
// (the SSE2 path, which follows the plain formulas). Every sample of the
// two renders lies within -110 dBFS, with the kit as loaded and with the
// full chain, and the renders are loud enough that this compares sound.
#include "dsp/GenDrumSynth_c.h"
#include "dsp/Random_c.h"
#include "dsp/WideLanes.h"
#include "shells/vst/VandrelFactory.h"
#include "tests/support/SoundCheck.h"
#include "tests/support/TempDir.h"
#include "tools/host/PluginHost.h"
#include "tools/host/WavWriter.h"
#include "tools/kit/KitChunk.h"
#include "tools/kit/KitFolder.h"
#include "tools/render/SongRender.h"
#include "tools/tests/ToolRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr double kRate = 44100.0;
constexpr int kBlock = 256;
const std::string kGroove = QDV_GROOVE_TOOL;

AEffect* vstEntry(audioMasterCallback host) {
    AudioEffect* effect = createVandrelInstance(host, VandrelLayoutVST);
    return effect != nullptr ? effect->getAeffect() : nullptr;
}

// The groove's first two outputs rendered on the chosen kernels, the
// note starts drawing the random numbers that follow `draws`.
qdvhost::WavData render(const qdvtest::TempDir& dir, bool fullChain, bool reference, uint64_t draws) {
    WideLanes::forceSse2 = reference;
    Random_c::rewind(draws);
    qdvhost::WavData wav;
    std::string error;
    qdvkit::Kit kit;
    EXPECT_TRUE(qdvkit::readKit(dir.file("kit"), kit, &error)) << error;
    qdvrender::Song song;
    EXPECT_TRUE(qdvrender::readSong(dir.file("groove.mid"), kRate, song, &error)) << error;
    std::vector<uint8_t> chunk;
    qdvkit::KitChunkOptions options;
    options.sampleRate = kRate;
    options.blockSize = kBlock;
    options.fullChain = fullChain;
    EXPECT_TRUE(qdvkit::makeKitChunk(kit, options, chunk, &error)) << error;

    qdvhost::HostSetup setup;
    setup.sampleRate = kRate;
    setup.blockSize = kBlock;
    setup.tempo = song.tempoAt(0);
    qdvhost::PluginHost host(setup);
    host.setRecording(false);
    EXPECT_TRUE(host.attach(&vstEntry, &error)) << error;
    host.open();
    host.applyAudioSettings();
    EXPECT_NE(host.setChunk(chunk, false), 0);
    host.resume();
    qdvrender::RenderSettings settings;
    settings.sampleRate = kRate;
    settings.blockSize = kBlock;
    const std::string path = dir.file(reference ? "reference.wav" : "fast.wav");
    qdvhost::WavWriter writer;
    EXPECT_TRUE(writer.open(path, 2, kRate, qdvhost::WavFormat::Float32, &error)) << error;
    qdvrender::RenderOutcome outcome;
    EXPECT_TRUE(qdvrender::renderSong(host, song, settings, &writer, outcome));
    host.suspend();
    host.close();
    EXPECT_TRUE(writer.close(&error)) << error;
    EXPECT_TRUE(qdvhost::readWav(path, wav, &error)) << error;
    WideLanes::forceSse2 = false;
    return wav;
}

class FastKernelGroove : public ::testing::TestWithParam<bool> {
protected:
    ~FastKernelGroove() override { WideLanes::forceSse2 = false; }
};

TEST_P(FastKernelGroove, EverySampleWithin110DbOfTheReferenceKernels) {
    if (!WideLanes::supported)
        GTEST_SKIP() << "no AVX2 on this processor: the reference kernels are the ones that run";
    const bool fullChain = GetParam();
    qdvtest::TempDir dir;
    const tooltest::ToolRun made = tooltest::run("'" + kGroove + "' '" + dir.path() + "' --seconds 3", dir);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // The process's noise table draws once, at the first engine: before
    // the draws both renders start from.
    GenDrumSynth_c::noiseTable();
    const uint64_t draws = Random_c::position();
    const qdvhost::WavData fast = render(dir, fullChain, false, draws);
    const qdvhost::WavData reference = render(dir, fullChain, true, draws);
    ASSERT_EQ(fast.channels.size(), 2u);
    ASSERT_EQ(reference.channels.size(), 2u);
    // Three seconds of groove and its tail.
    ASSERT_GT(reference.channels[0].size(), static_cast<size_t>(3 * kRate));
    for (int c = 0; c < 2; ++c) {
        const std::vector<float>& ref = reference.channels[c];
        EXPECT_GT(qdvtest::peakOf(ref, 0, static_cast<int64_t>(ref.size())), 0.1f) << "channel " << c;
        EXPECT_LE(qdvtest::largestDifference(fast.channels[c], ref), qdvtest::FastKernelTolerance)
            << "channel " << c;

    }
}

INSTANTIATE_TEST_SUITE_P(Render, FastKernelGroove, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return std::string(p.param ? "FullChain" : "AsLoaded");
                         });

} // namespace
