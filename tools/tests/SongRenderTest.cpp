// The render loop of qdv-render in process, through the test instrument:
// a write that fails ends the render there, with its reason.
#include "tools/host/PluginHost.h"
#include "tools/host/WavWriter.h"
#include "tools/render/SongRender.h"

#include <gtest/gtest.h>

namespace {

constexpr double kRate = 44100.0;
constexpr int kBlock = 256;

TEST(SongRender, AFailedWriteEndsTheRenderAtOnce) {
    qdvhost::HostSetup setup;
    setup.sampleRate = kRate;
    setup.blockSize = kBlock;
    qdvhost::PluginHost host(setup);
    host.setRecording(false);
    std::string error;
    ASSERT_TRUE(host.load(QDV_TONE_PLUGIN, &error)) << error;
    host.open();
    host.applyAudioSettings();
    host.resume();
    // A note at the start of a song of ten minutes.
    qdvrender::Song song;
    song.events.push_back({0, {0x90, 60, 100}});
    song.endFrame = static_cast<int64_t>(600 * kRate);
    song.tempi.push_back({0, 120.0});
    qdvrender::RenderSettings settings;
    settings.sampleRate = kRate;
    settings.blockSize = kBlock;
    // The third write fails, as a full disk makes it.
    int writes = 0;
    int64_t framesTaken = 0;
    const qdvrender::FrameSink sink = [&](const float* const*, int64_t frames, std::string* why) {
        if (++writes == 3) {
            *why = "No space left on device";
            return false;
        }
        framesTaken += frames;
        return true;
    };
    qdvrender::RenderOutcome outcome;
    EXPECT_FALSE(qdvrender::renderSong(host, song, settings, sink, outcome));
    host.suspend();
    host.close();
    EXPECT_EQ(writes, 3);
    EXPECT_EQ(outcome.writeError, "No space left on device");
    // Nothing is rendered past the block whose write failed.
    EXPECT_EQ(framesTaken, 2 * kBlock);
    EXPECT_EQ(outcome.framesRendered, 3 * kBlock);
}

// What one WAV file holds: its data counted in 32 bits, less its header.
TEST(SongRender, AWavFileHoldsFourGibibytesOfFrames) {
    const struct {
        int channels;
        qdvhost::WavFormat format;
        int frameBytes;
    } cases[] = {
        {2, qdvhost::WavFormat::Float32, 8},
        {2, qdvhost::WavFormat::Pcm24, 6},
        {1, qdvhost::WavFormat::Pcm16, 2},
    };
    for (const auto& c : cases) {
        const int64_t most = qdvhost::WavWriter::maxFrames(c.channels, c.format);
        EXPECT_LE(most * c.frameBytes, int64_t{0xFFFFFFFF} - 44) << c.frameBytes;
        EXPECT_GT(most * c.frameBytes, int64_t{0xFFFFFFFF} - 4096) << c.frameBytes;
    }
}

} // namespace
