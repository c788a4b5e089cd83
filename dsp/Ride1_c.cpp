// "Ride Cymb.": parameters, note start and rendering.

#include "dsp/Ride1_c.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// Builds the ride's parameter set, prepares its oscillators, envelopes and one-pole filters when a
// note starts, rescales them when the pitch is modulated, and renders it one frame at a time.
// prepProc must run before nextFrame, because nextFrame only advances state that prepProc sets.
// modulateOTO multiplies the increments and bases that prepProc derived by pitchFactor. Both the
// tone path and the noise path output their signal minus a one-pole smoothed copy of it. The note
// stops sounding as soon as either path's level reaches zero.
constexpr float MinCoef = 0.00001f;
constexpr float MaxCoef = 0.99999f;
} // namespace

// The tone's fade pair is its per-half-step decrement, so a quick fade ends
// the tone along with the noise instead of cutting it off.
Ride1_c::Ride1_c() : ADrumBase_c(&noiseStep, &noiseLevel, &toneHalfStep, &toneLevel) {}

// Returns early without a valid set. It also returns early when the set's parameters are already
// defined, so a shared set is only filled once.
void Ride1_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[ONMix].createNum("O-NMix    ", "%", -2.0f, 0, 1000, 3, 820);
    p[BaseFreq].createNum("Base freq.", "Hz", 0.0f, 625, 2500, 0, 1250);
    p[ModOffset].createNum("Mod Offset", "notes", 0.0f, 30, 35, 0, 33);
    p[AEnvDecay].createNum("A-Env decay", "ms", 2.0f, 500, 3000, 0, 2400);
    p[LfoFreq].createNum("LFO Freq", "", 0.0f, 300, 1200, 2, 600);
    p[NEnvDecayOffset].createNum("N-Env decay Offset", "x", 0.0f, 45, 180, 2, 90);
    p[Cutoff].createNum("Cutoff", "Hz", 4.0f, 1400, 8000, 0, 4000);
    p[LfoDepth].createNum("LFO Depth", "%", 0.0f, 0, 100, 2, 33);
    p[PEnvDepth].createNum("P-Env depth", "", 0.0f, 0, 150, 2, 25);
    p[PEnvDecay].createNum("P-Env decay", "", 0.0f, 0, 1, 0, 0);
    p[PEnvShape].createNum("P-Env shape", "", 0.0f, 0, 1, 0, 0);
    paraSet->spreadPara();
}

void Ride1_c::prepProc(int instrument, const Note_c& n, bool flag) {
    ADrumBase_c::prepProc(instrument, n, flag);
    if (renderRow == nullptr)
        return;
    const Parameter_c* p = renderRow;
    const float sr = modelRate;
    toneOn = true;
    const float mix = p[ONMix].getReal();
    // Splits one mix value into two gains; for example, a mix of 0.5 gives a tone gain of 1 and a
    // noise gain of 0.5.
    toneGain = 2.0f * mix;
    noiseGain = 1.0f - mix;
    baseFreq = p[BaseFreq].getReal();
    mainBase = baseFreq / sr;
    mainOsc.start(0.0f, drum::limitIncrement(mainBase));
    const float decay = p[AEnvDecay].getReal();
    toneLevel = 1.0f;
    // Turns the decay in milliseconds into a per-sample decrement. For example, 2400 ms at 44100
    // Hz spans 105840 samples, so the step is about -9.45e-6. The half step is applied twice per
    // frame, so the level still reaches zero after the full decay.
    toneStep = -1.0f / (decay * 0.001f * sr);
    toneHalfStep = toneStep * 0.5f;
    toneState = 0.0f;
    sweepProgress = 0.0f;
    sweepStep = 1.0f / (decay * 0.001f * sr);
    // 1.0594631 is the equal-tempered semitone ratio, so the sweep depth is that ratio raised to
    // the P-Env depth, then limited.
    sweepDepth = drum::limitSweepDepth(std::pow(1.0594631433486938f, p[PEnvDepth].getReal()), baseFreq, sr);
    lfo.start(0.0f, 2.0f * p[LfoFreq].getReal() / sr);
    lfoDepth = p[LfoDepth].getReal();
    // Places the ring oscillator ModOffset semitones above the main one; for example, an offset of
    // 33 gives a ratio of about 6.73.
    ringBase = std::pow(2.0f, p[ModOffset].getReal() / 12.0f) * std::min(1.0f, mainBase);
    ringOsc.start(0.0f, drum::limitIncrement(ringBase));
    noiseOn = true;
    noiseSeed = static_cast<uint32_t>(drum::noteRandom());
    noise.seed(noiseSeed);
    noiseLevel = 1.0f;
    // The noise decays over NEnvDecayOffset times the tone's decay time.
    noiseStep = -1.0f / (p[NEnvDecayOffset].getReal() * decay * 0.001f * sr);
    noiseState = 0.0f;
    noiseCoef = std::clamp(p[Cutoff].getReal() * 2.0f / sr, MinCoef, MaxCoef);
    toneScale = 20000.0f / sr;
}

void Ride1_c::modulateOTO() {
    ADrumBase_c::modulateOTO();
    if (renderRow == nullptr)
        return;
    const float sr = modelRate;
    const float f = pitchFactor;
    mainOsc.increment = drum::limitIncrement(mainOsc.increment * f);
    mainBase *= f;
    // Caps the sweep depth so that the swept main frequency stays at or below SweepCeiling times
    // the rate.
    if (sweepDepth * baseFreq * f > drum::SweepCeiling * sr)
        sweepDepth = drum::SweepCeiling * sr / (baseFreq * f);
    lfo.increment *= f;
    ringOsc.increment = drum::limitIncrement(ringOsc.increment * f);
    ringBase *= f;
    noiseCoef = std::clamp(noiseCoef * f, MinCoef, MaxCoef);
}

float Ride1_c::nextFrame() {
    if (controlTick()) {
        // The pitch falls slightly as the sweep progresses.
        const float k = 1.0f - (sweepDepth - 1.0f) * sweepProgress;
        mainOsc.increment = drum::limitIncrement(mainBase * k);
        ringOsc.increment = drum::limitIncrement(ringBase * k);
    }
    const float l = lfo.sign * drum::parabola(lfo.phase) * lfoDepth;
    lfo.stepAtOne();

    float toneOut = 0.0f;
    if (toneOn) {
        float v[2];
        for (float& vj : v) {
            // Folds values above 1 back down; for example, t = 1.4 becomes 0.6.
            float t = 2.0f * drum::parabola(mainOsc.phase);
            if (t > 1.0f)
                t = 2.0f - t;
            toneLevel += toneHalfStep;
            // The level is raised to the fourth power, so the tone fades faster near its end.
            const float e2 = toneLevel * toneLevel;
            vj = t * mainOsc.sign * e2 * e2;
            mainOsc.stepAtOne();
            toneOn = toneLevel > 0.0f;
            sounding = toneOn && noiseOn;
            vj *= std::sin(std::numbers::pi_v<float> * ringOsc.phase) * ringOsc.sign;
            ringOsc.stepAtOne();
        }
        // The two substeps are averaged, so the tone is computed at twice the frame rate.
        const float y = (v[0] + v[1]) * 0.5f * toneGain;
        // The LFO value shifts the smoothing coefficient around 20000/rate, and the clamp keeps it
        // strictly between 0 and 1.
        const float c = std::clamp((1.0f + l) * toneScale, MinCoef, MaxCoef);
        toneOut = y - toneState;
        toneState += c * (y - toneState);
        sweepProgress += sweepStep;
    }

    float noiseOut = 0.0f;
    if (noiseOn) {
        // Scales the noise by 6.5 and clips it to ±1.
        const float x = std::clamp(6.5f * noise.next(), -1.0f, 1.0f);
        noiseLevel += noiseStep;
        noiseOn = noiseLevel > 0.0f;
        sounding = toneOn && noiseOn;
        const float l2 = noiseLevel * noiseLevel;
        const float nv = l2 * l2 * x * noiseGain;
        // The LFO scales the noise around a centre of 1 - 0.05 times the LFO depth.
        noiseOut = (nv - noiseState) * (1.0f + 0.05f * l - 0.05f * lfoDepth);
        noiseState += (nv - noiseState) * noiseCoef;
    }
    return toneOut + noiseOut;
}

bool Ride1_c::render(int frames) {
    return renderBlock(frames, [this] { return nextFrame(); });
}
