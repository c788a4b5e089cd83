#pragma once
// What the engine asks of its attached editor. The editor subsystem's
// editor base implements this interface; the engine holds a pointer to it
// (null when no editor is attached) and calls nothing else of the editor.
// Every operation does nothing while the editor window is closed unless the
// implementation says otherwise.
//
// Threads: the user-interface thread, except for the two setDirty forms,
// noteOn and allNotesOff, which the engine also calls on the audio thread
// (note starts and ends, controller writes, activity displays). Those four
// must only mark what is to be redrawn: no allocation, no lock that can
// wait, no drawing.

#include "Source/Synth/Note_c.h"

#include <cstdint>

class SynthEditor_i {
public:
    virtual ~SynthEditor_i() = default;

    // Marks the control bound to edit index id for redraw (id >= 0).
    virtual void setDirty(int id, bool flag) = 0;
    // Marks the whole editor for redraw.
    virtual void setDirty() = 0;
    // The edited instrument changed.
    virtual void setEditIns(int instrument) = 0;
    // Shows a note on the keyboard controls (velocity 0: key released).
    virtual void noteOn(bool all, NoteC_c note) = 0;
    virtual void allNotesOff() = 0;
    // The machine-wide text colour: red, green, blue and alpha bytes, red in
    // the most significant byte.
    virtual void setFontColor(uint32_t rgba) = 0;
    virtual void mouseUpAllControls() = 0;
    virtual void switchSetup() = 0;
    virtual void showMore(bool more) = 0;
    // The host's mouse-wheel request; its result goes back to the host.
    virtual bool onWheel(float value) = 0;
};
