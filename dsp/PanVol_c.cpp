// The voice's pan and level stage.

#include "dsp/PanVol_c.h"

#include "Source/Synth/ChunkChain.h"
#include "base/Utilities.h"
#include "dsp/Subnormals.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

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
    // The square root in place of the power 0.5: the power may round its
    // last bit apart, which the gains in single precision do not keep.
    const bool equalPower = renderRow[ParaPanMode].getVal() == PanModeEqualPower;
    const double k = equalPower ? 1.4 : 2.0;
    const double right = equalPower ? std::sqrt(b) : b;
    const double left = equalPower ? std::sqrt(1.0 - b) : 1.0 - b;
    rightGain = std::clamp(static_cast<float>(k * right), MinGain, MaxGain);
    leftGain = std::clamp(static_cast<float>(k * left), MinGain, MaxGain);
}

void PanVol_c::prepProc(int instrument, const Note_c& n, bool flag) {
    VariatorTone_c::prepProc(instrument, n, flag);
    if (renderRow == nullptr)
        return;
    frameCounter = 0;
    if (!flag)
        currentAmp = 0.0f;
}

#if defined(__SSE2__)
namespace {

// Four frames of the pan stage's formula side by side, the same IEEE
// operations lane by lane: the sample times the level, times the channel's
// gain (none for a mono output), added into the output.
struct FourLevels {
    __m128 level;

    static __m128 load(const float* p) { return _mm_loadu_ps(p); }
    static void addInto(float* out, __m128 x) { _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), x)); }

    template <bool StereoIn, bool StereoOut>
    void add(const float* inL, const float* inR, float* outL, float* outR, __m128 gl, __m128 gr) const {
        if constexpr (StereoIn && StereoOut) {
            addInto(outL, _mm_mul_ps(_mm_mul_ps(load(inL), level), gl));
            addInto(outR, _mm_mul_ps(_mm_mul_ps(load(inR), level), gr));
        } else if constexpr (StereoIn) {
            addInto(outL, _mm_mul_ps(_mm_add_ps(load(inL), load(inR)), level));
        } else if constexpr (StereoOut) {
            const __m128 x = _mm_mul_ps(load(inL), level);
            addInto(outL, _mm_mul_ps(x, gl));
            addInto(outR, _mm_mul_ps(x, gr));
        } else {
            addInto(outL, _mm_mul_ps(load(inL), level));
        }
    }
};

} // namespace
#endif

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
#if defined(__SSE2__)
    const __m128 gainL = _mm_set1_ps(gl);
    const __m128 gainR = _mm_set1_ps(gr);
#endif
    int i = 0;
    while (i < frames) {
        const int phase = counter & (StepFrames - 1);
        if (phase == 0)
            increment = (*stream++ * targetScale - amp) * 0.125f;
        const int run = std::min(frames - i, StepFrames - phase);
        const float* const l = inL + i;
        const float* const r = StereoIn ? inR + i : nullptr;
        float* const oL = outL + i;
        float* const oR = StereoOut ? outR + i : nullptr;
        counter += run;
        i += run;
#if defined(__SSE2__)
        // A whole step, four frames to a vector. The glide runs one frame
        // after another and its levels go into the vectors from registers
        // (a vector load of values just stored one by one would wait for
        // the stores).
        if (run == StepFrames) {
            for (int m = 0; m < StepFrames / 4; ++m) {
                const float a0 = amp += increment;
                const float a1 = amp += increment;
                const float a2 = amp += increment;
                const float a3 = amp += increment;
                const FourLevels four{_mm_set_ps(a3, a2, a1, a0)};
                four.add<StereoIn, StereoOut>(l + 4 * m, StereoIn ? r + 4 * m : nullptr, oL + 4 * m,
                                              StereoOut ? oR + 4 * m : nullptr, gainL, gainR);
            }
            continue;
        }
#endif
        // The glide runs one frame after another; the levels of a step's
        // frames are taken first, so that its samples can be worked on side
        // by side.
        float levels[StepFrames];
        for (int j = 0; j < run; ++j) {
            amp += increment;
            levels[j] = amp;
        }
        if constexpr (StereoIn && StereoOut) {
            for (int j = 0; j < run; ++j) {
                oL[j] += l[j] * levels[j] * gl;
                oR[j] += r[j] * levels[j] * gr;
            }
        } else if constexpr (StereoIn) {
            for (int j = 0; j < run; ++j)
                oL[j] += (l[j] + r[j]) * levels[j];
        } else if constexpr (StereoOut) {
            for (int j = 0; j < run; ++j) {
                oL[j] += l[j] * levels[j] * gl;
                oR[j] += l[j] * levels[j] * gr;
            }
        } else {
            for (int j = 0; j < run; ++j)
                oL[j] += l[j] * levels[j];
        }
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

bool PanVol_c::holdsSubnormal() const { return anySubnormal(currentAmp, ampIncrement); }
