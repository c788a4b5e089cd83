// View trees: ownership through add, remove and forget in every mix,
// moving views between containers, lookups and coordinates, and a removed
// view losing the frame's capture, focus and pointer at once (the view that
// held the capture told while it is still in the frame), and a child moved
// on top keeping them.
#include "platform/gui/CFrame.h"
#include "platform/gui/tests/GuiProbes.h"
#include "platform/gui/testing/GuiTestDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>

namespace guitest {
namespace {

// Counts the probe views alive.
struct Census {
    std::set<const CView*> alive;
    ProbeView* make(const CRect& r) {
        auto* v = new ProbeView(r);
        alive.insert(v);
        v->onDestroy = [this, v] { alive.erase(v); };
        return v;
    }
    bool isAlive(const CView* v) const { return alive.count(v) != 0; }
};

// A frame with two sections; each section holds two probe views.
struct Tree {
    Census census;
    CFrame* frame = new CFrame(CRect(0, 0, 400, 300), nullptr, nullptr);
    CViewContainer* left = new CViewContainer(CRect(0, 0, 200, 300));
    CViewContainer* right = new CViewContainer(CRect(200, 0, 400, 300));
    ProbeView* a = census.make(CRect(10, 10, 50, 50));
    ProbeView* b = census.make(CRect(60, 10, 100, 50));
    ProbeView* c = census.make(CRect(10, 10, 50, 50));
    ProbeView* d = census.make(CRect(60, 10, 100, 50));
    Tree() {
        frame->addView(left);
        frame->addView(right);
        left->addView(a);
        left->addView(b);
        right->addView(c);
        right->addView(d);
    }
    ~Tree() {
        if (frame)
            frame->forget();
    }
};

TEST(ViewTree, AddedViewsBelongToTheFrameAndGoWithIt) {
    Tree t;
    EXPECT_EQ(t.a->getFrame(), t.frame);
    EXPECT_EQ(t.a->getParentView(), t.left);
    EXPECT_TRUE(t.frame->isChild(t.a, true));
    EXPECT_FALSE(t.frame->isChild(t.a));
    EXPECT_EQ(t.a->getNbReference(), 1);  // the container holds the creator's reference
    t.frame->forget();
    t.frame = nullptr;
    EXPECT_TRUE(t.census.alive.empty());
}

TEST(ViewTree, EveryMixOfRemovalKeepsOrFreesTheRightViews) {
    struct Case {
        const char* name;
        std::function<void(Tree&)> act;
        std::set<char> freedAfterAct;  // views gone right after the act
    };
    const std::vector<Case> cases = {
        {"remove with forget", [](Tree& t) { t.left->removeView(t.a, true); }, {'a'}},
        {"remove without forget, forget by caller",
         [](Tree& t) {
             t.left->removeView(t.a, false);
             EXPECT_EQ(t.a->getFrame(), nullptr);
             EXPECT_EQ(t.a->getParentView(), nullptr);
             t.a->forget();
         },
         {'a'}},
        {"remove without forget, re-added elsewhere",
         [](Tree& t) {
             ASSERT_TRUE(t.left->removeView(t.a, false));
             ASSERT_TRUE(t.right->addView(t.a));
             EXPECT_EQ(t.a->getParentView(), t.right);
             EXPECT_EQ(t.a->getFrame(), t.frame);
         },
         {}},
        {"removeAll with forget", [](Tree& t) { t.left->removeAll(true); }, {'a', 'b'}},
        {"removeAll without forget, then re-added",
         [](Tree& t) {
             t.left->removeAll(false);
             EXPECT_EQ(t.left->getNbViews(), 0);
             t.right->addView(t.a);
             t.left->addView(t.b);
         },
         {}},
        {"a section removed without forget keeps its children",
         [](Tree& t) {
             t.frame->removeView(t.left, false);
             EXPECT_EQ(t.a->getParentView(), t.left);
             EXPECT_EQ(t.a->getFrame(), nullptr);
             t.right->addView(t.left);  // nested now
             EXPECT_EQ(t.a->getFrame(), t.frame);
         },
         {}},
        {"a section removed with forget frees its children", [](Tree& t) { t.frame->removeView(t.left, true); },
         {'a', 'b'}},
        {"a view held elsewhere survives its container's forget",
         [](Tree& t) {
             t.a->remember();
             t.left->removeView(t.a, true);
             EXPECT_TRUE(t.census.isAlive(t.a));
             t.a->forget();
         },
         {'a'}},
        {"a view deleted while in a container leaves it",
         [](Tree& t) {
             delete t.b;
             EXPECT_EQ(t.left->getNbViews(), 1);
         },
         {'b'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t;
        const std::map<char, ProbeView*> byName = {{'a', t.a}, {'b', t.b}, {'c', t.c}, {'d', t.d}};
        c.act(t);
        for (const auto& [n, v] : byName)
            EXPECT_EQ(t.census.isAlive(v), c.freedAfterAct.count(n) == 0) << n;
        t.frame->forget();
        t.frame = nullptr;
        EXPECT_TRUE(t.census.alive.empty());  // nothing leaks, nothing is freed twice
    }
}

TEST(ViewTree, AViewIsInOneContainerAtATime) {
    Tree t;
    EXPECT_FALSE(t.right->addView(t.a));
    EXPECT_FALSE(t.right->addView(nullptr));
    EXPECT_FALSE(t.left->addView(t.left));
    EXPECT_FALSE(t.right->removeView(t.a));  // not its child
    EXPECT_EQ(t.a->getParentView(), t.left);
}

TEST(ViewTree, LookupsAndCoordinatesFollowNesting) {
    CFrame* frame = new CFrame(CRect(0, 0, 400, 300), nullptr, nullptr);
    auto* outer = new CViewContainer(CRect(100, 50, 300, 250));
    auto* inner = new CViewContainer(CRect(20, 30, 120, 130));
    auto* v = new ProbeView(CRect(10, 10, 40, 40));
    frame->addView(outer);
    outer->addView(inner);
    inner->addView(v);

    EXPECT_EQ(frame->getViewAt(CPoint(135, 95)), outer);
    EXPECT_EQ(frame->getViewAt(CPoint(135, 95), true), v);
    EXPECT_EQ(frame->getViewAt(CPoint(125, 85), true), inner);  // inside inner, beside v
    EXPECT_EQ(frame->getViewAt(CPoint(5, 5), true), nullptr);

    CPoint p(10, 10);  // v's own coordinates (its parent's)
    v->localToFrame(p);
    EXPECT_EQ(p, CPoint(130, 90));
    v->frameToLocal(p);
    EXPECT_EQ(p, CPoint(10, 10));

    // The mouseable area, not the rectangle, is what lookups use.
    v->setMouseableArea(CRect(-1, -1, -1, -1));
    EXPECT_EQ(frame->getViewAt(CPoint(135, 95), true), inner);
    v->setViewSize(CRect(0, 0, 5, 5));
    EXPECT_EQ(v->getMouseableArea(), CRect(-1, -1, -1, -1));
    EXPECT_TRUE(v->isDirty());
    EXPECT_TRUE(v->isTypeOf("CView"));
    EXPECT_TRUE(inner->isTypeOf("CViewContainer") && inner->isTypeOf("CView"));
    EXPECT_TRUE(frame->isTypeOf("CFrame"));
    frame->forget();
}

TEST(ViewTree, ARemovedViewLosesCaptureFocusAndPointerAtOnce) {
    GuiTestDriver driver;
    CFrame* frame = new CFrame(CRect(0, 0, 200, 100), nullptr, nullptr);
    driver.attach(frame);
    auto* section = new CViewContainer(CRect(0, 0, 200, 100));
    auto* v = new ProbeView(CRect(10, 10, 50, 50));
    v->setWantsFocus(true);
    frame->addView(section);
    section->addView(v);

    driver.move(CPoint(20, 20), 0);  // the pointer enters v
    EXPECT_EQ(frame->getMouseOverView(), v);
    driver.press(CPoint(20, 20));
    ASSERT_EQ(frame->getMouseCaptureView(), v);
    ASSERT_EQ(frame->getFocusView(), v);

    // Taking the section out takes v out of the frame's tree.
    v->remember();
    frame->removeView(section, true);
    EXPECT_EQ(frame->getMouseCaptureView(), nullptr);
    EXPECT_EQ(frame->getFocusView(), nullptr);
    EXPECT_EQ(frame->getMouseOverView(), nullptr);
    EXPECT_EQ(driver.focus(), nullptr);
    EXPECT_EQ(v->names().back(), "loseFocus");

    const size_t seen = v->log->size();
    driver.move(CPoint(30, 30));
    driver.release(CPoint(30, 30));
    driver.keyDown('x');
    EXPECT_EQ(v->log->size(), seen);  // nothing more reaches it
    v->forget();
    frame->forget();
}

// A section brought on top keeps the press held in it; a section taken out
// during a press ends it: the view holding the capture, however deep, hears
// the cancel while it is still in the frame, and no release after.
TEST(ViewTree, ASectionMovedOnTopKeepsThePressAndOneTakenOutCancelsIt) {
    GuiTestDriver driver;
    CFrame* frame = new CFrame(CRect(0, 0, 200, 100), nullptr, nullptr);
    driver.attach(frame);
    auto* section = new CViewContainer(CRect(0, 0, 200, 100));
    auto* inner = new CViewContainer(CRect(0, 0, 100, 100));
    auto* v = new ProbeView(CRect(10, 10, 50, 50));
    auto* other = new ProbeView(CRect(150, 10, 190, 50));
    frame->addView(section);
    frame->addView(other);
    section->addView(inner);
    inner->addView(v);
    v->remember();

    driver.press(CPoint(20, 20));
    ASSERT_EQ(frame->getMouseCaptureView(), v);
    EXPECT_TRUE(frame->moveToTop(section));
    EXPECT_FALSE(frame->moveToTop(v));  // not a child of the frame itself
    EXPECT_EQ(frame->getView(1), section);
    EXPECT_EQ(frame->getMouseCaptureView(), v);
    driver.move(CPoint(25, 25));
    driver.release(CPoint(25, 25));
    // The pointer over v after the release is logged as it enters.
    EXPECT_EQ(v->names(), (std::vector<std::string>{"down", "moved", "up", "entered"}));

    v->log->clear();
    driver.press(CPoint(20, 20));
    frame->removeView(section, true);
    EXPECT_EQ(frame->getMouseCaptureView(), nullptr);
    EXPECT_EQ(v->cancelledInFrame, frame);
    driver.move(CPoint(30, 30));
    driver.release(CPoint(30, 30));
    EXPECT_EQ(v->names(), (std::vector<std::string>{"down", "cancel"}));
    v->forget();
    frame->forget();
}

TEST(ViewTree, AViewForgottenInItsOwnPressGetsNothingMore) {
    GuiTestDriver driver;
    CFrame* frame = new CFrame(CRect(0, 0, 200, 100), nullptr, nullptr);
    driver.attach(frame);
    std::vector<Logged> log;
    auto* v = new ProbeView(CRect(10, 10, 50, 50), &log);
    frame->addView(v);
    v->onPress = [frame, v] { frame->removeView(v, true); };
    EXPECT_EQ(driver.press(CPoint(20, 20)), kMouseEventHandled);
    EXPECT_EQ(frame->getNbViews(), 0);
    EXPECT_EQ(frame->getMouseCaptureView(), nullptr);
    driver.move(CPoint(25, 25));
    driver.release(CPoint(25, 25));
    driver.idle();
    EXPECT_EQ(log.size(), 1u);  // the press alone
    frame->forget();
}

TEST(ViewTree, AViewDeletedInTheTreeLeavesTheFrameQuietly) {
    GuiTestDriver driver;
    CFrame* frame = new CFrame(CRect(0, 0, 200, 100), nullptr, nullptr);
    driver.attach(frame);
    std::vector<Logged> log;
    auto* v = new ProbeView(CRect(10, 10, 50, 50), &log);
    v->setWantsFocus(true);
    frame->addView(v);
    driver.move(CPoint(20, 20), 0);
    driver.press(CPoint(20, 20));
    ASSERT_EQ(frame->getFocusView(), v);
    ASSERT_EQ(frame->getMouseCaptureView(), v);
    delete v;  // no handler runs on a view in its destructor
    EXPECT_EQ(log.back().what, "down");
    EXPECT_EQ(frame->getFocusView(), nullptr);
    EXPECT_EQ(frame->getMouseOverView(), nullptr);
    EXPECT_EQ(frame->getMouseCaptureView(), nullptr);
    EXPECT_EQ(frame->getNbViews(), 0);
    driver.move(CPoint(30, 30));
    driver.release(CPoint(30, 30));
    driver.idle();
    frame->forget();
}

TEST(ViewTreeDeathTest, ADebugBuildStopsAtAForgetOfADeadView) {
#ifdef NDEBUG
    GTEST_SKIP() << "the check of dead objects is in debug builds";
#else
    // The kit keeps the set of living objects...
    auto* kept = new CView(CRect(0, 0, 10, 10));
    EXPECT_TRUE(CReferenceCounter::isAlive(kept));
    kept->forget();
    EXPECT_FALSE(CReferenceCounter::isAlive(kept));

    // ...and stops at a forget too many. Sanitizer builds may see the dead
    // object first; either way the program stops there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto* v = new CView(CRect(0, 0, 10, 10));
            v->forget();
            v->forget();
        },
        "forget of a dead object|heap-use-after-free|does not point to an object");
#endif
}

} // namespace
} // namespace guitest
