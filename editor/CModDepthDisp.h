#pragma once
// A modulation depth display. In depth mode it shows the bipolar depth
// 2v - 1 ("%1.4f"); in semitone mode of +/- N semitones the offset as
// semitones and cents ("-12:00" .. "12:00"). Dragging sets the value from
// the pointer's distance above (up) or below the control's middle,
// accelerated the further it goes, added to the value at the press. A
// double click parks the value at the centre and a second one brings the
// parked value back, unless the value changed meanwhile.

#include "editor/CControlKx.h"
#include "editor/ControlParts.h"

#include <string>

class Synth;

class CModDepthDisp : public CControlKx {
public:
    static constexpr tControlType TypeDepth = 13;
    static constexpr float NoStoredValue = -1.0f;

    // The engine is not used; the background (the page's) is held.
    CModDepthDisp(const VSTGUI::CRect& size, CControlListenerKx* listener, int tag, Synth* synth,
                  VSTGUI::CBitmap* background);

    virtual void setBackColor(VSTGUI::CColor colour);
    // 0: depth mode; N > 0: semitone mode of +/- N semitones.
    void setSemitoneMode(int semitones);
    using CControlKx::valueFromPoint;
    float valueFromPoint(VSTGUI::CPoint& where) override;
    void handleDoubleClick() override;
    // A value that differs from the user value forgets the parked one.
    void setValue(float value) override;
    void setValue(int index, float value) override;
    void draw(VSTGUI::CDrawContext* context) override;

    // The distance from the middle, accelerated as the mode does.
    static int accelerated(int distance, bool semitones);
    // The text for a value.
    std::string textFor(float value) const;
    int getSemitoneRange() const { return semitoneRange; }
    float getStoredValue() const { return storedValue; }

private:
    void forgetOnChange(float value);

    ControlParts::HeldBitmap_c background;
    VSTGUI::CColor backColour{255, 255, 255, 255};
    int32_t semitoneRange = 0;
    float storedValue = NoStoredValue;
};
