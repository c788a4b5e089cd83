// One thread pumps the run loop (as a host's other user-interface calls do)
// while another drives the editor under its lock: presses, timers started,
// stopped and destroyed with their views, idles that draw and pump. The
// timers' calls run inside the lock, tried only, so nothing races and
// nothing waits for ever.
#include "base/Lock_c.h"
#include "base/RunLoop_c.h"
#include "platform/gui/AEffGUIEditor.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/RecordingDrawContext.h"
#include "platform/gui/tests/GuiProbes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace guitest {
namespace {

std::thread::id mainThread;
int callsOnMain = 0;       // both counted inside the editor's lock
int callsElsewhere = 0;

// A view whose timer marks it dirty at every call.
class TickingView : public ProbeView {
public:
    explicit TickingView(const CRect& r) : ProbeView(r), timer(new CVSTGUITimer(this, 1)) {
        onTimer = [this](CVSTGUITimer*) {
            invalid();
            ++(std::this_thread::get_id() == mainThread ? callsOnMain : callsElsewhere);
        };
        onPress = [this] {
            if (timer->isRunning())
                timer->stop();
            else
                timer->start();
        };
    }
    ~TickingView() override { timer->forget(); }
    CVSTGUITimer* timer;
};

struct Window : PlatformFrame_i {
    RecordingDrawContext context{400, 100};
    int passes = 0;
    void processEvents(CFrame&) override {}
    CDrawContext* beginDraw(CFrame&) override {
        context.clear();
        return &context;
    }
    void endDraw(CFrame&, const std::vector<CRect>&) override { ++passes; }
    void setSize(CFrame&, CCoord, CCoord) override {}
    bool showPopup(CFrame&, COptionMenu&, const CRect&) override { return false; }
    void closePopup(CFrame&) override {}
    void focusChanged(CFrame&, CView*) override {}
    void frameGone(CFrame&) override {}
};

class LockedEditor : public AEffGUIEditor {
public:
    LockedEditor() : AEffGUIEditor(nullptr) { rect = {0, 0, 100, 400}; }
    bool open(void* window) override {
        AEffGUIEditor::open(window);
        frame = new CFrame(CRect(0, 0, 400, 100), window, this);
        frame->attachPlatform(&window_);
        for (int i = 0; i < 10; ++i)
            frame->addView(new TickingView(CRect::at(CPoint(40 * i, 10), 30, 30)));
        return true;
    }
    bool tryEnter() override { return lock.getImmediateReadPermission(); }
    void leave() override { lock.releaseReadPermission(); }

    Lock_c lock;
    Window window_;
};

TEST(GuiThreads, ARunLoopPumpedElsewhereCallsTimersOnlyInsideTheEditorsLock) {
    mainThread = std::this_thread::get_id();
    LockedEditor editor;
    {
        LockGuard_c hold(editor.lock);
        editor.open(nullptr);
    }
    std::atomic<bool> done{false};
    std::atomic<int> pumps{0};
    std::thread pumper([&] {
        while (!done.load()) {
            RunLoop_c::pump();
            pumps.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });

    int draws = 0;
    for (int round = 0; round < 300; ++round) {
        LockGuard_c hold(editor.lock);
        CFrame* frame = editor.getFrame();
        const CPoint at(40 * (round % 10) + 5, 15);
        frame->handleMouseDown(at, kLButton);  // starts or stops that view's timer
        frame->handleMouseUp(at, kLButton);
        if (round % 25 == 24) {
            // A view goes with its running timer; a new one comes.
            frame->removeView(frame->getView(0), true);
            auto* fresh = new TickingView(CRect(0, 10, 30, 40));
            frame->addView(fresh);
            fresh->timer->start();
        }
        editor.idle();  // pumps here too, and draws
        draws += int(editor.window_.context.records().size());
        if (round % 3 == 0) {
            // Let the other thread in now and then.
            editor.lock.releaseWritePermission();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            editor.lock.getWritePermission();
        }
    }
    done = true;
    pumper.join();
    {
        LockGuard_c hold(editor.lock);
        editor.close();
    }
    EXPECT_GT(pumps.load(), 0);
    EXPECT_GT(draws, 0);
    EXPECT_EQ(editor.window_.passes, 300);
    // Timers were called on both threads.
    EXPECT_GT(callsOnMain, 0);
    EXPECT_GT(callsElsewhere, 0);
}

} // namespace
} // namespace guitest
