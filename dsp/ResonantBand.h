#pragma once
// Helpers of the resonant band filters of the filter effect and the wah: the
// bounded soft limit of the band state and the tail a resonance needs.

// x - 0.02 x^3 where that curve rises (|x| up to sqrt(1 / 0.06)), held at
// its peak beyond, so that no input makes the band state grow or flip sign.
inline double softLimitBand(double x) {
    constexpr double Knee = 4.08248290463863;   // sqrt(1 / 0.06)
    constexpr double Peak = 2.721655269759087;  // Knee - 0.02 Knee^3
    if (x > Knee)
        return Peak;
    if (x < -Knee)
        return -Peak;
    return x - 0.02 * x * x * x;
}

// Seconds a band filter of resonance r (0..1) rings on after its input
// stops.
inline float resonantTail(float r) {
    if (r > 0.995f)
        return 3600.0f;
    if (r > 0.955f)
        return 10000.0f * (r - 0.94f) * (r - 0.94f) + 0.1f;
    return 0.1f;
}

// A filter state that has decayed below any audible or representable output
// level becomes 0, before it reaches the slow subnormal range.
inline void flushTiny(double& x) {
    constexpr double Tiny = 1e-25;
    if (x < Tiny && x > -Tiny)
        x = 0.0;
}
