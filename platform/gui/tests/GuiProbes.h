/*
 * Test doubles that record what the kit does to views and controls. ProbeView turns each override
 * into a call to note, which appends to log. log points at a vector the test passes in, or else at
 * the view's own ownLog. Tests steer the view's replies through the answer fields and hook into
 * presses, timer calls and destruction through the std::function members, then read back names()
 * or the counters. ProbeListener keeps each control that reports a change, with the value it held
 * at that moment.
 */
#pragma once
// Views and listeners for the kit's tests: a view that logs every event it
// gets (with its point in the view's own event coordinates), answers presses
// as told and fills its rectangle when drawn; a listener that logs reports.

#include "platform/gui/CControl.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CVSTGUITimer.h"
#include "platform/gui/CView.h"

#include <functional>
#include <string>
#include <vector>

namespace guitest {

using namespace VSTGUI;

// One log entry. For key events, where carries the character as x and the virtual code as y, and
// buttons carries the modifier.
struct Logged {
    std::string what;
    CPoint where;
    long buttons = 0;
};

class ProbeView : public CView {
public:
    // When several probes share one vector, a test can check the order of events across views.
    // That vector has to outlive every probe that writes into it.
    explicit ProbeView(const CRect& r, std::vector<Logged>* sharedLog = nullptr)
        : CView(r), log(sharedLog ? sharedLog : &ownLog) {}
    // Lets a test see the moment the kit frees the view, for example after a forget or a
    // removeView that deletes it.
    ~ProbeView() override {
        if (onDestroy)
            onDestroy();
    }

    // onPress runs after the press is logged. Its effects, such as starting a timer, happen before
    // pressAnswer goes back to the caller.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override {
        note("down", where, buttons);
        if (onPress)
            onPress();
        return pressAnswer;
    }
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override {
        note("moved", where, buttons);
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override {
        note("up", where, buttons);
        return kMouseEventHandled;
    }
    // A cancel has no point, so it is logged at the origin with no buttons. The frame is read at
    // that moment, so a test can tell whether the view was still attached.
    CMouseEventResult onMouseCancel() override {
        note("cancel", CPoint(), 0);
        cancelledInFrame = getFrame();
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override {
        note("entered", where, buttons);
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override {
        note("exited", where, buttons);
        return kMouseEventHandled;
    }
    using CView::onWheel;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override {
        note("wheel", where, buttons);
        lastDistance = distance;
        return wheelAnswer;
    }
    long onKeyDown(VstKeyCode& key) override {
        note("key", CPoint(key.character, key.virt), key.modifier);
        return keyAnswer;
    }
    void onDragEnter(CDragContainer*, const CPoint& where) override { note("dragEnter", where, 0); }
    void onDragMove(CDragContainer*, const CPoint& where) override { note("dragMove", where, 0); }
    void onDragLeave(CDragContainer*, const CPoint& where) override { note("dragLeave", where, 0); }
    // Every drop is accepted.
    bool onDrop(CDragContainer*, const CPoint& where) override {
        note("drop", where, 0);
        return true;
    }
    void takeFocus() override { note("takeFocus", CPoint(), 0); }
    void loseFocus() override { note("loseFocus", CPoint(), 0); }
    // Any message that is not a timer message gets kMessageUnknown and is not counted. For timer
    // messages, the sender is cast to the timer, so onTimer receives the timer that fired.
    CMessageResult notify(CBaseObject* sender, const char* message) override {
        if (!CVSTGUITimer::isTimerMessage(message))
            return kMessageUnknown;
        ++timerCalls;
        if (onTimer)
            onTimer(static_cast<CVSTGUITimer*>(sender));
        return kMessageNotified;
    }
    // Fills the whole size rectangle with colour, then clears the dirty flag. The view is drawn
    // again only after something invalidates it.
    void draw(CDrawContext* context) override {
        ++draws;
        context->setFillColor(colour);
        context->fillRect(size);
        setDirty(false);
    }

    // The names of the logged events, in order.
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (const Logged& l : *log)
            n.push_back(l.what);
        return n;
    }

    std::vector<Logged>* log;
    std::vector<Logged> ownLog;
    CMouseEventResult pressAnswer = kMouseEventHandled;
    bool wheelAnswer = true;
    long keyAnswer = 1;
    float lastDistance = 0.0f;
    int draws = 0;
    int timerCalls = 0;
    // The frame the view was in as its press was cancelled.
    CFrame* cancelledInFrame = nullptr;
    CColor colour{10, 20, 30, 255};
    std::function<void()> onPress;
    std::function<void(CVSTGUITimer*)> onTimer;
    std::function<void()> onDestroy;
    std::string name;

private:
    // With name "a", a press is logged as "a:down". An empty name logs just "down".
    void note(const char* what, const CPoint& where, long buttons) {
        log->push_back({name.empty() ? what : name + ":" + what, where, buttons});
    }
};

class ProbeListener : public CControlListener {
public:
    // The value is read at the time of the report, so values[i] matches reports[i].
    void valueChanged(CControl* control) override {
        reports.push_back(control);
        values.push_back(control->getValue());
    }
    std::vector<CControl*> reports;
    std::vector<float> values;
};

} // namespace guitest
