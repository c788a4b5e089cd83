// The voice's pan and level stage.

#include "dsp/PanVol_c.h"

#include "Source/Synth/ChunkChain.h"

#include <algorithm>
#include <cmath>

int PanVol_c::getChunkId() { return chunkFourCC('V', 'P', '0', '3'); }

void PanVol_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[ParaVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[ParaOnOff].createOnOff("S0 On/Off", 1);
    p[ParaPan].createNum("Pan", "", 0.0f, -100, 100, 2, 0);
    p[ParaPanMode].createEnu("PanMode", "", 0, 1, 5, PanModeEqualPower, "EqVolEqPow");
    paraSet->spreadPara();
}

void PanVol_c::create(float* amplitudeStream) {
    ampStream = amplitudeStream;
    checkSetFlagReady();
}

void PanVol_c::checkSetFlagReady() { ready.store(ampStream != nullptr); }

void PanVol_c::setPan(float pan) {
    if (renderRow == nullptr)
        return;
    const double b = pan < -1.0f ? 0.0 : (pan > 1.0f ? 1.0 : pan * 0.5 + 0.5);
    // Equal power uses 1.4 rather than the square root of 2: the centre sits
    // at 0.98995 and a hard pan at 1.4.
    const bool equalPower = renderRow[ParaPanMode].getVal() == PanModeEqualPower;
    const double k = equalPower ? 1.4 : 2.0;
    const double e = equalPower ? 0.5 : 1.0;
    rightGain = std::clamp(static_cast<float>(k * std::pow(b, e)), MinGain, MaxGain);
    leftGain = std::clamp(static_cast<float>(k * std::pow(1.0 - b, e)), MinGain, MaxGain);
}

void PanVol_c::prepProc(int instrument, Note_c n, bool flag) {
    VariatorTone_c::prepProc(instrument, n, flag);
    if (renderRow == nullptr)
        return;
    frameCounter = 0;
    if (!flag)
        currentAmp = 0.0f;
}

template <bool StereoIn, bool StereoOut>
void PanVol_c::renderKernel(int frames) {
    float* inL = nullptr;
    float* inR = nullptr;
    float* outL = nullptr;
    float* outR = nullptr;
    if constexpr (StereoIn) {
        if (!inBuf->wantReadStereo(&inL, &inR))
            return;
    } else {
        if (!inBuf->wantReadMono(&inL, false))
            return;
    }
    if constexpr (StereoOut) {
        if (!outBuf1->wantWriteStereo(&outL, &outR, true))
            return;
    } else {
        if (!outBuf1->wantWriteMono(&outL, true))
            return;
    }
    // A stereo voice summed into a mono output plays at half level.
    constexpr float targetScale = StereoIn && !StereoOut ? 0.5f : 1.0f;
    const float* stream = ampStream;
    // The glide lives in registers through the loop: the output stores could
    // otherwise alias it. The class is final, so the samples are added in
    // place as writeOut adds them.
    float amp = currentAmp;
    float increment = ampIncrement;
    int counter = frameCounter;
    const float gl = leftGain;
    const float gr = rightGain;
    // The glide runs one frame after another; the levels of a step's frames
    // are taken first, so that the samples of the step can be worked on
    // side by side.
    float levels[StepFrames];
    int i = 0;
    while (i < frames) {
        const int phase = counter & (StepFrames - 1);
        if (phase == 0)
            increment = (*stream++ * targetScale - amp) * 0.125f;
        const int run = std::min(frames - i, StepFrames - phase);
        for (int j = 0; j < run; ++j) {
            amp += increment;
            levels[j] = amp;
        }
        counter += run;
        const float* const l = inL + i;
        float* const oL = outL + i;
        if constexpr (StereoIn && StereoOut) {
            const float* const r = inR + i;
            float* const oR = outR + i;
            for (int j = 0; j < run; ++j) {
                oL[j] += l[j] * levels[j] * gl;
                oR[j] += r[j] * levels[j] * gr;
            }
        } else if constexpr (StereoIn) {
            const float* const r = inR + i;
            for (int j = 0; j < run; ++j)
                oL[j] += (l[j] + r[j]) * levels[j];
        } else if constexpr (StereoOut) {
            float* const oR = outR + i;
            for (int j = 0; j < run; ++j) {
                oL[j] += l[j] * levels[j] * gl;
                oR[j] += l[j] * levels[j] * gr;
            }
        } else {
            for (int j = 0; j < run; ++j)
                oL[j] += l[j] * levels[j];
        }
        i += run;
    }
    currentAmp = amp;
    ampIncrement = increment;
    frameCounter = counter;
    if constexpr (StereoOut)
        outBuf1->doneWriteStereo(true);
    else
        outBuf1->doneWriteMono();
}

void PanVol_c::renderSD(bool monoOut, int frames) {
    if (!getFlagReady() || inBuf == nullptr || outBuf1 == nullptr || frames <= 0)
        return;
    if (!enterRender())
        return;
    if (inBuf->hasStereo()) {
        if (monoOut)
            renderKernel<true, false>(frames);
        else
            renderKernel<true, true>(frames);
    } else if (inBuf->hasMono()) {
        if (monoOut)
            renderKernel<false, false>(frames);
        else
            renderKernel<false, true>(frames);
    }
    leaveRender();
}
