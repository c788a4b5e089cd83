#pragma once
// The steps of the voice filter's recurrence, written once for every lane
// width: a step on a Stage (one voice, one channel) or on a stage of vectors
// (several voices or channels side by side) performs the same IEEE
// operations in the same order, lane by lane. The step functions have
// internal linkage, so a file that compiles its kernels for another
// instruction set gets copies of its own. A file that adds a lane width
// declares its widen, narrow and clampTo before including this one.

#include "dsp/FilterSV3_c.h"

#include <algorithm>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using Stage = FilterSV3_c::Stage;

// Two lanes of the recurrence. Element-wise IEEE operations give each lane
// exactly what the scalar code gives.
using Double2 = double __attribute__((vector_size(16)));
using Float2 = float __attribute__((vector_size(8)));

// One state-variable stage for two lanes.
struct StagePair {
    Double2 lp = {0.0, 0.0};
    Double2 hp = {0.0, 0.0};
    Double2 bp = {0.0, 0.0};
};

// The coefficients of two lanes (see FilterSV3_c::Coefficients).
struct CoefficientPair {
    Double2 F = {0.0, 0.0};
    Double2 q = {0.0, 0.0};
    Double2 s = {0.0, 0.0};
    Double2 F1 = {0.0, 0.0};
    Double2 F2 = {0.0, 0.0};
};

// The value type of a stage (double or Double2); a parameter of this type
// takes its type from the stage, not from the argument.
template <class S>
using ValueOf = std::type_identity_t<decltype(S::lp)>;

inline double widen(float x) { return x; }
inline Double2 widen(Float2 x) { return __builtin_convertvector(x, Double2); }
inline float narrow(double x) { return static_cast<float>(x); }
inline Float2 narrow(Double2 x) { return __builtin_convertvector(x, Float2); }

// std::clamp(x, -limit, limit), lane by lane. maxpd(a, b) is a > b ? a : b
// and minpd(a, b) is a < b ? a : b, so min(limit, max(-limit, x)) takes the
// same branch as std::clamp for every x, NaN included.
inline double clampTo(double x, double limit) { return std::clamp(x, -limit, limit); }
inline Double2 clampTo(Double2 x, double limit) {
#if defined(__SSE2__)
    return _mm_min_pd(_mm_set1_pd(limit), _mm_max_pd(_mm_set1_pd(-limit), x));
#else
    return Double2{clampTo(x[0], limit), clampTo(x[1], limit)};
#endif
}

// What distinguishes the types 1 to 8.
template <int T>
struct Svf {
    static constexpr bool twoStage = T == FilterSV3_c::TypeLP24 || T == FilterSV3_c::TypeHP24 ||
                                     T == FilterSV3_c::TypeBP24 || T == FilterSV3_c::TypeBR24;
    static constexpr bool highPass = T == FilterSV3_c::TypeHP12 || T == FilterSV3_c::TypeHP24;
    static constexpr bool bandReject = T == FilterSV3_c::TypeBR12 || T == FilterSV3_c::TypeBR24;
    // The low-pass and band-reject 12 dB types run at full input level; the
    // others take 0.7 of it and give it back with 1.42 at the output.
    static constexpr bool scaled = T != FilterSV3_c::TypeLP12 && T != FilterSV3_c::TypeBR12;
    static constexpr double lp1Limit = scaled ? 0.75 : 1.0;
    static constexpr bool clampLp2 = T == FilterSV3_c::TypeLP24 || T == FilterSV3_c::TypeBR24;
    // 1.42 and 0.71 rounded to single.
    static constexpr double outScale = scaled ? 1.4199999570846558 : 1.0;
    static constexpr double fmScale = scaled ? 0.7099999785423279 : 0.5;
};

constexpr float InputScale = 0.7f;

// The value stage 2 takes from stage 1, or the output of a one-stage type.
template <int T, class S>
inline ValueOf<S> stageOneOut(const S& s) {
    if constexpr (T == FilterSV3_c::TypeLP12 || T == FilterSV3_c::TypeLP24)
        return s.lp;
    else if constexpr (Svf<T>::highPass)
        return s.hp;
    else if constexpr (T == FilterSV3_c::TypeBP12 || T == FilterSV3_c::TypeBP24)
        return s.bp;
    else
        return s.hp + s.lp;
}

// The output value of a type (before its output scale).
template <int T, class S>
inline ValueOf<S> outValue(const S* g) {
    return stageOneOut<T>(Svf<T>::twoStage ? g[1] : g[0]);
}

// One filter step of types 1 to 8 on the stage pair g[0], g[1]: input u,
// coefficient F, stage-1 damping q, high-pass scaling s.
template <int T, class S>
inline void filterStep(S* g, ValueOf<S> u, ValueOf<S> F, ValueOf<S> q, ValueOf<S> s) {
    S& a = g[0];
    ValueOf<S> hp = u - a.lp - q * a.bp;
    if constexpr (Svf<T>::highPass)
        hp *= s;
    a.hp = hp;
    a.bp = a.bp + F * hp;
    a.lp = clampTo(a.lp + F * a.bp, Svf<T>::lp1Limit);
    if constexpr (Svf<T>::twoStage) {
        S& b = g[1];
        const ValueOf<S> v = widen(narrow(stageOneOut<T>(a)));
        b.hp = v - b.lp - b.bp;
        b.bp = b.bp + F * b.hp;
        b.lp = b.lp + F * b.bp;
        if constexpr (Svf<T>::clampLp2)
            b.lp = clampTo(b.lp, 1.0);
    }
}

// One filter step of "LP2+": stage 1 with its own damping (which may be
// negative) and F1, stage 2 with damping 1 and F2.
template <class S>
inline void lp2PlusStep(S* g, ValueOf<S> u, ValueOf<S> q, ValueOf<S> F1, ValueOf<S> F2) {
    S& a = g[0];
    a.hp = u - a.lp - q * a.bp;
    a.bp = a.bp + F1 * a.hp;
    a.lp = clampTo(a.lp + F1 * a.bp, 1.0);
    S& b = g[1];
    const ValueOf<S> v = widen(narrow(a.lp));
    b.hp = v - b.lp - b.bp;
    b.bp = b.bp + F2 * b.hp;
    b.lp = b.lp + F2 * b.bp;
}

// "LP2+" output: the mean of the stage-2 low-pass after three steps.
template <class X, class D>
inline X lp2PlusMean(X first, X second, D third, double scale) {
    return narrow((widen(first + second) + third) * scale);
}

constexpr double LP2PlusScale = 0.3333333134651184;    // 0.3333333 in single
constexpr double LP2PlusFMScale = 0.3330000042915344;  // 0.333 in single
constexpr double QuarterPi = 1.570796326794897;
constexpr double SixthPi = 0.523598775598299;
constexpr double MinFMCoefficient = 9.999999747378752e-05;  // 1e-4 in single

// The "LP2+" coefficients of a coefficient x: stage 1 lower at low cutoffs,
// stage 2 at a sixth of pi.
inline double lp2PlusF1(double x) { return FilterSV3_c::sinA(x * QuarterPi * (1.0 - 0.6666666 * (1.0 - x))); }
inline double lp2PlusF2(double x) { return FilterSV3_c::sinA(x * SixthPi); }

// One output sample of types 1 to 9 on the stage pair g (one lane or two):
// input x (float), coefficients k.
template <int T, class S, class X, class K>
inline X sampleStep(S* g, X x, const K& k) {
    if constexpr (T == FilterSV3_c::TypeLP2Plus) {
        const ValueOf<S> u = widen(x);
        lp2PlusStep(g, u, k.q, k.F1, k.F2);
        const X first = narrow(g[1].lp);
        lp2PlusStep(g, u, k.q, k.F1, k.F2);
        const X second = narrow(g[1].lp);
        lp2PlusStep(g, u, k.q, k.F1, k.F2);
        return lp2PlusMean(first, second, g[1].lp, LP2PlusScale);
    } else {
        if constexpr (Svf<T>::scaled)
            x *= InputScale;
        filterStep<T>(g, widen(x), k.F, k.q, k.s);
        return narrow(outValue<T>(g) * Svf<T>::outScale);
    }
}

// Two lanes of coefficients: both from one voice (the channels of a stereo
// voice) or one from each of two voices.
template <class K>
inline CoefficientPair pairOf(const K& a, const K& b) {
    return {Double2{a.F, b.F}, Double2{a.q, b.q}, Double2{a.s, b.s}, Double2{a.F1, b.F1}, Double2{a.F2, b.F2}};
}

inline StagePair pairOf(const Stage& a, const Stage& b) {
    return {Double2{a.lp, b.lp}, Double2{a.hp, b.hp}, Double2{a.bp, b.bp}};
}

inline Stage lane(const StagePair& p, int i) { return {p.lp[i], p.hp[i], p.bp[i]}; }

// The FM coefficient: the smoothed modulator bends f by up to 1.819 cubed.
inline double fmCoefficient(float smoothed, float f) {
    const double g = static_cast<double>(smoothed) * 0.819 + 1.0;
    return std::clamp(g * g * g * static_cast<double>(f), MinFMCoefficient, 1.0);
}

} // namespace
