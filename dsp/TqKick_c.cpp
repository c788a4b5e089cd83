// "Kick 1": parameters, note start and rendering.

#include "dsp/TqKick_c.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// The noise level and the amplitude decay are registered as fade pairs 0 and 1, which the base
// quickFadeOut drives.
TqKick_c::TqKick_c() : ADrumBase_c(nullptr, nullptr, nullptr, nullptr) {
    setFadePair(0, &noise.step, &noise.level);
    setFadePair(1, &amp.decayStep, &amp.level);
}

// A shared set is defined once: a missing, invalid or already defined set returns before any
// parameter is created.
void TqKick_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[Version].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[OffOn].createOnOff("OffOn", 1);
    p[Waveform].createEnu("Waveform", "", 0, 1, 4, 0, "SineTri ");
    p[WaveShape].createNum("Wave shape", "", 2.0f, 0, 999, 0, 0);
    p[BaseFreq].createNum("Base freq.", "Hz", 2.0f, 20, 120, 0, 20);
    p[PEnvDepth].createNum("P-Env depth", "", 0.0f, 0, 96, 0, 64);
    p[PEnvDecay].createNum("P-Env decay", "ms", 1.0f, 1, 999, 0, 300);
    p[PEnvShape].createNum("P-Env shape", "", 0.0f, 1, 32, 0, 16);
    p[AEnvAttack].createNum("A-Env attack", "ms", 0.0f, 0, 99, 1, 0);
    p[AEnvDecay].createNum("A-Env decay", "ms", 1.0f, 15, 999, 0, 300);
    p[NVolume].createVolume("N-Volume", -60, 12, -301, true);
    p[NFltCutoff].createNum("N-Flt.Cutoff", "Hz", 4.0f, 40, 20000, 0, 20000);
    p[NEnvDecay].createNum("N-Env decay", "ms", 1.0f, 15, 999, 0, 400);
    p[BodyDelay].createNum("Body delay", "ms", 2.0f, 0, 100, 1, 0);
    paraSet->spreadPara();
}

void TqKick_c::prepProc(int instrument, const Note_c& n, bool flag) {
    ADrumBase_c::prepProc(instrument, n, flag);
    if (renderRow == nullptr)
        return;
    const Parameter_c* p = renderRow;
    const float sr = modelRate;
    // A "Waveform" value of 0 selects the parabola and 1 selects the triangle in nextFrame.
    sine = p[Waveform].getVal() == 0;
    // A negative start phase from bodyDelayPhase counts down the body delay in nextFrame. Depth is
    // 2^(semitones/12): 64 gives about 40.3. A 300 ms sweep lasts 13230 frames at 44.1 kHz, and a
    // shape of 16 gives an exponent of 0.0625.
    tone.start({.phase = drum::bodyDelayPhase(p[BodyDelay].getReal(), sr),
                .baseFreq = p[BaseFreq].getReal(),
                .depth = static_cast<float>(std::pow(1.0594630943592953, static_cast<double>(p[PEnvDepth].getReal()))),
                .sweepFrames = static_cast<int>(p[PEnvDecay].getReal() * 0.001f * sr),
                .sweepExponent = 1.0f / p[PEnvShape].getReal(),
                .waveShape = p[WaveShape].getReal()},
               sr);
    amp.start(p[AEnvAttack].getReal(), p[AEnvDecay].getReal(), sr);
    // The noise is set up only when its gain is nonzero; otherwise its state from earlier notes is
    // left untouched and unused.
    noise.on = p[NVolume].getGain() != 0.0f;
    if (noise.on) {
        noise.gain = p[NVolume].getGain();
        // The step is minus the reciprocal of the decay length in frames. Example: 400 ms at 44.1
        // kHz gives −1/17640.
        noise.start(NoiseSeed, -1000.0f / (sr * p[NEnvDecay].getReal()));
        // This is a one-pole lowpass coefficient, with the cutoff capped at 0.49 of the rate so it
        // stays below 1. Example: 20000 Hz at 44.1 kHz gives sin(1.4248) ≈ 0.989.
        noiseCoef = std::sin(std::numbers::pi_v<float> * std::min(0.49f * sr, p[NFltCutoff].getReal()) / sr);
        noiseState = 0.0f;
    }
}

void TqKick_c::modulateOTO() {
    ADrumBase_c::modulateOTO();
    if (renderRow == nullptr)
        return;
    const float sr = modelRate;
    tone.sweep.base *= pitchFactor;
    noiseCoef =
        std::sin(std::min(0.49f * sr, pitchFactor * renderRow[NFltCutoff].getReal()) * std::numbers::pi_v<float> / sr);
}

// The noise fades by its pair; the amplitude turns back from wherever its
// attack or decay stands. A tone still waiting for its body delay never
// starts.
void TqKick_c::quickFadeOut() {
    ADrumBase_c::quickFadeOut();
    amp.followQuickFade();
    // A negative phase means the body delay has not ended yet.
    if (tone.osc.phase < 0.0f)
        amp.stage = drum::AttackDecay_c::Finished;
}

float TqKick_c::nextFrame() {
    float out = 0.0f;
    if (tone.osc.phase < 0.0f) {
        // Body delay: the oscillator and the control tick wait.
        tone.osc.phase = std::min(0.0f, tone.osc.phase + 1.0f);
    } else {
        if (controlTick())
            tone.followSweep();
        if (!amp.finished()) {
            out = tone.shaped(sine ? drum::parabola(tone.osc.phase) : drum::triangle(tone.osc.phase));
            // The amplitude envelope is applied through the falling-cube shape; once it has
            // finished, the tone stops advancing.
            out *= amp.stepGain(drum::fallingCube);
            tone.advance();
        }
    }
    // The noise is not held back by the body delay; it runs from the first frame.
    if (noise.on) {
        noiseState += (noise.next() - noiseState) * noiseCoef;
        noise.decay();
        // Cubing the level makes the noise decay curve fall faster than its linear level.
        out += noise.level * noise.level * noise.level * noiseState * noise.gain;
    }
    return out;
}

bool TqKick_c::render(int frames) {
    // The note keeps rendering while either the amplitude envelope or the noise is still running.
    return renderBlock(frames, [this] { return nextFrame(); }, [this] { return !amp.finished() || noise.on; });
}
