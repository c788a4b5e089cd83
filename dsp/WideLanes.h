#pragma once
// The choice between the SSE2 and the AVX2 versions of the voice kernels
// (the sample player's steps; the grouped filters, hum stages and pan
// stages). The AVX2 versions take more frames or voices per pass and compute
// exactly what the SSE2 versions compute, lane by lane, except the sample
// player's, which works in floats, and the pan stages' glides, which take a
// step's levels from its first: both within -110 dBFS of the SSE2 loops.
// The choice is made
// once, from what the processor and the system support, and costs a
// predictable branch per call.
//
// The AVX2 kernels live in files of their own whose functions are compiled
// for AVX2 between QDV_WIDE_LANES_BEGIN and QDV_WIDE_LANES_END (without
// fused multiply-add, which would round differently); everything
// those files include from elsewhere comes before QDV_WIDE_LANES_BEGIN, so
// that no shared inline function is ever compiled for AVX2. The exceptions
// are the kernels' own helper headers (VectorLanes.h, PhaHumLanes.h): their
// functions have internal linkage, so each file compiles copies of its own.

#if defined(__x86_64__) || defined(__i386__)
#define QDV_WIDE_LANES 1
#else
#define QDV_WIDE_LANES 0
#endif

#if QDV_WIDE_LANES
#if defined(__clang__)
#define QDV_WIDE_LANES_BEGIN _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define QDV_WIDE_LANES_END _Pragma("clang attribute pop")
#else
#define QDV_WIDE_LANES_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define QDV_WIDE_LANES_END _Pragma("GCC pop_options")
#endif
#endif

struct WideLanes {
    // True when the processor and the system run AVX2 and fused
    // multiply-adds (the humaniser's block form takes them).
    static const bool supported;
    // Tests set this to run the SSE2 kernels where AVX2 could run.
    static inline bool forceSse2 = false;
    static bool active() { return supported && !forceSse2; }
};
