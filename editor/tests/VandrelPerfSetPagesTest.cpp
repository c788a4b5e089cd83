// The performance-set page on a real engine, headless: the list's rows and
// their texts, row drags that move entries (with the held-button scroll on
// the fake clock), the selection steps, kit rows dragged from the kit
// librarian, the editor's fills and clears of the set, the hidden view,
// program changes and a saved set loaded in a fresh instance, commands
// after the window closed and open, drag and close cycles, and the page
// held against its stored picture.
#include "editor/PerfGUIItem_c.h"
#include "editor/PerformanceSet_c.h"
#include "editor/VScrollBar_c.h"
#include "editor/CTouchAreaKx.h"
#include "editor/tests/PageReference.h"
#include "editor/tests/ProductEditorRig.h"
#include "engine/VandrelCmdCodes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace editortest {
namespace {

using namespace VSTGUI;
using namespace Tool::Search;
using Tool::Disk::Path_c;
namespace F = VandrelFrame;

constexpr int BrowserState = 5514, EditMode = 4500;
constexpr int KitsState = 1;
// The list's corner on its page and its rows.
constexpr int ListX = 54, ListY = 78, RowHeight = 13;

// Copies the text out through c_str, so the checks compare it with std::string values and print
// readable text when they fail.
std::string str(const Kel::String_c& s) { return std::string(s.c_str()); }

std::string kitName(int n) {
    char name[16];
    // The number is zero-padded to three digits, so kitName(7) is "Kit 007" and kitName(150) is
    // "Kit 150"; these names and the ".QD_V_Kit" paths built from them are what the tests compare
    // against.
    std::snprintf(name, sizeof name, "Kit %03d", n);
    return name;
}

// The product editor with its kit loads recorded, not carried out.
std::vector<std::string> loadedKits;
// Replaces the editor's kit load with a record of the requested path in loadedKits, so a program
// change can be checked without reading kit files; PerfRig clears the record on construction.
class KitRecorder : public VandrelEditor_c {
public:
    using VandrelEditor_c::VandrelEditor_c;
    void loadKit(const Path_c& path) override { loadedKits.emplace_back(path.c_str()); }
};
// Factory handed to ProductEditorRig so that the editor it builds is a KitRecorder.
VandrelEditor_c* kitRecorder(AudioEffect* effect) { return new KitRecorder(effect); }

// The editor opened on `kits` kits of our own ("Kit 000" ...), listed in
// the kit librarian.
struct PerfRig {
    // The rig must be declared before editor: members are initialized in declaration order, and
    // editor binds to *rig.editor.
    ProductEditorRig rig{true, resourceFolder(), kitRecorder};
    VandrelEditor_c& editor = *rig.editor;

    // The kits are added to the engine before the window opens, so the kit librarian lists exactly
    // these records; the tests count its shown result (3 or 200) against this argument.
    explicit PerfRig(int kits = 3) {
        loadedKits.clear();
        KitEngine_c& engine = editor.getKitEngine();
        engine.updateInputData();
        engine.emptyEngine();
        for (int n = 0; n < kits; ++n) {
            LibrarianKitItem_c item;
            item.name = kitName(n).c_str();
            item.path = Path_c((kitName(n) + ".QD_V_Kit").c_str());
            engine.addInputItem(item, true);
        }
        // Records of our own, with no files: the searches keep them while
        // the folders stay as they are.
        editor.takeLibrariesAsListedForTests();
        // A failed open is reported, but the constructor still runs on.
        EXPECT_TRUE(rig.open());
        rig.idle();
        editor.resetKitSearch();
    }
    // Each rig closes its window on destruction; tests that close it early still reach this call.
    ~PerfRig() { rig.close(); }

    Vandrel_c& engine() { return rig.engine(); }
    GUI::PerfSet& set() { return engine().getPerfSet(); }
    GUI::PerformanceSet_c& list() { return *editor.getPerfSetList(); }
    GUI::KitLibrarianBrowser_c& kits() { return *editor.getKitList(); }
    // Sends the command as the GUI would and then runs one idle pass, so the checks that follow
    // see the views after the command.
    void command(int code) {
        engine().processGUICmd(code, -1, 0, nullptr);
        rig.idle();
    }
    // The performance-set view on, beside the kit librarian.
    void showView() {
        // Edit mode, edit page and browser state are set through the rig; KitsState puts the kit
        // librarian beside the list.
        rig.set(EditMode, 0);
        rig.set(VandrelId::EditPage, 0);
        rig.set(BrowserState, KitsState);
        // The toggle command flips the view, so it is sent only while the list is hidden; calling
        // showView again on a shown list changes nothing.
        if (!list().isShown())
            command(VandrelCmd::TogglePerfSetView);
    }
    // Entries "E0" ... "E127".
    void fillNumbered() {
        // Sets every entry and then pushes the whole set to the list once with updatePerfSet, so
        // rows and entries agree before any drag.
        for (int n = 0; n < GUI::PerfSet::Entries; ++n)
            set().setEntry(n, Path_c(("E" + std::to_string(n)).c_str()));
        editor.updatePerfSet();
    }
    // An entry that was never filled or was cleared comes back as an empty string.
    std::string entry(int n) { return str(set().entry(n)); }
    // The middle of row `row` in the window, as the list is scrolled now.
    CPoint rowPoint(int row) {
        // Rows start one pixel below the list's top, and the scroll offset is zero or negative.
        // Unscrolled, row 2's middle is 78 + 0 + 1 + 26 + 6 = 111 below the page top; scrolled by
        // -130, row 12 lands on the same 78 - 130 + 1 + 156 + 6 = 111.
        const CRect page = frameInWindow(*rig.frame(F::PerformanceSet));
        return CPoint(page.left + ListX + 40,
                      page.top + ListY + list().getScrollOffset() + 1 + RowHeight * row + RowHeight / 2);
    }
    CPoint abovePoint() {
        // A point 20 pixels above the list's top edge, at the same x; a button held here during a
        // row drag scrolls the list upward.
        const CRect page = frameInWindow(*rig.frame(F::PerformanceSet));
        return CPoint(page.left + ListX + 40, page.top + ListY - 20);
    }
    // Counts the non-empty entries of the engine's set, not the list's copy.
    int filled() {
        int n = 0;
        for (int i = 0; i < GUI::PerfSet::Entries; ++i)
            n += set().entry(i).empty() ? 0 : 1;
        return n;
    }
};

// ---------------------------------------------------------------- the list

TEST(PerfSetList, RowsShowTheirNumberInThreeCharactersAndTheKit) {
    // Entries are set before the view is shown, so the rows are built from them.
    PerfRig p;
    p.set().setEntry(0, Path_c("Acid Kit"));
    p.set().setEntry(99, Path_c("Brush"));
    p.set().setEntry(127, Path_c("Last One"));
    p.showView();
    ASSERT_TRUE(p.rig.shown(F::PerformanceSet));
    ASSERT_EQ(p.list().getRowCount(), 128);
    // Each row shows its number right-aligned in three characters, a dot and two spaces, then the
    // entry; an empty entry like 5 keeps only that six-character prefix.
    const struct {
        int row;
        const char* text;
    } rows[] = {{0, "  0.  Acid Kit"}, {5, "  5.  "}, {99, " 99.  Brush"}, {127, "127.  Last One"}};
    for (const auto& r : rows)
        EXPECT_EQ(str(p.list().getRow(r.row)->getDisplayString()), r.text) << r.row;
    // 128 rows of 13 pixels give 1664 pixels of content.
    EXPECT_EQ(p.list().getScrollBar()->getContentHeight(), 128 * RowHeight);
}

TEST(PerfSetList, RowDragsMoveTheEntryShiftTheRowsBetweenAndSelectTheTarget) {
    const struct {
        const char* name;
        int from;
        std::vector<int> over;  // rows passed, the last the release's
        int to;
        // Each list gives entries 0 to 11 after the drop by their old numbers: moving 2 down to 5
        // shifts 3, 4 and 5 up one place; moving 10 up to 7 shifts 7, 8 and 9 down one.
        std::vector<int> expected;  // entries 0..11 afterwards, by old number
    } cases[] = {
        {"down", 2, {3, 4, 5}, 5, {0, 1, 3, 4, 5, 2, 6, 7, 8, 9, 10, 11}},
        {"up", 10, {9, 8, 7}, 7, {0, 1, 2, 3, 4, 5, 6, 10, 7, 8, 9, 11}},
        {"away and back", 2, {3, 4, 5, 4, 2}, 4, {0, 1, 3, 4, 2, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PerfRig p;
        p.fillNumbered();
        p.showView();
        // The press alone selects the source row before any move.
        p.rig.driver.press(p.rowPoint(c.from));
        EXPECT_EQ(p.list().getLastSelected(), c.from);
        for (int row : c.over) {
            p.rig.driver.move(p.rowPoint(row));
            // A passed row below the source carries the down marker and one above it the up
            // marker; the source row itself is not checked.
            if (row != c.from) {
                auto* marked = static_cast<GUI::PerfGUIItem_c*>(p.list().getRow(row));
                EXPECT_EQ(marked->getMarker(), row > c.from ? p.list().getDownMarker() : p.list().getUpMarker())
                    << row;
            }
        }
        p.rig.driver.release(p.rowPoint(c.over.back()));
        for (int n = 0; n < 12; ++n) {
            EXPECT_EQ(p.entry(n), "E" + std::to_string(c.expected[size_t(n)])) << n;
            // Dropping the six-character number prefix leaves the row's kit text, which must match
            // the engine's entry after the move.
            EXPECT_EQ(str(p.list().getRow(n)->getDisplayString()).substr(6), p.entry(n)) << n;
            EXPECT_EQ(static_cast<GUI::PerfGUIItem_c*>(p.list().getRow(n))->getMarker(), nullptr) << n;
        }
        EXPECT_EQ(p.list().getLastSelected(), c.to);
        EXPECT_EQ(p.list().getSelection(), std::set<int>{c.to});
        // Entries past the dragged range, such as the last, stay where they were.
        EXPECT_EQ(p.entry(127), "E127");
    }
}

TEST(PerfSetList, ARowNeverMovedOrReleasedBesideTheListMovesNothing) {
    // With outside false the row is pressed and released on itself; with true the pointer passes
    // row 6 and then leaves the list 400 pixels to the right.
    for (bool outside : {false, true}) {
        SCOPED_TRACE(outside);
        PerfRig p;
        p.fillNumbered();
        p.showView();
        p.rig.driver.press(p.rowPoint(3));
        CPoint end = p.rowPoint(3);
        if (outside) {
            p.rig.driver.move(p.rowPoint(6));
            end = CPoint(p.rowPoint(6).x + 400, p.rowPoint(6).y);
            p.rig.driver.move(end);
            // Leaving sideways must not start the held-button scroll that leaving above starts.
            EXPECT_FALSE(static_cast<GUI::PerfGUIItem_c*>(p.list().getRow(3))->isScrolling());
        }
        p.rig.driver.release(end);
        for (int n = 0; n < 8; ++n) {
            EXPECT_EQ(p.entry(n), "E" + std::to_string(n)) << n;
            EXPECT_EQ(static_cast<GUI::PerfGUIItem_c*>(p.list().getRow(n))->getMarker(), nullptr) << n;
        }
        // Either way the order stays and the pressed row stays selected.
        EXPECT_EQ(p.list().getLastSelected(), 3);
    }
}

TEST(PerfSetList, AButtonHeldAboveTheListScrollsALineEveryEightMsUntilTheTop) {
    PerfRig p;
    p.fillNumbered();
    p.showView();
    GUI::PerformanceSet_c& list = p.list();
    // Ten rows up (-130); handleVScroll applies the offset to the list's view so that row 12 is
    // visible to press.
    list.setScrollOffset(-10 * RowHeight);
    list.handleVScroll();
    p.rig.driver.press(p.rowPoint(12));
    p.rig.driver.move(p.abovePoint());
    std::vector<int> offsets;
    for (int tick = 0; tick < 12; ++tick) {
        // Each ScrollMs on the fake clock moves one row, 13 pixels, so ten ticks bring -130 to 0
        // and the last two ticks stay clamped at the top.
        p.rig.driver.advance(GUI::PerfGUIItem_c::ScrollMs);
        offsets.push_back(list.getScrollOffset());
    }
    const std::vector<int> expected = {-117, -104, -91, -78, -65, -52, -39, -26, -13, 0, 0, 0};
    EXPECT_EQ(offsets, expected);
    // Back inside the list: the scroll stops.
    list.setScrollOffset(-10 * RowHeight);
    list.handleVScroll();
    p.rig.driver.move(p.abovePoint());
    // Two periods from -130 give -104; moving back over row 14 must then hold the offset for ten
    // more periods.
    p.rig.driver.advance(2 * GUI::PerfGUIItem_c::ScrollMs);
    EXPECT_EQ(list.getScrollOffset(), -104);
    p.rig.driver.move(p.rowPoint(14));
    p.rig.driver.advance(10 * GUI::PerfGUIItem_c::ScrollMs);
    EXPECT_EQ(list.getScrollOffset(), -104);
    // Releasing over row 14 moves the dragged entry E12 there.
    p.rig.driver.release(p.rowPoint(14));
    EXPECT_EQ(p.entry(14), "E12");
}

TEST(PerfSetList, AdvancePositionStaysWithinTheEntries) {
    PerfRig p;
    const struct {
        int selected, n, expected;
    } cases[] = {{-1, 1, 0}, {5, 3, 8}, {127, 1, 127}, {0, -1, 0}, {120, 28, 127}, {3, -10, 0}};
    for (const auto& c : cases) {
        p.list().deSelectAll();
        p.list().select(c.selected);
        p.list().advancePosition(c.n);
        EXPECT_EQ(p.list().getLastSelected(), c.expected) << c.selected << " + " << c.n;
        // After any step exactly one row is selected.
        EXPECT_EQ(p.list().getSelection().size(), 1u);
    }
}

// ---------------------------------------------------------------- kits dragged from the kit librarian

TEST(PerfSetList, AKitRowDroppedOverEntryFourFillsItOnce) {
    PerfRig p;
    p.showView();
    ASSERT_TRUE(p.rig.shown(F::KitLibrarian));
    GUI::KitLibrarianBrowser_c& kits = p.kits();
    ASSERT_EQ(kits.shownResults().size(), 3u);
    const CPoint kitRow = middleOf(inWindow(*kits.getRow(1)));
    p.rig.driver.press(kitRow);
    p.rig.driver.move(p.rowPoint(2));
    // While a kit is dragged over the list, the row under the pointer becomes selected.
    EXPECT_EQ(p.list().getLastSelected(), 2);
    p.rig.driver.move(p.rowPoint(4));
    EXPECT_EQ(p.list().getLastSelected(), 4);
    p.rig.driver.release(p.rowPoint(4));
    EXPECT_EQ(p.entry(4), str(kits.shownResults()[1]->name));
    // Passing row 2 filled nothing: only the release fills, and one entry.
    EXPECT_EQ(p.filled(), 1);
    EXPECT_EQ(str(p.list().getRow(4)->getDisplayString()), "  4.  " + p.entry(4));
}

TEST(PerfSetList, AKitDroppedOnTheBottomEdgeOfTheScrolledListFillsTheLastEntry) {
    PerfRig p;
    p.showView();
    GUI::PerformanceSet_c& list = p.list();
    // Asking for the full content height is clamped to the list height minus the content: with a
    // list 494 high, 494 - 1664 = -1170.
    list.setScrollOffset(-128 * RowHeight);
    list.handleVScroll();
    ASSERT_EQ(list.getScrollOffset(), int(list.getHeight()) - 128 * RowHeight);
    GUI::KitLibrarianBrowser_c& kits = p.kits();
    p.rig.driver.press(middleOf(inWindow(*kits.getRow(2))));
    p.rig.driver.move(p.rowPoint(126));
    EXPECT_EQ(list.getLastSelected(), 126);
    // The list's last pixel row, which the last row's rectangle holds.
    const CRect page = frameInWindow(*p.rig.frame(F::PerformanceSet));
    // Relative to the list's top this is y 494; at offset -1170 the last row spans -1170 + 1 +
    // 1651 = 482 to 495, so the point falls in row 127 and not row 126.
    const CPoint edge(page.left + ListX + 40, page.top + int(list.getViewSize().bottom));
    p.rig.driver.move(edge);
    EXPECT_EQ(list.getLastSelected(), 127);
    p.rig.driver.release(edge);
    EXPECT_EQ(p.entry(127), str(kits.shownResults()[2]->name));
    EXPECT_EQ(p.filled(), 1);
    EXPECT_EQ(list.getSelection(), std::set<int>{127});
}

TEST(PerfSetList, AHiddenListIgnoresKitDrags) {
    PerfRig p;
    p.showView();
    // The view is shown and then toggled off, so the list exists but is hidden.
    p.command(VandrelCmd::TogglePerfSetView);
    ASSERT_FALSE(p.list().isShown());
    p.kits().select(0);
    p.list().select(2);
    DropListener::DragDropData data;
    // The drag data holds the middle of row 6 in page coordinates: the list's top plus 1 + 78 + 3.
    data.y = int(p.list().getViewSize().top) + 1 + RowHeight * 6 + 3;
    p.list().dragMoveListen(data);
    // Even with a kit selected, the hidden list neither moves its selection nor fills an entry.
    EXPECT_EQ(p.list().getLastSelected(), 2);
    p.list().dragDropListen(data);
    EXPECT_EQ(p.filled(), 0);
}

// ---------------------------------------------------------------- the editor's fills and clears

TEST(PerfSetPage, TheMultipleAddFillsFromTheSelectedEntryUpToTheLast) {
    const struct {
        int selected;
        int first, count, selectedAfter;
    } cases[] = {{100, 100, 28, 127}, {-1, 0, 128, 127}, {1, 1, 127, 127}, {0, 0, 128, 127}};
    PerfRig p(200);
    p.showView();
    ASSERT_EQ(p.kits().shownResults().size(), 200u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        // Each case starts from an empty set.
        p.command(VandrelCmd::ClearPerfSet);
        p.list().select(c.selected);
        p.command(VandrelCmd::AddKitsToPerfSet);
        EXPECT_EQ(p.filled(), c.count);
        EXPECT_EQ(p.entry(c.first), str(p.kits().shownResults()[0]->name));
        // The kits go in their shown order, so entry 127 holds kit 127 - first: kit 27 when the
        // fill starts at entry 100.
        EXPECT_EQ(p.entry(127), str(p.kits().shownResults()[size_t(127 - c.first)]->name));
        EXPECT_EQ(p.list().getLastSelected(), c.selectedAfter);
        EXPECT_EQ(str(p.list().getRow(c.first)->getDisplayString()).substr(6), p.entry(c.first));
    }
    // A few kits from entry 5: the selection lands behind the last one.
    PerfRig few(3);
    few.showView();
    // Three kits from entry 5 fill 5, 6 and 7, and the selection moves to entry 8, the one after
    // the last.
    few.list().select(5);
    few.command(VandrelCmd::AddKitsToPerfSet);
    EXPECT_EQ(few.filled(), 3);
    EXPECT_EQ(few.entry(7), "Kit 002");
    EXPECT_EQ(few.list().getLastSelected(), 8);
}

TEST(PerfSetPage, TheSingleAddNeedsBothSelectionsAndAKitOfTheResult) {
    PerfRig p(200);
    p.showView();
    GUI::KitLibrarianBrowser_c& kits = p.kits();
    // No kit selected, then no entry selected: nothing.
    p.list().select(3);
    // Only an entry is selected here, and then only a kit: neither command fills anything.
    p.command(VandrelCmd::AddKitToPerfSet);
    p.list().deSelectAll();
    kits.select(2);
    p.command(VandrelCmd::AddKitToPerfSet);
    EXPECT_EQ(p.filled(), 0);
    // Both: the entry is filled and, with advance, the next selected.
    p.list().select(126);
    p.command(VandrelCmd::AddKitToPerfSet);
    EXPECT_EQ(p.entry(126), str(kits.shownResults()[2]->name));
    // With advance the selection moves from 126 to 127; at 127 it stays, and the same kit fills
    // the last entry.
    EXPECT_EQ(p.list().getLastSelected(), 127);
    p.command(VandrelCmd::AddKitToPerfSet);
    EXPECT_EQ(p.entry(127), str(kits.shownResults()[2]->name));
    EXPECT_EQ(p.list().getLastSelected(), 127);
    // Without advance (a dropped kit) the selection stays.
    p.list().select(40);
    // The false argument turns the advance off, as for a dropped kit; entries 126, 127 and 40 are
    // now filled.
    p.editor.addSingleToPerfSet(false);
    EXPECT_EQ(p.list().getLastSelected(), 40);
    EXPECT_EQ(p.filled(), 3);
    // A kit row beyond the result the list shows now: nothing, by command
    // or by a drop.
    KitEngine_c::Results few;
    {
        auto& list = few.edit();
        for (size_t i = 0; i < 3; ++i)
            list.push_back(kits.shownResults()[i]);
    }
    // The librarian now shows only the first three kits, while its old selection of row 150 is
    // kept.
    kits.setData(0, few, false);
    kits.select(150);  // a row the longer result left
    ASSERT_EQ(kits.getLastSelected(), 150);
    p.list().select(60);
    p.command(VandrelCmd::AddKitToPerfSet);
    GUI::MovePerfSetItem dropped;
    // A drop with default MovePerfSetItem data, beside the command, must not fill entry 60 from
    // the out-of-range kit row.
    p.engine().ProductSpecificUpdate(-1, &dropped);
    EXPECT_TRUE(p.set().entry(60).empty());
    EXPECT_EQ(p.filled(), 3);
}

TEST(PerfSetPage, ClearingEmptiesTheSelectedEntryAndSelectsTheNext) {
    PerfRig p;
    p.fillNumbered();
    p.showView();
    p.list().select(9);
    // Clearing entry 9 leaves its row with only the number prefix and moves the selection to entry
    // 10.
    p.command(VandrelCmd::ClearPerfSetEntry);
    EXPECT_TRUE(p.set().entry(9).empty());
    EXPECT_EQ(str(p.list().getRow(9)->getDisplayString()), "  9.  ");
    EXPECT_EQ(p.list().getLastSelected(), 10);
    EXPECT_EQ(p.filled(), 127);
    // Nothing selected: nothing cleared.
    p.list().deSelectAll();
    p.command(VandrelCmd::ClearPerfSetEntry);
    EXPECT_EQ(p.filled(), 127);
    // Clearing the whole set also drops the selection to -1 and empties every row, the last
    // included.
    p.command(VandrelCmd::ClearPerfSet);
    EXPECT_EQ(p.filled(), 0);
    EXPECT_EQ(p.list().getLastSelected(), -1);
    EXPECT_EQ(str(p.list().getRow(127)->getDisplayString()), "127.  ");
}

TEST(PerfSetPage, AHiddenViewKeepsItsOldCopyUntilShownAgain) {
    PerfRig p;
    p.showView();
    p.set().setEntry(1, Path_c("Before"));
    p.editor.updatePerfSet();
    p.command(VandrelCmd::TogglePerfSetView);
    EXPECT_FALSE(p.list().isShown());
    p.set().setEntry(1, Path_c("After"));
    p.editor.updatePerfSet();
    // While hidden, the list keeps the copy it had; the engine's set already holds "After".
    EXPECT_EQ(str(p.list().getEntry(1)), "Before");
    EXPECT_EQ(str(p.list().getRow(1)->getDisplayString()), "  1.  Before");
    // Showing the view again takes the current set into the rows.
    p.command(VandrelCmd::TogglePerfSetView);
    EXPECT_TRUE(p.list().isShown());
    EXPECT_EQ(str(p.list().getRow(1)->getDisplayString()), "  1.  After");
}

TEST(PerfSetPage, ButtonsSitAtTheirPlaces) {
    PerfRig p;
    CModulFrameKx* page = p.rig.frame(F::PerformanceSet);
    ASSERT_NE(page, nullptr);
    const struct {
        // Each button is given by its edit-record index, the command it sends, and its corner on
        // the page; every face is 39 by 15 pixels.
        int index, command, x, y;
    } buttons[] = {{5533, 121, 264, 60}, {5534, 120, 305, 60}, {5535, 119, 370, 60}, {5536, 123, 11, 266},
                   {5537, 122, 11, 282}, {5538, 124, 11, 298}, {5539, 126, 11, 330}, {5540, 125, 11, 346}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.index);
        CControl* control = p.editor.getEditRecord(b.index).control;
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->getParentView(), page);
        EXPECT_EQ(control->getViewSize(), CRect(b.x, b.y, b.x + 39, b.y + 15));
        EXPECT_NE(dynamic_cast<CTouchAreaKx*>(control), nullptr);
    }
    EXPECT_EQ(p.list().getParentView(), page);
    // The list is 352 pixels wide and 494 high, with its corner at ListX, ListY.
    EXPECT_EQ(p.list().getViewSize(), CRect(54, 78, 54 + 352, 78 + 494));
    // Clicked, the set's buttons send their commands.
    p.showView();
    auto click = [&](int index) {
        // Four idle passes after the click let the command reach the set and the views.
        p.rig.driver.click(middleOf(inWindow(*p.editor.getEditRecord(index).control)));
        for (int k = 0; k < 4; ++k)
            p.rig.idle();
    };
    p.list().select(2);
    // With entry 2 selected the three kits fill entries 2, 3 and 4.
    click(5537);  // every kit from entry 2 on
    EXPECT_EQ(p.entry(2), "Kit 000");
    EXPECT_EQ(p.filled(), 3);
    p.list().select(3);
    click(5539);  // the selected entry cleared
    EXPECT_EQ(p.filled(), 2);
    p.kits().select(1);
    p.list().select(10);
    click(5536);  // the selected kit into entry 10
    EXPECT_EQ(p.entry(10), "Kit 001");
    // After this click the set holds the three kits again, with Kit 000 in entry 0.
    click(5538);  // cleared, then every kit from entry 0
    EXPECT_EQ(p.filled(), 3);
    EXPECT_EQ(p.entry(0), "Kit 000");
    click(5540);  // cleared
    EXPECT_EQ(p.filled(), 0);
}

// The load, save and close buttons lie above the list: a press anywhere on
// them, their lowest rows too, does their command and none reaches the list.
TEST(PerfSetPage, LoadSaveAndCloseAnswerPressesOnTheirWholeFace) {
    PerfRig p;
    ScriptedResponder_c& answers = p.rig.rig.responder;
    p.showView();
    // The list is a container: its rectangle lies in its page's coordinates.
    const CCoord listTop = frameInWindow(*p.rig.frame(F::PerformanceSet)).top + p.list().getViewSize().top;
    for (int index : {5533, 5534, 5535}) {
        const CRect face = inWindow(*p.editor.getEditRecord(index).control);
        EXPECT_LE(face.bottom, listTop) << index;
        // The top row, the middle and the lowest row of the face.
        for (CCoord y : {face.top, (face.top + face.bottom) / 2, face.bottom - 1}) {
            SCOPED_TRACE(std::to_string(index) + " at y " + std::to_string(y));
            // Shown again before each click, since the close button hides the list.
            p.showView();
            answers.clear();
            answers.chooseFile("");  // the panel is cancelled
            const int selected = p.list().getLastSelected();
            p.rig.driver.click(CPoint((face.left + face.right) / 2, y));
            // The fake clock is moved on and the editor idled so any deferred command or dialog
            // has run before the checks.
            p.rig.driver.advance(5000);
            for (int k = 0; k < 4; ++k)
                p.rig.idle();
            // An unchanged selection shows the press did not reach the list.
            EXPECT_EQ(p.list().getLastSelected(), selected);
            if (index == 5535) {
                EXPECT_FALSE(p.list().isShown());
                EXPECT_TRUE(answers.dialogs().empty());
            } else {
                ASSERT_EQ(answers.dialogs().size(), 1u);
                // Save opens a save panel, load an open panel; the cancelled answer leaves the
                // list shown.
                EXPECT_EQ(answers.dialogs()[0].mode, index == 5534 ? FileDialogRequest_t::Save : FileDialogRequest_t::Open);
                EXPECT_TRUE(p.list().isShown());
            }
        }
    }
}

// ---------------------------------------------------------------- the set at work

TEST(PerfSetPage, AFilledSetSwitchesKitsAndComesBackInAFreshInstance) {
    qdvtest::TempDir files;
    // The set file lies in a temporary folder, so the fresh instance can only get its rows from
    // this file.
    const std::string setFile = files.path() + "/drags.QD_V_Set";
    std::vector<std::string> rows;
    {
        PerfRig p;
        p.showView();
        // Kit 000 .. 002 dropped on entries 3, 4, 5.
        for (int k = 0; k < 3; ++k) {
            p.rig.driver.press(middleOf(inWindow(*p.kits().getRow(k))));
            p.rig.driver.move(p.rowPoint(3 + k));
            p.rig.driver.release(p.rowPoint(3 + k));
        }
        ASSERT_EQ(p.entry(4), "Kit 001");
        loadedKits.clear();
        // Program change 4 selects entry 4, so the recorded load must be that kit's path.
        p.engine().holdCmdtoGUI(ToEditor::MidiProgram, 0, 4);
        p.engine().SynthIdle();
        EXPECT_EQ(loadedKits, std::vector<std::string>{"Kit 001.QD_V_Kit"});
        for (int n = 0; n < 8; ++n)
            rows.push_back(str(p.list().getRow(n)->getDisplayString()));
        // The save panel is answered with the file, and the rows read before saving are what the
        // fresh instance must show.
        p.rig.rig.responder.chooseFile(setFile);
        p.command(VandrelCmd::SavePerfSet);
    }
    // The first rig's scope has ended, so its window is closed before this instance opens.
    PerfRig fresh;
    fresh.showView();
    fresh.rig.rig.responder.chooseFile(setFile);
    fresh.command(VandrelCmd::LoadPerfSet);
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(str(fresh.list().getRow(n)->getDisplayString()), rows[size_t(n)]) << n;
}

// ---------------------------------------------------------------- after the window closed

TEST(PerfSetAfterClose, CommandsDoNothingAndCyclesRunClean) {
    PerfRig p;
    p.fillNumbered();
    // With the window closed the editor has no list, and the commands below must leave all 128
    // entries as they were.
    p.rig.close();
    EXPECT_EQ(p.editor.getPerfSetList(), nullptr);
    for (int command : {VandrelCmd::PadBrowserParent, VandrelCmd::LoopBrowserParent, VandrelCmd::PadBrowserToLayers,
                        VandrelCmd::PadBrowserToPads, VandrelCmd::LoopBrowserToLoop, VandrelCmd::AddKitsToPerfSet,
                        VandrelCmd::AddKitToPerfSet, VandrelCmd::ClearPerfSetEntry}) {
        SCOPED_TRACE(command);
        p.engine().processGUICmd(command, -1, 0, nullptr);
    }
    GUI::MovePerfSetItem dropped;
    p.engine().ProductSpecificUpdate(-1, &dropped);
    EXPECT_EQ(p.filled(), 128);
    EXPECT_EQ(p.entry(0), "E0");
    // Replacing and clearing the set still work on the engine's set with the window closed.
    p.engine().processGUICmd(VandrelCmd::ReplacePerfSet, -1, 0, nullptr);
    EXPECT_EQ(p.filled(), 0);
    p.fillNumbered();
    p.engine().processGUICmd(VandrelCmd::ClearPerfSet, -1, 0, nullptr);
    EXPECT_EQ(p.filled(), 0);
    // Open, drag (some closed during the drag) and close.
    p.fillNumbered();
    // Each pass opens, shows the view, presses row 1 and scrolls one step above the list; even
    // passes drop on row 2 and odd passes close with the button still held.
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(p.rig.open());
        p.rig.idle();
        p.showView();
        p.rig.driver.press(p.rowPoint(1));
        p.rig.driver.move(p.abovePoint());
        p.rig.driver.advance(GUI::PerfGUIItem_c::ScrollMs);
        if (i % 2 == 0) {
            p.rig.driver.move(p.rowPoint(2));
            p.rig.driver.release(p.rowPoint(2));
        }
        p.rig.close();
    }
    EXPECT_EQ(p.editor.getPerfSetList(), nullptr);
    // Moves only reorder entries, so all 128 stay filled after every cycle.
    EXPECT_EQ(p.filled(), 128);
}

TEST(PerfSetPictures, ThePerformanceSetPageMatchesItsReference) {
    PerfRig p;
    p.fillNumbered();
    p.showView();
    // Row 3 is selected and the editor idled, so the reference includes the selection as drawn.
    p.list().select(3);
    p.rig.idle();
    expectPageMatchesReference(*p.editor.getFrame(), "performance-set");
}

} // namespace
} // namespace editortest
