// The simple controls: the on/off button stepping through its parameter's
// states (and the picture it shows for each), the bitmap slider and the
// value display dragged relatively, and the value display's own texts.
#include "editor/COnOffButtonKx.h"
#include "editor/CSliderKx.h"
#include "editor/CVarDisplay.h"
#include "editor/tests/ControlTestEngine.h"

#include <gtest/gtest.h>

namespace editortest {
namespace {

using namespace VSTGUI;

// Each case starts from a fresh rig, so the value starts at 0 and three presses walk the three
// states. The left button goes 0.5, 1.0, then wraps to 0.0. The right button wraps from 0.0 back
// to 1.0, then goes 0.5 and 0.0.
TEST(OnOffButton, ThreeStatesStepForwardWithTheLeftButtonAndBackWithTheRight) {
    struct Case {
        long button;
        std::vector<float> values;
    } cases[] = {
        {kLButton, {0.5f, 1.0f, 0.0f}},
        {kRButton, {1.0f, 0.5f, 0.0f}},
    };
    for (const Case& c : cases) {
        ControlRig rig;
        // The picture is 20 wide and 60 high: a stack of three 20-pixel pictures, one per state of
        // CtlThree.
        COnOffButtonKx* button = rig.editor->createOnOff(rig.main, CtlThree, 10, 10, rig.picture(20, 60), false);
        ASSERT_NE(button, nullptr);
        std::vector<float> seen;
        // All three presses land on the same point, so every step is taken from the state the
        // previous press left behind.
        for (size_t k = 0; k < c.values.size(); ++k) {
            EXPECT_EQ(rig.driver.press(CPoint(15, 15), c.button), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
            seen.push_back(rig.engine->value(CtlThree));
            // A click is a reset, a group edit with the right button.
            EXPECT_TRUE(button->isReset());
            EXPECT_EQ(button->isGroup(), c.button == kRButton);
            rig.driver.idle();  // the button shows the engine's new state
        }
        EXPECT_EQ(seen, c.values) << c.button;
    }
}

TEST(OnOffButton, ShowsOnePictureOfItsStackPerStateAndIgnoresClicksWithOneState) {
    ControlRig rig;
    COnOffButtonKx* button = rig.editor->createOnOff(rig.main, CtlThree, 10, 10, rig.picture(20, 60), false);
    ASSERT_NE(button, nullptr);
    // The 0.4995 case is expected to show picture 1, the same as 0.5, so a value just under a
    // state still shows that state's picture.
    struct Case {
        float value;
        int picture;
    } cases[] = {{0.0f, 0}, {0.5f, 1}, {0.4995f, 1}, {1.0f, 2}};
    for (const Case& c : cases) {
        button->setValue(CtlThree, c.value);
        // Draws are cleared before idle, so only the redraw caused by this value is looked at.
        rig.driver.clearDraws();
        rig.driver.idle();
        CPoint source(-1, -1);
        // The last bitmap drawn for the button gives the source offset. If the button drew no
        // bitmap, the offset stays at (-1, -1) and the check fails.
        for (const auto* r : rig.driver.draws().recordsOf(button))
            if (r->op.kind == CDrawContext::DrawOp::Kind::Bitmap)
                source = r->op.source;
        EXPECT_EQ(source, CPoint(0, 20 * c.picture)) << c.value;
    }
    // A parameter of a single value makes a button that takes no click.
    COnOffButtonKx* single = rig.editor->createOnOff(rig.main, CtlSingle, 50, 10, rig.picture(20, 60), false);
    ASSERT_NE(single, nullptr);
    // The press uses the driver's default button and must leave the value at 0.
    EXPECT_EQ(rig.driver.press(CPoint(55, 15)), kMouseEventNotHandled);
    EXPECT_FLOAT_EQ(rig.engine->value(CtlSingle), 0.0f);
}

// A slider or display in a plain frame, its reports recorded.
class Dragged : public ControlsOnScreen {
protected:
    void TearDown() override {
        // The base teardown runs before the two pictures made for the fixture are released.
        ControlsOnScreen::TearDown();
        handle->forget();
        back->forget();
    }

    // The handle is 16 by 12; the background is the full 200 by 100 area.
    CBitmap* handle = placePicture(16, 12);
    CBitmap* back = placePicture(200, 100);
};

TEST_F(Dragged, ABitmapSliderMovesSixThousandthsPerPixelAndATenthOfThatWithShift) {
    struct Case {
        CRect rect;
        CCoord dx, dy;
        long buttons;
        float from, to;
    } cases[] = {
        {CRect(10, 10, 190, 22), 100, 0, kLButton, 0.2f, 0.8f},
        {CRect(10, 10, 190, 22), 100, 0, kLButton | kShift, 0.2f, 0.26f},
        {CRect(10, 10, 190, 22), 0, -40, kLButton, 0.2f, 0.2f},    // across: nothing
        {CRect(10, 10, 190, 22), -100, 0, kLButton, 0.5f, 0.0f},   // clamped
        {CRect(20, 5, 36, 95), 0, -50, kLButton, 0.1f, 0.4f},      // vertical: up raises
        {CRect(20, 5, 36, 95), 0, 10, kLButton | kShift, 0.1f, 0.094f},
    };
    for (const Case& c : cases) {
        CRect area(0, 0, 200, 100), rect = c.rect;
        auto* slider = new CSliderKx(area, rect, &listener, 3, handle, back);
        add(slider);
        slider->setValue(3, c.from);
        // The drag starts at the middle of the slider's rect, so the press lands on the slider in
        // both orientations.
        const CPoint middle((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        const float got = drag(middle, CPoint(middle.x + c.dx, middle.y + c.dy), c.buttons);
        // When no movement is expected, the slider must send no report at all, so the returned
        // value is not compared.
        if (c.from == c.to)
            EXPECT_TRUE(listener.reports.empty());
        else
            EXPECT_NEAR(got, c.to, 1e-5f) << c.dx << "," << c.dy;
        // Each slider is removed before the next case, so a single slider takes the press.
        remove(slider);
    }
}

// A slider given a null background picture reports the plain control type; one given both pictures
// reports the slider type.
TEST_F(Dragged, ASliderWithoutBothPicturesKeepsThePlainType) {
    CRect area(0, 0, 200, 100), rect(10, 10, 190, 22);
    auto* without = new CSliderKx(area, rect, &listener, 3, handle, nullptr);
    add(without);
    EXPECT_EQ(without->getType(), CControlKx::TypePlain);
    auto* with = new CSliderKx(area, rect, &listener, 4, handle, back);
    add(with);
    EXPECT_EQ(with->getType(), CSliderKx::TypeSlider);
}

// Fifty pixels up adds 0.2, which is 0.004 per pixel, or 0.0004 with shift (0.5 to 0.52). 100
// pixels down gives 0.1. Going 200 pixels up would add 0.8, which is clamped to 1.0.
TEST_F(Dragged, AValueDisplayDraggedUpFiftyPixelsFromAHalfEndsAtSevenTenths) {
    ControlEngine engine;
    struct Case {
        CCoord dy;
        long buttons;
        float to;
    } cases[] = {{-50, kLButton, 0.7f}, {-50, kLButton | kShift, 0.52f}, {100, kLButton, 0.1f}, {-200, kLButton, 1.0f}};
    for (const Case& c : cases) {
        CRect rect(20, 20, 80, 34);
        auto* display = new CVarDisplay(rect, &listener, CtlCents, &engine, nullptr);
        add(display);
        display->setValue(CtlCents, 0.5f);
        EXPECT_NEAR(drag(CPoint(50, 27), CPoint(50, 27 + c.dy), c.buttons), c.to, 1e-5f) << c.dy;
        remove(display);
    }
}

// Cents shows two decimals: 0.25 is half-way between the bottom and the middle and shows -6.00.
// Level shows 0.37 as the whole number 37.
TEST(VarDisplay, ShowsTheEditorsTextOrANumberFromTheParametersRangeAndDecimals) {
    ControlEngine engine;
    RecordingListener listener;
    struct Case {
        int index;
        float value;
        const char* text;
        const char* shown;
    } cases[] = {
        {CtlVolume, 0.002f, "", "-oo"},     // 331 steps: below one step
        {CtlVolume, 0.5f, "", "-27"},       // step 165 of -301: -136 / 5
        {CtlVolume, 1.0f, "", "6"},
        {CtlCents, 0.5f, "", "0.00"},
        {CtlCents, 0.25f, "", "-6.00"},
        {CtlLevel, 0.37f, "", "37"},
        {CtlLevel, 0.37f, "37 %", "37 %"},  // the editor's text wins
    };
    for (const Case& c : cases) {
        CRect rect(0, 0, 60, 14);
        auto* display = new CVarDisplay(rect, &listener, c.index, &engine, nullptr);
        display->setValue(c.index, c.value);
        // The text is set after the value, and the shown text is read only after both calls.
        display->setText(c.index, c.text);
        EXPECT_EQ(display->shownText(), c.shown) << c.index << " at " << c.value;
        EXPECT_EQ(display->getType(), CVarDisplay::TypeVarDisplay);
        EXPECT_EQ(display->getDrawColor(), kBlackCColor);
        // The display was never added to a frame, so the test releases it itself.
        display->forget();
    }
}

} // namespace
} // namespace editortest
