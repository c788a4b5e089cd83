#pragma once
// The base of every stage: a module that processes audio another module
// produced, on the part's input buffer and first output buffer. It passes
// the input through when bypassed and keeps rendering for a tail of
// getFadeTime() seconds after its input falls silent, so that echoes and
// resonances ring out, and is then skipped until its input sounds again.

#include "Source/Synth/InBuffer2_c.h"
#include "Source/Synth/Part_c.h"
#include "dsp/Generator_c.h"  // the cross-modulation modes

class VariatorBase_c : public Part_c {
public:
    // The stage's own processing of one block; nothing in the base.
    virtual void render(int frames);
    // The tail rule with the input buffer's content; nothing without an
    // input buffer.
    virtual void renderII(int frames);
    // Adds the input unchanged into the output when it has content.
    virtual void bypass(int frames);
    // The tail rule: renders while the input sounds and for the fade time
    // after it fell silent. True when the stage rendered.
    virtual bool render(bool inputHasContent, int frames);
    virtual void setXModModeIn(XModMode_t mode) { xModModeIn = mode; }
    // Tail length in seconds.
    virtual float getFadeTime() { return 0.1f; }
    virtual void startRender() { started = true; }

    // A program change clears the stage's memory.
    void handlePrgChanged() override { initBuffer(); }

    // Whether a buffer was written in the current block.
    static bool hasContent(const InBuffer2_c* buffer) {
        return buffer != nullptr && buffer->getWriteState() != InBuffer2_c::WriteNone;
    }

    int getTail() const { return tail; }

protected:
    bool started = false;
    bool inputSounding = false;
    int tail = 0;
    XModMode_t xModModeIn = XModNone;
};

