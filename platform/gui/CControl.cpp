/*
 * Supplies the listener's default replies and the control's value, edit-gesture and dirty logic.
 * beginEdit and endEdit tell the frame first and then the listener. Dirtiness compares the value
 * with oldValue, which setDirty(false) updates.
 */
#include "platform/gui/CControl.h"

#include "platform/gui/CFrame.h"

#include <cstring>

namespace VSTGUI {

// Returning 0 means the listener did not take the press.
long CControlListener::controlModifierClicked(CControl*, long) { return 0; }
void CControlListener::controlBeginEdit(CControl*) {}
void CControlListener::controlEndEdit(CControl*) {}

CControl::CControl(const CRect& rect, CControlListener* l, long t, CBitmap* bitmap)
    : CView(rect), listener(l), tag(t) {
    if (bitmap)
        setBackground(bitmap);
}

void CControl::setValue(float v) { value = v; }
float CControl::getValue() { return value; }

void CControl::valueChanged() {
    if (listener)
        listener->valueChanged(this);
}

void CControl::beginEdit() {
    // Without a frame, only the listener hears of the edit.
    if (CFrame* frame = getFrame())
        frame->beginEdit(getTag());
    if (listener)
        listener->controlBeginEdit(this);
}

void CControl::endEdit() {
    if (CFrame* frame = getFrame())
        frame->endEdit(getTag());
    if (listener)
        listener->controlEndEdit(this);
}

bool CControl::isDirty() const { return value != oldValue || CView::isDirty(); }

void CControl::setDirty(bool state) {
    CView::setDirty(state);
    // Cleaning records the current value as drawn, so the value no longer makes the control dirty
    // until it changes again.
    if (!state)
        oldValue = value;
}

bool CControl::isTypeOf(const char* name) const {
    // Matches its own name or any name the base chain accepts; a null name is left to the base.
    return (name && std::strcmp(name, "CControl") == 0) || CView::isTypeOf(name);
}

} // namespace VSTGUI
