// The sample player's whole pitch steps for processors with AVX2. A step's
// eight positions sit in two vectors of four doubles; the frames'
// neighbouring samples are permuted out of eight or sixteen floats loaded
// from the step's first sample on (a step that reaches further, above about
// twice the base rate, fetches them one by one). This is the fast form of
// the frame formula: positions from the step rather than added frame by
// frame, the interpolation in floats; it stays within -110 dBFS of the
// formula (the SSE2 loop follows the formula exactly).

#include "dsp/SamQDSteps.h"
#include "dsp/WideLanes.h"

#if QDV_WIDE_LANES

#include <immintrin.h>

#include <cstdint>
#include <utility>

QDV_WIDE_LANES_BEGIN

namespace {

constexpr int StepFrames = SamQD_c::PitchStepFrames;
static_assert(StepFrames == 8, "a step fills one vector of eight floats");
// Floats of the window a step's samples are picked from.
constexpr int WindowFloats = 16;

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
// Each frame's position is the step's first position plus j steps, in
// doubles (so long layers keep their fraction to far below a sample's
// resolution); the whole parts index the samples and the fractions go on in
// floats. The next step's first position is the first plus eight steps.
struct Step {
    __m256 fraction;  // frames 0..7
    __m256i index;    // every frame's whole part
    double last;      // the last frame's position
    double next;      // the position after the last frame
    int first;        // the first frame's whole part
    Reach reach;

    // x: the first frame's position. after, when given, receives the
    // positions of frames 1..8 (for the fade).
    Step(double x, double step, double* after) {
        const __m256d from = _mm256_set1_pd(x);
        const __m256d stepped = _mm256_set1_pd(step);
        const __m256d p0 = _mm256_add_pd(from, _mm256_mul_pd(_mm256_set_pd(3.0, 2.0, 1.0, 0.0), stepped));
        const __m256d p1 = _mm256_add_pd(from, _mm256_mul_pd(_mm256_set_pd(7.0, 6.0, 5.0, 4.0), stepped));
        last = x + 7.0 * step;
        next = x + 8.0 * step;
        if (after != nullptr) {
            _mm256_storeu_pd(after, _mm256_add_pd(p0, stepped));
            _mm256_storeu_pd(after + 4, _mm256_add_pd(p1, stepped));
        }
        const __m128i k0 = _mm256_cvttpd_epi32(p0);
        const __m128i k1 = _mm256_cvttpd_epi32(p1);
        const __m128 t0 = _mm256_cvtpd_ps(_mm256_sub_pd(p0, _mm256_cvtepi32_pd(k0)));
        const __m128 t1 = _mm256_cvtpd_ps(_mm256_sub_pd(p1, _mm256_cvtepi32_pd(k1)));
        fraction = _mm256_set_m128(t1, t0);
        index = _mm256_set_m128i(k1, k0);
        // From the scalar positions, which are known before the vectors. A
        // step that is not a number (never played) gives the integer
        // indefinite value here, hence the wide difference.
        first = _mm_cvttsd_si32(_mm_set_sd(x));
        const int64_t span = static_cast<int64_t>(_mm_cvttsd_si32(_mm_set_sd(last))) - first;
        reach = span < StepFrames ? Reach::Near : span < WindowFloats - 1 ? Reach::Mid : Reach::Far;
    }
};

// window[at[j]] for every lane, at[j] in 0..15.
inline __m256 pick(__m256 low, __m256 high, __m256i at) {
    const __m256 fromLow = _mm256_permutevar8x32_ps(low, at);
    const __m256 fromHigh = _mm256_permutevar8x32_ps(high, at);
    // Bit 3 of the index, moved to the sign, chooses the upper half.
    return _mm256_blendv_ps(fromLow, fromHigh, _mm256_castsi256_ps(_mm256_slli_epi32(at, 28)));
}

// below + (above - below) * t per frame, in floats.
inline __m256 interpolate(__m256 below, __m256 above, const Step& step) {
    return _mm256_add_ps(below, _mm256_mul_ps(_mm256_sub_ps(above, below), step.fraction));
}

// One channel of a step. The samples are read from the step's first sample
// on, at most 8 floats past the last frame's (Near: first + 8 <= last + 8;
// Mid: first + 15 <= last + 7); the sample memory keeps at least 16 spare
// zeroed floats behind every channel.
template <Reach R>
inline void addChannel(const float* data, const Step& step, __m256i below, __m256 gain, float* out) {
    const int first = step.first;
    __m256 a;
    __m256 b;
    if constexpr (R == Reach::Near) {
        a = _mm256_permutevar8x32_ps(_mm256_loadu_ps(data + first), below);
        b = _mm256_permutevar8x32_ps(_mm256_loadu_ps(data + first + 1), below);
    } else if constexpr (R == Reach::Mid) {
        const __m256 low = _mm256_loadu_ps(data + first);
        const __m256 high = _mm256_loadu_ps(data + first + 8);
        a = pick(low, high, below);
        b = pick(low, high, _mm256_add_epi32(below, _mm256_set1_epi32(1)));
    } else {
        a = _mm256_i32gather_ps(data, step.index, 4);
        b = _mm256_i32gather_ps(data + 1, step.index, 4);
    }
    const __m256 s = interpolate(a, b, step);
    _mm256_storeu_ps(out, _mm256_add_ps(_mm256_loadu_ps(out), _mm256_mul_ps(s, gain)));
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
    const __m256i below = _mm256_sub_epi32(step.index, _mm256_set1_epi32(step.first));
    addChannel<R>(c.dataL, step, below, gain, c.outL + frame);
    if constexpr (Stereo)
        addChannel<R>(c.dataR, step, below, gain, c.outR + frame);
}

template <bool Stereo>
inline void addStep(const Channels& c, const Step& step, __m256 gain, int frame) {
    switch (step.reach) {
    case Reach::Near:
        addChannels<Reach::Near, Stereo>(c, step, gain, frame);
        break;
    case Reach::Mid:
        addChannels<Reach::Mid, Stereo>(c, step, gain, frame);
        break;
    case Reach::Far:
        addChannels<Reach::Far, Stereo>(c, step, gain, frame);
        break;
    }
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

template int SamQDSteps::playWide<true, true>(Run_t&);
template int SamQDSteps::playWide<true, false>(Run_t&);
template int SamQDSteps::playWide<false, true>(Run_t&);
template int SamQDSteps::playWide<false, false>(Run_t&);

QDV_WIDE_LANES_END

#endif
