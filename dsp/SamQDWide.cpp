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

#include "dsp/SamQDWideStep.h"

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
    auto addChannel = [](const float* data, __m256 gain, float* out) {
        _mm256_storeu_ps(out, _mm256_fmadd_ps(copyFrames(data), gain, _mm256_loadu_ps(out)));
    };
    int s = 0;
    // A step plays while its last frame lies below the end.
    for (; s < count && static_cast<double>(first) + (StepFrames - 1) < endPosition; ++s, first += StepFrames) {
        __m256 gain;
        if constexpr (Fade) {
            float g[StepFrames];
            fileRateFadeGains(first, run, level, factor, g);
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
