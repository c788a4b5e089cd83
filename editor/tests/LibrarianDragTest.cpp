// A librarian row dragged onto drop targets in another section of the
// window: the moves reach the target under the pointer, in its parent's
// coordinates, the release drops once on the target under it and nowhere
// else, and a drop that refreshes the list leaves the dragged row alive.
#include "editor/CTriggerPad.h"
#include "editor/DropListener.h"
#include "editor/tests/LibrarianTestSupport.h"
#include "editor/tests/PadTestEngine.h"
#include "engine/tests/EngineRig.h"

#include <gtest/gtest.h>

namespace editortest {
namespace {

using Pad = Tool::Search::LibrarianPadItem_c;

// A square target that records what it is told.
class Target : public CView, public DropListener {
public:
    explicit Target(const CRect& r) : CView(r) {}
    void dragMoveListen(DragDropData& data) override { moves.push_back(CPoint(data.x, data.y)); }
    void dragDropListen(DragDropData& data) override {
        drops.push_back(CPoint(data.x, data.y));
        if (onDrop)
            onDrop();
    }
    CRect getObjectRect() override { return getViewSize(); }

    std::vector<CPoint> moves;
    std::vector<CPoint> drops;
    std::function<void()> onDrop;
};

class RowDrag : public testing::Test {
protected:
    void SetUp() override {
        pads = rig.makeList<Pad>(10, 10, 100);
        pads->setData(5, madeResults<Pad>(6, "Pad"), false);
        // Two targets side by side in a section at (420, 40) of the page.
        section = new CModulFrameKx(420, 40, 150, 100, rig.editor->getFrame(), nullptr, "Pads");
        rig.main->addView(section);
        a = new Target(CRect(10, 10, 60, 60));
        b = new Target(CRect(70, 10, 120, 60));
        section->addView(a);
        section->addView(b);
        pads->addDropTarget(a);
        pads->addDropTarget(b);
    }
    // A point of a target (its parent's coordinates) in the frame's.
    CPoint onTarget(const Target* t, CCoord x, CCoord y) const {
        CPoint p(t->getViewSize().left + x, t->getViewSize().top + y);
        return section->localToFrame(p);
    }
    CPoint inTargetsParent(const Target* t, CCoord x, CCoord y) const {
        return CPoint(t->getViewSize().left + x, t->getViewSize().top + y);
    }

    LibrarianRig rig;
    GUI::PadLibrarianBrowser_c* pads = nullptr;
    CModulFrameKx* section = nullptr;
    Target* a = nullptr;
    Target* b = nullptr;
};

TEST_F(RowDrag, MovesReachTheTargetUnderThePointerAndTheReleaseDropsOnce) {
    const CPoint row = LibrarianRig::onRow(pads, 1, 0);
    rig.driver.press(row);
    rig.driver.move(CPoint(row.x + 20, row.y + 3));  // still on the row
    rig.driver.move(onTarget(a, 5, 5));
    rig.driver.move(onTarget(a, 40, 30));
    rig.driver.move(onTarget(a, 55, 30));  // between the targets
    rig.driver.move(onTarget(b, 0, 0));    // edges count
    rig.driver.move(onTarget(b, 25, 49));
    EXPECT_TRUE(b->drops.empty());
    rig.driver.release(onTarget(b, 25, 49));
    EXPECT_EQ(a->moves, (std::vector<CPoint>{inTargetsParent(a, 5, 5), inTargetsParent(a, 40, 30)}));
    EXPECT_EQ(b->moves, (std::vector<CPoint>{inTargetsParent(b, 0, 0), inTargetsParent(b, 25, 49)}));
    EXPECT_TRUE(a->drops.empty());
    EXPECT_EQ(b->drops, (std::vector<CPoint>{inTargetsParent(b, 25, 49)}));
    EXPECT_EQ(pads->getLastSelected(), 1);
}

TEST_F(RowDrag, AReleaseOverNoTargetOrBackOnTheRowDropsNothing) {
    struct Case {
        const char* what;
        long buttons;
        bool backOnRow;
        bool forced;
        bool hidden;
    };
    const Case cases[] = {
        {"over no target", kLButton, false, false, false},
        {"back on the row", kLButton, true, false, false},
        {"a right-button drag", kRButton, false, false, false},
        {"a press ended by the editor", kLButton, false, true, false},
        {"a target on a section not shown", kLButton, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.hidden)
            rig.main->removeView(section, false);
        const CPoint row = LibrarianRig::onRow(pads, 2, 0);
        rig.driver.press(row, c.buttons);
        rig.driver.move(onTarget(a, 20, 20), c.buttons);
        if (c.forced)
            pads->getRow(2)->forceMouseUp();
        const CPoint end = c.backOnRow ? row : (c.forced || c.hidden ? onTarget(a, 20, 20) : CPoint(300, 300));
        rig.driver.move(end, c.buttons);
        rig.driver.release(end, c.buttons);
        rig.driver.advance(5000);
        EXPECT_TRUE(a->drops.empty());
        EXPECT_TRUE(b->drops.empty());
        if (c.hidden) {
            EXPECT_TRUE(a->moves.empty());
            rig.main->addView(section);
        }
        a->moves.clear();
    }
}

TEST_F(RowDrag, ADropThatRefreshesTheListLeavesTheRowAlive) {
    std::vector<GUI::BrowserItem_i*> made;
    for (int i = 0; i < pads->getRowCount(); ++i)
        made.push_back(pads->getRow(i));
    // The pad loads, and the library shows a longer result: the save of
    // the load lands in the list as the drag ends.
    b->onDrop = [&] { pads->setData(5, madeResults<Pad>(30, "More"), false); };
    const CPoint row = LibrarianRig::onRow(pads, 3, 0);
    rig.driver.press(row);
    rig.driver.move(onTarget(b, 30, 30));
    rig.driver.release(onTarget(b, 30, 30));
    EXPECT_EQ(b->drops.size(), 1u);
    ASSERT_EQ(pads->getRowCount(), 30);
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(pads->getRow(int(i)), made[i]);
    // Dragged again after the refresh: the same row, the new name.
    EXPECT_EQ(pads->getRow(3)->getDisplayString(), "More 03");
    b->onDrop = nullptr;
    rig.driver.advance(5000);
    rig.driver.press(row);
    rig.driver.move(onTarget(a, 30, 30));
    rig.driver.release(onTarget(a, 30, 30));
    EXPECT_EQ(a->drops.size(), 1u);
}

TEST_F(RowDrag, APadRowDraggedAcrossTriggerPadsLoadsOnlyThePadItIsLetGoOn) {
    // The trigger drop pads of pads 5 and 6, whose engine's editor records
    // what it is asked.
    PadEngine padEngine;
    enginetest::RecordingEditor recording;
    padEngine.setSynthEditor(&recording);
    auto* pad5 = new CTriggerDropPad(CRect(10, 70, 50, 90), rig.editor, CTriggerDropPad::FirstPadTag + 5, nullptr,
                                     &padEngine);
    auto* pad6 = new CTriggerDropPad(CRect(60, 70, 100, 90), rig.editor, CTriggerDropPad::FirstPadTag + 6, nullptr,
                                     &padEngine);
    section->addView(pad5);
    section->addView(pad6);
    pads->addDropTarget(pad5);
    pads->addDropTarget(pad6);
    const CPoint row = LibrarianRig::onRow(pads, 2, 0);
    rig.driver.press(row);
    CPoint over(12, 75);
    section->localToFrame(over);
    for (int x = 0; x < 80; x += 4)
        rig.driver.move(CPoint(over.x + x, over.y));
    EXPECT_TRUE(recording.calls.empty());
    rig.driver.release(CPoint(over.x + 76, over.y));
    EXPECT_EQ(recording.calls, (std::vector<std::string>{"dropLoadPad 6"}));
    EXPECT_EQ(pads->getLastSelected(), 2);
    EXPECT_TRUE(padEngine.played.empty());
    pads->removeDropTarget(pad5);
    pads->removeDropTarget(pad6);
    section->removeView(pad5);
    section->removeView(pad6);
    padEngine.setSynthEditor(nullptr);
}

} // namespace
} // namespace editortest
