#pragma once
// Base of a plug-in's editor as the VST 2 interface drives it: the host asks
// for its rectangle, opens it into a window of its own, calls idle from its
// user-interface thread and closes it. The effect reaches it through
// AudioEffect::setEditor and deletes it with itself.
//
// A null parent window is allowed: the editor then runs without a screen
// (tests and headless hosts), and still counts as open until closed.

#include "platform/vst2/VstInterface.h"

class AudioEffect;

class AEffEditor {
public:
    explicit AEffEditor(AudioEffect* effect = nullptr) : effect(effect) {}
    virtual ~AEffEditor() = default;
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    virtual AudioEffect* getEffect() { return effect; }
    // Stores the address of the editor's rectangle in *rect; false (and
    // null) when the editor has no size yet.
    virtual bool getRect(ERect** rect) {
        if (rect)
            *rect = nullptr;
        return false;
    }
    virtual bool open(void* parentWindow) {
        systemWindow = parentWindow;
        opened = true;
        return true;
    }
    virtual void close() {
        systemWindow = nullptr;
        opened = false;
    }
    virtual bool isOpen() { return opened; }
    virtual void idle() {}

    // Requests of older hosts.
    virtual void draw(ERect* /*rect*/) {}
    virtual VstInt32 mouse(VstInt32 /*x*/, VstInt32 /*y*/) { return 0; }
    virtual VstInt32 key(VstInt32 /*keyCode*/) { return 0; }
    virtual void top() {}
    virtual void sleep() {}

    // Keys and wheel; true when the editor used the event.
    virtual bool onKeyDown(VstKeyCode& /*keyCode*/) { return false; }
    virtual bool onKeyUp(VstKeyCode& /*keyCode*/) { return false; }
    virtual bool onWheel(float /*distance*/) { return false; }
    // 0 circular, 1 relative circular, 2 linear.
    virtual bool setKnobMode(VstInt32 /*mode*/) { return false; }

protected:
    AudioEffect* effect = nullptr;
    void* systemWindow = nullptr;  // the host's parent window; may be null
    bool opened = false;
};
