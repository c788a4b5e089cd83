// The file-dialog button.
#include "editor/CFileDialog4Kx.h"

#include "Source/Synth/Synth.h"

using namespace VSTGUI;

// The panel and the engine pointer are both built from the engine; the press timer belongs to this
// control and is set to LitMs.
CFileDialog4Kx::CFileDialog4Kx(const CRect& rect, CControlListenerKx* l, int t, Synth* engine, CBitmap* bitmap)
    : CControlKx(rect, l, t), dialog(engine), synth(engine), picture(bitmap), pressTimer(this, LitMs) {
    // As a text control it reports the chosen path through its text; showsText lets it take
    // display text.
    textControl = true;
    showsText = true;
}

void CFileDialog4Kx::setAlt(int command, int instrument, int value) {
    hasAlt = true;
    altCommand = command;
    altInstrument = instrument;
    altValue = value;
}

CMouseEventResult CFileDialog4Kx::onMouseDown(CPoint&, const long& buttons) {
    lit = true;
    setDirty(true);
    // kitIdle draws the lit state at once, before the command runs or the panel opens.
    kitIdle();
    // The alternative runs only when setAlt was called and both Alt and Shift are held; otherwise
    // the press opens the panel.
    if (hasAlt && (buttons & kAlt) && (buttons & kShift)) {
        if (synth)
            synth->processGUICmd(altCommand, altInstrument, altValue, nullptr);
        // The timer unlights the button in notify after LitMs.
        pressTimer.start();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // Without an engine no panel opens, so the button goes dark again at once.
    if (!synth) {
        lit = false;
        setDirty(true);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // The panel leaves the host running; the button stays lit until it
    // ends, and only a button still there takes its answer.
    std::weak_ptr<bool> here = alive;
    synth->askForFile(dialog, [this, here](const Tool::Disk::Path_c& chosen) {
        if (here.expired())
            return;
        if (!chosen.empty()) {
            text = chosen;
            // A path report is not a step, reset or group edit, so these flags are cleared and the
            // listener cannot read those of an earlier gesture.
            group = reset = stepUp = stepDown = false;
            if (listenerKx)
                listenerKx->valueChanged(this);
        }
        lit = false;
        setDirty(true);
    });
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMessageResult CFileDialog4Kx::notify(CBaseObject* sender, const char* message) {
    // Messages that are not the press timer's firing go on to the base.
    if (!pressTimer.fired(sender, message))
        return CControlKx::notify(sender, message);
    // Stopping the timer after its first firing keeps the lit time to one period.
    pressTimer.stop();
    lit = false;
    setDirty(true);
    return kMessageNotified;
}

void CFileDialog4Kx::draw(CDrawContext* context) {
    CControlKx::draw(context);
    // The picture is drawn offset by half its height while lit: for a picture 40 pixels high, the
    // offset is 20 and the lower frame shows.
    picture.draw(context, size, CPoint(0, lit ? picture.height() / 2 : 0), false);
}
