// The tools' WAV files: written and read back, damaged ones refused whole,
// and the chunk orders and odd chunks other writers leave read as written.
#include "tools/host/WavFile.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qdvhost;

namespace {

std::vector<std::vector<float>> testSignal(size_t channels, size_t frames) {
    std::vector<std::vector<float>> ch(channels, std::vector<float>(frames));
    for (size_t c = 0; c < channels; ++c)
        for (size_t f = 0; f < frames; ++f)
            ch[c][f] = static_cast<float>(std::sin(0.01 * (f + 1) * (c + 1))) * 0.9f;
    return ch;
}

TEST(WavFileTest, RoundTripsInBothFormatsAndChannelCounts) {
    qdvtest::TempDir dir;
    for (size_t channels : {1u, 2u, 6u}) {
        for (WavFormat format : {WavFormat::Float32, WavFormat::Pcm24}) {
            const auto signal = testSignal(channels, 1001);
            const std::string path = dir.file("t.wav");
            ASSERT_TRUE(writeWav(path, signal, 96000.0, format));
            WavData back;
            std::string error;
            ASSERT_TRUE(readWav(path, back, &error)) << error;
            EXPECT_EQ(back.sampleRate, 96000.0);
            ASSERT_EQ(back.channels.size(), channels);
            const float tolerance = format == WavFormat::Float32 ? 0.0f : 1.0f / 8388608.0f;
            for (size_t c = 0; c < channels; ++c)
                for (size_t f = 0; f < 1001; ++f)
                    ASSERT_NEAR(back.channels[c][f], signal[c][f], tolerance) << c << " " << f;
        }
    }
}

TEST(WavFileTest, DamagedFilesAreRefusedWhole) {
    qdvtest::TempDir dir;
    ASSERT_TRUE(writeWav(dir.file("good.wav"), testSignal(2, 100), 44100.0, WavFormat::Pcm24));
    const std::string goodText = dir.read("good.wav");
    const std::vector<uint8_t> good(goodText.begin(), goodText.end());
    WavData out;
    ASSERT_TRUE(parseWav(good, out));
    ASSERT_EQ(out.channels.size(), 2u);

    // Cut anywhere inside the headers, or lengths that point past the end.
    for (size_t cut : {0u, 4u, 11u, 12u, 20u, 35u, 43u}) {
        WavData w;
        EXPECT_FALSE(parseWav(std::vector<uint8_t>(good.begin(), good.begin() + cut), w)) << cut;
        EXPECT_TRUE(w.channels.empty());
    }
    auto patched = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> b = good;
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(value >> (8 * i));
        return b;
    };
    WavData w;
    EXPECT_FALSE(parseWav(patched(16, 0xFFFFFFF0u), w));  // format chunk size
    EXPECT_FALSE(parseWav(patched(40, 0x7FFFFFFFu), w));  // data chunk size
    EXPECT_FALSE(parseWav(patched(20, 0x00000001u | (0u << 16)), w));  // no channels
    std::vector<uint8_t> oddBits = good;
    oddBits[34] = 20;  // 20-bit samples
    EXPECT_FALSE(parseWav(oddBits, w));
    std::vector<uint8_t> oddAlign = good;
    oddAlign[32] = 5;
    EXPECT_FALSE(parseWav(oddAlign, w));

    // A refused file leaves what the target held before.
    const WavData before = out;
    EXPECT_FALSE(parseWav(patched(40, 0x7FFFFFFFu), out));
    EXPECT_EQ(out.channels, before.channels);
    EXPECT_EQ(out.bitsPerSample, 24);
}

// The same sound with its "data" chunk before "fmt ", with a chunk of odd
// size before either, its pad byte there or left out, reads the same; a
// chunk followed by neither a chunk nor its pad byte is refused.
TEST(WavFileTest, ReadsEitherChunkOrderAndOddChunksWithOrWithoutTheirPad) {
    qdvtest::TempDir dir;
    ASSERT_TRUE(writeWav(dir.file("good.wav"), testSignal(2, 100), 44100.0, WavFormat::Pcm24));
    const std::string good = dir.read("good.wav");
    WavData plain;
    ASSERT_TRUE(parseWav(std::vector<uint8_t>(good.begin(), good.end()), plain));
    // The plain file: the header, "fmt " of 16 bytes, then "data".
    ASSERT_EQ(good.compare(12, 4, "fmt "), 0);
    ASSERT_EQ(good.compare(36, 4, "data"), 0);
    const std::string riff = good.substr(0, 12), fmt = good.substr(12, 24), data = good.substr(36);
    const std::string padded = std::string("NAME\5\0\0\0hello", 13) + '\0';
    const std::string unpadded = std::string("NAME\5\0\0\0hello", 13);
    const struct {
        const char* what;
        std::string file;
        bool read;
    } cases[] = {
        {"data before fmt", riff + data + fmt, true},
        {"an odd chunk with its pad byte first", riff + padded + fmt + data, true},
        {"an odd chunk without its pad byte first", riff + unpadded + fmt + data, true},
        {"the same between fmt and data", riff + fmt + unpadded + data, true},
        {"the same between data and fmt", riff + data + unpadded + fmt, true},
        {"an odd chunk followed by noise", riff + unpadded + "\x01\x02\x03\x04\x05\x06\x07\x08\x09" + fmt + data,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WavData w;
        std::string error;
        EXPECT_EQ(parseWav(std::vector<uint8_t>(c.file.begin(), c.file.end()), w, &error), c.read) << error;
        if (c.read) {
            EXPECT_EQ(w.channels, plain.channels);
            EXPECT_EQ(w.sampleRate, 44100.0);
        }
    }
}

TEST(WavFileTest, RefusesWhatItCannotWrite) {
    qdvtest::TempDir dir;
    EXPECT_FALSE(writeWav(dir.file("a.wav"), {}, 44100.0, WavFormat::Float32));
    EXPECT_FALSE(writeWav(dir.file("b.wav"), {{0.0f, 0.0f}, {0.0f}}, 44100.0, WavFormat::Float32));
    // A file the system refuses, or that fills the device, gives its reason.
    std::string error;
    EXPECT_FALSE(writeWav(dir.path() + "/no/such/folder/c.wav", testSignal(1, 4), 44100.0, WavFormat::Float32, &error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_FALSE(writeWav("/dev/full", testSignal(1, 4), 44100.0, WavFormat::Float32, &error));
    EXPECT_EQ(error, "No space left on device");
}

} // namespace
