// REX loops in the sample memory, decoded through our test REX library:
// the layer holds every slice in order, the slice table and tempo reach the
// engine, and whatever the library answers, a loop it cannot really be
// leaves the layer free, sends nothing and always deletes the library's
// loop.
#include "samples/RexLibrary.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "samples/tests/rex/RexTestSupport.h"
#include "samples/tests/rex/TestRexFormat.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <dlfcn.h>
#include <fcntl.h>
#include <future>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

using sampletest::Memory;
using testrex::ScopedRexLibrary;
using W = WaveRAM2_c;

namespace {

// The test library's path comes from the build definition QDV_TEST_REX_LIBRARY. The fixture binds
// it through ScopedRexLibrary, and liveLoops looks it up again by the same path.
const std::string TestLibrary = QDV_TEST_REX_LIBRARY;

// Builds a valid loop header. Tempo 120000 comes back from the engine as 120.0, and 97500 as 97.5,
// as the tests check. sliceCount stays zero here; the unchecked cases in
// HostileLibraryAnswersAreRefused set it themselves.
RexInfo_t loopInfo(int channels, int rate = 44100) {
    RexInfo_t info{};
    info.channels = channels;
    info.sampleRate = rate;
    info.tempo = 120000;
    info.originalTempo = 120000;
    info.ppqLength = 4 * 15360;
    info.timeSignNom = 4;
    info.timeSignDenom = 4;
    info.bitDepth = 24;
    return info;
}

// A slice of frames frames: value base + k / 10000 at frame k.
std::vector<float> ramp(int frames, float base) {
    // Every frame of a slice differs, so a frame placed in the wrong spot shows. For example,
    // ramp(1500, -0.4f) runs from -0.4 up to -0.2501, so its first frame is its largest magnitude.
    std::vector<float> v(static_cast<size_t>(frames));
    for (int k = 0; k < frames; ++k)
        v[static_cast<size_t>(k)] = base + static_cast<float>(k) * 1e-4f;
    return v;
}

class RexDecode : public testing::Test {
protected:
    // REXLoadDLL must succeed before any REX load. The REX-available flag must be set, because
    // WithoutTheLibraryNoRexTypeIsDecoded shows that with it off, setSampleCore refuses every REX
    // extension.
    void SetUp() override {
        ASSERT_EQ(REXLoadDLL(), RexCode::Ok);
        m.ram->setFlagRexAvailable(true);
        m.ram->setFlagAskForMissing(false);
    }
    // Unloading after each test means the next test's SetUp binds the library afresh.
    void TearDown() override { REXUnloadDLL(); }

    // Stores the image in the temporary folder and returns the full path that load and m.load
    // need.
    std::string write(const std::string& name, const std::string& image) {
        dir.write(name, image);
        return dir.file(name);
    }
    // Goes straight to setSampleCore and returns its answer. The first test instead loads through
    // m.load, by the layer's file name.
    bool load(int slot, int layer, const std::string& file) {
        return m.ram->setSampleCore(slot, layer, Tool::Disk::Path_c(file));
    }
    // Loops the library holds now: every decode must have deleted its own.
    static int liveLoops() {
        // RTLD_NOLOAD only finds a library that is already mapped, so the count comes from the
        // copy the binding opened, not from a fresh one. An unmapped library or a missing entry
        // gives -1, which fails every check against 0.
        void* lib = dlopen(TestLibrary.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (lib == nullptr)
            return -1;
        auto count = reinterpret_cast<testrex::LiveLoopsEntry_t>(dlsym(lib, testrex::LiveLoopsEntry));
        const int n = count != nullptr ? count() : -1;
        // Drops only the reference that the dlopen above took.
        dlclose(lib);
        return n;
    }

    // Declared first, so it is constructed before the folder and the memory and destroyed after
    // them.
    ScopedRexLibrary library{TestLibrary};
    qdvtest::TempDir dir;
    Memory m;
};

} // namespace

TEST_F(RexDecode, AMonoLoopHoldsItsSlicesInOrderAndReportsTheirEnds) {
    // The lengths are 1000 + 1500 + 800 = 3300 frames. Each slice end is a running sum: 1000,
    // 2500, 3300.
    const std::vector<float> a = ramp(1000, 0.1f), b = ramp(1500, -0.4f), c = ramp(800, 0.2f);
    const std::string file = write("loop.rx2", testrex::writeLoop(loopInfo(1), {{0, a, {}}, {100, b, {}}, {200, c, {}}}));
    // Through the layer's Filename, as the slicer loads its loop.
    m.load(3, 0, file);

    const WaveSample_c& s = m.sample(3, 0);
    ASSERT_EQ(s.frames, 3300);
    EXPECT_EQ(s.channels, 1);
    EXPECT_EQ(s.right, nullptr);
    EXPECT_EQ(s.sampleRate, 44100);
    EXPECT_EQ(s.bits, 24);
    EXPECT_TRUE(m.ram->getSampleFilename(3, 0) == Tool::Disk::Path_c(file));
    // Normalised to a peak of 1: the loop's peak is |b[0]| = 0.4.
    const float peak = 0.4f;
    // Frames 999/1000 and 2499/2500 are the slice borders, so these checks show that the slices
    // sit back to back in file order.
    EXPECT_NEAR(s.left[0], a[0] / peak, 1e-6);
    EXPECT_NEAR(s.left[999], a[999] / peak, 1e-6);
    EXPECT_NEAR(s.left[1000], b[0] / peak, 1e-6);
    EXPECT_NEAR(s.left[2499], b[1499] / peak, 1e-6);
    EXPECT_NEAR(s.left[2500], c[0] / peak, 1e-6);
    EXPECT_NEAR(s.left[3299], c[799] / peak, 1e-6);

    // Exactly one slice table is sent, tagged with the slot (3) as its instrument.
    ASSERT_EQ(m.receiver.rexInfos.size(), 1u);
    const Tool::Rex::Info_c& info = m.receiver.rexInfos[0];
    EXPECT_EQ(info.instrument, 3);
    EXPECT_EQ(info.sliceEnds, (std::vector<int32_t>{1000, 2500, 3300}));
    EXPECT_FLOAT_EQ(info.tempo, 120.0f);
    EXPECT_EQ(m.receiver.entries.back(), -1);
    // Zero live loops means the decode deleted the library's loop after rendering.
    EXPECT_EQ(liveLoops(), 0);
}

TEST_F(RexDecode, AStereoLoopKeepsBothChannelsAndTheFileTempo) {
    RexInfo_t info = loopInfo(2, 48000);
    // A tempo other than the default shows that the reported 97.5 is read from the file.
    info.tempo = 97500;
    const std::vector<float> l1 = ramp(300, 0.5f), r1 = ramp(300, -0.25f), l2 = ramp(200, 0.1f), r2 = ramp(200, 0.3f);
    ASSERT_TRUE(load(60, 2, write("stereo.REX", testrex::writeLoop(info, {{0, l1, r1}, {0, l2, r2}}))));
    const WaveSample_c& s = m.sample(60, 2);
    ASSERT_EQ(s.frames, 500);
    EXPECT_EQ(s.channels, 2);
    ASSERT_NE(s.right, nullptr);
    EXPECT_EQ(s.sampleRate, 48000);
    // The stereo peak is l1[299] = 0.5299.
    const float peak = l1[299];
    EXPECT_NEAR(s.left[0], l1[0] / peak, 1e-6);
    EXPECT_NEAR(s.right[0], r1[0] / peak, 1e-6);
    // The first slice has 300 frames, so frame 300 is the second slice's first frame, and 499 is
    // its last.
    EXPECT_NEAR(s.left[300], l2[0] / peak, 1e-6);
    EXPECT_NEAR(s.right[499], r2[199] / peak, 1e-6);
    ASSERT_EQ(m.receiver.rexInfos.size(), 1u);
    EXPECT_EQ(m.receiver.rexInfos[0].sliceEnds, (std::vector<int32_t>{300, 500}));
    EXPECT_FLOAT_EQ(m.receiver.rexInfos[0].tempo, 97.5f);
}

TEST_F(RexDecode, WithTheReportFlagOffTheLoopIsDecodedAndNothingSent) {
    // With the flag off the loop is still decoded into the layer, but no slice table is sent.
    m.ram->setFlagReportRexSlices(false);
    ASSERT_TRUE(load(51, 0, write("loop.rcy", testrex::writeLoop(loopInfo(1), {{0, ramp(64, 0.5f), {}}}))));
    EXPECT_EQ(m.sample(51, 0).frames, 64);
    EXPECT_TRUE(m.receiver.rexInfos.empty());
}

TEST_F(RexDecode, AFailedRenderLeavesTheLayerFreeAndUnlocked) {
    // The layer holds a good loop first, so the failing load must also free a layer that was full.
    const std::string good = write("good.rx2", testrex::writeLoop(loopInfo(1), {{0, ramp(100, 0.5f), {}}}));
    ASSERT_TRUE(load(0, 0, good));
    // The fourth field marks this slice's render to fail. It fails only after the two slices
    // before it have rendered.
    testrex::Slice_t broken{0, ramp(800, 0.2f), {}, true};
    const std::string bad = write("bad.rx2", testrex::writeLoop(loopInfo(1), {{0, ramp(1000, 0.1f), {}},
                                                                             {0, ramp(1500, 0.1f), {}},
                                                                             broken}));
    // Clears the table the good load sent, so only what the bad load sends is checked.
    m.receiver.rexInfos.clear();
    EXPECT_FALSE(load(0, 0, bad));
    EXPECT_EQ(m.sample(0, 0).frames, 0);
    EXPECT_EQ(m.sample(0, 0).left, nullptr);
    EXPECT_TRUE(m.receiver.rexInfos.empty());
    EXPECT_EQ(liveLoops(), 0);
    // Nothing holds the layer: the audio side can read it, the next load
    // takes it.
    Lock_c& lock = m.sample(0, 0).lock;
    // The read permission is asked for on a separate thread. When it is granted, it is given back
    // at once so the load below is not held up.
    const bool readable = std::async(std::launch::async, [&lock] {
        const bool got = lock.getImmediateReadPermission();
        if (got)
            lock.releaseReadPermission();
        return got;
    }).get();
    EXPECT_TRUE(readable);
    // The same layer takes a loop again after the failure.
    EXPECT_TRUE(load(0, 0, good));
    EXPECT_EQ(m.sample(0, 0).frames, 100);
}

TEST_F(RexDecode, WithoutTheLibraryNoRexTypeIsDecoded) {
    const std::string image = testrex::writeLoop(loopInfo(1), {{0, ramp(100, 0.5f), {}}});
    // The upper-case .RX2 is included so the check covers both cases of the extension.
    for (const char* name : {"a.rex", "b.rx2", "c.rcy", "d.RX2"}) {
        SCOPED_TRACE(name);
        const std::string file = write(name, image);
        // Each file loads with the flag on, so the refusal that follows comes from the flag alone.
        // The refusal also empties the layer that held the loop.
        m.ram->setFlagRexAvailable(true);
        EXPECT_TRUE(load(1, 0, file));
        m.ram->setFlagRexAvailable(false);
        EXPECT_FALSE(load(1, 0, file));
        EXPECT_EQ(m.sample(1, 0).frames, 0);
    }
}

TEST_F(RexDecode, FilesThatAreNoLoopLeaveTheLayerFree) {
    const std::string good = write("good.rx2", testrex::writeLoop(loopInfo(1), {{0, ramp(100, 0.5f), {}}}));
    // A folder and a FIFO with REX names: neither is a regular file.
    ASSERT_EQ(mkdir(dir.file("folder.rex").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(dir.file("pipe.rex").c_str(), 0644), 0);
    // Larger than a REX file may be, without taking the room: a sparse file.
    const std::string huge = dir.file("huge.rex");
    {
        const int fd = open(huge.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        // ftruncate makes the file MaxRexFileBytes + 1 bytes long, one byte over the bound,
        // without writing any data.
        ASSERT_EQ(ftruncate(fd, W::MaxRexFileBytes + 1), 0);
        close(fd);
    }
    const std::string cases[] = {
        dir.file("missing.rex"), dir.file("folder.rex"), dir.file("pipe.rex"), huge,
        write("text.rex", "a text, not a loop"), write("empty.rx2", ""),
    };
    for (const std::string& file : cases) {
        SCOPED_TRACE(file);
        // The good loop is reloaded each round, so each refusal is checked against a full layer.
        ASSERT_TRUE(load(2, 0, good));
        EXPECT_FALSE(load(2, 0, file));  // never waits on the pipe
        EXPECT_EQ(m.sample(2, 0).frames, 0);
        EXPECT_EQ(liveLoops(), 0);
    }
}

// Answers of a library that says anything: each refused, the layer free
// (also when it held a loop before), nothing sent, the loop deleted.
TEST_F(RexDecode, HostileLibraryAnswersAreRefused) {
    using testrex::UncheckedSlice_t;
    // A stereo loop, so a refusal must free both channels.
    const std::string good = write("good.rx2", testrex::writeLoop(loopInfo(2), {{0, ramp(100, 0.5f), ramp(100, 0.1f)}}));
    // Starts from a mono header with two slices, so each case changes a single field away from
    // valid values.
    auto with = [](auto change) {
        RexInfo_t info = loopInfo(1);
        info.sliceCount = 2;
        change(info);
        return info;
    };
    // Length 100, no failure flags, and 0.5 in every frame. The other slices in the cases use the
    // same field order.
    const UncheckedSlice_t ok{0, 100, 0, 0.5f};
    const int32_t big = std::numeric_limits<int32_t>::max();
    struct Case {
        const char* what;
        RexInfo_t info;
        std::vector<UncheckedSlice_t> slices;
    };
    // Each case breaks one thing. It may be a header value out of range (channels, rate, bits), a
    // slice count that is zero, negative or over MaxRexSlices, or a slice length that is negative
    // or sums past MaxFrameValue (MaxFrameValue + 1 in the two-slice case). It may also be a slice
    // query or render the library refuses.
    const Case cases[] = {
        {"no channels", with([](RexInfo_t& i) { i.channels = 0; }), {ok}},
        {"three channels", with([](RexInfo_t& i) { i.channels = 3; }), {ok}},
        {"negative channels", with([](RexInfo_t& i) { i.channels = -2; }), {ok}},
        {"rate 0", with([](RexInfo_t& i) { i.sampleRate = 0; }), {ok}},
        {"negative rate", with([](RexInfo_t& i) { i.sampleRate = -44100; }), {ok}},
        {"0 bits", with([](RexInfo_t& i) { i.bitDepth = 0; }), {ok}},
        {"33 bits", with([](RexInfo_t& i) { i.bitDepth = 33; }), {ok}},
        {"no slices", with([](RexInfo_t& i) { i.sliceCount = 0; }), {ok}},
        {"negative slice count", with([](RexInfo_t& i) { i.sliceCount = -1; }), {ok}},
        {"slices past the bound", with([](RexInfo_t& i) { i.sliceCount = W::MaxRexSlices + 1; }), {ok}},
        {"a slice count of 2^31 - 1", with([](RexInfo_t& i) { i.sliceCount = big; }), {ok}},
        {"a negative length", with([](RexInfo_t&) {}), {ok, {0, -5, 0, 0.5f}}},
        {"lengths past the frame limit", with([](RexInfo_t&) {}), {{0, W::MaxFrameValue, 0, 0.5f}, {0, 1, 0, 0.5f}}},
        {"lengths whose 32-bit sum wraps", with([](RexInfo_t& i) { i.sliceCount = 3; }), {{0, big, 0, 0.5f}}},
        {"only empty slices", with([](RexInfo_t&) {}), {{0, 0, 0, 0.5f}}},
        {"slice information refused", with([](RexInfo_t&) {}), {ok, {0, 100, testrex::FlagInfoFails, 0.5f}}},
        {"rendering refused", with([](RexInfo_t&) {}), {ok, {0, 100, testrex::FlagRenderFails, 0.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(load(4, 1, good));
        m.receiver.rexInfos.clear();
        // The same file name is rewritten each round, with that case's image.
        EXPECT_FALSE(load(4, 1, write("hostile.rx2", testrex::writeUncheckedLoop(c.info, c.slices))));
        EXPECT_EQ(m.sample(4, 1).frames, 0);
        EXPECT_EQ(m.sample(4, 1).left, nullptr);
        EXPECT_TRUE(m.receiver.rexInfos.empty());
        EXPECT_EQ(liveLoops(), 0);
    }
}

TEST_F(RexDecode, TheLargestAnswersAcceptedStillLoad) {
    RexInfo_t info = loopInfo(1);
    info.bitDepth = 32;
    // Exactly MaxRexSlices, which is accepted; one more is refused in the hostile cases.
    info.sliceCount = W::MaxRexSlices;
    // Every slice one frame but the last, which fills up to the frame limit.
    std::vector<testrex::UncheckedSlice_t> slices(static_cast<size_t>(W::MaxRexSlices), {0, 1, 0, 0.25f});
    // The sum is (MaxRexSlices - 1) × 1 + MaxFrameValue - (MaxRexSlices - 1) = MaxFrameValue,
    // exactly the frame limit.
    slices.back().length = W::MaxFrameValue - (W::MaxRexSlices - 1);
    ASSERT_TRUE(load(5, 0, write("limits.rx2", testrex::writeUncheckedLoop(info, slices))));
    EXPECT_EQ(m.sample(5, 0).frames, W::MaxFrameValue);
    ASSERT_EQ(m.receiver.rexInfos.size(), 1u);
    const std::vector<int32_t>& ends = m.receiver.rexInfos[0].sliceEnds;
    ASSERT_EQ(ends.size(), static_cast<size_t>(W::MaxRexSlices));
    EXPECT_EQ(ends.front(), 1);
    EXPECT_EQ(ends.back(), W::MaxFrameValue);
}

TEST_F(RexDecode, NonFiniteFramesReadZeroAndEmptySlicesLeaveNoEntry) {
    using testrex::UncheckedSlice_t;
    const float inf = std::numeric_limits<float>::infinity();
    RexInfo_t info = loopInfo(1);
    info.sliceCount = 5;
    // The slices give 10 frames of 0.5, then none, 5 of NaN, 5 of -inf and 4 of -0.25: 24 frames
    // in all.
    const std::vector<UncheckedSlice_t> slices = {
        {0, 10, 0, 0.5f}, {0, 0, 0, 0.9f}, {0, 5, 0, std::nanf("")}, {0, 5, 0, -inf}, {0, 4, 0, -0.25f}};
    ASSERT_TRUE(load(6, 0, write("odd.rx2", testrex::writeUncheckedLoop(info, slices))));
    const WaveSample_c& s = m.sample(6, 0);
    ASSERT_EQ(s.frames, 24);
    // Normalised by the peak 0.5 of the finite frames.
    EXPECT_FLOAT_EQ(s.left[0], 1.0f);
    EXPECT_FLOAT_EQ(s.left[9], 1.0f);
    // Frames 10 to 19 come from the NaN and -inf slices, and each of them reads 0.
    for (int k = 10; k < 20; ++k)
        EXPECT_EQ(s.left[k], 0.0f) << k;
    // -0.25 / 0.5 = -0.5, since the non-finite frames do not count toward the peak.
    EXPECT_FLOAT_EQ(s.left[20], -0.5f);
    EXPECT_FLOAT_EQ(s.left[23], -0.5f);
    ASSERT_EQ(m.receiver.rexInfos.size(), 1u);
    // Five slices give four ends: the empty slice adds no entry, and the others end at 10, 15, 20,
    // 24.
    EXPECT_EQ(m.receiver.rexInfos[0].sliceEnds, (std::vector<int32_t>{10, 15, 20, 24}));
}

// A decoded loop names no file of its own: saved for an export into
// another folder it is written in the own float format, which loads back to the same samples;
// and a second layer that loads the same loop decodes it again instead of
// sharing the first.
TEST_F(RexDecode, ADecodedLoopIsSavedAsFloatsAndNeverShared) {
    RexInfo_t info = loopInfo(2);
    const std::string file =
        write("kept.rx2", testrex::writeLoop(info, {{0, ramp(400, 0.3f), ramp(400, -0.2f)}, {0, ramp(100, -0.6f), ramp(100, 0.1f)}}));
    ASSERT_TRUE(load(7, 0, file));
    // The same file is loaded into a second layer of the same slot.
    ASSERT_TRUE(load(7, 1, file));
    // Separate buffers mean the second layer decoded its own copy instead of borrowing from layer
    // 0.
    EXPECT_NE(m.sample(7, 1).left, m.sample(7, 0).left);
    EXPECT_FALSE(m.sample(7, 0).info.isMaster());

    ASSERT_EQ(mkdir(dir.file("export").c_str(), 0755), 0);
    const Tool::Disk::Path_c saved = m.ram->saveSample(7, 0, Tool::Disk::Path_c(dir.file("export")), false);
    ASSERT_FALSE(saved.empty());
    // The extension is compared in lower case, so the saved file's extension passes in either
    // case.
    EXPECT_EQ(Kel::String_c(saved.getExt()).toLower(), "d4t");
    ASSERT_TRUE(load(8, 0, saved.c_str()));
    const WaveSample_c& a = m.sample(7, 0);
    const WaveSample_c& b = m.sample(8, 0);
    ASSERT_EQ(b.frames, 500);
    ASSERT_EQ(b.channels, 2);
    // Frames 399 and 400 are the last of the first slice and the first of the second; 0 and 499
    // are the ends.
    for (int k : {0, 399, 400, 499}) {
        EXPECT_FLOAT_EQ(b.left[k], a.left[k]) << k;
        EXPECT_FLOAT_EQ(b.right[k], a.right[k]) << k;
    }
}
