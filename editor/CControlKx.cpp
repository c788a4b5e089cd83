// The control base: value records, the mouse, wheel and timer protocol.
#include "editor/CControlKx.h"

#include "base/OsLib_c.h"
#include "platform/gui/AEffGUIEditor.h"
#include "platform/gui/CFontDesc.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/CVSTGUITimer.h"

#include <algorithm>
#include <cstring>

using namespace VSTGUI;

namespace {

// Either button counts as a press for the drag, step and deferred-click paths.
constexpr long kPressButtons = kLButton | kRButton;

// A value that is no number (a pointer place divided by a size of 0) reads
// 0: it would never compare equal to what was reported before.
float clamp01(float v) { return v > 0.0f ? std::min(v, 1.0f) : 0.0f; }

} // namespace

// The listener's extra notifications do nothing unless overridden.
void CControlListenerKx::touched(CControl*, bool) {}
void CControlListenerKx::tracedMouseOver(CControlKx*, CPoint&) {}

// The delegated constructor sets TypeMultiValue. The plain type replaces it, and plain controls
// swallow wheel turns without reporting them.
CControlKx::CControlKx(const CRect& rect, CControlListenerKx* l, int t) : CControlKx(rect, l, t, 1) {
    type = TypePlain;
}

// A count below 1 still gives one record. Record 0's edit index is the tag.
CControlKx::CControlKx(const CRect& rect, CControlListenerKx* l, int t, int count)
    : CControl(rect, l, t, nullptr),
      records(size_t(std::max(count, 1))),
      recordCount(std::max(count, 1)),
      listenerKx(l),
      type(TypeMultiValue) {
    records[0].editIndex = t;
    wheelInc = 0.1f;
    font = kNormalFontSmall;
    // The font reference taken here is given back in the destructor or in setFont.
    font->remember();
}

CControlKx::~CControlKx() {
    // Both timers are stopped and forgotten before the control goes.
    releaseTimer(clickTimer);
    releaseTimer(repeatTimer);
    if (font)
        font->forget();
}

// ---------------------------------------------------------------- records

CControlKx::ValueRecord_t* CControlKx::recordAt(int index) {
    // Linear search by edit index. The first match wins, and null means no record edits that
    // index.
    for (ValueRecord_t& r : records)
        if (r.editIndex == index)
            return &r;
    return nullptr;
}

void CControlKx::setEditIdx(int record, int index) {
    // A record index outside 0..recordCount-1 is ignored. For record 0 the kit tag is changed too,
    // so getTag and the kit tag agree.
    if (record < 0 || record >= recordCount)
        return;
    records[size_t(record)].editIndex = index;
    if (record == 0)
        CControl::setTag(index);
}

void CControlKx::setValue(int index, float v) {
    ValueRecord_t* r = recordAt(index);
    if (!r)
        return;
    // Values are clamped, then flipped for an inverted control. For example, 0.3 shows as 0.7. The
    // control is dirty only if this differs from the value last drawn.
    v = clamp01(v);
    if (inverted)
        v = 1.0f - v;
    r->dispValue = v;
    if (v != r->oldDispValue)
        setDirty(true);
}

void CControlKx::setValue(float v) {
    // Unlike the indexed form, this one does no clamping.
    if (inverted)
        v = 1.0f - v;
    records[0].dispValue = v;
    if (v != records[0].oldDispValue)
        setDirty(true);
}

float CControlKx::getValue() {
    // Reading marks record 0's user value as reported.
    records[0].oldUserValue = records[0].userValue;
    return records[0].userValue;
}

bool CControlKx::getValue(int* index, float* v) {
    // Only the first changed record in order is reported and marked, one per call. A caller loops
    // until false to collect every change.
    for (ValueRecord_t& r : records) {
        if (r.userValue == r.oldUserValue)
            continue;
        if (index)
            *index = r.editIndex;
        if (v)
            *v = r.userValue;
        r.oldUserValue = r.userValue;
        return true;
    }
    return false;
}

// Only record 0's default is set, clamped to 0..1.
void CControlKx::setDefaultValue(float v) { records[0].defaultValue = clamp01(v); }
float CControlKx::getDefaultValue() const { return 0.0f; }

void CControlKx::setDefault(int index, float v) {
    if (ValueRecord_t* r = recordAt(index))
        r->defaultValue = clamp01(v);
}

// These setters ignore their argument and these getters answer 0.
void CControlKx::setMin(float) {}
float CControlKx::getMin() const { return 0.0f; }
void CControlKx::setMax(float) {}
float CControlKx::getMax() const { return 0.0f; }
void CControlKx::setOldValue(float) {}
float CControlKx::getOldValue() const { return 0.0f; }

// The tag is record 0's edit index, not the kit's stored tag.
long CControlKx::getTag() const { return records[0].editIndex; }

void CControlKx::setTag(int t) {
    records[0].editIndex = t;
    CControl::setTag(t);
}

// The record is picked by clampRecord, and the listener is told after the value is stored.
void CControlKx::newUserVal01(int record, float v) {
    records[size_t(clampRecord(record))].userValue = v;
    if (listenerKx)
        listenerKx->valueChanged(this);
}

void CControlKx::initOldUserValue() {
    // The displayed values become the baseline, so only later edits count as changed.
    for (ValueRecord_t& r : records)
        r.oldUserValue = r.dispValue;
}

// ---------------------------------------------------------------- settings

void CControlKx::setText(int index, const Kel::String_c& t) {
    // Only text controls, or controls that show text, take text. The index must be record 0's, and
    // unchanged text causes no redraw.
    if (!textControl && !showsText)
        return;
    if (index != records[0].editIndex || t == dispText)
        return;
    dispText = t;
    setDirty(true);
}

const Kel::String_c& CControlKx::getText() const { return text; }

void CControlKx::setType(tControlType t) { type = t; }
void CControlKx::setHoriAlign(CHoriTxtAlign a) { horiAlign = a; }
void CControlKx::setDoubleClickEnable(bool enabled) { doubleClickEnabled = enabled; }
void CControlKx::lockCirLinMode(bool locked) { modeLocked = locked; }

void CControlKx::setCirLinMode(bool c) {
    // A locked mode ignores requests to change it.
    if (!modeLocked)
        circular = c;
}

void CControlKx::setDrawColor(CColor c) {
    // The control is marked dirty only when the colour actually changes.
    if (c != drawColour)
        setDirty(true);
    drawColour = c;
}

void CControlKx::setFont(CFontDesc* f) {
    if (!f)
        return;
    setDirty(true);
    // The new font is remembered before the old one is forgotten, so passing the current font
    // again keeps it alive.
    f->remember();
    if (font)
        font->forget();
    font = f;
}

void CControlKx::setMouseEnabled(bool state) { CControl::setMouseEnabled(state); }
void CControlKx::setBackground(CBitmap*) {}
CBitmap* CControlKx::getBackground() const { return nullptr; }
bool CControlKx::isBusy() const { return busy; }

bool CControlKx::isTypeOf(const char* name) const {
    return (name && std::strcmp(name, "CControlKx") == 0) || CControl::isTypeOf(name);
}

CView* CControlKx::newCopy() const {
    // The records are copied whole after construction. Press, gesture and timer state are not
    // copied, so the copy starts idle.
    auto* copy = new CControlKx(size, listenerKx, int(records[0].editIndex), recordCount);
    copy->records = records;
    copy->type = type;
    // setFont gives the copy its own font reference.
    copy->setFont(font);
    copy->drawColour = drawColour;
    copy->horiAlign = horiAlign;
    copy->text = text;
    copy->dispText = dispText;
    copy->traceEnabled = traceEnabled;
    copy->textControl = textControl;
    copy->dragText = dragText;
    copy->showsText = showsText;
    copy->inverted = inverted;
    copy->drawEnabled = drawEnabled;
    copy->circular = circular;
    copy->modeLocked = modeLocked;
    copy->doubleClickEnabled = doubleClickEnabled;
    copy->setTransparency(getTransparency());
    copy->setMouseEnabled(getMouseEnabled());
    copy->setMouseableArea(getMouseableArea());
    copy->wheelInc = wheelInc;
    return copy;
}

void CControlKx::draw(CDrawContext*) {
    // The values drawn now become the comparison point for setValue's dirty test.
    for (ValueRecord_t& r : records)
        r.oldDispValue = r.dispValue;
    setDirty(false);
}

// ---------------------------------------------------------------- helpers

void CControlKx::redrawIfDirty() {
    // The kit draws dirty views at the next idle; invalid() keeps the mark.
    if (isDirty())
        invalid();
}

void CControlKx::kitIdle() {
    // Runs the editor's idle pass at once, so a wheel turn is drawn before the call returns.
    if (CFrame* frame = getFrame())
        if (AEffGUIEditor* editor = frame->getEditor())
            editor->doIdleStuff();
}

void CControlKx::beginEdit(int index) {
    if (CFrame* frame = getFrame()) {
        // The control takes the focus before the frame opens the edit.
        frame->setFocusView(this);
        frame->beginEdit(index);
    }
}

void CControlKx::endEdit(int index) {
    if (CFrame* frame = getFrame())
        frame->endEdit(index);
}

void CControlKx::openGesture() {
    // Text controls open no gesture. The flag keeps beginEdit and endEdit paired one to one.
    if (textControl || gestureOpen)
        return;
    gestureOpen = true;
    beginEdit(int(getTag()));
}

void CControlKx::closeGesture() {
    if (!gestureOpen)
        return;
    gestureOpen = false;
    endEdit(int(getTag()));
}

void CControlKx::startTimer(CVSTGUITimer*& timer, int ms) {
    // Any earlier timer in the slot is released first, so each slot holds at most one timer.
    releaseTimer(timer);
    timer = new CVSTGUITimer(this, ms);
    timer->start();
}

void CControlKx::releaseTimer(CVSTGUITimer*& timer) {
    if (!timer)
        return;
    // The slot is emptied before stopping, so a notify that matches by pointer no longer sees this
    // timer.
    CVSTGUITimer* t = timer;
    timer = nullptr;
    t->stop();
    t->forget();
}

void CControlKx::releaseRepeatTimer() { releaseTimer(repeatTimer); }

bool CControlKx::cancelPendingClick() {
    if (!clickTimer)
        return false;
    releaseTimer(clickTimer);
    return true;
}

void CControlKx::xSleep(int ms) { OsLib_c::xSleep(ms); }

// ---------------------------------------------------------------- mouse

CMouseEventResult CControlKx::onMouseDown(CPoint& where, const long& buttons) {
    // A press still in progress ends first; a click that waits for its
    // timer is over too: this press makes it a double click, and its
    // gesture closes before the new one opens.
    if (busy)
        onMouseUp(where, 0);
    const bool hadPending = cancelPendingClick();
    if (hadPending) {
        closeGesture();
        busy = false;
    }

    // With tracing enabled, the pointer position is reported from the press onward.
    if (traceEnabled) {
        tracing = true;
        traceMouseOver(where);
    }
    const bool right = (buttons & kRButton) != 0;
    busy = true;
    // The listener hears of the touch and whether it was the right button.
    if (listenerKx)
        listenerKx->touched(this, right);

    // Every record starts the gesture at the engine's value, so only what
    // the gesture changes is reported.
    for (ValueRecord_t& r : records)
        r.userValue = r.oldUserValue = inverted ? 1.0f - r.dispValue : r.dispValue;
    bool isDouble = doubleClickEnabled && (buttons & kDoubleClick);

    pressPoint = lastPoint = where;
    // The start value is in user terms, so an inverted control's 0.8 starts at 0.2.
    const float start = inverted ? 1.0f - records[0].dispValue : records[0].dispValue;
    records[0].userValue = records[0].oldUserValue = start;
    startValue = start;
    // Step, reset and group flags from a previous press are cleared.
    stepUp = stepDown = reset = group = false;

    openGesture();

    // When double clicks are enabled, the first plain press is deferred for the double-click
    // threshold. It returns with busy set and the gesture open; the timer or a second press
    // decides the outcome.
    if (doubleClickEnabled && !(buttons & (kControl | kAlt)) && (buttons & kPressButtons)) {
        if (!isDouble && !hadPending) {
            pendingPoint = where;
            pendingButtons = buttons;
            pendingReleased = false;
            startTimer(clickTimer, OsLib_c::getDoubleClickTreshold());
            return kMouseEventHandled;
        }
        isDouble = true;
    }

    // Text controls either drag their text or set it once from the press point. The listener is
    // told only when TextFromPoint answers true.
    if (textControl) {
        if (dragText) {
            if (buttons & kPressButtons)
                return onMouseMoved(where, buttons);
        } else if (TextFromPoint(where)) {
            group = right;
            if (listenerKx)
                listenerKx->valueChanged(this);
        }
        return finishPress();
    }

    // Control resets record 0 to its default and reports it with the reset flag set.
    if (buttons & kControl) {
        records[0].userValue = records[0].defaultValue;
        reset = true;
        group = right;
        if (listenerKx)
            listenerKx->valueChanged(this);
        return finishPress();
    }
    // Alt steps up in the upper half and down in the lower half. With top 0 and bottom 20 the
    // middle is 10, so y 4 steps up. The repeat timer keeps reporting until release.
    if (buttons & kAlt) {
        if (!(buttons & kPressButtons))
            return finishPress();
        const CCoord middle = (size.top + size.bottom) / 2;
        stepUp = where.y < middle;
        stepDown = !stepUp;
        group = right;
        if (listenerKx)
            listenerKx->valueChanged(this);
        startTimer(repeatTimer, StepRepeatMs);
        redrawIfDirty();
        return kMouseEventHandled;
    }
    // A double click runs the hook, then reports.
    if (isDouble) {
        handleDoubleClick();
        group = right;
        if (listenerKx)
            listenerKx->valueChanged(this);
        return finishPress();
    }
    // A plain press acts as the first move of a drag.
    if (buttons & kPressButtons)
        return onMouseMoved(where, buttons);
    return finishPress();
}

// Closes the gesture, ends the press, and tells the kit that no moves or release are needed.
CMouseEventResult CControlKx::finishPress() {
    redrawIfDirty();
    closeGesture();
    busy = false;
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult CControlKx::onMouseMoved(CPoint& where, const long& buttons) {
    if (tracing)
        traceMouseOver(where);
    // Moves outside a press are only traced.
    if (!busy)
        return kMouseEventNotHandled;
    // A click that waits for its timer becomes the start of a drag.
    if (cancelPendingClick()) {
        CPoint pressedAt = pendingPoint;
        // The deferred press is replayed at its own point. The timer is already gone, so the
        // replay does not recurse again.
        onMouseMoved(pressedAt, pendingButtons);
    }
    const bool right = (buttons & kRButton) != 0;
    if (textControl) {
        if (dragText && (buttons & kPressButtons)) {
            TextFromPoint(where);
            group = right;
            if (listenerKx)
                listenerKx->valueChanged(this);
        }
    } else if (!repeatTimer && (buttons & kPressButtons)) {
        // The point gives a 0..1 value, with Shift passed as a flag. The value is flipped into
        // user terms for an inverted control.
        float v = clamp01(valueFromPoint(where, (buttons & kShift) != 0));
        if (inverted)
            v = 1.0f - v;
        records[0].userValue = v;
        group = right;
        // The listener hears only of a changed value or an active step.
        if (records[0].userValue != records[0].oldUserValue || stepUp || stepDown)
            if (listenerKx)
                listenerKx->valueChanged(this);
        lastPoint = where;
    }
    redrawIfDirty();
    return kMouseEventHandled;
}

CMouseEventResult CControlKx::onMouseUp(CPoint&, const long&) {
    // Tracing ends even for a release with no press.
    tracing = false;
    if (!busy)
        return kMouseEventNotHandled;
    if (clickTimer) {
        // The click is handled when its timer fires (or a second press
        // comes first).
        busy = false;
        // This tells the timer's handler that the button is already up, so it closes the gesture
        // itself.
        pendingReleased = true;
        return kMouseEventHandled;
    }
    // Ends Alt stepping before the gesture closes.
    releaseRepeatTimer();
    closeGesture();
    busy = false;
    return kMouseEventHandled;
}

void CControlKx::forceMouseUp() {
    CPoint origin(0, 0);
    onMouseUp(origin, 0);
    // A click that waits for its timer ends here too, unhandled.
    if (cancelPendingClick()) {
        closeGesture();
        busy = false;
    }
}

CMouseEventResult CControlKx::onMouseCancel() {
    forceMouseUp();
    return kMouseEventHandled;
}

CMessageResult CControlKx::notify(CBaseObject* sender, const char* message) {
    // Any message that is not a timer message is not handled here.
    if (!CVSTGUITimer::isTimerMessage(message))
        return kMessageUnknown;
    if (sender && sender == clickTimer) {
        // No second press came: the click acts as a move to its point.
        releaseTimer(clickTimer);
        // busy is set so the replayed move is accepted. If the button is still down, the press
        // goes on as a drag.
        busy = true;
        CPoint pressedAt = pendingPoint;
        onMouseMoved(pressedAt, pendingButtons);
        if (pendingReleased) {
            closeGesture();
            busy = false;
        }
        return kMessageNotified;
    }
    if (sender && sender == repeatTimer) {
        // Each tick reports the Alt step again, with stepUp or stepDown still set.
        if (listenerKx)
            listenerKx->valueChanged(this);
        redrawIfDirty();
        return kMessageNotified;
    }
    return kMessageUnknown;
}

bool CControlKx::onWheel(const CPoint&, const float& distance, const long&) {
    // Plain and no-wheel controls swallow the turn without reporting it. A control with the mouse
    // disabled answers false, so the turn passes on.
    if (type == TypePlain || type == TypeNoWheel)
        return true;
    if (!getMouseEnabled())
        return false;
    // A distance of 0 sets neither step flag but is still reported.
    stepUp = distance > 0.0f;
    stepDown = distance < 0.0f;
    if (inverted)
        std::swap(stepUp, stepDown);
    // Inside a press the press's gesture holds the turn.
    const bool own = !gestureOpen;
    if (own) {
        gestureOpen = true;
        beginEdit(int(getTag()));
    }
    if (listenerKx)
        listenerKx->valueChanged(this);
    redrawIfDirty();
    kitIdle();
    if (own)
        closeGesture();
    return true;
}

CMouseEventResult CControlKx::onMouseEntered(CPoint& where, const long&) {
    // Entering only starts tracing for controls with tracing enabled.
    if (!traceEnabled)
        return kMouseEventNotHandled;
    tracing = true;
    traceMouseOver(where);
    return kMouseEventHandled;
}

CMouseEventResult CControlKx::onMouseExited(CPoint&, const long&) {
    tracing = false;
    return kMouseEventHandled;
}

void CControlKx::traceMouseOver(CPoint& where) {
    if (listenerKx)
        listenerKx->tracedMouseOver(this, where);
}

// The default hooks do nothing. valueFromPoint answers 0, and the two-argument form drops its
// flag.
void CControlKx::handleDoubleClick() {}
void CControlKx::onMouseOver() {}
void CControlKx::onMouseOff() {}
float CControlKx::valueFromPoint(CPoint&) { return 0.0f; }
float CControlKx::valueFromPoint(CPoint& where, bool) { return valueFromPoint(where); }
bool CControlKx::TextFromPoint(CPoint&) { return false; }
