// The stereo reverb.

#include "dsp/Reverb2_c.h"

#include "Source/Synth/ChunkChain.h"
#include "dsp/Subnormals.h"
#include "dsp/TempoSync.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "dsp/WideLanes.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#if QDV_WIDE_LANES
#include <immintrin.h>

QDV_WIDE_LANES_BEGIN

namespace {

// The comb feedback and all-pass runs eight frames to a vector where AVX2
// runs: each frame takes the operations of the plain loops below (the same
// multiplication, addition and hold at 0), so both give the same bits.
// Each gives the frames done; the plain loops take the rest.
constexpr int WideFrames = 8;

inline __m256 tinyToZeroWide(__m256 x) {
    const __m256 magnitude = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), x);
    return _mm256_andnot_ps(_mm256_cmp_ps(magnitude, _mm256_set1_ps(TinySignal), _CMP_LT_OQ), x);
}

// m[j] = tinyToZero(s[j] * feedback + in[j]).
int feedbackWide(float* m, const float* s, const float* in, float feedback, int run) {
    const __m256 fb = _mm256_set1_ps(feedback);
    int j = 0;
    for (; j + WideFrames <= run; j += WideFrames) {
        const __m256 sum = _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(s + j), fb), _mm256_loadu_ps(in + j));
        _mm256_storeu_ps(m + j, tinyToZeroWide(sum));
    }
    return j;
}

// b = m[j]; m[j] = tinyToZero(feedback * b + v[j]); v[j] = b - v[j].
int allPassWide(float* m, float* v, float feedback, int run) {
    const __m256 fb = _mm256_set1_ps(feedback);
    int j = 0;
    for (; j + WideFrames <= run; j += WideFrames) {
        const __m256 b = _mm256_loadu_ps(m + j);
        const __m256 x = _mm256_loadu_ps(v + j);
        _mm256_storeu_ps(m + j, tinyToZeroWide(_mm256_add_ps(_mm256_mul_ps(fb, b), x)));
        _mm256_storeu_ps(v + j, _mm256_sub_ps(b, x));
    }
    return j;
}

// sum[j] = 0 + heard[0][j] + ... + heard[CombCount - 1][j], added in that
// order.
int combSumWide(float* sum, const float* const* heard, int n) {
    int j = 0;
    for (; j + WideFrames <= n; j += WideFrames) {
        __m256 total = _mm256_setzero_ps();
        for (int k = 0; k < Reverb2_c::CombCount; ++k)
            total = _mm256_add_ps(total, _mm256_loadu_ps(heard[k] + j));
        _mm256_storeu_ps(sum + j, total);
    }
    return j;
}

// Eight rows of eight values turned around: value j of row k becomes value
// k of row j.
inline void transpose8(__m256* r) {
    const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]);
    const __m256 t1 = _mm256_unpackhi_ps(r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]);
    const __m256 t3 = _mm256_unpackhi_ps(r[2], r[3]);
    const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]);
    const __m256 t5 = _mm256_unpackhi_ps(r[4], r[5]);
    const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]);
    const __m256 t7 = _mm256_unpackhi_ps(r[6], r[7]);
    const __m256 u0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
    r[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
    r[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
    r[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
    r[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
    r[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
    r[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
    r[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
    r[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}

// The combs' damping recurrences eight combs to a vector (each channel's
// eight), eight frames at a time, turned around by an 8x8 transpose on the
// way in and out; each lane does the plain steps' multiplications and
// addition. Gives the frames done.
template <int Frames>
int dampWide(const float* const* heard, float (*line)[Frames], int n, float* state, const float* damping,
             const float* undamped) {
    constexpr int Lines = 2 * Reverb2_c::CombCount;
    constexpr int Groups = Lines / WideFrames;
    static_assert(Groups * WideFrames == Lines);
    __m256 s[Groups], d[Groups], u[Groups];
    for (int g = 0; g < Groups; ++g) {
        s[g] = _mm256_loadu_ps(state + WideFrames * g);
        d[g] = _mm256_loadu_ps(damping + WideFrames * g);
        u[g] = _mm256_loadu_ps(undamped + WideFrames * g);
    }
    int i = 0;
    for (; i + WideFrames <= n; i += WideFrames) {
        for (int g = 0; g < Groups; ++g) {
            // Rows are combs, columns frames; transposed, v[j] holds frame j.
            __m256 v[WideFrames];
            for (int k = 0; k < WideFrames; ++k)
                v[k] = _mm256_loadu_ps(heard[WideFrames * g + k] + i);
            transpose8(v);
            for (int j = 0; j < WideFrames; ++j) {
                s[g] = _mm256_add_ps(_mm256_mul_ps(d[g], s[g]), _mm256_mul_ps(u[g], v[j]));
                v[j] = s[g];
            }
            transpose8(v);
            for (int k = 0; k < WideFrames; ++k)
                _mm256_storeu_ps(line[WideFrames * g + k] + i, v[k]);
        }
    }
    for (int g = 0; g < Groups; ++g)
        _mm256_storeu_ps(state + WideFrames * g, s[g]);
    return i;
}

} // namespace

QDV_WIDE_LANES_END
#endif

namespace {
// Lengths at 44100 Hz, left and right.
constexpr int CombLengths[2][Reverb2_c::CombCount] = {{1116, 1211, 1277, 1379, 1422, 1514, 1557, 1641},
                                                      {1139, 1188, 1300, 1356, 1445, 1491, 1580, 1617}};
constexpr int AllPassLengths[2][Reverb2_c::AllPassCount] = {{556, 467, 341, 246, 193, 316},
                                                            {579, 441, 364, 225, 216, 293}};
// Each comb's sweep rate is its factor times this many hertz.
constexpr float CombRateUnit = 1.79f * 0.4f;
constexpr float CombRateFactors[2][Reverb2_c::CombCount] = {{2.62f, 2.55f, 2.49f, 2.37f, 2.29f, 2.12f, 2.07f, 1.98f},
                                                            {2.61f, 2.52f, 2.46f, 2.38f, 2.25f, 2.14f, 2.01f, 1.99f}};
// Spare samples past each memory's length.
constexpr int Spare = 10;
constexpr int DefaultDepth = 16;
// A comb's damping state below this is silence: flushed clear of subnormals.
constexpr float StateFloor = 1e-18f;
// Lengths scaled from 44100 Hz.
int scaled(float rate, int reference) { return static_cast<int>(rate / Reverb2_c::ReferenceRate * reference + 0.5f); }
} // namespace

// ---------------------------------------------------------------------------
// Comb

void Reverb2_c::Comb::setDepth(int offset) {
    maxOffset = offset;
    step = 2.0f * modRate * static_cast<float>(maxOffset) / rate;
}

void Reverb2_c::Comb::read(int n, bool modulated, float* heard) {
    int p = position;
    if (!modulated) {
        for (int i = 0; i < n;) {
            // At least one frame, also from a position past the length.
            const int run = std::max(1, std::min(n - i, length - p));
            std::copy(memory + p, memory + p + run, heard + i);
            i += run;
            p += run;
            if (p >= length)
                p = 0;
        }
        return;
    }
    auto advance = [this] {
        fraction += step;
        if (fraction >= 1.0f) {
            fraction -= 1.0f;
            ++whole;
        } else if (fraction < 0.0f) {
            fraction += 1.0f;
            --whole;
        }
    };
    for (int i = 0; i < n; ++i) {
        int r = p + whole;
        if (r >= length)
            r -= length;
        const int r1 = r + 1 >= length ? 0 : r + 1;
        heard[i] = (1.0f - fraction) * memory[r] + fraction * memory[r1];
        const int keepWhole = whole;
        const float keepFraction = fraction;
        advance();
        if (whole > maxOffset || whole < 0) {
            whole = keepWhole;
            fraction = keepFraction;
            step = -step;
            advance();
            // A depth lowered below the offset: the sweep turns back from
            // the top of its new range instead of standing still above it.
            if (whole > maxOffset) {
                whole = maxOffset;
                fraction = 0.0f;
                step = -std::fabs(step);
            }
        }
        if (++p >= length)
            p = 0;
    }
}

// A read at the write position that does not pass the end of the memory is
// the memory itself: no copy.
const float* Reverb2_c::Comb::heardFrames(int n, bool modulated, float* into) {
    if (!modulated && position + n <= length)
        return memory + position;
    read(n, modulated, into);
    return into;
}

// A swept read runs at most max(whole, maxOffset) + 1 places ahead of the
// write position (the sweep turns back at maxOffset), so over n frames it
// meets a place written among them only if n + that lead reaches the length.
int Reverb2_c::Comb::framesReadAhead() const { return length - std::max(whole, maxOffset) - 1; }

// ---------------------------------------------------------------------------
// PreDelay

void Reverb2_c::PreDelay::setMaxIdx(int newLength) {
    if (capacity <= newLength || memory == nullptr || newLength < 0)
        return;
    const int current = length;
    if (current >= 1 && current < capacity && std::min(current, newLength) >= Fade) {
        for (int j = 0; j < Fade; ++j) {
            head[j] = static_cast<float>(Fade - j) / Fade * memory[(position + j) % current];
            tail[j] = static_cast<float>(j) / Fade * memory[(position + current - j) % current];
        }
        length = newLength;
        std::memset(memory, 0, sizeof(float) * capacity);
        std::memcpy(memory, head, sizeof head);
        std::memcpy(memory + newLength - Fade, tail, sizeof tail);
        position = 0;
    } else if (current >= 1 && current < capacity) {
        length = newLength;
        std::memset(memory, 0, sizeof(float) * capacity);
        position = 0;
    } else {
        length = newLength;
        std::memset(memory, 0, sizeof(float) * capacity);
        position = 0;
    }
}

// ---------------------------------------------------------------------------
// Reverb

Reverb2_c::Reverb2_c() {
    wetGain = 1.0f;
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < CombCount; ++i) {
            Comb& comb = combs[c][i];
            comb.reference = comb.length = CombLengths[c][i];
            comb.modRate = CombRateFactors[c][i] * CombRateUnit;
            comb.setDepth(DefaultDepth);
        }
        for (int i = 0; i < AllPassCount; ++i)
            allPasses[c][i].reference = allPasses[c][i].length = AllPassLengths[c][i];
    }
    preDelay.capacity = preDelay.reference;
}

Reverb2_c::~Reverb2_c() { freeMemory(); }

int Reverb2_c::getChunkId() { return chunkFourCC('V', 'R', '0', '1'); }

double Reverb2_c::predelaySeconds() const {
    if (renderRow == nullptr)
        return 0.0;
    double t = freeOrSyncedSeconds(ParaPredelay, ParaPredelaySync, SyncOff);
    while (t > MaxPredelaySeconds)
        t *= 0.5;
    return t;
}

float Reverb2_c::getFadeTime() {
    if (renderRow == nullptr)
        return 0.0f;
    return static_cast<float>((renderRow[ParaRevTime].getReal() + predelaySeconds()) * 1.4);
}

void Reverb2_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[ParaVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[ParaOnOff].createOnOff("OffOn", 1);
    p[ParaWetOld].createNum("WetOld", "%", 0.0f, -1, 100, 2, WetOldNone);
    p[ParaRevTime].createNum("RevTime", "s", 2.0f, 1, 100, 1, 20);
    p[ParaDamping].createNum("Damping ", "%", 0.0f, 0, 90, 2, 20);
    p[ParaPredelay].createNum("Predelay", "ms", 0.0f, 0, 125, 0, 25);
    p[ParaWet].createNum("Wet", "%", 4.0f, 0, 1000, 3, 80);
    p[ParaPredelaySync].createEnu("Frequency", "Notes", SyncOff, TempoSync::Highest, TempoSync::NameWidth, SyncOff,
                                  TempoSync::NamesReverb);
    p[ParaModulation].createOnOff("Modulation On/Off", 0);
    p[ParaDiffusors].createNum("Diffusors", "", 0.0f, 2, 6, 0, 4);
    p[ParaModFreq].createNum("Mod Freq", "Hz", 0.0f, 3, 20, 0, 10);
    paraSet->spreadPara();
}

bool Reverb2_c::allMemory() const {
    if (preDelay.memory == nullptr)
        return false;
    for (int c = 0; c < 2; ++c) {
        for (const Comb& comb : combs[c])
            if (comb.memory == nullptr)
                return false;
        for (const AllPass& a : allPasses[c])
            if (a.memory == nullptr)
                return false;
    }
    return true;
}

void Reverb2_c::allocateMemory() {
    freeMemory();
    if (sampleRate <= MinRate)
        return;
    auto make = [this](auto& line) {
        line.rate = sampleRate;
        const int n = scaled(sampleRate, line.reference);
        line.memory = allocSampleMem(n + Spare);
        return n;
    };
    for (int c = 0; c < 2; ++c) {
        for (Comb& comb : combs[c]) {
            comb.length = make(comb);
            if (comb.position >= comb.length)
                comb.position = 0;
            comb.setDepth(comb.maxOffset);
        }
        for (AllPass& a : allPasses[c]) {
            a.length = make(a);
            if (a.position >= a.length)
                a.position = 0;
        }
    }
    preDelay.capacity = make(preDelay);
    // A length kept from another rate must fit the new line.
    if (preDelay.length >= preDelay.capacity)
        preDelay.length = preDelay.capacity - 1;
    if (preDelay.position >= preDelay.length)
        preDelay.position = 0;
    checkSetFlagReady();
}

void Reverb2_c::freeMemory() {
    ready.store(false);
    for (int c = 0; c < 2; ++c) {
        for (Comb& comb : combs[c]) {
            std::free(comb.memory);
            comb.memory = nullptr;
        }
        for (AllPass& a : allPasses[c]) {
            std::free(a.memory);
            a.memory = nullptr;
        }
    }
    std::free(preDelay.memory);
    preDelay.memory = nullptr;
}

void Reverb2_c::checkSetFlagReady() {
    EffectBase_c::checkSetFlagReady();
    if (sampleRate <= MinReadyRate || renderRow == nullptr || !allMemory())
        ready.store(false);
}

void Reverb2_c::mute() {
    for (int c = 0; c < 2; ++c) {
        for (Comb& comb : combs[c]) {
            if (comb.memory != nullptr)
                std::memset(comb.memory, 0, sizeof(float) * comb.length);
            comb.state = 0.0f;
        }
        for (AllPass& a : allPasses[c])
            if (a.memory != nullptr)
                std::memset(a.memory, 0, sizeof(float) * a.length);
    }
    if (preDelay.memory != nullptr)
        std::memset(preDelay.memory, 0, sizeof(float) * preDelay.capacity);
}

void Reverb2_c::resume() {
    EffectBase_c::resume();
    if (allMemory())
        mute();
}

void Reverb2_c::postprocessParaChange(int set, int parameter) {
    EffectBase_c::postprocessParaChange(set, parameter);
    Parameter_c* p = getParaPtr(set, 0);
    if (p == nullptr || (parameter != -1 && parameter != ParaWetOld))
        return;
    if (p[ParaWetOld].getVal() != WetOldNone)
        p[ParaWet].setVal(10 * p[ParaWetOld].getVal());
    p[ParaWetOld].setVal(WetOldNone);
}

void Reverb2_c::cachePara(CacheReason_t reason, int, int parameter) {
    if (!ready.load() || renderRow == nullptr)
        return;
    const Parameter_c* p = renderRow;
    const bool all = parameter < 0;
    if (reason != CacheTempo && (all || parameter == ParaWet))
        wetGain = 2.0f * p[ParaWet].getReal();
    if (all || parameter == ParaRevTime) {
        const float fb = static_cast<float>(std::pow(0.001, 0.029 / p[ParaRevTime].getReal()));
        for (auto& side : combs)
            for (Comb& comb : side)
                comb.feedback = fb;
    }
    if (all || parameter == ParaDamping)
        for (auto& side : combs)
            for (Comb& comb : side)
                comb.damping = p[ParaDamping].getReal();
    if (reason != CacheTempo) {
        modulate = p[ParaModulation].getVal() != 0;
        diffusors = std::clamp(static_cast<int>(p[ParaDiffusors].getReal()), 2, AllPassCount);
        inputGain = static_cast<float>(0.07 - 0.01 * diffusors);
        if (all || parameter == ParaModFreq) {
            const int v = static_cast<int>(p[ParaModFreq].getReal());
            for (int i = 0; i < CombCount; ++i)
                for (auto& side : combs)
                    side[i].setDepth(v + 7 - i);
        }
    }
    if (reason == CacheTempo || all || parameter == ParaPredelay || parameter == ParaPredelaySync)
        pendingPredelay.store(static_cast<int>(sampleRate * predelaySeconds() + 0.5));
}

// The damping recurrences of the sixteen combs over n frames: what each
// comb heard (`heard`, which may be `line`) becomes its damped state in
// `line`, frame by frame. The combs are independent chains; with AVX2 eight
// of them share a vector (above), with SSE four (each lane doing exactly the
// scalar operations), four frames of four combs turned around by a 4x4
// transpose on the way in and out.
void Reverb2_c::damp(const float* const* heard, float (*line)[Chunk], int n, float* state, const float* damping,
                     const float* undamped) {
    constexpr int Lines = 2 * CombCount;
    int i = 0;
#if QDV_WIDE_LANES
    if (WideLanes::active())
        i = dampWide(heard, line, n, state, damping, undamped);
#endif
#if defined(__SSE2__)
    constexpr int Lanes = 4;
    constexpr int Groups = Lines / Lanes;
    __m128 s[Groups], d[Groups], u[Groups];
    for (int g = 0; g < Groups; ++g) {
        s[g] = _mm_loadu_ps(state + Lanes * g);
        d[g] = _mm_loadu_ps(damping + Lanes * g);
        u[g] = _mm_loadu_ps(undamped + Lanes * g);
    }
    for (; i + Lanes <= n; i += Lanes) {
        for (int g = 0; g < Groups; ++g) {
            float* row[Lanes];
            for (int k = 0; k < Lanes; ++k)
                row[k] = line[Lanes * g + k] + i;
            // Rows are combs, columns frames; transposed, v[j] holds frame j.
            __m128 v[Lanes];
            for (int k = 0; k < Lanes; ++k)
                v[k] = _mm_loadu_ps(heard[Lanes * g + k] + i);
            _MM_TRANSPOSE4_PS(v[0], v[1], v[2], v[3]);
            for (int j = 0; j < Lanes; ++j) {
                s[g] = _mm_add_ps(_mm_mul_ps(d[g], s[g]), _mm_mul_ps(u[g], v[j]));
                v[j] = s[g];
            }
            _MM_TRANSPOSE4_PS(v[0], v[1], v[2], v[3]);
            for (int k = 0; k < Lanes; ++k)
                _mm_storeu_ps(row[k], v[k]);
        }
    }
    for (int g = 0; g < Groups; ++g)
        _mm_storeu_ps(state + Lanes * g, s[g]);
#endif
    for (; i < n; ++i) {
        for (int k = 0; k < Lines; ++k) {
            state[k] = damping[k] * state[k] + undamped[k] * heard[k][i];
            line[k][i] = state[k];
        }
    }
}

int Reverb2_c::chunkFrames(int left) const {
    int n = std::min(left, Chunk);
    for (const auto& side : combs)
        for (const Comb& comb : side)
            n = std::min(n, comb.framesReadAhead());
    for (int k = 0; k < diffusors; ++k)
        for (const auto& side : allPasses)
            n = std::min(n, side[k].length);
    // One frame at a time is always the plain order of reads and writes.
    return std::max(n, 1);
}

// The combs and all-passes read their memories one loop length behind their
// writes, so over a chunk shorter than every loop the reads of a line do not
// depend on its writes of the same chunk. The kernel therefore runs each stage
// over a whole chunk: every comb reads its chunk (where it stands in the
// memory, which the chunk's feedback writes only after the damping), the
// damping recurrences of all sixteen combs run side by side (independent
// chains the processor overlaps), the feedback writes, sums and all-passes
// are element-wise loops.
// Each value is computed by the same operations in the same order as frame by
// frame, so the output is the same to the bit.
template <bool Mono, class W>
void Reverb2_c::kernel(int frames, const float* inL, const float* inR, float* outL, float* outR, W writer) {
    constexpr int Lines = 2 * CombCount;
    float dryL[Chunk], dryR[Chunk], x[Chunk];
    float sum[2][Chunk];
    // What a comb reads where it is not in its memory as it stands, then
    // what each comb writes back.
    alignas(16) float line[Lines][Chunk];
    Comb* comb[Lines];
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < CombCount; ++k)
            comb[c * CombCount + k] = &combs[c][k];
    PreDelay& pre = preDelay;
    const int d = diffusors;
    const bool mod = modulate;
    const float gain = inputGain;
    const float wet = wetGain;
#if QDV_WIDE_LANES
    const bool wide = WideLanes::active();
#endif
    for (int at = 0; at < frames;) {
        const int n = chunkFrames(frames - at);
        // The predelay line may be shorter than the chunk: in runs up to
        // its end, each place read before it is written (a line of one
        // place or none, frame by frame).
        float* preMemory = pre.memory;
        int prePosition = pre.position;
        const int preLength = pre.length;
        for (int i = 0; i < n;) {
            const int run = std::max(1, std::min(n - i, preLength - prePosition));
            float* m = preMemory + prePosition;
            const float* l = inL + at + i;
            const float* r = Mono ? l : inR + at + i;
            for (int j = 0; j < run; ++j) {
                dryL[i + j] = l[j];
                dryR[i + j] = r[j];
                const float delayed = m[j];
                m[j] = Mono ? l[j] : (l[j] + r[j]) * 0.5f;
                x[i + j] = delayed * gain;
            }
            i += run;
            prePosition += run;
            if (prePosition >= preLength)
                prePosition = 0;
        }
        pre.position = prePosition;

        const float* heard[Lines];
        for (int k = 0; k < Lines; ++k)
            heard[k] = comb[k]->heardFrames(n, mod, line[k]);
        for (int c = 0; c < 2; ++c) {
            const float* const* h = heard + c * CombCount;
            int i = 0;
#if QDV_WIDE_LANES
            if (wide)
                i = combSumWide(sum[c], h, n);
#endif
            for (; i < n; ++i) {
                float total = 0.0f;
                for (int k = 0; k < CombCount; ++k)
                    total += h[k][i];
                sum[c][i] = total;
            }
        }

        float state[Lines], damping[Lines], undamped[Lines];
        for (int k = 0; k < Lines; ++k) {
            state[k] = comb[k]->state;
            damping[k] = comb[k]->damping;
            undamped[k] = 1.0f - comb[k]->damping;
        }
        damp(heard, line, n, state, damping, undamped);
        for (int k = 0; k < Lines; ++k) {
            Comb& cb = *comb[k];
            cb.state = state[k];
            const float feedback = cb.feedback;
            int p = cb.position;
            for (int i = 0; i < n;) {
                const int run = std::max(1, std::min(n - i, cb.length - p));
                float* m = cb.memory + p;
                const float* s = line[k] + i;
                const float* in = x + i;
                // Decaying recirculation is held at 0 before it turns
                // subnormal.
                int j = 0;
#if QDV_WIDE_LANES
                if (wide)
                    j = feedbackWide(m, s, in, feedback, run);
#endif
                for (; j < run; ++j)
                    m[j] = tinyToZero(s[j] * feedback + in[j]);
                i += run;
                p += run;
                if (p >= cb.length)
                    p = 0;
            }
            cb.position = p;
        }

        for (int k = 0; k < d; ++k) {
            for (int c = 0; c < 2; ++c) {
                AllPass& a = allPasses[c][k];
                const float feedback = a.feedback;
                int p = a.position;
                for (int i = 0; i < n;) {
                    const int run = std::max(1, std::min(n - i, a.length - p));
                    float* m = a.memory + p;
                    float* v = sum[c] + i;
                    int j = 0;
#if QDV_WIDE_LANES
                    if (wide)
                        j = allPassWide(m, v, feedback, run);
#endif
                    for (; j < run; ++j) {
                        const float b = m[j];
                        m[j] = tinyToZero(feedback * b + v[j]);
                        v[j] = b - v[j];
                    }
                    i += run;
                    p += run;
                    if (p >= a.length)
                        p = 0;
                }
                a.position = p;
            }
        }

        for (int i = 0; i < n; ++i) {
            if constexpr (Mono) {
                writer.putDW(outL, dryL[i], wet * sum[0][i]);
                writer.putDW(outR, dryL[i], wet * sum[1][i]);
            } else {
                writer.put(outL, wet * sum[0][i] + dryL[i]);
                writer.put(outR, wet * sum[1][i] + dryR[i]);
            }
        }
        at += n;
    }
    for (auto& side : combs)
        for (Comb& cb : side)
            if (std::fabs(cb.state) < StateFloor)
                cb.state = 0.0f;
}

void Reverb2_c::render(int frames) {
    if (!enterRender())
        return;
    if (ready.load() && frames > 0 && inBuf != nullptr && outBuf1 != nullptr) {
        takeDueClear();
        // A new predelay length is taken up here, where the line is used.
        const int pending = pendingPredelay.exchange(-1);
        if (pending >= 0)
            preDelay.setMaxIdx(pending);
        float* outL = nullptr;
        float* outR = nullptr;
        float* inL = nullptr;
        float* inR = nullptr;
        const bool mono = inBuf != outBuf1 && !inBuf->hasStereo();
        if (mono) {
            if (outBuf1->wantWriteStereo(&outL, &outR, true) && inBuf->wantReadMono(&inL, false)) {
                withWriter([&](auto w) { kernel<true>(frames, inL, inL, outL, outR, w); });
                outBuf1->doneWriteStereo(true);
            }
        } else if (outBuf1->wantWriteStereo(&outL, &outR, true) && inBuf->wantReadStereo(&inL, &inR)) {
            withWriter([&](auto w) { kernel<false>(frames, inL, inR, outL, outR, w); });
            outBuf1->doneWriteStereo(true);
        }
    }
    leaveRender();
}

bool Reverb2_c::holdsSubnormal() const {
    for (int c = 0; c < 2; ++c) {
        for (const Comb& comb : combs[c])
            if (anySubnormalIn(comb.memory, comb.length) || anySubnormal(comb.state))
                return true;
        for (const AllPass& pass : allPasses[c])
            if (anySubnormalIn(pass.memory, pass.length))
                return true;
    }
    return anySubnormalIn(preDelay.memory, preDelay.capacity);
}
