#pragma once
// The base of every envelope and LFO. A modulator renders no audio: it
// steers three values that its owner (a voice, or an effect) keeps and binds
// with setPtr: the output value, an increment and a step counter. The owner
// steps every 8 frames: value += increment, counter -= 1, and calls
// goNextPhase when the counter falls below 1; the modulator then sets a new
// increment and counter, and sometimes a new value. All step counts are in
// steps of the step rate, an eighth of the sample rate.

#include "Source/Synth/Part_c.h"

class Modulator_c : public Part_c {
public:
    // A counter that never runs out: the phase lasts until something restarts
    // the modulator.
    static constexpr int NeverSteps = 2147482623;  // 0x7FFFFBFF
    // The owner advances its modulators once per this many frames.
    static constexpr int FramesPerStep = 8;
    // Phase number of a running quick fade-out.
    static constexpr int PhaseQuickFade = 99;

    Modulator_c() = default;

    // Binds the owner's value, increment and counter. Only a complete
    // binding is taken; it starts at value 0, increment 0, counter never.
    virtual void setPtr(float* value, float* increment, int* counter);
    // Called by the owner when the counter has run out.
    virtual void goNextPhase() {}

    // The modulator's own rate is the step rate: rate / 8.
    void setSampleRate(float rate) override;
    // Moves the value to 0 in about 5 ms; the derived modulator's goNextPhase
    // ends it when that counter runs out.
    void quickFadeOut() override;

    float getStepRate() const { return sampleRate; }
    bool isBound() const { return bound; }
    bool isFinished() const { return finished; }
    int getPhase() const { return phase; }
    float getTarget() const { return target; }

    // A step count from a time in seconds at the step rate, truncated. Counts
    // that do not fit (very long times, modulation) become never; negative or
    // NaN times give 0.
    int stepsFor(float seconds) const { return clampSteps(getStepRate() * seconds); }
    // A real step count truncated to int, held within 0..NeverSteps. Inline:
    // every segment of every note start takes one.
    static int clampSteps(double steps) {
        if (!(steps > 0.0))
            return 0;
        if (steps >= static_cast<double>(NeverSteps))
            return NeverSteps;
        return static_cast<int>(steps);
    }

protected:
    float* value = nullptr;
    float* increment = nullptr;
    int* counter = nullptr;
    bool finished = true;
    float durationFactor1 = 1.0f;
    float durationFactor2 = 1.0f;
    int phase = 0;
    float target = 0.0f;
    bool bound = false;
};
