// The sample player.

#include "dsp/SamQD_c.h"

#include "dsp/SamQDSteps.h"
#include "dsp/WideLanes.h"

#include "Source/Synth/ChunkChain.h"
#include "Source/Synth/InBuffer2_c.h"
#include "samples/SampleLayerSource_i.h"
#include "samples/WaveSample_c.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void SamQD_c::create(SampleLayerSource_i* source, float* pitchStream) {
    memory = source;
    pitch = pitchStream;
}

int SamQD_c::getChunkId() { return chunkFourCC('G', 'S', '0', '0'); }

void SamQD_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[ParaVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[ParaOnOff].createOnOff("On/Off", 1);
    p[ParaVolume].createVolume("Volume", -48, 6, 0, true);
    p[ParaPanorama].createNum("Panorama", "", 0.0f, -100, 100, 2, 0);
    p[ParaBaseNote].createNote("Base Note", 0, 127, 0, 60);
    paraSet->spreadPara();
}

void SamQD_c::prepProc(int instrument, const Note_c& n, bool flag) {
    if (memory == nullptr)
        return;
    Generator_c::prepProc(instrument, n, flag);
    if (renderRow == nullptr)
        return;
    std::fill(std::begin(layers), std::end(layers), nullptr);
    std::fill(std::begin(note), std::end(note), LayerNote{});
    LayerNote_c values[MaxLayers];
    memory->prepProcWR(instrument, n, layers, values, MaxLayers);
    layers[MaxLayers] = nullptr;
    stereoLayers = monoLayers = false;
    for (int i = 0; i < MaxLayers && layers[i] != nullptr; ++i) {
        LayerNote& v = note[i];
        static_cast<LayerNote_c&>(v) = values[i];
        v.position = std::max(0, values[i].start);
        if (values[i].channels >= 2)
            stereoLayers = true;
        else
            monoLayers = true;
    }
    fadeLevel = fadeFactor = 1.0f;
    fade = instrument >= FirstSliceInstrument;
}

int SamQD_c::getLayerCount() const {
    int count = 0;
    while (count < MaxLayers && layers[count] != nullptr)
        ++count;
    return count;
}

double SamQD_c::pitchStep(float m, double base) { return stepFor(m, base); }

namespace {

constexpr int StepFrames = SamQD_c::PitchStepFrames;
// Frames whose pitch steps are worked out ahead, together.
constexpr int ChunkFrames = 256;
constexpr int ChunkSteps = ChunkFrames / StepFrames;

// Whether the count values from `values` on all have the bits of the first
// (a NaN never counts as holding: its steps take the general path).
[[gnu::always_inline]] inline bool sameValues(const float* values, int count) {
    uint32_t first;
    std::memcpy(&first, values, sizeof first);
    uint32_t differ = 0;
    int k = 1;
#if defined(__SSE2__)
    // Four values at a time, their bits against the first's.
    const __m128i firstBits = _mm_set1_epi32(static_cast<int>(first));
    __m128i lanes = _mm_setzero_si128();
    for (k = 0; k + 4 <= count; k += 4)
        lanes = _mm_or_si128(lanes, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(values + k)),
                                                  firstBits));
    differ = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi32(lanes, _mm_setzero_si128())) ^ 0xFFFF);
    k = std::max(k, 1);
#endif
    for (; k < count; ++k) {
        uint32_t bits;
        std::memcpy(&bits, values + k, sizeof bits);
        differ |= bits ^ first;
    }
    return differ == 0 && values[0] == values[0];
}

// What the frame formula reads of one layer's piece and never changes.
struct FrameSource {
    const float* dataL;
    const float* dataR;  // stereo layers only
    float* outL;         // at the piece's first frame
    float* outR;         // stereo layers only
    double endPosition;
    double fadeStart;
    float layerGain;
};

// The frame formula: the frames from i up to `to` at one step, while the
// position lies below the end. The carried values stay in the caller's
// registers.
template <bool Stereo, bool Fade>
[[gnu::always_inline]] inline void playFrames(const FrameSource& source, int& i, int to, double step,
                                              double& position, float& level, float& factor) {
    const float* const dataL = source.dataL;
    const float* const dataR = source.dataR;
    float* const outL = source.outL;
    float* const outR = source.outR;
    const double endPosition = source.endPosition;
    const double fadeStart = source.fadeStart;
    const float layerGain = source.layerGain;
    for (; i < to && position < endPosition; ++i) {
        const int k = static_cast<int>(position);
        const double t = position - k;
        const double u = 1.0 - t;
        float gain = layerGain;
        if constexpr (Fade) {
            level *= factor;
            gain *= level;
        }
        // At the last frame this reads the zeroed frame behind the data.
        const double sl = dataL[k] * u + dataL[k + 1] * t;
        outL[i] += static_cast<float>(sl) * gain;
        if constexpr (Stereo) {
            const double sr = dataR[k] * u + dataR[k + 1] * t;
            outR[i] += static_cast<float>(sr) * gain;
        }
        position += step;
        if constexpr (Fade)
            if (position > fadeStart)
                factor *= SamQD_c::FadeFactorStep;
    }
}

#if defined(__SSE2__)
// stepFor of two stream values side by side, the same operations lane by
// lane. std::clamp gives -1 below -1, 1 above 1 and anything else (NaN too)
// itself, as maxps(-1, m) and then minps(1, .) do: both give their second
// operand unless the first compares greater, or less.
inline __m128d twoSteps(const float* m, __m128d base) {
    const __m128 pair = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m)));
    const __m128 clamped = _mm_min_ps(_mm_set1_ps(1.0f), _mm_max_ps(_mm_set1_ps(-1.0f), pair));
    const __m128d x = _mm_cvtps_pd(clamped);
    const __m128d a = _mm_mul_pd(_mm_set1_pd(SamQD_c::PitchCubic1), x);
    const __m128d b = _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(SamQD_c::PitchCubic2), x), x);
    const __m128d c = _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(_mm_set1_pd(SamQD_c::PitchCubic3), x), x), x);
    const __m128d f = _mm_add_pd(_mm_add_pd(_mm_add_pd(_mm_set1_pd(1.0), a), b), c);
    return _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(_mm_mul_pd(f, f), f), f), base);
}

// The frames of one pitch step read side by side, lane by lane the same IEEE
// operations as the frame formula in playLayer: the integer part and
// fraction of two positions per double vector, each frame's two neighbouring
// samples fetched by one 8-byte load, the interpolation in doubles, the gain
// and the add in floats. The positions arrive in registers, built from the
// serial position chain, so that no vector load waits on scalar stores.
// (Conversions and adds share the execution ports that bound this loop, so
// the integer parts are converted once per pair and moved out, not
// converted again one by one.)
struct StepFramesSSE2 {
    static_assert(StepFrames % 4 == 0);
    // Frames 2m and 2m + 1, the first in the low lane.
    __m128d position[StepFrames / 2];
    // Position of the step's last frame and the position after it.
    double last = 0.0;
    double next = 0.0;

    // The positions from the first frame's on, one add of the step after
    // another.
    StepFramesSSE2(double first, double step) {
        double x = first;
        for (int m = 0; m < StepFrames / 2; ++m) {
            const double a = x;
            x += step;
            const double b = x;
            x += step;
            position[m] = _mm_set_pd(b, a);
            last = b;
        }
        next = x;
    }

    // The positions of the frames and the one after the last (StepFrames
    // + 1 values).
    void positions(double* at) const {
        for (int m = 0; m < StepFrames / 2; ++m)
            _mm_storeu_pd(at + 2 * m, position[m]);
        at[StepFrames] = next;
    }

    template <bool Stereo>
    void add(const float* dataL, const float* dataR, const __m128* gain, float* outL, float* outR) const {
        const __m128d one = _mm_set1_pd(1.0);
        for (int m = 0; m < StepFrames / 4; ++m) {
            const __m128d p01 = position[2 * m];
            const __m128d p23 = position[2 * m + 1];
            const __m128i k01 = _mm_cvttpd_epi32(p01);
            const __m128i k23 = _mm_cvttpd_epi32(p23);
            const __m128d t01 = _mm_sub_pd(p01, _mm_cvtepi32_pd(k01));
            const __m128d t23 = _mm_sub_pd(p23, _mm_cvtepi32_pd(k23));
            const __m128d u01 = _mm_sub_pd(one, t01);
            const __m128d u23 = _mm_sub_pd(one, t23);
            const int k[4] = {_mm_cvtsi128_si32(k01), _mm_cvtsi128_si32(_mm_shuffle_epi32(k01, 1)),
                              _mm_cvtsi128_si32(k23), _mm_cvtsi128_si32(_mm_shuffle_epi32(k23, 1))};
            addFour(dataL, k, u01, t01, u23, t23, gain[m], outL + 4 * m);
            if constexpr (Stereo)
                addFour(dataR, k, u01, t01, u23, t23, gain[m], outR + 4 * m);
        }
    }

private:
    // data[k] and data[k + 1] of two frames as {data[ka], data[kb], data[ka + 1], data[kb + 1]}.
    static __m128 neighbours(const float* data, int ka, int kb) {
        const __m128 a = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(data + ka)));
        const __m128 b = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(data + kb)));
        return _mm_unpacklo_ps(a, b);
    }
    // data[k] * u + data[k + 1] * t of two frames.
    static __m128d interpolate(__m128 pair, __m128d u, __m128d t) {
        const __m128d below = _mm_cvtps_pd(pair);
        const __m128d above = _mm_cvtps_pd(_mm_movehl_ps(pair, pair));
        return _mm_add_pd(_mm_mul_pd(below, u), _mm_mul_pd(above, t));
    }
    static void addFour(const float* data, const int* k, __m128d u01, __m128d t01, __m128d u23, __m128d t23,
                        __m128 gain, float* out) {
        const __m128d s01 = interpolate(neighbours(data, k[0], k[1]), u01, t01);
        const __m128d s23 = interpolate(neighbours(data, k[2], k[3]), u23, t23);
        const __m128 s = _mm_movelh_ps(_mm_cvtpd_ps(s01), _mm_cvtpd_ps(s23));
        _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_mul_ps(s, gain)));
    }
};

// The SSE2 loop of SamQDSteps. The positions of a step run one add after
// another as ever, and its frames are then read side by side. The next
// step's positions are worked out before this step's frames are read, so
// that the serial chain runs alongside the reading. The step is never
// negative, so when a step's last frame is below the end all its frames
// are. Inlined into the block loop, where it measures faster than as a call
// per chunk.
template <bool Stereo, bool Fade>
[[gnu::always_inline]] inline int playStepsSse2(SamQDSteps::Run_t& run) {
    // In registers: the output stores could otherwise alias the run.
    const float* const dataL = run.dataL;
    const float* const dataR = run.dataR;
    float* const outL = run.outL;
    float* const outR = run.outR;
    const double* const steps = run.steps;
    const int count = run.count;
    const double endPosition = run.endPosition;
    const float layerGain = run.layerGain;
    float level = run.level;
    float factor = run.factor;
    double position = run.position;
    int s = 0;
    StepFramesSSE2 current(position, steps[0]);
    while (current.last < endPosition) {
        const StepFramesSSE2 following(current.next, steps[s + 1]);
        __m128 gain[StepFrames / 4];
        if constexpr (Fade) {
            double at[StepFrames + 1];
            current.positions(at);
            float g[StepFrames];
            SamQDSteps::fadeGains(at + 1, run, level, factor, g);
            for (int m = 0; m < StepFrames / 4; ++m)
                gain[m] = _mm_set_ps(g[4 * m + 3], g[4 * m + 2], g[4 * m + 1], g[4 * m]);
        } else {
            for (__m128& g : gain)
                g = _mm_set1_ps(layerGain);
        }
        current.add<Stereo>(dataL, dataR, gain, outL + s * StepFrames, Stereo ? outR + s * StepFrames : nullptr);
        position = current.next;
        if (++s == count)
            break;
        current = following;
    }
    run.position = position;
    run.level = level;
    run.factor = factor;
    return s;
}

// The SSE2 loop for a run at its file's rate: each frame's position is a
// whole frame k, its fraction 0, so the formula's sample is
// data[k] x 1 + data[k + 1] x 0, which the floats give exactly (a sum with
// a zero); the gain and the add as the loop has them.
template <bool Stereo, bool Fade>
[[gnu::always_inline]] inline int copyStepsSse2(SamQDSteps::Run_t& run) {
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
    const __m128 zero = _mm_setzero_ps();
    auto addFour = [zero](const float* data, __m128 gain, float* out) {
        const __m128 sample = _mm_add_ps(_mm_loadu_ps(data), _mm_mul_ps(_mm_loadu_ps(data + 1), zero));
        _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_mul_ps(sample, gain)));
    };
    int s = 0;
    // A step plays while its last frame lies below the end.
    for (; s < count && static_cast<double>(first) + (StepFrames - 1) < endPosition; ++s, first += StepFrames) {
        __m128 gain[StepFrames / 4];
        if constexpr (Fade) {
            float g[StepFrames];
            SamQDSteps::fileRateFadeGains(first, run, level, factor, g);
            for (int m = 0; m < StepFrames / 4; ++m)
                gain[m] = _mm_loadu_ps(g + 4 * m);
        } else {
            for (__m128& g : gain)
                g = _mm_set1_ps(layerGain);
        }
        for (int m = 0; m < StepFrames / 4; ++m) {
            addFour(dataL + first + 4 * m, gain[m], outL + s * StepFrames + 4 * m);
            if constexpr (Stereo)
                addFour(dataR + first + 4 * m, gain[m], outR + s * StepFrames + 4 * m);
        }
    }
    run.position = first;
    run.level = level;
    run.factor = factor;
    return s;
}
#endif

} // namespace

#if defined(__SSE2__)
template <bool Stereo, bool Fade>
int SamQDSteps::playSse2(Run_t& run) {
    return playStepsSse2<Stereo, Fade>(run);
}

template <bool Stereo, bool Fade>
int SamQDSteps::copySse2(Run_t& run) {
    return copyStepsSse2<Stereo, Fade>(run);
}

template int SamQDSteps::copySse2<true, true>(Run_t&);
template int SamQDSteps::copySse2<true, false>(Run_t&);
template int SamQDSteps::copySse2<false, true>(Run_t&);
template int SamQDSteps::copySse2<false, false>(Run_t&);

template int SamQDSteps::playSse2<true, true>(Run_t&);
template int SamQDSteps::playSse2<true, false>(Run_t&);
template int SamQDSteps::playSse2<false, true>(Run_t&);
template int SamQDSteps::playSse2<false, false>(Run_t&);
#endif

template <bool Stereo>
[[gnu::always_inline]] inline bool SamQD_c::openOutput(int offset, int& frames, float*& outL, float*& outR) {
    if constexpr (Stereo) {
        if (!outBuf1->wantWriteStereo(&outL, &outR, true))
            return false;
    } else {
        if (!outBuf1->wantWriteMono(&outL, false))
            return false;
    }
    // Never past the buffer's room.
    frames = std::min(frames, outBuf1->room() - offset);
    outL += offset;
    if constexpr (Stereo)
        outR += offset;
    return true;
}

template <bool Stereo>
[[gnu::always_inline]] inline void SamQD_c::closeOutput() {
    if constexpr (Stereo)
        outBuf1->doneWriteStereo(true);
    else
        outBuf1->doneWriteMono();
}

template <bool Stereo, bool Fade>
bool SamQD_c::playLayer(const WaveSample_c& layer, LayerNote& v, int offset, int frames, int end, double base) {
    float* outL = nullptr;
    float* outR = nullptr;
    if (!openOutput<Stereo>(offset, frames, outL, outR))
        return v.position < end;
    const float* const dataL = layer.left;
    const float* const dataR = layer.right;
    const float* stream = pitch;
    const double fadeStart = static_cast<double>(end) - FadeFrames;
    const double endPosition = end;
    // Everything the loop reads lives in registers: the output stores could
    // otherwise alias the gain, the fade and the position. The class is
    // final, so the samples are added in place as writeOut adds them.
    const float layerGain = v.gain;
    double position = v.position;
    float level = fadeLevel;
    float factor = fadeFactor;
    const FrameSource source{dataL, dataR, outL, outR, endPosition, fadeStart, layerGain};
    const bool wide = WideLanes::active();
    int i = 0;
    if (frames < StepFrames) {
        // A piece shorter than a pitch step (between note starts close
        // together): its one step, as the chunks below would take it.
        const double step = stream != nullptr ? stepFor(stream[0], base) : base;
        playFrames<Stereo, Fade>(source, i, frames, step, position, level, factor);
    }
    while (i < frames && position < endPosition) {
        // One pitch step per 8 frames. The steps of a chunk are worked out
        // first: they do not depend on the position, and out of the loop
        // their latency does not hold the position chain up.
        const int chunkEnd = std::min(frames, i + ChunkFrames);
        const int stepCount = (chunkEnd - i + StepFrames - 1) / StepFrames;
        alignas(16) double steps[ChunkSteps + 2];
        int s = 0;
        if (stream != nullptr && !wide && sameValues(stream, stepCount)) {
            // A pitch that holds through the chunk (no sweep or modulation
            // moves it) has one step for all its frames. (The wide steps
            // cost no more than this test.)
            const double step = stepFor(stream[0], base);
            for (; s < stepCount; ++s)
                steps[s] = step;
        } else if (stream != nullptr) {
#if QDV_WIDE_LANES
            if (wide)
                s = SamQDSteps::stepsWide(stream, stepCount, base, steps);
#endif
#if defined(__SSE2__)
            const __m128d base2 = _mm_set1_pd(base);
            for (; s + 2 <= stepCount; s += 2)
                _mm_store_pd(steps + s, twoSteps(stream + s, base2));
#endif
            for (; s < stepCount; ++s)
                steps[s] = stepFor(stream[s], base);
        } else {
            for (; s < stepCount; ++s)
                steps[s] = base;
        }
        steps[stepCount] = base;
        if (stream != nullptr)
            stream += stepCount;
        s = 0;
#if defined(__SSE2__)
        // Whole steps whose frames all lie below the end, read side by side
        // (a NaN step fails the test and is played frame by frame below).
        const int wholeSteps = (chunkEnd - i) / StepFrames;
        if (wholeSteps > 0) {
            SamQDSteps::Run_t run;
            run.dataL = dataL;
            run.dataR = dataR;
            run.outL = outL + i;
            run.outR = Stereo ? outR + i : nullptr;
            run.steps = steps;
            run.count = wholeSteps;
            run.endPosition = endPosition;
            run.fadeStart = fadeStart;
            run.layerGain = layerGain;
            run.position = position;
            run.level = level;
            run.factor = factor;
            if (SamQDSteps::atFileRate(run))
                s = wide ? SamQDSteps::copyWide<Stereo, Fade>(run) : copyStepsSse2<Stereo, Fade>(run);
            else
                s = wide ? SamQDSteps::playWide<Stereo, Fade>(run) : playStepsSse2<Stereo, Fade>(run);
            i += s * StepFrames;
            position = run.position;
            level = run.level;
            factor = run.factor;
        }
#endif
        // The rest frame by frame: a step cut short by the end of the
        // block, or the step in which the layer ends.
        for (; s < stepCount && position < endPosition; ++s)
            playFrames<Stereo, Fade>(source, i, std::min(chunkEnd, i + StepFrames), steps[s], position, level,
                                     factor);
    }
    v.position = position;
    fadeLevel = level;
    fadeFactor = factor;
    closeOutput<Stereo>();
    return position < endPosition;
}

// Inlined into render: the piece's frames cost less than a call's set-up.
template <bool Stereo, bool Fade>
[[gnu::always_inline]] inline bool SamQD_c::playShort(const WaveSample_c& layer, LayerNote& v, int offset,
                                                      int frames, int end, double base) {
    float* outL = nullptr;
    float* outR = nullptr;
    if (!openOutput<Stereo>(offset, frames, outL, outR))
        return v.position < end;
    // The step as playLayer takes it for a piece this short: the stream's
    // first value's, kept for the next piece that reads the same value.
    double step = base;
    if (pitch != nullptr) {
        uint32_t bits;
        std::memcpy(&bits, pitch, sizeof bits);
        if (bits != shortPitchBits || base != shortBase) {
            shortPitchBits = bits;
            shortBase = base;
            shortStep = stepFor(pitch[0], base);
        }
        step = shortStep;
    }
    const double endPosition = end;
    const FrameSource source{layer.left, layer.right, outL, outR, endPosition, endPosition - FadeFrames, v.gain};
    double position = v.position;
    float level = fadeLevel;
    float factor = fadeFactor;
    int i = 0;
    playFrames<Stereo, Fade>(source, i, frames, step, position, level, factor);
    v.position = position;
    if constexpr (Fade) {
        fadeLevel = level;
        fadeFactor = factor;
    }
    closeOutput<Stereo>();
    return position < endPosition;
}

bool SamQD_c::render(bool, int frames) {
    if (renderRow == nullptr || memory == nullptr || outBuf1 == nullptr || frames <= 0)
        return false;
    RenderScope_c scope(*this);
    if (!scope.entered())
        return false;
    bool active = false;
    for (int i = 0; i < MaxLayers && layers[i] != nullptr; ++i) {
        WaveSample_c& layer = *layers[i];
        LayerNote& v = note[i];
        // The editor may be loading or freeing this layer: skip it for this
        // block rather than wait.
        if (!layer.lock.tryAudioRead())
            continue;
        if (layer.left == nullptr || layer.frames <= 0) {
            layer.lock.releaseAudioRead();
            continue;
        }
        if (v.delay >= frames) {
            v.delay -= frames;
            // The buffer counts as written, so the stages after the player
            // keep running while the layer waits.
            float* p = nullptr;
            if (outBuf1->wantWriteMono(&p, false))
                outBuf1->doneWriteMono();
            layer.lock.releaseAudioRead();
            active = true;
            continue;
        }
        const int offset = std::max(0, v.delay);
        v.delay = 0;
        // An end beyond the data (a shorter sample loaded since) is held to
        // the frames there are.
        const int end = std::min(v.end == 0 ? layer.frames : v.end, layer.frames);
        if (v.position >= end) {
            layer.lock.releaseAudioRead();
            continue;
        }
        const double base = static_cast<double>(v.sampleRate) * (1.0 / static_cast<double>(sampleRate));
        // A layer without a rate would never move on (or move backwards).
        if (!(base > 0.0)) {
            layer.lock.releaseAudioRead();
            continue;
        }
        const int n = frames - offset;
        bool left;
        if (n < StepFrames) {
            if (layer.right != nullptr)
                left = fade ? playShort<true, true>(layer, v, offset, n, end, base)
                            : playShort<true, false>(layer, v, offset, n, end, base);
            else
                left = fade ? playShort<false, true>(layer, v, offset, n, end, base)
                            : playShort<false, false>(layer, v, offset, n, end, base);
        } else if (layer.right != nullptr) {
            left = fade ? playLayer<true, true>(layer, v, offset, n, end, base)
                        : playLayer<true, false>(layer, v, offset, n, end, base);
        } else {
            left = fade ? playLayer<false, true>(layer, v, offset, n, end, base)
                        : playLayer<false, false>(layer, v, offset, n, end, base);
        }
        active = active || left;
        layer.lock.releaseAudioRead();
    }
    return active;
}
