// The sample player's whole pitch steps for processors with AVX2. A step's
// eight positions sit in two vectors of four doubles; the frames'
// neighbouring samples are permuted out of eight or sixteen floats loaded
// from the step's first sample on (a step that reaches further, above about
// twice the base rate, fetches them one by one). This is the fast form of
// the frame formula: positions from the step rather than added frame by
// frame, the interpolation and the gain in floats, each a fused
// multiply-add; it stays within -110 dBFS of the formula (the SSE2 loop
// follows the formula exactly).

#include "dsp/SamQDSteps.h"
#include "dsp/WideLanes.h"

#if QDV_WIDE_LANES

#include <immintrin.h>

#include <cstdint>
#include <utility>

// The interpolation takes fused multiply-adds, which WideLanes::supported
// asks for alongside AVX2; nothing contracts on its own (-ffp-contract=off).
#if defined(__clang__)
#define QDV_SAMQD_WIDE_BEGIN _Pragma("clang attribute push(__attribute__((target(\"avx2,fma\"))), apply_to = function)")
#define QDV_SAMQD_WIDE_END _Pragma("clang attribute pop")
#else
#define QDV_SAMQD_WIDE_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2,fma\")")
#define QDV_SAMQD_WIDE_END _Pragma("GCC pop_options")
#endif

QDV_SAMQD_WIDE_BEGIN

namespace {

constexpr int StepFrames = SamQD_c::PitchStepFrames;
static_assert(StepFrames == 8, "a step fills one vector of eight floats");
// Floats of the window a step's samples are picked from.
constexpr int WindowFloats = 16;
// How far ahead of a step's first sample the loop asks for the samples it
// reads soon: a kit's voices read more streams at once than the
// processor's own prefetching follows, and the hint made at the end of the
// block before has often been pushed out of the nearer caches by the other
// stages' work. 1 KiB: 32 steps at the base rate.
constexpr int PrefetchAheadFloats = 256;

// How a step's frames fetch their two neighbouring samples, by how far the
// last frame's sample lies past the first frame's.
enum class Reach {
    Near,  // up to 7 samples: one load for each neighbour, one permutation
    Mid,   // up to 14: two loads of eight samples, permuted and blended
    Far,   // beyond: fetched one by one (a gather)
};

// A step: its frames' sample indices and interpolation fractions, worked out
// a step ahead of the reading so that the conversions' latency is spent
// while the step before is read.
//
// The step's first position splits into its whole part (the first frame's
// sample) and its fraction; each frame's position past that sample is the
// fraction plus j steps, in doubles (so long layers keep their fraction to
// far below a sample's resolution). Their whole parts index the samples
// from the first frame's on and their fractions go on in floats. The next
// step's first position is the first plus eight steps.
struct Step {
    __m256 fraction;  // frames 0..7
    __m256i below;    // every frame's sample, counted from the first frame's
    double last;      // the last frame's position
    double next;      // the position after the last frame
    int first;        // the first frame's whole part
    Reach reach;

    // x: the first frame's position. after, when given, receives the
    // positions of frames 1..8 (for the fade).
    Step(double x, double step, double* after) {
        first = _mm_cvttsd_si32(_mm_set_sd(x));
        const double from = x - static_cast<double>(first);
        const __m256d start = _mm256_set1_pd(from);
        const __m256d stepped = _mm256_set1_pd(step);
        const __m256d p0 = _mm256_add_pd(start, _mm256_mul_pd(_mm256_set_pd(3.0, 2.0, 1.0, 0.0), stepped));
        const __m256d p1 = _mm256_add_pd(start, _mm256_mul_pd(_mm256_set_pd(7.0, 6.0, 5.0, 4.0), stepped));
        const double reach7 = from + 7.0 * step;
        last = x + 7.0 * step;
        next = x + 8.0 * step;
        if (after != nullptr) {
            const __m256d at = _mm256_set1_pd(x);
            const __m256d a0 = _mm256_add_pd(at, _mm256_mul_pd(_mm256_set_pd(3.0, 2.0, 1.0, 0.0), stepped));
            const __m256d a1 = _mm256_add_pd(at, _mm256_mul_pd(_mm256_set_pd(7.0, 6.0, 5.0, 4.0), stepped));
            _mm256_storeu_pd(after, _mm256_add_pd(a0, stepped));
            _mm256_storeu_pd(after + 4, _mm256_add_pd(a1, stepped));
        }
        const __m128i k0 = _mm256_cvttpd_epi32(p0);
        const __m128i k1 = _mm256_cvttpd_epi32(p1);
        const __m128 t0 = _mm256_cvtpd_ps(_mm256_sub_pd(p0, _mm256_cvtepi32_pd(k0)));
        const __m128 t1 = _mm256_cvtpd_ps(_mm256_sub_pd(p1, _mm256_cvtepi32_pd(k1)));
        fraction = _mm256_set_m128(t1, t0);
        below = _mm256_set_m128i(k1, k0);
        // The last frame's sample lies reach7's whole part past the first
        // frame's. A step that is not a number (never played) fails both
        // tests.
        reach = reach7 < StepFrames ? Reach::Near : reach7 < WindowFloats - 1 ? Reach::Mid : Reach::Far;
    }
};

// Asks for the samples PrefetchAheadFloats past data[first]. The address is
// formed as a number: it may lie past the channel's end, and the hint never
// faults.
inline void prefetchAhead(const float* data, int first) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(data + first) + PrefetchAheadFloats * sizeof(float);
    _mm_prefetch(reinterpret_cast<const char*>(at), _MM_HINT_T0);
}

// window[at[j]] for every lane, at[j] in 0..15.
inline __m256 pick(__m256 low, __m256 high, __m256i at) {
    const __m256 fromLow = _mm256_permutevar8x32_ps(low, at);
    const __m256 fromHigh = _mm256_permutevar8x32_ps(high, at);
    // Bit 3 of the index, moved to the sign, chooses the upper half.
    return _mm256_blendv_ps(fromLow, fromHigh, _mm256_castsi256_ps(_mm256_slli_epi32(at, 28)));
}

// One channel of a step, added to the output. The samples are read from
// the step's first sample on, at most 8 floats past the last frame's (Near:
// first + 8 <= last + 8; Mid: first + 15 <= last + 7); the sample memory
// keeps at least 16 spare zeroed floats behind every channel.
template <Reach R>
inline void addChannel(const float* data, const Step& step, __m256 gain, float* out) {
    const float* const from = data + step.first;
    __m256 a;
    __m256 b;
    if constexpr (R == Reach::Near) {
        a = _mm256_permutevar8x32_ps(_mm256_loadu_ps(from), step.below);
        b = _mm256_permutevar8x32_ps(_mm256_loadu_ps(from + 1), step.below);
    } else if constexpr (R == Reach::Mid) {
        const __m256 low = _mm256_loadu_ps(from);
        const __m256 high = _mm256_loadu_ps(from + 8);
        a = pick(low, high, step.below);
        b = pick(low, high, _mm256_add_epi32(step.below, _mm256_set1_epi32(1)));
    } else {
        a = _mm256_i32gather_ps(from, step.below, 4);
        b = _mm256_i32gather_ps(from + 1, step.below, 4);
    }
    const __m256 sample = _mm256_fmadd_ps(_mm256_sub_ps(b, a), step.fraction, a);
    _mm256_storeu_ps(out, _mm256_fmadd_ps(sample, gain, _mm256_loadu_ps(out)));
}

// The samples a layer reads and where it adds them.
struct Channels {
    const float* dataL;
    const float* dataR;
    float* outL;
    float* outR;
};

template <Reach R, bool Stereo>
inline void addChannels(const Channels& c, const Step& step, __m256 gain, int frame) {
    addChannel<R>(c.dataL, step, gain, c.outL + frame);
    if constexpr (Stereo)
        addChannel<R>(c.dataR, step, gain, c.outR + frame);
}

template <bool Stereo>
inline void addStep(const Channels& c, const Step& step, __m256 gain, int frame) {
    if (step.reach == Reach::Near) [[likely]]
        addChannels<Reach::Near, Stereo>(c, step, gain, frame);
    else if (step.reach == Reach::Mid)
        addChannels<Reach::Mid, Stereo>(c, step, gain, frame);
    else
        addChannels<Reach::Far, Stereo>(c, step, gain, frame);
}

} // namespace

// As playSse2: the next step is worked out before this step's frames are
// read, so that the two overlap.
template <bool Stereo, bool Fade>
int SamQDSteps::playWide(Run_t& run) {
    // In registers: the output stores could otherwise alias the run.
    const Channels channels{run.dataL, run.dataR, run.outL, run.outR};
    const double* const steps = run.steps;
    const int count = run.count;
    const double endPosition = run.endPosition;
    const float layerGain = run.layerGain;
    float level = run.level;
    float factor = run.factor;
    double position = run.position;
    int s = 0;
    // The positions after each frame of the current and the following
    // step, for the fade.
    double afterFrames[2][StepFrames];
    double* after = Fade ? afterFrames[0] : nullptr;
    double* afterFollowing = Fade ? afterFrames[1] : nullptr;
    Step current(position, steps[0], after);
    while (current.last < endPosition) {
        const Step following(current.next, steps[s + 1], afterFollowing);
        __m256 gain;
        if constexpr (Fade) {
            float g[StepFrames];
            fadeGains(after, run, level, factor, g);
            gain = _mm256_loadu_ps(g);
        } else {
            gain = _mm256_set1_ps(layerGain);
        }
        prefetchAhead(channels.dataL, current.first);
        if constexpr (Stereo)
            prefetchAhead(channels.dataR, current.first);
        addStep<Stereo>(channels, current, gain, s * StepFrames);
        position = current.next;
        if (++s == count)
            break;
        current = following;
        std::swap(after, afterFollowing);
    }
    run.position = position;
    run.level = level;
    run.factor = factor;
    return s;
}

// The frames at the file's rate: a step's frames read their sample and the
// next one straight from the step's first sample on; the interpolation and
// the gain as playWide works them out with the fraction 0 its steps give
// there (0 - 0), so each frame is playWide's to the bit.
template <bool Stereo, bool Fade>
int SamQDSteps::copyWide(Run_t& run) {
    const float* const dataL = run.dataL;
    const float* const dataR = run.dataR;
    float* const outL = run.outL;
    float* const outR = run.outR;
    const int count = run.count;
    const double endPosition = run.endPosition;
    const float layerGain = run.layerGain;
    float level = run.level;
    float factor = run.factor;
    int first = static_cast<int>(run.position);
    const __m256 fraction = _mm256_setzero_ps();
    auto addChannel = [fraction](const float* data, __m256 gain, float* out) {
        const __m256 a = _mm256_loadu_ps(data);
        const __m256 sample = _mm256_fmadd_ps(_mm256_sub_ps(_mm256_loadu_ps(data + 1), a), fraction, a);
        _mm256_storeu_ps(out, _mm256_fmadd_ps(sample, gain, _mm256_loadu_ps(out)));
    };
    int s = 0;
    // A step plays while its last frame lies below the end.
    for (; s < count && static_cast<double>(first) + (StepFrames - 1) < endPosition; ++s, first += StepFrames) {
        __m256 gain;
        if constexpr (Fade) {
            double after[StepFrames];
            for (int j = 0; j < StepFrames; ++j)
                after[j] = static_cast<double>(first + j + 1);
            float g[StepFrames];
            fadeGains(after, run, level, factor, g);
            gain = _mm256_loadu_ps(g);
        } else {
            gain = _mm256_set1_ps(layerGain);
        }
        prefetchAhead(dataL, first);
        addChannel(dataL + first, gain, outL + s * StepFrames);
        if constexpr (Stereo) {
            prefetchAhead(dataR, first);
            addChannel(dataR + first, gain, outR + s * StepFrames);
        }
    }
    run.position = first;
    run.level = level;
    run.factor = factor;
    return s;
}

template int SamQDSteps::copyWide<true, true>(Run_t&);
template int SamQDSteps::copyWide<true, false>(Run_t&);
template int SamQDSteps::copyWide<false, true>(Run_t&);
template int SamQDSteps::copyWide<false, false>(Run_t&);

// The clamp as std::clamp gives it (NaN passes as itself: maxpd and minpd
// give their second operand unless the first compares greater, or less),
// then the cubic and its fourth power in the order pitchStep takes them.
int SamQDSteps::stepsWide(const float* stream, int count, double base, double* steps) {
    const __m256d based = _mm256_set1_pd(base);
    const __m256d one = _mm256_set1_pd(1.0);
    const __m128 low = _mm_set1_ps(-1.0f);
    const __m128 high = _mm_set1_ps(1.0f);
    int s = 0;
    for (; s + 4 <= count; s += 4) {
        const __m128 m = _mm_loadu_ps(stream + s);
        const __m256d x = _mm256_cvtps_pd(_mm_min_ps(high, _mm_max_ps(low, m)));
        const __m256d a = _mm256_mul_pd(_mm256_set1_pd(SamQD_c::PitchCubic1), x);
        const __m256d b = _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(SamQD_c::PitchCubic2), x), x);
        const __m256d c =
            _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(SamQD_c::PitchCubic3), x), x), x);
        const __m256d f = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(one, a), b), c);
        const __m256d f4 = _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(f, f), f), f);
        _mm256_storeu_pd(steps + s, _mm256_mul_pd(f4, based));
    }
    return s;
}

template int SamQDSteps::playWide<true, true>(Run_t&);
template int SamQDSteps::playWide<true, false>(Run_t&);
template int SamQDSteps::playWide<false, true>(Run_t&);
template int SamQDSteps::playWide<false, false>(Run_t&);

QDV_SAMQD_WIDE_END

#endif
