// Writing 24-bit AIFF and the own float format: byte-exact layouts, the
// samples a record stands for (reversed, running sums, values beyond full
// scale), refusals, and a failed write that leaves an existing file as it
// was.
#include "samples/SampleFileCodes.h"
#include "samples/WaveSample_c.h"
#include "samples/tests/SampleFileBuilder.h"
#include "tests/support/FileWriters.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace sampletest;

void fill(WaveSample_c& s, const std::vector<float>& l, const std::vector<float>& r = {}, int rate = 44100) {
    float* a = nullptr;
    float* b = nullptr;
    ASSERT_TRUE(s.getBufferFor(int(l.size()), r.empty() ? 1 : 2, &a, &b));
    std::copy(l.begin(), l.end(), a);
    std::copy(r.begin(), r.end(), b);
    s.sampleRate = rate;
}

uint32_t be32At(const std::string& s, size_t at) {
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
           (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}

std::string hex(const std::string& s) {
    std::string out;
    char b[4];
    for (unsigned char c : s) {
        std::snprintf(b, sizeof b, "%02X ", c);
        out += b;
    }
    return out;
}

// Files in the folder, by name.
std::vector<std::string> listing(const std::string& folder) {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class SampleFileWrite : public ::testing::Test {
protected:
    Tool::Disk::Path_c path(const char* name) const { return Tool::Disk::Path_c(dir.file(name)); }
    qdvtest::TempDir dir;
};

TEST_F(SampleFileWrite, OwnFormatLayout) {
    WaveSample_c s;
    std::vector<float> l(10), r(10);
    for (int i = 0; i < 10; ++i) {
        l[i] = 0.1f * float(i);
        r[i] = -0.05f * float(i);
    }
    fill(s, l, r);
    ASSERT_EQ(s.saveD4TSample(path("s.d4t")), 10);
    const std::string file = dir.read("s.d4t");
    ASSERT_EQ(file.size(), 40u + 80u);
    EXPECT_EQ(hex(file.substr(0, 8)), hex(std::string(8, '\0')));
    EXPECT_EQ(hex(file.substr(8, 4)), "00 00 00 50 ");
    EXPECT_EQ(hex(file.substr(12, 1)), "02 ");
    EXPECT_EQ(hex(file.substr(13, 3)), "04 29 00 ");
    EXPECT_EQ(hex(file.substr(16, 24)), hex(std::string(24, '\0')));
    Bytes data;
    for (float x : l)
        data.f32le(x);
    for (float x : r)
        data.f32le(x);
    EXPECT_EQ(file.substr(40), data.str());

    // And it reads back as it was.
    WaveSample_c back;
    ASSERT_TRUE(back.setSample(path("s.d4t")));
    EXPECT_EQ(std::vector<float>(back.left, back.left + 10), l);
    EXPECT_EQ(std::vector<float>(back.right, back.right + 10), r);
    EXPECT_EQ(back.sampleRate, 44100);
}

TEST_F(SampleFileWrite, AiffLayout) {
    struct Case {
        const char* name;
        int channels;
        uint32_t ssndSize;
        bool pad;
    };
    for (const Case& c : {Case{"stereo, 3 frames", 2, 26, false}, Case{"mono, 3 frames", 1, 17, true}}) {
        SCOPED_TRACE(c.name);
        WaveSample_c s;
        fill(s, {0.5f, 0.0f, -0.5f}, c.channels == 2 ? std::vector<float>{0.25f, 0.0f, -0.25f} : std::vector<float>{});
        ASSERT_EQ(s.saveAIFSample(path("a.aif")), 3);
        const std::string file = dir.read("a.aif");
        const size_t samples = 3 * 3 * size_t(c.channels);
        ASSERT_EQ(file.size(), 54 + samples + (c.pad ? 1 : 0));
        EXPECT_EQ(file.substr(0, 4), "FORM");
        EXPECT_EQ(be32At(file, 4), file.size() - 8);
        EXPECT_EQ(file.substr(8, 8), "AIFFCOMM");
        EXPECT_EQ(be32At(file, 16), 18u);
        EXPECT_EQ(hex(file.substr(20, 18)),
                  hex(Bytes().be16(c.channels).be32(3).be16(24).raw(std::string("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10))));
        EXPECT_EQ(file.substr(38, 4), "SSND");
        EXPECT_EQ(be32At(file, 42), c.ssndSize);
        EXPECT_EQ(be32At(file, 46), 0u);
        EXPECT_EQ(be32At(file, 50), 0u);
        if (c.pad) {
            EXPECT_EQ(file.back(), '\0');
        }
        // Frames interleaved, left first; x becomes trunc(x 8388607 + 0.01).
        EXPECT_EQ(hex(file.substr(54, 3)), "3F FF FF ");
        if (c.channels == 2) {
            EXPECT_EQ(hex(file.substr(57, 3)), "1F FF FF ");
        }
    }
}

TEST_F(SampleFileWrite, AiffSampleValues) {
    struct Case {
        float x;
        const char* bytes;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : {Case{1.0f, "7F FF FF "}, Case{0.0f, "00 00 00 "}, Case{-1.0f, "80 00 00 "},
                          Case{-0.5f, "BF FF FF "}, Case{1.5f, "7F FF FF "}, Case{-3.0f, "80 00 00 "},
                          Case{nan, "00 00 00 "}}) {
        SCOPED_TRACE(c.x);
        WaveSample_c s;
        fill(s, {c.x});
        ASSERT_EQ(s.saveAIFSample(path("v.aif")), 1);
        EXPECT_EQ(hex(dir.read("v.aif").substr(54, 3)), c.bytes);
    }
}

TEST_F(SampleFileWrite, AiffRoundTripAndRates) {
    for (int rate : {2, 3, 8000, 22050, 44100, 48000, 96000, 192000}) {
        SCOPED_TRACE(rate);
        WaveSample_c s;
        std::vector<float> l(257), r(257);
        for (int i = 0; i < 257; ++i) {
            l[i] = std::sin(0.1f * float(i));
            r[i] = 0.5f * std::cos(0.3f * float(i));
        }
        fill(s, l, r, rate);
        ASSERT_EQ(s.saveAIFSample(path("r.aif")), 257);
        WaveSample_c back;
        ASSERT_TRUE(back.setSample(path("r.aif")));
        EXPECT_EQ(back.sampleRate, rate);
        EXPECT_EQ(back.bits, 24);
        for (int i = 0; i < 257; ++i) {
            ASSERT_NEAR(back.left[i], l[i], 2.0 / 8388608) << i; // written at 2^23 - 1, read at 2^23
            ASSERT_NEAR(back.right[i], r[i], 2.0 / 8388608) << i;
        }
    }
}

TEST_F(SampleFileWrite, WritersWriteTheForwardSamplesARecordStandsFor) {
    // Samples 0.5, 0.25, -0.5 held four ways.
    const std::vector<float> samples{0.5f, 0.25f, -0.5f};
    struct Case {
        const char* name;
        bool runningSum;
        bool reverse;
    };
    for (const Case& c : {Case{"plain", false, false}, Case{"reversed", false, true},
                          Case{"running sums", true, false}, Case{"reversed running sums", true, true}}) {
        SCOPED_TRACE(c.name);
        WaveSample_c s;
        fill(s, samples, {0.125f, 0.0f, 0.0f});
        if (c.runningSum) {
            s.changeToJ(s.left, 3);
            s.changeToJ(s.right, 3);
            s.runningSum = true;
        }
        if (c.reverse)
            c.runningSum ? s.doReverseJ(true) : s.doReverse(true);
        const std::vector<float> held(s.left, s.left + 3);

        ASSERT_EQ(s.saveAIFSample(path("f.aif")), 3);
        EXPECT_EQ(hex(dir.read("f.aif").substr(54, 18)),
                  hex(Bytes().be24(0x3FFFFF).be24(0x0FFFFF).be24(0x1FFFFF).be24(0).be24(0xBFFFFF).be24(0)));
        ASSERT_EQ(s.saveD4TSample(path("f.d4t")), 3);
        EXPECT_EQ(dir.read("f.d4t").substr(40),
                  Bytes().f32le(0.5f).f32le(0.25f).f32le(-0.5f).f32le(0.125f).f32le(0.0f).f32le(0.0f).str());

        // The record is as it was.
        EXPECT_EQ(s.reversed, c.reverse);
        EXPECT_EQ(std::vector<float>(s.left, s.left + 3), held);
    }
}

TEST_F(SampleFileWrite, Refusals) {
    struct Case {
        const char* name;
        std::function<void(WaveSample_c&)> setup;
        int aif, d4t;
    };
    const std::vector<Case> cases{
        {"no data", [](WaveSample_c&) {}, AifWriteCode::NoData, D4tWriteCode::LeftBuffer},
        {"stereo without right", [](WaveSample_c& s) { fill(s, {0.1f}); s.channels = 2; }, AifWriteCode::NoData,
         D4tWriteCode::RightBuffer},
        {"3 channels", [](WaveSample_c& s) { fill(s, {0.1f}); s.channels = 3; }, AifWriteCode::UnsupportedChannels,
         D4tWriteCode::UnsupportedChannels},
        {"rate 1", [](WaveSample_c& s) { fill(s, {0.1f}, {}, 1); }, AifWriteCode::RateTooLow, 1},
        {"rate 0", [](WaveSample_c& s) { fill(s, {0.1f}, {}, 0); }, AifWriteCode::RateTooLow,
         D4tWriteCode::RateOutOfRange},
        {"rate beyond the digits", [](WaveSample_c& s) { fill(s, {0.1f}, {}, 2560000); }, 1,
         D4tWriteCode::RateOutOfRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveSample_c s;
        c.setup(s);
        EXPECT_EQ(s.saveAIFSample(path("x.aif")), c.aif);
        EXPECT_EQ(s.saveD4TSample(path("x.d4t")), c.d4t);
        for (const char* name : {"x.aif", "x.d4t"})
            if (std::filesystem::exists(dir.file(name)))
                std::filesystem::remove(dir.file(name));
        EXPECT_TRUE(listing(dir.path()).empty()) << "a refused write leaves no file";
    }
    WaveSample_c s;
    fill(s, {0.1f});
    EXPECT_EQ(s.saveAIFSample(Tool::Disk::Path_c(dir.file("no/such/folder/x.aif"))), AifWriteCode::CannotCreate);
    EXPECT_EQ(s.saveD4TSample(Tool::Disk::Path_c(dir.file("no/such/folder/x.d4t"))), D4tWriteCode::CannotCreate);
}

// Runs a writer in a child process whose file-size limit stops it halfway;
// returns the writer's result.
int saveUnderSizeLimit(const std::function<int()>& save, rlim_t limit) {
    int channel[2];
    if (::pipe(channel) != 0)
        return 1;
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit r{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &r);
        const int result = save();
        (void)!::write(channel[1], &result, sizeof result);
        ::_exit(0);
    }
    ::close(channel[1]);
    int result = 1;
    if (::read(channel[0], &result, sizeof result) != sizeof result)
        result = 1;
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return result;
}

TEST_F(SampleFileWrite, AFailedWriteLeavesTheExistingFileAsItWas) {
    WaveSample_c s;
    std::vector<float> l(20000);
    for (int i = 0; i < 20000; ++i)
        l[i] = std::sin(0.01f * float(i));
    fill(s, l, l);
    const std::string old(3000, 'k');
    for (const char* name : {"keep.aif", "keep.d4t"}) {
        SCOPED_TRACE(name);
        dir.write(name, old);
        const Tool::Disk::Path_c target = path(name);
        const bool aif = std::string(name).ends_with(".aif");
        const int result = saveUnderSizeLimit(
            [&] { return aif ? s.saveAIFSample(target) : s.saveD4TSample(target); }, 4096);
        EXPECT_LT(result, 0);
        EXPECT_EQ(dir.read(name), old);
        EXPECT_EQ(listing(dir.path()).size(), 1u) << "no temporary file is left";
        std::filesystem::remove(dir.file(name));
    }
}

} // namespace

namespace {

// The sample writers meet the trials of every writer of the user's files:
// killed mid-write, nothing left once the next write is made; a read-only
// file refused, a writable one keeping its permissions.
TEST(SampleFileWriters, KilledMidWriteOrGivenAReadOnlyFileTheyLeaveEveryFileAsItWas) {
    const auto writer = [](bool aiff) {
        return [aiff](const std::string& path, int n) {
            WaveSample_c s;
            fill(s, std::vector<float>(1000, 0.001f * float(n)));
            const int frames = aiff ? s.saveAIFSample(Tool::Disk::Path_c(path))
                                    : s.saveD4TSample(Tool::Disk::Path_c(path));
            return frames == 1000;
        };
    };
    const std::vector<qdvtest::FileWriter_t> writers = {{"AIFF", "kick.aif", writer(true)},
                                                        {"own float format", "kick.d4t", writer(false)}};
    qdvtest::expectKilledWritersLeaveNothing(writers);
    qdvtest::expectReadOnlyTargetsRefused(writers);
}

} // namespace
