// Sample files as other tools write them: WAV, AIFF and AIFC files made by
// SoX and a WAV made by Python's wave module (fixtures/make-fixtures.sh)
// read equal to SoX's own decoding of them, also with a few stray bytes
// after their last chunk, with their "data" chunk before "fmt ", and with
// a chunk of odd size whose pad byte is left out (as Python's module leaves
// it out after its odd "data" chunk) before or after the sound.
#include "samples/WaveSample_c.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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
    {"u8-mono-odd.wav", 1, 22050, 8, 45},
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

// A file's chunks after its form header (RIFF "WAVE" or FORM "AIFF" and
// "AIFC"): each whole, with its header and its pad byte where it has one.
struct Chunked {
    std::string form;  // the first 12 bytes
    std::vector<std::string> chunks;
    bool bigEndian = false;

    explicit Chunked(const std::string& file) : form(file.substr(0, 12)), bigEndian(file.compare(0, 4, "FORM") == 0) {
        for (size_t at = 12; at + 8 <= file.size();) {
            const auto* b = reinterpret_cast<const uint8_t*>(file.data() + at + 4);
            const uint32_t size = bigEndian ? (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3]
                                            : uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) |
                                                  (uint32_t(b[3]) << 24);
            const size_t whole = std::min<size_t>(8 + size + (size & 1), file.size() - at);
            chunks.push_back(file.substr(at, whole));
            at += whole;
        }
    }
    size_t find(const char* id) const {
        for (size_t i = 0; i < chunks.size(); ++i)
            if (chunks[i].compare(0, 4, id) == 0)
                return i;
        return chunks.size();
    }
    // A chunk of odd size as a writer that leaves out the pad byte writes it.
    std::string unpadded(const char* id, const std::string& payload) const {
        const auto n = static_cast<uint32_t>(payload.size());
        std::string size(4, '\0');
        for (int i = 0; i < 4; ++i)
            size[static_cast<size_t>(i)] = static_cast<char>(n >> (bigEndian ? 8 * (3 - i) : 8 * i));
        return std::string(id, 4) + size + payload;
    }
    std::string file() const {
        std::string out = form;
        for (const std::string& c : chunks)
            out += c;
        return out;
    }
};

// The sound chunk of each form.
const char* soundOf(const Chunked& f) { return f.bigEndian ? "SSND" : "data"; }

TEST(SoxFiles, DataBeforeItsFormatReadsTheSame) {
    for (const SoxFile& f : Files) {
        Chunked c(bytesOf(Fixtures + "/" + f.name));
        if (c.bigEndian)
            continue;
        SCOPED_TRACE(f.name);
        const size_t format = c.find("fmt "), data = c.find("data");
        ASSERT_LT(format, data);
        std::rotate(c.chunks.begin() + static_cast<long>(format), c.chunks.begin() + static_cast<long>(data),
                    c.chunks.begin() + static_cast<long>(data) + 1);
        ASSERT_EQ(c.chunks[format].compare(0, 4, "data"), 0);
        expectAsSoxReads(f, c.file());
    }
}

// A text chunk of 5 bytes without its pad byte right before the sound, or
// after it; the sound chunk of Python's file (odd, unpadded) followed by a
// chunk a tagger appends.
TEST(SoxFiles, AnOddChunkWithoutItsPadByteChangesNothing) {
    for (const SoxFile& f : Files) {
        const Chunked plain(bytesOf(Fixtures + "/" + f.name));
        const size_t sound = plain.find(soundOf(plain));
        ASSERT_LT(sound, plain.chunks.size()) << f.name;
        for (const size_t at : {sound, sound + 1}) {
            SCOPED_TRACE(std::string(f.name) + (at == sound ? ", before the sound" : ", after the sound"));
            Chunked c = plain;
            c.chunks.insert(c.chunks.begin() + static_cast<long>(at), c.unpadded("NAME", "hello"));
            c.chunks.push_back(c.unpadded("ANNO", "end"));
            expectAsSoxReads(f, c.file());
        }
    }
    // Python's odd "data" chunk, then a sampler chunk with a loop: found one
    // byte after the sound, where it is.
    const SoxFile& python = Files[4];
    std::string file = bytesOf(Fixtures + "/" + python.name);
    ASSERT_EQ(file.size() % 2, 1u) << "the sound chunk is odd and unpadded";
    std::string smpl = "smpl" + std::string("\x3c\0\0\0", 4) + std::string(28, '\0') + std::string("\1\0\0\0", 4) +
                       std::string(12, '\0') + std::string("\x05\0\0\0\x28\0\0\0", 8) + std::string(8, '\0');
    ASSERT_EQ(smpl.size(), 8u + 60u);
    qdvtest::TempDir dir;
    dir.write(python.name, file + smpl);
    WaveSample_c sample;
    ASSERT_TRUE(sample.setSample(Tool::Disk::Path_c(dir.file(python.name))));
    EXPECT_EQ(sample.frames, python.frames);
    EXPECT_TRUE(sample.hasFileLoop);
    EXPECT_EQ(sample.loopStart, 5);
    EXPECT_EQ(sample.loopEnd, 40);
}

} // namespace
