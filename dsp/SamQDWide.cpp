// The sample player's whole pitch steps for processors with AVX2. A step's
// eight positions sit in two vectors of four doubles; the frames'
// neighbouring samples are permuted out of eight or sixteen floats loaded
// from the step's first sample on (a step that reaches further, above about
// twice the base rate, fetches them one by one). Every lane performs the
// frame formula's operations in its order: the interpolation in doubles,
// the gain and the add in floats, no fused multiply-add.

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
// Each frame's position is the one before plus the step, rounded, as the
// frame formula adds them one after another. Within a binade every such add
// moves the position by the same rounded step r = (y + step) - y, y any
// position of that binade, unless the step falls exactly between two
// neighbours of the grid. So r is taken from an earlier position (off the
// chain from step to step, which is then one add long), the positions are
// taken as x + j r side by side, and they are kept only when every one of
// them equals the one before plus the step, as the serial adds give it.
// Where any differs (a binade boundary, a tie, a step that is not a number)
// they are added one after another.
struct Step {
    __m256d fraction0;  // frames 0..3
    __m256d fraction1;  // frames 4..7
    __m256i index;      // every frame's whole part
    double last;        // the last frame's position
    double next;        // the position after the last frame
    int first;          // the first frame's whole part
    Reach reach;

    // x: the first frame's position; earlier: a position before it, likely
    // of its binade. after, when given, receives the positions of frames
    // 1..8 (for the fade).
    Step(double x, double step, double earlier, double* after) {
        const double r = (earlier + step) - earlier;
        const __m256d from = _mm256_set1_pd(x);
        const __m256d rounded = _mm256_set1_pd(r);
        __m256d p0 = _mm256_add_pd(from, _mm256_mul_pd(_mm256_set_pd(3.0, 2.0, 1.0, 0.0), rounded));
        __m256d p1 = _mm256_add_pd(from, _mm256_mul_pd(_mm256_set_pd(7.0, 6.0, 5.0, 4.0), rounded));
        __m256d a0 = _mm256_add_pd(from, _mm256_mul_pd(_mm256_set_pd(4.0, 3.0, 2.0, 1.0), rounded));
        __m256d a1 = _mm256_add_pd(from, _mm256_mul_pd(_mm256_set_pd(8.0, 7.0, 6.0, 5.0), rounded));
        last = x + 7.0 * r;
        next = x + 8.0 * r;
        const __m256d stepped = _mm256_set1_pd(step);
        const __m256d same = _mm256_and_pd(_mm256_cmp_pd(_mm256_add_pd(p0, stepped), a0, _CMP_EQ_OQ),
                                           _mm256_cmp_pd(_mm256_add_pd(p1, stepped), a1, _CMP_EQ_OQ));
        // Lane 0 holds x + 0 r, which is x itself: positions are never -0.
        if (_mm256_movemask_pd(same) != 0xF) {
            double at[StepFrames + 1];
            double y = x;
            for (double& v : at) {
                v = y;
                y += step;
            }
            p0 = _mm256_loadu_pd(at);
            p1 = _mm256_loadu_pd(at + 4);
            a0 = _mm256_loadu_pd(at + 1);
            a1 = _mm256_loadu_pd(at + 5);
            last = at[StepFrames - 1];
            next = at[StepFrames];
        }
        if (after != nullptr) {
            _mm256_storeu_pd(after, a0);
            _mm256_storeu_pd(after + 4, a1);
        }
        const __m128i k0 = _mm256_cvttpd_epi32(p0);
        const __m128i k1 = _mm256_cvttpd_epi32(p1);
        fraction0 = _mm256_sub_pd(p0, _mm256_cvtepi32_pd(k0));
        fraction1 = _mm256_sub_pd(p1, _mm256_cvtepi32_pd(k1));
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

// below * (1 - t) + above * t per frame in doubles, rounded to floats.
inline __m256d interpolateFour(__m128 below, __m128 above, __m256d t) {
    const __m256d u = _mm256_sub_pd(_mm256_set1_pd(1.0), t);
    return _mm256_add_pd(_mm256_mul_pd(_mm256_cvtps_pd(below), u), _mm256_mul_pd(_mm256_cvtps_pd(above), t));
}
inline __m256 interpolate(__m256 below, __m256 above, const Step& step) {
    const __m256d s0 =
        interpolateFour(_mm256_castps256_ps128(below), _mm256_castps256_ps128(above), step.fraction0);
    const __m256d s1 =
        interpolateFour(_mm256_extractf128_ps(below, 1), _mm256_extractf128_ps(above, 1), step.fraction1);
    return _mm256_set_m128(_mm256_cvtpd_ps(s1), _mm256_cvtpd_ps(s0));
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
    double earlier = position;
    Step current(position, steps[0], earlier, after);
    while (current.last < endPosition) {
        const Step following(current.next, steps[s + 1], earlier, afterFollowing);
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
        earlier = position;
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
