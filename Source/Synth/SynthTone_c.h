#pragma once
// A voice of the engine: the voice base with its two instrument seams
// filled in. At note start the voice reads the instrument's current channel
// aftertouch, and every 64 frames of its 8-frame modulation it moves the
// instrument's smoothed controller values one step on. Engines derive their
// voices from this class.

#include "Source/Synth/Instrument_c.h"
#include "Source/Synth/Tone_c.h"

class SynthTone_c : public Tone_c {
public:
    explicit SynthTone_c(bool flag) : Tone_c(flag) {}

    float getInstrumentAftertouch() override { return instrument != nullptr ? instrument->getAftertouch() : 0.0f; }
    void updateMIDICCValues() override {
        if (instrument != nullptr)
            instrument->updateMIDICCValues();
    }
    void skipMIDICCValues() override {
        if (instrument != nullptr)
            instrument->stepMIDICCValues();
    }
};
