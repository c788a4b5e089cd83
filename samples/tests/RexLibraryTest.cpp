// The REX binding: what REXLoadDLL answers for a missing, broken or
// incomplete library (leaving nothing loaded), that a usable one is opened
// once and closed by REXUnloadDLL, and that the decoding calls reach the
// library while it is loaded and only then.
#include "samples/RexLibrary.h"
#include "samples/tests/rex/RexTestSupport.h"
#include "samples/tests/rex/TestRexFormat.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using testrex::ScopedRexLibrary;

namespace {

// Both paths come from build definitions. The incomplete library lacks REXDelete, as the
// LibraryTooOld case says.
const std::string TestLibrary = QDV_TEST_REX_LIBRARY;
const std::string IncompleteLibrary = QDV_TEST_REX_INCOMPLETE;

class RexLibrary : public testing::Test {
protected:
    // Unloading after each test leaves the next one starting with nothing bound.
    void TearDown() override { REXUnloadDLL(); }
};

// originalTempo (96000) differs from tempo (120000), so the check of info.tempo in
// ALoopIsDecodedThroughTheLoadedLibrary shows which field is read back.
RexInfo_t loopInfo(int channels) {
    RexInfo_t info{};
    info.channels = channels;
    info.sampleRate = 44100;
    info.tempo = 120000;
    info.originalTempo = 96000;
    info.ppqLength = 4 * 15360;
    info.timeSignNom = 4;
    info.timeSignDenom = 4;
    info.bitDepth = 24;
    return info;
}

// A step of 0.001 per frame, starting from the value given as from.
std::vector<float> ramp(int frames, float from) {
    std::vector<float> v(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        v[static_cast<size_t>(i)] = from + 0.001f * static_cast<float>(i);
    return v;
}

} // namespace

TEST_F(RexLibrary, FailedLoadsGiveTheirCodeAndLeaveNothingLoaded) {
    qdvtest::TempDir dir;
    dir.write("garbage.so", "this is not a shared library");
    struct Case {
        const char* what;
        std::optional<std::string> file;
        int32_t expected;
    };
    // Three ways to get LibraryNotFound: a missing path, a bare name the search does not find, and
    // std::nullopt for the fixed name. A file that is not a library gives LoadFailed, and one
    // without REXDelete gives LibraryTooOld.
    const Case cases[] = {
        {"no file at the named path", dir.file("missing.so"), RexCode::LibraryNotFound},
        {"a name the search does not find", std::string("libQdvNoSuchRexLibrary.so"), RexCode::LibraryNotFound},
        {"the fixed name, not installed here", std::nullopt, RexCode::LibraryNotFound},
        {"a file that is no library", dir.file("garbage.so"), RexCode::LoadFailed},
        {"a library without REXDelete", IncompleteLibrary, RexCode::LibraryTooOld},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedRexLibrary use(c.file);
        EXPECT_EQ(REXLoadDLL(), c.expected);
        // No failure may leave the binding reported as loaded.
        EXPECT_FALSE(REXIsLoaded());
    }
    // After LibraryTooOld the incomplete library is not left mapped in the process.
    EXPECT_FALSE(testrex::isMapped(IncompleteLibrary));
    // A failure does not stand in the way of a later load.
    ScopedRexLibrary use(TestLibrary);
    EXPECT_EQ(REXLoadDLL(), RexCode::Ok);
    EXPECT_TRUE(REXIsLoaded());
}

TEST_F(RexLibrary, TheLibraryIsOpenedOnceAndClosedByUnload) {
    ScopedRexLibrary use(TestLibrary);
    // The library is not mapped before REXLoadDLL, so the mapping checked next comes from the load
    // itself.
    ASSERT_FALSE(testrex::isMapped(TestLibrary));
    EXPECT_EQ(REXLoadDLL(), RexCode::Ok);
    EXPECT_TRUE(testrex::isMapped(TestLibrary));
    // Asked again while loaded: the same binding, not a second open, so one
    // unload takes it out of the process.
    EXPECT_EQ(REXLoadDLL(), RexCode::Ok);
    // One unload after two loads removes the mapping, so the second load did not open the library
    // again.
    REXUnloadDLL();
    EXPECT_FALSE(REXIsLoaded());
    EXPECT_FALSE(testrex::isMapped(TestLibrary));
    REXUnloadDLL();  // nothing left to close
    EXPECT_FALSE(REXIsLoaded());
}

// Nothing is loaded here, since the previous test's TearDown unloaded. Every call answers
// NotLoaded, and REXCreate leaves the handle null.
TEST_F(RexLibrary, DecodingCallsAnswerNotLoadedWithoutTheLibrary) {
    RexHandle_t handle = nullptr;
    RexInfo_t info{};
    RexSliceInfo_t slice{};
    float frame = 0.0f;
    float* outputs[2] = {&frame, nullptr};
    const char image[4] = {};
    EXPECT_EQ(REXCreate(&handle, image, 4, nullptr, nullptr), RexCode::NotLoaded);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(REXGetInfo(handle, sizeof info, &info), RexCode::NotLoaded);
    EXPECT_EQ(REXGetSliceInfo(handle, 0, sizeof slice, &slice), RexCode::NotLoaded);
    EXPECT_EQ(REXRenderSlice(handle, 0, 1, outputs), RexCode::NotLoaded);
    EXPECT_EQ(REXDelete(&handle), RexCode::NotLoaded);
}

TEST_F(RexLibrary, ALoopIsDecodedThroughTheLoadedLibrary) {
    ScopedRexLibrary use(TestLibrary);
    ASSERT_EQ(REXLoadDLL(), RexCode::Ok);
    // Three stereo slices of 1000, 1500 and 800 frames. The left channel rises from i and the
    // right from -i, so the slices and channels all differ.
    std::vector<testrex::Slice_t> slices(3);
    const int lengths[3] = {1000, 1500, 800};
    for (int i = 0; i < 3; ++i) {
        slices[size_t(i)].ppqPosition = i * 15360;
        slices[size_t(i)].left = ramp(lengths[i], float(i));
        slices[size_t(i)].right = ramp(lengths[i], -float(i));
    }
    const std::string image = testrex::writeLoop(loopInfo(2), slices);

    RexHandle_t handle = nullptr;
    ASSERT_EQ(REXCreate(&handle, image.data(), int32_t(image.size()), nullptr, nullptr), RexCode::Ok);
    ASSERT_NE(handle, nullptr);
    RexInfo_t info{};
    ASSERT_EQ(REXGetInfo(handle, sizeof info, &info), RexCode::Ok);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.sampleRate, 44100);
    EXPECT_EQ(info.sliceCount, 3);
    // 120000 is the tempo written, not the original tempo of 96000.
    EXPECT_EQ(info.tempo, 120000);
    EXPECT_EQ(info.bitDepth, 24);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        RexSliceInfo_t slice{};
        ASSERT_EQ(REXGetSliceInfo(handle, i, sizeof slice, &slice), RexCode::Ok);
        EXPECT_EQ(slice.ppqPosition, i * 15360);
        ASSERT_EQ(slice.sampleLength, lengths[i]);
        // One frame more on each side shows that exactly the slice is written.
        std::vector<float> left(size_t(lengths[i]) + 1, 9.0f), right(size_t(lengths[i]) + 1, 9.0f);
        float* outputs[2] = {left.data(), right.data()};
        ASSERT_EQ(REXRenderSlice(handle, i, slice.sampleLength, outputs), RexCode::Ok);
        EXPECT_EQ(std::vector<float>(left.begin(), left.end() - 1), slices[size_t(i)].left);
        EXPECT_EQ(std::vector<float>(right.begin(), right.end() - 1), slices[size_t(i)].right);
        EXPECT_EQ(left.back(), 9.0f);
        EXPECT_EQ(right.back(), 9.0f);
    }
    EXPECT_EQ(REXDelete(&handle), RexCode::Ok);
    // REXDelete sets the caller's handle to null.
    EXPECT_EQ(handle, nullptr);
}

TEST_F(RexLibrary, TheTestDecoderRefusesBadFilesAndCalls) {
    ScopedRexLibrary use(TestLibrary);
    ASSERT_EQ(REXLoadDLL(), RexCode::Ok);
    std::vector<testrex::Slice_t> slices(2);
    slices[0].left = ramp(100, 0.0f);
    slices[1].left = ramp(50, 0.5f);
    // Slice 1 is marked so that rendering it fails, while its header is still valid.
    slices[1].renderFails = true;
    const std::string image = testrex::writeLoop(loopInfo(1), slices);

    // Every cut of the file, and one byte too many, is refused.
    for (size_t cut : {size_t(0), size_t(3), size_t(testrex::HeaderBytes), image.size() - 1, image.size() + 1}) {
        SCOPED_TRACE(cut);
        std::string bad = image;
        bad.resize(cut);
        RexHandle_t handle = nullptr;
        EXPECT_EQ(REXCreate(&handle, bad.data(), int32_t(bad.size()), nullptr, nullptr), RexCode::InvalidFile);
        EXPECT_EQ(handle, nullptr);
    }
    RexHandle_t handle = nullptr;
    ASSERT_EQ(REXCreate(&handle, image.data(), int32_t(image.size()), nullptr, nullptr), RexCode::Ok);
    RexHandle_t second = handle;
    // A handle that is not null is refused, so REXCreate does not replace a loop that is still
    // open.
    EXPECT_EQ(REXCreate(&second, image.data(), int32_t(image.size()), nullptr, nullptr), RexCode::InvalidArgument);
    RexInfo_t info{};
    // A size other than sizeof info is refused.
    EXPECT_EQ(REXGetInfo(handle, 35, &info), RexCode::InvalidArgument);
    RexSliceInfo_t slice{};
    // Index 2 is past the loop's two slices (0 and 1).
    EXPECT_EQ(REXGetSliceInfo(handle, 2, sizeof slice, &slice), RexCode::InvalidArgument);
    std::vector<float> out(100);
    float* outputs[2] = {out.data(), nullptr};
    // The right output is null for this mono loop. A frame count one short of the slice's 100 is
    // refused, and exactly 100 renders.
    EXPECT_EQ(REXRenderSlice(handle, 0, 99, outputs), RexCode::InvalidArgument);
    EXPECT_EQ(REXRenderSlice(handle, 0, 100, outputs), RexCode::Ok);
    // The failure flagged on slice 1 comes back as RenderFailed.
    EXPECT_EQ(REXRenderSlice(handle, 1, 50, outputs), RexCode::RenderFailed);
    EXPECT_EQ(REXDelete(&handle), RexCode::Ok);
    EXPECT_EQ(REXDelete(&handle), RexCode::Ok);  // a null loop is fine
}
