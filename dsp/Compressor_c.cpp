// The channel compressor.

#include "dsp/Compressor_c.h"

#include "Source/Synth/ChunkChain.h"
#include "base/Utilities.h"
#include "dsp/Subnormals.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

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
    const float makeUp = static_cast<float>(std::pow(10.0, makeUpDb / 20.0));
    if (paraSet != nullptr)
        timeCoefficients(paraSet->getParaPtr(setIndex));
    outGain = renderRow[ParaOutVol].getGain();
    belowGain = makeUp * outGain;
}

void Compressor_c::prepProc(int set, Note_c n, bool flag) {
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

// outGain x e^(1 / ratio - 1) without a library call, in straight-line
// steps the compiler runs over several values at once. ln e: e = 2^k x m
// with m within [sqrt(1/2), sqrt(2)), ln m = 2 atanh(s) for
// s = (m - 1) / (m + 1), |s| < 0.172, by its series to s^13 (the rest is
// below 1e-12 of it). Then exp(z) = 2^j x exp(r) for the nearest whole j to
// z / ln 2, |r| <= ln 2 / 2, by its Taylor series to r^11 (the rest below
// 1e-13). The envelope's floor keeps every value normal and the exponent
// within a few hundred octaves.
void Compressor_c::gainsAbove(const float* env, int n, double* gains) const {
    constexpr double Ln2 = 0.69314718055994530942;
    constexpr double InvLn2 = 1.44269504088896340736;
    // The bits of 1.0f and of the float just under sqrt(1/2).
    constexpr uint32_t OneBits = 0x3F800000u;
    constexpr uint32_t RootHalfBits = 0x3F3504F3u;
    constexpr uint32_t MantissaBits = 0x007FFFFFu;
    // Adding 1.5 x 2^52 rounds a double of magnitude below 2^51 to a whole
    // number, which then stands in the low bits of the sum.
    constexpr double Round = 6755399441055744.0;
    const double power = exponentAbove;
    const double scale = outGain;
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

// The envelope follower: per frame a release, then for each channel in turn
// an attack a fraction `attack` of the way to its magnitude a where that lies
// above the envelope w, then the floor. An attack step is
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
double Compressor_c::followChunk(const float* const* in, int n, double e, float* env) const {
    const double rel = release;
    const double att = attack;
    const double keep = 1.0 - att;
    const double once = rel * keep;
    const double twice = once * keep;
    double one[EnvelopeChunk];
    double both[EnvelopeChunk];
    for (int i = 0; i < n; ++i) {
        const double a = std::fabs(in[0][i]);
        if constexpr (Channels == 2) {
            const double b = std::fabs(in[1][i]);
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

// Envelope first, then the gains: a chunk wholly below the threshold is one
// multiplication per sample; otherwise the gains above the threshold of the
// whole chunk come from one pass of the polynomial power. Every input sample of a frame is read before its
// outputs are written, so the stage works in place.
template <int Channels>
void Compressor_c::renderChannels(const float* const* in, float* const* out, int frames) {
    float env[EnvelopeChunk];
    double e = envelope;
    const float below = belowGain;
    const float limit = belowLimit;
    for (int at = 0; at < frames; at += EnvelopeChunk) {
        const int n = std::min(EnvelopeChunk, frames - at);
        const float* x[Channels];
        float* y[Channels];
        for (int c = 0; c < Channels; ++c) {
            x[c] = in[c] + at;
            y[c] = out[c] + at;
        }
        e = followChunk<Channels>(x, n, e, env);
        int above = 0;
        for (int i = 0; i < n; ++i)
            above |= !(env[i] < limit);
        if (above == 0) {
            for (int i = 0; i < n; ++i) {
                float v[Channels];
                for (int c = 0; c < Channels; ++c)
                    v[c] = x[c][i];
                for (int c = 0; c < Channels; ++c)
                    y[c][i] = v[c] * below;
            }
            continue;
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
    envelope = e;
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
    if (!enterRender())
        return;
    if (ready.load() && inBuf != nullptr && outBuf1 != nullptr && frames > 0) {
        float* in[2] = {};
        float* out[2] = {};
        if (inBuf->hasStereo()) {
            if (inBuf->wantReadStereo(&in[0], &in[1]) && outBuf1->wantWriteStereo(&out[0], &out[1], true)) {
                unity ? renderUnity<2>(in, out, frames) : renderChannels<2>(in, out, frames);
                outBuf1->doneWriteStereo(true);
            }
        } else if (inBuf->hasMono()) {
            if (inBuf->wantReadMono(&in[0], false) && outBuf1->wantWriteMono(&out[0], false)) {
                unity ? renderUnity<1>(in, out, frames) : renderChannels<1>(in, out, frames);
                outBuf1->doneWriteMono();
            }
        }
    }
    leaveRender();
}

bool Compressor_c::holdsSubnormal() const { return anySubnormal(envelope); }
