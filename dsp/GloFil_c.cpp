// The filter effect.

#include "dsp/GloFil_c.h"

#include "Source/Synth/ChunkChain.h"
#include "dsp/ResonantBand.h"
#include "dsp/Subnormals.h"
#include "dsp/TempoSync.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float MinRate = 1000.0f;
constexpr double MinCoefficient = 0.001;
constexpr double MaxCoefficient = 1.0;
// Octaves of sweep per unit of LFO value times depth.
constexpr float OctavesPerDepth = 3.0f;
} // namespace

GloFil_c::GloFil_c() { lfo.setPtr(&lfoValue, &lfoIncrement, &lfoCounter); }

int GloFil_c::getChunkId() { return chunkFourCC('V', 'G', 'F', '1'); }

float GloFil_c::getFadeTime() {
    return renderRow == nullptr ? 0.0f : resonantTail(renderRow[ParaResonance].getReal());
}

void GloFil_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    // An LFO that has its set (the shared one of its own registry record)
    // keeps it.
    if (lfo.getParaSet() == nullptr)
        lfo.getParaSetPtr(lfoShare, sets);
    if (paraSet == nullptr || !paraSet->isValid())
        return;
    if (!paraSet->getParaDefined()) {
        Parameter_c* p = paraSet->getParaPtr(0);
        p[ParaVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
        p[ParaOnOff].createOnOff("S0 On/Off", 1);
        p[ParaWet].createNum("Filter Wet", "%", 0.0f, 0, 100, 2, 100);
        p[ParaType].createEnu("Type ", "", 0, 3, 4, 0, "LP12HP12BP12BR12");
        p[ParaSaturation].createNum("Filter Sat", "%", 0.0f, 0, 100, 2, 20);
        p[ParaCutoff].createNum("Cutoff", "Hz", 4.0f, 40, 20000, 0, 10000);
        p[ParaResonance].createNum("Resonance", "%", 0.0f, 0, 100, 2, 0);
        p[ParaModSpeed].createNum("Filter Mod Speed", "Hz", 2.0f, 4, 400, 2, 100);
        p[ParaModDepth].createNum("Filter Mod Depth", "%", 0.0f, 0, 100, 2, 50);
        p[ParaLevel].createVolume("Level (D+W)", -18, 0, 0, true);
        p[ParaDivision].createEnu("Frequency", "Notes", TempoSync::Off, TempoSync::Highest, TempoSync::NameWidth,
                                  TempoSync::Off, TempoSync::NamesFx);
        paraSet->spreadPara();
    }
    // A filter with an LFO set of its own gives it the rates of the
    // filter's rows. Filters that share their LFOs' set (one slot of every
    // instrument or send unit) leave that to its owner, which spreads the
    // rates once for all of them when the set is adopted: one spread per
    // filter would repeat the same writes for every one of them.
    if (lfoShare != &lfoShared)
        return;
    for (int s = 0; s < sets; ++s)
        postprocessParaChange(s, -1);
}

void GloFil_c::setSampleRate(float rate) {
    lfo.setSampleRate(rate);
    EffectBase_c::setSampleRate(rate);
}

void GloFil_c::checkSetFlagReady() {
    EffectBase_c::checkSetFlagReady();
    if (renderRow == nullptr || sampleRate <= MinRate)
        ready.store(false);
}

void GloFil_c::prepProc(int set, const Note_c& n, bool flag) {
    EffectBase_c::prepProc(set, n, flag);
    ReadyThenCache(CacheNoteStart);
}

void GloFil_c::postprocessParaChange(int set, int parameter) {
    EffectBase_c::postprocessParaChange(set, parameter);
    if (parameter != -1 && parameter != ParaModSpeed && parameter != ParaDivision)
        return;
    const Parameter_c* row = getRenderParaPtr(set);
    Parameter_c* rate = lfo.getParaPtr(set, LFOSimp_c::ParaFrequency);
    Parameter_c* division = lfo.getParaPtr(set, LFOSimp_c::ParaDivision);
    if (row == nullptr || rate == nullptr || division == nullptr)
        return;
    rate->setVal(static_cast<int>(row[ParaModSpeed].getReal() * 100.0f));
    division->setVal(row[ParaDivision].getVal());
}

void GloFil_c::resume() {
    EffectBase_c::resume();
    if (Parameter_c* waveform = lfo.getParaPtr(0, LFOSimp_c::ParaWaveform))
        waveform->setVal(LFOSimp_c::WaveTriangle);
    lfo.prepProc(std::max(getSetIndex(), 0), Note_c(60, 100), false, false);
    frameRemainder = 0;
}

void GloFil_c::initBuffer() {
    states[0] = states[1] = State{};
    coefficient = 0.0;
    resonance = 0.0;
}

// The resonance term is a cached setting, not memory: the program change's
// own caching has already set it for the new program when the render takes
// the clear up.
void GloFil_c::clearMemory() {
    states[0] = states[1] = State{};
    coefficient = 0.0;
}

void GloFil_c::cachePara(CacheReason_t reason, int, int) {
    if (reason == CacheTempo || !ready.load() || renderRow == nullptr)
        return;
    const Parameter_c* p = renderRow;
    const float sat = 1.0f - (1.0f - p[ParaSaturation].getReal()) * (1.0f - p[ParaSaturation].getReal());
    saturation = std::clamp(sat, 0.000001f, 0.999999f);
    cutoff = p[ParaCutoff].getReal();
    depth = p[ParaModDepth].getReal();
    const double r = p[ParaResonance].getReal();
    resonance = (2.0 - r) * r;
    const float level = p[ParaLevel].getGain();
    wetGain = p[ParaWet].getReal() * level;
    dryGain = (1.0f - p[ParaWet].getReal()) * level;
}

double GloFil_c::cutoffCoefficient(float value) const {
    const double m = static_cast<double>(OctavesPerDepth * (value * depth));
    // (1 + ...)^4 follows 2^m closely over the sweep range.
    const double b = 1.0 + 0.174502948013078 * m + 0.0157739370387826 * m * m + 0.00082312050791077 * m * m * m;
    const double f = (2.0 / sampleRate) * cutoff * (b * b) * (b * b);
    return std::clamp(f, MinCoefficient, MaxCoefficient);
}

// One LFO step; `remaining` frames of the block follow the current one. The
// remainder collects the frames short of a full step at the end of a block
// and takes a step back once it exceeds one step.
void GloFil_c::stepLfo(int remaining) {
    lfoValue += lfoIncrement;
    lfoCounter -= 1;
    if (remaining < ControlFrames - 1) {
        frameRemainder += ControlFrames - 1 - remaining;
        if (frameRemainder > ControlFrames) {
            lfoValue -= lfoIncrement;
            lfoCounter += 1;
            frameRemainder -= ControlFrames;
        }
    }
    if (lfoCounter < 1)
        lfo.goNextPhase();
    coefficient = cutoffCoefficient(lfoValue);
}

template <int T, class W>
void GloFil_c::kernel(int frames, const float* inL, const float* inR, float* outL, float* outR, W writer) {
    const double s = saturation;
    const double damping = 1.0 - resonance;
    const float dry = dryGain;
    const float wet = wetGain;
    auto one = [&](float in, State& st) {
        const double x = 0.35 * s * in / (std::fabs(static_cast<double>(in)) + 1.001 - s) + (1.0 - s) * in;
        const double c = softLimitBand(st.bp);
        st.hp = x - st.lp - damping * c;
        st.bp = c + coefficient * st.hp;
        st.lp += coefficient * st.bp;
        double y = st.lp;
        if constexpr (T == HighPass)
            y = st.hp;
        else if constexpr (T == BandPass)
            y = st.bp;
        else if constexpr (T == BandReject)
            y = st.lp + st.hp;
        return static_cast<float>(dry * in + wet * y);
    };
    for (int i = 0; i < frames; ++i) {
        if (i % ControlFrames == 0) {
            stepLfo(frames - 1 - i);
            for (State& st : states) {
                flushTiny(st.lp);
                flushTiny(st.bp);
            }
        }
        writer.put(outL, one(inL[i], states[0]));
        writer.put(outR, one(inR[i], states[1]));
    }
}

void GloFil_c::render(int frames) {
    if (!enterRender())
        return;
    float* outL = nullptr;
    float* outR = nullptr;
    float* inL = nullptr;
    float* inR = nullptr;
    if (ready.load() && inBuf != nullptr && outBuf1 != nullptr && frames > 0 &&
        outBuf1->wantWriteStereo(&outL, &outR, true) && inBuf->wantReadStereo(&inL, &inR)) {
        takeDueClear();
        const int type = std::clamp(renderRow[ParaType].getVal(), 0, 3);
        withWriter([&](auto w) {
            switch (type) {
            case LowPass:
                kernel<LowPass>(frames, inL, inR, outL, outR, w);
                break;
            case HighPass:
                kernel<HighPass>(frames, inL, inR, outL, outR, w);
                break;
            case BandPass:
                kernel<BandPass>(frames, inL, inR, outL, outR, w);
                break;
            default:
                kernel<BandReject>(frames, inL, inR, outL, outR, w);
                break;
            }
        });
        outBuf1->doneWriteStereo(true);
    }
    leaveRender();
}

bool GloFil_c::holdsSubnormal() const {
    for (const State& s : states)
        if (anySubnormal(s.lp, s.bp, s.hp))
            return true;
    return false;
}
