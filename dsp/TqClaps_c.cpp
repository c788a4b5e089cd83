// "Claps": parameters, note start and rendering.

#include "dsp/TqClaps_c.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// Below this envelope level a frame outputs 0 and the filters are left untouched.
constexpr float Silent = 0.00001f;
} // namespace

// No envelope pairs are given to the base; quickFadeOut handles fading itself.
TqClaps_c::TqClaps_c() : ADrumBase_c(nullptr, nullptr, nullptr, nullptr) {}

void TqClaps_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[Version].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[OffOn].createOnOff("OffOn", 1);
    p[Claps].createNum("Claps", "", 0.0f, 2, 8, 0, 4);
    p[Decays].createNum("Decays", "ms", 2.0f, 30, 500, 1, 100);
    p[GapScaling].createNum("Gap Scaling", "%", 0.0f, 250, 4000, 1, 1000);
    p[Release].createNum("Release", "ms", 2.0f, 15, 1500, 0, 80);
    p[EnvShape].createNum("Env.Shape", "", 0.0f, 1, 10, 0, 3);
    p[Cutoff].createNum("Cutoff", "Hz", 0.0f, 200, 3000, 0, 900);
    paraSet->spreadPara();
}

void TqClaps_c::setCutoff(float fc) {
    const float sr = modelRate;
    // From 44.1 kHz up every corner lies below the limit of a share of
    // the rate; below, the corner keeps to the share MaxCutoff is of 44.1 kHz.
    const float highest = sr >= CutoffShareRate ? 0.249f * sr : MaxCutoff * (sr / CutoffShareRate);
    // coef = 2·sin(π·fc/sr). 900 Hz at 44.1 kHz gives about 0.128. At 32 kHz the corner is capped
    // near 5805 Hz.
    coef = 2.0f * std::sin(std::numbers::pi_v<float> * std::min(highest, fc) / sr);
}

void TqClaps_c::prepProc(int instrument, const Note_c& n, bool flag) {
    ADrumBase_c::prepProc(instrument, n, flag);
    if (renderRow == nullptr)
        return;
    const Parameter_c* p = renderRow;
    oversampler.start(sampleRate);
    // From here on modelRate is the oversampled rate, so the noise clock, cutoff and lengths below
    // must come after this line.
    modelRate *= static_cast<float>(oversampler.getFactor());
    const float sr = modelRate;
    // The noise advances 44100/sr draws per model frame; at 88.2 kHz that is 0.5.
    noise.start(NoiseSeed, NoiseRate / static_cast<double>(sr));
    envLevel = 1.0f;
    setCutoff(p[Cutoff].getReal());
    std::fill(std::begin(state), std::end(state), 0.0f);
    envShape = p[EnvShape].getReal();
    burstCount = std::clamp(p[Claps].getVal(), 1, MaxBursts);
    const int last = burstCount - 1;
    for (int i = 0; i < last; ++i) {
        // Each early burst decays linearly to 0 over Decays ms. For example, 100 ms at 44.1 kHz
        // takes 4410 frames.
        burstStep[i] = 1000.0f / (p[Decays].getReal() * sr);
        // The factor 1e-5 turns ms and percent into frames: 10 ms at 100 % and 44.1 kHz gives 441
        // frames.
        burstLength[i] = static_cast<int>(GapMs[i] * sr * p[GapScaling].getReal() * 0.00001f);
    }
    // The last burst takes its length and decay from "Release".
    const float release = p[Release].getReal();
    // 80 ms at 44.1 kHz gives 3528 frames, with the level falling to 0 across them.
    burstLength[last] = static_cast<int>(release * 0.001f * sr);
    burstStep[last] = 1000.0f / (release * sr);
    burst = 0;
    framesLeft = burstLength[0];
    curve = 1.0f;
}

void TqClaps_c::modulateOTO() {
    ADrumBase_c::modulateOTO();
    // Pitch scales the cutoff, which is capped at MaxCutoff before setCutoff applies its share
    // limit.
    if (renderRow != nullptr)
        setCutoff(std::min(MaxCutoff, pitchFactor * renderRow[Cutoff].getReal()));
}

void TqClaps_c::quickFadeOut() {
    if (!sounding)
        return;
    burst = burstCount - 1;
    // The step is scaled by the current level, so the fade takes the same time from any level.
    // framesLeft is left as it is.
    burstStep[burst] = envLevel * ADrumBase_c::QuickFadeRate / modelRate;
}

float TqClaps_c::getClapsSample() {
    float out = 0.0f;
    if (envLevel > Silent) {
        float x = noise.next();
        // These are three highpass stages, each passing its input minus a one-pole lowpass of it.
        for (int i = 0; i < 3; ++i) {
            const float d = x - state[i];
            state[i] += coef * d;
            x = d;
        }
        state[3] += coef * (x - state[3]);
        state[4] += coef * (state[3] - state[4]);
        const float open = 1.0f - coef;
        // Gain rises as the corner falls: coef 0.128 gives about 12.4.
        out = (open * open * 16.0f + 0.25f) * state[4] * curve;
        envLevel -= burstStep[burst];
    }
    // The frame count runs even while silent. After the last burst, burst stays at the last index,
    // so burstStep is still read within bounds.
    if (--framesLeft <= 0) {
        ++burst;
        envLevel = 1.0f;
        if (burst >= burstCount) {
            sounding = false;
            burst = burstCount - 1;
        } else {
            framesLeft = burstLength[burst];
        }
    }
    return out;
}

bool TqClaps_c::render(int frames) {
    return renderBlock(frames, [this] {
        return oversampler.next([this] {
            if (controlTick())
                curve = drum::flushTiny(std::pow(envLevel, envShape));
            return sounding ? getClapsSample() : 0.0f;
        });
    });
}
