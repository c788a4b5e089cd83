// The voice's drive.

#include "dsp/DistSimp2_c.h"

#include "Source/Synth/ChunkChain.h"

#include <algorithm>

int DistSimp2_c::getChunkId() { return chunkFourCC('V', 'D', '0', '1'); }

void DistSimp2_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[ParaVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[ParaOnOff].createOnOff("S0 On/Off", 1);
    p[ParaIntense].createNum("Intense", "%", 0.0f, 0, 100, 2, 0);
    p[ParaType].createEnu("Type ", "", 0, 2, 6, 0, "Hard  Soft  Modula");
    paraSet->spreadPara();
}

// Slot 0's default is the intensity parameter, the same value renderSimp adds modulation slot 0
// to.
float DistSimp2_c::getModSampleDefault(int slot) {
    if (slot != 0 || renderRow == nullptr)
        return 0.0f;
    return renderRow[ParaIntense].getReal();
}

template <int Channels>
void DistSimp2_c::drive(int frames, double s) {
    float* in[2] = {};
    float* out[2] = {};
    if constexpr (Channels == 1) {
        // If either buffer is refused, it returns before writing, without a done call.
        if (!inBuf->wantReadMono(&in[0], false) || !outBuf1->wantWriteMono(&out[0], false))
            return;
    } else {
        if (!inBuf->wantReadStereo(&in[0], &in[1]) || !outBuf1->wantWriteStereo(&out[0], &out[1], true))
            return;
    }
    for (int c = 0; c < Channels; ++c) {
        const float* x = in[c];
        float* y = out[c];
        // When input and output share memory, each sample is read before its place is overwritten.
        if (x == y) {
            for (int i = 0; i < frames; ++i)
                y[i] = shape(x[i], s);
        } else {
            for (int i = 0; i < frames; ++i)
                writeOut(y, shape(x[i], s));
        }
    }
    if constexpr (Channels == 1)
        outBuf1->doneWriteMono();
    else
        outBuf1->doneWriteStereo(true);
}

void DistSimp2_c::renderSimp(int frames) {
    if (renderRow == nullptr || inBuf == nullptr || outBuf1 == nullptr || !hasContent(inBuf) || frames <= 0)
        return;
    if (!enterRender())
        return;
    // The sum is clamped to 0..1, and the root is taken once per block. At intensity 0.25, s is
    // 0.5: an input of 1 comes out about 0.833, while small inputs gain about 1.5.
    const float d = std::clamp(renderRow[ParaIntense].getReal() + modVector[0], 0.0f, 1.0f);
    const double s = std::sqrt(static_cast<double>(d));
    // Mono is tried first; an input with neither form leaves the output untouched.
    if (inBuf->hasMono())
        drive<1>(frames, s);
    else if (inBuf->hasStereo())
        drive<2>(frames, s);
    leaveRender();
}
