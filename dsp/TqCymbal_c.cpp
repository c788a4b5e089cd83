// "Cymbal 2": parameters, note start and rendering.

#include "dsp/TqCymbal_c.h"

#include "dsp/ADrumBase_c.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// Lower bound for the pitch-modulated cutoff in modulateOTO; it equals the lowest value the
// "Cutoff" parameter allows.
constexpr float MinCutoff = 2000.0f;
// Upper bound for the pitch-modulated cutoff; it equals the highest value the "Cutoff" parameter
// allows.
constexpr float MaxCutoff = 6000.0f;
// Level below which an oscillator is dropped in getCymbalSample and below which the envelope ends
// the note.
constexpr float Silent = 0.00001f;
} // namespace

TqCymbal_c::TqCymbal_c() : Generator_c(true) {}

void TqCymbal_c::create(float* pitchMod) {
    if (pitchMod != nullptr)
        pitchModIn = pitchMod;
}

// A shared set is defined only once: a missing, invalid or already defined set returns before any
// parameter is created.
void TqCymbal_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[Version].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[OffOn].createOnOff("OffOn", 1);
    p[NumOsc].createNum("Num Osc", "", 0.0f, 3, 15, 0, 8);
    p[HarmDecay].createNum("Harm.Decay", "", 0.0f, 0, 99, 0, 70);
    p[Release].createNum("Release", "ms", 1.0f, 500, 100000, 1, 25000);
    p[EnvShape].createNum("Env.Shape", "", 0.0f, 1, 5, 0, 3);
    p[Cutoff].createNum("Cutoff", "", 0.0f, 2000, 6000, 0, 3500);
    paraSet->spreadPara();
}

void TqCymbal_c::setCutoff(float fc) {
    const float sr = modelRate;
    // The cutoff is capped at 0.249 of the model rate before the sine, which keeps coef no higher
    // than 2·sin(0.249π), about 1.41. Example: at 44100 Hz with fc 3500, coef = 2·sin(0.2493) ≈
    // 0.4935.
    coef = 2.0f * std::sin(std::numbers::pi_v<float> * std::min(0.249f * sr, fc) / sr);
    const float c2 = coef * coef;
    // Gain rises with the fourth power of coef, so a higher cutoff plays louder. Continuing the
    // example: coef² ≈ 0.2436, so outGain ≈ 10·0.0593 ≈ 0.593.
    outGain = 10.0f * c2 * c2;
}

void TqCymbal_c::prepProc(int instrument, const Note_c& n, bool flag) {
    Generator_c::prepProc(instrument, n, flag);
    if (renderRow == nullptr)
        return;
    const Parameter_c* p = renderRow;
    // Both resamplers must start before modelRate is worked out, because that line reads the
    // oversampler's factor.
    oversampler.start(sampleRate);
    interpolator.start(sampleRate);
    modelRate = ModelInterpolator_c::modelRateFor(sampleRate) * static_cast<float>(oversampler.getFactor());
    const float sr = modelRate;
    frameCounter = 0;
    // The count is clamped to 0..15 because every per-oscillator array holds MaxOscillators
    // entries; with 0, no oscillator sounds.
    count = std::clamp(p[NumOsc].getVal(), 0, MaxOscillators);
    firstLive = 0;
    curve = 1.0f;
    envShape = p[EnvShape].getReal();
    const float release = p[Release].getReal();
    // The envelope falls linearly from 1 by this step each frame, so it reaches 0 after
    // release·sr/1000 frames.
    envStep = 1000.0f / (release * sr);
    sounding = true;
    for (int i = 0; i < count; ++i) {
        // Alternate oscillators start with opposite signs. Each countdown starts at a full half
        // period, so oscillator i first flips after HalfPeriods[i] frames.
        sign[i] = (i % 2 == 0) ? 1.0f : -1.0f;
        amplitude[i] = 1.0f;
        halfPeriod[i] = countdown[i] = HalfPeriods[i];
    }
    // Base decay per frame. Example: with Release 2500 and HarmDecay 70, g = 1·0.0002·(1 − 0.71) =
    // 0.000058, so the lowest oscillator falls from 1 to Silent in about 17200 frames at 44.1 kHz.
    const float g = (2500.0f / release) * 0.0002f * (1.0f - (p[HarmDecay].getReal() + 1.0f) / 100.0f);
    // Each oscillator dies away at half the pace of the one below; the
    // highest never does.
    float step = g * 44100.0f / sr;
    for (int i = 0; i < count; ++i) {
        amplitudeStep[i] = (i == count - 1) ? 0.0f : step;
        step *= 0.5f;
    }
    envLevel = 1.0f;
    setCutoff(p[Cutoff].getReal());
    // The three highpass states are cleared so that a new note carries nothing over from the last
    // one.
    std::fill(std::begin(hp), std::end(hp), 0.0f);
}

void TqCymbal_c::modulateOTO() {
    if (renderRow == nullptr || pitchModIn == nullptr)
        return;
    // The modulation input scales the cutoff by 2^(4m). Example: m = 0.25 doubles 3500 to 7000,
    // which the next line clamps to 6000.
    const float f = std::pow(2.0f, 4.0f * *pitchModIn);
    float fc = f * renderRow[Cutoff].getReal();
    // A NaN product, for example from a NaN input, falls back to the unmodulated parameter cutoff.
    fc = std::isnan(fc) ? renderRow[Cutoff].getReal() : std::clamp(fc, MinCutoff, MaxCutoff);
    setCutoff(fc);
}

void TqCymbal_c::quickFadeOut() {
    if (sounding)
        envStep = envLevel * ADrumBase_c::QuickFadeRate / modelRate;
}

float TqCymbal_c::getCymbalSample() {
    float sum = 0.0f;
    // Lower oscillators get larger decay steps and all start at 1, so they fall silent first.
    // Setting firstLive past a silent one therefore also skips every oscillator below it.
    for (int i = firstLive; i < count; ++i) {
        // Each square wave holds its sign for halfPeriod frames and then flips.
        if (--countdown[i] == 0) {
            countdown[i] = halfPeriod[i];
            sign[i] = -sign[i];
        }
        // The sample uses the amplitude from before this frame's step.
        const float a = amplitude[i];
        amplitude[i] -= amplitudeStep[i];
        if (amplitude[i] < Silent)
            firstLive = i + 1;
        sum += sign[i] * a;
    }
    if (envLevel < Silent)
        sounding = false;
    else
        envLevel -= envStep;
    // These are three cascaded one-pole stages. Each state s tracks the low part of its input, and
    // x − s, the high part, feeds the next stage.
    float x = sum;
    for (float& s : hp) {
        s += (x - s) * coef;
        x = x - s;
    }
    return outGain * curve * x;
}

bool TqCymbal_c::render(int frames) {
    return renderModel(
        frames, sounding, interpolator,
        [this] {
            return oversampler.next([this] {
                // The power curve of the envelope is recomputed only on every eighth frame to save
                // pow calls; in between, the last value is held.
                if ((frameCounter++ & 7u) == 0)
                    curve = drum::flushTiny(std::pow(envLevel, envShape));
                // Once the note has ended, the oversampler is still fed, but with zeros.
                return sounding ? getCymbalSample() : 0.0f;
            });
        },
        [this] { return sounding; });
}
