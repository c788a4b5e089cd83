// The stereo flanger.

#include "dsp/Flanger2_c.h"

#include "Source/Synth/ChunkChain.h"
#include "dsp/Subnormals.h"
#include "dsp/TempoSync.h"
#include "dsp/WideLanes.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if QDV_WIDE_LANES
#include <immintrin.h>

QDV_WIDE_LANES_BEGIN

namespace {

constexpr int StepFrames = Flanger2_c::ControlFrames;

// One head's eight frames of a control step at once, where none of its
// reads meets a place the step writes: its taps into `tap`, its feedback
// into the line from the write index w on. Each lane does the plain loop's
// operations (the floor, the interpolation, the clip and the hold at 0), so
// the taps and the line get the same bits as frame by frame.
void headSteps(float* line, int32_t m, double read, double rate, const float* in, float feed, int32_t w,
               float* tap) {
    static_assert(StepFrames == 8);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 low = _mm256_set1_ps(-1.0f);
    const __m256 high = _mm256_set1_ps(1.0f);
    const __m256 sign = _mm256_set1_ps(-0.0f);
    const __m256 tiny = _mm256_set1_ps(TinySignal);
    // The head's positions, stepped frame by frame as the plain loop steps
    // them, gathered in registers.
    double position[StepFrames];
    position[0] = read;
    for (int j = 1; j < StepFrames; ++j)
        position[j] = position[j - 1] + rate;
    const __m256d lo = _mm256_setr_pd(position[0], position[1], position[2], position[3]);
    const __m256d hi = _mm256_setr_pd(position[4], position[5], position[6], position[7]);
    const __m256d kLo = _mm256_floor_pd(lo);
    const __m256d kHi = _mm256_floor_pd(hi);
    const __m256 f = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_sub_pd(hi, kHi)), _mm256_cvtpd_ps(_mm256_sub_pd(lo, kLo)));
    const __m256i at = _mm256_set_m128i(_mm256_cvttpd_epi32(kHi), _mm256_cvttpd_epi32(kLo));
    const __m256i wrap = _mm256_set1_epi32(m);
    const __m256i here = _mm256_and_si256(at, wrap);
    const __m256i next = _mm256_and_si256(_mm256_add_epi32(at, _mm256_set1_epi32(1)), wrap);
    const __m256 taps = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(one, f), _mm256_i32gather_ps(line, here, 4)),
                                      _mm256_mul_ps(f, _mm256_i32gather_ps(line, next, 4)));
    _mm256_storeu_ps(tap, taps);
    // clamp(v, -1, 1) as max(-1, v) then min(1, .): NaN passes as there.
    // Then tinyToZero: kept where not |v| < TinySignal (NaN kept too).
    const __m256 clamped = _mm256_min_ps(
        high, _mm256_max_ps(low, _mm256_add_ps(_mm256_mul_ps(taps, _mm256_set1_ps(feed)), _mm256_loadu_ps(in))));
    const __m256 back =
        _mm256_and_ps(clamped, _mm256_cmp_ps(_mm256_andnot_ps(sign, clamped), tiny, _CMP_NLT_UQ));
    const int32_t to = w & m;
    if (to + StepFrames <= m + 1) {
        _mm256_storeu_ps(line + to, back);
    } else {
        alignas(32) float written[StepFrames];
        _mm256_store_ps(written, back);
        for (int j = 0; j < StepFrames; ++j)
            line[(w + j) & m] = written[j];
    }
}

} // namespace

QDV_WIDE_LANES_END
#endif

namespace {
// Degrees to a fraction of a cycle.
constexpr float PerDegree = 0.0027777778f;
constexpr float FeedScale = 0.975f;
} // namespace

int Flanger2_c::getChunkId() { return chunkFourCC('V', 'F', 'L', '1'); }

float Flanger2_c::getFadeTime() {
    if (renderRow == nullptr)
        return 0.0f;
    const double r = -5.0 / std::log10(renderRow[ParaFeed].getReal() + 0.0001);
    return static_cast<float>(renderRow[ParaTime].getReal() * 0.001 * r + 0.1);
}

void Flanger2_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[ParaVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[ParaOnOff].createOnOff("OffOn", 1);
    p[ParaWet].createNum("Wet", "%", 0.0f, 0, 100, 2, 0);
    p[ParaInvertWet].createOnOff("InvertFeedback", 0);
    p[ParaTime].createNum("Time", "msec", 4.0f, 1, 8500, 2, 200);
    p[ParaFeed].createNum("Feed", "%", 0.0f, 0, 999, 3, 100);
    p[ParaInvertFeedback].createOnOff("InvertFeedback", 0);
    p[ParaPhase].createNum("Phase", "deg", 4.0f, 0, 180, 0, 5);
    p[ParaModRate].createNum("ModRate", "Hz", 4.0f, 1, 5000, 3, 400);
    p[ParaModSync].createEnu("Frequency", "Notes", TempoSync::Off, TempoSync::Highest, TempoSync::NameWidth, 7,
                             TempoSync::NamesFx);
    p[ParaTimeDepth].createNum("Time Depth", "", 4.0f, 0, 999, 3, 250);
    p[ParaPanDepth].createNum("Pan Depth", "", 4.0f, 0, 999, 3, 0);
    paraSet->spreadPara();
}

void Flanger2_c::allocateMemory() {
    freeMemory();
    if (sampleRate <= MinRate)
        return;
    if (!memory.make(powerOfTwoAtLeast(2 * static_cast<int>(sampleRate * MaxSeconds) + 2)))
        return;
    mask = memory.length() - 1;
    initBuffer();
    resume();
    checkSetFlagReady();
}

void Flanger2_c::freeMemory() {
    ready.store(false);
    memory.release();
    mask = 0;
}

void Flanger2_c::checkSetFlagReady() {
    EffectBase_c::checkSetFlagReady();
    if (!memory.made() || renderRow == nullptr)
        ready.store(false);
}

// The right line holds the pattern of the left one with the signs turned.
void Flanger2_c::initBuffer() {
    memory.fillTiny(0, SampleLines_c<2>::Tiny);
    memory.fillTiny(1, -SampleLines_c<2>::Tiny);
}

void Flanger2_c::resume() {
    EffectBase_c::resume();
    read[0] = read[1] = 0.0;
    writeCounter = memory.length() / 2;
}

void Flanger2_c::cachePara(CacheReason_t reason, int, int) {
    if (!ready.load() || renderRow == nullptr)
        return;
    const Parameter_c* p = renderRow;
    const double lfoRate = freeOrSyncedRate(ParaModRate, ParaModSync);
    phaseStep = static_cast<float>(lfoRate * (1.0 / sampleRate) * ControlFrames);
    if (reason == CacheTempo)
        return;
    wetGain = p[ParaInvertWet].getVal() != 0 ? -p[ParaWet].getReal() : p[ParaWet].getReal();
    seconds = p[ParaTime].getReal() * 0.001;
    feedGain = p[ParaInvertFeedback].getVal() != 0 ? -p[ParaFeed].getReal() : p[ParaFeed].getReal() * FeedScale;
    phaseOffset = p[ParaPhase].getReal();
    timeDepth = p[ParaTimeDepth].getReal();
    panDepth = p[ParaPanDepth].getReal();
    delay = seconds * sampleRate;
}

void Flanger2_c::lfoStep() {
    auto triangle = [](float x) { return 4.0f * (x < 0.5f ? x : 1.0f - x) - 1.0f; };
    float q = phase + phaseOffset * PerDegree;
    if (q > 1.0f)
        q -= 1.0f;
    triangleL = triangle(phase);
    triangleR = triangle(q);
    phase += phaseStep;
    if (phase > 1.0f)
        phase -= 1.0f;
    const float w = static_cast<float>(writeCounter);
    const float d = static_cast<float>(delay);
    const double targetL = w - (triangleL * timeDepth + 1.0f) * d;
    const double targetR = w - (triangleR * timeDepth + 1.0f) * d;
    rate[0] = (targetL - read[0]) * 0.125;
    rate[1] = (targetR - read[1]) * 0.125;
}

#if defined(__SSE2__)
// The frames of a control step with both channels side by side: lane 0 is
// the left channel, lane 1 the right, each lane doing exactly the scalar
// operations. The floor of a read position (always far inside the int32
// range) is its truncation, less one where that lies above it; adding +0.0
// to the fraction turns the -0.0 a position of -0.0 would give into the +0.0
// the floor gives (read positions never are -0.0, but the sum costs nothing).
template <class W>
int Flanger2_c::stereoSteps(int i, int stop, const float* inL, const float* inR, float*& outL, float*& outR,
                            W& writer, double& readL, double& readR, double rateL, double rateR, float wetL,
                            float wetR, int32_t& w) {
    float* memL = memory[0];
    float* memR = memory[1];
    const int32_t m = mask;
    __m128d position = _mm_set_pd(readR, readL);
    const __m128d rates = _mm_set_pd(rateR, rateL);
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d zero = _mm_setzero_pd();
    const __m128 unit = _mm_set1_ps(1.0f);
    const __m128 wet = _mm_set_ps(0.0f, 0.0f, wetR, wetL);
    const __m128 feed = _mm_set1_ps(feedGain);
    const __m128 low = _mm_set1_ps(-1.0f);
    const __m128 high = _mm_set1_ps(1.0f);
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 tiny = _mm_set1_ps(TinySignal);
    for (; i < stop; ++i) {
        const __m128d truncated = _mm_cvtepi32_pd(_mm_cvttpd_epi32(position));
        const __m128d k = _mm_sub_pd(truncated, _mm_and_pd(_mm_cmpgt_pd(truncated, position), one));
        const __m128 f = _mm_cvtpd_ps(_mm_add_pd(_mm_sub_pd(position, k), zero));
        const __m128i at = _mm_cvttpd_epi32(k);
        const int32_t atL = _mm_cvtsi128_si32(at);
        const int32_t atR = _mm_cvtsi128_si32(_mm_shuffle_epi32(at, 1));
        const __m128 here = _mm_unpacklo_ps(_mm_load_ss(memL + (atL & m)), _mm_load_ss(memR + (atR & m)));
        const __m128 next = _mm_unpacklo_ps(_mm_load_ss(memL + ((atL + 1) & m)), _mm_load_ss(memR + ((atR + 1) & m)));
        const __m128 tap = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(unit, f), here), _mm_mul_ps(f, next));
        const __m128 in = _mm_unpacklo_ps(_mm_load_ss(inL + i), _mm_load_ss(inR + i));
        const __m128 wetTap = _mm_mul_ps(wet, tap);
        writer.putDW(outL, inL[i], _mm_cvtss_f32(wetTap));
        writer.putDW(outR, inR[i], _mm_cvtss_f32(_mm_shuffle_ps(wetTap, wetTap, 1)));
        // clamp(v, -1, 1) as max(-1, v) then min(1, .): NaN passes as there.
        // Then tinyToZero: kept where not |v| < TinySignal (NaN kept too).
        const __m128 clamped = _mm_min_ps(high, _mm_max_ps(low, _mm_add_ps(_mm_mul_ps(tap, feed), in)));
        const __m128 back = _mm_and_ps(clamped, _mm_cmpnlt_ps(_mm_andnot_ps(sign, clamped), tiny));
        _mm_store_ss(memL + (w & m), back);
        _mm_store_ss(memR + (w & m), _mm_shuffle_ps(back, back, 1));
        ++w;
        position = _mm_add_pd(position, rates);
    }
    readL = _mm_cvtsd_f64(position);
    readR = _mm_cvtsd_f64(_mm_unpackhi_pd(position, position));
    return i;
}
#endif

// Whether a head's reads over a control step from `first` to `last` (rising
// or falling with the frames) stay clear of the places the step writes from
// w on: both places a frame reads (the floor of its position and the next)
// lie below w and more than a step above w - length. A head reaches its
// target a control step late, which keeps it over a step behind the write
// head for every delay the parameters give; any other position keeps the
// frame by frame order.
bool Flanger2_c::clearOfWrites(double first, double last, int32_t w) const {
    return std::max(first, last) < w - 1.0 &&
           std::min(first, last) > static_cast<double>(w) + ControlFrames - memory.length();
}

// The read heads may come within a frame of the write head, so the line is
// read and written frame by frame unless a control step's reads stay clear
// of its writes (then, with AVX2, its eight frames run side by side); what
// stays fixed over a control step (the read rates, the wet gains of both
// sides) is worked out once per step, and the heads and counter live in
// registers between the steps.
template <class W>
void Flanger2_c::kernel(int frames, const float* inL, const float* inR, float* outL, float* outR, W writer) {
    float* memL = memory[0];
    float* memR = memory[1];
    const int32_t m = mask;
    const float feed = feedGain;
    auto tap = [m](const float* line, double position) {
        const double k = std::floor(position);
        const float f = static_cast<float>(position - k);
        const int32_t at = static_cast<int32_t>(k);
        return (1.0f - f) * line[at & m] + f * line[(at + 1) & m];
    };
#if QDV_WIDE_LANES
    const bool wide = WideLanes::active();
#endif
    for (int i = 0; i < frames;) {
        lfoStep();
        const int stop = std::min(frames, i + ControlFrames);
        const float wetL = (1.0f + triangleL * panDepth) * wetGain;
        const float wetR = (1.0f - triangleL * panDepth) * wetGain;
        const double rateL = rate[0], rateR = rate[1];
        double readL = read[0], readR = read[1];
        int32_t w = writeCounter;
#if QDV_WIDE_LANES
        if (wide && stop - i == ControlFrames) {
            // The heads' last positions in the step, frame by frame as the
            // plain loop steps them.
            double lastL = readL, lastR = readR;
            for (int j = 1; j < ControlFrames; ++j) {
                lastL += rateL;
                lastR += rateR;
            }
            if (clearOfWrites(readL, lastL, w) && clearOfWrites(readR, lastR, w)) {
                float tapL[ControlFrames], tapR[ControlFrames];
                headSteps(memL, m, readL, rateL, inL + i, feed, w, tapL);
                headSteps(memR, m, readR, rateR, inR + i, feed, w, tapR);
                for (int j = 0; j < ControlFrames; ++j) {
                    writer.putDW(outL, inL[i + j], wetL * tapL[j]);
                    writer.putDW(outR, inR[i + j], wetR * tapR[j]);
                }
                i = stop;
                w += ControlFrames;
                readL = lastL + rateL;
                readR = lastR + rateR;
            }
        }
#endif
#if defined(__SSE2__)
        if (i < stop)
            i = stereoSteps(i, stop, inL, inR, outL, outR, writer, readL, readR, rateL, rateR, wetL, wetR, w);
#endif
        for (; i < stop; ++i) {
            const float left = tap(memL, readL);
            const float right = tap(memR, readR);
            const float l = inL[i];
            const float r = inR[i];
            writer.putDW(outL, l, wetL * left);
            writer.putDW(outR, r, wetR * right);
            memL[w & m] = tinyToZero(std::clamp(left * feed + l, -1.0f, 1.0f));
            memR[w & m] = tinyToZero(std::clamp(right * feed + r, -1.0f, 1.0f));
            ++w;
            readL += rateL;
            readR += rateR;
        }
        read[0] = readL;
        read[1] = readR;
        writeCounter = w;
    }
}

void Flanger2_c::render(int frames) {
    if (!enterRender())
        return;
    renderStereo(frames, [&](auto... buffers) { kernel(frames, buffers...); });
    if (memory.made() && writeCounter >= RebaseAt) {
        const int32_t rebased = memory.length() + (writeCounter & mask);
        const int32_t by = writeCounter - rebased;
        writeCounter = rebased;
        read[0] -= by;
        read[1] -= by;
    }
    leaveRender();
}

bool Flanger2_c::holdsSubnormal() const {
    return memory.holdsSubnormal();
}
