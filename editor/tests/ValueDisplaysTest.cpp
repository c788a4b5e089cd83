// Value displays, radio groups, the step bar and the command and file
// buttons, on the fake clock: steps of the plus/minus display and its
// pressed look, the depth display's accelerated drag, texts and double
// click, the cell a radio group reads and shows, the text a step bar
// sends, when a command button queues its command, and what a file panel's
// answer does.
#include "base/ScriptedResponder_c.h"
#include "editor/CFileDialog4Kx.h"
#include "editor/CModDepthDisp.h"
#include "editor/COnOffBar.h"
#include "editor/CPlusMinusDisplay.h"
#include "editor/CRadioButtonKx.h"
#include "editor/CTouchAreaKx.h"
#include "editor/tests/ControlTestEngine.h"

#include <gtest/gtest.h>

namespace editortest {
namespace {

using namespace VSTGUI;

// The tag every control here is made with and read back through. The grid and the single cell in
// the radio test use kTag + 1 and kTag + 2.
constexpr int kTag = 6;

class Displays : public ControlsOnScreen {
protected:
    // Counts the reports whose stepUp flag is set. Reports are not cleared here, so the count is a
    // running total since the listener was last cleared.
    int stepsUp() const {
        int n = 0;
        for (const Report& r : listener.reports)
            n += r.stepUp ? 1 : 0;
        return n;
    }
};

TEST_F(Displays, APlusButtonStepsAtThePressAndAtEveryMoveInsideItAndLooksPressedFor750Ms) {
    // Minus at the left, text in the middle, plus at the right.
    auto* display = new CPlusMinusDisplay(CRect(100, 50, 149, 63), &listener, kTag, CRect(112, 50, 137, 63),
                                          CRect(138, 50, 149, 63), CRect(100, 50, 111, 63), nullptr, nullptr,
                                          kBlackCColor, nullptr, nullptr);
    add(display);
    display->setValue(kTag, 0.5f);
    // x 140 lies in the plus area, which spans 138 to 149. The press itself is therefore the first
    // step and sets the pressed look.
    driver.press(CPoint(140, 55));
    EXPECT_EQ(stepsUp(), 1);
    EXPECT_EQ(display->getPressed(), CPlusMinusDisplay::PressedPlus);
    // Each move that stays inside the plus area steps again, so these two moves bring the count
    // from 1 to 3.
    driver.move(CPoint(143, 56));
    driver.move(CPoint(149, 63));  // the edges count
    EXPECT_EQ(stepsUp(), 3);
    driver.move(CPoint(125, 56));  // onto the text: a drag, no step
    EXPECT_EQ(stepsUp(), 3);
    // The release over the text ends the gesture without any step down.
    driver.release(CPoint(125, 56));
    for (const Report& r : listener.reports)
        EXPECT_FALSE(r.stepDown);
    // No fake time passed between the press and the release, so the 750 ms run from the press. At
    // 749 ms the plus look holds, and the next millisecond clears it.
    driver.advance(749);
    EXPECT_EQ(display->getPressed(), CPlusMinusDisplay::PressedPlus);
    driver.advance(1);
    EXPECT_EQ(display->getPressed(), CPlusMinusDisplay::PressedNone);
    // Clearing the pressed look marks the display for redrawing.
    EXPECT_TRUE(display->isDirty());

    listener.reports.clear();
    // x 105 lies in the minus area, which spans 100 to 111. One press gives exactly one step down.
    driver.press(CPoint(105, 55));
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_TRUE(listener.reports[0].stepDown);
    EXPECT_EQ(display->getPressed(), CPlusMinusDisplay::PressedMinus);
    driver.release(CPoint(105, 55));

    // In the text a vertical drag: 250 pixels for the whole range.
    EXPECT_NEAR(drag(CPoint(125, 56), CPoint(125, 31)), 0.6f, 1e-5f);
}

TEST_F(Displays, APlusMinusDisplayMovesItsAreasWithItself) {
    auto* display = new CPlusMinusDisplay(CRect(100, 50, 149, 63), &listener, kTag, CRect(112, 50, 137, 63),
                                          CRect(138, 50, 149, 63), CRect(100, 50, 111, 63), nullptr, nullptr,
                                          kBlackCColor, nullptr, nullptr);
    add(display);
    // The view moves 10 right and 10 up, and each area shifts by the same offset at the same size.
    // For example, the text area's x span 112 to 137 becomes 122 to 147, and its top 50 becomes
    // 40.
    display->setViewSize(CRect(110, 40, 159, 53));
    EXPECT_EQ(display->getTextRect(), CRect(122, 40, 147, 53));
    EXPECT_EQ(display->getPlusRect(), CRect(148, 40, 159, 53));
    EXPECT_EQ(display->getMinusRect(), CRect(110, 40, 121, 53));
}

TEST_F(Displays, ADepthDragIsAcceleratedAwayFromTheMiddleAndAddedToThePressValue) {
    struct Case {
        // 0 gives plain depth. 12 switches on semitone mode, which changes the divisor in the
        // rises below from 3000 to 2400.
        int semitones;
        CCoord above;  // pixels above the middle
        // The rise is added to the press value 0.5, and the commented formulas give the pixels
        // after acceleration. For example, 45 pixels above in plain mode give 2 × 45 − 30 = 60,
        // and 60 / 3000 = 0.02.
        float rise;
    } cases[] = {
        {0, 45, 0.02f},           // (2 x 45 - 30) / 1500 / 2
        {12, 45, 0.025f},         // 60 / 1200 / 2
        {0, 20, 20.0f / 3000.0f},
        {0, -70, -120.0f / 3000.0f},   // below: 3 x 70 - 90
        {12, 100, 290.0f / 2400.0f},   // 8 x 100 - 510
        {0, 130, 450.0f / 3000.0f},    // 9 x 130 - 720
        {12, -130, -610.0f / 2400.0f},  // 16 x 130 - 1470
    };
    // A fresh display for each case keeps one case's semitone mode and value from reaching the
    // next. Each display is removed again at the end of its case.
    for (const Case& c : cases) {
        // 40 high: the middle is at y 120.
        auto* depth = new CModDepthDisp(CRect(10, 100, 70, 140), &listener, kTag, nullptr, nullptr);
        depth->setSemitoneMode(c.semitones);
        add(depth);
        depth->setValue(kTag, 0.5f);
        driver.advance(2000);  // no double click with the last case's press
        // The press waits for a double click; the move starts the drag.
        EXPECT_NEAR(drag(CPoint(40, 120), CPoint(40, 120 - c.above)), 0.5f + c.rise, 1e-5f)
            << c.semitones << " " << c.above;
        remove(depth);
    }
}

TEST_F(Displays, ADoubleClickParksTheDepthAtTheCentreAndASecondBringsItBack) {
    auto* depth = new CModDepthDisp(CRect(10, 100, 70, 140), &listener, kTag, nullptr, nullptr);
    add(depth);
    depth->setValue(kTag, 0.8f);
    // A plain press and release, then a press flagged as a double click. The flagged press is the
    // one that parks the depth.
    driver.press(CPoint(40, 120));
    driver.release(CPoint(40, 120));
    driver.press(CPoint(40, 120), kLButton | kDoubleClick);
    driver.release(CPoint(40, 120));
    // The double click reports the centre, 0.5, and keeps the earlier 0.8 as the parked value.
    EXPECT_FLOAT_EQ(last(), 0.5f);
    EXPECT_FLOAT_EQ(depth->getStoredValue(), 0.8f);
    depth->setValue(kTag, 0.5f);  // the engine follows: the parked value stays
    driver.advance(2000);
    driver.press(CPoint(40, 120));
    driver.release(CPoint(40, 120));
    driver.press(CPoint(40, 120), kLButton | kDoubleClick);
    driver.release(CPoint(40, 120));
    // The second double click reports the parked 0.8 and empties the store.
    EXPECT_FLOAT_EQ(last(), 0.8f);
    EXPECT_EQ(depth->getStoredValue(), CModDepthDisp::NoStoredValue);

    // A change from elsewhere forgets the parked value.
    depth->setValue(kTag, 0.8f);
    driver.advance(2000);
    driver.press(CPoint(40, 120));
    driver.release(CPoint(40, 120));
    driver.press(CPoint(40, 120), kLButton | kDoubleClick);
    driver.release(CPoint(40, 120));
    EXPECT_FLOAT_EQ(depth->getStoredValue(), 0.8f);
    // The earlier setValue to the centre left the store alone, but a value of 0.3 from elsewhere
    // clears it.
    depth->setValue(kTag, 0.3f);
    EXPECT_EQ(depth->getStoredValue(), CModDepthDisp::NoStoredValue);
}

TEST(DepthText, ShowsTheBipolarDepthOrSemitonesAndCents) {
    RecordingListener listener;
    struct Case {
        int semitones;
        float value;
        const char* text;
    } cases[] = {
        {0, 0.5f, "0.0000"}, {0, 1.0f, "1.0000"}, {0, 0.0f, "-1.0000"}, {0, 0.25f, "-0.5000"},
        {12, 0.0f, "-12:00"}, {12, 0.5f, "0:00"}, {12, 0.51f, "0:24"}, {12, 1.0f, "12:00"},
        {12, 0.49f, "-0:24"}, {24, 0.25f, "-12:00"}, {1, 0.503f, "0:01"},
    };
    // This display is never added to a view tree, so the test drops its own reference with forget
    // at the end.
    auto* depth = new CModDepthDisp(CRect(0, 0, 60, 14), &listener, kTag, nullptr, nullptr);
    // The depth is (v − 0.5) × 2, scaled by the range in semitone mode and shown as
    // semitones:cents. For example, 0.51 in mode 12 gives 0.02 × 12 = 0.24 semitones, shown as
    // 0:24. Likewise, 0.25 in mode 24 gives −0.5 × 24 = −12:00.
    for (const Case& c : cases) {
        depth->setSemitoneMode(c.semitones);
        EXPECT_EQ(depth->textFor(c.value), c.text) << c.semitones << " at " << c.value;
    }
    depth->forget();
}

TEST_F(Displays, ARadioGroupReadsTheCellUnderThePointerAndShowsTheCellOfItsValue) {
    CBitmap* cells = placePicture(80, 40);
    // Four columns and one row over 80 pixels give cells 20 pixels wide, and a cell's value is its
    // index over 3.
    auto* row = new CRadioButtonKx(CRect(0, 0, 80, 20), &listener, kTag, 4, 1, false, cells);
    add(row);
    struct Case {
        CCoord x;
        float value;
    } clicks[] = {{1, 0.0f}, {20, 0.0f}, {21, 1.0f / 3.0f}, {45, 2.0f / 3.0f}, {79, 1.0f}};
    // Each click starts from 0.5, which is none of the four cell values, so every click changes
    // the value. By the cases, x 20 still reads cell 0 and x 21 reads cell 1.
    for (const Case& c : clicks) {
        row->setValue(kTag, 0.5f);
        EXPECT_NEAR(click(CPoint(c.x, 10)), c.value, 1e-6f) << c.x;
    }
    struct Shown {
        float value;
        int cell;
    } shown[] = {{0.0f, 0}, {1.0f / 3.0f, 1}, {2.0f / 3.0f, 2}, {1.0f, 3}};
    for (const Shown& s : shown)
        EXPECT_EQ(row->cellFor(s.value), s.cell) << s.value;
    EXPECT_EQ(row->cellRect(1), CRect(20, 0, 40, 20));

    // A grid numbered along its rows, or down its columns.
    auto* grid = new CRadioButtonKx(CRect(100, 0, 160, 40), &listener, kTag + 1, 3, 2, false, cells);
    add(grid);
    EXPECT_NEAR(click(CPoint(125, 30)), 4.0f / 5.0f, 1e-6f);  // column 1, row 1
    // Numbered down the columns, column 0 row 1 is index 0 × 2 + 1 = 1. Cell 3 is column 1 row 1,
    // at x 120 to 140 and y 20 to 40.
    grid->setRowMajor(false);
    EXPECT_NEAR(click(CPoint(105, 30)), 1.0f / 5.0f, 1e-6f);  // column 0, row 1
    EXPECT_EQ(grid->cellRect(3), CRect(120, 20, 140, 40));

    // A single cell reads 0.
    auto* single = new CRadioButtonKx(CRect(200, 0, 220, 20), &listener, kTag + 2, 1, 1, false, cells);
    add(single);
    // Starting from 0.5 makes the click's reading of 0 a visible change.
    single->setValue(kTag + 2, 0.5f);
    EXPECT_FLOAT_EQ(click(CPoint(210, 10)), 0.0f);
    cells->forget();
}

TEST(StepBar, AClickFlipsItsCellAndSendsTheWholePatternAsOneGesture) {
    struct Case {
        const char* before;
        CCoord x;
        const char* after;
    } cases[] = {
        {kInitialSteps, 25, "1010100010001000"},
        {kInitialSteps, 5, "0000100010001000"},
        {kInitialSteps, 500, "1000100010001001"},   // beyond the row: the last cell
        {"10", 25, "1010000000000000"},             // a short pattern is filled with off cells
        {"1x00100010001000", 15, "1000100010001000"},  // any other character counts as on
    };
    for (const Case& c : cases) {
        // A fresh rig for each case, so every pattern starts from its own before string.
        ControlRig rig;
        rig.engine->setParaString(CtlSteps, c.before);
        CBitmap* step = rig.picture(10, 24);
        // With pictures 10 pixels wide, the 16 cells span 160 pixels. So x 25 is cell 2, which the
        // x 25 case flips on, and the x 5 case flips cell 0 off.
        COnOffBar* bar = rig.editor->createGatorSteps(rig.main, CtlSteps, 16, 0, 100, step, step, false);
        ASSERT_NE(bar, nullptr);
        // Strings sent while the bar was made are cleared, so only the click's string is counted.
        rig.engine->strings.clear();
        // x 500 is pressed at 159, the row's last pixel, which selects cell 15. The press alone
        // does the work and asks for no move or release.
        EXPECT_EQ(rig.driver.press(CPoint(c.x < 160 ? c.x : 159, 105)), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        ASSERT_EQ(rig.engine->strings.size(), 1u);
        EXPECT_EQ(rig.engine->strings[0].second, c.after) << c.before << " at " << c.x;
        EXPECT_EQ(rig.engine->text(CtlSteps), c.after);
    }
}

TEST(StepBar, ACellBeyondTheRowIsTheLastOne) {
    RecordingListener listener;
    auto* bar = new COnOffBar(CRect(0, 0, 160, 12), &listener, kTag, nullptr, nullptr, 16);
    // With cells 10 pixels wide, x below 0 maps to cell 0, x 25 to 25 / 10 = 2, and anything past
    // the row to the last cell.
    EXPECT_EQ(bar->cellAt(-4), 0);
    EXPECT_EQ(bar->cellAt(25), 2);
    EXPECT_EQ(bar->cellAt(500), 15);
    bar->forget();
}

TEST(CommandButton, ARepeatingButtonHeldTwoSecondsQueuesAtZero600_1160And1680) {
    ControlRig rig;
    constexpr int kCommand = 100;
    CTouchAreaKx* button =
        rig.editor->createTouchControl(rig.main, CtlShape, kCommand, -1, 7, 10, 10, 20, 20, true, nullptr, 0);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(rig.driver.press(CPoint(15, 15)), kMouseEventHandled);
    EXPECT_TRUE(button->isLit());
    rig.runQueued();
    EXPECT_TRUE(rig.engine->commands.empty()) << "nothing leaves before the button is drawn";
    rig.driver.idle();  // draws the lit button: the command leaves
    // The clock moves one millisecond at a time, with the queue run at each step. Each command is
    // therefore stamped with the millisecond it left.
    for (int64_t t = 0; t < 2000; ++t) {
        rig.runQueued();
        rig.driver.advance(1);
    }
    rig.driver.release(CPoint(15, 15));
    EXPECT_FALSE(button->isLit());
    EXPECT_FALSE(button->isRepeating());
    // A further second after the release, with the queue run, checks that no command follows the
    // release.
    rig.driver.advance(1000);
    rig.runQueued();
    std::vector<int64_t> times;
    for (const ControlEngine::Command& c : rig.engine->commands) {
        EXPECT_EQ(c.command, kCommand);
        EXPECT_EQ(c.value, 7);
        times.push_back(c.time);
    }
    // The gaps of 600, 560 and 520 ms shrink by 40 per repeat. The next gap, 480, would land at
    // 2160, after the release at 2000.
    EXPECT_EQ(times, (std::vector<int64_t>{0, 600, 1160, 1680}));
}

TEST(CommandButton, TheRepeatQuickensToEvery200MsAndAPlainButtonStaysLit750Ms) {
    ControlRig rig;
    CTouchAreaKx* repeating =
        rig.editor->createTouchControl(rig.main, CtlShape, 100, 0, 0, 10, 10, 20, 20, true, nullptr, 0);
    CTouchAreaKx* plain =
        rig.editor->createTouchControl(rig.main, CtlLevel, 101, 0, 0, 40, 10, 20, 20, false, nullptr, 0);
    ASSERT_TRUE(repeating && plain);
    rig.driver.press(CPoint(15, 15));
    // Eleven gaps from 600 down by 40 reach 200, then two more follow at 200. That makes 4800 ms
    // in all, so the interval has stayed at its fastest by the time it is read.
    rig.driver.advance(600 + 560 + 520 + 480 + 440 + 400 + 360 + 320 + 280 + 240 + 200 + 200 + 200);
    EXPECT_EQ(repeating->getRepeatInterval(), CTouchAreaKx::FastestRepeatMs);
    rig.driver.release(CPoint(15, 15));

    // A plain button takes the press alone and stays lit for 750 ms of fake time.
    EXPECT_EQ(rig.driver.press(CPoint(45, 15)), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_TRUE(plain->isLit());
    rig.driver.advance(749);
    EXPECT_TRUE(plain->isLit());
    rig.driver.advance(1);
    EXPECT_FALSE(plain->isLit());
    // Idle draws the lit button. Two seconds with the queue run then let any repeat show, yet the
    // plain button sends its command only once.
    rig.driver.idle();
    rig.driver.advance(2000);
    rig.runQueued();
    int plainSent = 0;
    for (const ControlEngine::Command& c : rig.engine->commands)
        plainSent += c.command == 101 ? 1 : 0;
    EXPECT_EQ(plainSent, 1);
}

TEST(FileButton, ACancelledPanelChangesNothingAndAChosenFileSetsTheString) {
    ControlRig rig;
    ScriptedResponder_c script;
    // The scripted responder answers the file panels while use is in scope.
    ScopedResponder_c use(script);
    rig.engine->setParaString(CtlPath, "/old/kit.QD_V_Kit");
    CFileDialog4Kx* button = rig.editor->createFileControl(rig.main, CtlPath, "Set Startup Kit", "QD V format",
                                                           Tool::Disk::Extension_c("*.QD_V_Kit"), "QDVDefKit",
                                                           FileDialog_c::OpenFile, 10, 10, 12, 12);
    ASSERT_NE(button, nullptr);
    // Strings sent while the button was made are dropped, so only panel answers count.
    rig.engine->strings.clear();

    script.chooseFile("");
    EXPECT_EQ(rig.driver.press(CPoint(15, 15)), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    // Nothing is sent to the engine, the old path stays, and the button is not left lit.
    EXPECT_TRUE(rig.engine->strings.empty());
    EXPECT_EQ(rig.engine->text(CtlPath), "/old/kit.QD_V_Kit");
    EXPECT_FALSE(button->isLit());

    // With a file chosen, exactly one string, the chosen path, goes to the engine.
    script.chooseFile("/kits/new.QD_V_Kit");
    rig.driver.press(CPoint(15, 15));
    ASSERT_EQ(rig.engine->strings.size(), 1u);
    EXPECT_EQ(rig.engine->text(CtlPath), "/kits/new.QD_V_Kit");
    EXPECT_FALSE(button->isLit());
    // There is one panel per press. The second carries the button's title, the open mode for
    // OpenFile, and the extension pattern without its leading "*.".
    const std::vector<FileDialogRequest_t> shown = script.dialogs();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].title, "Set Startup Kit");
    EXPECT_EQ(shown[1].mode, FileDialogRequest_t::Open);
    EXPECT_EQ(shown[1].allowedTypes, std::vector<std::string>{"QD_V_Kit"});
}

TEST(FileButton, AltShiftRunsTheAlternativeCommandWithoutAPanel) {
    ControlRig rig;
    ScriptedResponder_c script;
    ScopedResponder_c use(script);
    CFileDialog4Kx* button = rig.editor->createFileControl(rig.main, CtlPath, "Kit", "Any",
                                                           Tool::Disk::Extension_c("*.*"), nullptr, 0, 10, 10, 12, 12);
    ASSERT_NE(button, nullptr);
    rig.driver.press(CPoint(15, 15), kLButton | kAlt | kShift);  // no alternative: the panel
    EXPECT_EQ(script.dialogs().size(), 1u);
    // These three numbers reappear as the queued command's first three fields, stamped with the
    // fake clock's time. By the presses below, only Alt with Shift takes this path.
    button->setAlt(120, 3, 4);
    rig.driver.press(CPoint(15, 15), kLButton | kAlt);  // Alt alone: the panel
    EXPECT_EQ(script.dialogs().size(), 2u);
    rig.driver.press(CPoint(15, 15), kLButton | kAlt | kShift);
    EXPECT_EQ(script.dialogs().size(), 2u);
    ASSERT_FALSE(rig.engine->commands.empty());
    EXPECT_EQ(rig.engine->commands.back(), (ControlEngine::Command{120, 3, 4, GuiTestDriver::now()}));
    EXPECT_TRUE(button->isLit());
    // Like a plain command button, it stays lit for 750 ms.
    rig.driver.advance(750);
    EXPECT_FALSE(button->isLit());
}

} // namespace
} // namespace editortest
