// The stereo flanger.

#include "dsp/Flanger2_c.h"

#include "Source/Synth/ChunkChain.h"
#include "Source/Synth/Synth.h"
#include "dsp/Subnormals.h"
#include "dsp/TempoSync.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
constexpr float Tiny = 1e-7f;
// Degrees to a fraction of a cycle.
constexpr float PerDegree = 0.0027777778f;
constexpr float FeedScale = 0.975f;
} // namespace

Flanger2_c::Flanger2_c() { active.store(false); }

Flanger2_c::~Flanger2_c() { freeMemory(); }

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
    const int want = 2 * static_cast<int>(sampleRate * MaxSeconds) + 2;
    int n = 1;
    while (n < want)
        n <<= 1;
    for (float*& m : memory) {
        m = allocSampleMem(n);
        if (m == nullptr)
            return;
    }
    length = n;
    mask = n - 1;
    initBuffer();
    resume();
    checkSetFlagReady();
}

void Flanger2_c::freeMemory() {
    ready.store(false);
    for (float*& m : memory) {
        std::free(m);
        m = nullptr;
    }
    length = 0;
    mask = 0;
}

void Flanger2_c::setSampleRate(float rate) {
    EffectBase_c::setSampleRate(rate);
    if (isActive()) {
        allocateMemory();
        ReadyThenCache(CacheSampleRate);
    }
}

void Flanger2_c::checkSetFlagReady() {
    EffectBase_c::checkSetFlagReady();
    if (memory[0] == nullptr || memory[1] == nullptr || renderRow == nullptr || length < 1)
        ready.store(false);
}

void Flanger2_c::prepProc(int set, const Note_c& n, bool flag) {
    EffectBase_c::prepProc(set, n, flag);
    ReadyThenCache(CacheNoteStart);
}

void Flanger2_c::initBuffer() {
    if (memory[0] == nullptr || memory[1] == nullptr || length < 1)
        return;
    for (int i = 0; i < length; ++i) {
        const float v = (i & 1) ? -Tiny : Tiny;
        memory[0][i] = v;
        memory[1][i] = -v;
    }
}

void Flanger2_c::resume() {
    EffectBase_c::resume();
    read[0] = read[1] = 0.0;
    writeCounter = length / 2;
}

void Flanger2_c::cachePara(CacheReason_t reason, int, int) {
    if (!ready.load() || renderRow == nullptr)
        return;
    const Parameter_c* p = renderRow;
    const double lfoRate = p[ParaModSync].getVal() > TempoSync::Off
                               ? Synth::Bpm / (60.0 * FractToQuarterMultiple(p[ParaModSync].getVal()))
                               : p[ParaModRate].getReal();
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

// The read heads may come within a frame of the write head, so the line is
// read and written frame by frame; what stays fixed over a control step (the
// read rates, the wet gains of both sides) is worked out once per step, and
// the heads and counter live in registers between the steps.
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
    for (int i = 0; i < frames;) {
        lfoStep();
        const int stop = std::min(frames, i + ControlFrames);
        const float wetL = (1.0f + triangleL * panDepth) * wetGain;
        const float wetR = (1.0f - triangleL * panDepth) * wetGain;
        const double rateL = rate[0], rateR = rate[1];
        double readL = read[0], readR = read[1];
        int32_t w = writeCounter;
#if defined(__SSE2__)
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
    float* outL = nullptr;
    float* outR = nullptr;
    float* inL = nullptr;
    float* inR = nullptr;
    if (ready.load() && frames > 0 && inBuf != nullptr && outBuf1 != nullptr &&
        outBuf1->wantWriteStereo(&outL, &outR, true) && inBuf->wantReadStereo(&inL, &inR)) {
        withWriter([&](auto w) { kernel(frames, inL, inR, outL, outR, w); });
        outBuf1->doneWriteStereo(true);
    }
    if (length > 0 && writeCounter >= RebaseAt) {
        const int32_t rebased = length + (writeCounter & mask);
        const int32_t by = writeCounter - rebased;
        writeCounter = rebased;
        read[0] -= by;
        read[1] -= by;
    }
    leaveRender();
}

bool Flanger2_c::holdsSubnormal() const {
    return anySubnormalIn(memory[0], length) || anySubnormalIn(memory[1], length);
}
