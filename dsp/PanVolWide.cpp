// The grouped pan stages for processors with AVX2. The sums: eight frames
// to a vector, each lane performing the SSE2 loop's operations in its order
// (AVX2 only widens the vectors; no fused multiply-add). The glides' whole
// steps: a step's eight levels in one vector, each the step's first level
// plus its multiple of the increment, within -110 dBFS of the levels added
// on frame by frame.

#include "dsp/PanVol_c.h"
#include "dsp/WideLanes.h"

#if QDV_WIDE_LANES

#include <immintrin.h>

QDV_WIDE_LANES_BEGIN

#include "dsp/VectorLanes.h"

namespace {

constexpr int Lanes = 8;
// A stereo stage writes its target's values unscaled.
constexpr float StereoTargetScale = 1.0f;

} // namespace

template <int N>
void PanVol_c::wideGlideSteps(const float** stream, float* amp, float* increment, float (*levels)[GroupFrames],
                              const int* done, int steps) {
    const __m256 frames = _mm256_set_ps(8.0f, 7.0f, 6.0f, 5.0f, 4.0f, 3.0f, 2.0f, 1.0f);
    float a[N];
    float inc[N];
    for (int v = 0; v < N; ++v) {
        a[v] = amp[v];
        inc[v] = increment[v];
    }
    for (int s = 0; s < steps; ++s) {
        for (int v = 0; v < N; ++v) {
            inc[v] = (stream[v][s] * StereoTargetScale - a[v]) * 0.125f;
            const __m256 step = _mm256_mul_ps(_mm256_set1_ps(inc[v]), frames);
            _mm256_storeu_ps(levels[v] + done[v] + s * StepFrames, _mm256_add_ps(_mm256_set1_ps(a[v]), step));
            // The last frame's level, as its lane has it.
            a[v] += inc[v] * 8.0f;
        }
    }
    for (int v = 0; v < N; ++v) {
        stream[v] += steps;
        amp[v] = a[v];
        increment[v] = inc[v];
    }
}

template <int N>
int PanVol_c::wideAddVoices(const float* const* inL, const float* const* inR, const float (*levels)[GroupFrames],
                            const float* gl, const float* gr, float* outL, float* outR, int frames) {
    int i = 0;
    for (; i + Lanes <= frames; i += Lanes) {
        Float8 l = loadLanes<Float8>(outL + i);
        Float8 r = loadLanes<Float8>(outR + i);
        for (int v = 0; v < N; ++v) {
            const Float8 level = loadLanes<Float8>(levels[v] + i);
            l += loadLanes<Float8>(inL[v] + i) * level * gl[v];
            r += loadLanes<Float8>(inR[v] + i) * level * gr[v];
        }
        storeLanes(outL + i, l);
        storeLanes(outR + i, r);
    }
    return i;
}

#define QDV_PANVOL_WIDE(N)                                                                                \
    template void PanVol_c::wideGlideSteps<N>(const float**, float*, float*, float (*)[GroupFrames], const int*, \
                                              int);                                                      \
    template int PanVol_c::wideAddVoices<N>(const float* const*, const float* const*,                    \
                                            const float (*)[GroupFrames], const float*, const float*,    \
                                            float*, float*, int);
QDV_PANVOL_WIDE(1)
QDV_PANVOL_WIDE(2)
QDV_PANVOL_WIDE(3)
QDV_PANVOL_WIDE(4)
#undef QDV_PANVOL_WIDE

QDV_WIDE_LANES_END

#endif
