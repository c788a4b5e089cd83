// The channel compressor.

#include "dsp/Compressor_c.h"

#include "Source/Synth/ChunkChain.h"
#include "base/Utilities.h"
#include "dsp/Subnormals.h"
#include "dsp/WideLanes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if QDV_WIDE_LANES
#include <immintrin.h>
#endif

namespace {
// The release brings the envelope down by 100 dB over the release time.
constexpr float ReleaseFloor = 1e-5f;
constexpr float MaxAttack = 0.5f;
// The envelope falls no further on silence: far below any threshold and
// clear of the subnormal range.
constexpr double EnvelopeFloor = 1e-30;
} // namespace

int Compressor_c::getChunkId() { return chunkFourCC('V', 'C', 'P', '0'); }

void Compressor_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[ParaVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[ParaOnOff].createOnOff("S0 On/Off", 1);
    p[ParaRatio].createNum("Ratio", ":1", 4.0f, 100, 1000, 2, 100);
    p[ParaThreshold].createNum("Threshold", "dB", 0.0f, -240, 0, 1, -150);
    p[ParaRelease].createNum("Release", "s", 4.0f, 1, 4000, 3, 500);
    p[ParaAttack].createNum("Attack", "s", 4.0f, 1, 4000, 4, 500);
    p[ParaOutVol].createVolume("Out Vol.", -30, 0, -30, true);
    paraSet->spreadPara();
}

// Attack and release for any positive sample rate (the attack is limited to
// half the distance per sample, which short attacks reach at low rates).
void Compressor_c::timeCoefficients(const Parameter_c* row) {
    if (row == nullptr || sampleRate <= 0.0f)
        return;
    attack = std::min(MaxAttack, so_fdiv(1.0f / sampleRate, row[ParaAttack].getReal()));
    const float exponent = 1.0f / (sampleRate * row[ParaRelease].getReal());
    release = static_cast<float>(std::pow(static_cast<double>(ReleaseFloor), static_cast<double>(exponent)));
}

void Compressor_c::cachePara(CacheReason_t reason, int, int) {
    if (reason == CacheTempo || renderRow == nullptr)
        return;
    ratio = renderRow[ParaRatio].getReal();
    unity = ratio == 1.0;
    thresholdDb = renderRow[ParaThreshold].getReal();
    makeUpDb = (ratio - 1.0) * (-thresholdDb / ratio);
    exponentAbove = 1.0 / ratio - 1.0;
    thresholdLin = std::pow(10.0, thresholdDb / 20.0);
    belowLimit = static_cast<float>(thresholdLin);
    if (static_cast<double>(belowLimit) < thresholdLin)
        belowLimit = std::nextafter(belowLimit, std::numeric_limits<float>::infinity());
    quietBound = static_cast<double>(std::nextafter(belowLimit, 0.0f));
    const float makeUp = static_cast<float>(std::pow(10.0, makeUpDb / 20.0));
    if (paraSet != nullptr)
        timeCoefficients(paraSet->getParaPtr(setIndex));
    outGain = renderRow[ParaOutVol].getGain();
    belowGain = makeUp * outGain;
}

void Compressor_c::prepProc(int set, const Note_c& n, bool flag) {
    VariatorInst_c::prepProc(set, n, flag);
    if (renderRow == nullptr)
        return;
    cachePara(CacheNoteStart, set, -1);
    if (!flag) {
        envelope = StartEnvelope;
        timeCoefficients(getRenderParaPtr(set));
    }
}

// On the curve, level L (dB) above the threshold T comes out at
// (L - T) / ratio + T + make-up, and the make-up is -T (1 - 1 / ratio): the
// gain outGain x 10^((outDb - L) / 20) is outGain x e^(1 / ratio - 1),
// one power where the curve's own steps take a logarithm, a power and a
// division (the same value within a few units in the last place).
double Compressor_c::gainAbove(float e) const {
    return outGain * std::pow(static_cast<double>(e), exponentAbove);
}

float Compressor_c::gainFor(float e) const {
    return thresholdLin > static_cast<double>(e) ? belowGain : static_cast<float>(gainAbove(e));
}

namespace {

// scale x e^power (outGain x e^(1 / ratio - 1)) without a library call,
// in straight-line steps the compiler runs over several values at once.
// ln e: e = 2^k x m
// with m within [sqrt(1/2), sqrt(2)), ln m = 2 atanh(s) for
// s = (m - 1) / (m + 1), |s| < 0.172, by its series to s^13 (the rest is
// below 1e-12 of it). Then exp(z) = 2^j x exp(r) for the nearest whole j to
// z / ln 2, |r| <= ln 2 / 2, by its Taylor series to r^11 (the rest below
// 1e-13). The envelope's floor keeps every value normal and the exponent
// within a few hundred octaves.
[[gnu::always_inline]] inline void powerGains(double power, double scale, const float* env, int n, double* gains) {
    constexpr double Ln2 = 0.69314718055994530942;
    constexpr double InvLn2 = 1.44269504088896340736;
    // The bits of 1.0f and of the float just under sqrt(1/2).
    constexpr uint32_t OneBits = 0x3F800000u;
    constexpr uint32_t RootHalfBits = 0x3F3504F3u;
    constexpr uint32_t MantissaBits = 0x007FFFFFu;
    // Adding 1.5 x 2^52 rounds a double of magnitude below 2^51 to a whole
    // number, which then stands in the low bits of the sum.
    constexpr double Round = 6755399441055744.0;
    for (int i = 0; i < n; ++i) {
        // Shifting the bits by the distance from sqrt(1/2) to 1 carries
        // every mantissa at or above sqrt(2) into the next octave.
        const uint32_t shiftedBits = std::bit_cast<uint32_t>(env[i]) + (OneBits - RootHalfBits);
        const auto k = static_cast<double>(static_cast<int32_t>(shiftedBits >> 23) - 127);
        const auto m =
            static_cast<double>(std::bit_cast<float>((shiftedBits & MantissaBits) + RootHalfBits));
        const double s = (m - 1.0) / (m + 1.0);
        const double s2 = s * s;
        const double series =
            1.0 + s2 * (1.0 / 3 + s2 * (1.0 / 5 + s2 * (1.0 / 7 + s2 * (1.0 / 9 + s2 * (1.0 / 11 + s2 * (1.0 / 13))))));
        const double logE = k * Ln2 + 2.0 * s * series;
        const double z = power * logE;
        const double shifted = z * InvLn2 + Round;
        const double j = shifted - Round;
        const double r = z - j * Ln2;
        const double expR =
            1.0 +
            r * (1.0 +
                 r * (1.0 / 2 +
                      r * (1.0 / 6 +
                           r * (1.0 / 24 +
                                r * (1.0 / 120 +
                                     r * (1.0 / 720 +
                                          r * (1.0 / 5040 +
                                               r * (1.0 / 40320 +
                                                    r * (1.0 / 362880 +
                                                         r * (1.0 / 3628800 + r * (1.0 / 39916800)))))))))));
        const auto twoToJ = std::bit_cast<double>((std::bit_cast<uint64_t>(shifted) - std::bit_cast<uint64_t>(Round) +
                                                   uint64_t{1023})
                                                  << 52);
        gains[i] = scale * (expR * twoToJ);
    }
}

#if QDV_WIDE_LANES
// The same steps four values at a time (the same operations: the same
// gains to the bit).
[[gnu::target("avx2")]] void powerGainsWide(double power, double scale, const float* env, int n, double* gains) {
    powerGains(power, scale, env, n, gains);
}
#endif

} // namespace

void Compressor_c::gainsAbove(const float* env, int n, double* gains) const {
#if QDV_WIDE_LANES
    if (WideLanes::active()) {
        powerGainsWide(exponentAbove, outGain, env, n, gains);
        return;
    }
#endif
    powerGains(exponentAbove, outGain, env, n, gains);
}

// The envelope follower over the n frames from `at` on: per frame a
// release, then for each channel in turn an attack a fraction `attack` of
// the way to its magnitude a where that lies above the envelope w, then the
// floor. An attack step is
// max(w, (1 - attack) w + attack a) (the second is the larger exactly when
// a > w), and the release and both attack steps only grow with the envelope,
// so a frame's whole step is the largest of straight lines in the envelope v
// before it: rel v (no attack), rel k v + attack max(aL, aR) (one),
// rel k^2 v + attack (k aL + aR) (both), k = 1 - attack, and the floor. The
// lines' offsets come from the input alone and are worked out for the chunk
// ahead; what remains serial per frame is a multiply, an add and two maxima,
// with no branch on the signal. A NaN input gives a NaN line, which the
// maxima pass over.
template <int Channels>
double Compressor_c::followChunk(const float* const* in, int at, int n, double e, float* env) const {
    const double rel = release;
    const double att = attack;
    const double keep = 1.0 - att;
    const double once = rel * keep;
    const double twice = once * keep;
    double one[EnvelopeChunk];
    double both[EnvelopeChunk];
    for (int i = 0; i < n; ++i) {
        const double a = std::fabs(in[0][at + i]);
        if constexpr (Channels == 2) {
            const double b = std::fabs(in[1][at + i]);
            one[i] = att * std::max(a, b);
            both[i] = att * (keep * a + b);
        } else {
            one[i] = att * a;
        }
    }
    double v = e;
    for (int i = 0; i < n; ++i) {
        const double released = std::max(v * rel, EnvelopeFloor);
        if constexpr (Channels == 2)
            v = std::max(released, std::max(v * once + one[i], v * twice + both[i]));
        else
            v = std::max(released, v * once + one[i]);
        env[i] = static_cast<float>(v);
    }
    return v;
}

#if QDV_WIDE_LANES
namespace {

// The largest of N values as a balanced tree of maxima: its depth, not N,
// is what a serial step waits for.
template <int N>
[[gnu::target("avx2,fma"), gnu::always_inline]] inline double largestOf(const double* x) {
    if constexpr (N == 1)
        return x[0];
    else
        return std::max(largestOf<N / 2>(x), largestOf<N - N / 2>(x + N / 2));
}

// One step of the follower as the largest of the floor and straight lines
// slope[j] w + offset[j] (the first offset is 0: no attack).
template <int Lines>
[[gnu::target("avx2,fma"), gnu::always_inline]] inline double stepOf(double w, const double* slope,
                                                                      const double* offset) {
    double candidates[Lines + 1];
    candidates[0] = EnvelopeFloor;
    for (int j = 0; j < Lines; ++j)
        candidates[j + 1] = std::fma(slope[j], w, offset[j]);
    return largestOf<Lines + 1>(candidates);
}

// Two steps as one: `second` after `first`, each the largest of its floor
// and lines (offsets in lanes) whose slopes are rel^p k^j, the first line's
// offset 0 (no attack). The result's line m, of slope rel^2p k^m, takes the
// largest offset over the pairs of lines j + l = m
// (slope[l] x first[j] + second[l]: the first line's offsets of 0 leave
// out the product or the sum); its line 0 again has offset 0, and its
// floor is the second step of the first's floor.
template <int Lines>
[[gnu::target("avx2,fma"), gnu::always_inline]] inline void compose(const __m256d* first, __m256d firstFloor,
                                                                     const __m256d* second, __m256d secondFloor,
                                                                     const double* slope, __m256d* out,
                                                                     __m256d& outFloor) {
    __m256d floor = secondFloor;
    // Unrolled whole, so that the lines stay in registers.
#pragma GCC unroll 8
    for (int l = 0; l < Lines; ++l) {
        const __m256d s = _mm256_set1_pd(slope[l]);
#pragma GCC unroll 8
        for (int j = 0; j < Lines; ++j) {
            if (j + l == 0) {
                out[0] = _mm256_setzero_pd();
                continue;
            }
            const __m256d t = j == 0   ? second[l]
                              : l == 0 ? _mm256_mul_pd(s, first[j])
                                       : _mm256_fmadd_pd(s, first[j], second[l]);
            // Line m's first pair is (m, 0), or (Lines - 1, m - Lines + 1).
            out[j + l] = (l == 0 || j == Lines - 1) ? t : _mm256_max_pd(out[j + l], t);
        }
        floor = _mm256_max_pd(floor, l == 0 ? _mm256_mul_pd(s, firstFloor)
                                            : _mm256_fmadd_pd(s, firstFloor, second[l]));
    }
    outFloor = floor;
}

// A frame's magnitude, a NaN counting as silence (as in the plain steps,
// where it never lies above the envelope).
[[gnu::target("avx2,fma"), gnu::always_inline]] inline double magnitudeOf(float x) {
    return std::max(0.0, static_cast<double>(std::fabs(x)));
}

// The follower one frame at a time: a frame's step as the largest of the
// floor and its lines (the lines FourFrameSteps composes).
template <int Channels>
struct FrameSteps {
    static constexpr int FrameLines = Channels + 1;

    double att, keep;
    double frameSlope[FrameLines];

    [[gnu::target("avx2,fma")]] FrameSteps(double rel, double attack) : att(attack), keep(1.0 - attack) {
        frameSlope[0] = rel;
        for (int j = 1; j < FrameLines; ++j)
            frameSlope[j] = frameSlope[j - 1] * keep;
    }

    // Frame i's step from the envelope v before it.
    [[gnu::target("avx2,fma")]] double frameStep(const float* const* in, int i, double v) const {
        const double a = magnitudeOf(in[0][i]);
        double offset[FrameLines];
        offset[0] = 0.0;
        if constexpr (Channels == 2) {
            const double b = magnitudeOf(in[1][i]);
            offset[1] = att * std::max(a, b);
            offset[2] = att * (keep * a + b);
        } else {
            offset[1] = att * a;
        }
        return stepOf<FrameLines>(v, frameSlope, offset);
    }
};

// Frames from..to-1 one at a time, from and into v, their envelope into
// env[0..to-from-1]. Gives a bit per chunk of ChunkFrames frames (counted
// from frame 0) in which the envelope rises above `quietBound`.
template <int Channels, int ChunkFrames>
[[gnu::target("avx2,fma"), gnu::always_inline]] inline uint32_t followFrames(const FrameSteps<Channels>& steps,
                                                                            const float* const* in, int from, int to,
                                                                            double& v, float* env,
                                                                            double quietBound) {
    uint32_t needed = 0;
    for (int i = from; i < to; ++i) {
        v = steps.frameStep(in, i, v);
        env[i - from] = static_cast<float>(v);
        if (!(v <= quietBound))
            needed |= 1u << (i / ChunkFrames);
    }
    return needed;
}

// The follower in steps of four frames. A frame's step is the largest of
// the floor and the lines rel k^j v + offset (j = 0 to Channels), each
// rising with v; so two frames' step is the largest of a floor and the
// lines rel^2 k^m v + offset (m = 0 to 2 Channels), and four frames' step
// likewise of lines rel^4 k^m v (compose above). The offsets of every four
// frames come from the input alone, four groups of four frames side by
// side in the lanes (a block); the serial loop waits per four frames on one
// fused multiply-add and a tree of maxima, while the next block's offsets
// are worked out beside it. The lines' products round apart from the plain
// steps' by parts in 1e16.
//
// Each step is a release or a move part of the way to a frame's magnitude,
// so within four frames the envelope never rises above the larger of its
// start and their magnitudes. Where that bound lies at or under the quiet
// bound for every four frames of a chunk, the envelope stays below the
// threshold throughout the chunk and the frames between are not needed.
// Elsewhere they are worked out from each four frames' start, a block at a
// time.
template <int Channels, int MaxFrames>
struct FourFrameSteps : FrameSteps<Channels> {
    using FrameSteps<Channels>::FrameLines;
    using FrameSteps<Channels>::att;
    using FrameSteps<Channels>::keep;
    using FrameSteps<Channels>::frameSlope;
    static constexpr int PairLines = 2 * FrameLines - 1;
    static constexpr int FourLines = 2 * PairLines - 1;
    static constexpr int BlockFrames = 16;
    static constexpr int MaxGroups = MaxFrames / 4;
    static_assert(MaxFrames % BlockFrames == 0);

    double pairSlope[PairLines], fourSlope[FourLines];
    // Offsets of the attack lines of frame s of group g: [line - 1][s][g].
    alignas(32) double frameOffset[Channels][4][MaxGroups];
    alignas(32) double four[FourLines][MaxGroups];
    alignas(32) double fourFloor[MaxGroups];
    // The largest magnitude of each group, and the envelope before it (the
    // lanes past the last group repeat the envelope after it).
    alignas(32) double peak[MaxGroups];
    alignas(32) double start[MaxGroups + 4];

    [[gnu::target("avx2,fma")]] FourFrameSteps(double rel, double attack) : FrameSteps<Channels>(rel, attack) {
        pairSlope[0] = rel * rel;
        fourSlope[0] = pairSlope[0] * pairSlope[0];
        for (int j = 1; j < PairLines; ++j)
            pairSlope[j] = pairSlope[j - 1] * keep;
        for (int j = 1; j < FourLines; ++j)
            fourSlope[j] = fourSlope[j - 1] * keep;
    }

    // The offsets and peaks of block b, whose sixteen frames start at x[c].
    [[gnu::target("avx2,fma")]] void prepare(const float* const* x, int b) {
        const int g = 4 * b;
        const __m256d zero = _mm256_setzero_pd();
        const __m256d signBit = _mm256_set1_pd(-0.0);
        const __m256d attack = _mm256_set1_pd(att);
        const __m256d envelopeFloor = _mm256_set1_pd(EnvelopeFloor);
        // mag[c][s]: the magnitudes of frame s of the four groups.
        __m256d mag[Channels][4];
        __m256d loudest = zero;
        for (int c = 0; c < Channels; ++c) {
            __m128 r0 = _mm_loadu_ps(x[c]);
            __m128 r1 = _mm_loadu_ps(x[c] + 4);
            __m128 r2 = _mm_loadu_ps(x[c] + 8);
            __m128 r3 = _mm_loadu_ps(x[c] + 12);
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            const __m128 rows[4] = {r0, r1, r2, r3};
            for (int s = 0; s < 4; ++s) {
                mag[c][s] = _mm256_max_pd(_mm256_andnot_pd(signBit, _mm256_cvtps_pd(rows[s])), zero);
                loudest = _mm256_max_pd(loudest, mag[c][s]);
            }
        }
        _mm256_store_pd(&peak[g], loudest);
        __m256d frame[4][FrameLines];
        for (int s = 0; s < 4; ++s) {
            frame[s][0] = zero;
            if constexpr (Channels == 2) {
                frame[s][1] = _mm256_mul_pd(attack, _mm256_max_pd(mag[0][s], mag[1][s]));
                frame[s][2] = _mm256_mul_pd(attack, _mm256_fmadd_pd(_mm256_set1_pd(keep), mag[0][s], mag[1][s]));
            } else {
                frame[s][1] = _mm256_mul_pd(attack, mag[0][s]);
            }
            for (int j = 1; j < FrameLines; ++j)
                _mm256_store_pd(&frameOffset[j - 1][s][g], frame[s][j]);
        }
        __m256d pair[2][PairLines], pairFloor[2];
        for (int h = 0; h < 2; ++h)
            compose<FrameLines>(frame[2 * h], envelopeFloor, frame[2 * h + 1], envelopeFloor, frameSlope, pair[h],
                                pairFloor[h]);
        __m256d whole[FourLines], wholeFloor;
        compose<PairLines>(pair[0], pairFloor[0], pair[1], pairFloor[1], pairSlope, whole, wholeFloor);
        for (int m = 0; m < FourLines; ++m)
            _mm256_store_pd(&four[m][g], whole[m]);
        _mm256_store_pd(&fourFloor[g], wholeFloor);
    }

    // The envelope after group g from the envelope v before it.
    [[gnu::target("avx2,fma"), gnu::always_inline]] double step(int g, double v) const {
        double candidates[FourLines + 1];
        candidates[0] = fourFloor[g];
        for (int m = 0; m < FourLines; ++m)
            candidates[m + 1] = std::fma(fourSlope[m], v, four[m][g]);
        return largestOf<FourLines + 1>(candidates);
    }

    // Whether block b stays at or under the bound.
    [[gnu::target("avx2,fma")]] bool quiet(int b, double bound) const {
        const __m256d highest = _mm256_max_pd(_mm256_load_pd(&start[4 * b]), _mm256_load_pd(&peak[4 * b]));
        return _mm256_movemask_pd(_mm256_cmp_pd(highest, _mm256_set1_pd(bound), _CMP_LE_OQ)) == 0xF;
    }

    // Every frame's envelope of block b (all sixteen frames, whatever lies
    // past the last group).
    [[gnu::target("avx2,fma")]] void between(int b, float* env) const {
        const int g = 4 * b;
        const __m256d envelopeFloor = _mm256_set1_pd(EnvelopeFloor);
        const __m256d slope0 = _mm256_set1_pd(frameSlope[0]);
        __m256d w = _mm256_load_pd(&start[g]);
        __m128 rows[4];
        for (int s = 0; s < 3; ++s) {
            __m256d next = _mm256_max_pd(envelopeFloor, _mm256_mul_pd(slope0, w));
            for (int j = 1; j < FrameLines; ++j)
                next = _mm256_max_pd(next, _mm256_fmadd_pd(_mm256_set1_pd(frameSlope[j]), w,
                                                           _mm256_load_pd(&frameOffset[j - 1][s][g])));
            w = next;
            rows[s] = _mm256_cvtpd_ps(w);
        }
        rows[3] = _mm256_cvtpd_ps(_mm256_loadu_pd(&start[g + 1]));
        _MM_TRANSPOSE4_PS(rows[0], rows[1], rows[2], rows[3]);
        for (int k = 0; k < 4; ++k)
            _mm_storeu_ps(env + 4 * (g + k), rows[k]);
    }

};

// The follower over n frames (at most MaxFrames), from and into e; `env`
// holds MaxFrames frames (a last block writes past n). Returns
// a bit per chunk of ChunkFrames frames: set where `env` holds the chunk's
// envelope, clear where it stays below the threshold throughout (an
// envelope at or under `quietBound` rounds to a float below it).
template <int Channels, int MaxFrames, int ChunkFrames>
[[gnu::target("avx2,fma")]] uint32_t followInFours(double rel, double att, const float* const* in, int n, double& e,
                                                   float* env, double quietBound) {
    using Steps = FourFrameSteps<Channels, MaxFrames>;
    constexpr int BlockFrames = Steps::BlockFrames;
    static_assert(ChunkFrames % BlockFrames == 0 && MaxFrames % ChunkFrames == 0 && MaxFrames / ChunkFrames <= 32);
    if (n < 4) {
        // No four frames (a piece of a note struck within the block): the
        // frames' own steps, without the four frames' lines.
        const FrameSteps<Channels> frames(rel, att);
        return followFrames<Channels, ChunkFrames>(frames, in, 0, n, e, env, quietBound);
    }
    Steps steps(rel, att);
    const int fours = n / 4;
    const int blocks = (fours + 3) / 4;
    // A last block the input does not fill reads silence past its end.
    alignas(16) float padded[Channels][BlockFrames];
    auto blockInput = [&](int b, const float** x) {
        const int from = BlockFrames * b;
        for (int c = 0; c < Channels; ++c) {
            x[c] = in[c] + from;
            if (from + BlockFrames > n) {
                std::fill(padded[c], padded[c] + BlockFrames, 0.0f);
                std::copy(in[c] + from, in[c] + n, padded[c]);
                x[c] = padded[c];
            }
        }
    };
    const float* x[Channels];
    if (blocks > 0) {
        blockInput(0, x);
        steps.prepare(x, 0);
    }
    double v = e;
    for (int b = 0; b < blocks; ++b) {
        // The next block's offsets do not wait on the serial loop.
        if (b + 1 < blocks) {
            blockInput(b + 1, x);
            steps.prepare(x, b + 1);
        }
        const int last = std::min(fours, 4 * b + 4);
        for (int g = 4 * b; g < last; ++g) {
            steps.start[g] = v;
            v = steps.step(g, v);
        }
    }
    for (int g = fours; g < 4 * blocks + 1; ++g)
        steps.start[g] = v;

    // The frames after the last four, one by one.
    const int tail = 4 * fours;
    float tailEnv[3];
    uint32_t needed = followFrames<Channels, ChunkFrames>(steps, in, tail, n, v, tailEnv, quietBound);
    e = v;
    for (int b = 0; b < blocks; ++b)
        if (!steps.quiet(b, quietBound))
            needed |= 1u << (BlockFrames * b / ChunkFrames);
    for (int b = 0; b < blocks; ++b)
        if ((needed >> (BlockFrames * b / ChunkFrames) & 1u) != 0)
            steps.between(b, env);
    // After the blocks, which write past the last group.
    std::copy(tailEnv, tailEnv + (n - tail), env + tail);
    return needed;
}

// The followers of up to four stereo compressors per group, one to a lane,
// over `frames` frames (a multiple of 4), Groups groups side by side: their
// serial chains overlap in the processor. Each frame's step is
// FrameSteps<2>::frameStep's, lane for lane: the largest of the floor and
// the lines rel v, rel k v + att max(a, b) and rel k^2 v + att (k a + b).
// Lanes past a group's compressors repeat its first and are not stored.
template <int Groups>
[[gnu::target("avx2,fma")]] void followLanes(Compressor_c::Ahead_t* const* records, const int* used, int frames,
                                             const double (*coefficients)[5][4], int chunkFrames) {
    constexpr int Lanes = 4;
    enum { Rel, Once, Twice, Att, Keep };
    const __m256d zero = _mm256_setzero_pd();
    const __m256d signBit = _mm256_set1_pd(-0.0);
    const __m256d envelopeFloor = _mm256_set1_pd(EnvelopeFloor);
    __m256d k[Groups][5];
    __m256d v[Groups];
    __m256d bound[Groups];
    __m256d highest[Groups];
    Compressor_c::Ahead_t* lane[Groups][Lanes];
    for (int g = 0; g < Groups; ++g) {
        for (int c = 0; c < 5; ++c)
            k[g][c] = _mm256_loadu_pd(coefficients[g][c]);
        double start[Lanes], quiet[Lanes];
        for (int l = 0; l < Lanes; ++l) {
            lane[g][l] = records[Lanes * g + (l < used[g] ? l : 0)];
            start[l] = lane[g][l]->start;
            quiet[l] = lane[g][l]->quietBound;
        }
        v[g] = _mm256_loadu_pd(start);
        bound[g] = _mm256_loadu_pd(quiet);
        highest[g] = zero;
    }
    for (int i = 0; i < frames; i += 4) {
        __m128 left[Groups][Lanes], right[Groups][Lanes], env[Groups][Lanes];
        for (int g = 0; g < Groups; ++g) {
            for (int l = 0; l < Lanes; ++l) {
                left[g][l] = _mm_loadu_ps(lane[g][l]->in[0] + i);
                right[g][l] = _mm_loadu_ps(lane[g][l]->in[1] + i);
            }
            _MM_TRANSPOSE4_PS(left[g][0], left[g][1], left[g][2], left[g][3]);
            _MM_TRANSPOSE4_PS(right[g][0], right[g][1], right[g][2], right[g][3]);
        }
        for (int s = 0; s < 4; ++s) {
            for (int g = 0; g < Groups; ++g) {
                // The magnitudes, a NaN counting as silence (magnitudeOf).
                const __m256d a = _mm256_max_pd(_mm256_andnot_pd(signBit, _mm256_cvtps_pd(left[g][s])), zero);
                const __m256d b = _mm256_max_pd(_mm256_andnot_pd(signBit, _mm256_cvtps_pd(right[g][s])), zero);
                const __m256d one = _mm256_mul_pd(k[g][Att], _mm256_max_pd(b, a));
                const __m256d both = _mm256_mul_pd(k[g][Att], _mm256_add_pd(_mm256_mul_pd(k[g][Keep], a), b));
                // largestOf<4> of the floor and the three lines, as
                // std::max takes them.
                const __m256d released = _mm256_fmadd_pd(k[g][Rel], v[g], zero);
                const __m256d first = _mm256_fmadd_pd(k[g][Once], v[g], one);
                const __m256d second = _mm256_fmadd_pd(k[g][Twice], v[g], both);
                v[g] = _mm256_max_pd(_mm256_max_pd(second, first), _mm256_max_pd(released, envelopeFloor));
                highest[g] = _mm256_max_pd(highest[g], v[g]);
                env[g][s] = _mm256_cvtpd_ps(v[g]);
            }
        }
        const bool chunkEnds = (i + 4) % chunkFrames == 0 || i + 4 >= frames;
        for (int g = 0; g < Groups; ++g) {
            _MM_TRANSPOSE4_PS(env[g][0], env[g][1], env[g][2], env[g][3]);
            for (int l = 0; l < used[g]; ++l)
                _mm_storeu_ps(lane[g][l]->env + i, env[g][l]);
            if (chunkEnds) {
                // A lane whose envelope rose above its quiet bound in the
                // chunk.
                const int above = _mm256_movemask_pd(_mm256_cmp_pd(highest[g], bound[g], _CMP_NLE_UQ));
                for (int l = 0; l < used[g]; ++l)
                    if ((above >> l & 1) != 0)
                        lane[g][l]->loud |= 1u << (i / chunkFrames);
                highest[g] = zero;
            }
        }
    }
    for (int g = 0; g < Groups; ++g) {
        double end[Lanes];
        _mm256_storeu_pd(end, v[g]);
        for (int l = 0; l < used[g]; ++l)
            lane[g][l]->end = end[l];
    }
}

} // namespace
#endif

// The envelope of a span of frames first, then each chunk's gains. With
// AVX2 the follower takes four frames per serial step and leaves out the
// envelope of chunks that stay below the threshold; the plain steps are
// the reference (and run without AVX2).
template <int Channels>
void Compressor_c::renderChannels(const float* const* in, float* const* out, int frames, const Ahead_t* worked) {
    float env[SpanFrames];
    double e = envelope;
#if QDV_WIDE_LANES
    const bool wide = WideLanes::active();
#endif
    for (int spanAt = 0; spanAt < frames; spanAt += SpanFrames) {
        const int span = std::min(SpanFrames, frames - spanAt);
        const float* x[Channels];
        float* y[Channels];
        for (int c = 0; c < Channels; ++c) {
            x[c] = in[c] + spanAt;
            y[c] = out[c] + spanAt;
        }
        // A bit per chunk whose envelope `spanEnv` holds.
        uint32_t loud = ~0u;
        const float* spanEnv = env;
        if (worked != nullptr) {
            spanEnv = worked->env + spanAt;
            loud = worked->loud >> (spanAt / EnvelopeChunk);
        } else
#if QDV_WIDE_LANES
            if (wide)
            loud = followInFours<Channels, SpanFrames, EnvelopeChunk>(release, attack, x, span, e, env, quietBound);
        else
#endif
            for (int at = 0; at < span; at += EnvelopeChunk)
                e = followChunk<Channels>(x, at, std::min(EnvelopeChunk, span - at), e, env + at);
        for (int at = 0; at < span; at += EnvelopeChunk)
            applyGains<Channels>(x, y, at, std::min(EnvelopeChunk, span - at), spanEnv + at,
                                 (loud >> (at / EnvelopeChunk) & 1u) != 0);
    }
    envelope = worked != nullptr ? worked->end : e;
}

const Compressor_c::Ahead_t* Compressor_c::takeAhead(const float* const* in, int channels, int frames) {
    const Ahead_t* a = ahead;
    ahead = nullptr;
    if (a == nullptr || channels != 2 || a->frames != frames || a->start != envelope || a->release != release ||
        a->attack != attack || a->quietBound != quietBound)
        return nullptr;
    for (int c = 0; c < 2; ++c)
        if (std::memcmp(in[c], a->in[c], sizeof(float) * static_cast<size_t>(frames)) != 0)
            return nullptr;
    ++aheadTaken;
    return a;
}

void Compressor_c::followAhead(Compressor_c* const* compressors, Ahead_t* records, int count, int frames) {
#if QDV_WIDE_LANES
    if (frames <= 0 || frames > Ahead_t::MaxFrames || frames % 4 != 0 || !WideLanes::active())
        return;
    constexpr int Lanes = 4;
    constexpr int Groups = 2;
    for (int first = 0; first < count; first += Lanes * Groups) {
        const int batch = std::min(count - first, Lanes * Groups);
        Ahead_t* lanes[Lanes * Groups];
        int used[Groups] = {};
        double coefficients[Groups][5][Lanes] = {};
        for (int j = 0; j < batch; ++j) {
            const Compressor_c& c = *compressors[first + j];
            Ahead_t& r = records[first + j];
            r.frames = frames;
            r.start = c.envelope;
            r.release = c.release;
            r.attack = c.attack;
            r.quietBound = c.quietBound;
            r.loud = 0;
            lanes[j] = &r;
            ++used[j / Lanes];
        }
        // Each lane's slopes as FrameSteps<2> forms them.
        for (int g = 0; g < Groups; ++g)
            for (int l = 0; l < Lanes && used[g] > 0; ++l) {
                const Ahead_t& r = *lanes[Lanes * g + (l < used[g] ? l : 0)];
                const double rel = r.release;
                const double att = r.attack;
                const double keep = 1.0 - att;
                coefficients[g][0][l] = rel;
                coefficients[g][1][l] = rel * keep;
                coefficients[g][2][l] = coefficients[g][1][l] * keep;
                coefficients[g][3][l] = att;
                coefficients[g][4][l] = keep;
            }
        if (used[1] > 0)
            followLanes<2>(lanes, used, frames, coefficients, EnvelopeChunk);
        else
            followLanes<1>(lanes, used, frames, coefficients, EnvelopeChunk);
    }
#else
    (void)compressors;
    (void)records;
    (void)count;
    (void)frames;
#endif
}

// The gains of the n frames from `at` on, where `loud` says whether `env`
// holds their envelope (otherwise it stays below the threshold): a chunk
// wholly below the threshold is one multiplication per sample; otherwise
// the gains above the threshold of the whole chunk come from one pass of
// the polynomial power. Every input sample of a frame is read before its
// outputs are written, so the stage works in place.
template <int Channels>
void Compressor_c::applyGains(const float* const* in, float* const* out, int at, int n, const float* env,
                              bool loud) const {
    const float below = belowGain;
    const float limit = belowLimit;
    const float* x[Channels];
    float* y[Channels];
    for (int c = 0; c < Channels; ++c) {
        x[c] = in[c] + at;
        y[c] = out[c] + at;
    }
    int above = 0;
    if (loud) {
        for (int i = 0; i < n; ++i)
            above |= !(env[i] < limit);
    }
    if (above == 0) {
        // Eight frames at a time: their inputs are read before their
        // outputs are written.
        constexpr int Run = 8;
        int i = 0;
        for (; i + Run <= n; i += Run) {
            float v[Channels][Run];
            for (int c = 0; c < Channels; ++c)
                for (int k = 0; k < Run; ++k)
                    v[c][k] = x[c][i + k];
            for (int c = 0; c < Channels; ++c)
                for (int k = 0; k < Run; ++k)
                    y[c][i + k] = v[c][k] * below;
        }
        for (; i < n; ++i) {
            float v[Channels];
            for (int c = 0; c < Channels; ++c)
                v[c] = x[c][i];
            for (int c = 0; c < Channels; ++c)
                y[c][i] = v[c] * below;
        }
        return;
    }
    double gains[EnvelopeChunk];
    gainsAbove(env, n, gains);
    for (int i = 0; i < n; ++i) {
        float v[Channels];
        for (int c = 0; c < Channels; ++c)
            v[c] = x[c][i];
        if (env[i] < limit) {
            for (int c = 0; c < Channels; ++c)
                y[c][i] = v[c] * below;
        } else {
            for (int c = 0; c < Channels; ++c)
                y[c][i] = static_cast<float>(v[c] * gains[i]);
        }
    }
}

// At a ratio of 1 the make-up is 0 dB and every envelope value gives the
// output volume's gain: the output is the input times that gain, and the
// follower, which cannot change a sample, is not run. The envelope is kept
// at an upper bound of the follower's instead (the follower never rises
// above the larger of its released value and the block's peak), so that a
// later change of the ratio starts from a level the signal reached and the
// gain moves on from there without a jump up.
template <int Channels>
void Compressor_c::renderUnity(const float* const* in, float* const* out, int frames) {
    const float gain = belowGain;
    float peak = 0.0f;
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < Channels; ++c) {
            const float x = in[c][i];
            peak = std::max(peak, std::fabs(x));
            out[c][i] = x * gain;
        }
    }
    const double released = envelope * std::pow(static_cast<double>(release), frames);
    envelope = std::max(std::max(released, static_cast<double>(peak)), EnvelopeFloor);
}

void Compressor_c::render(int frames) {
    if (!enterRender()) {
        ahead = nullptr;
        return;
    }
    if (ready.load() && inBuf != nullptr && outBuf1 != nullptr && frames > 0) {
        float* in[2] = {};
        float* out[2] = {};
        if (inBuf->hasStereo()) {
            if (inBuf->wantReadStereo(&in[0], &in[1]) && outBuf1->wantWriteStereo(&out[0], &out[1], true)) {
                const Ahead_t* worked = takeAhead(in, 2, frames);
                unity ? renderUnity<2>(in, out, frames) : renderChannels<2>(in, out, frames, worked);
                outBuf1->doneWriteStereo(true);
            }
        } else if (inBuf->hasMono()) {
            if (inBuf->wantReadMono(&in[0], false) && outBuf1->wantWriteMono(&out[0], false)) {
                unity ? renderUnity<1>(in, out, frames) : renderChannels<1>(in, out, frames, nullptr);
                outBuf1->doneWriteMono();
            }
        }
    }
    // A record this render did not take is dropped.
    ahead = nullptr;
    leaveRender();
}

bool Compressor_c::holdsSubnormal() const { return anySubnormal(envelope); }
