#pragma once
// Drives a frame headless for tests: a fake clock for the run loop, mouse,
// wheel, key and drop events now or at a set time, editor idles and pumps,
// every drawing pass recorded, and a scripted chooser for pop-up menus.
//
// The driver is the platform of the frame it drives (a frame made without a
// host window). Given an editor, it follows the editor's frame across open
// and close. Events given with a time wait in the driver's queue and reach
// the frame at the first idle at or after that time, as a window system's
// events do; events without a time go to the frame at once. The answer to a
// pop-up menu comes at the idle after the menu was shown (or after the
// answer was given, if the menu is up already).
//
// One driver at a time: it puts the run loop on its clock and gives the
// clock back when it goes.

#include "platform/gui/AEffGUIEditor.h"
#include "platform/gui/CDragContainer.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/RecordingDrawContext.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace VSTGUI {

class GuiTestDriver : public PlatformFrame_i {
public:
    explicit GuiTestDriver(int64_t startMs = 0);
    ~GuiTestDriver() override;
    GuiTestDriver(const GuiTestDriver&) = delete;
    GuiTestDriver& operator=(const GuiTestDriver&) = delete;

    void attach(AEffGUIEditor* editor);
    void attach(CFrame* frame);
    // The frame driven now; null while the editor is closed.
    CFrame* frame();

    // The fake clock, in milliseconds.
    static int64_t now();
    void setTime(int64_t ms);
    // Moves the clock on by ms, pumping the run loop at every stepMs and at
    // the end (no idles, no queued events).
    void advance(int64_t ms, int64_t stepMs = 1);
    int pump();
    // The editor's idle: the queued events that are due, a pump, the
    // drawing. With a frame alone, the same three steps.
    void idle();
    // Idles every idleMs of fake clock up to the time (and at it).
    void runUntil(int64_t ms, int64_t idleMs = 40);

    // Events now, in frame coordinates.
    CMouseEventResult press(CPoint where, long buttons = kLButton);
    CMouseEventResult move(CPoint where, long buttons = kLButton);
    CMouseEventResult release(CPoint where, long buttons = kLButton);
    // Press and release at one point.
    void click(CPoint where, long buttons = kLButton);
    bool wheel(CPoint where, float distance, CMouseWheelAxis axis = kMouseWheelAxisY, long buttons = 0);
    // Through the editor when there is one (its key handling runs), else
    // to the frame. 1 when taken, -1 when not.
    long keyDown(long character, unsigned char virt = 0, unsigned char modifier = 0);
    long keyUp(long character, unsigned char virt = 0, unsigned char modifier = 0);
    // keyDown of every character of the UTF-8 text (a byte that is no
    // UTF-8 types itself).
    void type(const char* text);
    void dragEnter(CDragContainer& drag, CPoint where);
    void dragMove(CDragContainer& drag, CPoint where);
    void dragLeave(CDragContainer& drag, CPoint where);
    // Enter at the point, then the drop there.
    bool drop(CDragContainer& drag, CPoint where);

    // Events at a time of the fake clock, delivered by an idle.
    void pressAt(int64_t time, CPoint where, long buttons = kLButton);
    void moveAt(int64_t time, CPoint where, long buttons = kLButton);
    void releaseAt(int64_t time, CPoint where, long buttons = kLButton);
    void wheelAt(int64_t time, CPoint where, float distance, CMouseWheelAxis axis = kMouseWheelAxisY,
                 long buttons = 0);
    void keyDownAt(int64_t time, long character, unsigned char virt = 0, unsigned char modifier = 0);
    // The container stays the caller's and must outlive the delivery.
    void dropAt(int64_t time, CDragContainer& drag, CPoint where);
    size_t eventsWaiting() const { return queue.size(); }

    // Drawing: every call of every pass since the last clear.
    const RecordingDrawContext& draws() const { return *context; }
    void clearDraws();
    std::vector<const CView*> viewsDrawn() const { return context->viewsDrawn(); }
    // The device rectangles of the last pass, and the passes so far.
    const std::vector<CRect>& lastPass() const { return lastRects; }
    int passes() const { return passCount; }

    // Pop-up menus: the answer is a path of entry positions (all entries
    // counted), each but the last an entry that opens a sub-menu.
    void answerPopup(std::vector<long> path);
    void dismissPopup();
    COptionMenu* shownPopup() const { return popup; }
    const CRect& popupAnchor() const { return anchor; }
    int popupsShown() const { return popupCount; }
    CView* focus() const { return focusView; }

    // PlatformFrame_i.
    void processEvents(CFrame& frame) override;
    CDrawContext* beginDraw(CFrame& frame) override;
    void endDraw(CFrame& frame, const std::vector<CRect>& drawn) override;
    void setSize(CFrame& frame, CCoord width, CCoord height) override;
    bool showPopup(CFrame& frame, COptionMenu& menu, const CRect& anchor) override;
    void closePopup(CFrame& frame) override;
    void focusChanged(CFrame& frame, CView* focus) override;
    void frameGone(CFrame& frame) override;

private:
    struct Event {
        enum class Kind { Press, Move, Release, Wheel, Key, Drop } kind;
        int64_t time;
        CPoint where;
        long buttons = 0;
        float distance = 0.0f;
        CMouseWheelAxis axis = kMouseWheelAxisY;
        VstKeyCode key{};
        CDragContainer* drag = nullptr;
    };
    void enqueue(Event event);
    void deliver(CFrame& frame, const Event& event);
    long sendKey(VstKeyCode key, bool down);
    void answerIfDue(CFrame& frame);

    AEffGUIEditor* editor = nullptr;
    CFrame* attached = nullptr;
    CFrame* plainFrame = nullptr;  // driven without an editor
    std::unique_ptr<RecordingDrawContext> context;
    std::deque<Event> queue;
    std::vector<CRect> lastRects;
    int passCount = 0;

    COptionMenu* popup = nullptr;
    CRect anchor;
    int popupCount = 0;
    int processCount = 0;      // processEvents calls so far
    int answerAfter = 0;       // the answer comes once processCount passes this
    bool answerGiven = false;
    bool answerDismiss = false;
    std::vector<long> answerPath;
    CView* focusView = nullptr;
};

} // namespace VSTGUI
