// The sample loops of the voice multimode filter, one per type and path.
// Every loop runs one state-variable recurrence in double precision: one
// stage for the 12 dB types, two cascaded stages for the 24 dB types and
// "LP2+". The FM loops run two filter steps per sample, "LP2+" three.

#include "dsp/FilterSV3_c.h"

#include <algorithm>

namespace {

using Stage = FilterSV3_c::Stage;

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
template <int T>
inline double stageOneOut(const Stage& s) {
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
template <int T>
inline double outValue(const Stage* g) {
    return stageOneOut<T>(Svf<T>::twoStage ? g[1] : g[0]);
}

// One filter step of types 1 to 8 on the stage pair g[0], g[1]: input u,
// coefficient F, stage-1 damping q, high-pass scaling s.
template <int T>
inline void filterStep(Stage* g, double u, double F, double q, double s) {
    Stage& a = g[0];
    double hp = u - a.lp - q * a.bp;
    if constexpr (Svf<T>::highPass)
        hp *= s;
    a.hp = hp;
    a.bp = a.bp + F * hp;
    a.lp = std::clamp(a.lp + F * a.bp, -Svf<T>::lp1Limit, Svf<T>::lp1Limit);
    if constexpr (Svf<T>::twoStage) {
        Stage& b = g[1];
        const double v = static_cast<float>(stageOneOut<T>(a));
        b.hp = v - b.lp - b.bp;
        b.bp = b.bp + F * b.hp;
        b.lp = b.lp + F * b.bp;
        if constexpr (Svf<T>::clampLp2)
            b.lp = std::clamp(b.lp, -1.0, 1.0);
    }
}

// One filter step of "LP2+": stage 1 with its own damping (which may be
// negative) and F1, stage 2 with damping 1 and F2.
inline void lp2PlusStep(Stage* g, double u, double q, double F1, double F2) {
    Stage& a = g[0];
    a.hp = u - a.lp - q * a.bp;
    a.bp = a.bp + F1 * a.hp;
    a.lp = std::clamp(a.lp + F1 * a.bp, -1.0, 1.0);
    Stage& b = g[1];
    const double v = static_cast<float>(a.lp);
    b.hp = v - b.lp - b.bp;
    b.bp = b.bp + F2 * b.hp;
    b.lp = b.lp + F2 * b.bp;
}

// "LP2+" output: the mean of the stage-2 low-pass after three steps.
inline float lp2PlusMean(float first, float second, double third, double scale) {
    return static_cast<float>((static_cast<double>(first + second) + third) * scale);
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

// The FM coefficient: the smoothed modulator bends f by up to 1.819 cubed.
inline double fmCoefficient(float smoothed, float f) {
    const double g = static_cast<double>(smoothed) * 0.819 + 1.0;
    return std::clamp(g * g * g * static_cast<double>(f), MinFMCoefficient, 1.0);
}

} // namespace

// ---------------------------------------------------------------------------
// Control step and per-sample steps

void FilterSV3_c::controlStep() {
    const float r = std::clamp(*cursors[1]++ * 0.9f, 0.0f, 0.9f);
    q = 1.0f - (2.0f - r) * r;
    gainStep = (*cursors[2]++ - gain) * 0.125f;
    f = f * 0.8f + cutoffCoefficient(*cursors[0]++) * srFactor;
}

template <int T>
void FilterSV3_c::prepareCoefficients(Coefficients& k) {
    if constexpr (T == TypeLP2Plus) {
        // Damping reaches below zero at the top of the resonance range.
        q = static_cast<float>(1.0 - 1.03 * (1.0 - static_cast<double>(q)));
        k.q = q;
        k.F1 = lp2PlusF1(f);
        k.F2 = lp2PlusF2(f);
    } else {
        k.F = (2.0f - f) * f;
        k.q = q;
        if constexpr (Svf<T>::highPass)
            k.s = static_cast<float>(1.0 - 0.5 * k.F);
    }
}

template <int T>
float FilterSV3_c::sampleStep(Stage* g, float x, const Coefficients& k) {
    if constexpr (T == TypeLP2Plus) {
        const double u = x;
        lp2PlusStep(g, u, k.q, k.F1, k.F2);
        const float first = static_cast<float>(g[1].lp);
        lp2PlusStep(g, u, k.q, k.F1, k.F2);
        const float second = static_cast<float>(g[1].lp);
        lp2PlusStep(g, u, k.q, k.F1, k.F2);
        return lp2PlusMean(first, second, g[1].lp, LP2PlusScale);
    } else {
        if constexpr (Svf<T>::scaled)
            x *= InputScale;
        filterStep<T>(g, x, k.F, k.q, k.s);
        return static_cast<float>(outValue<T>(g) * Svf<T>::outScale);
    }
}

// ---------------------------------------------------------------------------
// Kernel bodies. A buffer that refuses its read or write position skips the
// block.

template <int T>
void FilterSV3_c::kernelMono(int n) {
    float* in = nullptr;
    float* out = nullptr;
    if (inBuf == nullptr || outBuf1 == nullptr || !inBuf->wantReadMono(&in, false) ||
        !outBuf1->wantWriteMono(&out, false) || n <= 0)
        return;
    Coefficients k;
    // The gain and the stage memories live in registers through the loop:
    // the output stores could otherwise alias them.
    float g = gain;
    float step = 0.0f;
    Stage s[2] = {state[0], state[1]};
    for (int i = 0; i < n; ++i) {
        if ((i & 7) == 0) {
            gain = g;
            controlStep();
            step = gainStep;
            prepareCoefficients<T>(k);
        }
        g += step;
        const float y = sampleStep<T>(s, in[i], k);
        out[i] += g * y;
    }
    state[0] = s[0];
    state[1] = s[1];
    gain = g;
}

template <int T>
void FilterSV3_c::kernelStereo(int n) {
    float* inL = nullptr;
    float* inR = nullptr;
    float* outL = nullptr;
    float* outR = nullptr;
    if (inBuf == nullptr || outBuf1 == nullptr || !inBuf->wantReadStereo(&inL, &inR) ||
        !outBuf1->wantWriteStereo(&outL, &outR, true) || n <= 0)
        return;
    Coefficients k;
    const float p = pan;
    const double leftPan = 2.0 - static_cast<double>(p);
    float g = gain;
    float step = 0.0f;
    // The stage memories live in registers through the loop (see above).
    Stage sL[2] = {state[0], state[1]};
    Stage sR[2] = {state[2], state[3]};
    for (int i = 0; i < n; ++i) {
        if ((i & 7) == 0) {
            gain = g;
            controlStep();
            step = gainStep;
            prepareCoefficients<T>(k);
        }
        g += step;
        const float yL = sampleStep<T>(sL, inL[i], k);
        const float yR = sampleStep<T>(sR, inR[i], k);
        outL[i] = static_cast<float>(static_cast<double>(outL[i]) + static_cast<double>(g * yL) * leftPan);
        outR[i] = yR * g * p + outR[i];
    }
    state[0] = sL[0];
    state[1] = sL[1];
    state[2] = sR[0];
    state[3] = sR[1];
    gain = g;
}

template <int T>
void FilterSV3_c::kernelFM(int n) {
    float* in = nullptr;
    float* mod = nullptr;
    float* out = nullptr;
    if (inBuf == nullptr || inAlt == nullptr || outBuf1 == nullptr || !inBuf->wantReadMono(&in, false) ||
        !inAlt->wantReadMono(&mod, false) || !outBuf1->wantWriteMono(&out, false) || n <= 0)
        return;
    Coefficients k;
    float g = gain;
    float step = 0.0f;
    float sm = smoothedMod;
    float fc = f;
    double damping = q;
    for (int i = 0; i < n; ++i) {
        if ((i & 7) == 0) {
            gain = g;
            controlStep();
            if constexpr (T == TypeLP2Plus)
                q = static_cast<float>(1.0 - 1.03 * (1.0 - static_cast<double>(q)));
            step = gainStep;
            fc = f;
            damping = q;
        }
        g += step;
        const float m = mod[i];
        float y;
        if constexpr (T == TypeLP2Plus) {
            const double u = in[i];
            float lp2[2];
            for (int j = 0; j < 3; ++j) {
                sm = m * 0.18f + sm * 0.82f;
                const double c = fmCoefficient(sm, fc);
                lp2PlusStep(&state[0], u, damping, lp2PlusF1(c), lp2PlusF2(c));
                if (j < 2)
                    lp2[j] = static_cast<float>(state[1].lp);
            }
            y = lp2PlusMean(lp2[0], lp2[1], state[1].lp, LP2PlusFMScale);
        } else {
            float x = in[i];
            if constexpr (Svf<T>::scaled)
                x *= InputScale;
            // First filter step; the high-pass scaling it forms serves both.
            sm = m * 0.25f + sm * 0.75f;
            double c = fmCoefficient(sm, fc);
            double F = (2.0 - c) * c * 0.5;
            if constexpr (Svf<T>::highPass)
                k.s = static_cast<float>(1.0 - 0.5 * F);
            filterStep<T>(&state[0], x, F, damping, k.s);
            const Stage& last = Svf<T>::twoStage ? state[1] : state[0];
            const float yA = static_cast<float>(outValue<T>(&state[0]));
            // Second filter step.
            sm = m * 0.25f + sm * 0.75f;
            c = fmCoefficient(sm, fc);
            F = (2.0 - c) * c * 0.5;
            filterStep<T>(&state[0], x, F, damping, k.s);
            if constexpr (Svf<T>::bandReject)
                y = static_cast<float>(((static_cast<double>(yA) + last.hp) + last.lp) * Svf<T>::fmScale);
            else
                y = static_cast<float>((static_cast<double>(yA) + outValue<T>(&state[0])) * Svf<T>::fmScale);
        }
        out[i] += g * y;
    }
    gain = g;
    smoothedMod = sm;
}

template <int T>
void FilterSV3_c::kernelUnmodulated(int n) {
    float* in = nullptr;
    float* out = nullptr;
    if (inBuf == nullptr || outBuf1 == nullptr || !inBuf->wantReadMono(&in, false) ||
        !outBuf1->wantWriteMono(&out, false) || n <= 0)
        return;
    Coefficients k;
    k.F = cutoffNorm;
    k.q = q;
    k.s = static_cast<float>(1.0 - 0.5 * static_cast<double>(cutoffNorm));
    const float g = gain;
    for (int i = 0; i < n; ++i)
        out[i] += g * sampleStep<T>(&state[0], in[i], k);
}

// ---------------------------------------------------------------------------
// The named kernels

#define QDV_SVF_KERNELS(Name, T)                                                                          \
    void FilterSV3_c::render##Name(int n) { kernelMono<T>(n); }                                            \
    void FilterSV3_c::render##Name##S(int n) { kernelStereo<T>(n); }                                       \
    void FilterSV3_c::render##Name##FM(int n) { kernelFM<T>(n); }                                          \
    void FilterSV3_c::render##Name##NXM(int n) { kernelUnmodulated<T>(n); }

QDV_SVF_KERNELS(LP12, TypeLP12)
QDV_SVF_KERNELS(LP24, TypeLP24)
QDV_SVF_KERNELS(HP12, TypeHP12)
QDV_SVF_KERNELS(HP24, TypeHP24)
QDV_SVF_KERNELS(BP12, TypeBP12)
QDV_SVF_KERNELS(BP24, TypeBP24)
QDV_SVF_KERNELS(N12, TypeBR12)
QDV_SVF_KERNELS(N24, TypeBR24)
#undef QDV_SVF_KERNELS

void FilterSV3_c::renderLP24v(int n) { kernelMono<TypeLP2Plus>(n); }
// Stereo "LP2+" runs the mono recurrence on each channel.
void FilterSV3_c::renderLP24vS(int n) { kernelStereo<TypeLP2Plus>(n); }
void FilterSV3_c::renderLP24vFM(int n) { kernelFM<TypeLP2Plus>(n); }

// Indexed by type; a type without a kernel on a path renders nothing there.
const FilterSV3_c::Kernel FilterSV3_c::MonoKernels[TypeCount] = {
    nullptr,
    &FilterSV3_c::renderLP12,
    &FilterSV3_c::renderLP24,
    &FilterSV3_c::renderHP12,
    &FilterSV3_c::renderHP24,
    &FilterSV3_c::renderBP12,
    &FilterSV3_c::renderBP24,
    &FilterSV3_c::renderN12,
    &FilterSV3_c::renderN24,
    &FilterSV3_c::renderLP24v,
};

const FilterSV3_c::Kernel FilterSV3_c::StereoKernels[TypeCount] = {
    nullptr,
    &FilterSV3_c::renderLP12S,
    &FilterSV3_c::renderLP24S,
    &FilterSV3_c::renderHP12S,
    &FilterSV3_c::renderHP24S,
    &FilterSV3_c::renderBP12S,
    &FilterSV3_c::renderBP24S,
    &FilterSV3_c::renderN12S,
    &FilterSV3_c::renderN24S,
    &FilterSV3_c::renderLP24vS,
};

const FilterSV3_c::Kernel FilterSV3_c::FMKernels[TypeCount] = {
    nullptr,
    &FilterSV3_c::renderLP12FM,
    &FilterSV3_c::renderLP24FM,
    &FilterSV3_c::renderHP12FM,
    &FilterSV3_c::renderHP24FM,
    &FilterSV3_c::renderBP12FM,
    &FilterSV3_c::renderBP24FM,
    &FilterSV3_c::renderN12FM,
    &FilterSV3_c::renderN24FM,
    &FilterSV3_c::renderLP24vFM,
};

const FilterSV3_c::Kernel FilterSV3_c::UnmodulatedKernels[TypeCount] = {
    nullptr,
    &FilterSV3_c::renderLP12NXM,
    &FilterSV3_c::renderLP24NXM,
    &FilterSV3_c::renderHP12NXM,
    &FilterSV3_c::renderHP24NXM,
    &FilterSV3_c::renderBP12NXM,
    &FilterSV3_c::renderBP24NXM,
    &FilterSV3_c::renderN12NXM,
    &FilterSV3_c::renderN24NXM,
    nullptr,
};
