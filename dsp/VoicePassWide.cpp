// The voice pass for processors with AVX2. Eight frames at a time, sets of
// eight voices side by side: each voice's layers are read into two vectors
// (the player's steps, fused multiply-adds as playWide takes them), the
// stage inputs of a set are transposed into one vector per frame, the hum
// stages step (the single loop's operations, lane by lane, no fused
// multiply-add), their additions come back to the voices, and each voice's
// samples times its levels and gains are added into its instrument's sums
// (the pan stages' operations). Up to MaxSets sets run side by side, so
// that the hum stages' recurrences overlap.

#include "dsp/VoicePass.h"

#include "Source/Synth/Synth.h"
#include "dsp/PanVol_c.h"
#include "dsp/PhaHum_c.h"
#include "dsp/SamQD_c.h"
#include "dsp/WideLanes.h"
#include "samples/WaveSample_c.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#if QDV_WIDE_LANES

#include <immintrin.h>

#if defined(__clang__)
#define QDV_VOICE_PASS_BEGIN _Pragma("clang attribute push(__attribute__((target(\"avx2,fma\"))), apply_to = function)")
#define QDV_VOICE_PASS_END _Pragma("clang attribute pop")
#else
#define QDV_VOICE_PASS_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2,fma\")")
#define QDV_VOICE_PASS_END _Pragma("GCC pop_options")
#endif

QDV_VOICE_PASS_BEGIN

#include "dsp/PhaHumLanes.h"
#include "dsp/SamQDWideStep.h"
#include "dsp/VectorLanes.h"

namespace {

constexpr int Lanes = 8;    // voices of a set
constexpr int MaxSets = 4;  // sets side by side
constexpr int Frames = VoicePass::StepFrames;
static_assert(Frames == Lanes, "a set's transposition turns eight frames of eight voices");

// A layer of a voice through the block: its whole steps as playWide (or
// copyWide) plays them, then, from the step in which it ends, the frame
// formula, as the player's own render goes on after its step loops.
struct LayerRun {
    const float* left;
    const float* right;
    const double* steps;
    double position;
    double end;
    float gain;
    bool copy;
    bool frameByFrame;
    bool done;
};

// Adds chunk c of the layer into l (and r for a stereo layer).
template <bool Stereo>
inline void addLayer(LayerRun& run, int c, Float8& l, Float8& r) {
    if (run.done)
        return;
    const __m256 gain = _mm256_set1_ps(run.gain);
    if (!run.frameByFrame) {
        if (run.copy) {
            const int first = static_cast<int>(run.position);
            if (static_cast<double>(first) + (Frames - 1) < run.end) {
                prefetchAhead(run.left, first);
                l = _mm256_fmadd_ps(copyFrames(run.left + first), gain, l);
                if constexpr (Stereo) {
                    prefetchAhead(run.right, first);
                    r = _mm256_fmadd_ps(copyFrames(run.right + first), gain, r);
                }
                run.position = first + Frames;
                return;
            }
        } else {
            const Step step(run.position, run.steps[c], nullptr);
            if (step.last < run.end) {
                prefetchAhead(run.left, step.first);
                if constexpr (Stereo)
                    prefetchAhead(run.right, step.first);
                if (step.reach == Reach::Near) [[likely]] {
                    l = _mm256_fmadd_ps(interpolate<Reach::Near>(run.left, step), gain, l);
                    if constexpr (Stereo)
                        r = _mm256_fmadd_ps(interpolate<Reach::Near>(run.right, step), gain, r);
                } else if (step.reach == Reach::Mid) {
                    l = _mm256_fmadd_ps(interpolate<Reach::Mid>(run.left, step), gain, l);
                    if constexpr (Stereo)
                        r = _mm256_fmadd_ps(interpolate<Reach::Mid>(run.right, step), gain, r);
                } else {
                    l = _mm256_fmadd_ps(interpolate<Reach::Far>(run.left, step), gain, l);
                    if constexpr (Stereo)
                        r = _mm256_fmadd_ps(interpolate<Reach::Far>(run.right, step), gain, r);
                }
                run.position = step.next;
                return;
            }
        }
        run.frameByFrame = true;
    }
    // The frame formula, on the frames while the position lies below the end.
    double position = run.position;
    if (!(position < run.end)) {
        run.done = true;
        return;
    }
    float left[Frames];
    float right[Frames];
    storeLanes(left, l);
    storeLanes(right, r);
    const double step = run.steps[c];
    const float g = run.gain;
    for (int j = 0; j < Frames && position < run.end; ++j) {
        const int k = static_cast<int>(position);
        const double t = position - k;
        const double u = 1.0 - t;
        left[j] += static_cast<float>(run.left[k] * u + run.left[k + 1] * t) * g;
        if constexpr (Stereo)
            right[j] += static_cast<float>(run.right[k] * u + run.right[k + 1] * t) * g;
        position += step;
    }
    run.position = position;
    run.done = !(position < run.end);
    l = loadLanes<Float8>(left);
    r = loadLanes<Float8>(right);
}

// A voice of one layer through the block's whole steps, the layer's state
// in registers: what addLayer works out for it chunk by chunk, bit for bit
// (the same step, positions, interpolation and sums), without its checks
// between the layers of a voice. The products of the frame step that the
// step's positions take are formed once for as long as the step holds.
// Returns the chunks played; from the first chunk whose step reaches the
// layer's end, addLayer goes on (its frame formula).
template <bool Stereo, bool Again>
int playSingle(const VoicePass::Layer_t& layer, const float* pattern, float* outL, float* outR, int chunks,
               double& position) {
    const float* const left = layer.left;
    const float* const right = layer.right;
    const double end = layer.end;
    const __m256 gain = _mm256_set1_ps(layer.gain);
    double x = position;
    int c = 0;
    auto store = [&](int at, __m256 l, __m256 r) {
        const __m256 silence = _mm256_loadu_ps(pattern + at);
        l = _mm256_fmadd_ps(l, gain, silence);
        if constexpr (Again)
            l = _mm256_add_ps(l, silence);
        _mm256_storeu_ps(outL + at, l);
        if constexpr (Stereo) {
            r = _mm256_fmadd_ps(r, gain, silence);
            if constexpr (Again)
                r = _mm256_add_ps(r, silence);
            _mm256_storeu_ps(outR + at, r);
        }
    };
    if (layer.copy) {
        for (; c < chunks; ++c) {
            const int first = static_cast<int>(x);
            if (!(static_cast<double>(first) + (Frames - 1) < end))
                break;
            prefetchAhead(left, first);
            if constexpr (Stereo)
                prefetchAhead(right, first);
            store(c * Frames, copyFrames(left + first), Stereo ? copyFrames(right + first) : __m256{});
            x = first + Frames;
        }
        position = x;
        return c;
    }
    // The step's products, as Step forms them.
    double held = 0.0;
    __m256d lanesLow = _mm256_setzero_pd();
    __m256d lanesHigh = _mm256_setzero_pd();
    double reach = 0.0;
    double advance = 0.0;
    bool made = false;
    for (; c < chunks; ++c) {
        const double frameStep = layer.steps[c];
        if (!made || frameStep != held) {
            const __m256d stepped = _mm256_set1_pd(frameStep);
            lanesLow = _mm256_mul_pd(_mm256_set_pd(3.0, 2.0, 1.0, 0.0), stepped);
            lanesHigh = _mm256_mul_pd(_mm256_set_pd(7.0, 6.0, 5.0, 4.0), stepped);
            reach = 7.0 * frameStep;
            advance = 8.0 * frameStep;
            held = frameStep;
            made = true;
        }
        // Step(x, frameStep): a step that is not a number fails the test.
        if (!(x + reach < end))
            break;
        const int first = _mm_cvttsd_si32(_mm_set_sd(x));
        const double from = x - static_cast<double>(first);
        const __m256d start = _mm256_set1_pd(from);
        const __m256d p0 = _mm256_add_pd(start, lanesLow);
        const __m256d p1 = _mm256_add_pd(start, lanesHigh);
        const double reach7 = from + reach;
        const __m128i k0 = _mm256_cvttpd_epi32(p0);
        const __m128i k1 = _mm256_cvttpd_epi32(p1);
        const __m128 t0 = _mm256_cvtpd_ps(_mm256_sub_pd(p0, _mm256_cvtepi32_pd(k0)));
        const __m128 t1 = _mm256_cvtpd_ps(_mm256_sub_pd(p1, _mm256_cvtepi32_pd(k1)));
        Step step(_mm256_set_m128(t1, t0), _mm256_set_m128i(k1, k0), first);
        prefetchAhead(left, first);
        if constexpr (Stereo)
            prefetchAhead(right, first);
        if (reach7 < StepFrames) [[likely]]
            store(c * Frames, interpolate<Reach::Near>(left, step),
                  Stereo ? interpolate<Reach::Near>(right, step) : __m256{});
        else if (reach7 < WindowFloats - 1)
            store(c * Frames, interpolate<Reach::Mid>(left, step),
                  Stereo ? interpolate<Reach::Mid>(right, step) : __m256{});
        else
            store(c * Frames, interpolate<Reach::Far>(left, step),
                  Stereo ? interpolate<Reach::Far>(right, step) : __m256{});
        x = x + advance;
    }
    position = x;
    return c;
}

// A pan stage's level glide through the block, frame by frame as its
// grouped render forms it: the frames up to its next step one after
// another, the whole steps each from the step's first level, the rest one
// after another.
struct Glide {
    float amp;
    float increment;
    int counter;
    const float* stream;
    float* levels;
    int at;     // the next frame
    int whole;  // whole steps from there
};

// The whole step s of the glide (from its frame `at`), and the level after it.
inline void glideStep(Glide& g, int s) {
    const __m256 ramp = _mm256_set_ps(8.0f, 7.0f, 6.0f, 5.0f, 4.0f, 3.0f, 2.0f, 1.0f);
    const float inc = (g.stream[s] - g.amp) * 0.125f;
    _mm256_storeu_ps(g.levels + g.at + s * Frames,
                     _mm256_add_ps(_mm256_set1_ps(g.amp), _mm256_mul_ps(_mm256_set1_ps(inc), ramp)));
    g.amp += inc * 8.0f;
    g.increment = inc;
}

// The glides of several pan stages: one glide alone is a chain of
// dependent steps, so the steps of all run in turn and overlap.
void makeLevels(Glide* glides, int count, int frames) {
    int sharedSteps = frames / Frames;
    for (int k = 0; k < count; ++k) {
        Glide& g = glides[k];
        for (g.at = 0; g.at < frames && (g.counter & (Frames - 1)) != 0; ++g.at) {
            g.amp += g.increment;
            g.levels[g.at] = g.amp;
            ++g.counter;
        }
        g.whole = (frames - g.at) / Frames;
        sharedSteps = std::min(sharedSteps, g.whole);
    }
    for (int s = 0; s < sharedSteps; ++s)
        for (int k = 0; k < count; ++k)
            glideStep(glides[k], s);
    for (int k = 0; k < count; ++k) {
        Glide& g = glides[k];
        for (int s = sharedSteps; s < g.whole; ++s)
            glideStep(g, s);
        g.at += g.whole * Frames;
        g.counter += g.whole * Frames;
        g.stream += g.whole;
        for (; g.at < frames; ++g.at) {
            if ((g.counter & (Frames - 1)) == 0)
                g.increment = (*g.stream++ - g.amp) * 0.125f;
            g.amp += g.increment;
            g.levels[g.at] = g.amp;
            ++g.counter;
        }
    }
}

// Asks for the samples the voice's layers read in the block: from the
// position on, as far as the first step's rate reaches (a faster rate later
// in the block finds the rest on its way). Hints never fault, so the
// addresses past a layer's end (or data) are only formed as numbers.
void prefetchBlock(const VoicePass::Voice_t& voice, int frames) {
    constexpr int LineFloats = 64 / static_cast<int>(sizeof(float));
    for (int k = 0; k < voice.layerCount; ++k) {
        const VoicePass::Layer_t& layer = voice.layers[k];
        const double reach = layer.steps[0] * frames + 2.0;
        if (!(layer.position >= 0.0) || !(reach > 0.0) || reach > 4.0 * VoicePass::MaxFrames)
            continue;
        const auto first = static_cast<intptr_t>(layer.position);
        const auto last = first + static_cast<intptr_t>(reach);
        for (const float* channel : {layer.left, layer.right}) {
            if (channel == nullptr)
                continue;
            const auto base = reinterpret_cast<uintptr_t>(channel);
            for (intptr_t f = first; f < last; f += LineFloats)
                _mm_prefetch(reinterpret_cast<const char*>(base + static_cast<uintptr_t>(f) * sizeof(float)),
                             _MM_HINT_T0);
        }
    }
}

} // namespace

void VoicePass::play(Voice_t& voice, int frames) {
    const int chunks = frames / Frames;
    const float* const pattern = Synth::NullBuffer;
    LayerRun runs[SamQD_c::MaxLayers];
    const int layerCount = voice.layerCount;
    for (int k = 0; k < layerCount; ++k) {
        const Layer_t& layer = voice.layers[k];
        runs[k] = LayerRun{layer.left, layer.right, layer.steps, layer.position, layer.end,
                           layer.gain, layer.copy,  false,       false};
    }
    const bool again = voice.patternAgain;
    float* const outL = voice.samples[0];
    float* const outR = voice.samples[1];
    int c = 0;
    if (layerCount == 1) {
        // Most voices play one layer: its whole steps in a loop of their own.
        const Layer_t& layer = voice.layers[0];
        double& at = runs[0].position;
        if (voice.stereo)
            c = again ? playSingle<true, true>(layer, pattern, outL, outR, chunks, at)
                      : playSingle<true, false>(layer, pattern, outL, outR, chunks, at);
        else
            c = again ? playSingle<false, true>(layer, pattern, outL, outR, chunks, at)
                      : playSingle<false, false>(layer, pattern, outL, outR, chunks, at);
    }
    for (; c < chunks; ++c) {
        const Float8 silence = loadLanes<Float8>(pattern + c * Frames);
        Float8 x = silence;
        Float8 y = silence;
        if (voice.stereo) {
            for (int k = 0; k < layerCount; ++k)
                addLayer<true>(runs[k], c, x, y);
            if (again)
                y += silence;
            storeLanes(outR + c * Frames, y);
        } else {
            for (int k = 0; k < layerCount; ++k)
                addLayer<false>(runs[k], c, x, y);
        }
        if (again)
            x += silence;
        storeLanes(outL + c * Frames, x);
    }
    bool playing = false;
    for (int k = 0; k < layerCount; ++k) {
        voice.sampler->note[voice.layers[k].slot].position = runs[k].position;
        playing = playing || runs[k].position < runs[k].end;
    }
    voice.playing = playing;
}

namespace {

// The lanes of a set of eight voices in the hum and pan pass.
struct SetLanes {
    const float* left[Lanes];   // the samples, each voice's own
    const float* right[Lanes];  // the left again for a mono voice
    const float* levels[Lanes];
    float* sumL[Lanes];
    float* sumR[Lanes];
    float gainL[Lanes];
    float gainR[Lanes];
    uint32_t hums;             // lanes whose hum stage runs
    uint32_t pans;             // lanes whose pan stage adds
    uint32_t stereo;
};

// The sets' chunks, their hum stages' recurrences side by side; the stage
// memories stay in registers.
template <int Sets>
void runSets(const SetLanes* sets, HumLanesOf<Float8>* hums, int chunks) {
    HumLanesOf<Float8> h[Sets];
    for (int s = 0; s < Sets; ++s)
        h[s] = hums[s];
    for (int c = 0; c < chunks; ++c) {
        const int at = c * Frames;
        Float8 u[Sets][Lanes];
        for (int s = 0; s < Sets; ++s) {
            const SetLanes& set = sets[s];
            // The stage input as the hum stage forms it from its buffer: a
            // quarter of the channels' sum, half the mono channel.
            for (int l = 0; l < Lanes; ++l) {
                const Float8 x = loadLanes<Float8>(set.left[l] + at);
                u[s][l] = (set.stereo >> l & 1u) != 0 ? 0.25f * (x + loadLanes<Float8>(set.right[l] + at)) : 0.5f * x;
            }
            transpose8(u[s]);
        }
        for (int j = 0; j < Frames; ++j)
            for (int s = 0; s < Sets; ++s)
                u[s][j] = h[s].step(u[s][j]);
        // The pan stages in the voices' order: each voice's sums are its
        // instrument's, whose voices come one after another, so a sum stays
        // in registers from one voice of an instrument to the next.
        float* sumL = nullptr;
        float* sumR = nullptr;
        Float8 accL{};
        Float8 accR{};
        for (int s = 0; s < Sets; ++s) {
            const SetLanes& set = sets[s];
            transpose8(u[s]);
            for (uint32_t rest = set.pans; rest != 0; rest &= rest - 1) {
                const int l = std::countr_zero(rest);
                Float8 x = loadLanes<Float8>(set.left[l] + at);
                Float8 y = loadLanes<Float8>(set.right[l] + at);
                if ((set.hums >> l & 1u) != 0) {
                    x += u[s][l];
                    y = (set.stereo >> l & 1u) != 0 ? y + u[s][l] : x;
                }
                const Float8 level = loadLanes<Float8>(set.levels[l] + at);
                if (set.sumL[l] + at != sumL) {
                    if (sumL != nullptr) {
                        storeLanes(sumL, accL);
                        storeLanes(sumR, accR);
                    }
                    sumL = set.sumL[l] + at;
                    sumR = set.sumR[l] + at;
                    accL = loadLanes<Float8>(sumL);
                    accR = loadLanes<Float8>(sumR);
                }
                accL = accL + x * level * set.gainL[l];
                accR = accR + y * level * set.gainR[l];
            }
        }
        if (sumL != nullptr) {
            storeLanes(sumL, accL);
            storeLanes(sumR, accR);
        }
    }
    for (int s = 0; s < Sets; ++s)
        hums[s] = h[s];
}

} // namespace

void VoicePass::humAndPan(Voice_t* voices, int count, int frames) {
    const int chunks = frames / Frames;
    const float* const pattern = Synth::NullBuffer;
    for (int first = 0; first < count; first += MaxSets * Lanes) {
        const int setCount = std::min(MaxSets, (count - first + Lanes - 1) / Lanes);
        SetLanes sets[MaxSets];
        HumLanesOf<Float8> hums[MaxSets];
        for (int s = 0; s < setCount; ++s) {
            SetLanes& set = sets[s];
            HumLanesOf<Float8>& h = hums[s];
            set.hums = set.pans = set.stereo = 0;
            for (int l = 0; l < Lanes; ++l) {
                const int v = first + s * Lanes + l;
                Voice_t* voice = v < count && voices[v].sounds ? &voices[v] : nullptr;
                const PhaHum_c* stage = voice != nullptr && voice->humEntered ? voice->hum : nullptr;
                // A lane without a hum stage steps from rest and adds nothing.
                h.c[l] = stage != nullptr ? stage->coefficient : 0.0f;
                h.f[l] = stage != nullptr ? stage->mix : 0.0f;
                h.s1[l] = stage != nullptr ? stage->state[0] : 0.0f;
                h.s2[l] = stage != nullptr ? stage->state[1] : 0.0f;
                h.s3[l] = stage != nullptr ? stage->state[2] : 0.0f;
                // A lane without a voice reads the pattern and adds nowhere.
                const bool stereo = voice != nullptr && voice->stereo;
                if (voice != nullptr && voice->input[0] != nullptr) {
                    set.left[l] = voice->input[0];
                    set.right[l] = voice->input[1];
                } else {
                    set.left[l] = voice != nullptr ? voice->samples[0] : pattern;
                    set.right[l] = stereo ? voice->samples[1] : set.left[l];
                }
                set.levels[l] = voice != nullptr ? voice->levels : pattern;
                set.sumL[l] = voice != nullptr ? voice->sumL : nullptr;
                set.sumR[l] = voice != nullptr ? voice->sumR : nullptr;
                set.gainL[l] = voice != nullptr ? voice->panner->leftGain : 0.0f;
                set.gainR[l] = voice != nullptr ? voice->panner->rightGain : 0.0f;
                set.hums |= static_cast<uint32_t>(stage != nullptr) << l;
                set.pans |= static_cast<uint32_t>(voice != nullptr && voice->panEntered) << l;
                set.stereo |= static_cast<uint32_t>(stereo) << l;
            }
        }
        switch (setCount) {
        case 1: runSets<1>(sets, hums, chunks); break;
        case 2: runSets<2>(sets, hums, chunks); break;
        case 3: runSets<3>(sets, hums, chunks); break;
        default: runSets<MaxSets>(sets, hums, chunks); break;
        }
        for (int s = 0; s < setCount; ++s) {
            for (uint32_t rest = sets[s].hums; rest != 0; rest &= rest - 1) {
                const int l = std::countr_zero(rest);
                PhaHum_c& stage = *voices[first + s * Lanes + l].hum;
                stage.state[0] = hums[s].s1[l];
                stage.state[1] = hums[s].s2[l];
                stage.state[2] = hums[s].s3[l];
            }
        }
    }
}

void VoicePass::render(Voice_t* voices, int count, int frames) {
    count = std::min(count, MaxVoices);
    // The players, one voice after another, into the voices' samples; the
    // pan stages' levels.
    Glide glides[MaxVoices];
    int glideCount = 0;
    for (int v = 0; v < count; ++v) {
        Voice_t& voice = voices[v];
        if (voice.input[0] == nullptr) {
            voice.sounds = voice.playerEntered && voice.layerCount > 0;
            voice.playing = false;
        }
        if (!voice.sounds)
            continue;
        // The next voice's samples are asked for while this one plays: the
        // voices of a block together read more than the nearest cache holds,
        // so each layer's run ahead of its reading is gone by the next block.
        if (v + 1 < count)
            prefetchBlock(voices[v + 1], frames);
        if (voice.input[0] == nullptr)
            play(voice, frames);
        if (voice.panEntered) {
            const PanVol_c& p = *voice.panner;
            glides[glideCount++] = Glide{p.currentAmp, p.ampIncrement, p.frameCounter, p.ampStream, voice.levels, 0, 0};
        }
    }
    makeLevels(glides, glideCount, frames);
    for (int v = 0, k = 0; v < count; ++v) {
        if (!voices[v].sounds || !voices[v].panEntered)
            continue;
        PanVol_c& p = *voices[v].panner;
        p.currentAmp = glides[k].amp;
        p.ampIncrement = glides[k].increment;
        p.frameCounter = glides[k].counter;
        ++k;
    }
    humAndPan(voices, count, frames);
    for (int v = 0; v < count; ++v) {
        if (voices[v].sounds && voices[v].panEntered && voices[v].summed != nullptr)
            *voices[v].summed = true;
        giveBack(voices[v]);
    }
}

QDV_VOICE_PASS_END

#else

void VoicePass::render(Voice_t* voices, int count, int) {
    for (int v = 0; v < count; ++v)
        giveBack(voices[v]);
}

#endif
