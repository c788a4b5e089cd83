// The text label: what it draws (the background behind it, the display
// text in the colour its second record picks), texts and the mouse.
#include "editor/CLabelKx.h"
#include "editor/tests/EditorTestSupport.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CFontDesc.h"

#include <gtest/gtest.h>

namespace editortest {
namespace {

// Four distinct colours, so a test can tell from the recorded font colour which one the label
// drew; index 0 is the one used when no colour flag is given.
const CColor kColours[4] = {{10, 0, 0}, {0, 20, 0}, {0, 0, 30}, {40, 40, 40}};
// The label is 100 x 16 at (30, 40); the expected text area (31, 40, 130, 55) is this rectangle
// inset one pixel at the left and bottom.
const CRect kLabelRect(30, 40, 130, 56);

// Each test opens the editor headless, attaches the driver to it and makes a 400 x 300 background
// bitmap for the labels to draw behind them.
class LabelOnScreen : public testing::Test {
protected:
    void SetUp() override {
        editor.open(nullptr);
        driver.attach(&editor);
        background = new CBitmap(400, 300);
    }
    void TearDown() override {
        editor.close();
        // Releases the fixture's own reference after the editor, and with it the labels, is
        // closed.
        background->forget();
    }
    // Tag 100 is the label's text record; with a colour flag of 0 or more, record 1 gets edit
    // index 101, and its value picks the colour, so such a label has two records.
    CLabelKx* addLabel(int colourFlag, CHoriTxtAlign align = kLeftText) {
        CColor colours[4] = {kColours[0], kColours[1], kColours[2], kColours[3]};
        auto* label = new CLabelKx(kLabelRect, &listener, 100, colourFlag, background, kNormalFont, colours, align);
        if (colourFlag >= 0)
            label->setEditIdx(1, 101);
        editor.getFrame()->addView(label);
        return label;
    }
    // The records of the label's last drawing pass.
    std::vector<const RecordingDrawContext::Record_t*> drawnBy(const CLabelKx* label) {
        // Clearing first keeps only this idle pass, so an empty result means the label did not
        // redraw.
        driver.clearDraws();
        driver.idle();
        return driver.draws().recordsOf(label);
    }

    GuiTestDriver driver;
    GestureEditor editor;
    RecordingListener listener;
    CBitmap* background = nullptr;
};

TEST_F(LabelOnScreen, ItDrawsTheBackgroundBehindItThenItsTextInsetAtTheLeftAndBottom) {
    CLabelKx* label = addLabel(-1, kRightText);
    label->setText(100, "Kick 1");
    const auto records = drawnBy(label);
    ASSERT_EQ(records.size(), 2u);
    const auto& back = records[0]->op;
    EXPECT_EQ(back.kind, CDrawContext::DrawOp::Kind::Bitmap);
    EXPECT_EQ(back.bitmap, background);
    EXPECT_EQ(back.area, kLabelRect);
    // The source point equals the label's top-left because the background covers the frame from
    // (0, 0).
    EXPECT_EQ(back.source, CPoint(30, 40));  // the part of the background behind the label
    const auto& text = records[1]->op;
    EXPECT_EQ(text.kind, CDrawContext::DrawOp::Kind::Text);
    EXPECT_EQ(records[1]->text, "Kick 1");
    EXPECT_EQ(text.area, CRect(31, 40, 130, 55));
    EXPECT_EQ(text.align, kRightText);
    // Not opaque: the text is drawn over the background bitmap without filling its area.
    EXPECT_FALSE(text.opaque);
    EXPECT_EQ(text.state.fontSize, kNormalFont->getSize());
    EXPECT_EQ(text.state.fontColor, kColours[0]);
    // Drawing clears the dirty flag, so the next idle pass draws nothing until something changes.
    EXPECT_FALSE(label->isDirty());
}

TEST_F(LabelOnScreen, TheColourRecordPicksOneOfFourColours) {
    struct Case {
        int colourFlag;
        float value;
        int colour;
    };
    // The colour changes between 0.28 and 0.29, between 0.57 and 0.58, and between 0.857 and
    // 0.858.
    const Case cases[] = {
        {-1, 1.0f, 0},  // without the flag: always colour 0
        {0, 0.0f, 0},  {0, 0.28f, 0}, {0, 0.29f, 1}, {0, 0.5f, 1}, {0, 0.57f, 1},
        {0, 0.58f, 2}, {0, 0.857f, 2}, {0, 0.858f, 3}, {0, 1.0f, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flag " << c.colourFlag << " at " << c.value);
        CLabelKx* label = addLabel(c.colourFlag);
        EXPECT_EQ(label->getRecordCount(), c.colourFlag >= 0 ? 2 : 1);
        label->setText(100, "Snare");
        label->setValue(101, c.value);
        const auto records = drawnBy(label);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[1]->op.state.fontColor, kColours[c.colour]);
        // Removed after each case so that only one label sits on the shared rectangle at a time.
        editor.getFrame()->removeView(label);
    }
}

TEST_F(LabelOnScreen, ATextRedrawsItOnceAndTheSameTextAgainNotAtAll) {
    CLabelKx* label = addLabel(-1);
    // Flushes the first drawing, so the counts below reflect only the text changes.
    drawnBy(label);
    label->setText(100, "Tom");
    EXPECT_EQ(drawnBy(label).size(), 2u);
    label->setText(100, "Tom");
    EXPECT_TRUE(drawnBy(label).empty());
    label->setText(101, "Other");  // not the label's index
    EXPECT_TRUE(drawnBy(label).empty());
    EXPECT_EQ(label->getDispText(), "Tom");
    // setDrawColor replaces colour 0.
    label->setDrawColor(CColor(1, 2, 3));
    const auto records = drawnBy(label);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1]->op.state.fontColor, CColor(1, 2, 3));
}

TEST_F(LabelOnScreen, TheMouseIsOffUntilSwitchedOnThenAPressToggles) {
    CLabelKx* label = addLabel(-1);
    EXPECT_FALSE(label->getMouseEnabled());
    CPoint p(40, 45);
    // Called directly rather than through the driver; with the mouse off, the press is not handled
    // and nothing is reported.
    EXPECT_EQ(label->onMouseDown(p, kLButton), kMouseEventNotHandled);
    EXPECT_TRUE(listener.reports.empty());
    label->setMouseEnabled(true);
    // Each right press reports the opposite of the value shown: 1, then 0, then 1.
    for (float expected : {1.0f, 0.0f, 1.0f}) {
        EXPECT_EQ(driver.press(p, kRButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        ASSERT_FALSE(listener.reports.empty());
        EXPECT_EQ(listener.reports.back().value, expected);
        // The engine answers with the new value.
        label->setValue(100, expected);
    }
    // One touch is recorded for each press, flagged as a right press.
    ASSERT_EQ(listener.touches.size(), 3u);
    EXPECT_TRUE(listener.touches[0].right);
    // The type check answers true both for the label's own class and for its base class.
    EXPECT_TRUE(label->isTypeOf("CLabelKx"));
    EXPECT_TRUE(label->isTypeOf("CControlKx"));
}

} // namespace
} // namespace editortest
