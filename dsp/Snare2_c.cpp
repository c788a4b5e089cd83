// "Snare 2": parameters, note start and rendering.

#include "dsp/Snare2_c.h"

#include <algorithm>
#include <cmath>

// The base receives the oscillator's envelope step and level, and fade pair 0 receives the
// noise's, so the base's fade can steer both envelopes.
Snare2_c::Snare2_c() : ADrumBase_c(nullptr, nullptr, &oscStep, &oscLevel) {
    setFadePair(0, &noise.step, &noise.level);
}

void Snare2_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    // The parameters are defined once per shared set, so this returns early when the set is
    // missing, invalid or already defined.
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[OscFreq].createNum("Osc Freq", "", 0.0f, 65, 524, 0, 185);
    p[OscDecay].createNum("Osc Decay", "ms", 2.0f, 60, 800, 0, 250);
    p[NoiFreq].createNum("Noi Freq", "Hz", 4.0f, 100, 10000, 0, 6000);
    p[NoiDecay].createNum("Noi Decay", "%", 0.0f, 20, 150, 0, 100);
    p[Resonance].createNum("Resonance", "%", 0.0f, 0, 90, 0, 8);
    p[FEnvDepth].createNum("F-Env Depth", "%", 0.0f, 0, 100, 0, 50);
    p[NoiseMix].createNum("Noise Mix", "", 0.0f, -100, 100, 2, 20);
    p[KnarksEffect].createNum("Knarks Effect", "%", 0.0f, 0, 100, 0, 15);
    p[BodyDelay].createNum("Body delay", "ms", 2.0f, 0, 100, 1, 0);
    paraSet->spreadPara();
}

void Snare2_c::prepProc(int instrument, const Note_c& n, bool flag) {
    ADrumBase_c::prepProc(instrument, n, flag);
    if (renderRow == nullptr)
        return;
    const Parameter_c* p = renderRow;
    const float sr = modelRate;
    oscOn = noise.on = true;
    const float mix = p[NoiseMix].getReal();
    // The balance keeps gO² + gN² = 2 for every mix. At mix 0 both gains are 1. At mix 0.2, gO ≈
    // 0.894 and gN ≈ 1.095.
    oscGainMix = std::sqrt(1.0f - mix);
    noise.gain = std::sqrt(1.0f + mix);
    noiseFreq = p[NoiFreq].getReal();
    envRange = 40.0f * p[FEnvDepth].getReal();
    // Higher resonance means less damping: Resonance 8 gives 0.92, and 90 gives 0.1.
    damping = 1.0f - p[Resonance].getReal() / 100.0f;
    // This corrects the level by the filter's top cutoff (envRange + noiseFreq). At a top of 10000
    // the factor is 1, and lower tops raise it as damping grows.
    compensation = std::pow((envRange + noiseFreq) * 0.0001f, -0.5f * damping);
    osc.start(drum::bodyDelayPhase(p[BodyDelay].getReal(), sr), drum::limitIncrement(2.0f * p[OscFreq].getReal() / sr));
    ring = p[KnarksEffect].getReal() / 100.0f;
    noiseSeed = static_cast<uint32_t>(drum::noteRandom() % NoiseSeedRange);
    const float oscDecay = p[OscDecay].getReal();
    oscLevel = 1.0f;
    // The linear envelope reaches 0 after OscDecay ms. For example, 250 ms at 48 kHz takes 12000
    // frames, a step of -1/12000.
    oscStep = -1.0f / (oscDecay * 0.001f * sr);
    // The noise decay is NoiDecay percent of the oscillator's, so 100 % gives both the same
    // length.
    noise.start(noiseSeed, -1.0f / (p[NoiDecay].getReal() / 100.0f * oscDecay * 0.001f * sr));
    // The filter memory is cleared only when flag is false; otherwise the filter runs on from the
    // previous note.
    if (!flag)
        lowpass = highpass = bandpass = 0.0;
}

void Snare2_c::modulateOTO() {
    ADrumBase_c::modulateOTO();
    if (renderRow == nullptr)
        return;
    // Pitch modulation scales the oscillator's increment, limited again, and the noise's base
    // cutoff. envRange is left unscaled.
    osc.increment = drum::limitIncrement(osc.increment * pitchFactor);
    noiseFreq *= pitchFactor;
}

// Both envelopes fade by their pairs; an oscillator still waiting for its
// body delay never starts.
void Snare2_c::quickFadeOut() {
    ADrumBase_c::quickFadeOut();
    if (osc.phase < 0.0f)
        oscOn = false;
}

float Snare2_c::nextFrame() {
    float o = 0.0f;
    // A negative phase counts the remaining body-delay frames, gaining 1 per frame until it
    // reaches 0.
    if (osc.phase < 0.0f) {
        osc.phase = std::min(0.0f, osc.phase + 1.0f);
    } else if (oscOn) {
        const float u = 2.0f * osc.phase - 1.0f;
        const float u2 = u * u;
        // The shape is 0 at both ends of the phase and 1 at its middle. Cubing the linear level
        // bends the envelope's decay.
        o = (1.0f - u2 * u2) * osc.sign * oscLevel * oscLevel * oscLevel;
        osc.step();
        oscLevel += oscStep;
        oscOn = oscLevel > 0.0f;
    }
    float n = 0.0f;
    if (noise.on) {
        const double x = noise.next();
        // This is a state-variable filter: highpass is the input minus lowpass minus damping times
        // bandpass, with lowpass as the output.
        highpass = x - lowpass - damping * bandpass;
        const float level2 = noise.level * noise.level;
        const float n4 = level2 * level2;
        // The cutoff falls from envRange + noiseFreq toward noiseFreq as level⁴ decays. f =
        // 2·fc/rate is capped at 1; for example, 6000 Hz at 48 kHz gives 0.25.
        const double f = std::min(1.0, (static_cast<double>(envRange) * n4 + noiseFreq) * 2.0 / modelRate);
        bandpass += highpass * f;
        lowpass += bandpass * f;
        noise.decay();
        n = static_cast<float>(compensation * lowpass * n4);
    }
    // Ring amount K mixes in the product and takes K/2 off the direct oscillator. K = 0.15 leaves
    // the oscillator at 0.925.
    return (1.0f - ring / 2.0f) * o * oscGainMix + n * noise.gain + ring * o * n;
}

bool Snare2_c::render(int frames) {
    // Rendering goes on while either the oscillator or the noise still sounds.
    return renderBlock(frames, [this] { return nextFrame(); }, [this] { return oscOn || noise.on; });
}
