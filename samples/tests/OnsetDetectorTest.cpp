// The onset detector: where slices start and end for hits of known shape,
// the hold after a hit, mono and stereo alike, samples without onsets, and
// the slice invariants (starts rising, at least one frame each, inside the
// sample) for any floats; and the normalisation of onset strengths.
#include "samples/OnsetDetector.h"
#include "samples/tests/LoopAnalysisSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <limits>

using looptest::makeSample;

namespace {

// A hit from silence at frame `at`: a 200 Hz cosine of amplitude 0.9
// decaying with 30 ms, so its first frame is a large step and the rest
// has no second attack.
void addHit(std::vector<float>& x, int at, float amplitude = 0.9f) {
    // The hit is added onto what is already there, so hits overlap and sum; it stops at the
    // vector's end, so a hit placed near the end is cut short. The cosine starts at phase 0, so
    // frame `at` jumps straight to the full amplitude.
    for (int k = 0; at + k < static_cast<int>(x.size()); ++k)
        x[static_cast<size_t>(at + k)] +=
            amplitude * static_cast<float>(std::cos(2.0 * M_PI * 200.0 * k / looptest::Rate)) * looptest::decay(k, 30.0);
}

// A fresh detector and a mono record at the default 44100 Hz rate on every call, so no state
// carries over from one call to the next.
std::vector<SliceData_c> slicesOf(const std::vector<float>& x) {
    OnsetDetector detector;
    auto s = makeSample(x);
    return detector.findSlices(s.get());
}

// Starts rising, every slice at least one frame and inside the sample,
// each a little past the next start at most.
void expectInvariants(const std::vector<SliceData_c>& slices, int frames) {
    for (size_t k = 0; k < slices.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_GE(slices[k].start, 0);
        EXPECT_GE(slices[k].end, slices[k].start);
        EXPECT_LT(slices[k].end, frames);
        // The detector itself classifies nothing; types are left to the drum classifier.
        EXPECT_EQ(slices[k].type, SliceData_c::NotClassified);
        if (k + 1 < slices.size()) {
            EXPECT_GT(slices[k + 1].start, slices[k].start);
            // A slice's end may reach up to 33 frames past the next slice's start; the check
            // allows that overlap and no more.
            EXPECT_LE(slices[k].end, slices[k + 1].start + 33);
        }
    }
}

} // namespace

// Onsets are found on the frame their first large step lands, moved back
// one frame before it where back-tracking applies (from frame 65 on).
TEST(OnsetDetector, SlicesStartAtTheirHits) {
    struct Case {
        const char* what;
        int frames;
        std::function<void(std::vector<float>&)> make;
        std::vector<int> starts;
        int lastEnd;
    };
    // Each case gives the expected starts and the end of the last slice, which is always the
    // sample's last frame (frames - 1).
    const Case cases[] = {
        {"a click at 40 of 100 frames: no back-tracking before 65", 100,
         [](std::vector<float>& x) { x[40] = 1.0f; }, {40}, 99},
        {"a hit at 1000 whose first large step is at 990", 3000,
         [](std::vector<float>& x) {
             // A ramp of steps 0.0005 apart from frame 990 to 999 ahead of the hit makes 990 the
             // first large step, so the start back-tracks to 989 rather than to 999.
             for (int k = 0; k < 10; ++k)
                 x[static_cast<size_t>(990 + k)] = 0.0005f * static_cast<float>(k + 1);
             addHit(x, 1000);
         },
         {989}, 2999},
        {"a second hit 2 ms after the first is held off", 6000,
         [](std::vector<float>& x) {
             addHit(x, 1000);
             // 1088 - 1000 = 88 frames, about 2 ms at 44.1 kHz, which falls inside the hold after
             // the first hit, so it opens no slice.
             addHit(x, 1088);
         },
         {999}, 5999},
        {"a second hit 200 ms after the first is a slice", 14000,
         [](std::vector<float>& x) {
             addHit(x, 1000);
             // 9820 - 1000 = 8820 frames, exactly 200 ms, which is past the hold; back-tracking
             // puts the second start at 9819.
             addHit(x, 9820);
         },
         {999, 9819}, 13999},
        {"a click on the last frame opens a slice of one frame", 30000,
         [](std::vector<float>& x) {
             addHit(x, 1000);
             // Start and end are both 29999, the one-frame minimum the invariants allow.
             x[29999] = 1.0f;
         },
         {999, 29999}, 29999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> x(static_cast<size_t>(c.frames), 0.0f);
        c.make(x);
        const std::vector<SliceData_c> slices = slicesOf(x);
        std::vector<int> starts;
        for (const SliceData_c& s : slices)
            starts.push_back(s.start);
        EXPECT_EQ(starts, c.starts);
        if (!slices.empty()) {
            EXPECT_EQ(slices.back().end, c.lastEnd);
            for (const SliceData_c& s : slices) {
                EXPECT_GE(s.strength, 0.0f);
                // normalisedStrength stays 0 until normaliseStrengths is called on the slices.
                EXPECT_EQ(s.normalisedStrength, 0.0f);
            }
        }
        expectInvariants(slices, c.frames);
    }
}

// A slice opened on the last frame gathers no envelope values: its
// strength is 0, not the starting minima taken from the starting maxima.
TEST(OnsetDetector, ASliceOnTheLastFrameHasStrengthZero) {
    std::vector<float> x(30000, 0.0f);
    addHit(x, 1000);
    x[29999] = 1.0f;
    const std::vector<SliceData_c> slices = slicesOf(x);
    ASSERT_EQ(slices.size(), 2u);
    EXPECT_EQ(slices[1].strength, 0.0f);
    // The first slice, holding the decaying hit, does gather envelope values and gets a positive
    // strength.
    EXPECT_GT(slices[0].strength, 0.0f);
}

// The hits are placed at 0.9, then 0.3, then 0.6, so the expected order of strengths follows
// amplitude and not position in the sample.
TEST(OnsetDetector, StrongerHitsHaveGreaterStrength) {
    std::vector<float> x(44100, 0.0f);
    addHit(x, 1000, 0.9f);
    addHit(x, 12000, 0.3f);
    addHit(x, 23000, 0.6f);
    const std::vector<SliceData_c> slices = slicesOf(x);
    ASSERT_EQ(slices.size(), 3u);
    EXPECT_GT(slices[0].strength, slices[2].strength);
    EXPECT_GT(slices[2].strength, slices[1].strength);
    EXPECT_GT(slices[1].strength, 0.0f);
}

TEST(OnsetDetector, StereoWithEqualChannelsSlicesAsMono) {
    std::vector<float> x(20000, 0.0f);
    for (int at : {500, 5000, 9000, 15000})
        addHit(x, at);
    OnsetDetector detector;
    auto mono = makeSample(x);
    // The same vector serves as both channels, so start, end and strength must match the mono
    // result exactly.
    auto stereo = makeSample(x, &x);
    const std::vector<SliceData_c> a = detector.findSlices(mono.get());
    const std::vector<SliceData_c> b = detector.findSlices(stereo.get());
    ASSERT_EQ(a.size(), 4u);
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) {
        EXPECT_EQ(a[k].start, b[k].start);
        EXPECT_EQ(a[k].end, b[k].end);
        EXPECT_EQ(a[k].strength, b[k].strength);
    }
}

TEST(OnsetDetector, RunningSumDataSlicesAsItsSamples) {
    std::vector<float> x(12000, 0.0f);
    addHit(x, 700);
    addHit(x, 6000);
    std::vector<float> sums(x.size());
    float sum = 0.0f;
    for (size_t k = 0; k < x.size(); ++k)
        sums[k] = sum += x[k];
    auto plain = makeSample(x);
    auto summed = makeSample(sums);
    summed->runningSum = true;
    OnsetDetector detector;
    const std::vector<SliceData_c> a = detector.findSlices(plain.get());
    const std::vector<SliceData_c> b = detector.findSlices(summed.get());
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(a[0].start, b[0].start);
    EXPECT_EQ(a[1].start, b[1].start);
}

TEST(OnsetDetector, NoOnsetGivesNoSlice) {
    OnsetDetector detector;
    EXPECT_TRUE(detector.findSlices(nullptr).empty());
    // An empty record, made with no buffer, gives no slices, just as a null sample does.
    EXPECT_TRUE(detector.findSlices(makeSample({}).get()).empty());
    EXPECT_TRUE(detector.findSlices(makeSample(std::vector<float>(5000, 0.0f)).get()).empty());
    EXPECT_TRUE(detector.findSlices(makeSample(std::vector<float>(5000, std::nanf(""))).get()).empty());
    // A hit in a sample that states no rate.
    std::vector<float> x(3000, 0.0f);
    addHit(x, 1000);
    // The same hit as elsewhere, but with rate 0 the detector returns nothing.
    EXPECT_TRUE(detector.findSlices(makeSample(x, nullptr, 0).get()).empty());
}

TEST(OnsetDetector, NonFiniteSamplesReadAsZero) {
    std::vector<float> x(6000, 0.0f);
    addHit(x, 1000);
    std::vector<float> spoilt = x;
    spoilt[200] = std::numeric_limits<float>::infinity();
    spoilt[3000] = std::nanf("");
    // The spoilt frames at 3000 and 4000 fall inside the hit's decay, yet start and strength must
    // come out identical to the clean signal's.
    spoilt[4000] = -std::numeric_limits<float>::infinity();
    const std::vector<SliceData_c> a = slicesOf(x);
    const std::vector<SliceData_c> b = slicesOf(spoilt);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a[0].start, b[0].start);
    EXPECT_EQ(a[0].strength, b[0].strength);
}

TEST(OnsetDetector, AnyFloatsKeepTheSliceInvariants) {
    // The lambdas capture this generator by reference, so its state runs on from one case to the
    // next; reordering the cases changes the noise they get.
    looptest::Noise noise(7);
    const float huge = FLT_MAX;
    struct Case {
        const char* what;
        std::function<float(int)> value;
    };
    const Case cases[] = {
        {"loud noise", [&](int) { return noise.next() * 1e30f; }},
        {"alternating extremes", [&](int k) { return k % 2 ? huge : -huge; }},
        {"clicks every 3 frames, growing", [&](int k) { return k % 3 == 0 ? std::pow(1.02f, static_cast<float>(k % 4000)) : 0.0f; }},
        {"steps of every size", [&](int k) { return std::ldexp(1.0f, (k * 37) % 250 - 125) * (k % 5 ? 1.0f : -1.0f); }},
        {"subnormals", [&](int k) { return (k % 7) * 1e-42f; }},
        {"noise mixed with non-finite values",
         [&](int k) {
             const float n = noise.next();
             return k % 11 == 0 ? std::numeric_limits<float>::infinity() : k % 13 == 0 ? std::nanf("") : n;
         }},
    };
    OnsetDetector detector;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int frames = 20000;
        std::vector<float> x(frames);
        for (int k = 0; k < frames; ++k)
            x[static_cast<size_t>(k)] = c.value(k);
        auto s = makeSample(x);
        std::vector<SliceData_c> slices = detector.findSlices(s.get());
        expectInvariants(slices, frames);
        // Normalising these strengths must also stay within 0..1, whatever the raw strengths came
        // out as.
        OnsetDetector::normaliseStrengths(slices.data(), static_cast<int>(slices.size()));
        for (const SliceData_c& slice : slices) {
            EXPECT_GE(slice.normalisedStrength, 0.0f);
            EXPECT_LE(slice.normalisedStrength, 1.0f);
        }
    }
}

// Worked cases: {2, 1, 0.5, 0} divided by the largest, 2, gives {1, 0.5, 0.25, 0}. With infinity
// and NaN present, the largest is taken as 2: infinity maps to 1 and NaN to 0. When nothing is
// finite, or the largest is 0, every slice gets 1.
TEST(OnsetDetector, StrengthsAreNormalisedToTheLargest) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::vector<float> strengths;
        std::vector<float> normalised;
    };
    const Case cases[] = {
        {"divided by the largest", {2.0f, 1.0f, 0.5f, 0.0f}, {1.0f, 0.5f, 0.25f, 0.0f}},
        {"one slice", {0.3f}, {1.0f}},
        {"a largest of 0 keeps every slice", {0.0f, 0.0f}, {1.0f, 1.0f}},
        {"non-finite strengths", {inf, 2.0f, std::nanf(""), 1.0f}, {1.0f, 1.0f, 0.0f, 0.5f}},
        {"only non-finite strengths", {std::nanf(""), inf}, {1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SliceData_c> slices;
        for (float s : c.strengths)
            slices.emplace_back(0, 0, s, 0.0f, SliceData_c::NotClassified);
        OnsetDetector::normaliseStrengths(slices.data(), static_cast<int>(slices.size()));
        for (size_t k = 0; k < slices.size(); ++k)
            EXPECT_FLOAT_EQ(slices[k].normalisedStrength, c.normalised[k]) << k;
    }
}
