// Whether the AVX2 versions of the voice kernels can run here.

#include "dsp/WideLanes.h"

namespace {

bool detectAvx2() {
#if QDV_WIDE_LANES
    // The check also asks whether the system saves the wide registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

} // namespace

const bool WideLanes::supported = detectAvx2();
