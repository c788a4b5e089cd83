// Whether the AVX2 versions of the voice kernels can run here.

#include "dsp/WideLanes.h"

namespace {

bool detectAvx2() {
#if QDV_WIDE_LANES
    // The check also asks whether the system saves the wide registers.
    __builtin_cpu_init();
    // The humaniser's block form also takes fused multiply-adds, which
    // every processor with AVX2 known to us has.
    return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0;
#else
    return false;
#endif
}

} // namespace

const bool WideLanes::supported = detectAvx2();
