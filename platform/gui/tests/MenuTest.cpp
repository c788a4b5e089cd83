// Option menus: where entries go, indices without separators, sub-menus,
// check marks, and a choice that the platform reports at a later idle to the
// listener of the menu that was shown.
#include "platform/gui/CFrame.h"
#include "platform/gui/COptionMenu.h"
#include "platform/gui/tests/GuiProbes.h"
#include "platform/gui/testing/GuiTestDriver.h"

#include <gtest/gtest.h>

namespace guitest {
namespace {

// Walks every position, separators included, so the titles line up with positions rather than with
// real indices.
std::vector<std::string> titles(const COptionMenu& m) {
    std::vector<std::string> t;
    for (long i = 0; i < m.getNbEntries(); ++i)
        t.push_back(m.getEntry(i));
    return t;
}

TEST(OptionMenu, AnEntryAtAPositionGoesBeforeTheEntryThereElseLast) {
    COptionMenu m(CRect(0, 0, 80, 16), nullptr, 0);
    m.addEntry("A");
    m.addEntry("C");
    m.addEntry("B", 1);
    // Only three entries exist at this point (A, B, C), so position 3 is past the end and D goes
    // last. Likewise E at 99 and F at -1 go last.
    m.addEntry("D", 3);   // no entry there: last
    m.addEntry("E", 99);
    m.addEntry("Z", 0);
    m.addEntry("F", -1);
    EXPECT_EQ(titles(m), (std::vector<std::string>{"Z", "A", "B", "C", "D", "E", "F"}));
    EXPECT_FALSE(m.addEntry(nullptr));
    EXPECT_TRUE(m.removeEntry(0));
    // After the removal, six entries remain at positions 0 to 5, so position 6 is out of range.
    EXPECT_FALSE(m.removeEntry(6));
    EXPECT_EQ(titles(m), (std::vector<std::string>{"A", "B", "C", "D", "E", "F"}));
}

// The positions are A0 B1 -2 C3 -4 D5, and the real indices are A0 B1 C2 D3. So setCurrent(3)
// selects D at position 5, and the value is the real index.
TEST(OptionMenu, SeparatorsAreNotCountedInIndicesAndValues) {
    COptionMenu m(CRect(0, 0, 80, 16), nullptr, 0);
    m.addEntry("A");
    m.addEntry("B");
    m.addSeparator();
    m.addEntry("C");
    m.addEntry("-");  // a separator too
    m.addEntry("D");
    EXPECT_EQ(m.getNbEntries(), 6);
    EXPECT_EQ(m.getNbRealEntries(), 4);
    EXPECT_EQ(m.getCurrentIndex(), 0);
    EXPECT_TRUE(m.setCurrent(3));
    EXPECT_EQ(m.getCurrentIndex(true), 5);
    EXPECT_EQ(m.getValue(), 3.0f);
    // 2.9 is cut to real index 2, which is C at position 3.
    m.setValue(2.9f);  // the whole part
    EXPECT_STREQ(m.getEntry(m.getCurrentIndex(true)), "C");
    EXPECT_FALSE(m.setCurrent(2, true));  // a separator cannot be current
    // There are only four real entries, 0 to 3, so index 4 fails and the value stays 2.
    EXPECT_FALSE(m.setCurrent(4));
    EXPECT_EQ(m.getValue(), 2.0f);
    EXPECT_EQ(m.positionOf(2), 3);
    // Position 4 is a separator and has no real index.
    EXPECT_EQ(m.indexOf(4), -1);
    // Removing an entry before the current one keeps the current entry.
    m.removeEntry(0);
    EXPECT_STREQ(m.getEntry(m.getCurrentIndex(true)), "C");
}

// The positions are A0 -1 B2 C3. checkEntryAlone(2) checks B and clears the marks on A and C.
TEST(OptionMenu, CheckMarks) {
    COptionMenu m(CRect(0, 0, 80, 16), nullptr, 0);
    for (const char* t : {"A", "-", "B", "C"})
        m.addEntry(t);
    EXPECT_TRUE(m.checkEntry(0, true));
    EXPECT_TRUE(m.checkEntry(3, true));
    EXPECT_FALSE(m.checkEntry(1, true));  // a separator takes none
    EXPECT_TRUE(m.checkEntryAlone(2));
    EXPECT_FALSE(m.isCheckEntry(0));
    EXPECT_TRUE(m.isCheckEntry(2));
    EXPECT_FALSE(m.isCheckEntry(3));
}

TEST(OptionMenu, ASubMenuCannotHoldTheMenuThatHoldsIt) {
    auto* top = new COptionMenu(CRect(0, 0, 80, 16), nullptr, 0);
    auto* sub = new COptionMenu(CRect(0, 0, 80, 16), nullptr, 0);
    EXPECT_TRUE(top->addEntry(sub, "Sub"));
    // Adding top into sub would make a loop, and so would adding top into itself.
    EXPECT_FALSE(sub->addEntry(top, "Loop"));
    EXPECT_FALSE(top->addEntry(top, "Self"));
    EXPECT_TRUE(top->holds(sub));
    sub->forget();  // the top menu holds it now
    top->forget();
}

// The section sits at (20, 10) in the frame, so the menu's (30, 40, 130, 56) becomes (50, 50, 150,
// 66) in frame coordinates. The positions are Off0 Kick1 -2 Snare3 Hat4 Toms5, and the real
// indices are Off0 Kick1 Snare2 Hat3 Toms4.
class MenuOnScreen : public testing::Test {
protected:
    void SetUp() override {
        frame = new CFrame(CRect(0, 0, 300, 200), nullptr, nullptr);
        driver.attach(frame);
        section = new CViewContainer(CRect(20, 10, 300, 200));
        frame->addView(section);
        // Off, Kick, -, Snare, Hat, Toms > (Low, High)
        menu = new COptionMenu(CRect(30, 40, 130, 56), &listener, 7, nullptr, nullptr, COptionMenu::kCheckStyle);
        for (const char* t : {"Off", "Kick", "-", "Snare", "Hat"})
            menu->addEntry(t);
        sub = new COptionMenu(CRect(30, 40, 130, 56), nullptr, 7);  // reports go to the top menu's listener
        sub->addEntry("Low");
        sub->addEntry("High");
        menu->addEntry(sub, "Toms");
        sub->forget();
        section->addView(menu);
    }
    // Releasing the frame releases the section and the menus it holds.
    void TearDown() override { frame->forget(); }

    GuiTestDriver driver;
    ProbeListener listener;
    CFrame* frame = nullptr;
    CViewContainer* section = nullptr;
    COptionMenu* menu = nullptr;
    COptionMenu* sub = nullptr;
};

TEST_F(MenuOnScreen, APressShowsTheMenuAndTheChoiceComesAtTheNextIdle) {
    // (60, 55) in the frame is (40, 45) in the section, which is inside the menu. The pop-up takes
    // over the press, so no moved or up events are wanted.
    EXPECT_EQ(driver.press(CPoint(60, 55)), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(driver.shownPopup(), menu);
    EXPECT_EQ(frame->getPopupMenu(), menu);
    EXPECT_EQ(driver.popupAnchor(), CRect(50, 50, 150, 66));  // frame coordinates
    // The path holds positions. Position 4 is Hat, whose real index 3 becomes the reported value.
    driver.answerPopup({4});  // "Hat": the fourth real entry
    // The choice waits for the next idle before it reaches the listener.
    EXPECT_TRUE(listener.reports.empty());
    driver.idle();
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports[0], menu);
    EXPECT_EQ(listener.values[0], 3.0f);
    EXPECT_EQ(menu->getLastResult(), 3);
    EXPECT_EQ(frame->getPopupMenu(), nullptr);
    // The menu uses kCheckStyle, so the chosen position gets the check mark.
    EXPECT_TRUE(menu->isCheckEntry(4));

    // A sub-menu entry reports the sub-menu; one check mark in the tree.
    driver.press(CPoint(60, 55), kRButton);
    // Position 5 opens Toms, and position 1 in the sub-menu is High. The report comes from sub
    // with value 1, and Hat's check mark is cleared.
    driver.answerPopup({5, 1});
    driver.idle();
    ASSERT_EQ(listener.reports.size(), 2u);
    EXPECT_EQ(listener.reports[1], sub);
    EXPECT_EQ(listener.values[1], 1.0f);
    long index = -1;
    EXPECT_EQ(menu->getLastItemMenu(index), sub);
    EXPECT_EQ(index, 1);
    int checks = 0;
    for (COptionMenu* m : {menu, sub})
        for (long p = 0; p < m->getNbEntries(); ++p)
            checks += m->isCheckEntry(p) ? 1 : 0;
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(sub->isCheckEntry(1));
    EXPECT_EQ(menu->getCurrentIndex(), 3);  // the top menu keeps its own current entry
}

TEST_F(MenuOnScreen, WhatIsNoChoiceChangesNothing) {
    struct Case {
        const char* name;
        std::vector<long> path;
    };
    // A separator or the sub-menu's own entry is not a choice. Position 9 is past the six entries,
    // and position 2 is past the sub-menu's two.
    const Case cases[] = {
        {"dismissed", {}},
        {"a separator", {2}},
        {"the entry that opens the sub-menu", {5}},
        {"beyond the entries", {9}},
        {"beyond the sub-menu's entries", {5, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        driver.press(CPoint(60, 55));
        if (c.path.empty())
            driver.dismissPopup();
        else
            driver.answerPopup(c.path);
        driver.idle();
        EXPECT_TRUE(listener.reports.empty());
        EXPECT_EQ(frame->getPopupMenu(), nullptr);
        // The current index stays at its first value, 0, so nothing was changed in any case.
        EXPECT_EQ(menu->getCurrentIndex(), 0);
    }
}

TEST_F(MenuOnScreen, RemovingTheMenuTakesItsPopupDown) {
    driver.press(CPoint(60, 55));
    ASSERT_EQ(driver.shownPopup(), menu);
    // The answer is given before the removal, so a pending choice for a removed menu is dropped,
    // not reported.
    driver.answerPopup({1});
    section->removeView(menu);
    EXPECT_EQ(driver.shownPopup(), nullptr);
    EXPECT_EQ(frame->getPopupMenu(), nullptr);
    driver.idle();
    EXPECT_TRUE(listener.reports.empty());

    // A frame that goes with a menu up takes it down too.
    auto* other = new COptionMenu(CRect(0, 0, 50, 16), &listener, 1);
    other->addEntry("Only");
    section->addView(other);
    driver.press(CPoint(30, 15));
    EXPECT_EQ(frame->getPopupMenu(), other);
}

TEST_F(MenuOnScreen, AMenuDrawsItsCurrentEntry) {
    // Real index 2 is Snare at position 3.
    menu->setCurrent(2);
    driver.idle();
    const auto records = driver.draws().recordsOf(menu);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back()->text, "Snare");
    EXPECT_EQ(records.back()->op.area, CRect(50, 50, 150, 66));
    // An empty menu or one without a window shows no pop-up.
    auto* empty = new COptionMenu(CRect(200, 100, 250, 116), &listener, 1);
    section->addView(empty);
    EXPECT_EQ(driver.press(CPoint(230, 115)), kMouseEventNotHandled);
    // This menu is in no frame, so its press is not handled either.
    COptionMenu loose(CRect(0, 0, 10, 10), &listener, 1);
    loose.addEntry("x");
    CPoint p(1, 1);
    EXPECT_EQ(loose.onMouseDown(p, kLButton), kMouseEventNotHandled);
}

} // namespace
} // namespace guitest
