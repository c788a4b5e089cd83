/*
 * Runs a frame without a window for tests by acting as its platform. A process-wide fake clock
 * replaces the run loop's clock. Events reach the frame either at once or from a time-ordered
 * queue that each processEvents call drains, drawing lands in a RecordingDrawContext, and pop-up
 * menus are answered from a stored path. frame() is checked before nearly every action, so an
 * editor's frame that opens, closes or changes is attached and detached as it goes, and popup and
 * focus state are reset with it. processCount ties pop-up answers to event processing: an answer
 * takes effect only at a processEvents call later than the one in which it was given or the menu
 * was shown.
 */
#include "platform/gui/testing/GuiTestDriver.h"

#include "base/RunLoop_c.h"
#include "base/Utf8Cut.h"
#include "platform/gui/COptionMenu.h"

#include <atomic>
#include <string_view>

namespace VSTGUI {

namespace {

// Atomic, so the clock can be set and read from different threads without a data race; the value
// is in milliseconds.
std::atomic<int64_t> fakeNow{0};
int64_t fakeClock() { return fakeNow.load(std::memory_order_acquire); }

} // namespace

GuiTestDriver::GuiTestDriver(int64_t startMs) : context(std::make_unique<RecordingDrawContext>(0, 0)) {
    fakeNow.store(startMs);
    // The run loop takes its time from this function until the destructor sets the clock back to
    // null.
    RunLoop_c::setClock(fakeClock);
}

GuiTestDriver::~GuiTestDriver() {
    // Detaching first keeps the frame from calling into a driver that is going away.
    if (attached)
        attached->attachPlatform(nullptr);
    RunLoop_c::setClock(nullptr);
}

void GuiTestDriver::attach(AEffGUIEditor* e) {
    editor = e;
    plainFrame = nullptr;
    // Attaches to the new frame at once, dropping any earlier one.
    frame();
}

void GuiTestDriver::attach(CFrame* f) {
    editor = nullptr;
    plainFrame = f;
    frame();
}

CFrame* GuiTestDriver::frame() {
    // An editor's frame is looked up on every call, since it is null while the editor is closed
    // and may be a new object after reopening.
    CFrame* f = editor ? editor->getFrame() : plainFrame;
    if (f != attached) {
        // On any change the old frame is released and popup and focus are cleared, since they
        // belonged to it.
        if (attached)
            attached->attachPlatform(nullptr);
        attached = nullptr;
        popup = nullptr;
        focusView = nullptr;
        // attached stays null if the frame refuses this platform, so a later call tries again.
        if (f && f->attachPlatform(this))
            attached = f;
    }
    return f;
}

int64_t GuiTestDriver::now() { return fakeClock(); }

void GuiTestDriver::setTime(int64_t ms) { fakeNow.store(ms); }

int GuiTestDriver::pump() { return RunLoop_c::pump(); }

void GuiTestDriver::advance(int64_t ms, int64_t stepMs) {
    // The end is fixed first and the last step is clipped to it: advance(100, 40) from 0 pumps at
    // 40, 80 and 100.
    const int64_t end = now() + ms;
    // A step below 1 would never move the clock, and the loop would not end.
    if (stepMs < 1)
        stepMs = 1;
    while (now() < end) {
        fakeNow.store(std::min(end, now() + stepMs));
        RunLoop_c::pump();
    }
}

void GuiTestDriver::idle() {
    if (editor) {
        // The editor's frame is synced before its idle, so a frame opened since the last call is
        // driven by this driver.
        frame();
        editor->idle();
        return;
    }
    // Without an editor the three steps run here in order: due events, a pump, then the frame's
    // idle.
    CFrame* f = frame();
    if (f)
        f->processEvents();
    RunLoop_c::pump();
    if (f)
        f->idle();
}

void GuiTestDriver::runUntil(int64_t ms, int64_t idleMs) {
    if (idleMs < 1)
        idleMs = 1;
    // No idle happens if the clock is already at or past ms; from 0, runUntil(100) idles at 40, 80
    // and 100.
    while (now() < ms) {
        fakeNow.store(std::min(ms, now() + idleMs));
        idle();
    }
}

// ---------------------------------------------------------------- events now

CMouseEventResult GuiTestDriver::press(CPoint where, long buttons) {
    CFrame* f = frame();
    // The press carries the fake clock's time; moves and releases carry none.
    return f ? f->handleMouseDown(where, buttons, now()) : kMouseEventNotHandled;
}

CMouseEventResult GuiTestDriver::move(CPoint where, long buttons) {
    CFrame* f = frame();
    return f ? f->handleMouseMoved(where, buttons) : kMouseEventNotHandled;
}

CMouseEventResult GuiTestDriver::release(CPoint where, long buttons) {
    CFrame* f = frame();
    return f ? f->handleMouseUp(where, buttons) : kMouseEventNotHandled;
}

void GuiTestDriver::click(CPoint where, long buttons) {
    press(where, buttons);
    release(where, buttons);
}

bool GuiTestDriver::wheel(CPoint where, float distance, CMouseWheelAxis axis, long buttons) {
    CFrame* f = frame();
    return f && f->handleWheel(where, axis, distance, buttons);
}

long GuiTestDriver::sendKey(VstKeyCode key, bool down) {
    if (editor) {
        frame();
        // The editor's boolean is turned into the frame's convention: 1 when taken, kKeyNotTaken
        // when not.
        const bool taken = down ? editor->onKeyDown(key) : editor->onKeyUp(key);
        return taken ? 1 : kKeyNotTaken;
    }
    CFrame* f = frame();
    if (!f)
        return kKeyNotTaken;
    return down ? f->handleKeyDown(key) : f->handleKeyUp(key);
}

long GuiTestDriver::keyDown(long character, unsigned char virt, unsigned char modifier) {
    return sendKey(VstKeyCode{VstInt32(character), virt, modifier}, true);
}

long GuiTestDriver::keyUp(long character, unsigned char virt, unsigned char modifier) {
    return sendKey(VstKeyCode{VstInt32(character), virt, modifier}, false);
}

void GuiTestDriver::type(const char* text) {
    const std::string_view all = text ? text : "";
    for (size_t at = 0; at < all.size();) {
        const Kel::Utf8Sequence_t sequence = Kel::utf8SequenceAt(all, at);
        // A sequence that is not complete sends the value of its first byte alone; the two bytes
        // of é, for example, give one keyDown of 0xE9.
        keyDown(sequence.complete ? long(sequence.code) : long(static_cast<unsigned char>(all[at])));
        at += sequence.length;
    }
}

void GuiTestDriver::dragEnter(CDragContainer& drag, CPoint where) {
    if (CFrame* f = frame())
        f->handleDragEnter(&drag, where);
}

void GuiTestDriver::dragMove(CDragContainer& drag, CPoint where) {
    if (CFrame* f = frame())
        f->handleDragMove(&drag, where);
}

void GuiTestDriver::dragLeave(CDragContainer& drag, CPoint where) {
    if (CFrame* f = frame())
        f->handleDragLeave(&drag, where);
}

bool GuiTestDriver::drop(CDragContainer& drag, CPoint where) {
    CFrame* f = frame();
    if (!f)
        return false;
    // The frame gets an enter before the drop, as a drag reaching that point would give it.
    f->handleDragEnter(&drag, where);
    return f->handleDrop(&drag, where);
}

// ---------------------------------------------------------------- events later

void GuiTestDriver::enqueue(Event event) {
    // In time order; events of one time in the order given.
    auto it = queue.end();
    // The walk back passes only events with a later time, so a new event goes after any already
    // queued at the same time: times 10, 20, 30 plus a new 20 give 10, 20, the new 20, 30.
    while (it != queue.begin() && (it - 1)->time > event.time)
        --it;
    queue.insert(it, event);
}

void GuiTestDriver::pressAt(int64_t time, CPoint where, long buttons) {
    enqueue({Event::Kind::Press, time, where, buttons});
}

void GuiTestDriver::moveAt(int64_t time, CPoint where, long buttons) {
    enqueue({Event::Kind::Move, time, where, buttons});
}

void GuiTestDriver::releaseAt(int64_t time, CPoint where, long buttons) {
    enqueue({Event::Kind::Release, time, where, buttons});
}

void GuiTestDriver::wheelAt(int64_t time, CPoint where, float distance, CMouseWheelAxis axis, long buttons) {
    Event e{Event::Kind::Wheel, time, where, buttons};
    e.distance = distance;
    e.axis = axis;
    enqueue(e);
}

void GuiTestDriver::keyDownAt(int64_t time, long character, unsigned char virt, unsigned char modifier) {
    // Only key-downs can be queued; the point is not used for keys.
    Event e{Event::Kind::Key, time, CPoint()};
    e.key = VstKeyCode{VstInt32(character), virt, modifier};
    enqueue(e);
}

void GuiTestDriver::dropAt(int64_t time, CDragContainer& drag, CPoint where) {
    Event e{Event::Kind::Drop, time, where};
    e.drag = &drag;
    enqueue(e);
}

void GuiTestDriver::deliver(CFrame& f, const Event& e) {
    switch (e.kind) {
    case Event::Kind::Press: f.handleMouseDown(e.where, e.buttons, e.time); break;
    case Event::Kind::Move: f.handleMouseMoved(e.where, e.buttons); break;
    case Event::Kind::Release: f.handleMouseUp(e.where, e.buttons); break;
    case Event::Kind::Wheel: f.handleWheel(e.where, e.axis, e.distance, e.buttons); break;
    case Event::Kind::Key: {
        // A copy, because the queued event is const.
        VstKeyCode key = e.key;
        f.handleKeyDown(key);
        break;
    }
    case Event::Kind::Drop:
        // The same as drop(): an enter comes first.
        f.handleDragEnter(e.drag, e.where);
        f.handleDrop(e.drag, e.where);
        break;
    }
}

// ---------------------------------------------------------------- pop-ups

void GuiTestDriver::answerPopup(std::vector<long> path) {
    answerPath = std::move(path);
    answerGiven = true;
    answerDismiss = false;
    // Recording processCount makes the answer wait for the next processEvents, even when a menu is
    // already up.
    answerAfter = processCount;
}

void GuiTestDriver::dismissPopup() {
    answerPath.clear();
    answerGiven = true;
    answerDismiss = true;
    answerAfter = processCount;
}

void GuiTestDriver::answerIfDue(CFrame& f) {
    // Given or shown during this idle or after the last one: the next one
    // answers.
    if (!popup || !answerGiven || processCount <= answerAfter)
        return;
    answerGiven = false;
    popup = nullptr;
    // An empty path counts as a dismissal, which also keeps back() below from running on an empty
    // vector.
    if (answerDismiss || answerPath.empty()) {
        f.popupDismissed();
        return;
    }
    COptionMenu* holder = f.getPopupMenu();
    // Every entry but the last picks a sub-menu: path {2, 5} opens the entry at 2 of the top menu
    // and chooses entry 5 inside it, while a path of one entry chooses in the top menu.
    for (size_t i = 0; holder && i + 1 < answerPath.size(); ++i)
        holder = holder->getSubMenu(answerPath[i]);
    f.popupChosen(holder, answerPath.back());
}

// ---------------------------------------------------------------- PlatformFrame_i

void GuiTestDriver::processEvents(CFrame& f) {
    ++processCount;
    // Answers come before queued events, so a pop-up shown by one of those events is answered at
    // the next call at the earliest.
    answerIfDue(f);
    // Delivery stops once an event detaches this frame, as when an editor closes, and the
    // remaining events stay queued.
    while (!queue.empty() && queue.front().time <= now() && attached == &f) {
        // Copied before the pop, which destroys the front element.
        const Event e = queue.front();
        queue.pop_front();
        deliver(f, e);
    }
}

CDrawContext* GuiTestDriver::beginDraw(CFrame& f) {
    const CRect& r = f.getViewSize();
    // The context is kept while the size stays the same, so calls from successive passes add up
    // until clearDraws; a new size starts an empty context.
    if (context->getWidth() != r.width() || context->getHeight() != r.height())
        context = std::make_unique<RecordingDrawContext>(r.width(), r.height());
    return context.get();
}

void GuiTestDriver::endDraw(CFrame&, const std::vector<CRect>& drawn) {
    lastRects = drawn;
    ++passCount;
}

void GuiTestDriver::clearDraws() {
    context->clear();
    lastRects.clear();
}

void GuiTestDriver::setSize(CFrame&, CCoord width, CCoord height) {
    // Replacing the context drops every call recorded so far.
    context = std::make_unique<RecordingDrawContext>(width, height);
}

bool GuiTestDriver::showPopup(CFrame&, COptionMenu& menu, const CRect& at) {
    popup = &menu;
    anchor = at;
    ++popupCount;
    // The answer, even one given before the menu was shown, waits for the processEvents after this
    // one.
    answerAfter = processCount;
    return true;
}

void GuiTestDriver::closePopup(CFrame&) {
    popup = nullptr;
}

void GuiTestDriver::focusChanged(CFrame&, CView* focus) { focusView = focus; }

void GuiTestDriver::frameGone(CFrame& f) {
    // Clears every pointer to the frame that is going, so none is used afterwards.
    if (attached == &f) {
        attached = nullptr;
        popup = nullptr;
        focusView = nullptr;
    }
    if (plainFrame == &f)
        plainFrame = nullptr;
}

} // namespace VSTGUI
