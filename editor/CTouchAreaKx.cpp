// The command button.
#include "editor/CTouchAreaKx.h"

#include "Source/Synth/CmdCodes.h"
#include "Source/Synth/Synth.h"

#include <algorithm>

using namespace VSTGUI;

// The highlight timer fires after LitMs. The repeat timer first fires after FirstRepeatMs.
CTouchAreaKx::CTouchAreaKx(const CRect& rect, CControlListenerKx* l, int t, Synth* engine, int code, int ins,
                           int v, bool repeating, CBitmap* bitmap, int frameCount)
    : CControlKx(rect, l, t),
      synth(engine),
      picture(bitmap),
      command(code),
      instrument(ins),
      value(v),
      repeat(repeating),
      highlightTimer(this, LitMs),
      repeatTimer(this, FirstRepeatMs),
      frames(frameCount) {}

void CTouchAreaKx::send() {
    if (!synth)
        return;
    // The command is queued under the engine's busy guard.
    Synth::GuiBusy_c busy(synth);
    // A command still waiting in the queue is not queued twice.
    synth->holdCmdtoGUI(command, instrument, value, 0, ToEditor::FromWindow, HD_RemoveDouble);
}

CMouseEventResult CTouchAreaKx::onMouseDown(CPoint&, const long&) {
    pressed = lit = true;
    // The command goes out on the next draw, not here.
    sendPending = true;
    setDirty(true);
    // A repeating button keeps move and up events and sends again on each repeat tick. Any other
    // button lights briefly and takes no further events.
    if (repeat) {
        repeatInterval = FirstRepeatMs;
        repeatTimer.setFireTime(repeatInterval);
        repeatTimer.start();
        return kMouseEventHandled;
    }
    highlightTimer.start();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult CTouchAreaKx::onMouseMoved(CPoint&, const long&) {
    return repeatTimer.isRunning() ? kMouseEventHandled : kMouseEventNotHandled;
}

CMouseEventResult CTouchAreaKx::onMouseUp(CPoint&, const long&) {
    pressed = false;
    // Stopping the repeat ends the sends; the light goes out with the release.
    repeatTimer.stop();
    lit = false;
    setDirty(true);
    return kMouseEventHandled;
}

bool CTouchAreaKx::onWheel(const CPoint&, const float&, const long&) { return false; }

CMessageResult CTouchAreaKx::notify(CBaseObject* sender, const char* message) {
    // The highlight timer fires once and unlights the button.
    if (highlightTimer.fired(sender, message)) {
        highlightTimer.stop();
        lit = false;
        setDirty(true);
        return kMessageNotified;
    }
    if (repeatTimer.fired(sender, message)) {
        send();
        // Each repeat shortens the next interval by RepeatShortening, down to FastestRepeatMs.
        repeatInterval = std::max(repeatInterval - RepeatShortening, int32_t(FastestRepeatMs));
        repeatTimer.setFireTime(repeatInterval);
        return kMessageNotified;
    }
    return CControlKx::notify(sender, message);
}

void CTouchAreaKx::draw(CDrawContext* context) {
    if (sendPending) {
        sendPending = false;
        send();
    }
    CControlKx::draw(context);
    const CCoord height = size.height();
    // With two or more frames the picture's frame follows the display value; otherwise lit shows
    // the second frame. Example: 3 frames 20 high at value 1 give offset 40.
    const CCoord offset = frames >= 2 ? CCoord(float(height) * float(frames - 1) * DispValue()) : (lit ? height : 0);
    picture.draw(context, size, CPoint(0, offset), true);
}
