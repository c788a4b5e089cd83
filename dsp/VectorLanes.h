#pragma once
// Float vectors for the grouped voice kernels: unaligned loads and stores,
// and the 4x4 transposition that turns rows of four frames of four voices
// into rows of one frame of the four voices. Element-wise IEEE operations on
// these vectors give each lane exactly what the scalar loops give.
// Internal linkage, so that a file compiling its loops for another
// instruction set (WideLanes.h) gets copies of its own.

namespace {

using Float4 = float __attribute__((vector_size(16)));
using Float8 = float __attribute__((vector_size(32)));

template <class V>
inline V loadLanes(const float* p) {
    V x;
    __builtin_memcpy(&x, p, sizeof x);
    return x;
}

template <class V>
inline void storeLanes(float* p, V x) {
    __builtin_memcpy(p, &x, sizeof x);
}

// The transposition is its own inverse.
inline void transpose(Float4 (&r)[4]) {
    const Float4 t0 = __builtin_shufflevector(r[0], r[1], 0, 4, 1, 5);
    const Float4 t1 = __builtin_shufflevector(r[0], r[1], 2, 6, 3, 7);
    const Float4 t2 = __builtin_shufflevector(r[2], r[3], 0, 4, 1, 5);
    const Float4 t3 = __builtin_shufflevector(r[2], r[3], 2, 6, 3, 7);
    r[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    r[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    r[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    r[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

} // namespace
