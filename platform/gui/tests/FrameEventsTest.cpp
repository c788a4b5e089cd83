// Events through the frame: press results decide the capture, points arrive
// in each view's coordinates, double clicks follow the user's setting, and
// wheel, keys, pointer crossing and drags reach the right view.
#include "platform/gui/CDragContainer.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/tests/GuiProbes.h"
#include "platform/gui/testing/GuiTestDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace guitest {
namespace {

class FrameEvents : public testing::Test {
protected:
    void SetUp() override {
        frame = new CFrame(CRect(0, 0, 400, 300), nullptr, nullptr);
        driver.attach(frame);
        section = new CViewContainer(CRect(100, 50, 300, 250));
        frame->addView(section);
    }
    void TearDown() override { frame->forget(); }

    // A probe in the section, logging to the shared log under a name.
    ProbeView* probe(const CRect& r, const char* name) {
        auto* v = new ProbeView(r, &log);
        v->name = name;
        section->addView(v);
        return v;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (const Logged& l : log)
            n.push_back(l.what);
        return n;
    }

    GuiTestDriver driver;
    CFrame* frame = nullptr;
    CViewContainer* section = nullptr;
    std::vector<Logged> log;
};

// Each case gives a new probe at section point (10, 10); the press at frame point (115, 65) lands
// at section point (15, 15), inside it. Only kMouseEventHandled makes the probe take the capture,
// and with it the move and release even far outside its rectangle. The other two answers leave the
// probe with its press alone, and every case ends with no capture.
TEST_F(FrameEvents, ThePressResultDecidesWhoGetsMovesAndTheRelease) {
    struct Case {
        CMouseEventResult answer;
        std::vector<std::string> expected;
        bool captured;
    };
    const Case cases[] = {
        {kMouseEventHandled, {"v:down", "v:moved", "v:up"}, true},
        {kMouseDownEventHandledButDontNeedMovedOrUpEvents, {"v:down"}, false},
        {kMouseEventNotHandled, {"v:down"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.answer));
        // The log is shared by every probe, so each case starts from an empty one.
        log.clear();
        ProbeView* v = probe(CRect(10, 10, 60, 40), "v");
        v->pressAnswer = c.answer;
        EXPECT_EQ(driver.press(CPoint(115, 65)), c.answer);
        EXPECT_EQ(frame->getMouseCaptureView() == v, c.captured);
        // Far outside its rectangle, and outside the section.
        driver.move(CPoint(390, 290));
        driver.release(CPoint(5, 5));
        EXPECT_EQ(names(), c.expected);
        if (c.captured) {
            // Points are given less the section's origin: the move at (390, 290) arrives as (390 -
            // 100, 290 - 50).
            EXPECT_EQ(log[1].where, CPoint(290, 240));  // the section's coordinates
            EXPECT_EQ(log[2].where, CPoint(-95, -45));
        }
        EXPECT_EQ(frame->getMouseCaptureView(), nullptr);
        // Removing the probe leaves the next case's new probe as the only view at that place.
        section->removeView(v);
    }
}

// Probe a covers frame x 100 to 150 and b covers 160 to 210. The second press lands over b but
// goes to a, which still holds the capture: 170 - 100 gives the x of 70. Only after the release
// does the pointer's crossing into b get reported.
TEST_F(FrameEvents, AnotherButtonDuringAPressGoesToTheViewThatHoldsIt) {
    probe(CRect(0, 0, 50, 50), "a");
    probe(CRect(60, 0, 110, 50), "b");
    driver.press(CPoint(110, 60));
    driver.press(CPoint(170, 60), kLButton | kRButton);  // over b now
    driver.release(CPoint(170, 60));
    EXPECT_EQ(names(), (std::vector<std::string>{"a:down", "a:down", "a:up", "b:entered"}));
    EXPECT_EQ(log[1].where, CPoint(70, 10));
    EXPECT_EQ(frame->getMouseCaptureView(), nullptr);
}

// Moving a view marks its container dirty so the place it left is redrawn; setting the same
// rectangle again does not mark the container.
TEST_F(FrameEvents, AMovedViewHasItsOldPlaceRedrawn) {
    ProbeView* a = probe(CRect(0, 0, 50, 50), "a");
    driver.idle();
    EXPECT_FALSE(section->isDirty());
    a->setViewSize(CRect(0, 0, 50, 50));  // the same place: only the view
    EXPECT_FALSE(section->isDirty());
    a->setViewSize(CRect(10, 0, 60, 50));
    EXPECT_TRUE(section->isDirty());
    EXPECT_TRUE(a->isDirty());
}

// The press at frame x 135 reaches v as 135 - 100 - 20 = 15, in inner's coordinates, the same ones
// v's rectangle is given in, and not relative to v's own corner.
TEST_F(FrameEvents, PointsArriveInTheCoordinatesOfTheViewsRectangle) {
    auto* inner = new CViewContainer(CRect(20, 30, 120, 130));
    section->addView(inner);
    auto* v = new ProbeView(CRect(10, 10, 40, 40), &log);
    inner->addView(v);
    driver.press(CPoint(100 + 20 + 15, 50 + 30 + 12));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].where, CPoint(15, 12));
    EXPECT_EQ(log[0].buttons, kLButton);
}

// The probe added later lies on top. An opaque view that does not handle the press ends it there;
// a transparent one lets it go on to the view below, which then gets the release too.
TEST_F(FrameEvents, ANotHandledPressGoesThroughOnlyATransparentView) {
    ProbeView* below = probe(CRect(0, 0, 100, 100), "below");
    ProbeView* above = probe(CRect(0, 0, 100, 100), "above");
    driver.move(CPoint(150, 100), 0);  // the pointer is there before the presses
    above->pressAnswer = kMouseEventNotHandled;
    log.clear();
    driver.click(CPoint(150, 100));
    EXPECT_EQ(names(), (std::vector<std::string>{"above:down"}));

    log.clear();
    above->setTransparency(true);
    driver.click(CPoint(150, 100));
    EXPECT_EQ(names(), (std::vector<std::string>{"above:down", "below:down", "below:up"}));

    // A view whose mouse is off is passed over (and the pointer is over the
    // view below it now).
    log.clear();
    above->setMouseEnabled(false);
    // With this answer below takes no release, and the crossing events follow the press.
    below->pressAnswer = kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    driver.click(CPoint(150, 100));
    EXPECT_EQ(names(), (std::vector<std::string>{"below:down", "above:exited", "below:entered"}));
}

// The user's double-click time, as the desktop stores it.
void writeDoubleClickTime(int ms) {
    const std::filesystem::path dir = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "gtk-3.0";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "settings.ini") << "[Settings]\ngtk-double-click-time=" << ms << "\n";
}

// With a 400 ms setting, a gap of exactly 400 ms still makes a double click while 500 ms does not;
// a different button or a second press 10 pixels away never does.
TEST_F(FrameEvents, TwoPressesWithinTheUsersDoubleClickTimeMakeADoubleClick) {
    writeDoubleClickTime(400);
    ProbeView* v = probe(CRect(0, 0, 100, 100), "v");
    v->pressAnswer = kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    struct Case {
        const char* name;
        int64_t gap;
        CPoint second;
        long secondButton;
        bool doubleClick;
    };
    const Case cases[] = {
        {"300 ms apart", 300, CPoint(150, 100), kLButton, true},
        {"500 ms apart", 500, CPoint(150, 100), kLButton, false},
        {"400 ms apart", 400, CPoint(150, 100), kLButton, true},
        {"another button", 100, CPoint(150, 100), kRButton, false},
        {"moved away", 100, CPoint(160, 100), kLButton, false},
    };
    int64_t t = 10000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        t += 5000;  // far from the last case
        driver.setTime(t);
        driver.press(CPoint(150, 100), kLButton);
        driver.setTime(t + c.gap);
        driver.press(c.second, c.secondButton);
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0].buttons & kDoubleClick, 0);
        // Only the second press of a pair carries the flag.
        EXPECT_EQ((log[1].buttons & kDoubleClick) != 0, c.doubleClick);
    }
    // A third quick press starts a new click.
    log.clear();
    driver.setTime(t + 5000);
    driver.press(CPoint(150, 100));
    driver.setTime(t + 5100);
    driver.press(CPoint(150, 100));
    driver.setTime(t + 5200);
    // The third press comes 100 ms after the second, but the second already closed a double click,
    // so the third is a first press again.
    driver.press(CPoint(150, 100));
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2].buttons & kDoubleClick, 0);
}

// Probe above covers frame points (150, 100) to (200, 150), so (160, 110) reaches above, at (60,
// 60) in the section's coordinates.
TEST_F(FrameEvents, TheWheelReachesTheViewUnderThePointerInBothForms) {
    ProbeView* below = probe(CRect(0, 0, 100, 100), "below");
    ProbeView* above = probe(CRect(50, 50, 100, 100), "above");
    // The axis form hands vertical turns to the plain form.
    EXPECT_TRUE(driver.wheel(CPoint(160, 110), 2.0f));
    EXPECT_EQ(names(), (std::vector<std::string>{"above:wheel"}));
    EXPECT_EQ(above->lastDistance, 2.0f);
    EXPECT_EQ(log[0].where, CPoint(60, 60));
    // Horizontal turns do not reach a view that only takes the plain form.
    log.clear();
    EXPECT_FALSE(driver.wheel(CPoint(160, 110), 1.0f, kMouseWheelAxisX));
    EXPECT_TRUE(log.empty());
    // A view that does not use the turn leaves it to the one below.
    above->wheelAnswer = false;
    // The wheel flags arrive as the event's buttons.
    EXPECT_TRUE(driver.wheel(CPoint(160, 110), -1.0f, kMouseWheelAxisY, kMouseWheelInverted));
    EXPECT_EQ(names(), (std::vector<std::string>{"above:wheel", "below:wheel"}));
    EXPECT_EQ(log[1].buttons, kMouseWheelInverted);
    EXPECT_EQ(below->lastDistance, -1.0f);
}

// All three probes take their press without wanting the release, so each press is a single down.
TEST_F(FrameEvents, KeysGoToTheFocusViewWhichAPressMoves) {
    ProbeView* a = probe(CRect(0, 0, 50, 50), "a");
    ProbeView* b = probe(CRect(60, 0, 110, 50), "b");
    ProbeView* plain = probe(CRect(120, 0, 170, 50), "plain");
    a->setWantsFocus(true);
    b->setWantsFocus(true);
    a->pressAnswer = b->pressAnswer = plain->pressAnswer = kMouseDownEventHandledButDontNeedMovedOrUpEvents;

    EXPECT_EQ(driver.keyDown('q'), kKeyNotTaken);  // no focus yet
    driver.press(CPoint(110, 60));
    EXPECT_EQ(frame->getFocusView(), a);
    // The key went to a, and the call returns a's answer.
    EXPECT_EQ(driver.keyDown('q'), 1);
    driver.press(CPoint(170, 60));  // b takes the focus from a
    b->keyAnswer = kKeyNotTaken;
    // b's key is logged but b's answer passes back as not taken.
    EXPECT_EQ(driver.keyDown('r'), kKeyNotTaken);
    driver.press(CPoint(230, 60));  // a view that does not want it: nobody has it
    EXPECT_EQ(frame->getFocusView(), nullptr);
    // Each focus change comes before the press that causes it: the old view loses focus and the
    // new one takes it, ahead of its "down".
    EXPECT_EQ(names(), (std::vector<std::string>{"a:takeFocus", "a:down", "a:key", "a:loseFocus", "b:takeFocus",
                                                 "b:down", "b:key", "b:loseFocus", "plain:down"}));
    auto* outside = new CView(CRect(0, 0, 1, 1));
    // A view outside the frame's tree cannot take the focus; it was never added, so the test
    // forgets it itself.
    EXPECT_FALSE(frame->setFocusView(outside));  // not in the tree
    outside->forget();
}

TEST_F(FrameEvents, ThePointerEntersAndExitsViews) {
    probe(CRect(0, 0, 50, 50), "a");
    probe(CRect(60, 0, 110, 50), "b");
    // Frame x 110 and 120 are both inside a (section x 10 and 20), so the second move reports
    // nothing; x 170 is inside b, and (390, 290) is outside the section.
    driver.move(CPoint(110, 60), 0);
    driver.move(CPoint(120, 60), 0);
    driver.move(CPoint(170, 60), 0);
    driver.move(CPoint(390, 290), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"a:entered", "a:exited", "b:entered", "b:exited"}));
    // No crossing while a press holds the capture.
    log.clear();
    // The press reports no entry into a of its own.
    driver.press(CPoint(110, 60));
    driver.move(CPoint(170, 60));
    EXPECT_EQ(names(), (std::vector<std::string>{"a:down", "a:moved"}));
    // The release shows where the pointer is now.
    driver.release(CPoint(170, 60));
    EXPECT_EQ(names(), (std::vector<std::string>{"a:down", "a:moved", "a:up", "b:entered"}));
}

// Moving within a gives a dragMove; moving into b gives a's leave and b's enter, with no dragMove
// for b. The drop at (175, 65) reaches b at (75, 15).
TEST_F(FrameEvents, ADragCrossesViewsAndDropsOnTheOneUnderThePointer) {
    probe(CRect(0, 0, 50, 50), "a");
    ProbeView* b = probe(CRect(60, 0, 110, 50), "b");
    CDragContainer drag;
    drag.addItem(CDragContainer::kFile, "/tmp/one.wav");
    driver.dragEnter(drag, CPoint(110, 60));
    driver.dragMove(drag, CPoint(120, 60));
    driver.dragMove(drag, CPoint(170, 60));
    EXPECT_TRUE(frame->handleDrop(&drag, CPoint(175, 65)));
    EXPECT_EQ(names(), (std::vector<std::string>{"a:dragEnter", "a:dragMove", "a:dragLeave", "b:dragEnter", "b:drop"}));
    EXPECT_EQ(log.back().where, CPoint(75, 15));
    // Leaving the window, and dropping where nothing takes it.
    log.clear();
    driver.dragEnter(drag, CPoint(170, 60));
    // After the drag leaves the window, the drop at the corner, where no probe lies, is refused
    // and nothing is logged.
    driver.dragLeave(drag, CPoint(399, 299));
    EXPECT_FALSE(driver.drop(drag, CPoint(399, 299)));
    EXPECT_EQ(names(), (std::vector<std::string>{"b:dragEnter", "b:dragLeave"}));
    b->setMouseEnabled(false);
    // Over a view whose mouse is off, the drop is refused as well.
    EXPECT_FALSE(driver.drop(drag, CPoint(170, 60)));
}

TEST(DragContainer, ItemsComeInOrderWithKindAndSize) {
    CDragContainer drag;
    drag.addItem(CDragContainer::kFile, "/tmp/a.wav");
    drag.addItem(CDragContainer::kText, "");
    drag.addItem(CDragContainer::kUnknown, "xyz");
    long size = 0, type = 0;
    const void* item = drag.first(size, type);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(static_cast<const char*>(item), "/tmp/a.wav");
    // The size is the path's length without a terminator: "/tmp/a.wav" has 10 characters.
    EXPECT_EQ(size, 10);
    EXPECT_EQ(type, CDragContainer::kFile);
    item = drag.next(size, type);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(type, CDragContainer::kText);
    item = drag.next(size, type);
    EXPECT_EQ(type, CDragContainer::kUnknown);
    // Reading past the last item returns null and reports kError as the type; getType does the
    // same for the out-of-range index 3.
    EXPECT_EQ(drag.next(size, type), nullptr);
    EXPECT_EQ(type, CDragContainer::kError);
    EXPECT_EQ(drag.getCount(), 3);
    EXPECT_EQ(drag.getType(3), CDragContainer::kError);
}

} // namespace
} // namespace guitest
