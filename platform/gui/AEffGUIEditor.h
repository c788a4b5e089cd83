#pragma once
// The base of an editor built on the kit: an AEffEditor that owns a frame
// (the view tree of the window) and drives it. The derived editor makes the
// frame in open (new CFrame(rect, systemWindow, this)); a null system window
// makes it headless. The editor registers itself with its effect at
// construction, so the effect announces an editor from the start.
//
// idle() does the window's work: the platform's events, one pump of the run
// loop (the kit's timers), then the drawing of the dirty views; then, while
// the window is on the screen, what was told while none was
// (Responder_c::windowShown). Keys go to the frame's focus view.
//
// The entry guard: the kit calls into the editor's views on its own from the
// run loop (timer notifications), which hosts pump from any of their
// user-interface calls on any thread. Each such call runs between tryEnter
// and leave; a call tryEnter refuses comes again at a later pump. The base
// always grants it; an editor that guards its views with a lock overrides
// both (only trying the lock, never waiting for it).

#include "platform/vst2/AEffEditor.h"

namespace VSTGUI {

class CFrame;

class AEffGUIEditor : public AEffEditor {
public:
    explicit AEffGUIEditor(AudioEffect* effect);
    // Forgets the frame; the kit's timers stop calling in. An effect that
    // still names this editor is told it is gone.
    ~AEffGUIEditor() override;

    // The rectangle the derived editor keeps in `rect`; false while it has
    // no size.
    bool getRect(ERect** rect) override;
    bool open(void* systemWindow) override;
    // Forgets the frame, if the derived editor has not.
    void close() override;
    void idle() override;
    bool onKeyDown(VstKeyCode& key) override;
    bool onKeyUp(VstKeyCode& key) override;
    // Host wheel turns: to the view under the pointer's last position.
    bool onWheel(float distance) override;
    // 0 circular, 1 relative circular, 2 linear; kept for getKnobMode.
    bool setKnobMode(VstInt32 mode) override;

    // A parameter changed in the host or the effect.
    virtual void setParameter(VstInt32 index, float value);
    // Draws what is dirty now, without waiting for the next idle.
    virtual void doIdleStuff();
    virtual VstInt32 getKnobMode() const { return knobMode; }
    // The edit gestures of a parameter, handed to the effect (AudioEffectX)
    // and so to the host.
    virtual bool beginEdit(long index);
    virtual bool endEdit(long index);

    virtual bool tryEnter() { return true; }
    virtual void leave() {}

    // The user acts in the window: the frame calls these around every event
    // it hands its views (mouse, wheel, keys, a drop, a menu's choice), from
    // the platform or the test driver. The base does nothing.
    virtual void userEventBegins() {}
    virtual void userEventEnds() {}

    // Who the questions, messages and panels asked for by this editor's
    // instance name as their owner (Responder_c.h): they are shown with
    // this editor's window. The effect; an editor whose instance names
    // itself otherwise gives that.
    virtual const void* dialogOwner() const { return effect; }

    CFrame* getFrame() const { return frame; }

protected:
    ERect rect{0, 0, 0, 0};
    CFrame* frame = nullptr;
    VstInt32 knobMode = 0;
};

} // namespace VSTGUI
