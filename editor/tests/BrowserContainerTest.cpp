// The list base headless: arrow, page, wheel and thumb scrolling on the
// fake clock, the thumb's size, the layout of the rows, the selection rules
// of single and multiple selection, the click hooks and the keys.
#include "editor/BrowserContainer_i.h"
#include "editor/BrowserItem_i.h"
#include "editor/VScrollBar_c.h"
#include "editor/tests/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace editortest {
namespace {

using GUI::BrowserContainer_i;
using GUI::BrowserItem_i;
using ScrollBar = BrowserContainer_i::VScrollBar_c;

constexpr int kRowHeight = 13;
// The list lies at (20, 30) of the frame, 120 wide; its bar at x 109 of
// the list, the arrows 11 pixels high.
constexpr CCoord kListX = 20, kListY = 30, kListWidth = 120;
constexpr CCoord kBarX = kListX + kListWidth - 6;
// Long enough between two presses that they make no double click.
constexpr int64_t kApart = 5000;

class PlainRow : public BrowserItem_i {
public:
    PlainRow(BrowserContainer_i* list, int index)
        : BrowserItem_i(list, index, 1, 1 + kRowHeight * index, 100, kRowHeight, nullptr, 0) {}
};

// A list of `entries` rows; it records its hooks with what the selection
// was while they ran, and every new scroll offset its layout saw.
class PlainList : public BrowserContainer_i {
public:
    explicit PlainList(int height) : BrowserContainer_i(kListX, kListY, kListWidth, height, nullptr, nullptr, nullptr, 0) {}

    struct Hook {
        const char* what;
        int index;
        int buttons;
        int lastSelected;
        std::set<int> selection;
    };

    void setEntries(int n) {
        entries = n;
        refresh();
    }
    void refresh() override {
        for (int i = getRowCount(); i < entries; ++i)
            appendRow(new PlainRow(this, i));
        for (int i = 0; i < getRowCount(); ++i) {
            getRow(i)->setEmptyRow(i >= entries);
            getRow(i)->setMouseableArea(i < entries ? getRow(i)->getViewSize() : CRect(-1, -1, -1, -1));
        }
        deSelectAll();
        getScrollBar()->setContainerHeight(entries * kRowHeight);
        handleVScroll();
    }
    bool onClick(int index, int buttons) override {
        hooks.push_back({"click", index, buttons, lastSelected, selection});
        return clickForgets;
    }
    void onDoubleClick(int index, int buttons) override {
        hooks.push_back({"double", index, buttons, lastSelected, selection});
    }
    void onRightClick(int index, int buttons) override {
        hooks.push_back({"right", index, buttons, lastSelected, selection});
    }
    void handleVScroll() override {
        BrowserContainer_i::handleVScroll();
        if (scrollOffset != seen)
            offsets.push_back(scrollOffset);
        seen = scrollOffset;
    }
    // Scrolled to an offset as a step would leave it.
    void scrollTo(int offset) {
        scrollOffset = offset;
        handleVScroll();
    }
    bool shown(int row) const { return getRow(row)->getParentView() == this; }

    int entries = 0;
    bool clickForgets = false;
    std::vector<Hook> hooks;
    std::vector<int> offsets;
    int seen = 0;  // the offset of the last layout
};

class ListOnScreen : public testing::Test {
protected:
    void SetUp() override {
        editor.open(nullptr);
        driver.attach(&editor);
    }
    void TearDown() override { editor.close(); }

    PlainList* makeList(int height, int entries) {
        list = new PlainList(height);
        editor.getFrame()->addView(list);
        list->setEntries(entries);
        list->offsets.clear();
        driver.idle();  // drawn: the thumb is where the user sees it
        return list;
    }
    ScrollBar* bar() const { return list->getScrollBar(); }
    // Frame points: a row's middle, the arrows, a place on the track.
    CPoint rowAt(int row) const {
        return CPoint(kListX + 20, kListY + list->getScrollOffset() + kRowHeight * row + 1 + kRowHeight / 2);
    }
    // A point of the list that always has a row under it in a full list.
    static CPoint inside() { return CPoint(kListX + 20, kListY + 50); }
    CPoint upArrow() const { return CPoint(kBarX, kListY + 5); }
    CPoint downArrow() const { return CPoint(kBarX, kListY + list->getHeight() - 5); }
    CPoint onTrack(CCoord y) const { return CPoint(kBarX, kListY + y); }
    // A press let go before the repeat's first 50 ms are up.
    void shortPress(CPoint at) {
        driver.press(at);
        driver.advance(ScrollBar::RepeatMs - 10);
        driver.release(at);
        driver.advance(kApart);
    }
    void clickRow(int row, long buttons = kLButton) {
        driver.click(rowAt(row), buttons);
        driver.advance(kApart);
    }
    std::set<int> selectedRows() const {
        std::set<int> rows;
        for (int i = 0; i < list->getRowCount(); ++i)
            if (list->getRow(i)->isSelected())
                rows.insert(i);
        return rows;
    }

    GuiTestDriver driver;
    GestureEditor editor;
    PlainList* list = nullptr;
};

// ---------------------------------------------------------------- scrolling

TEST_F(ListOnScreen, ShortArrowPressesStepOneLineEach) {
    makeList(100, 20);
    EXPECT_EQ(bar()->getContentHeight(), 260);
    EXPECT_EQ(list->lowestOffset(), -160);
    for (int i = 0; i < 3; ++i)
        shortPress(downArrow());
    EXPECT_EQ(list->offsets, (std::vector<int>{-13, -26, -39}));
    shortPress(upArrow());
    EXPECT_EQ(list->getScrollOffset(), -26);
    EXPECT_EQ(bar()->getMode(), ScrollBar::ModeNone);
}

TEST_F(ListOnScreen, TheWheelTakesOneLineStepMoreThanItsRoundedDistance) {
    makeList(100, 20);
    struct Case {
        float distance;
        long buttons;
        CMouseWheelAxis axis;
        bool onBar;
        int offset;  // after the turn
    };
    const Case cases[] = {
        {-1.0f, 0, kMouseWheelAxisY, false, -26},                  // two steps down
        {0.0f, 0, kMouseWheelAxisY, false, -39},                   // one step down
        {1.0f, 0, kMouseWheelAxisY, true, -13},                    // two up, over the bar
        {-0.4f, 0, kMouseWheelAxisY, false, -26},                  // 0.4 rounds to 0
        {-1.5f, 0, kMouseWheelAxisY, false, -65},                  // halves away from zero: 2, three steps
        {-1.0f, kMouseWheelInverted, kMouseWheelAxisY, false, -39}, // reversed device: up
        {-3.0f, 0, kMouseWheelAxisX, false, -39},                  // sideways: swallowed
        {-30.0f, 0, kMouseWheelAxisY, true, -160},                 // stops at the end
        {-1.0f, 0, kMouseWheelAxisY, false, -160},
        {30.0f, 0, kMouseWheelAxisY, false, 0},
    };
    for (const Case& c : cases) {
        const CPoint at = c.onBar ? onTrack(50) : inside();
        EXPECT_TRUE(driver.wheel(at, c.distance, c.axis, c.buttons));
        EXPECT_EQ(list->getScrollOffset(), c.offset) << c.distance;
    }
}

TEST_F(ListOnScreen, APageStepStopsAtTheEndAndHeldPagesStopAtThePointer) {
    makeList(100, 20);
    list->scrollTo(-156);
    driver.idle();
    const CRect thumb = bar()->getThumbRect();
    driver.press(onTrack(thumb.bottom + 1));
    EXPECT_EQ(list->getScrollOffset(), -160);
    driver.advance(200);
    driver.release(onTrack(thumb.bottom + 1));
    EXPECT_EQ(list->getScrollOffset(), -160);

    // From the top, held at 70: 117 at once, which brings the thumb
    // (46..75) under the pointer, and the repeat steps no further.
    list->scrollTo(0);
    driver.idle();
    driver.advance(kApart);
    list->offsets.clear();
    driver.press(onTrack(70));
    driver.advance(500);
    driver.release(onTrack(70));
    EXPECT_EQ(list->offsets, (std::vector<int>{-117}));
    EXPECT_EQ(bar()->getThumbRect().top, 46);
}

TEST_F(ListOnScreen, AHeldArrowRepeatsEveryFiftyMillisecondsWithNoFirstDelay) {
    makeList(100, 20);
    list->scrollTo(-160);
    list->offsets.clear();
    driver.press(upArrow());
    EXPECT_EQ(list->offsets.size(), 1u);  // at once
    driver.advance(49);
    EXPECT_EQ(list->offsets.size(), 1u);
    driver.advance(1);
    EXPECT_EQ(list->offsets.size(), 2u);
    driver.advance(550);  // 600 ms: twelve repeats
    EXPECT_EQ(list->getScrollOffset(), 0);
    EXPECT_EQ(list->offsets.size(), 13u);
    driver.advance(500);
    driver.release(upArrow());
    EXPECT_EQ(list->offsets.size(), 13u);
    EXPECT_EQ(bar()->getPosition(), 0.0f);
}

TEST_F(ListOnScreen, TheThumbDragSnapsToWholeLinesTowardsTheTop) {
    makeList(100, 20);
    EXPECT_EQ(bar()->getThumbHeight(), 29);
    const CPoint press = onTrack(20);  // on the thumb (11..40)
    driver.press(press);
    EXPECT_EQ(bar()->getMode(), ScrollBar::ModeThumb);
    EXPECT_EQ(list->getScrollOffset(), 0);
    // (1 + 24) / 49 of -160 is -81.6: -78 after the snap.
    driver.move(CPoint(press.x, press.y + 24));
    EXPECT_EQ(list->getScrollOffset(), -78);
    EXPECT_FLOAT_EQ(bar()->getPosition(), 78.0f / 160.0f);
    driver.move(CPoint(press.x + 200, press.y + 500));  // anywhere: the bar has the pointer
    EXPECT_EQ(list->getScrollOffset(), -156);
    driver.move(CPoint(press.x, press.y - 500));
    EXPECT_EQ(list->getScrollOffset(), 0);
    driver.release(press);
    EXPECT_EQ(bar()->getMode(), ScrollBar::ModeNone);
}

TEST_F(ListOnScreen, RowsThatFitNeverScroll) {
    // 65 pixels of rows in the 100-pixel list.
    makeList(100, 5);
    shortPress(downArrow());
    driver.wheel(inside(), -3.0f);
    shortPress(onTrack(80));
    driver.press(onTrack(13));
    EXPECT_EQ(bar()->getMode(), ScrollBar::ModeThumb);
    driver.move(onTrack(60));
    driver.release(onTrack(60));
    EXPECT_TRUE(list->offsets.empty());
    EXPECT_EQ(list->getScrollOffset(), 0);
    EXPECT_EQ(bar()->getPosition(), 0.0f);
}

TEST_F(ListOnScreen, AThumbWithNoRoomToMoveStaysAtTheTop) {
    // 27 pixels: a track of 5 and a thumb of 5 over 130 pixels of rows.
    makeList(27, 10);
    EXPECT_EQ(bar()->getThumbHeight(), 5);
    driver.press(onTrack(13));
    EXPECT_EQ(bar()->getMode(), ScrollBar::ModeThumb);
    driver.move(onTrack(40));
    EXPECT_EQ(list->getScrollOffset(), 0);
    EXPECT_EQ(bar()->getPosition(), 0.0f);
    driver.release(onTrack(40));
    // The arrows still scroll it.
    shortPress(downArrow());
    EXPECT_EQ(list->getScrollOffset(), -13);
}

TEST_F(ListOnScreen, TheThumbIsTheTrackShareTheListShows) {
    makeList(100, 0);
    struct Case {
        int content;
        int thumb;
    };
    // Track 78 of 100: 130 pixels of rows show 60 percent of them, 59.99...
    // in float; rows that fit fill the track; very many keep 5 pixels.
    for (const Case& c : {Case{130, 59}, Case{50, 78}, Case{100, 78}, Case{13000, 5}, Case{0, 78}}) {
        bar()->setContainerHeight(c.content);
        EXPECT_EQ(bar()->getThumbHeight(), c.thumb) << c.content;
    }
    EXPECT_EQ(bar()->getTrackRect(), CRect(109, 11, 120, 89));
    bar()->setContainerHeight(260);
    list->scrollTo(-80);
    driver.idle();
    // Half way: (78 - 29) x 0.5 below the track's top, one pixel left.
    EXPECT_EQ(bar()->getThumbRect(), CRect(108, 11 + 24, 119, 11 + 24 + 29));
    bool thumbDrawn = false;
    for (const auto* r : driver.draws().recordsOf(bar()))
        thumbDrawn |= r->op.kind == CDrawContext::DrawOp::Kind::Rect &&
                      r->op.area == CRect(108, 11 + 24, 119, 11 + 24 + 29).offset(kListX, kListY);
    EXPECT_TRUE(thumbDrawn);
}

// ---------------------------------------------------------------- layout

TEST_F(ListOnScreen, OnlyRowsStartingInsideTheListAreShown) {
    makeList(100, 20);
    list->scrollTo(-13);
    EXPECT_FALSE(list->shown(0));  // starts a pixel above
    for (int row = 1; row <= 8; ++row)
        EXPECT_TRUE(list->shown(row)) << row;  // row 8 starts at 91 and runs past the end
    EXPECT_FALSE(list->shown(9));
    EXPECT_EQ(list->getRow(8)->getViewSize().top, 91);
    EXPECT_EQ(list->getRow(8)->getMouseableArea(), list->getRow(8)->getViewSize());
}

TEST_F(ListOnScreen, RowsFromTheFirstEmptyOneOnAreLeftAlone) {
    makeList(100, 20);
    list->scrollTo(-104);
    EXPECT_TRUE(list->shown(12));
    list->getRow(10)->setEmptyRow(true);
    list->scrollTo(0);
    EXPECT_EQ(list->getRow(9)->getViewSize().top, 117);
    EXPECT_FALSE(list->shown(9));
    for (int row = 10; row < 20; ++row) {
        EXPECT_EQ(list->getRow(row)->getViewSize().top, 13 * row - 104) << row;
        EXPECT_EQ(list->shown(row), row <= 15) << row;
    }
}

TEST_F(ListOnScreen, ContentThatShrinksUnderAScrolledListBringsItsRowsBack) {
    makeList(100, 20);
    list->scrollTo(-160);
    list->setEntries(5);
    EXPECT_EQ(list->getScrollOffset(), 0);
    for (int row = 0; row < 5; ++row)
        EXPECT_TRUE(list->shown(row)) << row;
    list->setEntries(20);
    list->scrollTo(-500);
    EXPECT_EQ(list->getScrollOffset(), -160);
}

// ---------------------------------------------------------------- selection

TEST_F(ListOnScreen, SingleSelectionMovesToTheClickedRow) {
    makeList(100, 20);
    clickRow(3);
    clickRow(5);
    EXPECT_EQ(selectedRows(), (std::set<int>{5}));
    EXPECT_EQ(list->getSelection(), (std::set<int>{5}));
    clickRow(5);
    ASSERT_EQ(list->hooks.size(), 3u);
    // While onClick runs the last selected row is the earlier one, and a
    // click on the selected row changed nothing before it.
    EXPECT_EQ(list->hooks[0].lastSelected, -1);
    EXPECT_EQ(list->hooks[1].lastSelected, 3);
    EXPECT_EQ(list->hooks[1].selection, (std::set<int>{5}));
    EXPECT_EQ(list->hooks[2].lastSelected, 5);
    EXPECT_EQ(list->hooks[2].selection, (std::set<int>{5}));
    EXPECT_EQ(list->getLastSelected(), 5);
}

TEST_F(ListOnScreen, MultipleSelectionTakesShiftRangesAndCommandToggles) {
    makeList(100, 20);
    list->setMultiSelect(true);
    struct Case {
        int row;
        long modifiers;
        std::set<int> selected;
        int anchor;
    };
    const Case cases[] = {
        {2, 0, {2}, 2},
        {6, kShift, {2, 3, 4, 5, 6}, 2},
        {0, kShift, {0, 1, 2}, 2},
        {1, kControl, {0, 2}, 1},
        {5, kControl | kShift, {0, 2, 5}, 5},
        {3, 0, {3}, 3},
    };
    for (const Case& c : cases) {
        clickRow(c.row, kLButton | c.modifiers);
        EXPECT_EQ(selectedRows(), c.selected) << c.row;
        EXPECT_EQ(list->getSelection(), c.selected) << c.row;
        EXPECT_EQ(list->getLastSelected(), c.anchor) << c.row;
    }
    // Shift with no anchor spans from the first row.
    list->deSelectAll();
    clickRow(4, kLButton | kShift);
    EXPECT_EQ(selectedRows(), (std::set<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(list->getLastSelected(), -1);
    list->disableMultiSelect();
    EXPECT_TRUE(selectedRows().empty());
    EXPECT_FALSE(list->isMultiSelect());
}

TEST_F(ListOnScreen, DoubleAndRightClicksReachTheirHooks) {
    makeList(100, 20);
    clickRow(2);
    driver.click(rowAt(4));
    driver.click(rowAt(4));  // within the double-click time: a double click
    driver.advance(kApart);
    ASSERT_EQ(list->hooks.size(), 4u);
    EXPECT_STREQ(list->hooks[1].what, "click");
    EXPECT_STREQ(list->hooks[2].what, "click");
    EXPECT_STREQ(list->hooks[3].what, "double");
    EXPECT_NE(list->hooks[3].buttons & kDoubleClick, 0);
    EXPECT_EQ(list->hooks[3].index, 4);

    list->hooks.clear();
    clickRow(7, kRButton);
    ASSERT_EQ(list->hooks.size(), 1u);
    EXPECT_STREQ(list->hooks[0].what, "right");
    EXPECT_EQ(list->hooks[0].index, 7);
    EXPECT_EQ(selectedRows(), (std::set<int>{4}));
    EXPECT_EQ(list->getLastSelected(), 4);
}

TEST_F(ListOnScreen, AClickHookThatChangedTheListForgetsTheSelection) {
    makeList(100, 20);
    clickRow(5);
    list->clickForgets = true;
    clickRow(3);
    EXPECT_EQ(list->getLastSelected(), -1);
    EXPECT_TRUE(list->getSelection().empty());
    // Several rows: the anchor goes.
    list->clickForgets = false;
    list->setMultiSelect(true);
    clickRow(2);
    list->clickForgets = true;
    clickRow(6, kLButton | kShift);
    EXPECT_EQ(list->getLastSelected(), -1);
}

TEST_F(ListOnScreen, AListTakesNoKeys) {
    makeList(100, 20);
    editor.getFrame()->setFocusView(list);
    for (long key : {long('a'), long(' '), 0L}) {
        for (unsigned char virt : {0, 1, 2, 3}) {  // none, backspace, tab, line feed
            VstKeyCode code{};
            code.character = int(key);
            code.virt = virt;
            EXPECT_EQ(list->onKeyDown(code), -1);
            EXPECT_EQ(list->onKeyUp(code), -1);
            EXPECT_EQ(driver.keyDown(key, virt), -1);
            EXPECT_EQ(driver.keyUp(key, virt), -1);
        }
    }
    EXPECT_TRUE(list->hooks.empty());
}

} // namespace
} // namespace editortest
