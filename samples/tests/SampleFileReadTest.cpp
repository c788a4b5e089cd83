// Reading WAV, AIFF/AIFC and own-format files built byte by byte: formats,
// scaling, loop points, and the refusal of malformed files, which always
// leaves the record empty.
#include "Source/Synth/Part_c.h"
#include "samples/SampleFileCodes.h"
#include "samples/WaveSample_c.h"
#include "samples/tests/SampleFileBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <unistd.h>

namespace {

using namespace sampletest;

// 16-bit test values: a ramp over the whole range, different per channel.
int16_t value16(int frame, int ch) { return int16_t((frame * 65 + ch * 20000) % 65536 - 32768); }

// Each frame holds a left then a right 16-bit little-endian value, 4 bytes a frame, so 1000 frames
// make the 4000 bytes that dataSize is checked against. value16 differs per channel by 20000
// before wrapping: frame 0 gives -32768 on the left and -12768 on the right, which shows the two
// channels are not swapped.
std::string stereo16Data(int frames) {
    Bytes b;
    for (int i = 0; i < frames; ++i)
        b.le16(uint16_t(value16(i, 0))).le16(uint16_t(value16(i, 1)));
    return b;
}

// One channel, 2 bytes a frame, in the byte order asked for, so the same values can fill a
// little-endian WAV "data" chunk or a big-endian AIFF "SSND" chunk and be compared against the
// same value16 results.
std::string mono16Data(int frames, bool bigEndian) {
    Bytes b;
    for (int i = 0; i < frames; ++i)
        bigEndian ? b.be16(uint16_t(value16(i, 0))) : b.le16(uint16_t(value16(i, 0)));
    return b;
}

// n empty "JUNK" chunks (the size word reads 0 in either byte order).
std::string manyChunks(int n) {
    // Each chunk is 8 bytes: the id "JUNK" and a size of zero, so it has no payload and, being
    // even, no pad byte. These are the chunks that push the walk past its chunk limit.
    Bytes b;
    for (int i = 0; i < n; ++i)
        b.tag("JUNK").le32(0);
    return b;
}

// One WaveSample_c serves every read in a test, so each read also checks that the record left by
// the read before it is replaced or released. Each test gets its own temporary directory for the
// files it writes.
class SampleFileRead : public ::testing::Test {
protected:
    // Writes the bytes under the name and reads them through setSample's
    // choice of reader by extension; returns the reader's result.
    int read(const std::string& name, const std::string& bytes) {
        // The file is written before it is read, so every case reads real bytes from disk; reading
        // the same name twice overwrites the earlier file.
        dir.write(name, bytes);
        const Tool::Disk::Path_c path(dir.file(name));
        const Kel::String_c ext = path.getExt();
        if (ext.compare(Kel::String_c("wav"), false) == 0)
            return sample.loadWAVSample(path);
        if (ext.compare(Kel::String_c("d4t"), false) == 0 || ext.compare(Kel::String_c("d4u"), false) == 0)
            return sample.loadD4TSample(path);
        // Every extension other than wav, d4t and d4u falls to the AIFF reader, as the "any other
        // as AIFF" case of SetSampleChoosesTheReaderByExtension expects of setSample.
        return sample.loadAIFSample(path);
    }
    // A refused read must leave zero frames and both channel pointers null. The refusal tests load
    // a buffer first, so this also shows that the failed read released it.
    void expectEmpty() {
        EXPECT_EQ(sample.frames, 0);
        EXPECT_EQ(sample.left, nullptr);
        EXPECT_EQ(sample.right, nullptr);
    }

    qdvtest::TempDir dir;
    WaveSample_c sample;
};

// blockAlign 4 is 2 channels times 2 bytes, and dataSize 4000 is 1000 frames times 4 bytes. Both
// come from the "fmt " and "data" chunks built here.
TEST_F(SampleFileRead, Wav16BitStereoScaledBy1Over32768) {
    ASSERT_EQ(read("a.wav", wavFile({fmtChunk(1, 2, 44100, 16), wavChunk("data", stereo16Data(1000))})), 1000);
    EXPECT_EQ(sample.frames, 1000);
    EXPECT_EQ(sample.channels, 2);
    EXPECT_EQ(sample.bits, 16);
    EXPECT_EQ(sample.sampleRate, 44100);
    EXPECT_EQ(sample.blockAlign, 4);
    EXPECT_EQ(sample.dataSize, 4000);
    EXPECT_FALSE(sample.floatSource);
    EXPECT_FALSE(sample.bigEndian);
    for (int i = 0; i < 1000; ++i) {
        // Exact float equality holds because each 16-bit integer divided by 32768, a power of two,
        // is exactly representable as a float.
        ASSERT_EQ(sample.left[i], value16(i, 0) / 32768.0f) << i;
        ASSERT_EQ(sample.right[i], value16(i, 1) / 32768.0f) << i;
    }
    // Full scale maps to -1 .. just below 1.
    ASSERT_EQ(read("b.wav", wavFile({fmtChunk(1, 1, 8000, 16), wavChunk("data", Bytes().le16(0x8000).le16(0x7FFF))})), 2);
    // 0x8000 read as a signed 16-bit value is -32768, which gives exactly -1; 0x7FFF is 32767,
    // which gives 32767/32768, the largest value below 1.
    EXPECT_EQ(sample.left[0], -1.0f);
    EXPECT_EQ(sample.left[1], 32767.0f / 32768.0f);
    // A mono file after the stereo one must leave the right channel null, so the earlier file's
    // right buffer does not survive the new read.
    EXPECT_EQ(sample.right, nullptr);
}

// 16-bit data is read eight samples at a time where the machine can, the
// frames left over one at a time: every length around those steps, with
// the extremes and the values next to zero in every position, reads each
// sample as its value over 32768.
TEST_F(SampleFileRead, Wav16BitEveryLengthReadsEverySample) {
    // The pattern holds both extremes, zero and the values on either side of it, so a wrong sign
    // extension or an off-by-one in scaling shows at once.
    const int16_t pattern[] = {-32768, 32767, -1, 0, 1, -12345, 23456, -2};
    // The factor 5 shares no divisor with 8, so within each run of eight samples every pattern
    // entry appears once (k = 0..7 gives indexes 0,5,2,7,4,1,6,3). k/8 shifts the next run by one
    // (k = 8 gives index 1), so each value lands in each of the eight positions.
    auto valueAt = [&](int k) { return pattern[(k * 5 + k / 8) % 8]; };
    for (const int channels : {1, 2}) {
        // With 1 or 2 channels and 1 to 19 frames, the sample counts run from 1 to 38. That
        // crosses the multiples of eight where the reader moves from its eight-at-a-time steps to
        // the frames left over.
        for (int frames = 1; frames <= 19; ++frames) {
            SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(frames) + " frames");
            Bytes data;
            for (int k = 0; k < frames * channels; ++k)
                data.le16(uint16_t(valueAt(k)));
            ASSERT_EQ(read("e.wav", wavFile({fmtChunk(1, unsigned(channels), 44100, 16), wavChunk("data", data)})),
                      frames);
            for (int i = 0; i < frames; ++i) {
                // The samples are interleaved, so frame i's left value is sample i*channels and,
                // in stereo, its right value is sample i*2+1.
                ASSERT_EQ(sample.left[i], valueAt(i * channels) / 32768.0f) << i;
                if (channels == 2) {
                    ASSERT_EQ(sample.right[i], valueAt(i * 2 + 1) / 32768.0f) << i;
                }
            }
        }
    }
}

TEST_F(SampleFileRead, WavSampleFormats) {
    struct Case {
        const char* name;
        unsigned tag, bits;
        std::string data;         // two mono samples
        float first, second;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Worked scalings: unsigned 8-bit data has 128 subtracted and is divided by 128, so 0 gives -1
    // and 255 gives 127/128. 24-bit data is divided by 2^23, so 4194304 gives 0.5. 32-bit integers
    // are divided by 2^31, so 0x40000000 gives 0.5. Float data keeps its value, so -1.5 stays
    // beyond full scale.
    const std::vector<Case> cases{
        {"8-bit 128 is silence", 1, 8, Bytes().u8(128).u8(128), 0.0f, 0.0f},
        {"8-bit is unsigned", 1, 8, Bytes().u8(0).u8(255), -1.0f, 127.0f / 128.0f},
        {"24-bit", 1, 24, Bytes().le24(-8388608).le24(4194304), -1.0f, 0.5f},
        {"32-bit integers", 1, 32, Bytes().le32(0x80000000u).le32(0x40000000u), -1.0f, 0.5f},
        {"32-bit floats", 3, 32, Bytes().f32le(0.25f).f32le(-1.5f), 0.25f, -1.5f},
        {"64-bit floats", 3, 64, Bytes().f64le(0.125).f64le(-0.75), 0.125f, -0.75f},
        {"non-finite floats become silence", 3, 32, Bytes().f32le(nan).f32le(INFINITY), 0.0f, 0.0f},
    };
    // Each also in the extensible form, whose sub-format names the tag.
    for (const Case& c : cases)
        for (const bool extensible : {false, true}) {
            // The extensible form carries the plain tag only in its sub-format field; the outer
            // tag is 0xFFFE. Equal results in both forms show that the reader takes the sample
            // format from the sub-format.
            SCOPED_TRACE(std::string(c.name) + (extensible ? ", extensible" : ""));
            const std::string fmt =
                extensible ? fmtExtensibleChunk(c.tag, 1, 22050, c.bits) : fmtChunk(c.tag, 1, 22050, c.bits);
            ASSERT_EQ(read("f.wav", wavFile({fmt, wavChunk("data", c.data)})), 2);
            EXPECT_EQ(sample.bits, c.bits);
            // floatSource follows the tag alone: 3 gives float data and 1 gives integers, at every
            // bit depth in the table.
            EXPECT_EQ(sample.floatSource, c.tag == 3);
            EXPECT_EQ(sample.left[0], c.first);
            EXPECT_EQ(sample.left[1], c.second);
        }
}

TEST_F(SampleFileRead, WavChunkWalk) {
    // Every case shares this stereo 16-bit format, so a frame is always 4 bytes. A trailing 3
    // bytes in the first case cannot make a whole frame and are dropped.
    const std::string fmt = fmtChunk(1, 2, 44100, 16);
    struct Case {
        const char* name;
        std::string file;
        int frames;
    };
    // Each case says how many frames the walk must find. "Data before fmt" shows the sound is kept
    // until a format arrives. "Only the first data chunk counts" expects 10 frames, not 20. A
    // declared size of 400000 or 0xFFFFFFFF keeps just the frames the file holds.
    const std::vector<Case> cases{
        {"partial last frame dropped", wavFile({fmt, wavChunk("data", stereo16Data(1000) + "\1\2\3")}), 1000},
        {"odd chunk padded", wavFile({fmt, wavChunk("text", "hello"), wavChunk("data", stereo16Data(10))}), 10},
        // The sound waits for its format, wherever that stands.
        {"data before fmt", wavFile({wavChunk("data", stereo16Data(10)), fmt}), 10},
        {"data, cue and LIST before fmt",
         wavFile({wavChunk("data", stereo16Data(10)), cueChunk({{1, 2}}), wavChunk("LIST", "INFO"), fmt}), 10},
        {"only the first data chunk counts, before fmt",
         wavFile({wavChunk("data", stereo16Data(10)), fmt, wavChunk("data", stereo16Data(20))}), 10},
        {"fmt longer than 16 bytes", wavFile({wavChunk("fmt ", fmtPayload(1, 2, 44100, 16) + "\0\0"),
                                              wavChunk("data", stereo16Data(10))}), 10},
        {"only the first data chunk counts",
         wavFile({fmt, wavChunk("data", stereo16Data(10)), wavChunk("data", stereo16Data(20))}), 10},
        {"data running past the end keeps the frames there",
         wavFile({fmt, wavChunkSized("data", 400000, stereo16Data(25))}), 25},
        {"data size near 4 GiB", wavFile({fmt, wavChunkSized("data", 0xFFFFFFFFu, stereo16Data(7))}), 7},
        // Stray bytes after the last chunk: a cut chunk header ends the walk.
        {"1 byte after the data", wavFile({fmt, wavChunk("data", stereo16Data(10))}) + "L", 10},
        {"5 bytes after the data", wavFile({fmt, wavChunk("data", stereo16Data(10))}) + "LIST\1", 10},
        {"7 bytes after the data", wavFile({fmt, wavChunk("data", stereo16Data(10))}) + "LIST\1\2\3", 10},
        // A damaged id or one chunk too many after the sound ends the walk.
        {"zeros after the data", wavFile({fmt, wavChunk("data", stereo16Data(10))}) + std::string(4096, '\0'), 10},
        {"control bytes after the data", wavFile({fmt, wavChunk("data", stereo16Data(10))}) + "LI\tT\0\0\0\0", 10},
        {"4096 chunks and more", wavFile({fmt, wavChunk("data", stereo16Data(10)), manyChunks(4200)}), 10},
        {"extensible integers", wavFile({fmtExtensibleChunk(1, 2, 44100, 16), wavChunk("data", stereo16Data(12))}),
         12},
    };
    // A count mismatch is recorded, and the loop goes on to the next case, so one broken case does
    // not hide the others.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read("w.wav", c.file), c.frames);
        // A refused file leaves no frames to look at.
        if (sample.frames != c.frames || sample.left == nullptr) {
            // A refusal returns a code instead of frames, so indexing left here would read a null
            // or short buffer. The case is reported and skipped instead.
            ADD_FAILURE() << "read " << sample.frames << " frames";
            continue;
        }
        // Checking the last frame's left value shows that the reader stopped at the right place
        // and did not shift by a byte, for example when it passed the 5-byte "text" chunk and its
        // pad byte.
        EXPECT_EQ(sample.left[c.frames - 1], value16(c.frames - 1, 0) / 32768.0f);
    }
}

TEST_F(SampleFileRead, WavRefusals) {
    // The data chunk is built once and reused, so each case differs from a valid file only in the
    // part its name gives.
    const std::string data = wavChunk("data", stereo16Data(10));
    const std::string fmt = fmtChunk(1, 2, 44100, 16);
    struct Case {
        const char* name;
        std::string file;
        int code;
    };
    // "4096 chunks before the data" is fmt plus 4095 JUNK chunks, so the data chunk would be the
    // 4097th and is never reached. "Data before a bad fmt" is refused for its channels, which
    // shows the format is checked even when the sound came first.
    const std::vector<Case> cases{
        {"empty", "", WavCode::RiffUnreadable},
        {"not RIFF", Bytes().tag("RIFX").le32(4).tag("WAVE"), WavCode::NotRiff},
        {"size cut", Bytes().tag("RIFF").u8(1), WavCode::RiffSizeUnreadable},
        {"form type cut", Bytes().tag("RIFF").le32(4).u8('W'), WavCode::FormTypeUnreadable},
        {"not WAVE", Bytes().tag("RIFF").le32(4).tag("AVI "), WavCode::NotWave},
        {"no chunks", wavFile({}), WavCode::FormatOrDataMissing},
        {"no data", wavFile({fmt}), WavCode::FormatOrDataMissing},
        {"chunk size cut before the data", wavFile({fmt}) + "LIST\1", WavCode::ChunkSizeUnreadable},
        // The walk ends at a chunk id of other than four printable ASCII
        // characters and after 4096 chunks: what lies beyond is not read.
        {"zeros before the data", wavFile({fmt, std::string(8, '\0'), data}), WavCode::ChunkIdInvalid},
        {"an id with a control byte", wavFile({fmt, wavChunk("LI\x1fT", "ab"), data}), WavCode::ChunkIdInvalid},
        {"an id with a byte above 126", wavFile({fmt, wavChunk("LI\x7fT", "ab"), data}), WavCode::ChunkIdInvalid},
        {"4096 chunks before the data", wavFile({fmt, manyChunks(4095), data}), WavCode::TooManyChunks},
        {"data without fmt", wavFile({data, wavChunk("LIST", "INFO")}), WavCode::FormatOrDataMissing},
        {"data before a bad fmt", wavFile({data, fmtChunk(1, 5, 44100, 16)}), WavCode::UnsupportedChannels},
        {"fmt under 16 bytes", wavFile({wavChunk("fmt ", fmtPayload(1, 2, 44100, 16).substr(0, 14)), data}),
         WavCode::FormatTooShort},
        {"extensible tag without its extension", wavFile({fmtChunk(0xFFFE, 2, 44100, 16), data}),
         WavCode::UnsupportedTag},
        {"extensible, sub-format 2", wavFile({fmtExtensibleChunk(2, 2, 44100, 16), data}), WavCode::UnsupportedTag},
        {"extensible, another GUID", wavFile({fmtExtensibleChunk(1, 2, 44100, 16, std::string(14, '\1')), data}),
         WavCode::UnsupportedTag},
        {"extensible, 6 channels", wavFile({fmtExtensibleChunk(1, 6, 44100, 16), data}),
         WavCode::UnsupportedChannels},
        {"5 channels", wavFile({fmtChunk(1, 5, 44100, 16), data}), WavCode::UnsupportedChannels},
        {"0 channels", wavFile({fmtChunk(1, 0, 44100, 16), data}), WavCode::UnsupportedChannels},
        {"rate 0", wavFile({fmtChunk(1, 2, 0, 16), data}), WavCode::RateOutOfRange},
        {"rate beyond int", wavFile({fmtChunk(1, 2, 0x80000000u, 16), data}), WavCode::RateOutOfRange},
        {"float tag with 16 bits", wavFile({fmtChunk(3, 2, 44100, 16), data}), WavCode::FloatBitsUnsupported},
        {"12 bits", wavFile({fmtChunk(1, 2, 44100, 12), data}), WavCode::UnsupportedBits},
        {"64-bit integers", wavFile({fmtChunk(1, 2, 44100, 64), data}), WavCode::Integer64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A loaded sample goes whenever a read fails.
        float* l = nullptr;
        float* r = nullptr;
        ASSERT_TRUE(sample.getBufferFor(10, 2, &l, &r));
        EXPECT_EQ(read("bad.wav", c.file), c.code);
        expectEmpty();
    }
    // No file of this name was written to the directory, so the open itself fails and returns its
    // own code.
    EXPECT_EQ(sample.loadWAVSample(Tool::Disk::Path_c(dir.file("missing.wav"))), WavCode::CannotOpen);
}

// A valid header followed by a gibibyte of zeros (a sparse file: next to
// nothing is written): the walk ends at the first id of zeros, the file is
// refused with its reason, and a sample loaded before goes.
TEST_F(SampleFileRead, AHeaderAndAGibibyteOfZerosIsRefusedAtTheZeros) {
    struct Case {
        const char* name;
        bool wav;
        std::string header;
        int code;
        const char* why;
    };
    // Each header declares a form size of 4 plus 2^30, which covers the form type and the gibibyte
    // of zeros added next. The size is plausible, and only the zero chunk id gives the file away.
    const Case cases[] = {
        {"big.wav", true, Bytes().tag("RIFF").le32(0x40000004u).tag("WAVE"), WavCode::ChunkIdInvalid,
         "WAV chunk header damaged"},
        {"big.aif", false, Bytes().tag("FORM").be32(0x40000004u).tag("AIFF"), AifCode::ChunkIdInvalid,
         "AIFF chunk header damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the 12-byte header is written. The zeros come from extending the file below.
        dir.write(c.name, c.header);
        // truncate to the header plus 2^30 bytes lengthens the file. POSIX reads the new range as
        // zeros, so the reader meets an id of four zero bytes right after the header.
        ASSERT_EQ(::truncate(dir.file(c.name).c_str(), off_t(c.header.size()) + (off_t(1) << 30)), 0);
        const Tool::Disk::Path_c path(dir.file(c.name));
        float* l = nullptr;
        float* r = nullptr;
        ASSERT_TRUE(sample.getBufferFor(10, 2, &l, &r));
        // The direct loader returns the refusal code, and setSample below turns the same refusal
        // into false with a reason text. Both must leave the record empty.
        EXPECT_EQ(c.wav ? sample.loadWAVSample(path) : sample.loadAIFSample(path), c.code);
        expectEmpty();
        const char* why = nullptr;
        EXPECT_FALSE(sample.setSample(path, &why));
        EXPECT_STREQ(why, c.why);
        expectEmpty();
    }
}

// A chunk of odd size is followed by a pad byte of zero; where its writer
// left the pad out, the next chunk stands one byte sooner and is read
// there, in WAV and AIFF files alike: before the sound, after it (its loop
// points read), or as the sound itself. When the bytes a pad further on
// read as a chunk too, the one that fits the file wins: a pad byte of
// another value than zero is passed over. A file whose odd chunk is
// followed by neither a chunk nor a pad and a chunk is refused as before.
TEST_F(SampleFileRead, OddChunksWithoutTheirPadByte) {
    const std::string fmt = fmtChunk(1, 2, 44100, 16);
    const std::string fmt8 = fmtChunk(1, 1, 8000, 8);
    // A 5-byte chunk written without the zero pad byte it should be followed by. It is the defect
    // every WAV case here is built around.
    const std::string text = wavChunkSized("text", 5, "hello");
    // Nine bytes that read as no chunk id at either offset. After them the walk cannot find its
    // way, and the file must be refused.
    const std::string noise = "\x01\x02\x03\x04\x05\x06\x07\x08\x09";
    // 16 stereo frames: 64 bytes, 0x40 ('@'), and their first byte 0: a pad
    // further on, "ata@" of 0 bytes reads as a chunk too.
    const std::string data16 = wavChunk("data", stereo16Data(16));
    // One channel, 2 frames, 16-bit. The SSND below holds 0x4000 and 0x2000, which scale to 0.5
    // and 0.25.
    const std::string comm = aifChunk("COMM", commPayload(1, 2, 16, 44100));
    const std::string ssnd = aifChunk("SSND", ssndPayload(Bytes().be16(0x4000).be16(0x2000)));
    // The AIFF counterpart of "text": an annotation of 5 bytes with no pad byte after it.
    const std::string anno = Bytes().tag("ANNO").be32(5).raw("hello");
    struct Case {
        const char* what;
        const char* name;
        std::string file;
        // A frame count where the file loads, or a refusal code where it must be refused.
        int result;  // frames, or the refusal
        bool loop = false;
    };
    // In "an odd sound, then a sampler chunk", the 3-byte 8-bit sound has no pad, and the smpl
    // chunk right after it must still give its loop of 1 to 2. In "a pad byte of another value",
    // the "x" stands where a zero pad would be and must be stepped over.
    const Case cases[] = {
        {"a WAV text chunk before the data", "w.wav", wavFile({fmt, text, wavChunk("data", stereo16Data(10))}), 10},
        {"one before the fmt", "w.wav", wavFile({text, fmt, wavChunk("data", stereo16Data(10))}), 10},
        {"one where a pad further on reads as a chunk too", "w.wav", wavFile({fmt, text, data16}), 16},
        {"a pad byte of another value", "w.wav", wavFile({fmt, text + "x", wavChunk("data", stereo16Data(10))}), 10},
        {"one that ends the file", "w.wav", wavFile({fmt, wavChunk("data", stereo16Data(10)), text}), 10},
        {"an odd sound, then a sampler chunk", "w.wav",
         wavFile({fmt8, wavChunkSized("data", 3, "\x80\x90\xA0"), smplChunk(1, 2)}), 3, true},
        {"an AIFF annotation before the sound", "a.aif", aifFile("AIFF", {comm, anno, ssnd}), 2},
        {"one before COMM", "a.aif", aifFile("AIFF", {anno, comm, ssnd}), 2},
        {"a WAV odd chunk followed by noise", "w.wav", wavFile({fmt, text, noise, wavChunk("data", stereo16Data(10))}),
         WavCode::ChunkIdInvalid},
        {"an AIFF one followed by noise", "a.aif", aifFile("AIFF", {comm, anno, noise, ssnd}), AifCode::ChunkIdInvalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh sample per case keeps hasFileLoop and the loop points of an earlier case from
        // reaching this one.
        WaveSample_c fresh;
        dir.write(c.name, c.file);
        const Tool::Disk::Path_c path(dir.file(c.name));
        // The case name's first letter picks the reader: "w.wav" goes to the WAV loader and
        // "a.aif" to the AIFF one.
        EXPECT_EQ(c.name[0] == 'w' ? fresh.loadWAVSample(path) : fresh.loadAIFSample(path), c.result);
        // Clamped at zero, so that a refusal case expects the empty record and a loading case
        // expects its frame count.
        EXPECT_EQ(fresh.frames, std::max(c.result, 0));
        EXPECT_EQ(fresh.hasFileLoop, c.loop);
        if (c.loop) {
            EXPECT_EQ(fresh.loopStart, 1);
            EXPECT_EQ(fresh.loopEnd, 2);
        }
    }
}

TEST_F(SampleFileRead, WavLoopPoints) {
    // A mono 16-bit sound of 3000 frames. The loop chunks vary around it, and the sound itself
    // never changes.
    const std::string fmt = fmtChunk(1, 1, 44100, 16);
    const std::string data = wavChunk("data", mono16Data(3000, false));
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        bool hasLoop;
        int start, end;
    };
    // An slnt loop starts at the offset of the cue point with its id and ends at that start plus
    // its length: id 7 at offset 500 with length 10 gives 500 to 510. If the id is unknown the
    // loop starts at 0. Only the first eight cue points are kept, so id 9 falls back to 0 while id
    // 8 gives 80 to 85. A cue count of 1000000 reads only the one point its chunk holds, so the
    // loop is 33 to 43.
    const std::vector<Case> cases{
        {"smpl loop", {fmt, data, smplChunk(100, 2000)}, true, 100, 2000},
        {"smpl kept over a later slnt", {fmt, data, smplChunk(100, 2000), cueChunk({{7, 500}}), slntChunk(7, 10)},
         true, 100, 2000},
        {"slnt from its cue point", {fmt, cueChunk({{3, 40}, {7, 500}}), data, slntChunk(7, 10)}, true, 500, 510},
        {"slnt without its cue starts at 0", {fmt, data, slntChunk(9, 64)}, true, 0, 64},
        {"smpl too short is skipped", {fmt, data, wavChunk("smpl", Bytes().zeros(20))}, false, 0, 0},
        {"smpl cut inside its loop record",
         {fmt, data, wavChunk("smpl", Bytes().zeros(28).le32(1).le32(0).zeros(10))}, false, 0, 0},
        {"smpl with no loops", {fmt, data, wavChunk("smpl", Bytes().zeros(28).le32(0).le32(0))}, true, 0, 0},
        {"slnt too short is skipped", {fmt, data, wavChunk("slnt", Bytes().le32(1).le32(0))}, false, 0, 0},
        {"only the first 8 cue points are kept",
         {fmt, cueChunk({{1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 50}, {6, 60}, {7, 70}, {8, 80}, {9, 90}}), data,
          slntChunk(9, 5)},
         true, 0, 5},
        {"the eighth cue point is kept",
         {fmt, cueChunk({{1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 50}, {6, 60}, {7, 70}, {8, 80}, {9, 90}}), data,
          slntChunk(8, 5)},
         true, 80, 85},
        {"cue count beyond its chunk",
         {fmt, wavChunk("cue ", Bytes().le32(1000000).le32(7).le32(0).tag("data").le32(0).le32(0).le32(33)), data,
          slntChunk(7, 10)},
         true, 33, 43},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh sample and its own directory per case, so neither a loop nor a file is left over
        // from the case before.
        WaveSample_c fresh;
        qdvtest::TempDir d;
        d.write("l.wav", wavFile(c.chunks));
        // Every case reads all 3000 frames, because a malformed loop chunk is skipped and never
        // refuses the file.
        ASSERT_EQ(fresh.loadWAVSample(Tool::Disk::Path_c(d.file("l.wav"))), 3000);
        EXPECT_EQ(fresh.hasFileLoop, c.hasLoop);
        EXPECT_EQ(fresh.loopStart, c.start);
        EXPECT_EQ(fresh.loopEnd, c.end);
        EXPECT_EQ(fresh.cueTable, nullptr) << "the cue table lives only while the file is read";
    }
}

TEST_F(SampleFileRead, AiffRatesAndFormats) {
    struct Case {
        const char* name;
        std::string file;
        int rate, bits;
        bool aifc, bigEndian, isFloat;
        float first, second;
    };
    // The first two cases spell out the COMM rate bytes by hand instead of using extended(), so
    // the reader's decoding is checked against bytes this test did not derive. Signed 8-bit data
    // gives 0x80 as -1 and 0x40 as 0.5. An SSND offset of 6 skips 6 bytes before the sound. fl32
    // and fl64 declare 0 bits, and the reader must set 32 and 64. "23ni" holds little-endian
    // 32-bit integers, so bigEndian is false.
    const std::vector<Case> cases{
        {"48000 Hz", aifFile("AIFF", {aifChunk("COMM", Bytes().be16(1).be32(2).be16(16).be16(0x400E).be32(0xBB800000).be32(0)),
                                      aifChunk("SSND", ssndPayload(Bytes().be16(0x8000).be16(0x4000)))}),
         48000, 16, false, true, false, -1.0f, 0.5f},
        {"44100 Hz", aifFile("AIFF", {aifChunk("COMM", Bytes().be16(1).be32(2).be16(16).raw(std::string("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10))),
                                      aifChunk("SSND", ssndPayload(Bytes().be16(0).be16(0x2000)))}),
         44100, 16, false, true, false, 0.0f, 0.25f},
        {"8-bit is signed", aifFile("AIFF", {aifChunk("COMM", commPayload(1, 2, 8, 22050)),
                                             aifChunk("SSND", ssndPayload(Bytes().u8(0x80).u8(0x40)))}),
         22050, 8, false, true, false, -1.0f, 0.5f},
        {"24-bit", aifFile("AIFF", {aifChunk("COMM", commPayload(1, 2, 24, 96000)),
                                    aifChunk("SSND", ssndPayload(Bytes().be24(-4194304).be24(8388607)))}),
         96000, 24, false, true, false, -0.5f, 8388607.0f / 8388608.0f},
        {"SSND offset skipped", aifFile("AIFF", {aifChunk("COMM", commPayload(1, 2, 16, 8000)),
                                                 aifChunk("SSND", ssndPayload(Bytes().be16(0x4000).be16(0xC000), 6))}),
         8000, 16, false, true, false, 0.5f, -0.5f},
        {"18-byte COMM in an AIFC form reads as AIFF",
         aifFile("AIFC", {aifChunk("COMM", commPayload(1, 2, 16, 44100)), aifChunk("SSND", ssndPayload(Bytes().be16(0x4000).be16(0)))}),
         44100, 16, false, true, false, 0.5f, 0.0f},
        {"fl32 sets its bits", aifFile("AIFC", {aifChunk("COMM", commPayloadC(1, 2, 0, 44100, "fl32")),
                                                aifChunk("SSND", ssndPayload(Bytes().f32be(0.75f).f32be(-0.125f)))}),
         44100, 32, true, true, true, 0.75f, -0.125f},
        {"fl64 sets its bits", aifFile("AIFC", {aifChunk("COMM", commPayloadC(1, 2, 0, 44100, "fl64")),
                                                aifChunk("SSND", ssndPayload(Bytes().f64be(0.5).f64be(-0.25)))}),
         44100, 64, true, true, true, 0.5f, -0.25f},
        {"in24", aifFile("AIFC", {aifChunk("COMM", commPayloadC(1, 2, 0, 44100, "in24")),
                                  aifChunk("SSND", ssndPayload(Bytes().be24(4194304).be24(0)))}),
         44100, 24, true, true, false, 0.5f, 0.0f},
        {"in32", aifFile("AIFC", {aifChunk("COMM", commPayloadC(1, 2, 0, 44100, "in32")),
                                  aifChunk("SSND", ssndPayload(Bytes().be32(0x80000000u).be32(0x20000000u)))}),
         44100, 32, true, true, false, -1.0f, 0.25f},
        {"23ni", aifFile("AIFC", {aifChunk("COMM", commPayloadC(1, 2, 0, 44100, "23ni")),
                                  aifChunk("SSND", ssndPayload(Bytes().le32(0xC0000000u).le32(0x40000000u)))}),
         44100, 32, true, false, false, -0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case holds two mono frames, so the first two left values are all there is to
        // compare.
        ASSERT_EQ(read("a.aif", c.file), 2);
        EXPECT_EQ(sample.sampleRate, c.rate);
        EXPECT_EQ(sample.bits, c.bits);
        EXPECT_EQ(sample.aifc, c.aifc);
        EXPECT_EQ(sample.bigEndian, c.bigEndian);
        EXPECT_EQ(sample.floatSource, c.isFloat);
        EXPECT_EQ(sample.channels, 1);
        EXPECT_EQ(sample.left[0], c.first);
        EXPECT_EQ(sample.left[1], c.second);
    }
}

TEST_F(SampleFileRead, AifcSowtEqualsTheSwappedAiff) {
    const int frames = 300;
    // The same value16 sequence is written big-endian for the plain AIFF and little-endian for the
    // sowt AIFC.
    Bytes big, little;
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < 2; ++ch) {
            big.be16(uint16_t(value16(i, ch)));
            little.le16(uint16_t(value16(i, ch)));
        }
    ASSERT_EQ(read("plain.aiff", aifFile("AIFF", {aifChunk("COMM", commPayload(2, frames, 16, 44100)),
                                                  aifChunk("SSND", ssndPayload(big))})),
              frames);
    // The channels are copied out before the next read replaces the sample's buffers.
    const std::vector<float> l(sample.left, sample.left + frames), r(sample.right, sample.right + frames);
    ASSERT_EQ(read("sowt.aifc", aifFile("AIFC", {aifChunk("COMM", commPayloadC(2, frames, 16, 44100, "sowt")),
                                                 aifChunk("SSND", ssndPayload(little))})),
              frames);
    EXPECT_TRUE(sample.aifc);
    EXPECT_FALSE(sample.bigEndian);
    EXPECT_EQ(std::vector<float>(sample.left, sample.left + frames), l);
    EXPECT_EQ(std::vector<float>(sample.right, sample.right + frames), r);
    // Anchoring one value to value16 shows the two reads do not agree only by both being wrong in
    // the same way.
    EXPECT_EQ(l[5], value16(5, 0) / 32768.0f);
    // 300 stereo 16-bit frames take 1200 bytes, the same as an uncompressed AIFF of this shape.
    EXPECT_EQ(sample.dataSize, frames * 4);
}

TEST_F(SampleFileRead, AiffFramesBoundedBySsnd) {
    // "COMM" claims 1000 frames, "SSND" holds 3.
    ASSERT_EQ(read("short.aif", aifFile("AIFF", {aifChunk("COMM", commPayload(2, 1000, 16, 44100)),
                                                 aifChunk("SSND", ssndPayload(std::string(13, '\x10')))})),
              3);
    // After the 8-byte offset and block size, the SSND holds 13 bytes: 3 whole stereo frames of 4
    // bytes, with 1 byte left over. COMM's claim of 1000 frames does not raise the count.
    EXPECT_EQ(sample.frames, 3);
    // An SSND that claims more than the file holds.
    ASSERT_EQ(read("cut.aif", aifFile("AIFF", {aifChunk("COMM", commPayload(1, 1000, 16, 44100))}) +
                                  Bytes().tag("SSND").be32(2008).be32(0).be32(0).be16(0x4000).be16(0x4000).str()),
              2);
    // The SSND declares 2008 bytes, but the file ends after its 8-byte header and 4 sound bytes: 2
    // mono frames, the second 0x4000, which is 0.5.
    EXPECT_EQ(sample.left[1], 0.5f);
}

// A file whose sound is cut short loads the whole frames it holds and says
// what it claims and holds; a whole file, and a WAV whose data size is the
// all-ones mark of a stream, claim nothing beyond what is there.
TEST_F(SampleFileRead, AFileCutShortHoldsItsWholeFramesAndSaysWhatItClaims) {
    for (const CutSampleFile& c : cutSampleFiles()) {
        SCOPED_TRACE(c.what);
        // The cut WAV keeps bytes 44 to 999 of its sound, 956 bytes or 478 frames. The cut AIFF's
        // sound starts at byte 54, leaving 946 bytes or 473 frames.
        ASSERT_EQ(read(c.name, c.bytes), c.frames);
        ASSERT_EQ(sample.frames, c.frames);
        for (int i = 0; i < c.frames; ++i)
            ASSERT_EQ(sample.left[i], halfSquare(i) / 32768.0f) << "frame " << i;
        // What is claimed is the declared sound size: the data chunk's size for WAV, and COMM's
        // frames times 2 bytes for AIFF. For the 2 GB AIFF that is 0x40000000 frames times 2.
        EXPECT_TRUE(sample.isCutShort());
        EXPECT_EQ(sample.claimedSoundBytes, c.claimed);
        EXPECT_EQ(sample.heldSoundBytes, c.held);
        EXPECT_EQ(sample.cutShortText(), "it claims " + std::to_string(c.claimed) + " bytes of sound, but holds " +
                                             std::to_string(c.held));
    }
    // Four mono frames: the whole files hold exactly what they declare.
    const std::string sound = mono16Data(4, false);
    const struct {
        const char* what;
        const char* name;
        std::string bytes;
    } whole[] = {
        {"a whole WAV", "whole.wav", wavFile({fmtChunk(1, 1, 44100, 16), wavChunk("data", sound)})},
        {"a WAV of a stream", "stream.wav",
         wavFile({fmtChunk(1, 1, 44100, 16), wavChunkSized("data", 0xFFFFFFFFu, sound)})},
        {"a whole AIFF", "whole.aif",
         aifFile("AIFF", {aifChunk("COMM", commPayload(1, 4, 16, 44100)),
                          aifChunk("SSND", ssndPayload(mono16Data(4, true)))})},
    };
    // None of these counts as cut short. That includes the WAV whose data size is 0xFFFFFFFF while
    // holding 8 bytes.
    for (const auto& c : whole) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(read(c.name, c.bytes), 4);
        EXPECT_FALSE(sample.isCutShort());
        EXPECT_EQ(sample.cutShortText(), "");
    }
    // The next file read starts afresh.
    read(cutSampleFiles()[0].name, cutSampleFiles()[0].bytes);
    // The cut file read just before must set the flag, so the check after the next read proves
    // that read cleared it.
    ASSERT_TRUE(sample.isCutShort());
    ASSERT_EQ(read("whole.wav", whole[0].bytes), 4);
    // A whole file read after a cut one reports no cut, so the claimed and held sizes do not carry
    // over from one read to the next.
    EXPECT_FALSE(sample.isCutShort());
}

TEST_F(SampleFileRead, StrayBytesAfterTheLastAiffChunkEndTheWalk) {
    // The sound is two mono frames, 0x4000 and 0x2000, that is 0.5 and 0.25. Each tail below
    // follows the SSND chunk.
    const std::string file = aifFile("AIFF", {aifChunk("COMM", commPayload(1, 2, 16, 44100)),
                                              aifChunk("SSND", ssndPayload(Bytes().be16(0x4000).be16(0x2000)))});
    // A cut chunk header, a damaged id or one chunk too many after the sound
    // ends the walk.
    for (const std::string& tail : {std::string("I"), std::string("INST"), std::string("INST\0\0\0", 7),
                                   std::string(4096, '\0'), std::string("IN\x80T\0\0\0\0", 8),
                                   manyChunks(4200)}) {
        // The tails are binary, so the trace names each one by its length.
        SCOPED_TRACE(tail.size());
        ASSERT_EQ(read("t.aif", file + tail), 2);
        // 0x2000 over 32768 is 0.25: the second frame is read whole whatever follows the sound.
        EXPECT_EQ(sample.left[1], 0.25f);
    }
    // Zeros inside the FORM are no chunk: refused at their first bytes.
    EXPECT_EQ(read("z.aif", Bytes().tag("FORM").be32(0).tag("AIFF").zeros(1 << 20)), AifCode::ChunkIdInvalid);
    // The FORM declares a size of 0, yet the zeros after it are still read as a chunk id and
    // refused. The refusal leaves nothing loaded.
    expectEmpty();
}

TEST_F(SampleFileRead, AiffRefusals) {
    const std::string comm = aifChunk("COMM", commPayload(1, 2, 16, 44100));
    const std::string ssnd = aifChunk("SSND", ssndPayload(Bytes().be16(1).be16(2)));
    struct Case {
        const char* name;
        std::string file;
        int code;
    };
    // An empty file is refused as missing its chunks, unlike the WAV reader's own code for an
    // empty file. A file that does not open with "FORM" is NotAiff even when it holds valid
    // chunks. COMM with 2 zero bytes after its 18 is too short for a 4-byte compression type. An
    // SSND offset of 100 in a 12-byte chunk points outside it.
    const std::vector<Case> cases{
        {"empty", "", AifCode::ChunkMissing},
        {"id cut", Bytes().tag("FORM").be32(4).tag("AIFF").u8('C'), AifCode::ChunkIdUnreadable},
        {"size cut", Bytes().tag("FORM").be32(4).tag("AIFF").tag("COMM").u8(0), AifCode::ChunkSizeUnreadable},
        {"form type cut", Bytes().tag("FORM").be32(4).u8('A'), AifCode::FormTypeUnreadable},
        {"not AIFF", aifFile("WAVE", {comm, ssnd}), AifCode::NotAiff},
        // A file that does not begin with "FORM" is refused before any walk.
        {"chunks without a FORM", comm + ssnd, AifCode::NotAiff},
        {"zeros", std::string(4096, '\0'), AifCode::NotAiff},
        {"a WAV", wavFile({fmtChunk(1, 1, 44100, 16), wavChunk("data", Bytes().le16(1))}), AifCode::NotAiff},
        {"no SSND", aifFile("AIFF", {comm}), AifCode::ChunkMissing},
        {"no COMM", aifFile("AIFF", {ssnd}), AifCode::ChunkMissing},
        {"zeros before the sound", aifFile("AIFF", {comm, std::string(8, '\0'), ssnd}), AifCode::ChunkIdInvalid},
        {"an id with a control byte", aifFile("AIFF", {aifChunk("\x01NNO", "ab"), comm, ssnd}),
         AifCode::ChunkIdInvalid},
        {"4096 chunks before the sound", aifFile("AIFF", {comm, manyChunks(4095), ssnd}), AifCode::TooManyChunks},
        {"COMM under 18 bytes", aifFile("AIFF", {aifChunk("COMM", commPayload(1, 2, 16, 44100).substr(0, 16)), ssnd}),
         AifCode::CommTooShort},
        {"3 channels", aifFile("AIFF", {aifChunk("COMM", commPayload(3, 2, 16, 44100)), ssnd}),
         AifCode::UnsupportedChannels},
        {"0 channels", aifFile("AIFF", {aifChunk("COMM", commPayload(0, 2, 16, 44100)), ssnd}),
         AifCode::UnsupportedChannels},
        {"12 bits", aifFile("AIFF", {aifChunk("COMM", commPayload(1, 2, 12, 44100)), ssnd}), AifCode::UnsupportedBits},
        {"64-bit integers", aifFile("AIFF", {aifChunk("COMM", commPayload(1, 2, 64, 44100)), ssnd}),
         AifCode::Integer64},
        {"rate below 1", aifFile("AIFF", {aifChunk("COMM", Bytes().be16(1).be32(2).be16(16).be16(0x3FFF).be32(0x80000000u).be32(0)), ssnd}),
         AifCode::RateOutOfRange},
        {"mu-law", aifFile("AIFC", {aifChunk("COMM", commPayloadC(1, 2, 16, 44100, "ulaw")), ssnd}),
         AifCode::UnsupportedCompression},
        {"AIFC COMM too short for its compression type",
         aifFile("AIFC", {aifChunk("COMM", commPayload(1, 2, 16, 44100) + std::string(2, '\0')), ssnd}),
         AifCode::CompressionUnreadable},
        {"SSND offset outside its chunk",
         aifFile("AIFF", {comm, aifChunk("SSND", Bytes().be32(100).be32(0).be16(1).be16(2))}),
         AifCode::OffsetOutsideChunk},
        {"SSND without its header", aifFile("AIFF", {comm, aifChunk("SSND", Bytes().be16(0))}),
         AifCode::OffsetUnreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float* l = nullptr;
        float* r = nullptr;
        // A 10-frame stereo buffer loaded before each read, so that expectEmpty shows the refusal
        // released it.
        ASSERT_TRUE(sample.getBufferFor(10, 2, &l, &r));
        EXPECT_EQ(read("bad.aif", c.file), c.code);
        expectEmpty();
    }
}

TEST_F(SampleFileRead, AiffSustainLoop) {
    const std::string comm = aifChunk("COMM", commPayload(1, 5000, 16, 44100));
    const std::string ssnd = aifChunk("SSND", ssndPayload(mono16Data(5000, true)));
    // The names of 3 and 8 letters cover both cases of the marker layout: a count byte plus an odd
    // name is even and takes no pad, while "end loop" needs one.
    const std::string marks = markChunk({{1, 1200, "beg"}, {2, 3400, "end loop"}});
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        bool hasLoop;
        int start, end;
    };
    // The loop runs from the begin marker to the end marker as given, so swapped ids give 3400 to
    // 1200. Mode 0 gives no loop. Mode 2 also loops, and here MARK comes before INST and SSND. A
    // missing marker, a MARK cut short, a position of 2^31 or more, or an INST that is not 20
    // bytes gives no loop.
    const std::vector<Case> cases{
        {"mode 0: no loop", {comm, ssnd, instChunk(0, 1, 2), marks}, false, 0, 0},
        {"mode 1", {comm, ssnd, instChunk(1, 1, 2), marks}, true, 1200, 3400},
        {"mode 2", {comm, marks, instChunk(2, 1, 2), ssnd}, true, 1200, 3400},
        {"ids swapped", {comm, ssnd, instChunk(1, 2, 1), marks}, true, 3400, 1200},
        {"one marker only", {comm, ssnd, instChunk(1, 1, 2), markChunk({{1, 1200, ""}})}, false, 0, 0},
        {"end marker missing", {comm, ssnd, instChunk(1, 1, 3), marks}, false, 0, 0},
        {"marker count beyond MARK",
         {comm, ssnd, instChunk(1, 1, 2), aifChunk("MARK", Bytes().be16(500).be16(1).be32(7).u8(0))}, false, 0, 0},
        {"marker name beyond MARK",
         {comm, ssnd, instChunk(1, 1, 2), aifChunk("MARK", Bytes().be16(2).be16(1).be32(7).u8(200).raw("ab"))},
         false, 0, 0},
        {"position at or above 2^31 ignored",
         {comm, ssnd, instChunk(1, 1, 2), markChunk({{1, 0x80000000u, ""}, {2, 30, ""}})}, false, 0, 0},
        {"INST not 20 bytes", {comm, ssnd, aifChunk("INST", Bytes().zeros(8).be16(1).be16(1).be16(2).zeros(8)), marks},
         false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveSample_c fresh;
        qdvtest::TempDir d;
        d.write("l.aif", aifFile("AIFF", c.chunks));
        // All 5000 frames load in every case: a bad loop description never refuses the sound.
        ASSERT_EQ(fresh.loadAIFSample(Tool::Disk::Path_c(d.file("l.aif"))), 5000);
        EXPECT_EQ(fresh.hasFileLoop, c.hasLoop);
        EXPECT_EQ(fresh.loopStart, c.start);
        EXPECT_EQ(fresh.loopEnd, c.end);
    }
}

TEST_F(SampleFileRead, OwnFormat) {
    Bytes stereo;
    // A byte count of 16 is 2 frames of 2 channels of 4-byte floats. The checks below show the
    // whole left channel is stored before the right: 0.5 and -0.25 go left, 0.125 and 1.5 go
    // right.
    stereo.raw(d4tHeader(16, 2, 44100)).f32le(0.5f).f32le(-0.25f).f32le(0.125f).f32le(1.5f);
    ASSERT_EQ(read("s.d4t", stereo), 2);
    EXPECT_EQ(sample.channels, 2);
    EXPECT_EQ(sample.bits, 24);
    EXPECT_EQ(sample.sampleRate, 44100);
    EXPECT_EQ(sample.left[0], 0.5f);
    EXPECT_EQ(sample.left[1], -0.25f);
    EXPECT_EQ(sample.right[0], 0.125f);
    EXPECT_EQ(sample.right[1], 1.5f);

    struct Case {
        const char* name;
        std::string file;
        int code;
    };
    // A header cut to 30 bytes is too short to read. A byte count of 800 over a file holding 8
    // sound bytes is refused instead of being read short.
    const std::vector<Case> cases{
        {"header cut", d4tHeader(8, 1, 44100).substr(0, 30), D4tCode::HeaderShort},
        {"3 channels", d4tHeader(12, 3, 44100) + std::string(12, '\0'), D4tCode::UnsupportedChannels},
        {"0 channels", d4tHeader(12, 0, 44100) + std::string(12, '\0'), D4tCode::UnsupportedChannels},
        {"rate 0", d4tHeader(8, 1, 0) + std::string(8, '\0'), D4tCode::RateZero},
        {"byte count beyond the file", d4tHeader(800, 1, 44100) + std::string(8, '\0'), D4tCode::ByteCountBeyondFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read("bad.d4t", c.file), c.code);
        expectEmpty();
    }
}

// The room after the last frame is read past by the players' interpolation:
// it must be silence even where the allocator hands back a used block. The
// blocks freed first are of the size the reader asks for, full of a value
// that no reader writes there.
TEST_F(SampleFileRead, TheRoomAfterTheFramesIsSilence) {
    constexpr int frames = 301;
    // The reader's allocation size for 301 frames, in bytes. Everything past the 301st float of
    // each channel is the room checked here.
    const size_t bytes = sampleMemBytes(frames);
    const size_t floats = bytes / sizeof(float);
    // If the allocation held no more than the frames, the loop below would check nothing.
    ASSERT_GT(floats, size_t{frames});
    Bytes d4t;
    // The left channel's 301 floats of 0.5 come first, then the right's 301 of -0.5, so the byte
    // count is 301 times 8.
    d4t.raw(d4tHeader(frames * 8, 2, 44100));
    for (int i = 0; i < frames; ++i)
        d4t.f32le(0.5f);
    for (int i = 0; i < frames; ++i)
        d4t.f32le(-0.5f);
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"w.wav", wavFile({fmtChunk(1, 2, 44100, 16), wavChunk("data", stereo16Data(frames))})},
        {"a.aif", aifFile("AIFF", {aifChunk("COMM", commPayload(2, frames, 16, 44100)),
                                   aifChunk("SSND", ssndPayload(stereo16Data(frames)))})},
        {"o.d4t", d4t},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float*> dirty;
        // Eight blocks of the reader's size are filled with 7.0 and freed, so that the allocator
        // may hand one back to the reader. 7.0 is a value none of these files holds.
        for (int k = 0; k < 8; ++k) {
            auto* block = static_cast<float*>(std::malloc(bytes));
            ASSERT_NE(block, nullptr);
            std::fill(block, block + floats, 7.0f);
            dirty.push_back(block);
        }
        for (float* block : dirty)
            std::free(block);
        ASSERT_EQ(read(c.name, c.file), frames);
        for (const float* channel : {sample.left, sample.right}) {
            ASSERT_NE(channel, nullptr);
            // Every float from the first index past the frames to the end of the allocation must
            // be zero.
            for (size_t i = frames; i < floats; ++i)
                ASSERT_EQ(channel[i], 0.0f) << i;
        }
    }
}

TEST_F(SampleFileRead, SetSampleChoosesTheReaderByExtension) {
    const std::string wav = wavFile({fmtChunk(1, 1, 44100, 16), wavChunk("data", mono16Data(4, false))});
    const std::string aif = aifFile("AIFF", {aifChunk("COMM", commPayload(1, 4, 16, 44100)),
                                             aifChunk("SSND", ssndPayload(mono16Data(4, true)))});
    // The header declares 8 bytes, one channel and 32000 Hz, followed by two floats.
    const std::string d4 = d4tHeader(8, 1, 32000) + Bytes().f32le(1.0f).f32le(3.0f).str();
    struct Case {
        const char* name;
        const char* file;
        const std::string* bytes;
        bool ok;
        bool runningSum;
    };
    // Extensions match regardless of case ("x.WAV", "x.Aif", "x.D4U"). Only d4u sets runningSum. A
    // WAV named .aif and an AIFF named .wav are refused, because the extension picks the reader.
    for (const Case& c : {Case{"wav", "x.WAV", &wav, true, false}, Case{"aiff", "x.aiff", &aif, true, false},
                          Case{"aif", "x.Aif", &aif, true, false}, Case{"any other as AIFF", "x.snd", &aif, true, false},
                          Case{"d4t", "x.d4t", &d4, true, false}, Case{"d4u", "x.D4U", &d4, true, true},
                          Case{"wav named aif", "y.aif", &wav, false, false},
                          Case{"aif named wav", "y.wav", &aif, false, false}}) {
        SCOPED_TRACE(c.name);
        dir.write(c.file, *c.bytes);
        const Tool::Disk::Path_c path(dir.file(c.file));
        // reversed is set before each call and must read false afterwards, whether the file loads
        // or not.
        sample.reversed = true;
        EXPECT_EQ(sample.setSample(path), c.ok);
        EXPECT_FALSE(sample.reversed);
        EXPECT_EQ(sample.runningSum, c.runningSum);
        if (c.ok) {
            EXPECT_EQ(sample.info.getFilename(), path);
            EXPECT_GT(sample.frames, 0);
        } else {
            // A refused file leaves no file name behind, as well as no frames.
            EXPECT_TRUE(sample.info.getFilename().empty());
            expectEmpty();
        }
    }
    // A file without frames is no sample.
    dir.write("empty.wav", wavFile({fmtChunk(1, 1, 44100, 16), wavChunk("data", "")}));
    // A data chunk of zero bytes reads as a valid file of no frames, and setSample still refuses
    // it.
    EXPECT_FALSE(sample.setSample(Tool::Disk::Path_c(dir.file("empty.wav"))));
    expectEmpty();
}

TEST_F(SampleFileRead, SetSampleSaysWhyAFileIsRefused) {
    const std::string data = wavChunk("data", mono16Data(4, false));
    const std::string wav = wavFile({fmtChunk(1, 1, 44100, 16), data});
    const std::string ssnd = aifChunk("SSND", ssndPayload(mono16Data(4, true)));
    const std::string aif = aifFile("AIFF", {aifChunk("COMM", commPayload(1, 4, 16, 44100)), ssnd});
    const std::string text = "a text, not a sample";
    struct Case {
        const char* what;
        const char* file;
        std::string bytes;
        const char* why;
    };
    // The reason follows the reader the extension chose. A WAV named .snd is refused with the text
    // for a file of another extension, and text named .aif gets the AIFF reader's "no FORM"
    // reason.
    const Case cases[] = {
        {"text named wav", "t.wav", text, "not a WAV file"},
        {"AIFF named wav", "a.wav", aif, "not a WAV file"},
        {"RIFF of another form", "r.wav", Bytes().tag("RIFF").le32(4).tag("AVI "), "a RIFF file but not a WAV file"},
        {"compressed WAV", "c.wav", wavFile({fmtChunk(2, 1, 44100, 4), data}),
         "WAV sample format not supported (PCM and float are)"},
        {"five channels", "5.wav", wavFile({fmtChunk(1, 5, 44100, 16), data}),
         "WAV channel count not supported (mono and stereo are)"},
        {"12 bits", "b.wav", wavFile({fmtChunk(1, 1, 44100, 12), data}),
         "WAV bit depth not supported (8, 16, 24 and 32 bits are)"},
        {"no frames", "e.wav", wavFile({fmtChunk(1, 1, 44100, 16), wavChunk("data", "")}), "holds no sample frames"},
        {"text of another extension", "t.flac", text, "not a WAV or AIFF file"},
        {"WAV of another extension", "w.snd", wav, "not a WAV or AIFF file"},
        {"text named aif", "t.aif", text, "not an AIFF file (no FORM of type AIFF or AIFC)"},
        {"AIFF without its sound", "n.aif", aifFile("AIFF", {aifChunk("COMM", commPayload(1, 4, 16, 44100))}),
         "not an AIFF file, or one without its COMM or SSND chunk"},
        {"AIFC of another compression", "c.aifc",
         aifFile("AIFC", {aifChunk("COMM", commPayloadC(1, 4, 16, 44100, "ima4")), ssnd}),
         "AIFC compression not supported"},
        {"short own format", "s.d4t", "d4t", "too short for a d4t file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write(c.file, c.bytes);
        const char* why = nullptr;
        EXPECT_FALSE(sample.setSample(Tool::Disk::Path_c(dir.file(c.file)), &why));
        // Every refusal must name its reason, so a null pointer here stops the case before the
        // text is compared.
        ASSERT_NE(why, nullptr);
        EXPECT_STREQ(why, c.why);
        expectEmpty();
    }
    const char* why = nullptr;
    // A file that was never written gives the open failure's own reason, not a format reason.
    EXPECT_FALSE(sample.setSample(Tool::Disk::Path_c(dir.file("missing.wav")), &why));
    EXPECT_STREQ(why, "cannot be opened");
}

} // namespace
