#pragma once
// A command button: a press sends a numbered editor command (command,
// instrument, value) to the engine, which queues it for its user-interface
// side and runs it at its next idle pass. The command leaves at the first
// drawing after the press, so the button shows lit before the work starts.
// A repeating button sends again while held: after 600 ms, then 40 ms
// sooner each time down to every 200 ms. A plain button shows lit for
// 750 ms. Its picture holds the unlit look above the lit one, or, with two
// or more frames, one frame per value of its edit index.

#include "editor/CControlKx.h"
#include "editor/ControlParts.h"

class Synth;

class CTouchAreaKx : public CControlKx {
public:
    static constexpr int LitMs = 750;
    static constexpr int FirstRepeatMs = 600;
    static constexpr int RepeatShortening = 40;
    static constexpr int FastestRepeatMs = 200;

    // The picture (may be null) is held; frames below 2 make it a two-frame
    // lit picture.
    CTouchAreaKx(const VSTGUI::CRect& size, CControlListenerKx* listener, int tag, Synth* synth, int command,
                 int instrument, int value, bool repeat, VSTGUI::CBitmap* picture, int frames);

    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const long& buttons) override;
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, const long& buttons) override;
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons) override;
    using CControlKx::onWheel;
    bool onWheel(const VSTGUI::CPoint& where, const float& distance, const long& buttons) override;
    VSTGUI::CMessageResult notify(VSTGUI::CBaseObject* sender, const char* message) override;
    void draw(VSTGUI::CDrawContext* context) override;

    bool isLit() const { return lit; }
    bool isRepeating() const { return repeatTimer.isRunning(); }
    int getRepeatInterval() const { return repeatInterval; }

private:
    void send();

    Synth* synth;
    ControlParts::HeldBitmap_c picture;
    int32_t command;
    int32_t instrument;
    int32_t value;
    bool repeat;
    ControlParts::OwnTimer_c highlightTimer;
    ControlParts::OwnTimer_c repeatTimer;
    bool pressed = false;
    bool sendPending = false;
    bool lit = false;
    int32_t repeatInterval = FirstRepeatMs;
    int32_t frames;
};
