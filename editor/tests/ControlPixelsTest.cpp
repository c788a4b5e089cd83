// The controls as pixels, painted headless with the Cairo context a window
// uses, then only what became dirty painted again, as an idle does. Checked
// by properties: a knob shows exactly the picture of its value, a slider's
// handle stands where its value puts it, a rectangle slider's bar has the
// mixed colour, a value change repaints pixels only inside its control, and
// a command button's lit look goes after 750 ms.
#include "editor/CMIKnob.h"
#include "editor/CModDepthDisp.h"
#include "editor/COnOffBar.h"
#include "editor/COnOffButtonKx.h"
#include "editor/CPlusMinusDisplay.h"
#include "editor/CRadioButtonKx.h"
#include "editor/CScrollbarKx.h"
#include "editor/CSliderKx.h"
#include "editor/CSliderRect.h"
#include "editor/CTouchAreaKx.h"
#include "editor/CVarDisplay.h"
#include "editor/tests/ControlTestEngine.h"
#include "editor/tests/PaintTestSupport.h"
#include "platform/gui/CFontDesc.h"

#include <gtest/gtest.h>

#include <functional>

namespace editortest {
namespace {

constexpr CCoord kWidth = 400, kHeight = 240;
const CColor kBack(60, 64, 70);
constexpr int kTag = 3;
constexpr int kKnobSide = 20;
// Picture k of the strip has blue k, so the 91 pictures use blue 0 to 90 and each stays inside one
// byte.
constexpr int kKnobPictures = 91;

// A film strip whose picture k has pixel (x, y) of colour (8x, 8y, k).
CBitmap* knobStrip() {
    // The pictures are stacked top to bottom, picture after picture. Red 8x and green 8y reach at
    // most 152, so each pixel inside a picture has its own colour and a shifted copy shows up as a
    // wrong pixel.
    std::vector<uint32_t> pixels;
    for (int k = 0; k < kKnobPictures; ++k)
        for (int y = 0; y < kKnobSide; ++y)
            for (int x = 0; x < kKnobSide; ++x)
                pixels.push_back(CBitmap::pixelOf(CColor((unsigned char)(8 * x), (unsigned char)(8 * y), (unsigned char)k)));
    return new CBitmap(kKnobSide, kKnobSide * kKnobPictures, std::move(pixels));
}

// A plain picture of one colour, stacked `looks` times with the colour's
// blue channel raised by 40 for each look below the first.
CBitmap* looks(int w, int h, int count, CColor colour) {
    // With count 2 and blue 30, the looks have blue 30 and 70. The callers keep blue plus 40 times
    // the last look below 256, so the unsigned char cast does not wrap.
    std::vector<uint32_t> pixels;
    for (int k = 0; k < count; ++k) {
        CColor c = colour;
        c.blue = (unsigned char)(colour.blue + 40 * k);
        pixels.insert(pixels.end(), size_t(w) * size_t(h), CBitmap::pixelOf(c));
    }
    return new CBitmap(w, h * count, std::move(pixels));
}

class Pixels : public PaintedFrame {
protected:
    Pixels() : PaintedFrame(kWidth, kHeight, kBack) {}
    // The driver is attached only after the base SetUp has run.
    void SetUp() override {
        PaintedFrame::SetUp();
        driver.attach(frame);
    }
    void TearDown() override {
        // Held pictures are forgotten only once the base TearDown has run.
        PaintedFrame::TearDown();
        for (CBitmap* b : held)
            b->forget();
    }
    // Records the picture for TearDown and returns it, so it can be passed straight into a
    // control's constructor.
    CBitmap* hold(CBitmap* b) {
        held.push_back(b);
        return b;
    }

    GuiTestDriver driver;
    RecordingListener listener;
    std::vector<CBitmap*> held;
};

TEST_F(Pixels, AnOpaqueKnobShowsExactlyThePictureOfItsValue) {
    const CRect place(30, 40, 30 + kKnobSide, 40 + kKnobSide);
    auto* knob = new CMIKnob(place, &listener, kTag, nullptr, hold(knobStrip()), kKnobPictures, 330.0f, 0.0f, true);
    section->addView(knob);
    struct Case {
        float value;
        int picture;
    } cases[] = {{0.0f, 0}, {0.5f, 45}, {1.0f, 90}, {0.01f, 0}, {0.012f, 1}};
    paintAll();
    for (const Case& c : cases) {
        knob->setValue(kTag, c.value);
        paintDirty();
        const std::vector<uint32_t> p = pixels();
        int wrong = 0;
        // Every pixel of the knob must equal the strip's pixel for the expected picture. A wrong
        // picture differs in blue, and a misplaced one differs in red or green.
        for (int y = 0; y < kKnobSide; ++y)
            for (int x = 0; x < kKnobSide; ++x)
                wrong += at(p, place.left + x, place.top + y) !=
                         rgb(CColor((unsigned char)(8 * x), (unsigned char)(8 * y), (unsigned char)c.picture));
        EXPECT_EQ(wrong, 0) << c.value;
    }
}

TEST_F(Pixels, ASliderHandleStandsWhereItsValuePutsIt) {
    const CColor handleColour(250, 200, 0);
    CBitmap* handle = hold(looks(16, 12, 1, handleColour));
    // The horizontal rectangle is 114 wide, so a 16-wide handle has 98 pixels of travel. The
    // vertical one is 62 high, so a 12-high handle has 50, counted from the bottom: 0.5 puts its
    // top at 82 - 12 - 25 = 45.
    struct Case {
        CRect rect;
        float value;
        CPoint corner;  // the handle's top-left pixel
    } cases[] = {
        {CRect(20, 100, 134, 112), 0.0f, CPoint(20, 100)},
        {CRect(20, 100, 134, 112), 0.5f, CPoint(20 + 49, 100)},     // (114 - 16) x 0.5
        {CRect(20, 100, 134, 112), 0.33f, CPoint(20 + 32, 100)},    // whole part of 32.34
        {CRect(20, 100, 134, 112), 1.0f, CPoint(20 + 98, 100)},
        {CRect(200, 20, 216, 82), 0.0f, CPoint(200, 82 - 12)},      // vertical: from the bottom
        {CRect(200, 20, 216, 82), 0.5f, CPoint(200, 82 - 12 - 25)},
        {CRect(200, 20, 216, 82), 1.0f, CPoint(200, 20)},
    };
    for (const Case& c : cases) {
        CRect area = c.rect, rect = c.rect;
        auto* slider = new CSliderKx(area, rect, &listener, kTag, handle, background);
        section->addView(slider);
        slider->setValue(kTag, c.value);
        paintAll();
        const std::vector<uint32_t> p = pixels();
        // Gathers the bounding box of all handle-coloured pixels. Comparing it to the full 16 × 12
        // box at the corner catches a shifted, clipped or doubled handle.
        CRect found;
        for (int y = c.rect.top; y < c.rect.bottom; ++y)
            for (int x = c.rect.left; x < c.rect.right; ++x)
                if (at(p, x, y) == rgb(handleColour))
                    found.unite(CRect(x, y, x + 1, y + 1));
        EXPECT_EQ(found, CRect::at(c.corner, 16, 12)) << c.rect.left << " at " << c.value;
        // Each case adds its slider at the same place in one frame, so the slider is removed
        // before the next case paints.
        section->removeView(slider);
    }
}

TEST_F(Pixels, ARectangleSliderFillsItsBarWithTheMixedColour) {
    auto* slider = new CSliderRect(CRect(50, 150, 122, 160), &listener, kTag, background, 1);
    slider->setColours(CColor(215, 219, 219), CColor(175, 33, 31));
    section->addView(slider);
    slider->setValue(kTag, 0.5f);
    // At value 0.5 the expected fill is the midpoint of the two colours in each channel:
    // (215+175)/2 = 195, (219+33)/2 = 126, (219+31)/2 = 125.
    paintAll();
    const std::vector<uint32_t> p = pixels();
    // L = 35: the bar from x 51 to 85, rows 151 to 158.
    EXPECT_EQ(at(p, 51, 151), rgb(CColor(195, 126, 125)));
    EXPECT_EQ(at(p, 84, 158), rgb(CColor(195, 126, 125)));
    // Column 85 lies past the bar. Column 50 and row 159 are the control's own edge pixels, which
    // stay background.
    EXPECT_EQ(at(p, 85, 155), rgb(kBack));
    EXPECT_EQ(at(p, 50, 155), rgb(kBack));
    EXPECT_EQ(at(p, 60, 159), rgb(kBack));
}

TEST_F(Pixels, AValueChangeRepaintsPixelsOnlyInsideItsControl) {
    ControlEngine engine;
    CBitmap* strip = hold(knobStrip());
    CBitmap* handle = hold(looks(16, 12, 1, CColor(250, 200, 0)));
    CBitmap* two = hold(looks(24, 12, 2, CColor(200, 30, 30)));
    CBitmap* cells = hold(looks(80, 14, 2, CColor(30, 200, 30)));
    CBitmap* step = hold(looks(10, 12, 2, CColor(30, 30, 200)));
    struct Case {
        const char* name;
        CControlKx* control;
        std::function<void(CControlKx*)> change;
    };
    // Builds a change that sets one index of the control to a fixed value, so most cases share one
    // form.
    auto set = [](int index, float v) { return [index, v](CControlKx* c) { c->setValue(index, v); }; };
    // The value display uses varRect and not kTag, because it follows the engine's CtlCents entry.
    CRect area(10, 10, 124, 22), sliderRect(10, 10, 124, 22), varRect(300, 10, 380, 30), onOffRect(10, 40, 34, 52);
    auto* depth = new CModDepthDisp(CRect(10, 190, 70, 204), &listener, kTag, nullptr, background);
    depth->setFont(kNormalFontBig);
    auto* varDisplay = new CVarDisplay(varRect, &listener, CtlCents, &engine, background);
    Case cases[] = {
        {"knob", new CMIKnob(CRect(150, 10, 170, 30), &listener, kTag, nullptr, strip, kKnobPictures, 330.0f, 0.0f, true),
         set(kTag, 0.7f)},
        {"slider", new CSliderKx(area, sliderRect, &listener, kTag, handle, background), set(kTag, 0.7f)},
        {"rectangle slider", new CSliderRect(CRect(200, 10, 272, 20), &listener, kTag, background, 1),
         set(kTag, 0.7f)},
        {"on/off", new COnOffButtonKx(onOffRect, &listener, kTag, two, 2), set(kTag, 1.0f)},
        {"radio", new CRadioButtonKx(CRect(60, 40, 140, 54), &listener, kTag, 4, 1, false, cells),
         set(kTag, 2.0f / 3.0f)},
        {"value display", varDisplay, set(CtlCents, 0.9f)},
        {"depth", depth, set(kTag, 0.9f)},
        {"scroll bar", new CScrollbarKx(CRect(10, 80, 210, 91), &listener, kTag, background, 10, CColor(9, 9, 9)),
         set(kTag, 0.8f)},
        {"step bar", new COnOffBar(CRect(10, 110, 170, 122), &listener, kTag, step, step, 16),
         [](CControlKx* c) { c->setText(kTag, "1111000011110000"); }},
        {"plus/minus", new CPlusMinusDisplay(CRect(200, 110, 260, 124), &listener, kTag, CRect(212, 110, 248, 124),
                                             CRect(249, 110, 260, 124), CRect(200, 110, 211, 124), background,
                                             kNormalFontBig, kWhiteCColor, nullptr, nullptr),
         [](CControlKx* c) { c->setText(kTag, "77"); }},
        {"command button", new CTouchAreaKx(CRect(300, 110, 324, 122), &listener, kTag, nullptr, 1, 0, 0, false, two, 0),
         [this](CControlKx*) { driver.press(CPoint(305, 115)); }},
    };
    // Every control starts from the same value and step text, so each change below moves away from
    // a known state.
    for (Case& c : cases) {
        c.control->setValue(kTag, 0.2f);
        c.control->setText(kTag, "0000111100001111");
        section->addView(c.control);
    }
    // Index 7 must stay the scroll bar; reordering the cases breaks this cast. Its second edit
    // index, kTag + 1, gets a start value of its own.
    static_cast<CScrollbarKx*>(cases[7].control)->setEditIdx(1, kTag + 1);
    cases[7].control->setValue(kTag + 1, 0.3f);
    // The value display follows CtlCents, so its start value is set on that index and not on kTag.
    varDisplay->setValue(CtlCents, 0.2f);
    paintAll();
    for (Case& c : cases) {
        // The snapshot is taken again for each case, so only that case's change is measured and
        // not the ones before it.
        const std::vector<uint32_t> before = pixels();
        c.change(c.control);
        paintDirty();
        const CRect where = changed(before, pixels());
        EXPECT_FALSE(where.isEmpty()) << c.name;
        // Clipping the changed box to the control's rectangle must leave it as it was, which means
        // every changed pixel lies inside the control.
        EXPECT_EQ(CRect(where).bound(c.control->getViewSize()), where) << c.name;
    }
}

TEST_F(Pixels, ACommandButtonsLitLookGoesAfter750Ms) {
    CBitmap* two = hold(looks(24, 12, 2, CColor(200, 30, 30)));
    auto* button = new CTouchAreaKx(CRect(40, 40, 64, 52), &listener, kTag, nullptr, 1, 0, 0, false, two, 0);
    section->addView(button);
    paintAll();
    const std::vector<uint32_t> unlit = pixels();
    // Unlit, the button shows look 0 (blue 30). After the press it shows look 1, where blue is 30
    // + 40 = 70.
    EXPECT_EQ(at(unlit, 50, 45), rgb(CColor(200, 30, 30)));
    driver.press(CPoint(50, 45));
    paintDirty();
    EXPECT_EQ(at(pixels(), 50, 45), rgb(CColor(200, 30, 70)));
    // At 749 ms the lit look must still show, and one more millisecond must bring back the whole
    // unlit picture, not just this one pixel.
    driver.advance(749);
    paintDirty();
    EXPECT_EQ(at(pixels(), 50, 45), rgb(CColor(200, 30, 70)));
    driver.advance(1);
    paintDirty();
    EXPECT_EQ(pixels(), unlit);
}

} // namespace
} // namespace editortest
