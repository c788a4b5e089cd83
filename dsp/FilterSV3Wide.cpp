// The grouped loops of the voice filter for processors with AVX2: one
// channel of four voices in the four lanes of a double vector. One set of
// lanes takes one or two stereo voices (both channels of each) or up to
// four mono voices; two sets side by side take three or four stereo voices
// (their left and right channels) or five to eight mono voices; four sets
// take five to eight stereo voices.
//
// The control steps, the gains and the "LP2+" steps are the single loop's
// (FilterSV3Steps.h), lane for lane, with the same IEEE operations in the
// same order. The steps of the types 1 to 8 take another form of the same
// recurrence: within a control step the coefficients hold, so each stage's
// new band-pass and low-pass values are sums of its old ones and the input
// with coefficients formed once per control step (see Transitions), and a
// frame's chain of dependent operations is two fused multiply-adds and the
// clamp deep instead of eight operations. Its sums round differently from
// the single loop's steps: the two stay within -110 dBFS of each other.

#include "dsp/FilterSV3_c.h"
#include "dsp/WideLanes.h"

#if QDV_WIDE_LANES

#include <algorithm>
#include <type_traits>

#include <emmintrin.h>
#include <immintrin.h>

// The kernels take fused multiply-adds, which WideLanes::supported asks for
// alongside AVX2; nothing contracts on its own (-ffp-contract=off).
#if defined(__clang__)
#define QDV_SVF_WIDE_BEGIN _Pragma("clang attribute push(__attribute__((target(\"avx2,fma\"))), apply_to = function)")
#define QDV_SVF_WIDE_END _Pragma("clang attribute pop")
#else
#define QDV_SVF_WIDE_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2,fma\")")
#define QDV_SVF_WIDE_END _Pragma("GCC pop_options")
#endif

QDV_SVF_WIDE_BEGIN

#include "dsp/VectorLanes.h"

namespace {

using Double4 = double __attribute__((vector_size(32)));

// The steps below reach these through their unqualified calls.
inline Double4 widen(Float4 x) { return _mm256_cvtps_pd(x); }
inline Float4 narrow(Double4 x) { return __builtin_convertvector(x, Float4); }
// min(limit, max(-limit, x)) takes std::clamp's branch for every x (see the
// two-lane version).
inline Double4 clampTo(Double4 x, double limit) {
    return _mm256_min_pd(_mm256_set1_pd(limit), _mm256_max_pd(_mm256_set1_pd(-limit), x));
}

} // namespace

#include "dsp/FilterSV3Steps.h"

namespace {

// One state-variable stage for four lanes.
struct StageQuad {
    Double4 lp = {};
    Double4 hp = {};
    Double4 bp = {};
};

// One frame of a stage with its coefficients held, for four lanes: from
// the old band-pass and low-pass values and the input u,
//   bp' = a11 bp - b1 lp + b1 u
//   lp' = a21 bp + a22 lp + b2 u   (then the stage's clamp, if any).
// With the stage's step hp = s (u - lp - q bp), bp' = bp + F hp,
// lp' = lp + F bp', and Fs = F s: a11 = 1 - Fs q, b1 = Fs, a21 = F a11,
// a22 = 1 - F Fs, b2 = F Fs. The clamp acts on lp' alone, as in the step,
// and the next frame starts from the clamped value, so the form holds
// where it acts too.
struct Transition {
    Double4 a11;
    Double4 b1;
    Double4 a21;
    Double4 a22;
    Double4 b2;
};

// The transition of a stage with coefficient F, damping q and high-pass
// scaling s.
inline Transition transitionOf(Double4 F, Double4 q, Double4 s) {
    const Double4 Fs = F * s;
    Transition t;
    t.a11 = 1.0 - Fs * q;
    t.b1 = Fs;
    t.a21 = F * t.a11;
    t.a22 = 1.0 - F * Fs;
    t.b2 = F * Fs;
    return t;
}

// The coefficients of four lanes (see FilterSV3_c::Coefficients), and the
// transitions of stages 1 and 2 for the types 1 to 8. Left uninitialised:
// a kernel's table of them is written step by step before it is read, and
// clearing all of it cost more than a short piece's work.
struct CoefficientQuad {
    Double4 F;
    Double4 q;
    Double4 s;
    Double4 F1;
    Double4 F2;
    Transition t1;
    Transition t2;
};

// The transitions of type T from F, q and s.
template <int T>
inline void prepareTransitions(CoefficientQuad& k) {
    const Double4 one = {1.0, 1.0, 1.0, 1.0};
    k.t1 = transitionOf(k.F, k.q, Svf<T>::highPass ? k.s : one);
    if constexpr (Svf<T>::twoStage)
        k.t2 = transitionOf(k.F, one, one);
}

[[gnu::always_inline]] inline Double4 fma(Double4 a, Double4 b, Double4 c) { return _mm256_fmadd_pd(a, b, c); }
// c - a b
[[gnu::always_inline]] inline Double4 fnma(Double4 a, Double4 b, Double4 c) { return _mm256_fnmadd_pd(a, b, c); }

// One frame of stage st on input u by its transition t, the low-pass value
// clamped to limit where Clamp asks. The products of u stand off the
// chain: from lp to lp' lie a fused multiply-add and the clamp, from bp to
// bp' a fused multiply-add, and across from one to the other two.
template <bool Clamp>
[[gnu::always_inline]] inline void advance(StageQuad& st, Double4 u, const Transition& t, double limit) {
    const Double4 lp = st.lp;
    const Double4 bp = st.bp;
    st.bp = fma(t.a11, bp, fnma(t.b1, lp, t.b1 * u));
    const Double4 l = fma(t.a22, lp, fma(t.a21, bp, t.b2 * u));
    if constexpr (Clamp)
        st.lp = clampTo(l, limit);
    else
        st.lp = l;
}

// One filter step of the types 1 to 8 on the stages g[0], g[1], as
// filterStep takes it, by the stages' transitions. The high-pass values
// come from the old state off the chain: where the type's output takes
// them, or where KeepHp asks for them (the last frame before the stages
// are kept).
template <int T, bool KeepHp>
[[gnu::always_inline]] inline void transitionStep(StageQuad* g, Double4 u, const CoefficientQuad& k) {
    constexpr bool needHp = KeepHp || Svf<T>::highPass || Svf<T>::bandReject;
    StageQuad& a = g[0];
    if constexpr (needHp) {
        Double4 hp = u - a.lp - k.q * a.bp;
        if constexpr (Svf<T>::highPass)
            hp *= k.s;
        a.hp = hp;
    }
    advance<true>(a, u, k.t1, Svf<T>::lp1Limit);
    if constexpr (Svf<T>::twoStage) {
        StageQuad& b = g[1];
        const Double4 v = widen(narrow(stageOneOut<T>(a)));
        if constexpr (needHp)
            b.hp = v - b.lp - b.bp;
        advance<Svf<T>::clampLp2>(b, v, k.t2, 1.0);
    }
}

// One output sample of types 1 to 9 on the stages g: the transition form
// for the types 1 to 8, the single loop's steps for "LP2+".
template <int T, bool KeepHp>
[[gnu::always_inline]] inline Float4 wideSampleStep(StageQuad* g, Float4 x, const CoefficientQuad& k) {
    if constexpr (T == FilterSV3_c::TypeLP2Plus) {
        return sampleStep<T>(g, x, k);
    } else {
        if constexpr (Svf<T>::scaled)
            x *= InputScale;
        transitionStep<T, KeepHp>(g, widen(x), k);
        return narrow(outValue<T>(g) * Svf<T>::outScale);
    }
}

constexpr int Lanes = 4;

// Frames of one pass of the kernel: a multiple of 8, so that the control
// steps keep their place in the block.
constexpr int PieceFrames = 256;
constexpr int PieceSteps = PieceFrames / 8;

// What the lanes of a set hold, and so which output formula they take: the
// channel of four mono voices, the left or the right channel of four stereo
// voices, or the left and right channels of two stereo voices (lanes 0 and
// 1 the first voice's, 2 and 3 the second's).
enum Layout { MonoLanes, LeftLanes, RightLanes, PairLanes };


} // namespace

// The control steps and gain glides of voices run[0..count-1] for a piece
// of the block: one voice per lane (count <= 4), or with Pair each voice in
// two neighbouring lanes (count <= 2), as the pair layout holds its
// channels; lanes past the voices follow the first one. A voice's control steps and gain glide depend on its streams
// only, never on its samples, so they run first, for the whole piece, in the
// single loop's order; the sample loops then read their results, and the
// recurrences are free of the control steps' own latency.
template <int T, bool Pair>
struct FilterSV3_c::WideControls {
    FilterSV3_c* voice[Lanes] = {};
    int count;
    // The voice of lane l, and the lane whose results a voice keeps.
    int laneVoice(int l) const {
        const int v = Pair ? l / 2 : l;
        return v < count ? v : 0;
    }
    static int laneOf(int v) { return Pair ? 2 * v : v; }
    Float4 g = {};
    Float4 step = {};
    // Each control step's coefficients and each frame's gain. A step whose
    // coefficients equal the step's before it takes that step's entry (see
    // laneControlStep): coefficients[j] is the entry of step j.
    CoefficientQuad k[PieceSteps];
    const CoefficientQuad* coefficients[PieceSteps];
    Float4 gains[PieceFrames];

    WideControls(const GroupEntry* run, int voices) : count(voices) {
        for (int l = 0; l < Lanes; ++l) {
            voice[l] = run[laneVoice(l)].filter;
            g[l] = voice[l]->gain;
        }
    }

    // The control steps and gains of frames from..to-1 (from a multiple of
    // 8).
    void prepare(int from, int to) {
        // The glide in registers: the stores into gains could otherwise
        // alias it.
        Float4 gi = g;
        Float4 di = step;
        const int steps = (to - from + 7) >> 3;
        // The gains of control step j's frames.
        const auto glide = [&](int j) {
            const int end = std::min(to - from, 8 * j + 8);
            if (end == 8 * j + 8) {
                Float4* to8 = gains + 8 * j;
                // A gain at rest: its step adds nothing in any lane (a zero
                // step, or one too small to move it), so each of the step's
                // eight additions gives the gain it started from. Taken at
                // once, the step's gains wait on no chain of additions.
                if (sameBits(gi + di, gi)) {
#pragma GCC unroll 8
                    for (int i = 0; i < 8; ++i)
                        to8[i] = gi;
                    return;
                }
#pragma GCC unroll 8
                for (int i = 0; i < 8; ++i) {
                    gi += di;
                    to8[i] = gi;
                }
                return;
            }
            for (int i = 8 * j; i < end; ++i) {
                gi += di;
                gains[i] = gi;
            }
        };
        if constexpr (T == TypeLP2Plus) {
            for (int j = 0; j < steps; ++j) {
                CoefficientQuad& q = k[j];
                Coefficients c[Lanes];
                float gainSteps[Lanes] = {};
                for (int v = 0; v < count; ++v)
                    gainSteps[v] = voice[laneOf(v)]->template groupControlStep<T>(gi[laneOf(v)], c[v]);
                for (int l = 0; l < Lanes; ++l) {
                    const int v = laneVoice(l);
                    di[l] = gainSteps[v];
                    q.q[l] = c[v].q;
                    q.F1[l] = c[v].F1;
                    q.F2[l] = c[v].F2;
                }
                coefficients[j] = &q;
                glide(j);
            }
        } else {
            if (!lanesLoaded)
                readLanes();
            // The cursors in locals: the stores into the tables could
            // otherwise alias them.
            const float* at[3][Lanes];
            std::copy(&cursor[0][0], &cursor[0][0] + 3 * Lanes, &at[0][0]);
            Float4 f = laneF;
            Float4 d = laneQ;
            // The entries of an earlier piece are overwritten in this one.
            held = nullptr;
            int j = 0;
            // Four control steps at a time: each lane's next four values of
            // a stream in one load, turned into four steps of the four
            // lanes.
            for (; j + 4 <= steps; j += 4) {
                Float4 streams[3][Lanes];
                for (int s = 0; s < 3; ++s) {
                    for (int l = 0; l < Lanes; ++l) {
                        streams[s][l] = loadLanes<Float4>(at[s][l]);
                        at[s][l] += 4;
                    }
                    transpose(streams[s]);
                }
#pragma GCC unroll 4
                for (int m = 0; m < 4; ++m) {
                    di = laneControlStep(gi, j + m, streams[0][m], streams[1][m], streams[2][m], f, d);
                    glide(j + m);
                }
            }
            for (; j < steps; ++j) {
                Float4 cutoff, resonance, target;
                for (int l = 0; l < Lanes; ++l) {
                    cutoff[l] = *at[0][l]++;
                    resonance[l] = *at[1][l]++;
                    target[l] = *at[2][l]++;
                }
                di = laneControlStep(gi, j, cutoff, resonance, target, f, d);
                glide(j);
            }
            std::copy(&at[0][0], &at[0][0] + 3 * Lanes, &cursor[0][0]);
            laneF = f;
            laneQ = d;
            keepLaneControls(di);
        }
        g = gi;
        step = di;
    }

    // The control steps of the four lanes at once, for the types 1 to 8:
    // each lane performs the single loop's controlStep and
    // prepareCoefficients, operation for operation (the clamps as
    // std::clamp takes them for every number), on the lane's own cursors;
    // lanes past the voices repeat the first one. From the lanes' cutoff,
    // resonance and gain target values, with the lanes' coefficient and
    // damping in f and d; sets the entry of step j and gives the gain
    // steps. The coefficients are functions of the clamped cutoff value and
    // of f and d alone: a clamped cutoff that has not moved in any lane
    // takes the coefficient map's last values, and a step whose f and d
    // equal those of the step before it in this piece takes that step's
    // entry (a cutoff at rest, or clamped at an end of the map, keeps f
    // where it settled).
    [[gnu::always_inline]] Float4 laneControlStep(Float4 gi, int j, Float4 cutoff, Float4 resonance, Float4 target,
                                                  Float4& f, Float4& d) {
        const Float4 zero = {};
        const Float4 one = zero + 1.0f;
        const Float4 r = _mm_min_ps(_mm_max_ps(resonance * 0.9f, zero), zero + 0.9f);
        d = one - (2.0f - r) * r;
        const Float4 gainStep = (target - gi) * 0.125f;
        // cutoffCoefficient: m clamped to 0..1 first gives the same -5 and 5
        // at the ends as the clamp of p.
        const Float4 m = _mm_min_ps(_mm_max_ps(cutoff, zero), one);
        if (!mapped || !sameBits(m, mappedCutoff)) {
            const Double4 p = widen(m * 10.0f - 5.0f);
            const Double4 t =
                p * 0.174502948013078 + (p * p * 0.0157739370387826 + p * p * p * 0.00082312050791077) + 1.0;
            mappedCutoff = m;
            mappedCoefficient = narrow(t * t * t * t * 0.03125);
            mapped = true;
        }
        f = f * 0.8f + mappedCoefficient * laneFactor;
        if (held != nullptr && sameBits(f, heldF) && sameBits(d, heldD)) {
            coefficients[j] = held;
            return gainStep;
        }
        CoefficientQuad& q = k[j];
        q.F = widen((2.0f - f) * f);
        q.q = widen(d);
        if constexpr (Svf<T>::highPass)
            q.s = widen(narrow(1.0 - 0.5 * q.F));
        prepareTransitions<T>(q);
        coefficients[j] = &q;
        held = &q;
        heldF = f;
        heldD = d;
        return gainStep;
    }

    // Whether a and b hold the same bits in every lane.
    static bool sameBits(Float4 a, Float4 b) {
        const __m128i x = _mm_castps_si128(a);
        const __m128i y = _mm_castps_si128(b);
        return _mm_movemask_epi8(_mm_cmpeq_epi32(x, y)) == 0xFFFF;
    }

    // The coefficient map's last clamped cutoff values and coefficients.
    bool mapped = false;
    Float4 mappedCutoff = {};
    Float4 mappedCoefficient = {};
    // The last entry written in this piece, and its f and d.
    const CoefficientQuad* held = nullptr;
    Float4 heldF = {};
    Float4 heldD = {};

    // The lanes' coefficient, damping and sample-rate factor, read once.
    void readLanes() {
        for (int l = 0; l < Lanes; ++l) {
            const FilterSV3_c* f = voice[l];
            laneF[l] = f->f;
            laneQ[l] = f->q;
            laneFactor[l] = f->srFactor;
            for (int s = 0; s < 3; ++s)
                cursor[s][l] = f->cursors[s];
        }
        lanesLoaded = true;
    }

    // What the single loop leaves in each voice after its control steps.
    void keepLaneControls(Float4 steps) {
        for (int v = 0; v < count; ++v) {
            const int l = laneOf(v);
            FilterSV3_c* f = voice[l];
            f->f = laneF[l];
            f->q = laneQ[l];
            f->gainStep = steps[l];
            for (int s = 0; s < 3; ++s)
                f->cursors[s] = cursor[s][l];
        }
    }

    bool lanesLoaded = false;
    Float4 laneF = {};
    Float4 laneQ = {};
    Float4 laneFactor = {};
    const float* cursor[3][Lanes] = {};

    void store() const {
        for (int v = 0; v < count; ++v)
            voice[laneOf(v)]->gain = g[laneOf(v)];
    }
};

// One channel of the voices of a WideControls in the lanes (see Layout);
// lanes past the voices repeat the first one and their results are
// dropped.
template <int T, int L>
struct FilterSV3_c::VoiceQuad {
    using Controls = WideControls<T, L == PairLanes>;
    // Lanes holding a voice's channel.
    int used;
    // Each lane's input and output.
    const float* in[Lanes];
    float* out[Lanes];
    // Each lane's pan factor: 2 - pan for a left channel, pan for a right
    // one.
    Float4 panFactor = {};
    // Stages 1 and 2, between the pieces; the sample loops work on a copy
    // in registers (see Stages), since the output stores could otherwise
    // alias them.
    StageQuad s[2];

    // The stage memories of the sample loops, a local of the kernel whose
    // address nothing else sees.
    struct Stages {
        StageQuad s[2];
        explicit Stages(const VoiceQuad& q) : s{q.s[0], q.s[1]} {}
        void keep(VoiceQuad& q) const {
            q.s[0] = s[0];
            q.s[1] = s[1];
        }
    };

    static constexpr int Channel = L == RightLanes ? 1 : 0;
    // The voice of a lane, and the channel it holds.
    static int voiceOf(int l) { return L == PairLanes ? l / 2 : l; }
    static int channelOf(int l) { return L == PairLanes ? l % 2 : Channel; }

    // voices <= 2 in the pair layout.
    VoiceQuad(const GroupEntry* run, int voices) : used(L == PairLanes ? 2 * voices : voices) {
        for (int l = 0; l < Lanes; ++l) {
            const int v = voiceOf(l);
            const GroupEntry& e = run[v < voices ? v : 0];
            const int c = channelOf(l);
            const FilterSV3_c* f = e.filter;
            in[l] = e.channels.in[c];
            out[l] = e.channels.out[c];
            for (int j = 0; j < 2; ++j) {
                const Stage& st = f->state[2 * c + j];
                s[j].lp[l] = st.lp;
                s[j].hp[l] = st.hp;
                s[j].bp[l] = st.bp;
            }
            panFactor[l] = c == 0 ? static_cast<float>(2.0 - static_cast<double>(f->pan)) : f->pan;
        }
    }

    // What one frame of the four lanes adds to their outputs, on gain gi,
    // coefficients kc and input x: gi y for a mono channel, gi y times its
    // pan factor for a stereo one, rounded after each product. The sum
    // with the output is then the single loop's on the mono path and for
    // a right channel; the single loop forms a left channel's product and
    // sum in double: within a float step of the output.
    // KeepHp: the last frame before the stages are kept (see
    // transitionStep).
    template <bool KeepHp>
    [[gnu::always_inline]] Float4 frame(Stages& st, Float4 gi, const CoefficientQuad& kc, Float4 x) const {
        const Float4 y = wideSampleStep<T, KeepHp>(st.s, x, kc);
        if constexpr (L == MonoLanes)
            return gi * y;
        else
            return y * gi * panFactor;
    }

    // Four frames from frame i on (i - from a multiple of 4). Each lane's
    // four input samples are loaded as one vector and transposed into four
    // frames of the four lanes, and what the frames add transposed back
    // into each lane's four samples; a voice's channels do not overlap, so
    // loading the frames before storing them gives what the single loop
    // gives. KeepHp: these are the last frames before the stages are kept.
    template <bool KeepHp>
    [[gnu::always_inline]] void fourFrames(Stages& st, const Controls& ctl, int i, int from) {
        Float4 x[Lanes];
        for (int l = 0; l < Lanes; ++l)
            x[l] = loadLanes<Float4>(in[l] + i);
        transpose(x);
        const CoefficientQuad& kc = *ctl.coefficients[(i - from) >> 3];
        const Float4* gains = ctl.gains + (i - from);
        Float4 w[Lanes];
        w[0] = frame<false>(st, gains[0], kc, x[0]);
        w[1] = frame<false>(st, gains[1], kc, x[1]);
        w[2] = frame<false>(st, gains[2], kc, x[2]);
        w[3] = frame<KeepHp>(st, gains[3], kc, x[3]);
        transpose(w);
        for (int l = 0; l < used; ++l)
            storeLanes(out[l] + i, loadLanes<Float4>(out[l] + i) + w[l]);
    }

    // Frame i alone, gathered lane by lane.
    [[gnu::always_inline]] void oneFrame(Stages& st, const Controls& ctl, int i, int from) {
        const Float4 x = {in[0][i], in[1][i], in[2][i], in[3][i]};
        const Float4 w = frame<true>(st, ctl.gains[i - from], *ctl.coefficients[(i - from) >> 3], x);
        for (int l = 0; l < used; ++l)
            out[l][i] += w[l];
    }

    void store(const GroupEntry* run) const {
        for (int l = 0; l < used; ++l)
            for (int j = 0; j < 2; ++j)
                run[voiceOf(l)].filter->state[2 * channelOf(l) + j] = Stage{s[j].lp[l], s[j].hp[l], s[j].bp[l]};
    }
};

namespace {

// Sets a and b over the block, piece by piece: the sets' controls prepared
// (once when they share them), then the sample loops, the two sets'
// recurrences side by side. Only a piece's last frame forms the high-pass
// values the stages keep, where the type's output does not need them.
template <class Controls, class QuadA, class QuadB>
[[gnu::always_inline]] inline void runSets(int n, Controls& ca, QuadA& a, Controls& cb, QuadB& b) {
    for (int from = 0; from < n; from += PieceFrames) {
        const int to = std::min(n, from + PieceFrames);
        ca.prepare(from, to);
        if (&cb != &ca)
            cb.prepare(from, to);
        typename QuadA::Stages sa(a);
        typename QuadB::Stages sb(b);
        int i = from;
        for (; i + 8 <= to; i += 4) {
            a.template fourFrames<false>(sa, ca, i, from);
            b.template fourFrames<false>(sb, cb, i, from);
        }
        for (; i + 4 <= to; i += 4) {
            a.template fourFrames<true>(sa, ca, i, from);
            b.template fourFrames<true>(sb, cb, i, from);
        }
        for (; i < to; ++i) {
            a.oneFrame(sa, ca, i, from);
            b.oneFrame(sb, cb, i, from);
        }
        sa.keep(a);
        sb.keep(b);
    }
}

// One set over the block as runSets runs two.
template <class Controls, class Quad>
[[gnu::always_inline]] inline void runSet(int n, Controls& c, Quad& a) {
    for (int from = 0; from < n; from += PieceFrames) {
        const int to = std::min(n, from + PieceFrames);
        c.prepare(from, to);
        typename Quad::Stages sa(a);
        int i = from;
        for (; i + 8 <= to; i += 4)
            a.template fourFrames<false>(sa, c, i, from);
        for (; i + 4 <= to; i += 4)
            a.template fourFrames<true>(sa, c, i, from);
        for (; i < to; ++i)
            a.oneFrame(sa, c, i, from);
        sa.keep(a);
    }
}

// Four sets over the block as runSets runs two: a and b on the controls
// ca, c and d on cc, all four recurrences side by side.
template <class Controls, class QuadA, class QuadB, class QuadC, class QuadD>
[[gnu::always_inline]] inline void runFourSets(int n, Controls& ca, QuadA& a, QuadB& b, Controls& cc, QuadC& c,
                                               QuadD& d) {
    for (int from = 0; from < n; from += PieceFrames) {
        const int to = std::min(n, from + PieceFrames);
        ca.prepare(from, to);
        cc.prepare(from, to);
        typename QuadA::Stages sa(a);
        typename QuadB::Stages sb(b);
        typename QuadC::Stages sc(c);
        typename QuadD::Stages sd(d);
        int i = from;
        for (; i + 8 <= to; i += 4) {
            a.template fourFrames<false>(sa, ca, i, from);
            b.template fourFrames<false>(sb, ca, i, from);
            c.template fourFrames<false>(sc, cc, i, from);
            d.template fourFrames<false>(sd, cc, i, from);
        }
        for (; i + 4 <= to; i += 4) {
            a.template fourFrames<true>(sa, ca, i, from);
            b.template fourFrames<true>(sb, ca, i, from);
            c.template fourFrames<true>(sc, cc, i, from);
            d.template fourFrames<true>(sd, cc, i, from);
        }
        for (; i < to; ++i) {
            a.oneFrame(sa, ca, i, from);
            b.oneFrame(sb, ca, i, from);
            c.oneFrame(sc, cc, i, from);
            d.oneFrame(sd, cc, i, from);
        }
        sa.keep(a);
        sb.keep(b);
        sc.keep(c);
        sd.keep(d);
    }
}

} // namespace

template <int T, bool Stereo>
void FilterSV3_c::wideGroupKernel(const GroupEntry* run, int length, int n) {
    using Controls = WideControls<T, false>;
    // The voices of the run in one set of lanes, in layout L.
    auto oneSet = [&]<int L>() {
        WideControls<T, L == PairLanes> c(run, length);
        VoiceQuad<T, L> a(run, length);
        runSet(n, c, a);
        a.store(run);
        c.store();
    };
    if constexpr (Stereo) {
        if (length > Lanes) {
            // Five to eight voices: the first four's left and right
            // channels in two sets, the others' in two more, four
            // recurrences side by side.
            const GroupEntry* rest = run + Lanes;
            const int others = length - Lanes;
            Controls ca(run, Lanes);
            Controls cc(rest, others);
            VoiceQuad<T, LeftLanes> a(run, Lanes);
            VoiceQuad<T, RightLanes> b(run, Lanes);
            VoiceQuad<T, LeftLanes> c(rest, others);
            VoiceQuad<T, RightLanes> d(rest, others);
            runFourSets(n, ca, a, b, cc, c, d);
            a.store(run);
            b.store(run);
            c.store(rest);
            d.store(rest);
            ca.store();
            cc.store();
            return;
        }
        if (length <= 2) {
            // One or two voices: both channels of each in one set.
            oneSet.template operator()<PairLanes>();
            return;
        }
        // The left channels of the voices in one set, their right channels
        // in the other, both on the same control steps.
        Controls c(run, length);
        VoiceQuad<T, LeftLanes> a(run, length);
        VoiceQuad<T, RightLanes> b(run, length);
        runSets(n, c, a, c, b);
        a.store(run);
        b.store(run);
        c.store();
    } else {
        if (length <= Lanes) {
            // Up to four voices: one set.
            oneSet.template operator()<MonoLanes>();
            return;
        }
        // Four voices in the first set, the others in the second.
        Controls ca(run, Lanes);
        Controls cb(run + Lanes, length - Lanes);
        VoiceQuad<T, MonoLanes> a(run, Lanes);
        VoiceQuad<T, MonoLanes> b(run + Lanes, length - Lanes);
        runSets(n, ca, a, cb, b);
        a.store(run);
        b.store(run + Lanes);
        ca.store();
        cb.store();
    }
}

#define QDV_SVF_WIDE_ROW(Stereo)                                                                          \
    {                                                                                                     \
        nullptr, &FilterSV3_c::wideGroupKernel<FilterSV3_c::TypeLP12, Stereo>,                            \
            &FilterSV3_c::wideGroupKernel<FilterSV3_c::TypeLP24, Stereo>,                                 \
            &FilterSV3_c::wideGroupKernel<FilterSV3_c::TypeHP12, Stereo>,                                 \
            &FilterSV3_c::wideGroupKernel<FilterSV3_c::TypeHP24, Stereo>,                                 \
            &FilterSV3_c::wideGroupKernel<FilterSV3_c::TypeBP12, Stereo>,                                 \
            &FilterSV3_c::wideGroupKernel<FilterSV3_c::TypeBP24, Stereo>,                                 \
            &FilterSV3_c::wideGroupKernel<FilterSV3_c::TypeBR12, Stereo>,                                 \
            &FilterSV3_c::wideGroupKernel<FilterSV3_c::TypeBR24, Stereo>,                                 \
            &FilterSV3_c::wideGroupKernel<FilterSV3_c::TypeLP2Plus, Stereo>,                              \
    }

QDV_SVF_WIDE_END

// Indexed by path (0 mono, 1 stereo) and type, for the types 1 to 9.
const FilterSV3_c::GroupKernel FilterSV3_c::WideGroupKernels[2][TypeCount] = {QDV_SVF_WIDE_ROW(false),
                                                                              QDV_SVF_WIDE_ROW(true)};
#undef QDV_SVF_WIDE_ROW

#endif
