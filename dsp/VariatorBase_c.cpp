// The stage base: bypass and the tail rule.

#include "dsp/VariatorBase_c.h"

void VariatorBase_c::render(int) {}

void VariatorBase_c::renderII(int frames) {
    if (inBuf == nullptr)
        return;
    render(hasContent(inBuf), frames);
}

void VariatorBase_c::bypass(int frames) {
    if (inBuf == nullptr || outBuf1 == nullptr || !hasContent(inBuf))
        return;
    outBuf1->add(inBuf, frames, false, nullptr);
}

bool VariatorBase_c::render(bool inputHasContent, int frames) {
    if (inputHasContent) {
        // A stage that had stopped completely begins afresh; one still in
        // its tail carries on.
        if (!inputSounding && tail <= 0)
            startRender();
        inputSounding = true;
        render(frames);
        return true;
    }
    // The tail is counted from the first silent block.
    if (inputSounding)
        tail = static_cast<int>(getFadeTime() * sampleRate);
    const bool tailing = tail > 0;
    if (tailing) {
        render(frames);
        tail -= frames;
    }
    inputSounding = false;
    return tailing;
}
