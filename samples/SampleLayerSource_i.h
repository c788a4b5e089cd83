#pragma once
// What the sample player asks of the sample memory: the layers that sound
// for one note, prepared for it (delay and gain set for the note), in the
// memory's order and ended with a null entry.

#include "Source/Synth/Note_c.h"

class WaveSample_c;

class SampleLayerSource_i {
public:
    virtual ~SampleLayerSource_i() = default;
    // Fills layers[0..] with at most max layers for the note and ends the
    // list with null; leaves the list alone when the instrument has no
    // parameter row.
    virtual void prepProcWR(int instrument, Note_c note, WaveSample_c** layers, int max) = 0;
};
