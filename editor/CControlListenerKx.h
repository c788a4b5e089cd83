#pragma once
// The listener of the editor's own controls: the kit's control listener
// plus two notifications, a press on a control (with the button that made
// it) and the pointer traced over a control.

#include "platform/gui/CControl.h"

class CControlKx;

class CControlListenerKx : public VSTGUI::CControlListener {
public:
    ~CControlListenerKx() override = default;
    void valueChanged(VSTGUI::CControl* control) override = 0;
    // A press began on the control; rightButton when it was made with the
    // right mouse button (a group edit).
    virtual void touched(VSTGUI::CControl* control, bool rightButton);
    // The pointer moved over a control that traces it.
    virtual void tracedMouseOver(CControlKx* control, VSTGUI::CPoint& where);
};
