// The loop slicer: slicing by onsets and by a REX table, the threshold and
// its question, the tempo guess, the pattern, restoring, freeing and the
// equal slices, on loops of our own making.
#include "Source/Synth/MIDIPlayer_c.h"
#include "base/ScriptedResponder_c.h"
#include "samples/WaveSlicer_c.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

using namespace sampletest;
using W = WaveRAM2_c;
using S = WaveSlicer_c;

namespace {

constexpr int Rate = 44100;
constexpr int First = S::FirstSliceInstrument;  // loop 0

// A drum hit: a noise burst decaying over about 7 ms, starting at `at`.
struct Hit {
    int at;
    double level;
};

double hitValue(const std::vector<Hit>& hits, int i) {
    double v = 0.0;
    for (const Hit& h : hits) {
        if (i < h.at)
            continue;
        const int t = i - h.at;
        if (t > 4000)
            continue;
        // A fixed pseudo-random sequence per frame.
        uint32_t x = static_cast<uint32_t>(i) * 2654435761u + 12345u;
        x ^= x >> 13;
        x *= 0x5bd1e995u;
        x ^= x >> 15;
        const double noise = (static_cast<double>(x & 0xFFFF) / 32768.0) - 1.0;
        v += h.level * std::exp(-t / 300.0) * noise;
    }
    return std::clamp(v, -1.0, 1.0);
}

class Slicer : public ::testing::Test {
protected:
    qdvtest::TempDir dir;
    ScriptedResponder_c script;
    ScopedResponder_c use{script};
    Memory m;
    MIDIPlayer_c player;
    SliceDisplayData_c display;
    S slicer;
    int groupResets = 0;

    void SetUp() override {
        player.getParaSetPtr(nullptr, 1);
        slicer.create(First, m.ram.get(), &display, &player, 10);
        slicer.setHooks({[this] { ++groupResets; }, nullptr});
    }

    std::string loop(const std::string& name, int frames, const std::vector<Hit>& hits, int channels = 1) {
        const std::string file = dir.file(name);
        writeWav(file, frames, channels, Rate, [&](int, int i) { return hitValue(hits, i); });
        return file;
    }
    void threshold(int thousandths) { slicer.setParaVal(0, S::pSliceThreshold, thousandths); }
    int para(int p) { return slicer.getParaVal(0, p); }
    int layer(int slice, int offset) { return m.get(First + slice, 0, offset); }
    // The pattern's note-ons as (tick, key).
    std::vector<std::pair<int, int>> noteOns() const {
        std::vector<std::pair<int, int>> out;
        const MIDIEventTable_c& t = player.getEvents();
        for (int i = 0; i < t.count; ++i)
            if ((t.events[i].status & 0xF0) == 0x90)
                out.emplace_back(t.events[i].time, t.events[i].data1);
        return out;
    }
    // The slice list holds the loop whole: first at 0, each ending where
    // the next begins, the last at the loop's frame count, every slice on
    // its key in its instrument. The sample memory moves each start and end
    // to a nearby zero crossing, so neighbours may share a frame.
    void expectWholeLoop(int frames) {
        const int n = slicer.getSliceCount();
        ASSERT_GE(n, 1);
        EXPECT_EQ(slicer.getSlice(0)->start, 0);
        for (int i = 0; i + 1 < n; ++i) {
            EXPECT_LT(slicer.getSlice(i)->start, slicer.getSlice(i + 1)->start) << i;
            EXPECT_LE(slicer.getSlice(i)->end, slicer.getSlice(i + 1)->start) << i;
            EXPECT_GE(slicer.getSlice(i)->end, slicer.getSlice(i)->start) << i;
        }
        // The last slice runs to the loop's end, which the sample memory
        // moves back to the nearest zero crossing within its search.
        EXPECT_LE(slicer.getSlice(n - 1)->end, frames);
        EXPECT_GE(slicer.getSlice(n - 1)->end, frames - 1 - 2 * W::EndSearchFrames);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(layer(i, W::Root), 36 + i);
            EXPECT_EQ(layer(i, W::ZoneLo), 36 + i);
            EXPECT_EQ(layer(i, W::ZoneHi), 36 + i);
            // The slice list holds the ranges the instruments play.
            EXPECT_EQ(layer(i, W::StartFrame), slicer.getSlice(i)->start);
            EXPECT_EQ(layer(i, W::EndFrame), slicer.getSlice(i)->end);
            EXPECT_EQ(m.sample(First + i, 0).frames, frames) << "slice " << i << " shares the loop";
        }
        EXPECT_EQ(para(S::pSlices), n);
    }
};

TEST_F(Slicer, RisingHitsKeepThoseAboveTheThresholdInTimeOrder) {
    std::vector<Hit> hits;
    for (int k = 0; k < 30; ++k)
        hits.push_back({2000 + 4410 * k, 0.1 + 0.03 * k});
    const int frames = 2000 + 4410 * 30;
    threshold(500);
    ASSERT_TRUE(slicer.setLoop(Tool::Disk::Path_c(loop("rising.wav", frames, hits))));
    EXPECT_EQ(slicer.getLoopLength(), frames);
    ASSERT_EQ(slicer.getDetectedCount(), 30);

    // Exactly the detected slices above 0.5 x 0.99999988 are in play.
    std::vector<int> expectedStarts;
    for (int i = 0; i < slicer.getDetectedCount(); ++i)
        if (slicer.getDetected(i)->normalisedStrength > 0.5f * S::ThresholdScale)
            expectedStarts.push_back(slicer.getDetected(i)->start);
    ASSERT_GE(expectedStarts.size(), 2u);
    ASSERT_LT(expectedStarts.size(), 30u);
    ASSERT_EQ(slicer.getSliceCount(), static_cast<int>(expectedStarts.size()));
    for (size_t i = 1; i < expectedStarts.size(); ++i)
        EXPECT_EQ(slicer.getSlice(static_cast<int>(i))->start, expectedStarts[i]);
    expectWholeLoop(frames);
    // The strongest is the last hit; each onset lies within 1 ms of its hit.
    EXPECT_FLOAT_EQ(slicer.getDetected(29)->normalisedStrength, 1.0f);
    for (int i = 0; i < 30; ++i)
        EXPECT_NEAR(slicer.getDetected(i)->start, hits[static_cast<size_t>(i)].at, 44) << i;
    EXPECT_EQ(para(S::pSampleRate), Rate);
    EXPECT_EQ(para(S::pBitDepth), 16);
    EXPECT_EQ(para(S::pChannels), 0);
    // The display data shows this loop.
    EXPECT_TRUE(display.holds(0));
    EXPECT_EQ(display.getSliceCount(), slicer.getSliceCount());
    EXPECT_EQ(display.record(0), slicer.getSlice(0));
}

TEST_F(Slicer, AHundredHitsKeepTheSixtyFourStrongest) {
    std::vector<Hit> hits;
    for (int k = 0; k < 100; ++k)
        hits.push_back({1000 + 3000 * k, 0.6 + 0.4 * ((k * 37) % 100) / 100.0});
    const int frames = 1000 + 3000 * 100;
    const std::string file = loop("hundred.wav", frames, hits);
    ASSERT_TRUE(slicer.setLoop(Tool::Disk::Path_c(file)));

    // What the detector finds on the same data, strongest 64 by time.
    OnsetDetector detector;
    std::vector<SliceData_c> all = detector.findSlices(&m.sample(First, 0));
    ASSERT_GT(all.size(), 64u);
    std::stable_sort(all.begin(), all.end(), SliceData_c::prioritySort);
    all.resize(64);
    std::sort(all.begin(), all.end(), SliceData_c::startTimeSort);

    ASSERT_EQ(slicer.getDetectedCount(), 64);
    ASSERT_EQ(slicer.getSliceCount(), 64);
    for (int i = 1; i < 64; ++i) {
        EXPECT_EQ(slicer.getDetected(i)->start, all[static_cast<size_t>(i)].start) << i;
        EXPECT_EQ(slicer.getDetected(i - 1)->end, all[static_cast<size_t>(i)].start - 1) << i;
        // The instruments' starts as the sample memory settled them.
        EXPECT_NEAR(slicer.getSlice(i)->start, all[static_cast<size_t>(i)].start, 2) << i;
    }
    expectWholeLoop(frames);
}

TEST_F(Slicer, ThresholdOneKeepsTheStrongestOnly) {
    const std::vector<Hit> hits{{3000, 0.3}, {12000, 0.9}, {21000, 0.5}};
    ASSERT_TRUE(slicer.setLoop(Tool::Disk::Path_c(loop("three.wav", 30000, hits))));
    ASSERT_EQ(slicer.getSliceCount(), 3);
    threshold(1000);
    ASSERT_EQ(slicer.getSliceCount(), 1);
    EXPECT_EQ(slicer.getSlice(0)->start, 0);
    EXPECT_EQ(para(S::pSlices), 1);
    EXPECT_EQ(groupResets, 1);
    // Back down: all three again, from the detected list.
    threshold(0);
    EXPECT_EQ(slicer.getSliceCount(), 3);
    EXPECT_EQ(slicer.getSlice(1)->start, slicer.getDetected(1)->start);
}

TEST_F(Slicer, ALoopWithoutOnsetIsOneSlice) {
    const int frames = 20000;
    ASSERT_TRUE(slicer.setLoop(Tool::Disk::Path_c(loop("silence.wav", frames, {}))));
    ASSERT_EQ(slicer.getSliceCount(), 1);
    EXPECT_EQ(slicer.getDetectedCount(), 1);
    EXPECT_EQ(slicer.getSlice(0)->start, 0);
    expectWholeLoop(frames);
    EXPECT_EQ(noteOns(), (std::vector<std::pair<int, int>>{{0, 36}}));
    // The other instruments play nothing.
    EXPECT_EQ(layer(1, W::StartFrame), 0);
    EXPECT_EQ(layer(1, W::EndFrame), 0);
}

TEST_F(Slicer, RexTableGivesItsSlicesAndEveryThresholdKeepsThem) {
    // A sine crosses zero every 50 frames: the ends move little.
    const std::string file = dir.file("rex.wav");
    writeWav(file, 80 * 500, 1, Rate, sine100);
    ASSERT_TRUE(slicer.setLoop(Tool::Disk::Path_c(file)));
    Tool::Rex::Info_c info(First);
    for (int k = 1; k <= 80; ++k)
        info.sliceEnds.push_back(500 * k);
    info.tempo = 120.0f;
    slicer.setRexData(info);
    slicer.sliceLoop();
    EXPECT_FALSE(slicer.getRexDataPending());
    ASSERT_EQ(slicer.getSliceCount(), 64);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(slicer.getDetected(i)->start, 500 * i) << i;
        EXPECT_NEAR(slicer.getSlice(i)->start, 500 * i, 2) << i;
        EXPECT_FLOAT_EQ(slicer.getSlice(i)->normalisedStrength, 1.0f);
        // The slice list holds the ranges the instruments play.
        EXPECT_EQ(layer(i, W::StartFrame), slicer.getSlice(i)->start) << i;
        EXPECT_EQ(layer(i, W::EndFrame), slicer.getSlice(i)->end) << i;
    }
    // Each ends where the next begins, the 64th at the 64th running sum, as
    // the sample memory settles them on zero crossings.
    EXPECT_NEAR(slicer.getSlice(62)->end, 500 * 63 - 1, 2);
    EXPECT_NEAR(slicer.getSlice(63)->end, 500 * 64, 2);
    EXPECT_EQ(para(S::pSlices), 64);
    for (int t : {0, 500, 1000}) {
        threshold(t);
        EXPECT_EQ(slicer.getSliceCount(), 64) << t;
        EXPECT_NEAR(slicer.getSlice(62)->end, 500 * 63 - 1, 50) << t;
        EXPECT_NEAR(slicer.getSlice(63)->start, 500 * 63, 2) << t;
    }
}

TEST_F(Slicer, RexTablesThatDoNotRiseOrAreEmpty) {
    ASSERT_TRUE(slicer.setLoop(Tool::Disk::Path_c(loop("rex2.wav", 3000, {}))));
    Tool::Rex::Info_c info(First);
    info.sliceEnds = {1000, 1000, 900, 2500, 3000};
    slicer.setRexData(info);
    slicer.sliceLoop();
    ASSERT_EQ(slicer.getSliceCount(), 3);
    EXPECT_EQ(slicer.getSlice(1)->start, 1000);
    EXPECT_EQ(slicer.getSlice(2)->start, 2500);

    // An empty table changes nothing of what the slicer holds.
    slicer.setRexData(Tool::Rex::Info_c(First));
    EXPECT_FALSE(slicer.applyRexData());
    EXPECT_EQ(slicer.getSliceCount(), 3);
    EXPECT_EQ(slicer.getSlice(2)->start, 2500);
}

TEST(SlicerTempo, GuessFollowsLengthAndSlices) {
    struct Case {
        float seconds;
        int slices, bars;
        float tempo;
    };
    const Case cases[] = {{2.0f, 8, 1, 120.0f},  {1.0f, 8, 1, 240.0f},  {4.0f, 30, 2, 120.0f},
                          {1.5f, 45, 2, 320.0f}, {40.0f, 8, 16, 96.0f}, {60.0f, 8, 32, 64.0f}};
    for (const Case& c : cases) {
        int bars = 0;
        float tempo = 0.0f;
        ASSERT_TRUE(S::guessTempo(c.seconds, c.slices, bars, tempo)) << c.seconds;
        EXPECT_EQ(bars, c.bars) << c.seconds;
        EXPECT_NEAR(tempo, c.tempo, 1e-3f) << c.seconds;
    }
    int bars = 7;
    float tempo = 7.0f;
    EXPECT_FALSE(S::guessTempo(0.0f, 1, bars, tempo));
    EXPECT_EQ(bars, 7);
}

TEST_F(Slicer, LoadCommandSetsLengthAndTempo) {
    // 4 s with one hit a second: 2 bars at 120 BPM.
    std::vector<Hit> hits;
    for (int k = 0; k < 4; ++k)
        hits.push_back({Rate * k + 10, 0.7});
    const std::string file = loop("four.wav", 4 * Rate, hits);
    slicer.setParaCharPtr(0, S::pCmdLoadFilename, file.c_str());
    EXPECT_TRUE(slicer.isLoopLoaded());
    EXPECT_EQ(para(S::pLength), 2);
    EXPECT_EQ(para(S::pTempo), 12000);

    // A guess of 32 bars (60 s) is kept at 16 by "Length"'s range.
    slicer.setParaVal(0, S::pLength, 32);
    EXPECT_EQ(para(S::pLength), 16);

    // No sample: "Length" and "Tempo" stay.
    slicer.freeLoop();
    slicer.setParaVal(0, S::pLength, 3);
    slicer.setParaVal(0, S::pTempo, 9000);
    script.pressButton("Cancel");
    slicer.setParaCharPtr(0, S::pCmdLoadFilename, dir.file("missing.wav").c_str());
    EXPECT_FALSE(slicer.isLoopLoaded());
    EXPECT_EQ(para(S::pLength), 3);
    EXPECT_EQ(para(S::pTempo), 9000);
}

TEST_F(Slicer, PatternPlacesEachSliceOnItsTick) {
    ASSERT_TRUE(slicer.setLoop(Tool::Disk::Path_c(loop("pattern.wav", 88200, {}))));
    Tool::Rex::Info_c info(First);
    info.sliceEnds = {22050, 44100, 88200};
    slicer.setRexData(info);
    slicer.sliceLoop();
    slicer.setParaVal(0, S::pLength, 2);
    EXPECT_EQ(noteOns(), (std::vector<std::pair<int, int>>{{0, 36}, {1920, 37}, {3840, 38}}));
    const MIDIEventTable_c& t = player.getEvents();
    for (int i = 0; i < t.count; ++i)
        EXPECT_EQ(t.events[i].channel, 10);
}

TEST_F(Slicer, AskedBeforeReslicingALayoutFromElsewhere) {
    const std::vector<Hit> hits{{3000, 0.3}, {12000, 0.9}, {21000, 0.5}};
    ASSERT_TRUE(slicer.setLoop(Tool::Disk::Path_c(loop("ask.wav", 30000, hits))));
    slicer.setAskBeforeReslicing(true);
    script.pressButton("No");
    threshold(1000);
    EXPECT_EQ(slicer.getSliceCount(), 3);
    EXPECT_EQ(para(S::pSliceThreshold), 1000);
    EXPECT_TRUE(slicer.getAskBeforeReslicing());
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].heading, "Warning!");
    EXPECT_EQ(script.messages()[0].text, "Auto reslicing will erase settings for all slices! Proceed?");

    script.pressButton("Yes");
    threshold(999);
    EXPECT_EQ(slicer.getSliceCount(), 1);
    EXPECT_FALSE(slicer.getAskBeforeReslicing());
}

TEST_F(Slicer, RestoreReadsTheSliceInstruments) {
    ASSERT_TRUE(slicer.setLoop(Tool::Disk::Path_c(loop("restore.wav", 30000, {{3000, 0.5}, {15000, 0.5}}))));
    ASSERT_EQ(slicer.getSliceCount(), 2);
    // As a restore leaves them: a third slice, "Slices" 3.
    m.set(First + 1, 0, W::StartFrame, 10000);
    m.set(First + 2, 0, W::StartFrame, 20000);
    m.set(First + 2, 0, W::EndFrame, 29999);
    slicer.getParaSet()->setParaVal(0, S::pSlices, 3);
    slicer.restoreSlicePoints();
    EXPECT_TRUE(slicer.getDetectedListStale());
    ASSERT_EQ(slicer.getSliceCount(), 3);
    EXPECT_EQ(slicer.getSlice(1)->start, 10000);
    EXPECT_EQ(slicer.getSlice(2)->start, 20000);
    EXPECT_EQ(noteOns().size(), 3u);

    // A stored layout that stops rising is cut where it does.
    m.set(First + 2, 0, W::StartFrame, 5000);
    slicer.restoreSlicePoints();
    EXPECT_EQ(slicer.getSliceCount(), 2);
    EXPECT_EQ(noteOns().size(), 2u);
}

TEST_F(Slicer, FreeLoopEmptiesEverySliceAndResetsTheMetadata) {
    ASSERT_TRUE(slicer.setLoop(Tool::Disk::Path_c(loop("free.wav", 30000, {{3000, 0.5}}, 2))));
    EXPECT_EQ(para(S::pChannels), 1);
    slicer.setParaCharPtr(0, S::pName, "Break");
    slicer.getParaSet()->setParaVal(0, S::pTempo, 9000);
    slicer.freeLoop();
    EXPECT_FALSE(slicer.isLoopLoaded());
    for (int k = 0; k < 64; ++k)
        EXPECT_EQ(m.sample(First + k, 0).frames, 0) << k;
    EXPECT_EQ(slicer.getSliceCount(), 0);
    char name[16];
    slicer.getParaCharPtr(0, S::pName, name, sizeof name);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(para(S::pTempo), 12000);
    EXPECT_EQ(para(S::pLength), 1);
    EXPECT_EQ(para(S::pSlices), 1);
    EXPECT_EQ(para(S::pSampleRate), 44100);
    EXPECT_EQ(para(S::pBitDepth), 32);
    EXPECT_EQ(para(S::pChannels), 0);
}

TEST_F(Slicer, SixteenthsStayWithinSixtyFourSlices) {
    ASSERT_TRUE(slicer.setLoop(Tool::Disk::Path_c(loop("even.wav", 64000, {}))));
    slicer.getParaSet()->setParaVal(0, S::pLength, 2);
    slicer.setSliceData16th();
    ASSERT_EQ(slicer.getSliceCount(), 32);
    EXPECT_EQ(slicer.getSlice(1)->start, 2000);
    EXPECT_EQ(slicer.getSlice(0)->end, 1999);
    slicer.getParaSet()->setParaVal(0, S::pLength, 16);
    slicer.setSliceData16th();
    ASSERT_EQ(slicer.getSliceCount(), 64);
    EXPECT_EQ(slicer.getSlice(63)->end, 63999);
}

TEST(SlicerUnbound, WithoutItsObjectsTheSlicerDoesNothing) {
    S slicer;
    MIDIPlayer_c player;
    slicer.create(First, nullptr, nullptr, &player, 10);
    EXPECT_FALSE(slicer.isBound());
    EXPECT_FALSE(slicer.setLoop(Tool::Disk::Path_c("/nowhere.wav")));
    slicer.sliceLoop();
    slicer.freeLoop();
    EXPECT_EQ(slicer.getSlice(64), nullptr);
}

} // namespace
