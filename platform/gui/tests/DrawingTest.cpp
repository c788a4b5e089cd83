// Drawing: idle draws the dirty views only, each clipped to its rectangle in
// device coordinates; transparent views get the background behind them; the
// recording context keeps every call with its state and the pixels it may
// change.
#include "platform/gui/CBitmap.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/RecordingDrawContext.h"
#include "platform/gui/tests/GuiProbes.h"
#include "platform/gui/testing/GuiTestDriver.h"

#include <gtest/gtest.h>

namespace guitest {
namespace {

using Kind = CDrawContext::DrawOp::Kind;

class Drawing : public testing::Test {
protected:
    void SetUp() override {
        frame = new CFrame(CRect(0, 0, 400, 300), nullptr, nullptr);
        driver.attach(frame);
    }
    void TearDown() override { frame->forget(); }

    GuiTestDriver driver;
    CFrame* frame = nullptr;
};

TEST_F(Drawing, TwoDirtyViewsOfFiftyAreDrawnAloneThenNothing) {
    std::vector<ProbeView*> views;
    auto* section = new CViewContainer(CRect(0, 0, 400, 300));
    frame->addView(section);
    for (int i = 0; i < 50; ++i) {
        views.push_back(new ProbeView(CRect::at(CPoint(8 * (i % 10) * 5, 60 * (i / 10)), 30, 30)));
        section->addView(views.back());
    }
    driver.idle();  // the first idle draws everything
    EXPECT_EQ(views[0]->draws, 1);
    EXPECT_EQ(driver.lastPass(), std::vector<CRect>{CRect(0, 0, 400, 300)});

    driver.clearDraws();
    views[7]->invalid();
    views[42]->invalid();
    driver.idle();
    EXPECT_EQ(driver.viewsDrawn(), (std::vector<const CView*>{views[7], views[42]}));
    EXPECT_EQ(driver.lastPass(), (std::vector<CRect>{views[7]->getViewSize(), views[42]->getViewSize()}));
    EXPECT_FALSE(views[7]->isDirty());

    driver.clearDraws();
    driver.idle();
    EXPECT_TRUE(driver.draws().records().empty());
    EXPECT_TRUE(driver.lastPass().empty());
    for (size_t i = 0; i < views.size(); ++i)
        EXPECT_EQ(views[i]->draws, i == 7 || i == 42 ? 2 : 1) << i;
}

TEST_F(Drawing, AViewDrawsInDeviceCoordinatesClippedToItsRectangleAndItsContainers) {
    auto* outer = new CViewContainer(CRect(100, 50, 300, 250));
    auto* inner = new CViewContainer(CRect(20, 30, 120, 130));
    // Reaches out of inner at its right edge.
    auto* v = new ProbeView(CRect(80, 10, 140, 40));
    frame->addView(outer);
    outer->addView(inner);
    inner->addView(v);
    driver.idle();
    driver.clearDraws();
    v->invalid();
    driver.idle();
    const auto records = driver.draws().recordsOf(v);
    ASSERT_EQ(records.size(), 1u);
    const auto& op = records[0]->op;
    EXPECT_EQ(op.kind, Kind::Rect);
    EXPECT_EQ(op.style, kDrawFilled);
    EXPECT_EQ(op.area, CRect(200, 90, 260, 120));     // 100 + 20 + 80, ...
    EXPECT_EQ(op.clip, CRect(200, 90, 220, 120));     // inner ends at 100 + 120
    EXPECT_EQ(op.clipped, CRect(200, 90, 220, 120));
    EXPECT_EQ(op.state.fillColor, v->colour);
}

// Draws what the test tells it to, at draw time.
class ScriptedView : public CView {
public:
    explicit ScriptedView(const CRect& r) : CView(r) {}
    std::function<void(CDrawContext*)> script;
    void draw(CDrawContext* context) override {
        if (script)
            script(context);
        setDirty(false);
    }
};

TEST_F(Drawing, AViewCanNarrowItsClipButNeverWidenIt) {
    auto* v = new ScriptedView(CRect(10, 10, 60, 60));
    frame->addView(v);
    v->script = [](CDrawContext* c) {
        c->setClipRect(CRect(0, 0, 400, 300));  // wider than the view: cut
        c->fillRect(CRect(0, 0, 100, 100));
        c->setClipRect(CRect(20, 20, 30, 30));
        c->fillRect(CRect(0, 0, 100, 100));
        CRect clip;
        EXPECT_EQ(c->getClipRect(clip), CRect(20, 20, 30, 30));
        c->resetClipRect();
        c->fillRect(CRect(0, 0, 100, 100));
    };
    driver.idle();
    const auto records = driver.draws().recordsOf(v);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]->op.clipped, CRect(10, 10, 60, 60));
    EXPECT_EQ(records[1]->op.clipped, CRect(20, 20, 30, 30));
    EXPECT_EQ(records[2]->op.clipped, CRect(10, 10, 60, 60));
}

TEST_F(Drawing, ATransparentDirtyViewGetsTheContainersBackgroundBehindIt) {
    std::vector<uint32_t> pixels(200 * 100, CBitmap::pixelOf(CColor(1, 2, 3)));
    auto* picture = new CBitmap(200, 100, pixels);
    auto* section = new CViewContainer(CRect(50, 40, 250, 140), nullptr, picture);
    picture->forget();  // the section holds it
    auto* v = new ProbeView(CRect(30, 20, 70, 50));
    v->setTransparency(true);
    frame->addView(section);
    section->addView(v);
    driver.idle();
    driver.clearDraws();
    v->invalid();
    driver.idle();
    const auto& records = driver.draws().records();
    ASSERT_EQ(records.size(), 2u);
    // First the section's picture, from the view's place in it...
    EXPECT_EQ(records[0].op.view, section);
    EXPECT_EQ(records[0].op.kind, Kind::Bitmap);
    EXPECT_EQ(records[0].op.bitmap, picture);
    EXPECT_EQ(records[0].op.area, CRect(80, 60, 120, 90));
    EXPECT_EQ(records[0].op.source, CPoint(30, 20));
    // ...then the view.
    EXPECT_EQ(records[1].op.view, v);
    EXPECT_EQ(driver.lastPass(), std::vector<CRect>{CRect(80, 60, 120, 90)});
}

// A view drawn before in the same pass leaves its clip in the context: the
// background behind the next transparent view still covers all of it (a list
// row emptied after the scroll bar redrew kept its old text).
TEST_F(Drawing, ATransparentViewAfterAnotherGetsTheBackgroundOverItsWholeRectangle) {
    std::vector<uint32_t> pixels(200 * 100, CBitmap::pixelOf(CColor(1, 2, 3)));
    auto* picture = new CBitmap(200, 100, pixels);
    auto* section = new CViewContainer(CRect(50, 40, 250, 140), nullptr, picture);
    picture->forget();  // the section holds it
    auto* opaque = new ProbeView(CRect(150, 0, 160, 100));
    auto* emptied = new ProbeView(CRect(10, 30, 140, 43));
    emptied->setTransparency(true);
    frame->addView(section);
    section->addView(opaque);
    section->addView(emptied);
    driver.idle();
    driver.clearDraws();
    opaque->invalid();
    emptied->invalid();
    driver.idle();
    std::vector<CRect> behind;
    for (const auto* r : driver.draws().recordsOf(section))
        if (r->op.kind == Kind::Bitmap && r->op.bitmap == picture)
            behind.push_back(r->op.clipped);
    EXPECT_EQ(behind, std::vector<CRect>{CRect(60, 70, 190, 83)});
}

TEST_F(Drawing, RemovingAViewRedrawsItsContainer) {
    auto* section = new CViewContainer(CRect(0, 0, 200, 200));
    section->setBackgroundColor(CColor(9, 9, 9));
    auto* v = new ProbeView(CRect(10, 10, 20, 20));
    frame->addView(section);
    section->addView(v);
    driver.idle();
    driver.clearDraws();
    section->removeView(v);
    driver.idle();
    ASSERT_FALSE(driver.draws().records().empty());
    EXPECT_EQ(driver.draws().records()[0].op.view, section);
    EXPECT_EQ(driver.draws().records()[0].op.state.fillColor, CColor(9, 9, 9));
    EXPECT_EQ(driver.lastPass(), std::vector<CRect>{CRect(0, 0, 200, 200)});
}

TEST_F(Drawing, ANewSizeRedrawsEverythingAtThatSize) {
    auto* v = new ProbeView(CRect(10, 10, 20, 20));
    frame->addView(v);
    driver.idle();
    driver.clearDraws();
    frame->setSize(500, 320);
    driver.idle();
    EXPECT_EQ(driver.lastPass(), std::vector<CRect>{CRect(0, 0, 500, 320)});
    EXPECT_EQ(driver.draws().getWidth(), 500);
    EXPECT_EQ(frame->getMouseableArea(), CRect(0, 0, 500, 320));
    EXPECT_EQ(v->draws, 2);
}

TEST(RecordingContext, EveryCallKeepsItsStateAndThePixelsItMayChange) {
    RecordingDrawContext c(100, 80);
    c.setOffset(CPoint(10, 5));
    c.setFrameColor(CColor(1, 2, 3));
    c.setLineWidth(3);
    c.setLineStyle(kLineOnOffDash);
    c.drawLine(CPoint(0, 0), CPoint(20, 0));
    c.moveTo(CPoint(5, 5));
    c.lineTo(CPoint(5, 15));
    c.drawPoint(CPoint(2, 3), CColor(7, 7, 7));
    c.drawRect(CRect(30, 30, 20, 20), kDrawFilledAndStroked);  // given the wrong way round
    c.drawRect(CRect(85, 70, 120, 100));  // reaches past the surface

    const auto& r = c.records();
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].op.kind, Kind::Line);
    EXPECT_EQ(r[0].op.from, CPoint(10, 5));
    EXPECT_EQ(r[0].op.to, CPoint(30, 5));
    EXPECT_EQ(r[0].op.area, CRect(9, 4, 32, 7));  // one pixel of reach either side at width 3
    EXPECT_EQ(r[0].op.state.lineWidth, 3);
    EXPECT_EQ(r[0].op.state.lineStyle, kLineOnOffDash);
    EXPECT_EQ(r[0].op.state.frameColor, CColor(1, 2, 3));
    EXPECT_EQ(r[1].op.from, CPoint(15, 10));
    EXPECT_EQ(r[1].op.to, CPoint(15, 20));
    EXPECT_EQ(r[2].op.kind, Kind::Point);
    EXPECT_EQ(r[2].op.area, CRect(12, 8, 13, 9));
    EXPECT_EQ(r[2].op.colour, CColor(7, 7, 7));
    EXPECT_EQ(r[3].op.area, CRect(30, 25, 40, 35));
    EXPECT_EQ(r[3].op.style, kDrawFilledAndStroked);
    EXPECT_EQ(r[4].op.clipped, CRect(95, 75, 100, 80));
    EXPECT_EQ(r[4].op.clip, CRect(0, 0, 100, 80));
}

TEST(RecordingContext, TextKeepsItsRectangleAlignmentAndFont) {
    RecordingDrawContext c(200, 100);
    c.setFontColor(CColor(200, 100, 0));
    c.setFont(kNormalFontVerySmall, 11, kBoldFace);
    EXPECT_EQ(c.getFontSize(), 11);
    CFontDesc* before = c.getFont();
    c.drawString("Kick", CRect(10, 10, 90, 30), false, kRightText);
    c.drawString("", CRect(0, 0, 10, 10));  // nothing to draw
    c.drawString("", CRect(0, 0, 10, 10), true);  // an opaque box still fills
    c.drawString(nullptr, CRect(0, 0, 10, 10), true);
    c.setFont(before);  // back to the font's own size and face
    EXPECT_EQ(c.getFontSize(), 9);
    EXPECT_EQ(c.getFontStyle(), kNormalFace);

    const auto& r = c.records();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].op.kind, Kind::Text);
    EXPECT_EQ(r[0].text, "Kick");
    EXPECT_EQ(r[0].op.align, kRightText);
    EXPECT_FALSE(r[0].op.opaque);
    EXPECT_EQ(r[0].op.area, CRect(10, 10, 90, 30));
    EXPECT_EQ(r[0].fontName, "DejaVu Sans");
    EXPECT_EQ(r[0].op.state.fontSize, 11);
    EXPECT_EQ(r[0].op.state.fontStyle, kBoldFace);
    EXPECT_EQ(r[0].op.state.fontColor, CColor(200, 100, 0));
    EXPECT_TRUE(r[1].op.opaque);

    // Six tenths of the size per character, rounded: "Kick" at 10 is 24.
    c.setFont(kNormalFont, 10);
    EXPECT_EQ(c.getStringWidth("Kick"), 24);
    EXPECT_EQ(c.getStringWidth("\xc3\xa9t\xc3\xa9"), 18);  // three characters
    EXPECT_EQ(c.getStringWidth(""), 0);
}

// A text wider than its rectangle is drawn fitted and keeps its alignment;
// with fitting off, or when even the fitted text is too wide, it starts at
// the left edge whatever its alignment (the cut falls at its end). A text
// that fits is drawn as it is.
TEST(RecordingContext, AWideTextIsFittedOrElseStartsAtItsLeftEdge) {
    RecordingDrawContext c(200, 100);
    c.setFont(kNormalFont, 10);  // six pixels a character, 5.4 in the narrow face
    struct Case {
        const char* text;
        int width;
        bool fitting;
        CHoriTxtAlign align, drawnAlign;
        const char* drawn;
        int size;
        bool narrow;
    } cases[] = {
        {"Kick", 52, true, kCenterText, kCenterText, "Kick", 10, false},
        {"Kick", 52, true, kRightText, kRightText, "Kick", 10, false},
        {"Snare 1", 52, false, kCenterText, kCenterText, "Snare 1", 10, false},
        {"Acoustic Kick", 52, true, kCenterText, kCenterText, "Acoustic\xE2\x80\xA6", 10, true},
        {"Acoustic Kick", 52, true, kRightText, kRightText, "Acoustic\xE2\x80\xA6", 10, true},
        {"Acoustic Kick", 52, false, kCenterText, kLeftText, "Acoustic Kick", 10, false},
        {"Acoustic Kick", 52, false, kRightText, kLeftText, "Acoustic Kick", 10, false},
        {"Acoustic Kick", 52, false, kLeftText, kLeftText, "Acoustic Kick", 10, false},
        // Too wide as a number even at the smallest size: cut at its end.
        {"123456789", 30, true, kCenterText, kLeftText, "123456789", 8, true},
    };
    for (const Case& k : cases) {
        c.setTextFitting(k.fitting);
        c.drawString(k.text, CRect(0, 0, k.width, 12), false, k.align);
    }
    const auto& r = c.records();
    ASSERT_EQ(r.size(), std::size(cases));
    for (size_t i = 0; i < r.size(); ++i) {
        SCOPED_TRACE(cases[i].text);
        EXPECT_EQ(r[i].op.align, cases[i].drawnAlign) << i;
        EXPECT_EQ(r[i].text, cases[i].drawn) << i;
        EXPECT_EQ(r[i].op.state.fontSize, cases[i].size) << i;
        EXPECT_EQ(r[i].op.state.narrow, cases[i].narrow) << i;
    }
    // The context's own state is left as it was set.
    EXPECT_EQ(c.getFontSize(), 10);
    EXPECT_FALSE(c.getState().narrow);
}

TEST(RecordingContext, ABitmapCoversItsRectangleAsFarAsThePictureReaches) {
    // A strip of three 20 x 20 pictures.
    auto* strip = new CBitmap(20, 60);
    RecordingDrawContext c(100, 100);
    strip->draw(&c, CRect(10, 10, 30, 30), CPoint(0, 40));  // the third picture
    strip->drawTransparent(&c, CRect(10, 10, 30, 30), CPoint(0, 50));  // half of it
    strip->drawAlphaBlend(&c, CRect(10, 10, 60, 30), CPoint(0, 0), 64);  // wider than the picture
    auto* empty = new CBitmap(-1);
    empty->draw(&c, CRect(0, 0, 10, 10));  // 0 x 0: nothing
    const auto& r = c.records();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].op.kind, Kind::Bitmap);
    EXPECT_EQ(r[0].op.area, CRect(10, 10, 30, 30));
    EXPECT_EQ(r[0].op.source, CPoint(0, 40));
    EXPECT_EQ(r[0].op.blend, CDrawContext::BitmapBlend::Copy);
    EXPECT_EQ(r[1].op.area, CRect(10, 10, 30, 20));
    EXPECT_EQ(r[1].op.pictureOrigin, CPoint(10, -40));
    EXPECT_EQ(r[1].op.blend, CDrawContext::BitmapBlend::Alpha);
    EXPECT_EQ(r[2].op.area, CRect(10, 10, 30, 30));
    EXPECT_EQ(r[2].op.alpha, 64);
    strip->forget();
    empty->forget();
}

} // namespace
} // namespace guitest
