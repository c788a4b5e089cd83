// "Tom": parameters, note start and rendering.

#include "dsp/TqToms_c.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// The noise level and the amplitude decay are registered as fade pairs 0 and 1 for the base
// quickFadeOut.
TqToms_c::TqToms_c() : ADrumBase_c(nullptr, nullptr, nullptr, nullptr) {
    setFadePair(0, &noise.step, &noise.level);
    setFadePair(1, &amp.decayStep, &amp.level);
}

// A shared set is defined once: a missing, invalid or already defined set returns before any
// parameter is created.
void TqToms_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[Version].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[OffOn].createOnOff("OffOn", 1);
    p[WaveShape].createNum("Wave shape", "", 2.0f, 0, 999, 0, 0);
    p[BaseFreq].createNum("Base freq.", "Hz", 2.0f, 50, 3000, 0, 86);
    p[PEnvDepth].createNum("P-Env depth", "", 0.0f, 0, 64, 0, 32);
    p[PEnvShape].createNum("P-Env shape", "", 0.0f, 1, 32, 0, 20);
    p[AEnvAttack].createNum("A-Env attack", "ms", 0.0f, 0, 99, 1, 3);
    p[AEnvDecay].createNum("A-Env decay", "ms", 1.0f, 15, 999, 0, 500);
    p[NVolume].createVolume("N-Volume", -24, 12, 0, true);
    paraSet->spreadPara();
}

void TqToms_c::prepProc(int instrument, const Note_c& n, bool flag) {
    ADrumBase_c::prepProc(instrument, n, flag);
    if (renderRow == nullptr)
        return;
    const Parameter_c* p = renderRow;
    const float sr = modelRate;
    // The sweep ends 10 ms before the amplitude decay: 500 ms gives 490 ms. Depth 2^(32/12) is
    // about 6.35, and a shape of 20 gives an exponent of 0.05.
    tone.start({.phase = 0.0f,
                .baseFreq = p[BaseFreq].getReal(),
                .depth = std::pow(1.0594631433486938f, p[PEnvDepth].getReal()),
                .sweepFrames = static_cast<int>((p[AEnvDecay].getReal() - 10.0f) * 0.001f * sr),
                .sweepExponent = 1.0f / p[PEnvShape].getReal(),
                .waveShape = p[WaveShape].getReal()},
               sr);
    amp.start(p[AEnvAttack].getReal(), p[AEnvDecay].getReal(), sr);
    // The noise is set up only when its gain is nonzero; otherwise render relies on the amplitude
    // alone.
    noise.on = p[NVolume].getGain() != 0.0f;
    if (noise.on) {
        noise.gain = p[NVolume].getGain();
        noise.start(NoiseSeed, -1000.0f / (NoiseDecayMs * sr));
        // With the fixed 2000 Hz cutoff, the coefficient at 44.1 kHz is sin(0.1425) ≈ 0.142. The
        // 0.49 cap only matters at model rates below about 4080 Hz.
        noiseCoef = std::sin(std::numbers::pi_v<float> * std::min(NoiseCutoff, 0.49f * sr) / sr);
        lp1 = lp2 = lp3 = 0.0f;
    }
}

void TqToms_c::modulateOTO() {
    ADrumBase_c::modulateOTO();
    // Only the sweep base follows the pitch; the noise filter is fixed.
    if (renderRow != nullptr)
        tone.sweep.base *= pitchFactor;
}

// The noise fades by its pair; the amplitude turns back from wherever its
// attack or decay stands.
void TqToms_c::quickFadeOut() {
    ADrumBase_c::quickFadeOut();
    amp.followQuickFade();
}

float TqToms_c::nextFrame() {
    if (controlTick())
        tone.followSweep();
    float out = 0.0f;
    if (!amp.finished()) {
        out = tone.shaped(drum::parabola(tone.osc.phase));
        out *= amp.stepGain(drum::cubed);
        tone.advance();
    }
    if (noise.on) {
        const float x = noise.next();
        // One coefficient serves all three stages and shrinks with the noise level, so the noise
        // darkens as it decays. It uses the level from before this frame's decay.
        const float g = noiseCoef * noise.level;
        lp1 += (x - lp1) * g;
        lp2 += (lp1 - lp2) * g;
        lp3 += (lp2 - lp3) * g;
        noise.decay();
        // The output uses the level after this frame's decay step.
        out += noise.level * lp3 * noise.gain;
    }
    return out;
}

bool TqToms_c::render(int frames) {
    // The note keeps rendering while either the amplitude envelope or the noise is still running.
    return renderBlock(frames, [this] { return nextFrame(); }, [this] { return !amp.finished() || noise.on; });
}
