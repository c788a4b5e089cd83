// "Snare 1": parameters, note start and rendering.

#include "dsp/TqSnare_c.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// The noise level and the amplitude decay are registered as fade pairs 0 and 1 for the base
// quickFadeOut.
TqSnare_c::TqSnare_c() : ADrumBase_c(nullptr, nullptr, nullptr, nullptr) {
    setFadePair(0, &noise.step, &noise.level);
    setFadePair(1, &amp.decayStep, &amp.level);
}

// A shared set is defined once: a missing, invalid or already defined set returns before any
// parameter is created.
void TqSnare_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[Version].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[OffOn].createOnOff("OffOn", 1);
    p[OVolume].createVolume("O-Volume", -40, 20, 0, true);
    p[WaveShape].createNum("Wave shape", "", 2.0f, 0, 999, 0, 0);
    p[BaseFreq].createNum("Base freq.", "Hz", 2.0f, 100, 300, 0, 130);
    p[PEnvDepth].createNum("P-Env depth", "", 0.0f, 0, 64, 0, 40);
    p[AEnvAttack].createNum("A-Env attack", "ms", 0.0f, 0, 99, 1, 0);
    p[AEnvDecay].createNum("A-Env decay", "ms", 1.0f, 15, 999, 0, 80);
    p[NFltCutoff].createNum("N-Flt.Cutoff", "Hz", 4.0f, 80, 20000, 0, 11000);
    p[NEnvDecay].createNum("N-Env decay", "ms", 1.0f, 15, 999, 0, 150);
    p[NFltRes].createNum("N-Flt.Res.", "%", 5.0f, 0, 100, 0, 0);
    p[NFltDepth].createNum("N-Flt.Depth.", "%", 0.0f, -100, 100, 0, 0);
    p[NFltHPF].createNum("N-Flt.HPF", "%", 2.0f, 0, 200, 0, 0);
    paraSet->spreadPara();
}

void TqSnare_c::setFilterCutoff(float cutoff) {
    const float sr = modelRate;
    // The cutoff is capped at 0.49 of the model rate so the sine stays below 1.
    filter.setRange(std::sin(std::min(0.49f * sr, cutoff) * std::numbers::pi_v<float> / sr));
}

void TqSnare_c::prepProc(int instrument, const Note_c& n, bool flag) {
    ADrumBase_c::prepProc(instrument, n, flag);
    if (renderRow == nullptr)
        return;
    const Parameter_c* p = renderRow;
    const float sr = modelRate;
    noise.gain = 1.0f;
    // A zero gain skips all oscillator setup, and nextFrame then produces noise only.
    oscOn = p[OVolume].getGain() != 0.0f;
    if (oscOn) {
        oscGain = p[OVolume].getGain();
        if (oscGain > 1.0f) {
            // Above unity, the oscillator is held at 1 and the noise is cut instead. Example: a
            // gain of 2 leaves the noise at 0.8, and a gain of 10 or more silences it.
            noise.gain = std::clamp(1.0f - 0.1f * oscGain, 0.0f, 1.0f);
            oscGain = 1.0f;
        }
        // The sweep ends 10 ms before the amplitude decay. Example: a decay of 80 ms gives 70 ms,
        // which is 3087 frames at 44.1 kHz. The depth 2^(40/12) is about 10.1.
        tone.start({.phase = 0.0f,
                    .baseFreq = p[BaseFreq].getReal(),
                    .depth = std::pow(1.0594631433486938f, p[PEnvDepth].getReal()),
                    .sweepFrames = static_cast<int>((p[AEnvDecay].getReal() - 10.0f) * 0.001f * sr),
                    .sweepExponent = SweepExponent,
                    .waveShape = p[WaveShape].getReal()},
                   sr);
        amp.start(p[AEnvAttack].getReal(), p[AEnvDecay].getReal(), sr);
    }
    // The noise always plays, whatever the oscillator setting.
    noise.on = true;
    noise.start(NoiseSeed, -1000.0f / (p[NEnvDecay].getReal() * sr));
    const float cutoff = p[NFltCutoff].getReal();
    // Resonance grows with the square root of the percentage: 25 % gives 0.475 and 100 % gives
    // 0.95.
    filter.resonance = 0.95f * std::sqrt(p[NFltRes].getReal() / 100.0f);
    filter.clear();
    filter.setDepth(p[NFltDepth].getReal());
    setFilterCutoff(cutoff);
    hpState = 0.0f;
    // The highpass coefficient follows the lowpass cutoff. Example: 11000 Hz at 100 % and 44.1 kHz
    // gives 11000·100·0.02/44100 ≈ 0.499. A setting of 0 % gives the 0.0004 floor.
    hpCoef = std::clamp(cutoff * p[NFltHPF].getReal() * 0.02f / sr, 0.0004f, 0.999f);
}

void TqSnare_c::modulateOTO() {
    ADrumBase_c::modulateOTO();
    if (renderRow == nullptr)
        return;
    tone.sweep.base *= pitchFactor;
    // The filter cutoff is rebuilt from the parameter, so repeated calls do not compound
    // pitchFactor, unlike the sweep base above.
    setFilterCutoff(pitchFactor * renderRow[NFltCutoff].getReal());
}

// The noise fades by its pair; the tone's amplitude turns back from
// wherever its attack or decay stands.
void TqSnare_c::quickFadeOut() {
    ADrumBase_c::quickFadeOut();
    amp.followQuickFade();
    // Clearing oscOn once the amplitude has finished lets the test in render end the note when the
    // noise ends too.
    if (amp.finished())
        oscOn = false;
}

float TqSnare_c::nextFrame() {
    // controlTick is called on every frame because it comes first in the test; the sweep follows
    // only while the oscillator plays.
    if (controlTick() && oscOn)
        tone.followSweep();
    float out = 0.0f;
    if (oscOn) {
        out = tone.shaped(drum::parabola(tone.osc.phase));
        out *= amp.stepGain(drum::cubed);
        // Once the envelope finishes, the oscillator stays off for the rest of the note.
        oscOn = !amp.finished();
        out *= oscGain;
        tone.advance();
    }
    if (noise.on) {
        const float x = noise.next();
        noise.decay();
        // The cubed noise level both moves the filter coefficient and sets the output level, so
        // the filter sweep tracks the noise decay.
        const float e = drum::cubed(noise.level);
        const float z = filter.run(x, filter.coefficient(e));
        const float y = z - hpState;
        // hpState tracks the low part of the filter output; y, the remainder, is the highpassed
        // noise.
        hpState += y * hpCoef;
        out += e * 0.707f * y * noise.gain;
    }
    return out;
}

bool TqSnare_c::render(int frames) {
    return renderBlock(frames, [this] { return nextFrame(); }, [this] { return oscOn || noise.on; });
}
