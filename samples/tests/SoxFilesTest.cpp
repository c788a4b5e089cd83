// Sample files as another tool writes them: WAV, AIFF and AIFC files made by
// SoX (fixtures/make-fixtures.sh) read equal to SoX's own decoding of them,
// also with a few stray bytes after their last chunk.
#include "samples/WaveSample_c.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string Fixtures = QDV_SAMPLE_FIXTURES;

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// SoX's decoding: 32-bit floats, channels interleaved.
std::vector<float> decoded(const std::string& file) {
    const std::string raw = bytesOf(Fixtures + "/" + file + ".f32");
    std::vector<float> v(raw.size() / sizeof(float));
    std::memcpy(v.data(), raw.data(), v.size() * sizeof(float));
    return v;
}

struct SoxFile {
    const char* name;
    int channels, rate, bits, frames;
};

const SoxFile Files[] = {
    {"s16-stereo.wav", 2, 44100, 16, 88},
    {"s16-mono.aiff", 1, 48000, 16, 96},
    {"s16-mono-none.aifc", 1, 44100, 16, 88},
    {"s24-stereo-extensible.wav", 2, 96000, 24, 192},
};

// Loads the bytes under the file's name and holds the record against SoX's
// decoding of the file.
void expectAsSoxReads(const SoxFile& f, const std::string& bytes) {
    qdvtest::TempDir dir;
    dir.write(f.name, bytes);
    WaveSample_c sample;
    ASSERT_TRUE(sample.setSample(Tool::Disk::Path_c(dir.file(f.name))));
    EXPECT_EQ(sample.channels, f.channels);
    EXPECT_EQ(sample.sampleRate, f.rate);
    EXPECT_EQ(sample.bits, f.bits);
    ASSERT_EQ(sample.frames, f.frames);
    const std::vector<float> sox = decoded(f.name);
    ASSERT_EQ(sox.size(), static_cast<size_t>(f.frames * f.channels));
    for (int i = 0; i < f.frames; ++i) {
        ASSERT_EQ(sample.left[i], sox[static_cast<size_t>(i * f.channels)]) << "frame " << i;
        if (f.channels == 2) {
            ASSERT_EQ(sample.right[i], sox[static_cast<size_t>(i * 2 + 1)]) << "frame " << i;
        }
    }
}

TEST(SoxFiles, EachReadsAsSoxDecodesIt) {
    for (const SoxFile& f : Files) {
        SCOPED_TRACE(f.name);
        expectAsSoxReads(f, bytesOf(Fixtures + "/" + f.name));
    }
}

TEST(SoxFiles, AFewStrayBytesAfterTheLastChunkChangeNothing) {
    for (const SoxFile& f : Files)
        for (const std::string& tail : {std::string("\0", 1), std::string("LIST\1\0\0", 7)}) {
            SCOPED_TRACE(std::string(f.name) + " + " + std::to_string(tail.size()) + " bytes");
            expectAsSoxReads(f, bytesOf(Fixtures + "/" + f.name) + tail);
        }
}

} // namespace
