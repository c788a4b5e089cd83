// The librarian result lists headless: the buttons each kind of row shows
// (read from what was drawn), the events of button clicks, double clicks
// and previews as the engine receives them, slots with their own result,
// selection and scroll offset, rows kept when a result shrinks or grows
// inside a row's own click, and the row's look.
#include "editor/tests/LibrarianTestSupport.h"

#include "Source/Synth/Synth.h"
#include "editor/VScrollBar_c.h"

#include <gtest/gtest.h>

#include <set>

namespace editortest {
namespace {

using GUI::LibrarianGUIItem_c;
using Pad = Tool::Search::LibrarianPadItem_c;
using Loop = Tool::Search::LibrarianLoopItem_c;
using Kit = Tool::Search::LibrarianKitItem_c;
using Midi = Tool::Search::LibrarianMidiItem_c;

// Action codes as the engine receives them; SentEvent holds kind, slot, name, action and busy, in
// that order.
constexpr int kLoad = GUI::LibrarianLoad, kAudition = GUI::LibrarianAudition, kPreview = GUI::LibrarianPreview,
              kEndPreview = GUI::LibrarianExitPreview;

// The pictures a row drew, by tag.
std::set<int> picturesDrawn(const LibrarianRig& rig, const VSTGUI::CView* row) {
    // Maps each of the rig's eight row pictures to a tag; the set keeps which pictures the row
    // drew, not how often or in what order.
    const GUI::LibrarianRowBitmaps_t& b = rig.bitmaps;
    const std::pair<const VSTGUI::CBitmap*, int> tags[] = {
        {b.background, TagBackground},          {b.button1, TagButton1},
        {b.button2, TagButton2},                {b.button3, TagButton3},
        {b.selectedBackground, TagSelBackground}, {b.selectedButton1, TagSelButton1},
        {b.selectedButton2, TagSelButton2},     {b.selectedButton3, TagSelButton3}};
    std::set<int> drawn;
    // Only bitmap records are compared, and by pointer; text records never match a tag.
    for (const auto* r : rig.driver.draws().recordsOf(row))
        for (const auto& [bitmap, tag] : tags)
            if (r->op.kind == VSTGUI::CDrawContext::DrawOp::Kind::Bitmap && r->op.bitmap == bitmap)
                drawn.insert(tag);
    return drawn;
}

// Each test gets a fresh rig; events() is the engine's recorded list, which tests clear before the
// step they check.
class LibrarianLists : public testing::Test {
protected:
    LibrarianRig rig;
    std::vector<SentEvent>& events() { return rig.engine->events; }
};

// Four lists 60 high, one under the other; row 1 of each is read after a single idle pass that
// follows clearDraws.
TEST_F(LibrarianLists, EachKindOfRowShowsItsButtons) {
    auto* pads = rig.makeList<Pad>(10, 10, 60);
    auto* loops = rig.makeList<Loop>(10, 80, 60);
    auto* kits = rig.makeList<Kit>(10, 150, 60);
    auto* grooves = rig.makeList<Midi>(10, 220, 60);
    pads->setData(0, madeResults<Pad>(3), false);
    loops->setData(0, madeResults<Loop>(3), false);
    kits->setData(0, madeResults<Kit>(3), false);
    grooves->setData(0, madeResults<Midi>(3), false);
    rig.driver.clearDraws();
    rig.driver.idle();
    // Pads show all three buttons; loops and grooves lack button 1, and kits show only button 3.
    EXPECT_EQ(picturesDrawn(rig, pads->getRow(1)),
              (std::set<int>{TagBackground, TagButton1, TagButton2, TagButton3}));
    EXPECT_EQ(picturesDrawn(rig, loops->getRow(1)), (std::set<int>{TagBackground, TagButton2, TagButton3}));
    EXPECT_EQ(picturesDrawn(rig, grooves->getRow(1)), (std::set<int>{TagBackground, TagButton2, TagButton3}));
    EXPECT_EQ(picturesDrawn(rig, kits->getRow(1)), (std::set<int>{TagBackground, TagButton3}));
}

TEST_F(LibrarianLists, APressOnAHiddenButtonIsAPressOnTheRow) {
    auto* loops = rig.makeList<Loop>(10, 10, 100);
    auto* kits = rig.makeList<Kit>(10, 150, 100);
    // Loops are shown in slot 2 and kits in slot 0, which is why the expected events below carry
    // those slot numbers.
    loops->setData(2, madeResults<Loop>(5, "Loop"), false);
    kits->setData(0, madeResults<Kit>(5, "Kit"), false);
    events().clear();
    struct Case {
        GUI::BrowserContainer_i* list;
        int row;
        int button;
        std::vector<SentEvent> sent;
    };
    const Case cases[] = {
        // A first press on a row ends a preview the slot may run; a
        // hidden button sends nothing more.
        {loops, 1, 1, {{"loop", 2, "", kEndPreview, 0}}},
        {kits, 1, 1, {{"kit", 0, "", kEndPreview, 0}}},
        {kits, 1, 2, {}},
        {loops, 1, 2, {{"loop", 2, "Loop 01", kPreview, 1}}},
        {kits, 1, 3, {{"kit", 0, "Kit 01", kLoad, 1}}},
    };
    for (const Case& c : cases) {
        events().clear();
        rig.click(LibrarianRig::onRow(c.list, c.row, c.button));
        const auto* row = static_cast<LibrarianGUIItem_c*>(c.list->getRow(c.row));
        // The row records no clicked button (0) when the press sent nothing or only ended a
        // preview; otherwise it records the button pressed.
        EXPECT_EQ(row->getClickedArea(), c.sent.empty() || c.sent.back().action == kEndPreview ? 0 : c.button);
        EXPECT_EQ(events(), c.sent) << c.button;
    }
}

TEST_F(LibrarianLists, PreviewsOfRowsThreeAndFiveSendTheirPreviewEvents) {
    auto* pads = rig.makeList<Pad>(10, 10, 200);
    // On a fresh list, showing slot 7 ends the preview of slot 0, the slot shown before.
    pads->setData(7, madeResults<Pad>(20, "Pad"), false);
    EXPECT_EQ(events(), (std::vector<SentEvent>{{"pad", 0, "", kEndPreview, 0}}));  // the slot left
    events().clear();
    struct Step {
        int row;
        int button;  // 0 the name
        long buttons;
        std::vector<SentEvent> sent;
    };
    const Step steps[] = {
        {3, 2, kLButton, {{"pad", 7, "Pad 03", kPreview, 1}}},
        // Another row's preview ends none: the engine replaces it.
        {5, 2, kLButton, {{"pad", 7, "Pad 05", kPreview, 1}}},
        // Row 5 is the slot's selected row already: only the load.
        {5, 3, kLButton, {{"pad", 7, "Pad 05", kLoad, 1}}},
        // The name of another row ends the preview and sends nothing else.
        {8, 0, kLButton, {{"pad", 7, "", kEndPreview, 0}}},
        // Button 1 auditions, in no slot.
        {8, 1, kLButton, {{"pad", -1, "Pad 08", kAudition, 1}}},
        // Any button with a modifier is the row itself.
        {9, 3, kLButton | kShift, {{"pad", 7, "", kEndPreview, 0}}},
    };
    for (const Step& s : steps) {
        events().clear();
        rig.click(LibrarianRig::onRow(pads, s.row, s.button), s.buttons);
        EXPECT_EQ(events(), s.sent) << s.row << " " << s.button;
        // Every event carries busy 1 except the end of a preview, which carries 0.
        for (const SentEvent& e : events())
            EXPECT_EQ(e.busy, e.action == kEndPreview ? 0 : 1) << e;
    }
    // The shift press on row 9 sent only the end of the preview, yet it made row 9 the slot's
    // selected row.
    EXPECT_EQ(pads->getSlot(7).selectedRow, 9);
    // After all the clicks the engine's busy count is back at 0.
    EXPECT_EQ(rig.engine->getGuiBusy(), 0);
}

TEST_F(LibrarianLists, ADoubleClickOnButtonTwoPreviewsThenLoads) {
    auto* pads = rig.makeList<Pad>(10, 10, 200);
    pads->setData(7, madeResults<Pad>(20, "Pad"), false);
    // Selecting row 6 first means the double click below lands on a row that is not yet selected.
    rig.click(LibrarianRig::onRow(pads, 6, 0));
    events().clear();
    const VSTGUI::CPoint at = LibrarianRig::onRow(pads, 4, 2);
    // Two clicks with no time between them: the first previews, the second counts as a double
    // click and loads.
    rig.driver.click(at);
    rig.driver.click(at);
    EXPECT_EQ(events(), (std::vector<SentEvent>{{"pad", 7, "Pad 04", kPreview, 1}, {"pad", 7, "Pad 04", kLoad, 1}}));
    // A double click on the name loads as well.
    rig.driver.advance(5000);
    events().clear();
    rig.driver.click(LibrarianRig::onRow(pads, 4, 0));
    rig.driver.click(LibrarianRig::onRow(pads, 4, 0));
    EXPECT_EQ(events(), (std::vector<SentEvent>{{"pad", 7, "Pad 04", kLoad, 1}}));
}

TEST_F(LibrarianLists, EachSlotKeepsItsResultSelectionAndScroll) {
    auto* pads = rig.makeList<Pad>(10, 10, 100);
    const auto drums = madeResults<Pad>(20, "Drum");
    const auto others = madeResults<Pad>(30, "Other");
    pads->setData(7, drums, false);
    rig.click(LibrarianRig::onRow(pads, 4, 0));
    // Rows are 13 high: one wheel step of -3 moves four lines to -52, and the step of -1 below
    // moves two lines to -26.
    rig.driver.wheel(LibrarianRig::onFrame(pads, VSTGUI::CPoint(50, 50)), -3.0f);  // four lines
    ASSERT_EQ(pads->getScrollOffset(), -52);
    events().clear();

    // Switching slots ends slot 7's preview, saves its scroll of -52, and shows slot 9 from the
    // top with nothing selected.
    pads->setData(9, others, false);
    EXPECT_EQ(events(), (std::vector<SentEvent>{{"pad", 7, "", kEndPreview, 0}}));
    EXPECT_EQ(pads->getCurrentSlot(), 9);
    EXPECT_EQ(pads->getScrollOffset(), 0);
    EXPECT_EQ(pads->getLastSelected(), -1);
    EXPECT_EQ(pads->getRow(0)->getDisplayString(), "Other 00");
    EXPECT_EQ(pads->getSlot(7).savedScroll, -52);
    rig.driver.wheel(LibrarianRig::onFrame(pads, VSTGUI::CPoint(50, 50)), -1.0f);  // two lines

    events().clear();
    // Going back to slot 7 restores its saved scroll and row 4's selection, and saves slot 9's
    // -26.
    pads->setData(7, drums, false);
    EXPECT_EQ(events(), (std::vector<SentEvent>{{"pad", 9, "", kEndPreview, 0}}));
    EXPECT_EQ(pads->getScrollOffset(), -52);
    EXPECT_EQ(pads->getLastSelected(), 4);
    EXPECT_TRUE(pads->getRow(4)->isSelected());
    EXPECT_EQ(pads->getRow(4)->getDisplayString(), "Drum 04");
    EXPECT_EQ(pads->getSlot(9).savedScroll, -26);

    // With reset the slot left keeps the top for its next showing; the
    // new one opens where it was.
    pads->setData(9, others, true);
    // The switch with reset opens slot 9 at its saved -26 and stores 0 as slot 7's saved scroll.
    EXPECT_EQ(pads->getScrollOffset(), -26);
    EXPECT_EQ(pads->getSlot(7).savedScroll, 0);
    // With reset on the slot shown: to the top.
    pads->setData(9, others, true);
    EXPECT_EQ(pads->getScrollOffset(), 0);
    // The result is shared, not copied.
    EXPECT_TRUE(pads->shownResults() == others);
    EXPECT_EQ(&*pads->shownResults()[3], &*others[3]);
}

TEST_F(LibrarianLists, SlotsOutsideTheFortyEightAndRowsOutsideTheResultAreIgnored) {
    auto* pads = rig.makeList<Pad>(10, 10, 100);
    // Slot 47 is the last one taken; slots 48, -1 and 1000 leave the slot, the rows and the names
    // as they were.
    pads->setData(47, madeResults<Pad>(6, "Pad"), false);
    events().clear();
    for (int slot : {48, -1, 1000}) {
        pads->setData(slot, madeResults<Pad>(9, "Far"), true);
        EXPECT_EQ(pads->getCurrentSlot(), 47);
        EXPECT_EQ(pads->getRowCount(), 6);
        EXPECT_EQ(pads->getRow(0)->getDisplayString(), "Pad 00");
    }
    // Row 6 is one past the six results; clicks, double clicks and item clicks on rows outside the
    // result send nothing and select nothing.
    EXPECT_FALSE(pads->onClick(6, kLButton));
    EXPECT_FALSE(pads->onClick(-1, kLButton));
    pads->onDoubleClick(6, kLButton);
    pads->itemClicked(40, kLButton);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(pads->getSlot(47).selectedRow, -1);

    // Rows beyond a result that shrank under the slot's selected row.
    pads->setData(47, madeResults<Pad>(20, "Pad"), false);
    rig.click(LibrarianRig::onRow(pads, 5, 0));
    // Shrinking to four rows hides row 5, the slot's selected row: it is no longer drawn as
    // selected and lastSelected reads -1, but the slot still stores row 5.
    pads->setData(47, madeResults<Pad>(4, "Few"), false);
    EXPECT_FALSE(pads->getRow(5)->isSelected());
    EXPECT_EQ(pads->getLastSelected(), -1);
    events().clear();
    // A click on the hidden selected row returns false and, like the double click, sends nothing.
    EXPECT_FALSE(pads->onClick(5, kLButton));
    pads->onDoubleClick(5, kLButton | kDoubleClick);
    // A hidden row other than the slot's selected one neither ends the
    // preview nor becomes the slot's selection.
    EXPECT_FALSE(pads->onClick(7, kLButton));
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(pads->getSlot(47).selectedRow, 5);
}

TEST_F(LibrarianLists, AShorterResultKeepsItsRowsHiddenAndUnclickable) {
    // A list 300 high that makes 40 rows; after shrinking to 10 results, the same 40 row objects
    // remain, and rows 10 and up are empty with an off-screen mouse area.
    auto* pads = rig.makeList<Pad>(10, 10, 300);
    pads->setData(0, madeResults<Pad>(40, "Pad"), false);
    std::vector<GUI::BrowserItem_i*> made;
    for (int i = 0; i < pads->getRowCount(); ++i)
        made.push_back(pads->getRow(i));
    rig.driver.idle();
    pads->setData(0, madeResults<Pad>(10, "Few"), false);
    ASSERT_EQ(pads->getRowCount(), 40);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(pads->getRow(i), made[size_t(i)]) << i;
        EXPECT_EQ(pads->getRow(i)->isEmptyRow(), i >= 10) << i;
        if (i >= 10) {
            EXPECT_EQ(pads->getRow(i)->getMouseableArea(), VSTGUI::CRect(-1, -1, -1, -1)) << i;
        }
    }
    // The content height is 10 visible rows x 13 = 130.
    EXPECT_EQ(pads->getScrollBar()->getContentHeight(), 130);
    rig.driver.clearDraws();
    rig.driver.idle();
    // Hidden row 12 draws nothing, while row 9, the last filled row, is drawn.
    EXPECT_TRUE(rig.driver.draws().recordsOf(pads->getRow(12)).empty());
    EXPECT_FALSE(rig.driver.draws().recordsOf(pads->getRow(9)).empty());
    events().clear();
    // y = 12 x 13 + 6 is the middle of row 12 in list coordinates; the click hits no row and
    // selects nothing.
    rig.click(LibrarianRig::onFrame(pads, VSTGUI::CPoint(100, 12 * 13 + 6)));
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(pads->getLastSelected(), -1);
}

TEST_F(LibrarianLists, ARefreshInsideARowsClickKeepsThatRow) {
    auto* pads = rig.makeList<Pad>(10, 10, 100);
    pads->setData(3, madeResults<Pad>(5, "Pad"), false);
    std::vector<GUI::BrowserItem_i*> made;
    for (int i = 0; i < 5; ++i)
        made.push_back(pads->getRow(i));
    // The engine answers the load with a longer result, as a save that
    // lands in the library does.
    rig.engine->answer = [&](const SentEvent& e) {
        if (e.action == kLoad)
            pads->setData(3, madeResults<Pad>(12, "More"), false);
    };
    const VSTGUI::CPoint at = LibrarianRig::onRow(pads, 2, 3);
    rig.driver.press(at);
    // Row 2 holds the mouse capture between press and release.
    EXPECT_EQ(rig.editor->getFrame()->getMouseCaptureView(), made[2]);
    rig.driver.release(at);
    // The result grows to 12 rows; the first five row objects are kept at tops of 13 x i, and row
    // 2 shows its new name and stays selected.
    ASSERT_EQ(pads->getRowCount(), 12);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(pads->getRow(i), made[size_t(i)]) << i;
        EXPECT_EQ(pads->getRow(i)->getViewSize().top, 13 * i) << i;
    }
    EXPECT_EQ(pads->getRow(2)->getDisplayString(), "More 02");
    EXPECT_TRUE(pads->getRow(2)->isSelected());
}

TEST_F(LibrarianLists, TheNameStartsAfterButtonOneInTheRowsColour) {
    auto* pads = rig.makeList<Pad>(10, 10, 100);
    pads->setData(0, madeResults<Pad>(5, "Pad"), false);
    // Selecting row 3 lets one pass compare an unselected row with a selected one; setDirty forces
    // the whole list to redraw.
    rig.click(LibrarianRig::onRow(pads, 3, 0));
    rig.driver.clearDraws();
    pads->setDirty(true);
    rig.driver.idle();
    struct Case {
        int row;
        int size;
        VSTGUI::CColor colour;
        std::set<int> pictures;
    };
    // An unselected row draws its name at 9 points in NameColour over the plain pictures; the
    // selected row uses 11 points, SelectedNameColour and the selected pictures.
    const Case cases[] = {
        {2, 9, LibrarianGUIItem_c::NameColour, {TagBackground, TagButton1, TagButton2, TagButton3}},
        {3, 11, LibrarianGUIItem_c::SelectedNameColour,
         {TagSelBackground, TagSelButton1, TagSelButton2, TagSelButton3}},
    };
    for (const Case& c : cases) {
        const VSTGUI::CView* row = pads->getRow(c.row);
        const VSTGUI::RecordingDrawContext::Record_t* text = nullptr;
        for (const auto* r : rig.driver.draws().recordsOf(row))
            if (r->op.kind == VSTGUI::CDrawContext::DrawOp::Kind::Text)
                text = r;
        ASSERT_NE(text, nullptr) << c.row;
        EXPECT_EQ(text->text, "Pad 0" + std::to_string(c.row));
        // 13 pixels plus button 1's width from the list's left edge.
        EXPECT_EQ(text->op.area.left, 10 + 13 + kButtonSide);
        EXPECT_EQ(text->op.area.top, 10 + 13 * c.row);
        // It ends six pixels before button 2.
        EXPECT_EQ(text->op.area.right, 10 + 354 - 6);
        EXPECT_EQ(text->op.state.fontSize, c.size);
        EXPECT_EQ(text->op.state.fontStyle, VSTGUI::kBoldFace);
        EXPECT_EQ(text->op.state.fontColor, c.colour);
        EXPECT_EQ(text->op.align, VSTGUI::kLeftText);
        EXPECT_FALSE(text->op.opaque);
        EXPECT_EQ(picturesDrawn(rig, row), c.pictures);
    }
    // The buttons: 1 at the left, 3 three pixels in from the right, 2
    // five left of 3, one pixel below the row's top.
    const auto* row = static_cast<const LibrarianGUIItem_c*>(pads->getRow(2));
    // Row 2's top is 26, so each button starts at 27; every button is 11 x 11, and button 2 ends
    // five pixels before button 3 starts at 370.
    EXPECT_EQ(row->getButtonRect(1), VSTGUI::CRect(6, 27, 17, 38));
    EXPECT_EQ(row->getButtonRect(3), VSTGUI::CRect(370, 27, 381, 38));
    EXPECT_EQ(row->getButtonRect(2), VSTGUI::CRect(354, 27, 365, 38));
}

// A name of 240 characters is drawn shortened within the row's name area:
// nothing of it reaches the buttons at the right, in any kind of row.
TEST_F(LibrarianLists, ALongNameEndsBeforeTheRowsButtons) {
    // The phrase is repeated until it reaches at least 240 characters, then cut to exactly 240.
    const std::string longName = [] {
        std::string n;
        while (n.size() < 240)
            n += "Wide Mallet Hit ";
        return n.substr(0, 240);
    }();
    auto* pads = rig.makeList<Pad>(10, 10, 60);
    auto* kits = rig.makeList<Kit>(10, 80, 60);
    // Builds a one-item result of kind T; the null pointer argument serves only to pick T.
    auto named = [&]<class T>(T*) {
        typename Tool::Search::Results_c<T>::List list;
        auto item = std::make_shared<T>();
        item->name = longName.c_str();
        list.push_back(std::move(item));
        return Tool::Search::Results_c<T>(std::move(list));
    };
    pads->setData(0, named(static_cast<Pad*>(nullptr)), false);
    kits->setData(0, named(static_cast<Kit*>(nullptr)), false);
    rig.driver.clearDraws();
    rig.driver.idle();
    for (GUI::BrowserContainer_i* list : std::initializer_list<GUI::BrowserContainer_i*>{pads, kits}) {
        const auto* row = static_cast<const LibrarianGUIItem_c*>(list->getRow(0));
        // The list's origin in frame coordinates shifts button 2's rectangle, given in list
        // coordinates, to match the recorded clip rectangles.
        const VSTGUI::CPoint origin = LibrarianRig::onFrame(list, VSTGUI::CPoint(0, 0));
        VSTGUI::CRect button2 = row->getButtonRect(2);
        button2.offset(origin);
        int texts = 0;
        for (const auto* r : rig.driver.draws().recordsOf(row)) {
            if (r->op.kind != VSTGUI::CDrawContext::DrawOp::Kind::Text)
                continue;
            ++texts;
            // The drawn text is shorter than the name, its clip ends at or before button 2, and
            // its fixed-width size fits within the text area.
            EXPECT_LT(r->text.size(), longName.size());
            EXPECT_LE(r->op.clipped.right, button2.left);
            EXPECT_LE(VSTGUI::RecordingDrawContext::fixedTextWidth(r->text.c_str(), r->op.state.fontSize,
                                                                   r->op.state.narrow),
                      r->op.area.width());
        }
        // Each row draws exactly one text.
        EXPECT_EQ(texts, 1);
    }
}

TEST_F(LibrarianLists, HundredBuildScrollAndDestroyCyclesLeaveNothingBehind) {
    std::vector<const VSTGUI::CView*> gone;
    for (int cycle = 0; cycle < 100; ++cycle) {
        auto* pads = rig.makeList<Pad>(10, 10, 100);
        // Cycling covers all 48 slots, with 20 to 26 results in each.
        pads->setData(cycle % 48, madeResults<Pad>(20 + cycle % 7, "Pad"), false);
        rig.driver.wheel(LibrarianRig::onFrame(pads, VSTGUI::CPoint(50, 50)), -1.0f);
        // x 390 lies in the scroll bar's column; y 20 is near its top and y 95 is at the down
        // arrow of the 100-high list.
        const VSTGUI::CPoint thumb = LibrarianRig::onFrame(pads, VSTGUI::CPoint(390, 20));
        rig.driver.press(thumb);
        rig.driver.move(VSTGUI::CPoint(thumb.x, thumb.y + 30));
        rig.driver.release(VSTGUI::CPoint(thumb.x, thumb.y + 30));
        rig.click(LibrarianRig::onRow(pads, 1, cycle % 4));
        rig.driver.idle();
        // Destroyed while its down arrow is held: the repeat stops with it.
        const VSTGUI::CPoint arrow = LibrarianRig::onFrame(pads, VSTGUI::CPoint(390, 95));
        rig.driver.press(arrow);
        rig.driver.advance(120);
        for (int i = 0; i < pads->getRowCount(); ++i)
            gone.push_back(pads->getRow(i));
        gone.push_back(pads->getScrollBar());
        rig.main->removeView(pads);
        // Time passes after the removal while the arrow is still held, so a repeat that outlived
        // the bar would run now.
        rig.driver.advance(200);
        rig.driver.release(arrow);
    }
#ifndef NDEBUG
    for (const VSTGUI::CView* view : gone)
        EXPECT_FALSE(VSTGUI::CReferenceCounter::isAlive(view));
#endif
    // With every list gone, each bitmap the rig holds is back to the rig's single reference.
    for (VSTGUI::CBitmap* b : rig.held)
        EXPECT_EQ(b->getNbReference(), 1);
}

TEST_F(LibrarianLists, TheEndOfAPreviewNeedsAnEditor) {
    // A list built with no editor and never added to a frame; forget releases the only reference.
    auto* pads = new GUI::PadLibrarianBrowser_c(0, 0, 395, 100, nullptr, nullptr, nullptr, 5564);
    pads->setData(0, madeResults<Pad>(3), false);
    pads->setData(1, madeResults<Pad>(3), false);  // no window: nothing to send to
    pads->exitPreload();
    EXPECT_TRUE(events().empty());
    pads->forget();
    auto* kits = rig.makeList<Kit>(10, 10, 100);
    // The kit list in the rig sends the end of the preview for its current slot 0, with busy 0.
    kits->exitPreload();
    EXPECT_EQ(events(), (std::vector<SentEvent>{{"kit", 0, "", kEndPreview, 0}}));
}

} // namespace
} // namespace editortest
