// Knobs, film-strip and rectangle sliders and the scroll bar: the value a
// pointer position or a drag gives each of them.
#include "editor/CMIKnob.h"
#include "editor/CScrollbarKx.h"
#include "editor/CSliderRect.h"
#include "editor/tests/ControlTestEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace editortest {
namespace {

using namespace VSTGUI;

constexpr int kTag = 4;
// A 100 x 100 knob: its centre is (50, 50).
const CRect kKnobRect(0, 0, 100, 100);

// The point at a distance of 40 from the knob's centre, degrees clockwise
// from straight up.
CPoint around(double degrees) {
    const double r = degrees * std::numbers::pi / 180.0;
    return CPoint(50 + CCoord(std::lround(40.0 * std::sin(r))), 50 - CCoord(std::lround(40.0 * std::cos(r))));
}

class Knobs : public ControlsOnScreen {
protected:
    void TearDown() override {
        ControlsOnScreen::TearDown();
        strip->forget();
    }
    CMIKnob* knob(float angleRange, bool circular, const CRect& rect = kKnobRect) {
        auto* k = new CMIKnob(rect, &listener, kTag, nullptr, strip, 91, angleRange, 0.0f, true);
        k->setCirLinMode(circular);
        add(k);
        return k;
    }

    // Values only: the pictures are not drawn here.
    CBitmap* strip = placePicture(10, 10);
};

TEST_F(Knobs, ACircularKnobReadsThePointersAngleOverItsRange) {
    CMIKnob* k = knob(300.0f, true);
    struct Case {
        double degrees;
        float value;
    } cases[] = {{-150.0, 0.0f}, {0.0, 0.5f}, {150.0, 1.0f}, {-75.0, 0.25f}, {90.0, 0.8f}};
    for (const Case& c : cases) {
        k->setValue(kTag, c.value);  // shown where the pointer is: no jump
        CPoint p = around(c.degrees);
        EXPECT_NEAR(k->valueFromPointCir(p), c.value, 0.01f) << c.degrees;
    }
    // The pointer on the centre keeps the user value.
    CPoint centre(50, 50);
    EXPECT_FLOAT_EQ(k->valueFromPointCir(centre), k->UserValue());
}

TEST_F(Knobs, ACircularDragAcrossTheGapBetweenTheEndsDoesNotJump) {
    CMIKnob* k = knob(300.0f, true);
    k->setValue(kTag, 0.95f);
    driver.press(around(135.0));  // where 0.95 lies
    listener.reports.clear();
    for (double d : {160.0, 180.0, -170.0, -150.0, -140.0})
        driver.move(around(d));
    driver.release(around(-140.0));
    // Past 150 degrees the knob reads 1 (0.05 away); beyond the bottom 0,
    // more than 0.7 from the 0.95 shown: it keeps 0.95.
    ASSERT_FALSE(listener.reports.empty());
    EXPECT_FLOAT_EQ(listener.reports.front().value, 1.0f);
    EXPECT_FLOAT_EQ(last(), 0.95f);
    // An endless knob follows the pointer round.
    listener.reports.clear();
    CMIKnob* endless = knob(360.0f, true, CRect(200, 0, 300, 100));
    EXPECT_TRUE(endless->isEndless());
    endless->setValue(kTag, 0.95f);
    driver.press(CPoint(250, 90));  // straight down: (pi + 2.618) / 2 pi
    EXPECT_NEAR(last(), 0.9167f, 1e-3f);
    driver.move(CPoint(240, 90));   // a little left of the bottom: wraps below 0, read 0
    EXPECT_FLOAT_EQ(last(), 0.0f);
    driver.release(CPoint(240, 90));
}

TEST_F(Knobs, ALinearKnobMovesATenthPerTwentyFourPixelsUpAndAnEndlessOneWraps) {
    struct Case {
        float angleRange;
        float from;
        CCoord dy;
        long buttons;
        float way;
        float to;
    } cases[] = {
        {300.0f, 0.5f, -24, kLButton, 1.0f, 0.6f},
        {300.0f, 0.5f, -24, kLButton | kShift, 1.0f, 0.51f},
        {300.0f, 0.5f, 48, kLButton, 1.0f, 0.3f},
        {300.0f, 0.5f, -24, kLButton, 0.5f, 0.7f},      // half the way: twice as fast
        {300.0f, 0.5f, -24, kLButton, 5.0f, 0.55f},     // the way is limited to 2
        {300.0f, 0.98f, -12, kLButton, 1.0f, 1.0f},     // clamped
        {360.0f, 0.98f, -12, kLButton, 1.0f, 0.03f},    // wraps over the top
        {360.0f, 0.02f, 12, kLButton, 1.0f, 0.97f},     // and under the bottom
    };
    for (const Case& c : cases) {
        CMIKnob* k = knob(c.angleRange, false);
        k->setWay(c.way);
        k->setValue(kTag, c.from);
        EXPECT_NEAR(drag(CPoint(50, 50), CPoint(50, 50 + c.dy), c.buttons), c.to, 1e-5f)
            << c.angleRange << " from " << c.from << " by " << c.dy;
        remove(k);
    }
}

TEST_F(Knobs, AnInvertedKnobTurnsTheOtherWay) {
    CMIKnob* k = knob(300.0f, false);
    k->setInverted(true);
    k->setValue(kTag, 0.3f);  // shown as 0.7
    driver.press(CPoint(50, 50));
    driver.move(CPoint(50, 26));  // up a tenth of what is shown
    driver.release(CPoint(50, 26));
    EXPECT_NEAR(last(), 0.2f, 1e-5f);
}

TEST_F(Knobs, TheHorizontalFilmStripReadsItsMarginAsZeroAndAddsOnePicture) {
    struct Case {
        int margin;
        CCoord x;  // from the left edge
        float value;
    } cases[] = {
        {10, 5, 0.0f},
        {10, 10, 1.0f / 11.0f},
        {10, 60, 50.0f / 70.0f + 1.0f / 11.0f},
        {10, 75, 1.0f},     // clamped
        {80, 40, 0.0f},     // a margin as wide as the slider
        {80, 120, 0.0f},    // even dragged beyond its right edge
        {90, 100, 0.0f},    // or wider still
    };
    for (const Case& c : cases) {
        auto* slider = new AniSliderH(CRect(100, 200, 180, 211), &listener, kTag, nullptr, strip, 11);
        slider->setLeftMargin(c.margin);
        add(slider);
        EXPECT_FALSE(slider->isCircular());
        slider->setCirLinMode(true);  // locked linear
        EXPECT_FALSE(slider->isCircular());
        slider->setValue(kTag, 0.5f);
        // Pressed inside, then moved to the place (beyond the edge too).
        const float got = drag(CPoint(105, 205), CPoint(100 + c.x, 205));
        EXPECT_NEAR(got, c.value, 1e-5f) << c.margin << " at " << c.x;
        EXPECT_FALSE(std::isnan(got));
        remove(slider);
    }
}

TEST_F(Knobs, ARectangleSliderTravelsAtLeastEightyPixelsCentredOnItself) {
    struct Case {
        CRect rect;
        CPoint at;
        float value;
    } cases[] = {
        {CRect(100, 50, 172, 60), CPoint(132, 55), 0.45f},   // (32 + 4) / 80
        {CRect(100, 50, 172, 60), CPoint(96, 55), 0.0f},     // the travel's start
        {CRect(100, 50, 172, 60), CPoint(171, 55), 0.9375f},
        {CRect(100, 50, 300, 60), CPoint(150, 55), 0.25f},   // wider than 80: its own width
        {CRect(10, 100, 20, 140), CPoint(15, 100), 0.75f},   // vertical: 1 - (0 + 20) / 80
    };
    for (const Case& c : cases) {
        auto* slider = new CSliderRect(c.rect, &listener, kTag, nullptr, 1);
        add(slider);
        slider->setValue(kTag, 0.123f);
        // Pressed in the middle, then moved to the place.
        const CPoint middle((c.rect.left + c.rect.right) / 2, (c.rect.top + c.rect.bottom) / 2);
        EXPECT_NEAR(drag(middle, c.at), c.value, 1e-5f) << c.rect.left << "," << c.at.x;
        remove(slider);
    }
}

TEST_F(Knobs, ARectangleSlidersBarFollowsItsValueInMixedColour) {
    auto* slider = new CSliderRect(CRect(100, 50, 172, 60), &listener, kTag, nullptr, 2);
    add(slider);
    slider->setColours(CColor(215, 219, 219), CColor(175, 33, 31));
    EXPECT_EQ(slider->colourAt(0.5f), CColor(195, 126, 125));
    EXPECT_EQ(slider->colourAt(0.0f), CColor(215, 219, 219));
    EXPECT_EQ(slider->colourAt(1.0f), CColor(175, 33, 31));
    // L = whole part of (72 - 4) x value: from left + 2 to left + L.
    EXPECT_EQ(slider->barRect(0.5f), CRect(102, 52, 134, 58));
    EXPECT_TRUE(slider->barRect(0.01f).isEmpty());
    EXPECT_EQ(slider->barRect(0.02f), CRect(101, 52, 102, 58));  // L = 1: the two ordered
}

// A control whose pointer places are no numbers.
class NoNumberControl : public CControlKx {
public:
    using CControlKx::CControlKx;
    using CControlKx::valueFromPoint;
    float valueFromPoint(CPoint&) override { return std::nanf(""); }
};

TEST_F(Knobs, APointerPlaceThatIsNoNumberReadsZeroAndIsReportedOnce) {
    auto* control = new NoNumberControl(CRect(0, 200, 100, 220), &listener, kTag);
    add(control);
    control->setValue(kTag, 0.5f);
    // The listener reads every changed record: a value that never compares
    // equal to itself would keep it reading.
    EXPECT_FLOAT_EQ(drag(CPoint(10, 210), CPoint(20, 210)), 0.0f);
    EXPECT_EQ(listener.reports.size(), 1u);
}

class ScrollBars : public ControlsOnScreen {
protected:
    void SetUp() override {
        ControlsOnScreen::SetUp();
        // 200 wide: a track of 180 between the arrows.
        bar = new CScrollbarKx(CRect(0, 100, 200, 111), &listener, kTag, nullptr, 10, CColor(9, 9, 9));
        bar->setEditIdx(1, kTag + 1);
        add(bar);
    }

    CScrollbarKx* bar = nullptr;
};

TEST_F(ScrollBars, APressInTheTrackCentresTheThumbAndAFullViewReadsZero) {
    struct Case {
        float visible;
        CCoord x;
        float value;
    } cases[] = {
        {0.5f, 100, 0.5f},                 // thumb 90, free 90: centre at 100 is position 45
        {0.5f, 70, 15.0f / 90.0f},
        {0.5f, 15, 0.0f},                  // clamped at the start
        {0.0f, 94, 80.0f / 172.0f},        // the thumb is at least 8 long
        {1.0f, 100, 0.0f},                 // no room to move
    };
    for (const Case& c : cases) {
        bar->setValue(kTag + 1, c.visible);
        bar->setValue(kTag, 0.3f);
        EXPECT_NEAR(click(CPoint(c.x, 105)), c.value, 1e-5f) << c.visible << " at " << c.x;
    }
    EXPECT_EQ(bar->thumbFor(0.0f), CScrollbarKx::MinThumb);
    EXPECT_EQ(bar->thumbFor(1.0f), bar->track());
}

TEST_F(ScrollBars, TheArrowAreasMoveTheThumbOneStepAfterAPause) {
    bar->setValue(kTag + 1, 0.5f);  // free 90
    bar->setValue(kTag, 0.5f);      // position 45
    EXPECT_NEAR(click(CPoint(3, 105)), 44.0f / 90.0f, 1e-5f);
    EXPECT_NEAR(click(CPoint(195, 105)), 46.0f / 90.0f, 1e-5f);
    EXPECT_EQ(bar->thumbRect(0.5f, 0.5f), CRect(55, 100, 145, 110));
}

} // namespace
} // namespace editortest
