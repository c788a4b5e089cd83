#pragma once
// What a Cocoa view of the unit uses to reach it: the unit (through its
// kKVAUProperty_Plug property), the unit's editor (one counted reference
// while the view shows it) and the unit's closing notice, on which the view
// lets go of both at once. A view is the editor's parent view from the
// moment it takes the editor; it closes the editor, when it goes, only
// while it still is.
//
// Threads: the user-interface thread.

#include "platform/au/AUTypes.h"

class KVAUSynth;
class KVAUEditor;

class KVAUView {
public:
    KVAUView();
    // Stops listening, closes the editor when this view shows it, lets it go.
    virtual ~KVAUView();
    KVAUView(const KVAUView&) = delete;
    KVAUView& operator=(const KVAUView&) = delete;

    // The editor's edit gestures; nothing to do (0).
    virtual int startEditGesture(int index);
    virtual int endEditGesture(int index);
    // The unit announced a property change; only its closing matters.
    virtual void handlePropertyChange(AudioUnit unit, AudioUnitPropertyID property, AudioUnitScope scope,
                                      AudioUnitElement element);
    // Finds the unit's object and its editor, takes the editor and listens
    // for the unit's closing; a unit that is not ours leaves the view empty.
    virtual void setAudioUnit(AudioUnit unit);
    virtual AudioUnit getAudioUnit();
    virtual KVAUSynth* getPlug();
    virtual KVAUEditor* getEditor();
    virtual void setupListeners();

private:
    static void KVAUViewPropertyListenerProc(void* user, AudioUnit unit, AudioUnitPropertyID property,
                                             AudioUnitScope scope, AudioUnitElement element);
    // Gives the editor reference back (no longer its parent view first).
    void releaseEditor();

    KVAUSynth* plug = nullptr;
    KVAUEditor* editor = nullptr;
    AudioUnit audioUnit = nullptr;
};
