// "Plop": parameters, note start and rendering.

#include "dsp/Plop_c.h"

#include <cmath>

namespace {

// Halves an increment until the oscillator takes at most one half period
// per frame (it then sounds octaves lower instead of aliasing).
double foldIncrement(double inc) {
    // Each pass halves the increment, so 2.5 becomes 1.25 and then 0.625. The phase wraps at 1.0
    // and each wrap flips the sign, so 1.0 is one half period. An increment of 1.0 or less comes
    // back unchanged.
    while (inc > 1.0)
        inc *= 0.5;
    return inc;
}

} // namespace

Plop_c::Plop_c() : ADrumBase_c(nullptr, nullptr, nullptr, nullptr) {}

void Plop_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[Version].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[S0OnOff].createOnOff("S0 On/Off", 1);
    p[TimRng].createNum("Tim Rng", "st", 0.0f, 12, 36, 0, 24);
    p[TimDec].createNum("Tim Dec", "sec", 0.0f, 1, 50, 3, 5);
    p[EnvDepth].createNum("EnvDepth", "", 4.0f, 50, 100, 2, 75);
    p[Drive].createVolume("Drive", -24, -6, -90, true);
    p[BasRng].createNum("Bas Rng", "st", 0.0f, -6, 30, 0, 12);
    p[BasDec].createNum("Bas Dec", "sec", 4.0f, 50, 300, 3, 120);
    p[Balance].createNum("Balance", "", 0.0f, 50, 100, 2, 75);
    p[VelDrive].createNum("Vel->Drive", "%", 0.0f, 0, 40, 2, 20);
    p[Spread].createNum("Spread", "cent", 4.0f, 22, 32, 0, 25);
    paraSet->spreadPara();
}

void Plop_c::prepProc(int instrument, const Note_c& n, bool flag) {
    ADrumBase_c::prepProc(instrument, n, flag);
    if (renderRow == nullptr)
        return;
    const Parameter_c* p = renderRow;
    const float sr = modelRate;
    const float drive = p[Drive].getGain();
    const float velDrive = p[VelDrive].getReal();
    driveOffset = (velocityFactor * velDrive + 1.0f - velDrive) * drive;
    timbreEnv = 1.0f;
    bassAmp = 1.0f;
    // Each envelope falls to 0.01 (-40 dB) in its decay time.
    timbreFactor = std::pow(0.01f, 1.0f / (p[TimDec].getReal() * sr));
    bassFactor = std::pow(0.01f, 1.0f / (p[BasDec].getReal() * sr));
    modDepth = (2.0f - drive) * p[EnvDepth].getReal();
    bassScale = 1.0f;
    // With flag set, the phases and signs carry over from the sounding note, so the waveform goes
    // on without a jump.
    if (!flag) {
        timbrePhase = bassPhase = 0.0;
        timbreSign = bassSign = 1.0f;
    }
    const float bassNote = static_cast<float>(BaseNote) + p[BasRng].getReal();
    // The two oscillators are pulled apart by the same fraction. At Spread 25 the fraction is
    // 0.0275, so the timbre runs at ×1.0275 and the bass at ×0.9725.
    const float spread = 0.0011f * p[Spread].getReal();
    timbreIncrement =
        foldIncrement(static_cast<double>(MidiFrequency(bassNote + p[TimRng].getReal()) / sr * (1.0f + spread)));
    bassIncrement = foldIncrement(static_cast<double>(MidiFrequency(bassNote) / sr * (1.0f - spread)));
}

// The current increments are scaled, so each call's pitchFactor multiplies into those of earlier
// calls.
void Plop_c::modulateOTO() {
    ADrumBase_c::modulateOTO();
    if (renderRow == nullptr)
        return;
    timbreIncrement = foldIncrement(timbreIncrement * pitchFactor);
    bassIncrement = foldIncrement(bassIncrement * pitchFactor);
}

// Only the bass decay speeds up and the timbre envelope keeps its rate. The bass amplitude alone
// decides when rendering stops.
void Plop_c::quickFadeOut() { bassFactor = std::pow(EndLevel, QuickFadeRate / modelRate); }

float Plop_c::nextFrame() {
    const float m = timbreEnv * modDepth + driveOffset;
    const float w1 = timbreSign * drum::parabola(static_cast<float>(timbrePhase));
    timbrePhase += timbreIncrement;
    if (timbrePhase > 1.0) {
        timbrePhase -= 1.0;
        timbreSign = -timbreSign;
    }
    // t folds the phase onto 0..0.5, so 2t is a triangle rising 0→1→0 over each half period. Both
    // phase 0.25 and phase 0.75 give 0.5.
    const double t = bassPhase < 0.5 ? bassPhase : 1.0 - bassPhase;
    // The sign and t are taken before the advance, so a wrap in this frame flips only the next
    // frame's output.
    const float sign = bassSign;
    bassPhase += bassScale * bassIncrement * (1.0 + static_cast<double>(m * w1));
    if (bassPhase > 1.0) {
        bassPhase -= 1.0;
        bassSign = -bassSign;
    }
    const float out = bassAmp * sign * static_cast<float>(2.0 * t);
    timbreEnv = drum::flushTiny(timbreEnv * timbreFactor);
    bassAmp *= bassFactor;
    return out;
}

// The first lambda yields one frame per call, and the second keeps the plop running while its bass
// amplitude stays above EndLevel.
bool Plop_c::render(int frames) {
    return renderBlock(frames, [this] { return nextFrame(); }, [this] { return bassAmp > EndLevel; });
}
