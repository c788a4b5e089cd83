// The sums of the grouped pan stages for processors with AVX2: eight frames
// to a vector, each lane performing the SSE2 loop's operations in its order
// (AVX2 only widens the vectors; no fused multiply-add).

#include "dsp/PanVol_c.h"
#include "dsp/WideLanes.h"

#if QDV_WIDE_LANES

QDV_WIDE_LANES_BEGIN

#include "dsp/VectorLanes.h"

namespace {

constexpr int Lanes = 8;

} // namespace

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
