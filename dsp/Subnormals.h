#pragma once
// Subnormal numbers in the stages' memories. Arithmetic on them is slow on
// most processors, and decaying feedback reaches them in silence. The
// engine's audio thread renders with flush-to-zero; the stages also hold
// their decaying feedback at 0 themselves, for callers that render without
// that mode. Each stage with memory tells through holdsSubnormal() whether
// any of it holds one.

#include <cmath>

inline bool isSubnormal(float x) { return std::fpclassify(x) == FP_SUBNORMAL; }
inline bool isSubnormal(double x) { return std::fpclassify(x) == FP_SUBNORMAL; }

inline bool anySubnormalIn(const float* p, int n) {
    if (p == nullptr)
        return false;
    for (int i = 0; i < n; ++i)
        if (isSubnormal(p[i]))
            return true;
    return false;
}

template <class... T>
bool anySubnormal(T... values) {
    return (isSubnormal(values) || ...);
}

// Values this small lie far below any audible output level; held at 0 they
// keep a feedback memory out of the subnormal range (the smallest normal
// float is 1.2e-38).
constexpr float TinySignal = 1e-30f;
inline float tinyToZero(float x) { return std::fabs(x) < TinySignal ? 0.0f : x; }
inline double tinyToZero(double x) { return std::fabs(x) < TinySignal ? 0.0 : x; }
