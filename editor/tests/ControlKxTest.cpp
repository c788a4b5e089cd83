// The control base: value records, presses, drags, reset, step repeat,
// double clicks on the fake clock, the wheel, display texts and the edit
// gestures every press opens and closes.
#include "editor/CControlKx.h"
#include "editor/tests/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace editortest {
namespace {

// Record 0's edit index, which shows in the gesture log as "begin 7" and "end 7".
constexpr int kTag = 7;
// The slider: 100 pixels wide, so the pointer's x - 50 is its value in
// hundredths.
const CRect kSliderRect(50, 20, 150, 40);
// The 0.5 rounds to the nearest pixel, for example 0.3 gives x 50 + 30 = 80; the default y of 25
// lies inside 20 to 40.
CPoint at(float value, CCoord y = 25) { return CPoint(50 + CCoord(value * 100.0f + 0.5f), y); }

class ControlOnScreen : public testing::Test {
protected:
    // The driver feeds presses, moves, releases, idles and the fake clock to the editor's frame;
    // the slider hangs on the frame with the recording listener.
    void SetUp() override {
        editor.open(nullptr);
        driver.attach(&editor);
        control = new SliderControl(kSliderRect, &listener, kTag);
        editor.getFrame()->addView(control);
    }
    void TearDown() override { editor.close(); }

    // The gesture log is balanced and the control idle.
    void expectIdle() {
        // Not busy: no press, step repeat or held press is still running.
        EXPECT_FALSE(control->isBusy());
        // Every gesture begun has been ended.
        EXPECT_EQ(editor.opened(), editor.closed());
    }

    GuiTestDriver driver;
    GestureEditor editor;
    RecordingListener listener;
    SliderControl* control = nullptr;
};

TEST_F(ControlOnScreen, ADragSetsTheValueOfThePointerBetweenOneBeginAndOneEnd) {
    control->setValue(kTag, 0.3f);
    // The press reports the pointer's value at once, but the start value remains the engine's 0.3.
    EXPECT_EQ(driver.press(at(0.4f)), kMouseEventHandled);
    EXPECT_TRUE(control->isBusy());
    EXPECT_EQ(control->getStartValue(), 0.3f);
    driver.move(at(0.6f));
    driver.move(at(0.6f));  // no change: no report
    // x 400 would give 3.5, which is clamped to 1.
    driver.move(CPoint(400, 25));  // beyond the control: clamped
    driver.release(CPoint(400, 25));
    // One report for the press, one for the first move, and one for the clamped move.
    ASSERT_EQ(listener.reports.size(), 3u);
    EXPECT_FLOAT_EQ(listener.reports[0].value, 0.4f);
    EXPECT_FLOAT_EQ(listener.reports[1].value, 0.6f);
    EXPECT_FLOAT_EQ(listener.reports[2].value, 1.0f);
    for (const Report& r : listener.reports) {
        EXPECT_EQ(r.index, kTag);
        EXPECT_FALSE(r.group || r.reset || r.stepUp || r.stepDown);
    }
    // The whole drag is a single gesture.
    EXPECT_EQ(editor.gestures, (std::vector<std::string>{"begin 7", "end 7"}));
    ASSERT_EQ(listener.touches.size(), 1u);
    EXPECT_FALSE(listener.touches[0].right);
    // A press gives the control the focus.
    EXPECT_EQ(editor.getFrame()->getFocusView(), control);
    expectIdle();
    // A move or release without a press is not the control's.
    CPoint p = at(0.5f);
    // After the release these events are no longer the control's, so they are not handled.
    EXPECT_EQ(control->onMouseMoved(p, kLButton), kMouseEventNotHandled);
    EXPECT_EQ(control->onMouseUp(p, kLButton), kMouseEventNotHandled);
}

TEST_F(ControlOnScreen, TheRightButtonMarksAGroupEditAndShiftMakesTheDragFine) {
    control->setValue(kTag, 0.5f);
    driver.press(at(0.5f), kRButton);
    // With shift held the value moves a tenth as far as the pointer: 0.5 + 0.2 / 10 = 0.52.
    driver.move(at(0.7f), kRButton | kShift);
    driver.release(at(0.7f), kRButton);
    ASSERT_EQ(listener.reports.size(), 1u);  // the press at the value itself sends nothing
    EXPECT_NEAR(listener.reports[0].value, 0.52f, 1e-6);
    EXPECT_TRUE(listener.reports[0].group);
    EXPECT_TRUE(listener.touches.at(0).right);
    expectIdle();
}

TEST_F(ControlOnScreen, ControlClickResetsToTheDefault) {
    struct Case {
        const char* name;
        long buttons;
        float setDefault;  // below 0: the default stays 0.5
        float sent;
        bool group;
    };
    const Case cases[] = {
        {"left button", kLButton | kControl, -1.0f, 0.5f, false},
        {"right button: group update without delta", kRButton | kControl, -1.0f, 0.5f, true},
        {"another default", kLButton | kControl, 0.25f, 0.25f, false},
        {"a default beyond the range is clamped", kLButton | kControl, 3.0f, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listener.reports.clear();
        editor.gestures.clear();
        control->setValue(kTag, 0.9f);
        if (c.setDefault >= 0.0f)
            control->setDefaultValue(c.setDefault);
        EXPECT_EQ(control->getDefaultValue(), 0.0f);  // the kit's getter stays 0
        // A reset press needs no moves or release, yet it still opens and closes a gesture around
        // its single reset report.
        EXPECT_EQ(driver.press(at(0.1f), c.buttons), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        ASSERT_EQ(listener.reports.size(), 1u);
        EXPECT_FLOAT_EQ(listener.reports[0].value, c.sent);
        EXPECT_TRUE(listener.reports[0].reset);
        EXPECT_EQ(listener.reports[0].group, c.group);
        EXPECT_EQ(editor.gestures, (std::vector<std::string>{"begin 7", "end 7"}));
        expectIdle();
    }
}

TEST_F(ControlOnScreen, AltClickStepsAtOnceAndEvery200MsWhileHeldAndMovesChangeNothing) {
    struct Case {
        const char* name;
        CCoord y;  // the control spans 20..39, its middle is 30
        bool up;
    };
    // y 21 lies above the middle and steps up; y 30, the middle itself, counts as the lower half.
    const Case cases[] = {{"upper half", 21, true}, {"lower half", 30, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listener.reports.clear();
        driver.setTime(10000);
        EXPECT_EQ(driver.press(at(0.5f, c.y), kLButton | kAlt), kMouseEventHandled);
        ASSERT_EQ(listener.reports.size(), 1u);
        driver.advance(199);
        // Moves while stepping send nothing.
        driver.move(at(0.9f, c.y), kLButton | kAlt);
        EXPECT_EQ(listener.reports.size(), 1u);
        driver.advance(1);  // 200 ms
        EXPECT_EQ(listener.reports.size(), 2u);
        // Moving into the lower half does not flip the direction: the check below finds every
        // report stepping the way the press chose.
        driver.move(at(0.1f, 35), kLButton);
        driver.advance(200);  // 400 ms
        ASSERT_EQ(listener.reports.size(), 3u);
        // 10000 + 400: a report at the press, one at 200 ms and one at 400 ms.
        EXPECT_EQ(listener.reports[2].time, 10400);
        for (const Report& r : listener.reports) {
            EXPECT_EQ(r.stepUp, c.up);
            EXPECT_EQ(r.stepDown, !c.up);
        }
        EXPECT_TRUE(control->isBusy());
        driver.release(at(0.1f, 35));
        // After the release a whole second passes without any further step.
        driver.advance(1000);
        EXPECT_EQ(listener.reports.size(), 3u);
        expectIdle();
    }
}

TEST_F(ControlOnScreen, AnInvertedControlMirrorsValuesBetweenEngineAndPointer) {
    struct Case {
        bool inverted;
        float drawn;  // for an engine value of 0.2
        float sent;   // for a drag to pointer value 0.8
    };
    // Inverted, the drawn value is 1 - 0.2 = 0.8 and a drag to 0.8 sends 1 - 0.8 = 0.2.
    const Case cases[] = {{false, 0.2f, 0.8f}, {true, 0.8f, 0.2f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inverted ? "inverted" : "plain");
        listener.reports.clear();
        control->setInverted(c.inverted);
        control->setValue(kTag, 0.2f);
        EXPECT_FLOAT_EQ(control->DispValue(), c.drawn);
        driver.press(at(0.5f));
        // The gesture starts at the engine's value.
        EXPECT_FLOAT_EQ(control->getStartValue(), 0.2f);
        driver.move(at(0.8f));
        driver.release(at(0.8f));
        ASSERT_FALSE(listener.reports.empty());
        EXPECT_FLOAT_EQ(listener.reports.back().value, c.sent);
    }
}

TEST_F(ControlOnScreen, DisplayValuesGoToTheirRecordAndRedrawOnlyWhenTheyChange) {
    control->setValue(kTag, 0.4f);
    // The idle draws the pending change, so the count below starts clean.
    driver.idle();
    const int draws = control->draws;
    EXPECT_FALSE(control->isDirty());
    control->setValue(99, 0.9f);  // no record holds 99
    control->setValue(kTag, 0.4f);  // as drawn
    EXPECT_FALSE(control->isDirty());
    EXPECT_FLOAT_EQ(control->DispValue(), 0.4f);
    driver.idle();
    EXPECT_EQ(control->draws, draws);
    // 1.5 is clamped to 1 and, as a change, marks the control dirty.
    control->setValue(kTag, 1.5f);  // clamped
    EXPECT_TRUE(control->isDirty());
    EXPECT_FLOAT_EQ(control->DispValue(), 1.0f);
    control->setValue(-2.0f);  // the kit's form does not clamp
    EXPECT_FLOAT_EQ(control->DispValue(), -2.0f);
    // The kit's range and old value are not the control's.
    control->setMin(0.3f);
    control->setMax(0.7f);
    control->setOldValue(0.5f);
    EXPECT_EQ(control->getMin(), 0.0f);
    EXPECT_EQ(control->getMax(), 0.0f);
    EXPECT_EQ(control->getOldValue(), 0.0f);
}

TEST_F(ControlOnScreen, DisplayTextsGoOnlyToControlsThatShowTextAndRedrawOnce) {
    struct Case {
        const char* name;
        bool textControl, showsText;
        int index;
        bool taken;
    };
    // Text is taken by a text control or by a control that shows text, and only at record 0's
    // index.
    const Case cases[] = {
        {"a control that shows no text", false, false, kTag, false},
        {"a text control", true, false, kTag, true},
        {"a control that shows text", false, true, kTag, true},
        {"another index than record 0's", false, true, kTag + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two records; record 1 gets the next index, so the last case sends text to a record that
        // is not record 0.
        auto* shown = new SliderControl(CRect(0, 100, 80, 120), &listener, kTag, 2);
        shown->setEditIdx(1, kTag + 1);
        shown->setTextControl(c.textControl);
        shown->setShowsText(c.showsText);
        editor.getFrame()->addView(shown);
        shown->setValue(kTag, 0.5f);
        driver.idle();
        const int draws = shown->draws;
        shown->setText(c.index, "Snare");
        // The same text again must not cause a second redraw.
        shown->setText(c.index, "Snare");
        driver.idle();
        EXPECT_EQ(shown->getDispText(), c.taken ? "Snare" : "");
        EXPECT_EQ(shown->draws - draws, c.taken ? 1 : 0);
        shown->setText(c.index, "Snare");
        driver.idle();
        EXPECT_EQ(shown->draws - draws, c.taken ? 1 : 0);
        // Each case's control is taken off the frame so the next case starts alone.
        editor.getFrame()->removeView(shown);
    }
}

TEST_F(ControlOnScreen, TheWheelStepsOncePerTurnExceptOnPlainAndNoWheelTypes) {
    struct Case {
        const char* name;
        CControlKx::tControlType type;
        bool inverted, mouse;
        float distance;
        bool answer;
        int reports;
        bool up;
    };
    // Plain and no-wheel types answer true but send nothing and open no gesture; a disabled mouse
    // answers false.
    const Case cases[] = {
        {"plain type: swallowed", CControlKx::TypePlain, false, true, 1.0f, true, 0, false},
        {"type 16: swallowed", CControlKx::TypeNoWheel, false, true, 1.0f, true, 0, false},
        {"a knob, up", 2, false, true, 1.0f, true, 1, true},
        {"a knob, down", 2, false, true, -1.0f, true, 1, false},
        {"inverted: the turn is mirrored", 2, true, true, 1.0f, true, 1, false},
        {"mouse off: not taken", 2, false, false, 1.0f, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listener.reports.clear();
        editor.gestures.clear();
        control->setType(c.type);
        control->setInverted(c.inverted);
        control->setMouseEnabled(c.mouse);
        CPoint p = at(0.5f);
        EXPECT_EQ(control->onWheel(p, c.distance, 0), c.answer);
        ASSERT_EQ(int(listener.reports.size()), c.reports);
        if (c.reports == 1) {
            EXPECT_EQ(listener.reports[0].stepUp, c.up);
            EXPECT_EQ(listener.reports[0].stepDown, !c.up);
            // Each wheel step is a gesture of its own.
            EXPECT_EQ(editor.gestures, (std::vector<std::string>{"begin 7", "end 7"}));
        } else {
            EXPECT_TRUE(editor.gestures.empty());
        }
    }
}

TEST_F(ControlOnScreen, TwoRecordsChangedInOneGestureComeInRecordOrderThenNone) {
    auto* pair = new SliderControl(CRect(0, 100, 100, 120), &listener, 30, 2);
    pair->setEditIdx(1, 31);
    // The control has two records, so index 5 is not set; reading index 5 then gives the last
    // record's 31.
    pair->setEditIdx(5, 99);  // beyond the records: ignored
    // Two records make the control a multi value one.
    EXPECT_EQ(pair->getType(), CControlKx::TypeMultiValue);
    editor.getFrame()->addView(pair);
    pair->setValue(30, 0.1f);
    pair->setValue(31, 0.2f);
    CPoint p(60, 110);
    // The control spans 0 to 100, so x 60 is 0.6.
    pair->onMouseDown(p, kLButton);  // record 0 to 0.6, reported at once
    // Cleared so that only the move's reports are counted.
    listener.reports.clear();
    // Both change before the next report.
    pair->setSecond(0.9f);
    p = CPoint(70, 110);
    CPoint q = p;
    // It is passed a copy, so p stays the pointer position for the release.
    pair->onMouseMoved(q, kLButton);
    ASSERT_EQ(listener.reports.size(), 2u);
    EXPECT_EQ(listener.reports[0].index, 30);
    EXPECT_FLOAT_EQ(listener.reports[0].value, 0.7f);
    EXPECT_EQ(listener.reports[1].index, 31);
    EXPECT_FLOAT_EQ(listener.reports[1].value, 0.9f);
    int index = -1;
    float value = -1.0f;
    // Both changes were reported, so nothing is left pending.
    EXPECT_FALSE(pair->getValue(&index, &value));
    pair->onMouseUp(p, kLButton);
    EXPECT_EQ(pair->getEditIdx(5), 31);  // clamped to the last record
    EXPECT_FLOAT_EQ(pair->DispValue(7), 0.2f);
}

TEST_F(ControlOnScreen, TheTagIsRecordZerosEditIndex) {
    EXPECT_EQ(control->getTag(), kTag);
    control->setEditIdx(0, 12);
    // The tag and record 0's edit index are one value, whichever side sets it.
    EXPECT_EQ(control->getTag(), 12);
    control->setTag(40);
    EXPECT_EQ(control->getEditIdx(0), 40);
    driver.click(at(0.2f));
    EXPECT_EQ(editor.gestures, (std::vector<std::string>{"begin 40", "end 40"}));
    // A default kept for edit index 40, which the reset press then sends.
    control->setDefault(40, 0.75f);
    driver.press(at(0.2f), kLButton | kControl);
    EXPECT_FLOAT_EQ(listener.reports.back().value, 0.75f);
    EXPECT_TRUE(control->isTypeOf("CControlKx"));
    EXPECT_TRUE(control->isTypeOf("CControl"));
    EXPECT_TRUE(control->isTypeOf("CView"));
    EXPECT_FALSE(control->isTypeOf("COptionMenu"));
}

TEST_F(ControlOnScreen, TheDragModeFollowsTheEditorUnlessLocked) {
    // The control drags in circular mode until told otherwise.
    EXPECT_TRUE(control->isCircular());
    control->setCirLinMode(false);
    EXPECT_FALSE(control->isCircular());
    control->lockCirLinMode(true);
    control->setCirLinMode(true);
    // While locked, the editor's mode is ignored.
    EXPECT_FALSE(control->isCircular());
    control->lockCirLinMode(false);
    control->setCirLinMode(true);
    EXPECT_TRUE(control->isCircular());
}

TEST_F(ControlOnScreen, TracingReportsThePointerWhileEnabled) {
    driver.move(at(0.5f), 0);
    EXPECT_TRUE(listener.traced.empty());  // no control enables it by default
    // Leaving the control first, so the next move counts as entering it.
    driver.move(CPoint(300, 200), 0);
    control->setTraceEnabled(true);
    driver.move(at(0.3f), 0);  // entered
    driver.move(at(0.4f), 0);
    driver.press(at(0.4f));
    driver.release(at(0.4f));
    driver.move(CPoint(300, 200), 0);  // exited: tracing ends
    // Three points: the entry at 0.3 and two at 0.4; the move out records nothing.
    ASSERT_EQ(listener.traced.size(), 3u);
    EXPECT_EQ(listener.traced[0].where, at(0.3f));
    EXPECT_EQ(listener.traced[1].where, at(0.4f));
    EXPECT_EQ(listener.traced[2].where, at(0.4f));
}

// ---------------------------------------------------------------- double click

// The fake clock starts far from 0 and the user's double-click time is the
// default of 1000 ms.
class DoubleClick : public ControlOnScreen {
protected:
    void SetUp() override {
        ControlOnScreen::SetUp();
        driver.setTime(50000);
        // Double clicks are enabled before each test, so a plain press waits for the timer before
        // acting.
        control->setDoubleClickEnable(true);
        control->setValue(kTag, 0.5f);
    }
    // The wait equals the double-click time.
    static constexpr int64_t kWait = 1000;
};

TEST_F(DoubleClick, ASingleClickActsAsAMoveToItsPointWhenTheClickTimerFires) {
    driver.click(at(0.3f));
    EXPECT_TRUE(listener.reports.empty());
    // A waiting click does not count as busy.
    EXPECT_FALSE(control->isBusy());
    driver.advance(kWait - 1);
    EXPECT_TRUE(listener.reports.empty());
    // The click acts exactly at the double-click time and not a millisecond sooner.
    driver.advance(1);
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_FLOAT_EQ(listener.reports[0].value, 0.3f);
    EXPECT_EQ(control->doubleClicks, 0);
    EXPECT_EQ(editor.gestures, (std::vector<std::string>{"begin 7", "end 7"}));
    expectIdle();
    // The next press starts afresh.
    driver.advance(5000);
    driver.press(at(0.6f), kLButton | kControl);
    // Two gestures in all: the click's and the reset's.
    EXPECT_EQ(editor.opened(), 2);
    expectIdle();
}

TEST_F(DoubleClick, ASecondPressBeforeTheTimerIsADoubleClick) {
    struct Case {
        const char* name;
        int64_t gap;
        long secondButtons;
    };
    const Case cases[] = {
        {"the kit marks the second press", 300, kLButton},
        {"a pending click makes any second press double", 900, kRButton},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listener.reports.clear();
        editor.gestures.clear();
        // Cleared together with the logs, so each case counts only its own double click.
        control->doubleClicks = 0;
        // Far past any timer left from the previous case.
        driver.advance(5000);
        driver.click(at(0.3f));
        driver.advance(c.gap);
        EXPECT_EQ(driver.press(at(0.3f), c.secondButtons), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        driver.release(at(0.3f), c.secondButtons);
        // The second press within the wait, 300 or 900 ms with either button, counts once as a
        // double click and needs no moves or release.
        EXPECT_EQ(control->doubleClicks, 1);
        ASSERT_EQ(listener.calls > 0, true);
        driver.advance(2 * kWait);  // the first click's timer never acts
        EXPECT_EQ(control->doubleClicks, 1);
        for (const Report& r : listener.reports)
            EXPECT_NE(r.value, 0.3f);
        // Two gestures per case: the first click's and the double click's.
        EXPECT_EQ(editor.opened(), 2);
        expectIdle();
    }
}

TEST_F(DoubleClick, ADragBeforeTheTimerStartsAtThePressAndTheTimerNeverActs) {
    driver.press(at(0.3f));
    driver.advance(100);
    driver.move(at(0.45f));
    // The first move sends the press's own value before the move's value.
    ASSERT_EQ(listener.reports.size(), 2u);
    EXPECT_FLOAT_EQ(listener.reports[0].value, 0.3f);
    EXPECT_FLOAT_EQ(listener.reports[1].value, 0.45f);
    driver.release(at(0.45f));
    driver.advance(2 * kWait);
    EXPECT_EQ(listener.reports.size(), 2u);
    EXPECT_EQ(editor.gestures, (std::vector<std::string>{"begin 7", "end 7"}));
    expectIdle();
}

TEST_F(DoubleClick, APressHeldPastTheTimerActsAtOnceAndDragsOn) {
    driver.press(at(0.3f));
    driver.advance(kWait);
    ASSERT_EQ(listener.reports.size(), 1u);
    // The held press has acted at the timer and is still dragging.
    EXPECT_TRUE(control->isBusy());
    driver.move(at(0.7f));
    driver.release(at(0.7f));
    ASSERT_EQ(listener.reports.size(), 2u);
    EXPECT_FLOAT_EQ(listener.reports[1].value, 0.7f);
    // Acting at the timer and dragging after it stay one gesture.
    EXPECT_EQ(editor.gestures, (std::vector<std::string>{"begin 7", "end 7"}));
    expectIdle();
}

TEST_F(DoubleClick, ForcedMouseUpEndsAWaitingClick) {
    driver.click(at(0.3f));
    // A waiting click is dropped without reporting.
    control->forceMouseUp();
    driver.advance(2 * kWait);
    EXPECT_TRUE(listener.reports.empty());
    expectIdle();
    // A press in progress ends as a release would.
    driver.press(at(0.3f), kLButton | kAlt);
    // Stepping stops here; no further steps come after it.
    control->forceMouseUp();
    const size_t steps = listener.reports.size();
    driver.advance(1000);
    EXPECT_EQ(listener.reports.size(), steps);
    expectIdle();
}

TEST_F(DoubleClick, ModifierPressesDoNotWait) {
    control->setDefaultValue(0.2f);
    // A reset press acts at once instead of waiting for a second click.
    driver.press(at(0.3f), kLButton | kControl);
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_TRUE(listener.reports[0].reset);
    expectIdle();
}

} // namespace
} // namespace editortest
