// The hi-hats: parameters, note start and rendering.

#include "dsp/HatOpen1_c.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// The base class gets the addresses of noiseStep and noiseLevel, so it reads and changes these
// members in place; the other two slots are left null.
HatOpen1_c::HatOpen1_c() : ADrumBase_c(&noiseStep, &noiseLevel, nullptr, nullptr) {}

void HatOpen1_c::create(bool closedHat, float* pitchMod) {
    ADrumBase_c::create(pitchMod);
    closed = closedHat;
}

void HatOpen1_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    // The parameters are written once per shared set; a set that is missing, invalid or already
    // defined is left as it is.
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    // The closed hat gets a short decay (10 to 110 ms, default 40) and a higher default cutoff;
    // the open hat decays over 150 to 1200 ms, default 400.
    if (closed) {
        p[NFltCutoff].createNum("N-Flt.Cutoff", "Hz", 0.0f, 5500, 22000, 0, 20000);
        p[NEnvDecay].createNum("N-Env decay", "ms", 0.0f, 10, 110, 0, 40);
        p[NFltRes].createNum("N-Flt.Res.", "%", 0.0f, 30, 90, 0, 60);
        p[NFltDepth].createNum("N-Flt.Depth.", "%", 0.0f, -20, 60, 0, 25);
        p[RelHPCutoff].createNum("rel HP Cutoff", "%", 0.0f, 125, 990, 3, 350);
        p[NEnvShape].createNum("N-Env shape", "", 0.0f, 1, 5, 0, 1);
    } else {
        p[NFltCutoff].createNum("N-Flt.Cutoff", "Hz", 0.0f, 5500, 22000, 0, 14000);
        p[NEnvDecay].createNum("N-Env decay", "ms", 0.0f, 150, 1200, 0, 400);
        p[NFltRes].createNum("N-Flt.Res.", "%", 0.0f, 20, 80, 0, 50);
        p[NFltDepth].createNum("N-Flt.Depth.", "%", 0.0f, -20, 20, 0, 0);
        p[RelHPCutoff].createNum("rel HP Cutoff", "%", 0.0f, 125, 990, 3, 300);
        p[NEnvShape].createNum("N-Env shape", "", 0.0f, 1, 5, 0, 3);
    }
    paraSet->spreadPara();
}

HatOpen1_c::Coefficients_t HatOpen1_c::coefficientsFor(float cutoff, float rate) const {
    float fc = cutoff;
    float ratio = 1.0f;
    // Cutoffs above 0.49 of the rate are held there, and the excess goes into the highpass ratio
    // so that the highpass still moves. Example: 20 kHz at 32 kHz is held at 15680 Hz, with ratio
    // 20000 / 15680 ≈ 1.276 and lowpass sin(0.49 π) ≈ 0.9995.
    if (fc > 0.49f * rate) {
        ratio = fc / (0.49f * rate);
        fc = 0.49f * rate;
    }
    return {std::sin(fc * std::numbers::pi_v<float> / rate), ratio * renderRow[RelHPCutoff].getReal()};
}

double HatOpen1_c::noisePower(const Coefficients_t& c) const {
    // The impulse runs through a copy of the filter, so the playing voice's state is untouched;
    // clear and setRange repeat the set-up that setUpFilter does.
    drum::NoiseFilter_c f = filter;
    f.clear();
    f.setRange(c.lowpass);
    // The coefficient at envelope level 1, as at a note's first frame.
    const float g = f.coefficient(1.0f);
    const float hp = std::min(MaxHighpassCoef, g * c.highpassRatio);
    float state = 0.0f;
    double energy = 0.0;
    // A unit impulse: x is 1 in the first frame and 0 after it.
    float x = 1.0f;
    for (int n = 0; n < ResponseFrames; ++n) {
        // The same highpass that getNoiseSample runs: the lowpass output minus the running state,
        // which follows it at the capped rate.
        const float y = f.run(x, g) - state;
        state += hp * y;
        x = 0.0f;
        energy += static_cast<double>(y) * y;
        // Past the first frames a response this small has died away.
        if (n > 8 && static_cast<double>(y) * y < ResponseFloor * energy &&
            static_cast<double>(state) * state < ResponseFloor * energy)
            break;
    }
    return energy;
}

void HatOpen1_c::setUpFilter(float cutoff) {
    const float sr = modelRate;
    // Rates at or below 1000 Hz, and NaN, leave the filter as it was.
    if (!(sr > 1000.0f))
        return;
    // The filter and highpass state restart at every call, from prepProc and from modulateOTO
    // alike.
    filter.clear();
    filter.setDepth(renderRow[NFltDepth].getReal());
    const Coefficients_t here = coefficientsFor(cutoff, sr);
    filter.setRange(here.lowpass);
    hpRatio = here.highpassRatio;
    hpState = 0.0f;
    noiseGain = 1.0f;
    // At LevelRate the gain stays 1. Elsewhere it is the square root of the power ratio: if the
    // impulse energy at the model rate is four times that at 44.1 kHz, noiseGain is 0.5.
    if (sr != LevelRate) {
        const double power = noisePower(here);
        const double atLevelRate = noisePower(coefficientsFor(cutoff, LevelRate));
        // A zero power at either rate leaves the gain at 1.
        if (power > 0.0 && atLevelRate > 0.0)
            noiseGain = static_cast<float>(std::sqrt(atLevelRate / power));
    }
}

void HatOpen1_c::prepProc(int instrument, const Note_c& n, bool flag) {
    ADrumBase_c::prepProc(instrument, n, flag);
    if (renderRow == nullptr)
        return;
    const Parameter_c* p = renderRow;
    // The closed hat reuses one seed, so its noise is the same for every note; the open hat draws
    // a seed in 0 .. 44443.
    noiseSeed = closed ? ClosedNoiseSeed : static_cast<uint32_t>(drum::noteRandom() % OpenNoiseSeedRange);
    noise.seed(noiseSeed);
    noiseLevel = 1.0f;
    // The per-frame fall that takes the level from 1 to 0 in the decay time: 40 ms at 48 kHz gives
    // -1 / 1920.
    noiseStep = -1.0f / (p[NEnvDecay].getReal() * 0.001f * modelRate);
    // The closed default of 60 % gives 0.95 · sqrt(0.6) ≈ 0.736.
    filter.resonance = 0.95f * std::sqrt(p[NFltRes].getReal() / 100.0f);
    setUpFilter(p[NFltCutoff].getReal());
    shapeExponent = p[NEnvShape].getVal();
}

void HatOpen1_c::modulateOTO() {
    ADrumBase_c::modulateOTO();
    // The cutoff is scaled by pitchFactor, so the coefficients and noiseGain are worked out again
    // for the moved cutoff.
    if (renderRow != nullptr)
        setUpFilter(pitchFactor * renderRow[NFltCutoff].getReal());
}

// In line: the block loop runs it for every frame.
inline float HatOpen1_c::getNoiseSample() {
    const float x = noise.next() * noiseGain;
    noiseLevel += noiseStep;
    float e = 1.0f;
    // The envelope is the level raised to shapeExponent by repeated multiplication: shape 3 at
    // level 0.5 gives 0.125.
    for (int i = 0; i < shapeExponent; ++i)
        e *= noiseLevel;
    e = drum::flushTiny(e);
    // The lowpass coefficient follows the envelope, so the filter closes as the hat fades.
    const float g = filter.coefficient(e);
    const float y = filter.run(x, g) - hpState;
    // The highpass cutoff follows the lowpass coefficient; the ratio can be
    // large after a raised cutoff, so the coefficient is held below 1.
    hpState += std::min(MaxHighpassCoef, g * hpRatio) * y;
    const float out = y * e;
    // Once the level has fallen below 0, the voice stops sounding and the level and step are held
    // at 0.
    if (noiseLevel < 0.0f) {
        sounding = false;
        noiseLevel = 0.0f;
        noiseStep = 0.0f;
    }
    return out;
}

bool HatOpen1_c::render(int frames) {
    // renderBlock calls getNoiseSample once for each frame.
    return renderBlock(frames, [this] { return getNoiseSample(); });
}
