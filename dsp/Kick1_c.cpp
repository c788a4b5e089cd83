// "Kick 2": parameters, note start and rendering.

#include "dsp/Kick1_c.h"

#include <algorithm>
#include <cmath>

// The base class gets the addresses of decayStep and level, so it reads and changes them in place.
Kick1_c::Kick1_c() : ADrumBase_c(&decayStep, &level, nullptr, nullptr) {}

void Kick1_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[WaveShape].createNum("Wave shape", "", 0.0f, 80, 160, 0, 100);
    p[BaseFreq].createNum("Base freq.", "Hz", 2.0f, 20, 120, 0, 55);
    p[PEnvDepth].createNum("P-Env depth", "", 0.0f, 28, 76, 0, 52);
    p[PEnvDecay].createNum("P-Env decay", "ms", 1.0f, 50, 250, 0, 75);
    p[PEnvShape].createNum("P-Env shape", "", 0.0f, 8, 28, 0, 16);
    p[AEnvDecay].createNum("A-Env decay", "ms", 1.0f, 85, 300, 0, 180);
    p[AEnvShape].createNum("A-Env shape", "", 0.0f, 0, 1, 0, 0);
    p[NVolume].createVolume("N-Volume", -21, 3, -45, true);
    p[BodyDelay].createNum("Body delay", "ms", 2.0f, 0, 100, 1, 0);
    p[OscPhase].createNum("Osc Phase", "%", 2.0f, 0, 100, 2, 0);
    paraSet->spreadPara();
}

void Kick1_c::prepProc(int instrument, const Note_c& n, bool flag) {
    ADrumBase_c::prepProc(instrument, n, flag);
    if (renderRow == nullptr)
        return;
    const Parameter_c* p = renderRow;
    const float sr = modelRate;
    // Velocity 127 gives 127 · 0.007874016 ≈ 1.0.
    velocityGain = 0.007874016f * static_cast<float>(note.velocity);
    baseFreq = p[BaseFreq].getReal();
    startPhase = p[OscPhase].getReal();
    // A negative phase is kept as a countdown: nextFrame adds 1 per frame and starts the tone at
    // OscPhase when it reaches 0. A phase of 0 or above starts at OscPhase at once.
    float phase = drum::bodyDelayPhase(p[BodyDelay].getReal(), sr);
    if (phase >= 0.0f)
        phase = startPhase;
    // Each unit of depth multiplies the sweep by about 1.0595, and twelve units double it; the
    // default 52 gives about 20.2. 75 ms at 48 kHz makes 3600 sweep frames.
    tone.start({.phase = phase,
                .baseFreq = baseFreq,
                .depth = std::pow(1.0594631433486938f, p[PEnvDepth].getReal()),
                .sweepFrames = static_cast<int>(p[PEnvDecay].getReal() * 0.001f * sr),
                .sweepExponent = 1.0f / p[PEnvShape].getReal(),
                .waveShape = p[WaveShape].getReal()},
               sr);
    level = 1.0f;
    finished = false;
    // 180 ms at 48 kHz gives a step of -1 / 8640.
    decayStep = -1.0f / (0.001f * p[AEnvDecay].getReal() * sr);
    delayStep = 0.0f;
    // An N-Volume gain of exactly 0 skips the noise in every frame.
    noiseOn = p[NVolume].getGain() != 0.0f;
    noiseGain = p[NVolume].getGain();
    noiseSeed = static_cast<uint32_t>(drum::noteRandom() % NoiseSeedRange);
    noise.seed(noiseSeed);
    // At 48 kHz this is sin(0.013744) ≈ 0.01374.
    noiseCoef = std::sin(NoiseCorner / sr);
    noiseState = 0.0f;
}

void Kick1_c::modulateOTO() {
    ADrumBase_c::modulateOTO();
    if (renderRow == nullptr)
        return;
    const float sr = modelRate;
    const float f = pitchFactor;
    tone.osc.increment = drum::limitIncrement(tone.osc.increment * f);
    tone.sweep.base *= f;
    // The sweep depth is capped so that depth · baseFreq · pitchFactor stays within SweepCeiling
    // times the rate.
    if (tone.sweep.depth * baseFreq * f > drum::SweepCeiling * sr)
        tone.sweep.depth = drum::SweepCeiling * sr / (baseFreq * f);
    noiseCoef = std::sin(f * NoiseCorner / sr);
    // The noise gain falls with the square root of the pitch factor: a factor of 4 halves it.
    noiseGain *= std::pow(f, -0.5f);
}

// The level fades by its pair; while the body delay still holds the tone
// back, the level (which the noise follows) falls as well.
void Kick1_c::quickFadeOut() {
    ADrumBase_c::quickFadeOut();
    delayStep = decayStep;
}

float Kick1_c::nextFrame() {
    if (finished)
        return 0.0f;
    float out = 0.0f;
    // While the body delay counts, no tone sounds and the level moves by delayStep, which is 0
    // until a quick fade.
    if (tone.osc.phase < 0.0f) {
        tone.osc.phase += 1.0f;
        if (tone.osc.phase >= 0.0f)
            tone.osc.phase = startPhase;
        level += delayStep;
        if (level <= 0.0f)
            finished = true;
    } else {
        // The sweep is followed only on control ticks, not on every frame.
        if (controlTick())
            tone.followSweep();
        const float w = drum::triangle(tone.osc.phase);
        level += decayStep;
        // Once the level reaches 0, the voice is finished and later frames return 0.
        if (level <= 0.0f)
            finished = true;
        out = level * tone.shaped(w);
        tone.advance();
    }
    if (noiseOn) {
        noiseState += (noise.next() - noiseState) * noiseCoef;
        // The noise follows the level squared, so it fades faster than the tone: at level 0.5 it
        // stands at 0.25.
        out += level * level * noiseState * noiseGain;
    }
    return out * velocityGain;
}

bool Kick1_c::render(int frames) {
    // The second callable tells renderBlock whether the voice is still running.
    return renderBlock(frames, [this] { return nextFrame(); }, [this] { return !finished; });
}
