#pragma once
// The Audio Unit of the drum machine as the entry makes it: the bridge with
// its buses laid out for the host (16 output elements, or 12 or 1 for the
// hosts that want that), elements 0 to 7 stereo and the rest mono. Every
// property read opens the engine first.

#include "shells/au/KVAUSynth.h"

class AUQDV : public KVAUSynth {
public:
    // Throws kAudioUnitErr_InvalidElement when an output element is missing.
    explicit AUQDV(ComponentInstance instance);

    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data) override;
};
