#pragma once
// The base of the stages that live in a voice (the voice filters and the
// pan stage): coefficients are recomputed for the note's instrument at every
// note start, and a mono signal can be spread to stereo by an amplitude and
// a pan stream of one value per 8 frames.

#include "dsp/VariatorBase_c.h"

class VariatorTone_c : public VariatorBase_c {
public:
    using Part_c::prepProc;
    // The framework's note start, then the coefficients for the note.
    void prepProc(int instrument, const Note_c& note, bool flag) override;

    // Mono in, stereo out with the stage's own amplitude and pan; nothing in
    // the base.
    virtual void renderAmpPan(int frames);
    // Adds the mono input into the stereo output: the level follows the
    // amplitude stream linearly within each 8 frames, the pan state glides
    // towards pan + 1 (0 first channel only, 1 centre, 2 second channel
    // only). Both states carry over from block to block.
    virtual void renderAmpPanCore(int frames, float* amplitude, float* pan, float& amplitudeState,
                                  float& panState);
};
