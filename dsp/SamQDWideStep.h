#pragma once
// The sample player's AVX2 step: a step's eight positions, its frames'
// sample indices and fractions, and the interpolation of one channel from
// eight or sixteen floats loaded from the step's first sample on (a step
// that reaches further is gathered). Internal linkage, included only where
// a file compiles its functions for AVX2 and fused multiply-adds
// (SamQDWide.cpp, VoicePassWide.cpp), so that each gets copies of its own.
// The includer brings in <immintrin.h>, <cstdint> and dsp/SamQD_c.h before
// its AVX2 region, as WideLanes.h asks.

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

    // A step whose frames' fractions and sample indices the caller worked
    // out as the constructor below does; it leaves last, next and reach
    // unset, for a caller that knows them itself.
    Step(__m256 fractions, __m256i indices, int firstSample)
        : fraction(fractions), below(indices), last(0.0), next(0.0), first(firstSample), reach(Reach::Near) {}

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

// One channel of a step, interpolated. The samples are read from the
// step's first sample on, at most 8 floats past the last frame's (Near:
// first + 8 <= last + 8; Mid: first + 15 <= last + 7); the sample memory
// keeps at least 16 spare zeroed floats behind every channel.
template <Reach R>
inline __m256 interpolate(const float* data, const Step& step) {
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
    return _mm256_fmadd_ps(_mm256_sub_ps(b, a), step.fraction, a);
}

// One channel of a step, added to the output.
template <Reach R>
inline void addChannel(const float* data, const Step& step, __m256 gain, float* out) {
    _mm256_storeu_ps(out, _mm256_fmadd_ps(interpolate<R>(data, step), gain, _mm256_loadu_ps(out)));
}

// A frame at a whole position k copied: the formula's sample at the
// fraction 0, data[k] + (data[k + 1] - data[k]) x 0, as the step forms it.
inline __m256 copyFrames(const float* from) {
    const __m256 a = _mm256_loadu_ps(from);
    return _mm256_fmadd_ps(_mm256_sub_ps(_mm256_loadu_ps(from + 1), a), _mm256_setzero_ps(), a);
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

