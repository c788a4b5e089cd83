// The sums of the grouped pan stages for processors with AVX: eight frames
// to a vector, each lane performing the SSE2 loop's operations in its order
// (AVX only widens the vectors; no fused multiply-add).

#include "dsp/PanVol_c.h"
#include "dsp/WideLanes.h"

#if QDV_WIDE_LANES

QDV_WIDE_LANES_BEGIN

namespace {

using Float8 = float __attribute__((vector_size(32)));
constexpr int Lanes = 8;

inline Float8 load8(const float* p) {
    Float8 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

inline void store8(float* p, Float8 v) { __builtin_memcpy(p, &v, sizeof v); }

} // namespace

template <int N>
int PanVol_c::wideAddVoices(const float* const* inL, const float* const* inR, const float (*levels)[GroupFrames],
                            const float* gl, const float* gr, float* outL, float* outR, int frames) {
    int i = 0;
    for (; i + Lanes <= frames; i += Lanes) {
        Float8 l = load8(outL + i);
        Float8 r = load8(outR + i);
        for (int v = 0; v < N; ++v) {
            const Float8 level = load8(levels[v] + i);
            l += load8(inL[v] + i) * level * gl[v];
            r += load8(inR[v] + i) * level * gr[v];
        }
        store8(outL + i, l);
        store8(outR + i, r);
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
