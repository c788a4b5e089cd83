// The sample loops of the voice multimode filter, one per type and path.
// Every loop runs one state-variable recurrence in double precision: one
// stage for the 12 dB types, two cascaded stages for the 24 dB types and
// "LP2+". The FM loops run two filter steps per sample, "LP2+" three.
// The grouped loops run the same steps for several voices side by side:
// both channels of a stereo voice, or two mono voices, in the two lanes of
// a double vector (FilterSV3Wide.cpp holds the AVX2 loops). The steps
// themselves are in FilterSV3Steps.h.

#include "dsp/FilterSV3Steps.h"

#include <algorithm>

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

// ---------------------------------------------------------------------------
// Kernel bodies. A buffer that refuses its read or write position skips the
// block.

namespace {

// Frames per control step.
constexpr int ControlFrames = 8;

// Frame i of the mono loop: gain g, stage memories s.
template <int T, class K>
[[gnu::always_inline]] inline void monoFrame(Stage* s, const float* in, float* out, int i, float g, const K& k) {
    const float y = sampleStep<T>(s, in[i], k);
    out[i] += g * y;
}

// Frame i of the stereo loop: gain g, pan p and leftPan 2 - p, stage
// memories sL and sR.
template <int T, class K>
[[gnu::always_inline]] inline void stereoFrame(Stage* sL, Stage* sR, float* const (&in)[2],
                                               float* const (&out)[2], int i, float g, float p, double leftPan,
                                               const K& k) {
    const float yL = sampleStep<T>(sL, in[0][i], k);
    const float yR = sampleStep<T>(sR, in[1][i], k);
    out[0][i] = static_cast<float>(static_cast<double>(out[0][i]) + static_cast<double>(g * yL) * leftPan);
    out[1][i] = yR * g * p + out[1][i];
}

} // namespace

template <int T>
void FilterSV3_c::kernelMono(int n) {
    Channels c{};
    if (!acquireMono(c, n))
        return;
    if (n <= ControlFrames)
        pieceMono<T>(c, n);
    else if (!renderWideAlone(c, n, false))
        loopMono<T>(c, n);
}

template <int T>
void FilterSV3_c::loopMono(const Channels& c, int n) {
    const float* in = c.in[0];
    float* out = c.out[0];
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
        monoFrame<T>(s, in, out, i, g, k);
    }
    state[0] = s[0];
    state[1] = s[1];
    gain = g;
}

namespace {
// Whether type T's steps read and write stage 2: a piece of a one-stage
// type leaves it where it stands and so need not carry it.
template <int T>
constexpr bool usesStageTwo = Svf<T>::twoStage || T == FilterSV3_c::TypeLP2Plus;
} // namespace

template <int T>
void FilterSV3_c::pieceMono(const Channels& c, int n) {
    // The piece's one control step before anything is held in registers.
    controlStep();
    Coefficients k;
    prepareCoefficients<T>(k);
    const float step = gainStep;
    const float* in = c.in[0];
    float* out = c.out[0];
    float g = gain;
    Stage s[2];
    s[0] = state[0];
    if constexpr (usesStageTwo<T>)
        s[1] = state[1];
    for (int i = 0; i < n; ++i) {
        g += step;
        monoFrame<T>(s, in, out, i, g, k);
    }
    state[0] = s[0];
    if constexpr (usesStageTwo<T>)
        state[1] = s[1];
    gain = g;
}

template <int T>
void FilterSV3_c::kernelStereo(int n) {
    Channels c{};
    if (!acquireStereo(c, n))
        return;
    if (n <= ControlFrames)
        pieceStereo<T>(c, n);
    else if (!renderWideAlone(c, n, true))
        loopStereo<T>(c, n);
}

template <int T>
void FilterSV3_c::loopStereo(const Channels& c, int n) {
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
        stereoFrame<T>(sL, sR, c.in, c.out, i, g, p, leftPan, k);
    }
    state[0] = sL[0];
    state[1] = sL[1];
    state[2] = sR[0];
    state[3] = sR[1];
    gain = g;
}

template <int T>
void FilterSV3_c::pieceStereo(const Channels& c, int n) {
    // The piece's one control step before anything is held in registers.
    controlStep();
    Coefficients k;
    prepareCoefficients<T>(k);
    const float step = gainStep;
    const float p = pan;
    const double leftPan = 2.0 - static_cast<double>(p);
    float g = gain;
    Stage sL[2];
    Stage sR[2];
    sL[0] = state[0];
    sR[0] = state[2];
    if constexpr (usesStageTwo<T>) {
        sL[1] = state[1];
        sR[1] = state[3];
    }
    for (int i = 0; i < n; ++i) {
        g += step;
        stereoFrame<T>(sL, sR, c.in, c.out, i, g, p, leftPan, k);
    }
    state[0] = sL[0];
    state[2] = sR[0];
    if constexpr (usesStageTwo<T>) {
        state[1] = sL[1];
        state[3] = sR[1];
    }
    gain = g;
}

// The piece's loop in line: the call is all there is besides it.
template <int T, bool Stereo>
[[gnu::flatten]] void FilterSV3_c::pieceKernel(FilterSV3_c& filter, const Channels& c, int n) {
    if constexpr (Stereo)
        filter.pieceStereo<T>(c, n);
    else
        filter.pieceMono<T>(c, n);
}

// ---------------------------------------------------------------------------
// Grouped kernels. One voice's recurrence is a chain of dependent double
// operations; its latency, not the arithmetic, sets the time per sample.
// These loops advance up to four voices per frame, each exactly as its
// single loop does (the same steps, the control step every 8 frames on its
// own streams), so that their independent chains overlap. Two voices share
// the lanes of each vector: on the stereo path one vector per channel, on
// the mono path one vector.

// Out of line on purpose: inlined, the voices' scalar coefficient
// arithmetic sits side by side and the compiler (GCC 12) merges it into
// vector code that loses the rounding of the high-pass scaling to single
// precision. Once per 8 frames, the call costs next to nothing.
template <int T>
[[gnu::noinline]] float FilterSV3_c::groupControlStep(float g, Coefficients& k) {
    gain = g;
    controlStep();
    prepareCoefficients<T>(k);
    return gainStep;
}

// The AVX2 grouped loops (FilterSV3Wide.cpp) call the control step from
// another file.
template float FilterSV3_c::groupControlStep<FilterSV3_c::TypeLP12>(float, Coefficients&);
template float FilterSV3_c::groupControlStep<FilterSV3_c::TypeLP24>(float, Coefficients&);
template float FilterSV3_c::groupControlStep<FilterSV3_c::TypeHP12>(float, Coefficients&);
template float FilterSV3_c::groupControlStep<FilterSV3_c::TypeHP24>(float, Coefficients&);
template float FilterSV3_c::groupControlStep<FilterSV3_c::TypeBP12>(float, Coefficients&);
template float FilterSV3_c::groupControlStep<FilterSV3_c::TypeBP24>(float, Coefficients&);
template float FilterSV3_c::groupControlStep<FilterSV3_c::TypeBR12>(float, Coefficients&);
template float FilterSV3_c::groupControlStep<FilterSV3_c::TypeBR24>(float, Coefficients&);
template float FilterSV3_c::groupControlStep<FilterSV3_c::TypeLP2Plus>(float, Coefficients&);

// Voices a and b in lanes 0 and 1. A pair of one voice repeats it in lane 1
// and drops that lane's results.
template <int T, bool Stereo>
struct FilterSV3_c::VoicePair {
    static constexpr int Channels = Stereo ? 2 : 1;

    FilterSV3_c* a;
    FilterSV3_c* b;
    bool two;
    // Channel c's input and output of each lane.
    const float* in[Channels][2];
    float* out[Channels][2];
    Float2 g;
    Float2 step = {0.0f, 0.0f};
    Float2 p;
    Double2 leftPan;
    CoefficientPair k;
    // Stages 1 and 2 of each channel.
    StagePair s[Channels][2];

    VoicePair(const GroupEntry* run, int count) : a(run[0].filter), b(run[count > 1 ? 1 : 0].filter), two(count > 1) {
        const GroupEntry& ea = run[0];
        const GroupEntry& eb = run[two ? 1 : 0];
        for (int c = 0; c < Channels; ++c) {
            in[c][0] = ea.channels.in[c];
            in[c][1] = eb.channels.in[c];
            out[c][0] = ea.channels.out[c];
            out[c][1] = eb.channels.out[c];
            for (int j = 0; j < 2; ++j)
                s[c][j] = pairOf(a->state[2 * c + j], b->state[2 * c + j]);
        }
        g = Float2{a->gain, b->gain};
        p = Float2{a->pan, b->pan};
        leftPan = Double2{2.0 - static_cast<double>(a->pan), 2.0 - static_cast<double>(b->pan)};
    }

    // The coefficients are locals: the pair's own memory must not be seen
    // by the out-of-line step, so that it can live in registers.
    void controlStep() {
        Coefficients ka;
        const float stepA = a->template groupControlStep<T>(g[0], ka);
        if (two) {
            Coefficients kb;
            step = Float2{stepA, b->template groupControlStep<T>(g[1], kb)};
            k = pairOf(ka, kb);
        } else {
            step = Float2{stepA, stepA};
            k = pairOf(ka, ka);
        }
    }

    // Frame i: the single loop's steps for both lanes.
    void frame(int i) {
        g += step;
        if constexpr (Stereo) {
            const Float2 yL = sampleStep<T>(s[0], Float2{in[0][0][i], in[0][1][i]}, k);
            const Float2 yR = sampleStep<T>(s[1], Float2{in[1][0][i], in[1][1][i]}, k);
            const Float2 left = narrow(widen(Float2{out[0][0][i], out[0][1][i]}) + widen(g * yL) * leftPan);
            out[0][0][i] = left[0];
            if (two)
                out[0][1][i] = left[1];
            const Float2 right = yR * g * p + Float2{out[1][0][i], out[1][1][i]};
            out[1][0][i] = right[0];
            if (two)
                out[1][1][i] = right[1];
        } else {
            const Float2 y = sampleStep<T>(s[0], Float2{in[0][0][i], in[0][1][i]}, k);
            const Float2 sum = Float2{out[0][0][i], out[0][1][i]} + g * y;
            out[0][0][i] = sum[0];
            if (two)
                out[0][1][i] = sum[1];
        }
    }

    void store() {
        for (int c = 0; c < Channels; ++c) {
            for (int j = 0; j < 2; ++j) {
                a->state[2 * c + j] = lane(s[c][j], 0);
                if (two)
                    b->state[2 * c + j] = lane(s[c][j], 1);
            }
        }
        a->gain = g[0];
        if (two)
            b->gain = g[1];
    }
};

template <int T, bool Stereo>
void FilterSV3_c::groupKernel(const GroupEntry* run, int length, int n) {
    using Pair = VoicePair<T, Stereo>;
    if (length == 1) {
        // One voice alone: its own loop, the two channels of a stereo voice
        // side by side, does less than a pair with a lane to spare.
        if constexpr (Stereo)
            run[0].filter->loopStereo<T>(run[0].channels, n);
        else
            run[0].filter->loopMono<T>(run[0].channels, n);
    } else if (length <= 2) {
        Pair first(run, length);
        for (int i = 0; i < n; ++i) {
            if ((i & 7) == 0)
                first.controlStep();
            first.frame(i);
        }
        first.store();
    } else {
        Pair first(run, 2);
        Pair second(run + 2, length - 2);
        for (int i = 0; i < n; ++i) {
            if ((i & 7) == 0) {
                first.controlStep();
                second.controlStep();
            }
            first.frame(i);
            second.frame(i);
        }
        first.store();
        second.store();
    }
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
    // The keyboard scaling can raise the normalised cutoff past 1, where the
    // recurrence is unstable: it is held at the largest coefficient the
    // stream path reaches.
    Coefficients k;
    k.F = std::min(cutoffNorm, maxStageCoefficient());
    k.q = q;
    k.s = static_cast<float>(1.0 - 0.5 * k.F);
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

#define QDV_SVF_GROUP_ROW(Stereo)                                                                         \
    {                                                                                                     \
        nullptr, &FilterSV3_c::groupKernel<FilterSV3_c::TypeLP12, Stereo>,                                \
            &FilterSV3_c::groupKernel<FilterSV3_c::TypeLP24, Stereo>,                                     \
            &FilterSV3_c::groupKernel<FilterSV3_c::TypeHP12, Stereo>,                                     \
            &FilterSV3_c::groupKernel<FilterSV3_c::TypeHP24, Stereo>,                                     \
            &FilterSV3_c::groupKernel<FilterSV3_c::TypeBP12, Stereo>,                                     \
            &FilterSV3_c::groupKernel<FilterSV3_c::TypeBP24, Stereo>,                                     \
            &FilterSV3_c::groupKernel<FilterSV3_c::TypeBR12, Stereo>,                                     \
            &FilterSV3_c::groupKernel<FilterSV3_c::TypeBR24, Stereo>,                                     \
            &FilterSV3_c::groupKernel<FilterSV3_c::TypeLP2Plus, Stereo>,                                  \
    }

// Indexed by path (0 mono, 1 stereo) and type, for the types 1 to 9.
const FilterSV3_c::GroupKernel FilterSV3_c::GroupKernels[2][TypeCount] = {QDV_SVF_GROUP_ROW(false),
                                                                          QDV_SVF_GROUP_ROW(true)};
#undef QDV_SVF_GROUP_ROW

#define QDV_SVF_PIECE_ROW(Stereo)                                                                         \
    {                                                                                                     \
        nullptr, &FilterSV3_c::pieceKernel<FilterSV3_c::TypeLP12, Stereo>,                                \
            &FilterSV3_c::pieceKernel<FilterSV3_c::TypeLP24, Stereo>,                                     \
            &FilterSV3_c::pieceKernel<FilterSV3_c::TypeHP12, Stereo>,                                     \
            &FilterSV3_c::pieceKernel<FilterSV3_c::TypeHP24, Stereo>,                                     \
            &FilterSV3_c::pieceKernel<FilterSV3_c::TypeBP12, Stereo>,                                     \
            &FilterSV3_c::pieceKernel<FilterSV3_c::TypeBP24, Stereo>,                                     \
            &FilterSV3_c::pieceKernel<FilterSV3_c::TypeBR12, Stereo>,                                     \
            &FilterSV3_c::pieceKernel<FilterSV3_c::TypeBR24, Stereo>,                                     \
            &FilterSV3_c::pieceKernel<FilterSV3_c::TypeLP2Plus, Stereo>,                                  \
    }

// Indexed by path (0 mono, 1 stereo) and type, for the types 1 to 9.
const FilterSV3_c::PieceKernel FilterSV3_c::PieceKernels[2][TypeCount] = {QDV_SVF_PIECE_ROW(false),
                                                                          QDV_SVF_PIECE_ROW(true)};
#undef QDV_SVF_PIECE_ROW
