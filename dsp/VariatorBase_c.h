#pragma once
// The base of every stage: a module that processes audio another module
// produced, on the part's input buffer and first output buffer. It passes
// the input through when bypassed and keeps rendering for a tail of
// getFadeTime() seconds after its input falls silent, so that echoes and
// resonances ring out, and is then skipped until its input sounds again.

#include "Source/Synth/InBuffer2_c.h"
#include "Source/Synth/Part_c.h"
#include "dsp/Generator_c.h"  // the cross-modulation modes

#include <atomic>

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

    // A program change clears the stage's memory. The change comes on the
    // editor's thread while the audio thread may be rendering the stage, so
    // it only marks the clear as due: the thread that renders the stage
    // clears the memory at the start of its next render, before the memory
    // is read, which sounds the same as clearing at once.
    void handlePrgChanged() override { clearDue.store(true, std::memory_order_release); }

    // Whether a buffer was written in the current block.
    static bool hasContent(const InBuffer2_c* buffer) {
        return buffer != nullptr && buffer->getWriteState() != InBuffer2_c::WriteNone;
    }

    int getTail() const { return tail; }

protected:
    // Inside the render bracket, before the memory is used: clears it when
    // a program change asked for that.
    void takeDueClear() {
        if (clearDue.load(std::memory_order_relaxed) && clearDue.exchange(false, std::memory_order_acquire))
            clearMemory();
    }
    // What a program change clears: initBuffer's work unless a stage keeps
    // values there that are not memory.
    virtual void clearMemory() { initBuffer(); }

    bool started = false;
    bool inputSounding = false;
    int tail = 0;
    XModMode_t xModModeIn = XModNone;

private:
    std::atomic<bool> clearDue{false};
};

