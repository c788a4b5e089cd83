// The trigger pad and the trigger drop pad.
#include "editor/CTriggerPad.h"

#include "Source/Synth/CmdCodes.h"
#include "Source/Synth/Note_c.h"
#include "Source/Synth/Synth.h"
#include "engine/VandrelEditor_i.h"

#include <algorithm>

using namespace VSTGUI;

namespace {
// A two-look picture: the unlit look above the lit one.
constexpr int PadLooks = 2;
} // namespace

CTriggerPad::CTriggerPad(const CRect& rect, CControlListenerKx* l, int t, CBitmap* picture, Synth* engine)
    : CControlKx(rect, l, t), padBitmap(picture), synth(engine) {
    setType(TypeNoWheel);
}

// The press point is taken relative to the pad's left edge and scaled over the width less the two
// edge pixels, clamped to 1..127. For a pad 130 pixels wide, w is 128: x 64 gives 64*127/128 = 63,
// x 0 gives 0 and so 1, and x 129 is past w and gives 127. A press left of the pad also clamps to
// 1.
int CTriggerPad::velocityAt(const CPoint& where) const {
    const int x = where.x - size.left;
    // A pad 2 pixels wide or less still divides by a whole pixel.
    const int w = std::max(1, size.width() - EdgePixels);
    if (x > w)
        return MaxVelocity;
    return std::clamp(x * MaxVelocity / w, 1, MaxVelocity);
}

void CTriggerPad::play(int velocity) {
    // Without an engine, presses and releases send nothing.
    if (!synth)
        return;
    Note_c note(SentKey, velocity);
    // The pad's tag goes with the trigger command as its instrument argument, and the note carries
    // the velocity.
    synth->processGUICmd(EditorCmd::TriggerNote, int(getTag()), 0, &note);
}

CMouseEventResult CTriggerPad::onMouseDown(CPoint& where, const long&) {
    play(velocityAt(where));
    redrawIfDirty();
    return kMouseEventHandled;
}

CMouseEventResult CTriggerPad::onMouseUp(CPoint&, const long&) {
    // The release sends velocity 0 wherever the pointer is, which ends the note the press started.
    play(0);
    redrawIfDirty();
    return kMouseEventHandled;
}

// Moves are consumed but change nothing: the velocity stays as the press set it.
CMouseEventResult CTriggerPad::onMouseMoved(CPoint&, const long&) { return kMouseEventHandled; }

void CTriggerPad::draw(CDrawContext* context) {
    // Half the picture's height is one look, and the lit look is drawn from that offset. An
    // 80-pixel picture draws from y 40 when lit. Without a picture the height is 0 and nothing is
    // drawn.
    const CCoord look = padBitmap.height() / PadLooks;
    padBitmap.draw(context, size, CPoint(0, isLit() ? look : 0), true);
    CControlKx::draw(context);
}

void CTriggerDropPad::dragDropListen(DropListener::DragDropData&) {
    // The tag gives the pad index: tag 4880 is pad 5, and tags outside 4875..4922 are ignored.
    const int pad = int(getTag()) - FirstPadTag;
    if (!synth || pad < 0 || pad >= PadCount)
        return;
    // Only an engine editor of this interface type can load the pad; any other editor, or none,
    // leaves the drop without effect.
    if (auto* editor = dynamic_cast<VandrelEditor_i*>(synth->getSynthEditor()))
        editor->dropLoadPad(pad);
}

CRect CTriggerDropPad::getObjectRect() { return getViewSize(); }
