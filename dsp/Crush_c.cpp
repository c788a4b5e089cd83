// The voice's bit crusher.

#include "dsp/Crush_c.h"

#include "Source/Synth/ChunkChain.h"

#include <algorithm>
#include <cmath>

int Crush_c::getChunkId() { return chunkFourCC('V', 'C', '0', '1'); }

// Builds the rows once; Resolution starts at ResolutionOff.
void Crush_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[ParaVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[ParaOnOff].createOnOff("S0 On/Off", 1);
    p[ParaResolution].createNum("Resolution", "bit", 2.0f, 100, ResolutionOff, 2, ResolutionOff);
    paraSet->spreadPara();
}

// With no row even slot 0 gives 0.
float Crush_c::getModSampleDefault(int slot) {
    if (slot != 0 || renderRow == nullptr)
        return 0.0f;
    return renderRow[ParaResolution].getNormalised();
}

// levels rounds 2^bits to a whole count: 4 bits give 16 levels, q = 7.5 and k = 0.999 / 7.5 ≈
// 0.1332, so apply(0.3) takes index 10 and returns ≈ 0.334.
Crush_c::Quantiser Crush_c::quantiserFor(float bits) {
    const float b = std::clamp(bits, 1.0f, 16.0f);
    const double levels = std::pow(2.0, static_cast<double>(b));
    const double q = (static_cast<int>(levels + 0.5) - 1) * 0.5;
    return {q, 0.999 / q};
}

void Crush_c::render(int frames) {
    // These cases return before enterRender, so they need no leaveRender.
    if (renderRow == nullptr || outBuf1 == nullptr || frames <= 0)
        return;
    if (!enterRender())
        return;
    // The modulation scales the resolution by (1 + m)²: m = 0.5 turns 8 bits into 18, clamped to
    // 16, and m = -1 gives 0, clamped to 1 bit.
    const float m = modVector[0];
    const Quantiser quantiser = quantiserFor(renderRow[ParaResolution].getReal() * (1.0f + m) * (1.0f + m));
    // Stereo is taken before mono; a buffer holding neither is left as it is.
    if (outBuf1->hasStereo()) {
        float* left = nullptr;
        float* right = nullptr;
        if (outBuf1->wantWriteStereo(&left, &right, true)) {
            for (int i = 0; i < frames; ++i) {
                left[i] = quantiser.apply(left[i]);
                right[i] = quantiser.apply(right[i]);
            }
            outBuf1->doneWriteStereo(true);
        }
    } else if (outBuf1->hasMono()) {
        float* p = nullptr;
        if (outBuf1->wantWriteMono(&p, false)) {
            for (int i = 0; i < frames; ++i)
                p[i] = quantiser.apply(p[i]);
            outBuf1->doneWriteMono();
        }
    }
    leaveRender();
}
