// The kit's timers on the fake clock: the first call one fire time after the
// start, stop and a new fire time inside the call, targets that go away, and
// every call inside the editor's entry guard, a refused one coming at the
// next pump.
#include "platform/gui/AEffGUIEditor.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/tests/GuiProbes.h"
#include "platform/gui/testing/GuiTestDriver.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

namespace guitest {
namespace {

// Pumps once per millisecond up to the time.
void pumpEveryMsUntil(GuiTestDriver& driver, int64_t until) { driver.advance(until - GuiTestDriver::now(), 1); }

TEST(KitTimer, FiresOneFireTimeAfterItsStartAndEveryFireTimeAfter) {
    GuiTestDriver driver(0);
    auto* target = new ProbeView(CRect(0, 0, 1, 1));
    std::vector<int64_t> times;
    target->onTimer = [&](CVSTGUITimer*) { times.push_back(GuiTestDriver::now()); };
    auto* timer = new CVSTGUITimer(target, 200);
    EXPECT_EQ(timer->getFireTime(), 200);
    EXPECT_FALSE(timer->isRunning());
    timer->start();
    EXPECT_TRUE(timer->isRunning());
    driver.pump();  // at 0: not yet
    pumpEveryMsUntil(driver, 650);
    EXPECT_EQ(times, (std::vector<int64_t>{200, 400, 600}));

    // Pumped seldom, it keeps its own times and skips what it missed.
    times.clear();
    driver.advance(370, 370);  // to 1020: the calls of 800 and 1000 are one
    driver.advance(180, 180);  // 1200
    EXPECT_EQ(times, (std::vector<int64_t>{1020, 1200}));

    // Started anew, it counts from the new start.
    times.clear();
    driver.setTime(1250);
    timer->start();
    pumpEveryMsUntil(driver, 1700);
    EXPECT_EQ(times, (std::vector<int64_t>{1450, 1650}));
    timer->forget();
    target->forget();
}

TEST(KitTimer, StopAndANewFireTimeInsideTheCallTakeEffectAtOnce) {
    GuiTestDriver driver(0);
    auto* target = new ProbeView(CRect(0, 0, 1, 1));
    std::vector<int64_t> times;
    auto* timer = new CVSTGUITimer(target, 200);

    target->onTimer = [&](CVSTGUITimer* t) {
        times.push_back(GuiTestDriver::now());
        t->stop();
    };
    timer->start();
    pumpEveryMsUntil(driver, 1000);
    EXPECT_EQ(times, std::vector<int64_t>{200});
    EXPECT_FALSE(timer->isRunning());

    times.clear();
    target->onTimer = [&](CVSTGUITimer* t) {
        times.push_back(GuiTestDriver::now());
        if (times.size() == 1)
            t->setFireTime(560);
    };
    timer->setFireTime(200);
    timer->start();
    pumpEveryMsUntil(driver, 2400);
    EXPECT_EQ(times, (std::vector<int64_t>{1200, 1760, 2320}));
    timer->forget();
    target->forget();
}

TEST(KitTimer, ADestroyedTargetIsNeverCalled) {
    GuiTestDriver driver(0);
    auto* target = new ProbeView(CRect(0, 0, 1, 1));
    auto* timer = new CVSTGUITimer(target, 50);
    timer->start();
    pumpEveryMsUntil(driver, 120);
    EXPECT_EQ(target->timerCalls, 2);
    target->forget();
    EXPECT_EQ(timer->getTarget(), nullptr);
    EXPECT_FALSE(timer->isRunning());
    pumpEveryMsUntil(driver, 500);  // no call reaches freed memory
    EXPECT_FALSE(timer->start() && timer->getTarget());
    pumpEveryMsUntil(driver, 700);
    timer->forget();
}

TEST(KitTimer, ATargetMayReleaseItsTimerInTheCall) {
    GuiTestDriver driver(0);
    auto* target = new ProbeView(CRect(0, 0, 1, 1));
    CVSTGUITimer* timer = new CVSTGUITimer(target, 30);
    target->onTimer = [&](CVSTGUITimer* t) {
        EXPECT_EQ(t, timer);
        t->forget();  // as a control lets its click timer go when it fires
        timer = nullptr;
    };
    timer->start();
    pumpEveryMsUntil(driver, 200);
    EXPECT_EQ(target->timerCalls, 1);
    EXPECT_EQ(timer, nullptr);
    target->forget();
}

// An editor whose guard the test opens and shuts.
class GuardedEditor : public AEffGUIEditor {
public:
    GuardedEditor() : AEffGUIEditor(nullptr) { rect = {0, 0, 100, 200}; }
    bool open(void* window) override {
        AEffGUIEditor::open(window);
        frame = new CFrame(CRect(0, 0, 200, 100), window, this);
        view = new ProbeView(CRect(10, 10, 20, 20));
        frame->addView(view);
        return true;
    }
    bool tryEnter() override {
        ++tries;
        if (refuse)
            return false;
        inside = true;
        return true;
    }
    void leave() override { inside = false; }

    ProbeView* view = nullptr;
    bool refuse = false;
    bool inside = false;
    int tries = 0;
};

TEST(KitTimer, EveryCallRunsInsideTheGuardAndARefusedOneComesAtTheNextPump) {
    GuiTestDriver driver(0);
    GuardedEditor editor;
    editor.open(nullptr);
    driver.attach(&editor);
    std::vector<int64_t> times;
    editor.view->onTimer = [&](CVSTGUITimer*) {
        EXPECT_TRUE(editor.inside);
        times.push_back(GuiTestDriver::now());
    };
    auto* timer = new CVSTGUITimer(editor.view, 200);
    timer->start();
    pumpEveryMsUntil(driver, 199);
    editor.refuse = true;
    pumpEveryMsUntil(driver, 200);  // refused at 200
    EXPECT_TRUE(times.empty());
    editor.refuse = false;
    pumpEveryMsUntil(driver, 201);  // the next pump brings it
    pumpEveryMsUntil(driver, 450);
    EXPECT_EQ(times, (std::vector<int64_t>{201, 400}));  // the schedule keeps its times
    EXPECT_FALSE(editor.inside);
    EXPECT_EQ(editor.tries, 3);
    timer->forget();
    editor.close();
}

// A call whose target's work throws (memory that runs out in it): the
// exception comes out of the pump with the guard left and the timer and
// its target counted as before the call, and the timer keeps its times.
TEST(KitTimer, ACallThatThrowsLeavesTheGuardAndKeepsItsTimes) {
    GuiTestDriver driver(0);
    GuardedEditor editor;
    editor.open(nullptr);
    driver.attach(&editor);
    std::vector<int64_t> times;
    editor.view->onTimer = [&](CVSTGUITimer*) {
        times.push_back(GuiTestDriver::now());
        throw std::bad_alloc();
    };
    auto* timer = new CVSTGUITimer(editor.view, 200);
    const int viewCount = editor.view->getNbReference(), timerCount = timer->getNbReference();
    timer->start();
    int thrown = 0;
    while (GuiTestDriver::now() < 450) {
        try {
            driver.advance(1);
        } catch (const std::bad_alloc&) {
            ++thrown;
            EXPECT_FALSE(editor.inside);
            EXPECT_EQ(editor.view->getNbReference(), viewCount);
            EXPECT_EQ(timer->getNbReference(), timerCount);
        }
    }
    EXPECT_EQ(times, (std::vector<int64_t>{200, 400}));
    EXPECT_EQ(thrown, 2);
    timer->forget();
    editor.close();
}

TEST(KitTimer, TheMessageIsComparedAsText) {
    EXPECT_TRUE(CVSTGUITimer::isTimerMessage(std::string("timer fired").c_str()));
    EXPECT_FALSE(CVSTGUITimer::isTimerMessage("timer"));
    EXPECT_FALSE(CVSTGUITimer::isTimerMessage(nullptr));
    ProbeView v(CRect(0, 0, 1, 1));
    EXPECT_EQ(v.notify(nullptr, "something else"), kMessageUnknown);
}

} // namespace
} // namespace guitest
