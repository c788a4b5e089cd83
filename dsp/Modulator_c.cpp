// The modulator contract: binding of the owner's three values, the step
// rate and the quick fade-out.

#include "dsp/Modulator_c.h"

#include "base/Utilities.h"

#include <cmath>

void Modulator_c::setPtr(float* valuePtr, float* incrementPtr, int* counterPtr) {
    if (valuePtr == nullptr || incrementPtr == nullptr || counterPtr == nullptr)
        return;
    value = valuePtr;
    increment = incrementPtr;
    counter = counterPtr;
    *value = 0.0f;
    *increment = 0.0f;
    *counter = NeverSteps;
    bound = true;
}

// The step rate is an eighth of the sample rate, since the owner steps once every 8 frames: 48000
// Hz gives 6000 steps a second.
void Modulator_c::setSampleRate(float rate) { Part_c::setSampleRate(rate * 0.125f); }

void Modulator_c::quickFadeOut() {
    Part_c::quickFadeOut();
    if (!bound)
        return;
    phase = PhaseQuickFade;
    target = 0.0f;
    // At a step rate of 6000, 5 ms rounds to 30 steps, so an increment of -value / 30 brings the
    // value to 0 as the counter runs out.
    constexpr double FadeSeconds = 0.005;
    *counter = static_cast<int>(static_cast<double>(getStepRate()) * FadeSeconds + 0.5);
    *increment = so_fdiv(-*value, static_cast<float>(*counter));
}

