#pragma once
// What the sample player asks of the sample memory: the layers that sound
// for one note, in the memory's order and ended with a null entry, each
// with its values for this note (delay, gain, root, play range). The values
// belong to the voice from then on: a later note on the same layer hands
// its own values to its own voice and never changes a voice still sounding.

#include "Source/Synth/Note_c.h"

#include <cstdint>

class WaveSample_c;

// The values of one picked layer for one note.
struct LayerNote_c {
    int32_t delay = 0;       // frames before the layer sounds
    int32_t start = 0;       // first frame played
    int32_t end = 0;         // last frame played; 0 plays to the end
    int32_t sampleRate = 0;  // of the layer's data
    int32_t channels = 0;    // of the layer's data
    float gain = 1.0f;       // linear, velocity cross-fade included
    float rootFreq = -1.0f;  // Hz of the root key
    float rootRecip = -1.0f; // 1 / rootFreq
    float ratePerRoot = 0.0f; // sampleRate / rootFreq
};

class SampleLayerSource_i {
public:
    virtual ~SampleLayerSource_i() = default;
    // Fills layers[0..] with at most max layers for the note and ends the
    // list with null (layers holds max + 1 entries); values[i] receives the
    // note's values of layers[i] (values holds max entries). Leaves both
    // alone when the instrument has no parameter row. Real-time safe.
    virtual void prepProcWR(int instrument, const Note_c& note, WaveSample_c** layers, LayerNote_c* values, int max) = 0;
};
