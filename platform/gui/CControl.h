#pragma once
// The base of views that hold a value and report its changes to a listener:
// the value with its range, default and the value last drawn, a tag that
// names what the control edits, and the edit gesture (begin and end) the
// frame hands to the editor and the listener.

#include "platform/gui/CView.h"

namespace VSTGUI {

class CControl;

// Receives the reports of controls.
class CControlListener {
public:
    virtual ~CControlListener() = default;
    // The user changed the control's value (or text, or choice).
    virtual void valueChanged(CControl* control) = 0;
    // A press with a modifier the control leaves to the listener; 1 when the
    // listener took it.
    virtual long controlModifierClicked(CControl* control, long buttons);
    virtual void controlBeginEdit(CControl* control);
    virtual void controlEndEdit(CControl* control);
};

class CControl : public CView {
public:
    CControl(const CRect& size, CControlListener* listener = nullptr, long tag = 0,
             CBitmap* background = nullptr);

    virtual void setValue(float value);
    virtual float getValue();
    virtual void setMin(float value) { vmin = value; }
    virtual float getMin() const { return vmin; }
    virtual void setMax(float value) { vmax = value; }
    virtual float getMax() const { return vmax; }
    virtual void setOldValue(float value) { oldValue = value; }
    virtual float getOldValue() const { return oldValue; }
    virtual void setDefaultValue(float value) { defaultValue = value; }
    virtual float getDefaultValue() const { return defaultValue; }
    void setTag(long value) { tag = value; }
    virtual long getTag() const { return tag; }
    float getWheelInc() const { return wheelInc; }
    void setWheelInc(float value) { wheelInc = value; }

    void setListener(CControlListener* l) { listener = l; }
    CControlListener* getListener() const { return listener; }
    // Tells the listener that the value changed.
    void valueChanged();

    // The edit gesture of the control's tag: the frame's (the editor's) and
    // the listener's begin and end.
    void beginEdit();
    void endEdit();

    // Dirty also while the value differs from the value last drawn; clean
    // means the value is drawn.
    bool isDirty() const override;
    void setDirty(bool state = true) override;
    bool isTypeOf(const char* name) const override;

protected:
    CControlListener* listener;
    long tag;
    float value = 0.0f;
    float vmin = 0.0f;
    float vmax = 1.0f;
    float oldValue = 0.0f;
    float defaultValue = 0.5f;
    float wheelInc = 0.1f;
};

} // namespace VSTGUI
