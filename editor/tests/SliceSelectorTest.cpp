// The slice selector over the real drum engine and loops of our own: slice
// pixels, boundary drags that stop at the neighbours' margins and never
// leave a slice shorter than a frame or out of order, slices added and
// removed with the right button (and refused where they cannot be), the
// audition velocity from the click's height, the waveform cache rebuilt
// for another sample only, the letters and level bars, and a count beyond
// the records read as 64.
#include "editor/tests/EditorTestSupport.h"
#include "editor/tests/WaveDisplayTestSupport.h"
#include "platform/gui/RecordingDrawContext.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace wavetest;
using editortest::GestureEditor;
using editortest::RecordingListener;

constexpr int kTag = WaveEditor::SelectorTag;
constexpr int kWidth = Vandrel_c::LoopDisplayWidth;
const CRect kRect(10, 20, 10 + kWidth, 20 + 61);
constexpr int kLoopFrames = 44100;

class Selector : public testing::Test {
protected:
    void SetUp() override {
        editor.open(nullptr);
        driver.attach(&editor);
        handle = new CBitmap(WaveEditor::SelectorPictureId);
        rig.loadLoop(writeLoop(dir.file("loop.wav"), kLoopFrames, 4410));
        rig.cutLoop(32);
        selector = new CSliceSelector(kRect, &listener, kTag, handle, nullptr, CSliceSelector::MaxCapacity,
                                      &rig.engine->getSliceDisplayData(), rig.engine.get());
        editor.getFrame()->addView(selector);
        rig.engine->takeUpdates();
    }
    void TearDown() override {
        editor.close();
        handle->forget();
    }

    // A point of the handle strip at a pixel of the selector.
    static CPoint strip(int pixel) { return CPoint(kRect.left + pixel, kRect.bottom - 2); }
    int start(int slice) { return rig.slice(slice).start; }
    int end(int slice) { return rig.slice(slice).end; }
    // The slices are in order, each at least a frame long, none reaching
    // into the next (an edited slice's end may have moved back to a zero
    // crossing).
    void expectOrdered() {
        const int n = rig.sliceCount();
        for (int i = 0; i < n; ++i) {
            EXPECT_LE(start(i), end(i)) << "slice " << i;
            if (i + 1 < n) {
                EXPECT_LT(end(i), start(i + 1)) << "slice " << i;
            }
        }
    }
    // An edited slice's end as the engine settles it: the end it was given,
    // or a zero crossing at most the sample memory's search window before.
    static void expectSettled(int end, int given) {
        EXPECT_LE(end, given);
        EXPECT_GE(end, given - WaveRAM2_c::EndSearchFrames);
    }
    std::vector<RecordingDrawContext::Record_t> drawn() {
        RecordingDrawContext context(900, 120);
        selector->draw(&context);
        return context.records();
    }

    WavePictures pictures;
    qdvtest::TempDir dir;
    WaveRig rig;
    GuiTestDriver driver;
    GestureEditor editor{900, 120};
    RecordingListener listener;
    CBitmap* handle = nullptr;
    CSliceSelector* selector = nullptr;
};

TEST_F(Selector, ThirtyTwoSlicesOfASecondIn827PixelsHave53FramesPerPixel) {
    EXPECT_EQ(selector->getFramesPerPixel(), 53);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(selector->getFirstPixel(i), int(int64_t(start(i)) * kWidth / kLoopFrames)) << i;
        EXPECT_EQ(selector->getEndPixel(i), int(int64_t(end(i)) * kWidth / kLoopFrames)) << i;
    }
    EXPECT_EQ(selector->getEndPixel(31), kWidth);
    EXPECT_EQ(selector->getSliceMidPos(3), (selector->getFirstPixel(3) + selector->getEndPixel(3)) / 2);
    EXPECT_EQ(selector->getSliceMidPos(40), 0);
}

TEST_F(Selector, ABoundaryDraggedStopsTwoPixelsWorthOfFramesFromItsNeighbours) {
    // Slice 5's start, far to the left: slice 4's start + 2 x 53.
    const int handle5 = selector->getFirstPixel(5);
    driver.press(strip(handle5));
    EXPECT_EQ(selector->getDragSlice(), 5);
    driver.move(strip(0));
    EXPECT_EQ(start(5), start(4) + 106);
    expectSettled(end(4), start(5) - 1);
    // Far to the right: slice 6's start - 106.
    driver.move(strip(kWidth - 1));
    EXPECT_EQ(start(5), start(6) - 106);
    // In between: the frame of the pixel, (x + 3) x 53.
    const int pixel = handle5 + 4;
    driver.move(strip(pixel));
    EXPECT_EQ(start(5), (pixel + 3) * 53);
    driver.release(strip(pixel));
    EXPECT_EQ(selector->getDragSlice(), -1);
    expectOrdered();
    // Every new place went to the engine (the press itself puts the
    // boundary at its pixel), which took it into the slice's instrument.
    const auto updates = rig.engine->takeUpdates();
    ASSERT_EQ(updates.size(), 4u);
    for (const auto& u : updates) {
        EXPECT_EQ(u.entry, kTag);
        EXPECT_FALSE(u.payload);
    }
    EXPECT_EQ(rig.engine->getSampleMemory().getParaVal(Vandrel_c::FirstSlice + 5,
                                                       WaveRAM2_c::layerPara(0, WaveRAM2_c::StartFrame)),
              start(5));
    // The last slice's start stops one pixel's worth before the slice's
    // end (the loop's last frame, or the crossing its end settled on).
    const int lastEnd = end(31);
    EXPECT_LT(lastEnd, kLoopFrames);
    driver.press(strip(selector->getFirstPixel(31)));
    driver.move(strip(kWidth + 40));
    driver.release(strip(kWidth + 40));
    EXPECT_EQ(start(31), lastEnd - 53);
}

TEST_F(Selector, ARightClickInTheStripAddsASliceAwayFromHandlesAndRemovesTheOneWithinReach) {
    struct Case {
        int offset;  // pixels right of slice 10's first pixel
        bool adds;
    };
    for (const Case c : {Case{12, true}, Case{10, true}, Case{8, false}, Case{-8, false}, Case{0, false}}) {
        rig.cutLoop(32);
        selector->setDirty(true);
        rig.engine->takeUpdates();
        const int pixel = selector->getFirstPixel(10) + c.offset;
        {
            // Slice 10 sounds: a copy of it does not.
            InstanceScope held(rig.engine.get());
            rig.slice(10).lamp = true;
        }
        const int oldEnd = end(c.offset > 0 ? 10 : 9);
        const int oldEnd10 = end(10);
        driver.click(strip(pixel), kRButton);
        const auto updates = rig.engine->takeUpdates();
        ASSERT_EQ(updates.size(), 1u) << c.offset;
        EXPECT_EQ(updates[0].entry, kTag);
        ASSERT_TRUE(updates[0].sliceInfo);
        if (c.adds) {
            EXPECT_EQ(rig.sliceCount(), 33) << c.offset;
            EXPECT_EQ(updates[0].position, 11);
            EXPECT_EQ(updates[0].action, SliceInfo_c::Add);
            EXPECT_EQ(start(11), 53 * (pixel + 3));
            expectSettled(end(11), oldEnd);
            expectSettled(end(10), start(11) - 1);
            EXPECT_TRUE(rig.slice(10).lamp);
            EXPECT_FALSE(rig.slice(11).lamp);
        } else {
            EXPECT_EQ(rig.sliceCount(), 31) << c.offset;
            EXPECT_EQ(updates[0].position, 10);
            EXPECT_EQ(updates[0].action, SliceInfo_c::Delete);
            expectSettled(end(9), oldEnd10);
        }
        expectOrdered();
        EXPECT_EQ(rig.engine->getSlicer(0).getSliceCount(), rig.sliceCount()) << "the slicer's own list";
    }
}

TEST_F(Selector, WithSixtyFourSlicesARightClickAwayFromHandlesDoesNothing) {
    // 63 short slices, then one long one.
    {
        InstanceScope held(rig.engine.get());
        for (int i = 0; i < 64; ++i) {
            rig.slice(i).start = 300 * i;
            rig.slice(i).end = i < 63 ? 300 * (i + 1) - 1 : kLoopFrames;
        }
        rig.engine->getSliceDisplayData().setSliceCount(64);
    }
    selector->setDirty(true);
    const int middle = selector->getSliceMidPos(63);
    ASSERT_GT(middle - selector->getFirstPixel(63), 20);
    driver.click(strip(middle), kRButton);
    EXPECT_EQ(rig.sliceCount(), 64);
    EXPECT_TRUE(rig.engine->takeUpdates().empty());
}

TEST_F(Selector, AClickPlaysItsSliceLouderTheHigherItIsAndItsReleaseStopsIt) {
    struct Case {
        int down;  // pixels below the top edge
        int velocity;
    };
    const int slice = 7;
    const int x = kRect.left + selector->getSliceMidPos(slice);
    const Case cases[] = {{0, 127}, {1, 124}, {30, 64}, {47, 29}, {52, 18}, {54, 16}, {55, 16}};
    for (const Case c : cases) {
        const CPoint at(x, kRect.top + c.down);
        EXPECT_EQ(driver.press(at), kMouseEventHandled);
        EXPECT_EQ(selector->getAuditionSlice(), slice);
        driver.move(CPoint(x + 200, at.y));  // moves change nothing while it plays
        driver.release(at);
        const auto clicks = rig.engine->takeClicks();
        ASSERT_EQ(clicks.size(), 2u) << c.down;
        EXPECT_EQ(clicks[0].entry, kTag);
        EXPECT_EQ(clicks[0].slice, slice);
        EXPECT_EQ(clicks[0].key, 60);
        EXPECT_EQ(clicks[0].velocity, c.velocity) << c.down;
        EXPECT_EQ(clicks[1].slice, slice);
        EXPECT_EQ(clicks[1].velocity, 0);
        EXPECT_EQ(selector->getAuditionSlice(), -1);
    }
    expectOrdered();
    EXPECT_TRUE(rig.engine->takeUpdates().empty());
    // The engine played it and made it the edited slice.
    EXPECT_EQ(rig.engine->getEditIns(), Vandrel_c::FirstSlice + slice);
}

TEST_F(Selector, TheCacheIsBuiltAgainForAnotherSampleOnlyEvenWhenBothStartInSilence) {
    // Two loops of the same length, both silent at their start, with hits
    // at other places.
    const std::string a = sampletest::writeHits(dir.file("a.wav"), 30000, {1000, 15000});
    const std::string b = sampletest::writeHits(dir.file("b.wav"), 30000, {5000, 22000});
    rig.loadLoop(a);
    rig.cutLoop(8);
    selector->setDirty(true);
    const int before = selector->getCacheBuilds();
    drawn();
    drawn();
    EXPECT_EQ(selector->getCacheBuilds(), before + 1) << "the same sample twice";
    std::vector<int> picture;
    for (int x = 0; x < kWidth; ++x)
        picture.push_back(selector->getCachedMaxY(x));
    rig.loadLoop(b);
    rig.cutLoop(8);
    drawn();
    EXPECT_EQ(selector->getCacheBuilds(), before + 2) << "another sample";
    std::vector<int> other;
    for (int x = 0; x < kWidth; ++x)
        other.push_back(selector->getCachedMaxY(x));
    EXPECT_NE(picture, other);
    drawn();
    EXPECT_EQ(selector->getCacheBuilds(), before + 2);
}

TEST_F(Selector, LettersShowForKickSnareAndHatAndLevelsAboveTenTakeTheTenthColour) {
    {
        InstanceScope held(rig.engine.get());
        rig.slice(0).type = SliceData_c::Kick;
        rig.slice(1).type = SliceData_c::NotClassified;
        rig.slice(2).type = SliceData_c::Hat;
        rig.slice(3).group = 12;
        rig.slice(4).group = 3;
    }
    std::map<int, std::string> letters;  // by slice
    std::map<int, CColor> bars;
    for (const auto& r : drawn()) {
        const int pixel = r.op.area.left - kRect.left;
        int slice = -1;
        for (int i = 0; i < 32; ++i)
            if (pixel >= selector->getFirstPixel(i) && pixel < selector->getEndPixel(i))
                slice = i;
        if (r.op.kind == CDrawContext::DrawOp::Kind::Text)
            letters[slice] += r.text;
        if (r.op.kind == CDrawContext::DrawOp::Kind::Rect && r.op.style == kDrawFilled &&
            r.op.area.top == kRect.bottom - 8 && r.op.area.bottom == kRect.bottom - 5)
            bars[slice] = r.op.state.fillColor;
    }
    EXPECT_EQ(letters, (std::map<int, std::string>{{0, "K"}, {2, "H"}}));
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[3], (CColor{221, 147, 6, 255}));
    EXPECT_EQ(bars[4], (CColor{0, 176, 19, 255}));
}

// ---------------------------------------------------------------- short loops and close boundaries

TEST_F(Selector, ALoopShorterThanTheSelectorEditsAtOneFramePerPixel) {
    rig.loadLoop(writeLoop(dir.file("short.wav"), 500, 125));
    rig.cutLoop(4);
    selector->setDirty(true);
    EXPECT_EQ(selector->getFramesPerPixel(), 1);
    // Slice 2's start dragged to the far left stops two frames after
    // slice 1's start: both keep their frames.
    driver.press(strip(selector->getFirstPixel(2)));
    driver.move(strip(0));
    driver.release(strip(0));
    EXPECT_EQ(start(2), start(1) + 2);
    expectOrdered();
    // A slice is added only where its start falls inside the slice under
    // the click: pixel 700 stands for frame 703, past the loop's end.
    rig.engine->takeUpdates();
    driver.click(strip(700), kRButton);
    EXPECT_EQ(rig.sliceCount(), 4);
    EXPECT_TRUE(rig.engine->takeUpdates().empty());
    driver.click(strip(100), kRButton);
    EXPECT_EQ(rig.sliceCount(), 5);
    EXPECT_EQ(start(1), 103);
    expectOrdered();
}

TEST_F(Selector, ABoundaryBetweenNeighboursTooCloseForTheMarginsStaysStrictlyBetweenThem) {
    rig.loadLoop(writeLoop(dir.file("short.wav"), 500, 125));
    {
        InstanceScope held(rig.engine.get());
        const int starts[] = {0, 100, 101, 102};
        for (int i = 0; i < 4; ++i) {
            rig.slice(i).start = starts[i];
            rig.slice(i).end = i < 3 ? starts[i + 1] - 1 : 500;
        }
        rig.engine->getSliceDisplayData().setSliceCount(4);
    }
    selector->setDirty(true);
    const int pixel = selector->getFirstPixel(2);
    driver.press(strip(pixel));
    ASSERT_EQ(selector->getDragSlice(), 2);
    for (int to : {0, pixel - 1, pixel + 1, kWidth - 1}) {
        driver.move(strip(to));
        EXPECT_EQ(start(2), 101) << to;
        expectOrdered();
    }
    driver.release(strip(0));
}

TEST_F(Selector, ACountBeyondTheRecordsIsReadAsSixtyFour) {
    // The selector over records of our own whose count says 70; some
    // records hold nonsense.
    std::vector<SliceData_c> records(SliceDisplayData_c::Records);
    for (int i = 0; i < SliceDisplayData_c::Records; ++i) {
        records[size_t(i)].start = 600 * i;
        records[size_t(i)].end = 600 * (i + 1) - 1;
    }
    records[20].start = -5000;
    records[21].end = 1 << 30;
    int count = 70;
    SliceDisplayData_c data;
    data.attach(0, rig.engine->getSliceDisplayData().getSample(), records.data(), &count);
    auto* own = new CSliceSelector(CRect(10, 90, 10 + kWidth, 151), &listener, kTag, handle, nullptr,
                                   CSliceSelector::MaxCapacity, &data, rig.engine.get());
    editor.getFrame()->addView(own);
    RecordingDrawContext context(900, 200);
    own->draw(&context);
    int frames = 0;
    for (const auto& r : context.records())
        if (r.op.kind == CDrawContext::DrawOp::Kind::Rect && r.op.style == kDrawStroked)
            ++frames;
    EXPECT_EQ(frames, 64);
    EXPECT_EQ(own->getEndPixel(63), kWidth);
    editor.getFrame()->removeView(own);
}

TEST_F(Selector, ALoopOfMoreThanAMinuteHasItsSlicesAtTheirPixels) {
    // 70 seconds: a frame times the width no longer fits 32 bits.
    auto sample = makeSample(std::vector<float>(size_t(70 * 44100), 0.1f));
    const int frames = sample->frames;
    std::vector<SliceData_c> records(SliceDisplayData_c::Records);
    const int cuts[] = {0, 1000000, 2600000, 2900000};
    for (int i = 0; i < 4; ++i) {
        records[size_t(i)].start = cuts[i];
        records[size_t(i)].end = i < 3 ? cuts[i + 1] - 1 : frames;
    }
    int count = 4;
    SliceDisplayData_c data;
    data.attach(0, sample.get(), records.data(), &count);
    auto* own = new CSliceSelector(CRect(10, 90, 10 + kWidth, 151), &listener, kTag, handle, nullptr,
                                   CSliceSelector::MaxCapacity, &data, rig.engine.get());
    editor.getFrame()->addView(own);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(own->getFirstPixel(i), int(int64_t(cuts[i]) * kWidth / frames)) << i;
    EXPECT_EQ(own->getEndPixel(3), kWidth);
    EXPECT_EQ(own->getFramesPerPixel(), frames / kWidth);
    editor.getFrame()->removeView(own);
}

} // namespace
