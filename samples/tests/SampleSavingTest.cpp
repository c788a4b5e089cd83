// The sample memory's saving for exports: free names, identical files found
// instead of copied, float files for decoded loops, checked copies, AIFF
// copies, moved folders and stepping through a folder; and the readers'
// refusal of FIFOs.
#include "Source/Synth/Synth.h"
#include "base/ScriptedResponder_c.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace sampletest;
using W = WaveRAM2_c;
namespace fs = std::filesystem;

namespace {

// Reads the whole file into a string. A file that cannot be opened yields an empty string.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Members are destroyed in reverse order, so the memory and engine go before the temporary folder
// is removed.
class SampleSaving : public ::testing::Test {
protected:
    qdvtest::TempDir dir;
    Memory m;
    ScriptedResponder_c script;
    ScopedResponder_c use{script};
    Synth engine;

    // The memory is given the test's engine before any test body runs.
    void SetUp() override { m.ram->setSynthPtr(&engine); }
    // A WAV file whose content depends on `seed`.
    std::string wav(const std::string& relative, int seed) {
        const std::string path = dir.file(relative);
        writeWav(path, 200 + seed, 1, 44100, sine100);
        return path;
    }
    // Makes the parent folders first, so nested names such as case3/snare12.aif can be written.
    void touch(const std::string& relative, const std::string& bytes) {
        fs::create_directories(fs::path(dir.file(relative)).parent_path());
        dir.write(relative, bytes);
    }
};

// A trailing number is raised by one, with leading zeros dropped (hat007 becomes hat8). Names
// without digits get _0, _1 and so on. A taken name holding a copy of the source is returned
// rather than skipped.
TEST_F(SampleSaving, FreeNamesCountOnTheNameAndStopAtAnIdenticalFile) {
    const std::string src = wav("src/kick.wav", 1);
    struct Case {
        const char* name;
        std::vector<std::string> taken;  // names already in the target folder ("=" marks a copy of the source)
        const char* expected;
    } cases[] = {
        {"kick.wav", {}, "kick.wav"},
        {"kick.wav", {"kick.wav"}, "kick_0.wav"},
        {"kick.wav", {"kick.wav", "kick_0.wav"}, "kick_1.wav"},
        {"snare12.aif", {"snare12.aif"}, "snare13.aif"},
        {"snare12.aif", {"snare12.aif", "=snare13.aif"}, "snare13.aif"},
        {"hat007.wav", {"hat007.wav"}, "hat8.wav"},
        // 20 digits do not fit 64 bits: they are text.
        {"t99999999999999999999.wav", {"t99999999999999999999.wav"}, "t99999999999999999999_0.wav"},
        {"18446744073709551615.wav", {"18446744073709551615.wav"}, "18446744073709551615_0.wav"},
        {"noext", {"noext"}, "noext_0"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string folder = "case" + std::to_string(n++);
        for (const std::string& t : c.taken) {
            // Names not marked with "=" get text that differs from the source, so they never count
            // as identical.
            if (t[0] == '=')
                fs::copy_file(src, dir.file(folder + "/" + t.substr(1)));
            else
                touch(folder + "/" + t, "other " + t);
        }
        // The folder is made even when no name is taken.
        fs::create_directories(dir.file(folder));
        const Tool::Disk::Path_c source(src);
        const Tool::Disk::Path_c got = W::freeName(Tool::Disk::Path_c(dir.file(folder + "/" + c.name)), &source);
        EXPECT_EQ(std::string(got), dir.file(folder + "/" + c.expected)) << c.name;
    }
}

TEST_F(SampleSaving, SaveSampleCopiesFindsOrWritesFloatFiles) {
    const std::string kick = wav("src/kick.wav", 1);
    m.load(0, 0, kick);
    ASSERT_TRUE(m.ram->InsHasSamples(0));
    const std::string out = dir.file("out");
    fs::create_directories(out);
    // Both taken names differ from the kick, so the copy has to go to kick_1.wav.
    touch("out/kick.wav", "a different kick");
    touch("out/kick_0.wav", "another different kick");

    // Copied under the next free name, whole.
    const std::string first = m.ram->saveSample(0, 0, Tool::Disk::Path_c(out), false);
    EXPECT_EQ(first, out + "/kick_1.wav");
    EXPECT_EQ(contents(first), contents(kick));
    // Saved again: the identical copy is found, nothing new is written.
    const auto before = std::distance(fs::directory_iterator(out), fs::directory_iterator());
    EXPECT_EQ(std::string(m.ram->saveSample(0, 0, Tool::Disk::Path_c(out), false)), out + "/kick_1.wav");
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), before);

    // As a float file: a "d4t" that reads back as the same sample.
    const std::string floatOut = dir.file("float");
    fs::create_directories(floatOut);
    // A float save swaps the extension for .d4t.
    const std::string d4t = m.ram->saveSample(0, 0, Tool::Disk::Path_c(floatOut), true);
    EXPECT_EQ(d4t, floatOut + "/kick.d4t");
    WaveSample_c back;
    // The test reads a positive return as a successful load, then compares the frame counts.
    ASSERT_GT(back.loadD4TSample(Tool::Disk::Path_c(d4t)), 0);
    EXPECT_EQ(back.frames, m.sample(0, 0).frames);

    // A layer without a file saves nothing.
    EXPECT_TRUE(m.ram->saveSample(0, 1, Tool::Disk::Path_c(out), false).empty());
}

TEST_F(SampleSaving, AFailedCopyIsNotReported) {
    const std::string kick = wav("src/kick.wav", 1);
    m.load(0, 0, kick);
    // A folder that is not there, and one cut short by a file-size limit.
    EXPECT_TRUE(m.ram->saveSample(0, 0, Tool::Disk::Path_c(dir.file("absent/folder")), false).empty());
    const std::string out = dir.file("limited");
    fs::create_directories(out);
    // SIGXFSZ is ignored so that writing past the size limit fails with an error instead of ending
    // the process.
    struct sigaction ignore {}, was {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &was);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // The kick has 201 frames of 16-bit mono, 402 data bytes plus headers, so a 100-byte limit
    // cuts the copy short.
    small.rlim_cur = 100;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const Tool::Disk::Path_c copy = m.ram->saveSample(0, 0, Tool::Disk::Path_c(out), false);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &was, nullptr);
    EXPECT_TRUE(copy.empty()) << copy;
    // The truncated copy must not be left behind under the source's name.
    EXPECT_FALSE(fs::exists(out + "/kick.wav"));
}

TEST_F(SampleSaving, AiffCopiesAndPlainCopies) {
    const std::string loopWav = wav("src/loop.wav", 3);
    m.load(0, 0, loopWav);
    const std::string out = dir.file("aiff");
    fs::create_directories(out);
    // With the last argument true, a WAV source is written as AIFF under the .aif extension, and
    // reading it back gives the same frame count.
    const std::string aif = m.ram->saveSampleCopy(0, 0, Tool::Disk::Path_c(out), true);
    EXPECT_EQ(aif, out + "/loop.aif");
    WaveSample_c back;
    EXPECT_EQ(back.loadAIFSample(Tool::Disk::Path_c(aif)), m.sample(0, 0).frames);

    // An AIFF source is copied byte for byte.
    m.load(1, 0, aif);
    const std::string copyOut = dir.file("aiff2");
    fs::create_directories(copyOut);
    const std::string copy = m.ram->saveSampleCopy(1, 0, Tool::Disk::Path_c(copyOut), true);
    EXPECT_EQ(copy, copyOut + "/loop.aif");
    EXPECT_EQ(contents(copy), contents(aif));
}

TEST_F(SampleSaving, FoldersMoveAndLayersStepThroughTheirFolder) {
    const std::string a = wav("kit/a.wav", 1);
    wav("kit/b.wav", 2);
    wav("kit/c.wav", 3);
    wav("moved/sub/x.wav", 4);
    m.load(0, 0, a);
    // Stepping forward follows the folder's files in name order, a then b then c.
    ASSERT_TRUE(m.ram->nextSample(true, 0, 0));
    EXPECT_EQ(std::string(m.ram->getSampleFilename(0, 0)), dir.file("kit/b.wav"));
    ASSERT_TRUE(m.ram->nextSample(true, 0, 0));
    // The last file steps nowhere.
    EXPECT_FALSE(m.ram->nextSample(true, 0, 0));
    EXPECT_EQ(std::string(m.ram->getSampleFilename(0, 0)), dir.file("kit/c.wav"));
    // Stepping backward from c returns to b.
    EXPECT_TRUE(m.ram->nextSample(false, 0, 0));
    EXPECT_EQ(std::string(m.ram->getSampleFilename(0, 0)), dir.file("kit/b.wav"));
    EXPECT_FALSE(m.ram->nextSample(true, 0, 1));  // empty layer
    // Layer 30 also steps nowhere.
    EXPECT_FALSE(m.ram->nextSample(true, 0, 30));

    // The path points into a folder that does not exist, and the file is found only after
    // swapDirectoryDrum replaces the old folder with the moved one for slot 1.
    m.ram->setParaPath(1, Memory::para(0, W::Filename), Tool::Disk::Path_c(dir.file("old/sub/x.wav")));
    m.ram->swapDirectoryDrum(Tool::Disk::Path_c(dir.file("old")), Tool::Disk::Path_c(dir.file("moved")), 1, 1);
    EXPECT_EQ(std::string(m.ram->getSampleFilename(1, 0)), dir.file("moved/sub/x.wav"));
    EXPECT_TRUE(m.ram->InsHasSamples(1));
}

// Opening a FIFO for reading blocks until a writer appears. The one-second bound shows that
// setSample and copy return without waiting, and the copy creates no file.
TEST_F(SampleSaving, FifosAreNeitherReadNorCopied) {
    const std::string fifo = dir.file("pipe.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const auto start = std::chrono::steady_clock::now();
    WaveSample_c s;
    EXPECT_FALSE(s.setSample(Tool::Disk::Path_c(fifo)));
    Tool::Disk::copy(Tool::Disk::Path_c(fifo), Tool::Disk::Path_c(dir.file("copy.wav")));
    EXPECT_FALSE(fs::exists(dir.file("copy.wav")));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

} // namespace
