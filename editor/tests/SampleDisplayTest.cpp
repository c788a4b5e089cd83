// The pad sample display over the real drum engine: columns reduced plain
// and from running sums (the fast reductions against plain loops), the
// magnification curve, how many frames a column covers at each zoom and
// under the pitch envelope, where a column's line lies, silence as a
// dotted centre line, grabbing and dragging the markers (the engine told
// of each new value), samples without a duration, and files dropped on the
// display.
#include "editor/tests/EditorTestSupport.h"
#include "editor/tests/WaveDisplayTestSupport.h"
#include "platform/gui/RecordingDrawContext.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>

namespace {

using namespace wavetest;
using editortest::GestureEditor;
using editortest::RecordingListener;
using R = CSampleDisplayQD_c;

// Every record of the display is addressed as this tag plus the record's number: set() sends kTag
// + record, and the marker reports and engine updates below come back under kTag +
// StartMarkerRecord or kTag + EndMarkerRecord.
constexpr int kTag = WaveEditor::PadDisplayTag;
constexpr int kRate = 44100;
// The display starts at 10,10 and is 71 pixels high, so bottom is 81. The drawing tests take half
// = (81 - 1 - 10) / 2 = 35 and centre line y = 10 + 35 = 45.
const CRect kRect(10, 10, 10 + Vandrel_c::PadDisplayWidth, 10 + 71);
constexpr int kWidth = Vandrel_c::PadDisplayWidth;

// The display, recording every column reduction it asks for.
class ColumnSpy : public CSampleDisplayQD_c {
public:
    using CSampleDisplayQD_c::CSampleDisplayQD_c;
    // One reduction the display asked for: frames from..to, the column it fills, and whether it
    // took the differences path used for samples stored as running sums.
    struct Span {
        int from, to, column;
        bool differences;
    };
    // Both overrides only record the call and then delegate, so the columns the display draws are
    // the same as without the spy.
    void collectMaxMin(const float* data, int from, int to, int column) override {
        spans.push_back({from, to, column, false});
        CSampleDisplayQD_c::collectMaxMin(data, from, to, column);
    }
    void collectMaxMinJ(const float* data, int from, int to, int column) override {
        spans.push_back({from, to, column, true});
        CSampleDisplayQD_c::collectMaxMinJ(data, from, to, column);
    }
    std::vector<Span> spans;
};

// Zoom record values for a number of frames per pixel.
float zoomFor(double framesPerPixel) { return float(std::log2(framesPerPixel) / R::ZoomOctaves); }

// Each test gets a fresh display over the wave rig's engine, inside a gesture-recording editor,
// with its value reports going to the listener.
class PadDisplay : public testing::Test {
protected:
    void SetUp() override {
        // The editor is opened before anything else, because the display is added to its frame
        // further down and the driver works on that frame.
        editor.open(nullptr);
        driver.attach(&editor);
        // The fixture holds these marker bitmaps and forgets them in TearDown.
        startMarker = new CBitmap(WaveEditor::StartMarkerId);
        endMarker = new CBitmap(WaveEditor::EndMarkerId);
        display = new ColumnSpy(kRect, &listener, kTag, startMarker, endMarker, rig.engine.get());
        // The display gets the address of shown rather than a sample. show() and tests that assign
        // shown directly therefore change what it draws without creating it again, and shown =
        // nullptr leaves it with no sample.
        display->create(&shown, WaveEditor::AmpEnvColour, WaveEditor::WaveColour, WaveEditor::FilEnvColour,
                        nullptr);
        editor.getFrame()->addView(display);
        // Flat pitch envelope: levels in the middle.
        set(R::PitchStartLevel, 0.5f);
        set(R::PitchMiddleLevel, 0.5f);
    }
    void TearDown() override {
        // The editor is closed before the fixture drops its own references to the marker bitmaps.
        editor.close();
        startMarker->forget();
        endMarker->forget();
    }

    void show(std::unique_ptr<WaveSample_c> s) {
        // The fixture owns the sample. The old one is freed here and shown is repointed at once,
        // with no drawing in between.
        sample = std::move(s);
        shown = sample.get();
    }
    void set(int record, float v) { display->setValue(kTag + record, v); }
    // One drawing pass of the display alone, recorded.
    std::vector<RecordingDrawContext::Record_t> drawn() {
        // Spans are cleared first, so after each pass they hold only that pass's reductions, in
        // column order.
        display->spans.clear();
        // The 400 by 120 context matches the GestureEditor's size.
        RecordingDrawContext context(400, 120);
        display->draw(&context);
        return context.records();
    }

    WavePictures pictures;
    WaveRig rig;
    GuiTestDriver driver;
    GestureEditor editor{400, 120};
    RecordingListener listener;
    CBitmap* startMarker = nullptr;
    CBitmap* endMarker = nullptr;
    ColumnSpy* display = nullptr;
    std::unique_ptr<WaveSample_c> sample;
    // This is what the display reads through the pointer given to create(). Null means no sample.
    WaveSample_c* shown = nullptr;
};

// ---------------------------------------------------------------- reductions

// The plain loops the reductions stand for.
std::pair<float, float> plainExtremes(const std::vector<float>& d, int from, int to) {
    // The extremes start at lo = 1 and hi = -1, so they always include the range edges. A lone 0.3
    // gives {0.3, 0.3}, but a lone 1.4 gives {1.0, 1.4}. A NaN fails both comparisons and is
    // skipped.
    float lo = 1.0f, hi = -1.0f;
    // At least frame from is always read. With from 5 and to 3, only frame 5 counts.
    for (int i = from; i <= std::max(from, to); ++i) {
        if (d[size_t(i)] < lo)
            lo = d[size_t(i)];
        if (d[size_t(i)] > hi)
            hi = d[size_t(i)];
    }
    return {lo, hi};
}

// The reference for the differences path: each frame minus the one before, over
// from+1..max(from+1, to). At least one difference is always taken.
std::pair<float, float> plainDifferences(const std::vector<float>& d, int from, int to) {
    float lo = 1.0f, hi = -1.0f;
    for (int i = from + 1; i <= std::max(from + 1, to); ++i) {
        const float v = d[size_t(i)] - d[size_t(i - 1)];
        if (v < lo)
            lo = v;
        if (v > hi)
            hi = v;
    }
    // Differences can reach about ±3.2 on this data, so both ends are clamped. A step from -1.5 to
    // 1.5 gives 3, which is reported as hi = 1.001.
    return {std::max(lo, -1.001f), std::min(hi, 1.001f)};
}

// Starts 0..11 and ends from two before the start to 69 after it cover reversed, single-frame and
// long ranges. Each range is checked on column 3 (plain) and, shifted 30 frames, on column 4
// (differences).
TEST_F(PadDisplay, ReductionsGiveThePlainLoopsExtremesForEveryLengthAndOffset) {
    std::mt19937 random(67);
    std::uniform_real_distribution<float> value(-1.6f, 1.6f);
    std::vector<float> data(200);
    for (float& v : data)
        v = value(random);
    // Both the NaN at 37 and the negative zero at 90 fall inside the ranges checked. The
    // reductions must skip the NaN as the plain loop does, and EXPECT_EQ treats -0.0 as equal to
    // 0.
    data[37] = std::numeric_limits<float>::quiet_NaN();
    data[90] = -0.0f;
    for (int from = 0; from < 12; ++from) {
        for (int to = from - 2; to < from + 70; ++to) {
            display->collectMaxMin(data.data(), from, to, 3);
            const auto [lo, hi] = plainExtremes(data, from, to);
            EXPECT_EQ(display->getMinColumn(3), lo) << from << ".." << to;
            EXPECT_EQ(display->getMaxColumn(3), hi) << from << ".." << to;
            display->collectMaxMinJ(data.data(), from + 30, to + 30, 4);
            const auto [dlo, dhi] = plainDifferences(data, from + 30, to + 30);
            EXPECT_EQ(display->getMinColumn(4), dlo) << "differences " << from << ".." << to;
            EXPECT_EQ(display->getMaxColumn(4), dhi) << "differences " << from << ".." << to;
        }
    }
}

TEST_F(PadDisplay, MagnificationRaisesTheMiddleAndKeepsTheEnds) {
    // Each pair is input and expected output. Inside [-1, 1] the pairs fit v·(1.5 − 0.5·|v|): 0.5
    // gives 0.625 and 0.1 gives 0.145. Inputs beyond the range come out at ±1.
    const std::pair<float, float> cases[] = {{-0.5f, -0.625f}, {0.5f, 0.625f}, {0.0f, 0.0f}, {1.0f, 1.0f},
                                             {-1.0f, -1.0f},   {2.0f, 1.0f},   {-3.0f, -1.0f}, {0.1f, 0.145f}};
    for (const auto& [in, out] : cases) {
        float v = in;
        display->magnifyWave(v);
        EXPECT_NEAR(v, out, 1e-6f) << in;
    }
}

TEST_F(PadDisplay, ASampleStoredAsRunningSumsDrawsTheColumnsOfItsPlainSamples) {
    std::vector<float> plain(9000), sums(9000);
    double running = 0.0;
    for (size_t i = 0; i < plain.size(); ++i) {
        // A decaying sine that stays within ±0.7, so the plain columns are small and smooth.
        plain[i] = float(0.7 * std::sin(0.013 * double(i)) * std::exp(-double(i) / 3000.0));
        // The sum is kept in double and only stored as float, which limits the rounding each
        // stored sum carries.
        running += plain[i];
        sums[i] = float(running);
    }
    set(R::ZoomRecord, zoomFor(24.0));
    // The plain sample is drawn first at 24 frames per pixel. Its columns become the expected
    // values.
    show(makeSample(plain));
    drawn();
    std::vector<std::pair<float, float>> want;
    for (int c = 0; c < kWidth; ++c)
        want.push_back({display->getMinColumn(c), display->getMaxColumn(c)});
    auto summed = makeSample(sums);
    // This flag makes the display reduce differences of consecutive stored values, which gives
    // back the plain samples.
    summed->runningSum = true;
    show(std::move(summed));
    drawn();
    // Without this, the comparison below could pass on the plain path and prove nothing about the
    // sums.
    ASSERT_TRUE(display->spans.front().differences);
    for (int c = 0; c < kWidth; ++c) {
        // A column's differences start one frame in: the plain column's
        // first frame is the one before.
        EXPECT_NEAR(display->getMinColumn(c), want[size_t(c)].first, 0.01f) << c;
        EXPECT_NEAR(display->getMaxColumn(c), want[size_t(c)].second, 0.01f) << c;
    }
}

// ---------------------------------------------------------------- columns and zoom

TEST_F(PadDisplay, WithAFlatPitchEnvelopeEveryColumnCoversRateTimesStepFrames) {
    // Zoom 0 shows one frame per pixel and 1 shows 8192.
    const std::pair<float, double> zooms[] = {{0.0f, 1.0}, {0.5f, std::exp2(6.5)}, {1.0f, 8192.0}};
    // 8192 × kWidth + 100 frames, so every column has frames even at zoom 1.
    show(makeSample(std::vector<float>(size_t(8192 * kWidth + 100), 0.25f)));
    for (const auto& [zoom, perPixel] : zooms) {
        set(R::ZoomRecord, zoom);
        drawn();
        EXPECT_NEAR(display->getFramesPerPixel(), perPixel, 1e-9 * perPixel) << zoom;
        // The view's length in seconds, times the rate and divided by the width, must give the
        // same frames per pixel. At zoom 0.5 that is about 90.51.
        EXPECT_NEAR((display->getViewEnd() - display->getViewStart()) * kRate / kWidth, perPixel, 1e-6 * perPixel);
        // Exactly one reduction per column, in column order.
        ASSERT_EQ(display->spans.size(), size_t(kWidth)) << zoom;
        for (int c = 0; c < kWidth; ++c) {
            const ColumnSpy::Span& s = display->spans[size_t(c)];
            EXPECT_EQ(s.column, c);
            // A column's first and last frames may be off by one from c × perPixel because of
            // rounding to whole frames.
            EXPECT_NEAR(s.from, double(c) * perPixel, 1.0) << zoom << " column " << c;
            EXPECT_NEAR(s.to, double(c + 1) * perPixel, 1.0) << zoom << " column " << c;
        }
    }
}

TEST_F(PadDisplay, APitchEnvelopeStartingAtTheTopMakesTheFirstColumnAboutSixteenTimesLonger) {
    // Four seconds of audio, so the stretched columns still find frames.
    show(makeSample(std::vector<float>(size_t(kRate * 4), 0.25f)));
    const double perPixel = std::exp2(6.5);
    set(R::ZoomRecord, 0.5f);
    set(R::PitchTime1, 0.5f);
    set(R::PitchStartLevel, 1.0f);
    drawn();
    ASSERT_GE(display->spans.size(), 2u);
    // The length of column 0 is the distance between where columns 0 and 1 start.
    const double first = display->spans[1].from - display->spans[0].from;
    // The window 15.4..16.4 is placed around a factor of sixteen.
    EXPECT_GT(first / perPixel, 15.4);
    EXPECT_LT(first / perPixel, 16.4);
    // Down at -1 it is a sixteenth.
    set(R::PitchStartLevel, 0.0f);
    drawn();
    EXPECT_NEAR(double(display->spans[1].from - display->spans[0].from) / perPixel, 1.0 / 16.0, 0.05);
}

TEST_F(PadDisplay, AColumnFromMinusHalfToHalfDrawsFromTheYOfMinusToPlusFiveEighths) {
    // Column 0 (frames 0..91 at 90.5 frames per pixel) rises steadily.
    std::vector<float> values(2000, 0.0f);
    // Frames 0..91 rise evenly from -0.5 to 0.5. At 90.5 frames per pixel they cover column 0, and
    // the rest of the sample stays zero.
    for (int i = 0; i <= 91; ++i)
        values[size_t(i)] = -0.5f + float(i) / 91.0f;
    show(makeSample(values));
    set(R::ZoomRecord, 0.5f);
    const auto records = drawn();
    // half = 35 and centre = 45 for this rectangle.
    const float half = float(kRect.bottom - 1 - kRect.top) / 2.0f;
    const float centre = float(kRect.top) + half;
    bool found = false;
    for (const auto& r : records) {
        // Only a line starting at the left edge, x = 10, belongs to column 0.
        if (r.op.kind != CDrawContext::DrawOp::Kind::Line || r.op.from.x != kRect.left)
            continue;
        found = true;
        // Magnified, -0.5 becomes -0.625. A lower value is drawn lower, so y = int(45 + 21.875) =
        // 66, and the top end is int(45 − 21.875) = 23.
        EXPECT_EQ(r.op.from.y, int(centre + 0.625f * half));
        EXPECT_EQ(r.op.to.y, int(centre - 0.625f * half));
        EXPECT_EQ(r.op.state.frameColor, WaveEditor::WaveColour);
    }
    EXPECT_TRUE(found);
}

TEST_F(PadDisplay, ASilentSampleDrawsTheCentreLineOnOddColumnsOnly) {
    show(makeSample(std::vector<float>(5000, 0.0f)));
    set(R::ZoomRecord, 0.3f);
    // This is the same centre line, y = 45.
    const int centre = int(float(kRect.top) + float(kRect.bottom - 1 - kRect.top) / 2.0f);
    std::set<int> dotted;
    for (const auto& r : drawn()) {
        // A silent column draws no line at all, only the dots checked below.
        EXPECT_NE(r.op.kind, CDrawContext::DrawOp::Kind::Line) << "no column line at x " << r.op.from.x;
        if (r.op.kind != CDrawContext::DrawOp::Kind::Point)
            continue;
        EXPECT_EQ(r.op.from.y, centre);
        EXPECT_EQ(r.op.from.x % 2, 1) << r.op.from.x;
        dotted.insert(r.op.from.x);
    }
    // A dot on every other column gives half the width in dots.
    EXPECT_EQ(dotted.size(), size_t(kWidth / 2));
}

// ---------------------------------------------------------------- markers

// A sample of one second starting at frame 10000 and ending at 30000, at
// 90.5 frames per pixel: the start marker at pixel 109, the end at 330.
class Markers : public PadDisplay {
protected:
    void SetUp() override {
        PadDisplay::SetUp();
        // One second at 0.1, so every column has a value and the markers are the only thing under
        // test.
        auto s = makeSample(std::vector<float>(kRate, 0.1f));
        s->start = 10000;
        s->end = 30000;
        show(std::move(s));
        set(R::ZoomRecord, 0.5f);
        // perPixel is 2^6.5 ≈ 90.51 frames, the same as zoom 0.5.
        perPixel = std::exp2(6.5);
        // 10000 / 90.51 ≈ 110.5 becomes 110, minus 1 gives 109. For the end, 30000 / 90.51 ≈ 331.5
        // becomes 331, minus 1 gives 330.
        startPixel = int(10000.0 / perPixel) - 1;
        endPixel = int(30000.0 / perPixel) - 1;
    }
    // The value a pointer at x sends: its seconds over the duration.
    static float valueAt(int x, double perPixel) { return float(double(x - kRect.left) * perPixel / kRate); }

    double perPixel = 0.0;
    int startPixel = 0, endPixel = 0;
};

TEST_F(Markers, TheRuleGivesTheMarkerPixels) {
    drawn();
    EXPECT_EQ(display->getStartPixel(), startPixel);
    EXPECT_EQ(display->getEndPixel(), endPixel);
    // This pins the rule to a number, so an off-by-one change in both display and fixture still
    // fails.
    EXPECT_EQ(startPixel, 109);
}

TEST_F(Markers, ASampleWithoutAnEndFrameHasItsEndMarkerFarBeyondTheRightEdge) {
    // An end below 0.1 ms counts as none: the end lies ten million seconds
    // away, far beyond any pixel.
    shown->start = 0;
    // With start 0 the same rule gives int(0) − 1 = −1 for the start pixel.
    shown->end = 0;
    drawn();
    EXPECT_EQ(display->getSampleEnd(), R::NoEnd);
    EXPECT_GT(display->getEndPixel(), kWidth);
    EXPECT_EQ(display->getStartPixel(), -1);
}

TEST_F(Markers, APressGrabsAMarkerOnlyWithinTenPixelsAndItsHeight) {
    struct Case {
        // dx is measured from the start marker's pixel. up is the number of pixels above the
        // bottom edge.
        int dx, up;  // from the start marker's pixel; pixels above the bottom edge
        bool grabs;
    };
    // A grab needs |dx| at most 9 (9 grabs, 10 does not) and up at most 12 (12 grabs, 13 does
    // not).
    const Case cases[] = {{12, 3, false}, {9, 3, true},   {-9, 3, true},    {10, 3, false},
                          {9, 12, true},  {9, 13, false}, {0, 1, true},     {0, 30, false}};
    for (const Case& c : cases) {
        listener.reports.clear();
        // This drains updates left from setup or the previous case, so only this press is counted.
        rig.engine->takeUpdates();
        editor.gestures.clear();
        const CPoint at(kRect.left + startPixel + c.dx, kRect.bottom - c.up);
        // The press counts as handled even when it misses both markers.
        EXPECT_EQ(driver.press(at), kMouseEventHandled);
        driver.release(at);
        const auto updates = rig.engine->takeUpdates();
        if (!c.grabs) {
            EXPECT_TRUE(listener.reports.empty()) << c.dx << "," << c.up;
            EXPECT_TRUE(updates.empty()) << c.dx << "," << c.up;
        } else {
            ASSERT_EQ(listener.reports.size(), 1u) << c.dx << "," << c.up;
            EXPECT_EQ(listener.reports[0].index, kTag + R::StartMarkerRecord);
            // The value is the pointer's position in seconds. At dx 9, x = 128, which gives 118 ×
            // 90.51 / 44100 ≈ 0.242.
            EXPECT_FLOAT_EQ(listener.reports[0].value, valueAt(at.x, perPixel));
            ASSERT_EQ(updates.size(), 1u);
            EXPECT_EQ(updates[0].entry, kTag + R::StartMarkerRecord);
            // A marker value goes to the engine without a payload.
            EXPECT_FALSE(updates[0].payload);
        }
        // Both markers' gestures, opened and closed once.
        const std::string start = std::to_string(kTag + R::StartMarkerRecord);
        const std::string end = std::to_string(kTag + R::EndMarkerRecord);
        // Both markers' gestures open at press and close at release, whether or not a marker was
        // grabbed.
        EXPECT_EQ(editor.gestures,
                  (std::vector<std::string>{"begin " + start, "begin " + end, "end " + start, "end " + end}));
    }
}

TEST_F(Markers, DraggingTheEndMarkerSendsEachNewValueOnceAndStopsAtTheStart) {
    // The grab is two pixels right of the end marker and two above the bottom, well inside the
    // grab zone.
    const CPoint grab(kRect.left + endPixel + 2, kRect.bottom - 2);
    driver.press(grab);
    driver.move(CPoint(grab.x + 20, grab.y));
    driver.move(CPoint(grab.x + 20, grab.y + 3));  // the same x: nothing new
    // A pointer left of the start holds the end at the start's value, 10000 / 44100 ≈ 0.227.
    driver.move(CPoint(kRect.left, grab.y));       // left of the start: held at it
    driver.release(CPoint(kRect.left, grab.y));
    // Three reports: the press, the first move, and the held value. The repeated x and the release
    // add nothing.
    ASSERT_EQ(listener.reports.size(), 3u);
    for (const auto& r : listener.reports)
        EXPECT_EQ(r.index, kTag + R::EndMarkerRecord);
    EXPECT_FLOAT_EQ(listener.reports[0].value, valueAt(grab.x, perPixel));
    EXPECT_FLOAT_EQ(listener.reports[1].value, valueAt(grab.x + 20, perPixel));
    EXPECT_FLOAT_EQ(listener.reports[2].value, 10000.0f / kRate);
    // The engine gets one update per report.
    EXPECT_EQ(rig.engine->takeUpdates().size(), 3u);
}

TEST_F(Markers, ASampleWithoutADurationTakesNoPressAndSendsNothing) {
    struct Case {
        int rate;
        bool handled;
    };
    // Rates up to 1000, including zero and negative ones, count as having no duration. 1001 is the
    // first rate that takes a press.
    for (const Case c : {Case{1000, false}, Case{0, false}, Case{-5, false}, Case{1001, true}}) {
        shown->sampleRate = c.rate;
        listener.reports.clear();
        editor.gestures.clear();
        rig.engine->takeUpdates();
        drawn();
        // The start pixel is read after drawing, because the rule depends on the rate just set.
        const CPoint at(kRect.left + display->getStartPixel() + 2, kRect.bottom - 2);
        EXPECT_EQ(driver.press(at) == kMouseEventHandled, c.handled) << c.rate;
        driver.move(CPoint(at.x + 30, at.y));
        driver.release(CPoint(at.x + 30, at.y));
        EXPECT_EQ(!listener.reports.empty(), c.handled) << c.rate;
        EXPECT_EQ(!rig.engine->takeUpdates().empty(), c.handled) << c.rate;
        EXPECT_EQ(!editor.gestures.empty(), c.handled) << c.rate;
    }
    // The display reads shown through its pointer, so it now has no sample.
    shown = nullptr;
    EXPECT_NE(driver.press(CPoint(kRect.left + 20, kRect.bottom - 2)), kMouseEventHandled) << "no sample";
}

// ---------------------------------------------------------------- drops

TEST_F(PadDisplay, DroppedFilesGoToTheEngineAsOnePayloadInDropOrderAndTextItemsSendNothing) {
    CDragContainer files;
    // The items are two WAVs, a text item, a .txt file and a file with an empty name.
    files.addItem(CDragContainer::kFile, "/samples/kick.wav");
    files.addItem(CDragContainer::kFile, "/samples/snare.wav");
    files.addItem(CDragContainer::kText, "not a file");
    files.addItem(CDragContainer::kFile, "/samples/notes.txt");
    files.addItem(CDragContainer::kFile, "");
    EXPECT_TRUE(driver.drop(files, CPoint(kRect.left + 30, kRect.top + 20)));
    auto updates = rig.engine->takeUpdates();
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].entry, -1);
    EXPECT_TRUE(updates[0].drop);
    EXPECT_EQ(updates[0].dropTarget, kTag);
    EXPECT_EQ(updates[0].dropSource, "CSampleDisplayQD");
    // The empty name and the text item are dropped. The .txt file is still sent, so the display
    // filters by item kind and not by extension. The order of the drop is kept.
    EXPECT_EQ(updates[0].files,
              (std::vector<std::string>{"/samples/kick.wav", "/samples/snare.wav", "/samples/notes.txt"}));

    CDragContainer text;
    text.addItem(CDragContainer::kText, "/samples/kick.wav");
    // A drop of text only is still accepted but sends no update.
    EXPECT_TRUE(driver.drop(text, CPoint(kRect.left + 30, kRect.top + 20)));
    EXPECT_TRUE(rig.engine->takeUpdates().empty());
}

// ---------------------------------------------------------------- in the engine's window

// The test window over the engine: the pad's own sample shows, and a drag
// of its start marker moves the layer's start frame in the engine; a WAV
// dropped on the loop's display becomes the loop.
class EngineWindow : public testing::Test {
protected:
    void SetUp() override {
        pad = dir.file("pad.wav");
        // Half a second of mono audio at 44100. The frame count is checked in the first test.
        sampletest::writeWav(pad, kRate / 2, 1, kRate, sampletest::sine100);
        // The pad is loaded before the window opens, so the first draw already has its sample.
        rig.loadPad(0, pad);
        ASSERT_TRUE(rig.editor->open(nullptr));
        driver.attach(rig.editor);
        // This idle runs the first drawing pass that the drag test checks for.
        driver.idle();
    }
    void TearDown() override { rig.editor->close(); }

    WavePictures pictures;
    // dir is declared before rig, so the rig is destroyed while its files still exist.
    qdvtest::TempDir dir;
    std::string pad;
    WaveRig rig;
    GuiTestDriver driver;
};

TEST_F(EngineWindow, DraggingThePadsStartMarkerMovesItsStartFrame) {
    CSampleDisplayQD_c* d = rig.editor->padDisplay;
    ASSERT_NE(d, nullptr);
    const WaveSample_c* s = rig.engine->sessionState().displayedSample;
    ASSERT_TRUE(s && s->frames == kRate / 2);
    EXPECT_FALSE(driver.draws().recordsOf(d).empty());
    const CRect r = WaveEditor::PadDisplayRect;
    // The grab is three pixels right of the start marker, inside the grab zone.
    const int grab = r.left + d->getStartPixel() + 3;
    const int to = grab + 100;
    driver.press(CPoint(grab, r.bottom - 2));
    driver.move(CPoint(to, r.bottom - 2));
    driver.release(CPoint(to, r.bottom - 2));
    // This is the layer-0 start frame as the engine's sample memory holds it after the drag.
    const int start = rig.engine->getSampleMemory().getParaVal(0, WaveRAM2_c::layerPara(0, WaveRAM2_c::StartFrame));
    const double want = double(to - r.left) * d->getFramesPerPixel();
    // The tolerance is one column of frames plus 2, for pixel-to-frame rounding.
    EXPECT_NEAR(start, want, d->getFramesPerPixel() + 2.0);
    // The next pass draws the marker there.
    driver.idle();
    EXPECT_NEAR(d->getStartPixel(), to - r.left, 2);
}

TEST_F(EngineWindow, AWavDroppedOnTheLoopsDisplayBecomesTheLoop) {
    const std::string loop = writeLoop(dir.file("loop.wav"), 30000, 7500);
    CDragContainer files;
    // The text file comes first and is never written. The WAV after it still becomes the loop.
    files.addItem(CDragContainer::kFile, dir.file("readme.txt"));
    files.addItem(CDragContainer::kFile, loop);
    const CRect r = WaveEditor::LoopDisplayRect;
    EXPECT_TRUE(driver.drop(files, CPoint(r.left + 50, r.top + 50)));
    const WaveSample_c* s = rig.engine->getSliceDisplayData().getSample();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->frames, 30000);
}

TEST_F(EngineWindow, AHundredOpenIdleCloseCyclesSomeClosedDuringADragOrAPlayingSlice) {
    rig.loadLoop(writeLoop(dir.file("loop.wav"), kRate, 2756));
    // The one-second loop is cut into 16 slices. Clicks from the setup are then drained.
    rig.cutLoop(16);
    rig.engine->takeClicks();
    // This height is two pixels above the selector's bottom edge, where the handles are pressed.
    const int strip = WaveEditor::SelectorPlace.y + WaveEditor::SelectorHeight - 2;
    // The window is closed so that every cycle starts with a fresh open.
    rig.editor->close();
    int played = 0;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(rig.editor->open(nullptr));
        driver.idle();
        CSliceSelector* s = rig.editor->selector;
        // Every fourth cycle grabs the handle of slice 3 + i % 8, drags it 15 pixels and closes
        // with the drag still held.
        if (i % 4 == 0) {
            const CPoint handle(WaveEditor::SelectorPlace.x + s->getFirstPixel(3 + i % 8), strip);
            driver.press(handle);
            driver.move(CPoint(handle.x + 15, handle.y));
            driver.idle();
            ASSERT_GT(s->getDragSlice(), 0) << i;
        } else if (i % 4 == 2) {
            // Two cycles later the middle of a slice is pressed 20 pixels higher, which starts an
            // audition that the close must end.
            driver.press(CPoint(WaveEditor::SelectorPlace.x + s->getSliceMidPos(i % 16), strip - 20));
            ASSERT_GE(s->getAuditionSlice(), 0) << i;
            ++played;
        }
        rig.editor->close();
    }
    // Every slice played was released when its window closed.
    const auto clicks = rig.engine->takeClicks();
    // Each audition gives two clicks: a press with velocity and a release at zero for the same
    // slice.
    ASSERT_EQ(clicks.size(), size_t(2 * played));
    for (size_t k = 0; k < clicks.size(); k += 2) {
        EXPECT_GT(clicks[k].velocity, 0);
        EXPECT_EQ(clicks[k + 1].slice, clicks[k].slice);
        EXPECT_EQ(clicks[k + 1].velocity, 0);
    }
    InstanceScope held(rig.engine.get());
    // After the interrupted drags there are still 16 slices, and each one ends before the next
    // starts.
    ASSERT_EQ(rig.sliceCount(), 16);
    for (int i = 0; i + 1 < 16; ++i)
        EXPECT_LT(rig.slice(i).end, rig.slice(i + 1).start) << i;
}

} // namespace
