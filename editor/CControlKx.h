#pragma once
// The base of the editor's own controls. A control shows one or more engine
// values, one value record per edit index: the user value its gestures set,
// the display value the editor gives it from the engine, and a default.
// It handles the mouse the same way for every subclass:
// - a press opens the edit gesture of its tag and a drag sets record 0's
//   user value from the pointer (valueFromPoint); the release closes it;
// - Control-click resets record 0 to its default (the reset flag);
// - Alt-click steps once up (upper half) or down and again every 200 ms
//   while held;
// - Shift makes drags fine; the right button marks the gesture as a group
//   edit;
// - with double click enabled a click waits for the user's double-click
//   time: a second press before then is a double click, otherwise the click
//   acts as a move to its point;
// - the wheel steps once per turn.
// Every report goes to the listener (valueChanged), which reads the changed
// records with getValue(&index, &value) and the step, reset and group flags.
// Inverted controls mirror values (1 - v) between the records and the
// pointer.

#include "base/String_c.h"
#include "editor/CControlListenerKx.h"
#include "platform/gui/CControl.h"

#include <cstdint>
#include <vector>

namespace VSTGUI {
class CFontDesc;
class CVSTGUITimer;
} // namespace VSTGUI

class CControlKx : public VSTGUI::CControl {
public:
    using tControlType = int;
    // Control types the base gives a meaning: the wheel does nothing for a
    // plain control and for one of the no-wheel type; a control of several
    // records starts as the multi-value type.
    static constexpr tControlType TypePlain = 0;
    static constexpr tControlType TypeNoWheel = 16;
    static constexpr tControlType TypeMultiValue = 20;

    // The step repeat of an Alt press.
    static constexpr int StepRepeatMs = 200;

    // One value record: the values of one edit index.
    struct ValueRecord_t {
        int32_t editIndex = -1;
        float userValue = 0.0f;     // set by the user's gesture
        float oldUserValue = 0.0f;  // user value already reported
        float dispValue = 0.0f;     // set by the editor from the engine; drawn
        float oldDispValue = 0.0f;  // display value at the last draw
        float defaultValue = 0.5f;  // value of a reset to default
    };

    // One record whose edit index is the tag, type TypePlain.
    CControlKx(const VSTGUI::CRect& size, CControlListenerKx* listener, int tag);
    // count records (at least one), the first at the tag, type
    // TypeMultiValue.
    CControlKx(const VSTGUI::CRect& size, CControlListenerKx* listener, int tag, int count);
    ~CControlKx() override;

    // ---- Kit operations ----
    VSTGUI::CMessageResult notify(VSTGUI::CBaseObject* sender, const char* message) override;
    // Marks every record's display value drawn and the control clean;
    // subclasses draw, then call it.
    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const long& buttons) override;
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, const long& buttons) override;
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons) override;
    VSTGUI::CMouseEventResult onMouseEntered(VSTGUI::CPoint& where, const long& buttons) override;
    VSTGUI::CMouseEventResult onMouseExited(VSTGUI::CPoint& where, const long& buttons) override;
    // The control leaves the window during a press: the press ends as
    // forceMouseUp ends it, its edit closed with the host.
    VSTGUI::CMouseEventResult onMouseCancel() override;
    using VSTGUI::CControl::onWheel;
    bool onWheel(const VSTGUI::CPoint& where, const float& distance, const long& buttons) override;
    void setMouseEnabled(bool state) override;
    // Own controls draw their own bitmaps: the kit's background stays unset.
    void setBackground(VSTGUI::CBitmap* bitmap) override;
    VSTGUI::CBitmap* getBackground() const override;
    bool isTypeOf(const char* name) const override;
    VSTGUI::CView* newCopy() const override;
    // Record 0's display value (mirrored when inverted), not clamped.
    void setValue(float value) override;
    // Record 0's user value, which counts as reported from now on.
    float getValue() override;
    // The kit's range, old value and default are not used: setters do
    // nothing, getters answer 0.
    void setMin(float value) override;
    float getMin() const override;
    void setMax(float value) override;
    float getMax() const override;
    void setOldValue(float value) override;
    float getOldValue() const override;
    // Record 0's default, clamped to 0..1; the getter answers 0.
    void setDefaultValue(float value) override;
    float getDefaultValue() const override;
    // Record 0's edit index.
    long getTag() const override;

    // ---- Own operations ----
    // Circular (true) or linear dragging; ignored while the mode is locked.
    virtual void setCirLinMode(bool circular);
    virtual void lockCirLinMode(bool locked);
    // Ignored for a record beyond the count.
    virtual void setEditIdx(int record, int index);
    // v clamped to 0..1 and mirrored when inverted, as the display value of
    // the first record at the edit index; dirty when it differs from the
    // value last drawn. Nothing for an index no record holds.
    virtual void setValue(int index, float value);
    // The first record whose user value was not yet reported: its edit
    // index and user value, which counts as reported. False when none.
    virtual bool getValue(int* index, float* value);
    // The default of the first record at the edit index, clamped to 0..1.
    virtual void setDefault(int index, float value);
    // Held while set.
    virtual void setFont(VSTGUI::CFontDesc* font);
    virtual void setHoriAlign(VSTGUI::CHoriTxtAlign align);
    virtual void setDoubleClickEnable(bool enabled);
    // The second press of a double click; nothing in the base.
    virtual void handleDoubleClick();
    // Ends a press in progress as a release without buttons would, and a
    // click that still waits for its timer.
    virtual void forceMouseUp();
    virtual void onMouseOver();
    virtual void onMouseOff();
    // The value of a pointer position; 0 in the base. The second form is
    // the one the base calls, fine for a drag with Shift.
    virtual float valueFromPoint(VSTGUI::CPoint& where);
    virtual float valueFromPoint(VSTGUI::CPoint& where, bool fine);
    // A text control sets its text from a pointer position; true when it
    // changed. False in the base.
    virtual bool TextFromPoint(VSTGUI::CPoint& where);
    // The text the user entered.
    virtual const Kel::String_c& getText() const;
    // The display text, for a text control or one that shows text, at
    // record 0's edit index only; dirty when it changes.
    virtual void setText(int index, const Kel::String_c& text);
    virtual void setTag(int tag);
    virtual bool isBusy() const;
    virtual void setType(tControlType type);
    virtual void setDrawColor(VSTGUI::CColor colour);
    // Tells the listener where the pointer is.
    virtual void traceMouseOver(VSTGUI::CPoint& where);

    // ---- What the listener reads of the last gesture ----
    bool isStepUp() const { return stepUp; }
    bool isStepDown() const { return stepDown; }
    bool isGroup() const { return group; }
    bool isReset() const { return reset; }
    bool isTextControl() const { return textControl; }
    bool isCircular() const { return circular; }
    bool isInverted() const { return inverted; }
    tControlType getType() const { return type; }
    int getRecordCount() const { return recordCount; }
    const Kel::String_c& getDispText() const { return dispText; }
    VSTGUI::CColor getDrawColor() const { return drawColour; }
    VSTGUI::CFontDesc* getFont() const { return font; }
    VSTGUI::CHoriTxtAlign getHoriAlign() const { return horiAlign; }
    float getStartValue() const { return startValue; }

    // Settings a subclass or the editor makes at construction.
    void setInverted(bool state) { inverted = state; }
    void setTextControl(bool state) { textControl = state; }
    void setDragText(bool state) { dragText = state; }
    void setShowsText(bool state) { showsText = state; }
    void setTraceEnabled(bool state) { traceEnabled = state; }

    // ---- For subclasses ----
    float UserValue() const { return records[0].userValue; }
    // Record 0's user value as the pointer sees it (mirrored when
    // inverted): where a relative drag starts from.
    float UserPointerValue() const { return inverted ? 1.0f - records[0].userValue : records[0].userValue; }
    float DispValue() const { return records[0].dispValue; }
    // Record i, clamped to the records.
    float DispValue(int i) const { return records[clampRecord(i)].dispValue; }
    int getEditIdx(int i) const { return records[clampRecord(i)].editIndex; }
    // Sets the record's user value and reports the change.
    void newUserVal01(int record, float value);
    // Every record's user value counts as reported at its display value.
    void initOldUserValue();
    // The edit gesture of an edit index, through the parent frame (the
    // control takes the frame's focus first).
    void beginEdit(int index);
    void endEdit(int index);
    static void xSleep(int ms);

protected:
    // Asks for a redraw when something changed.
    void redrawIfDirty();
    // The kit's idle: draws what is dirty now.
    void kitIdle();
    // Stops and releases a timer of the control; the pointer becomes null.
    static void releaseTimer(VSTGUI::CVSTGUITimer*& timer);
    int clampRecord(int i) const { return i < 0 ? 0 : (i >= recordCount ? recordCount - 1 : i); }
    ValueRecord_t* recordAt(int index);

    std::vector<ValueRecord_t> records;
    int32_t recordCount;
    CControlListenerKx* listenerKx;
    tControlType type;
    VSTGUI::CFontDesc* font = nullptr;
    VSTGUI::CColor drawColour{255, 0, 0, 255};
    VSTGUI::CHoriTxtAlign horiAlign = VSTGUI::kCenterText;
    Kel::String_c text;
    Kel::String_c dispText;
    bool stepDown = false;
    bool stepUp = false;
    bool traceEnabled = false;
    bool tracing = false;
    bool textControl = false;
    bool dragText = false;
    bool showsText = false;
    bool inverted = false;
    bool group = false;
    bool reset = false;
    bool drawEnabled = true;
    bool circular = true;
    bool modeLocked = false;
    bool doubleClickEnabled = false;
    float startValue = -9.9f;
    VSTGUI::CPoint pressPoint;
    VSTGUI::CPoint lastPoint;

private:
    // The edit gesture of the tag a press opened; every opening is closed
    // exactly once.
    void openGesture();
    void closeGesture();
    // Stops a click that waits for its timer; true when one waited. Its
    // gesture stays open.
    bool cancelPendingClick();
    void releaseRepeatTimer();
    void startTimer(VSTGUI::CVSTGUITimer*& timer, int ms);
    // Steps 11 and 12 of a press: the end of a press that wants no moves.
    VSTGUI::CMouseEventResult finishPress();

    VSTGUI::CVSTGUITimer* repeatTimer = nullptr;
    VSTGUI::CVSTGUITimer* clickTimer = nullptr;
    VSTGUI::CPoint pendingPoint;
    long pendingButtons = 0;
    bool pendingReleased = false;  // the waiting click's button is up
    bool gestureOpen = false;
    bool busy = false;
};
