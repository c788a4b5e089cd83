// The drum model base: pitch modulation, note-start reset and quick fade.

#include "dsp/ADrumBase_c.h"

#include <algorithm>
#include <cmath>

// Values above 1 give MaxPitchFactor at once; others are raised to at least -1, so v = 0.5 gives
// 2^2 = 4 and v = -3 gives 2^-4.
float drumPitchFactor(float v) {
    if (v > 1.0f)
        return ADrumBase_c::MaxPitchFactor;
    v = std::max(v, -1.0f);
    return std::pow(2.0f, 4.0f * v);
}

ADrumBase_c::ADrumBase_c(float* rate1, float* level1, float* rate2, float* level2)
    : Generator_c(true), fadeRate{rate1, rate2}, fadeLevel{level1, level2} {}

void ADrumBase_c::create(float* pitchMod) {
    if (pitchMod != nullptr)
        pitchModIn = pitchMod;
}

// Each bound pair gets the per-frame step that takes its current level to zero in 1 /
// QuickFadeRate seconds: level 0.8 at a model rate of 48000 gives -0.8 x 200 / 48000, reaching
// zero after 240 frames.
void ADrumBase_c::quickFadeOut() {
    for (int i = 0; i < 2; ++i)
        if (fadeRate[i] != nullptr && fadeLevel[i] != nullptr)
            *fadeRate[i] = -QuickFadeRate * *fadeLevel[i] / modelRate;
}

void ADrumBase_c::prepProc(int instrument, const Note_c& n, bool flag) {
    Generator_c::prepProc(instrument, n, flag);
    // Without a render row the counter, sounding flag and model rate keep their earlier values;
    // with one, the counter restarts so the first frame is a control tick.
    if (renderRow != nullptr) {
        frameCounter = 0;
        sounding = true;
        interpolator.start(sampleRate);
        modelRate = ModelInterpolator_c::modelRateFor(sampleRate);
    }
}

void ADrumBase_c::modulateOTO() {
    // With no bound input the factor keeps its last value.
    if (pitchModIn != nullptr)
        pitchFactor = drumPitchFactor(*pitchModIn);
}
