// The channel compressor.

#include "dsp/Compressor_c.h"

#include "Source/Synth/ChunkChain.h"
#include "base/Utilities.h"

#include <algorithm>
#include <cmath>

namespace {
// The release brings the envelope down by 100 dB over the release time.
constexpr float ReleaseFloor = 1e-5f;
constexpr float MaxAttack = 0.5f;
// The envelope falls no further on silence: far below any threshold and
// clear of the subnormal range.
constexpr float EnvelopeFloor = 1e-30f;
} // namespace

int Compressor_c::getChunkId() { return chunkFourCC('V', 'C', 'P', '0'); }

void Compressor_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[ParaVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[ParaOnOff].createOnOff("S0 On/Off", 1);
    p[ParaRatio].createNum("Ratio", ":1", 4.0f, 100, 1000, 2, 100);
    p[ParaThreshold].createNum("Threshold", "dB", 0.0f, -240, 0, 1, -150);
    p[ParaRelease].createNum("Release", "s", 4.0f, 1, 4000, 3, 500);
    p[ParaAttack].createNum("Attack", "s", 4.0f, 1, 4000, 4, 500);
    p[ParaOutVol].createVolume("Out Vol.", -30, 0, -30, true);
    paraSet->spreadPara();
}

// Attack and release for any positive sample rate (the attack is limited to
// half the distance per sample, which short attacks reach at low rates).
void Compressor_c::timeCoefficients(const Parameter_c* row) {
    if (row == nullptr || sampleRate <= 0.0f)
        return;
    attack = std::min(MaxAttack, so_fdiv(1.0f / sampleRate, row[ParaAttack].getReal()));
    const float exponent = 1.0f / (sampleRate * row[ParaRelease].getReal());
    release = static_cast<float>(std::pow(static_cast<double>(ReleaseFloor), static_cast<double>(exponent)));
}

void Compressor_c::cachePara(CacheReason_t reason, int, int) {
    if (reason == CacheTempo || renderRow == nullptr)
        return;
    ratio = renderRow[ParaRatio].getReal();
    thresholdDb = renderRow[ParaThreshold].getReal();
    makeUpDb = (ratio - 1.0) * (-thresholdDb / ratio);
    thresholdLin = std::pow(10.0, thresholdDb / 20.0);
    const float makeUp = static_cast<float>(std::pow(10.0, makeUpDb / 20.0));
    if (paraSet != nullptr)
        timeCoefficients(paraSet->getParaPtr(setIndex));
    outGain = renderRow[ParaOutVol].getGain();
    belowGain = makeUp * outGain;
}

void Compressor_c::prepProc(int set, Note_c n, bool flag) {
    VariatorInst_c::prepProc(set, n, flag);
    if (renderRow == nullptr)
        return;
    cachePara(CacheNoteStart, set, -1);
    if (!flag) {
        envelope = StartEnvelope;
        timeCoefficients(getRenderParaPtr(set));
    }
}

double Compressor_c::gainAbove(float e) const {
    const double level = 20.0 * std::log10(static_cast<double>(e));
    const double outDb = (level - thresholdDb) / ratio + thresholdDb + makeUpDb;
    return outGain * std::pow(10.0, outDb / 20.0) / e;
}

float Compressor_c::gainFor(float e) const {
    return thresholdLin > static_cast<double>(e) ? belowGain : static_cast<float>(gainAbove(e));
}

void Compressor_c::renderMono(int frames) {
    float* in = nullptr;
    float* out = nullptr;
    if (!inBuf->wantReadMono(&in, false) || !outBuf1->wantWriteMono(&out, false))
        return;
    float e = envelope;
    for (int i = 0; i < frames; ++i) {
        const float x = in[i];
        e *= release;
        const float a = std::fabs(x);
        if (a > e)
            e += (a - e) * attack;
        e = std::max(e, EnvelopeFloor);
        if (thresholdLin > static_cast<double>(e))
            out[i] = x * belowGain;
        else
            out[i] = static_cast<float>(x * gainAbove(e));
    }
    envelope = e;
    outBuf1->doneWriteMono();
}

void Compressor_c::renderStereo(int frames) {
    float* inL = nullptr;
    float* inR = nullptr;
    float* outL = nullptr;
    float* outR = nullptr;
    if (!inBuf->wantReadStereo(&inL, &inR) || !outBuf1->wantWriteStereo(&outL, &outR, true))
        return;
    float e = envelope;
    for (int i = 0; i < frames; ++i) {
        const float l = inL[i];
        const float r = inR[i];
        e *= release;
        if (std::fabs(l) > e)
            e += (std::fabs(l) - e) * attack;
        if (std::fabs(r) > e)
            e += (std::fabs(r) - e) * attack;
        e = std::max(e, EnvelopeFloor);
        if (thresholdLin > static_cast<double>(e)) {
            outL[i] = l * belowGain;
            outR[i] = r * belowGain;
        } else {
            const double g = gainAbove(e);
            outL[i] = static_cast<float>(l * g);
            outR[i] = static_cast<float>(r * g);
        }
    }
    envelope = e;
    outBuf1->doneWriteStereo(true);
}

void Compressor_c::render(int frames) {
    if (!enterRender())
        return;
    if (ready.load() && inBuf != nullptr && outBuf1 != nullptr && frames > 0) {
        if (inBuf->hasStereo())
            renderStereo(frames);
        else if (inBuf->hasMono())
            renderMono(frames);
    }
    leaveRender();
}
