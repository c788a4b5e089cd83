// The voice's humaniser.

#include "dsp/PhaHum_c.h"

#include "Source/Synth/ChunkChain.h"
#include "dsp/Random_c.h"

int PhaHum_c::getChunkId() { return chunkFourCC('V', 'P', 'H', 'U'); }

void PhaHum_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[ParaVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[ParaOffOn].createOnOff("OffOn", 1);
    p[ParaStrength].createNum("Strength", "%", 0.0f, 0, 100, 2, 10);
    paraSet->spreadPara();
}

void PhaHum_c::initBuffer() { state[0] = state[1] = state[2] = 0.0f; }

void PhaHum_c::prepProc(int instrument, Note_c n, bool flag) {
    Part_c::prepProc(instrument, n, flag);
    if (renderRow == nullptr)
        return;
    if (!flag)
        initBuffer();
    const float strength = renderRow[ParaStrength].getReal();
    mix = strength * -0.5f;
    const float width = strength * 0.25f + 0.5f;
    // A draw of 0 .. 2^31 - 1 from the lock-free generator (the note starts
    // on the audio thread, where random() and its lock have no place); the
    // scale maps it onto 0..1.
    const float r = static_cast<float>(Random_c::next()) * 4.656613e-10f;
    coefficient = ((2.0f * r - 1.0f) * width + 1.0f) * 2000.0f * twoOverRate;
}

template <int Channels>
void PhaHum_c::renderKernel(int frames) {
    float* left = nullptr;
    float* right = nullptr;
    if constexpr (Channels == 1) {
        if (!outBuf1->wantWriteMono(&left, false))
            return;
    } else {
        if (!outBuf1->wantWriteStereo(&left, &right, true))
            return;
    }
    // The stage memories live in registers through the loop: the sample
    // stores could otherwise alias them.
    const float c = coefficient;
    const float f = mix;
    float s1 = state[0];
    float s2 = state[1];
    float s3 = state[2];
    for (int i = 0; i < frames; ++i) {
        float u;
        if constexpr (Channels == 1)
            u = 0.5f * left[i] - s1;
        else
            u = 0.25f * (left[i] + right[i]) - s1;
        s1 += c * u;
        const float v = s1 - u - s2;
        s2 += c * v;
        const float w = s2 - v - s3;
        s3 += c * w;
        const float d = f * (s3 - w);
        left[i] += d;
        if constexpr (Channels == 2)
            right[i] += d;
    }
    state[0] = s1;
    state[1] = s2;
    state[2] = s3;
    if constexpr (Channels == 1)
        outBuf1->doneWriteMono();
    else
        outBuf1->doneWriteStereo(true);
}

void PhaHum_c::render(int frames) {
    if (renderRow == nullptr || outBuf1 == nullptr || mix > MixThreshold || frames <= 0)
        return;
    if (!enterRender())
        return;
    if (outBuf1->hasStereo())
        renderKernel<2>(frames);
    else if (outBuf1->hasMono())
        renderKernel<1>(frames);
    leaveRender();
}

void PhaHum_c::renderGroup(PhaHum_c* const* stages, int count, int frames) {
    for (int v = 0; v < count; ++v)
        stages[v]->render(frames);
}
