// "Snare 1": parameters, note start and rendering.

#include "dsp/TqSnare_c.h"

#include <algorithm>
#include <cmath>
#include <numbers>

TqSnare_c::TqSnare_c() : ADrumBase_c(&noiseStep, &noiseLevel, nullptr, nullptr) {
    setFadePair(1, &amp.decayStep, &amp.level);
}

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

void TqSnare_c::setFilterRange(float s) {
    c0 = (1.0f - depth) * s;
    dc = depth * s;
}

void TqSnare_c::prepProc(int instrument, const Note_c& n, bool flag) {
    ADrumBase_c::prepProc(instrument, n, flag);
    if (renderRow == nullptr)
        return;
    const Parameter_c* p = renderRow;
    const float sr = sampleRate;
    noiseGain = 1.0f;
    oscOn = p[OVolume].getGain() != 0.0f;
    if (oscOn) {
        oscGain = p[OVolume].getGain();
        if (oscGain > 1.0f) {
            noiseGain = std::clamp(1.0f - 0.1f * oscGain, 0.0f, 1.0f);
            oscGain = 1.0f;
        }
        const float baseFreq = p[BaseFreq].getReal();
        shaper = drum::shaperFactor(p[WaveShape].getReal());
        const float base = 2.0f * baseFreq / sr;
        osc.start(0.0f, drum::limitIncrement(base));
        const float d = std::pow(1.0594631433486938f, p[PEnvDepth].getReal());
        const auto sweepFrames = static_cast<int>((p[AEnvDecay].getReal() - 10.0f) * 0.001f * sr);
        sweep.start(base, drum::limitSweepDepth(d, baseFreq, sr), sweepFrames, SweepExponent);
        amp.start(p[AEnvAttack].getReal(), p[AEnvDecay].getReal(), sr);
    }
    noiseOn = true;
    noise.seed(NoiseSeed);
    noiseLevel = 1.0f;
    noiseStep = -1000.0f / (p[NEnvDecay].getReal() * sr);
    const float cutoff = p[NFltCutoff].getReal();
    const float fc = std::min(cutoff, 0.49f * sr);
    resonance = 0.95f * std::sqrt(p[NFltRes].getReal() / 100.0f);
    lp1 = lp2 = feedback = integrator = 0.0f;
    depthNegative = p[NFltDepth].getReal() < 0.0f;
    depth = std::fabs(p[NFltDepth].getReal()) / 100.0f;
    setFilterRange(std::sin(std::numbers::pi_v<float> * fc / sr));
    hpState = 0.0f;
    hpCoef = std::clamp(cutoff * p[NFltHPF].getReal() * 0.02f / sr, 0.0004f, 0.999f);
}

void TqSnare_c::modulateOTO() {
    ADrumBase_c::modulateOTO();
    if (renderRow == nullptr)
        return;
    const float sr = sampleRate;
    sweep.base *= pitchFactor;
    setFilterRange(
        std::sin(std::min(0.49f * sr, pitchFactor * renderRow[NFltCutoff].getReal()) * std::numbers::pi_v<float> / sr));
}

// The noise fades by its pair; the tone's amplitude turns back from
// wherever its attack or decay stands.
void TqSnare_c::quickFadeOut() {
    ADrumBase_c::quickFadeOut();
    amp.followQuickFade();
    if (amp.finished())
        oscOn = false;
}

float TqSnare_c::nextFrame() {
    if (controlTick() && oscOn)
        osc.increment = drum::limitIncrement(sweep.increment());
    float tone = 0.0f;
    if (oscOn) {
        tone = std::min(1.0f, drum::parabola(osc.phase) * shaper) * osc.sign;
        if (amp.stage == drum::AttackDecay_c::Attack) {
            amp.stepAttack();
            tone *= amp.level * amp.level;
            if (amp.finished())
                oscOn = false;
        } else {
            amp.level += amp.decayStep;
            tone *= amp.level * amp.level * amp.level;
            if (amp.level <= 0.0f)
                oscOn = false;
        }
        tone *= oscGain;
        sweep.advance();
        osc.step();
    }
    if (noiseOn) {
        const float x = noise.next();
        noiseLevel += noiseStep;
        const float e = noiseLevel * noiseLevel * noiseLevel;
        const float g = c0 + dc * (depthNegative ? 1.0f - e : e);
        lp1 += (x - lp1) * g;
        lp2 += (lp1 - lp2) * g;
        const float u = (lp2 - integrator) * g + feedback;
        integrator += u;
        feedback = u * resonance;
        const float open = 1.0f - g;
        const float z = integrator * (1.0f + 4.0f * open * open);
        const float y = z - hpState;
        hpState += y * hpCoef;
        noiseOn = noiseLevel > 0.0f;
        tone += e * 0.707f * y * noiseGain;
    }
    return tone;
}

bool TqSnare_c::render(int frames) {
    RenderScope_c scope(*this);
    if (!scope.entered())
        return true;
    if (!sounding) {
        if (oscOn || noiseOn) {
            sounding = true;
            return false;
        }
        return true;
    }
    renderFrames(frames, [this] { return nextFrame(); });
    sounding = oscOn || noiseOn;
    return !sounding;
}
