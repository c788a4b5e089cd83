// The channel bit crusher.

#include "dsp/CrushX_c.h"

#include "Source/Synth/ChunkChain.h"
#include "dsp/ResonantBand.h"
#include "dsp/Subnormals.h"

#include <algorithm>
#include <cmath>

namespace {
// At or below this sample rate checkSetFlagReady keeps the crusher from rendering.
constexpr float MinRate = 11000.0f;
constexpr float InvReferenceRate = 2.26757365e-05f;  // 1 / 44100
// The share of each DC-free output sample that the DC tracker in renderCrush takes in per frame.
constexpr float DcRate = 5e-5f;
// The level follower never falls below this, so dividing by it raises a signal by at most 100
// times.
constexpr float PeakFloor = 0.01f;
constexpr int TopResolution = 1601;  // 16.01 bits, shown as infinite
} // namespace

int CrushX_c::getChunkId() { return chunkFourCC('V', 'C', 'X', '1'); }

// Builds the parameter rows once: it returns at once when the set is missing, invalid or already
// defined.
void CrushX_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[ParaVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[ParaOnOff].createOnOff("On/Off", 1);
    p[ParaResolution].createNum("Resolution", "bit", 2.0f, 100, TopResolution, 2, 400);
    p[ParaResolution].setInfiniteHi(true);
    p[ParaDither].createOnOff("Dither On/Off", 0);
    p[ParaDivider].createNum("Divider", "Samples", 2.0f, 1, 32, 0, 1);
    p[ParaDividerMode].createEnu("Divider Mode", "", 1, 3, 3, 3, "AVGSTPSLD");
    p[ParaFilterType].createEnu("Filter Type ", "", 1, 4, 4, 1, "LP12HP12BP12BR12");
    p[ParaCutoff].createNum("Cutoff", "Hz", 4.0f, 40, 20000, 0, 20000);
    p[ParaResonance].createNum("Resonance", "%", 0.0f, 0, 100, 0, 0);
    p[ParaFilterPostDiv].createOnOff("FilterPostDiv On/Off", 0);
    p[ParaAutoVolume].createOnOff("Auto Volume compensation", 1);
    p[ParaWet].createNum("Wet", "%", 0.0f, 0, 100, 2, 100);
    paraSet->spreadPara();
}

// Rates that are not positive, NaN among them, are ignored. rateScale is 44100 / rate held to
// 0.1..1: 48000 Hz gives 0.91875, and any rate up to 44100 gives 1. The exponent spreads one
// halving over rate × 0.025 frames, 1102.5 at 44100 Hz.
void CrushX_c::setSampleRate(float rate) {
    if (!(rate > 0.0f))
        return;
    rateScale = std::clamp(44100.0f / rate, 0.1f, 1.0f);
    // The level follower halves in 25 ms.
    peakDecay = static_cast<float>(std::pow(0.5, 1.0 / (static_cast<double>(rate) * 0.2 * 0.125)));
    EffectBase_c::setSampleRate(rate);
}

// After the base decides, a rate at or below MinRate clears the ready flag.
void CrushX_c::checkSetFlagReady() {
    EffectBase_c::checkSetFlagReady();
    if (sampleRate <= MinRate)
        ready.store(false);
}

// Tempo changes leave the crusher alone, and nothing is cached without a row. A parameter of -1
// stands for all of them; the resolution is worked out only then or when it changed, the rest on
// every call.
void CrushX_c::cachePara(CacheReason_t reason, int, int parameter) {
    if (reason == CacheTempo || renderRow == nullptr)
        return;
    const Parameter_c* p = renderRow;
    if (parameter == -1 || parameter == ParaResolution) {
        // t is the level count rounded: 8 bits give t = 256, levels 127.5 and step 0.999 / 127.5 ≈
        // 0.00784.
        const int t = static_cast<int>(std::pow(2.0, static_cast<double>(p[ParaResolution].getReal())) + 0.5);
        levels = static_cast<float>(t - 1) * 0.5f;
        step = 0.999f / levels;
    }
    const float cutoff = p[ParaCutoff].getReal();
    // cutoffFactor is cutoff / 44100 scaled down for faster rates: 1000 Hz at 48000 Hz gives
    // 0.02083, and a coefficient of (2 - 0.02083) × 0.02083 ≈ 0.0412.
    cutoffFactor = cutoff * InvReferenceRate * rateScale;
    filterCoefficient = (2.0 - cutoffFactor) * cutoffFactor;
    resonance = static_cast<float>(static_cast<double>(p[ParaResonance].getReal()) * 0.01);
    filterType = p[ParaFilterType].getVal();
    // The filter is skipped only for a low-pass open to 19999 Hz or more with resonance at most
    // 0.1 %.
    filterActive = cutoff < 19999.0f || static_cast<double>(p[ParaResonance].getReal()) > 0.1 ||
                   filterType != FilterLowPass;
    ditherOn = p[ParaDither].getVal() != 0;
    // The length is at least 1; a length of 4 gives factor 0.25 and rest 0.75, and only lengths
    // above 1 switch the divider on.
    dividerLength = std::max(1, p[ParaDivider].getVal());
    dividerFactor = std::clamp(1.0f / static_cast<float>(dividerLength), 0.0f, 1.0f);
    dividerRest = 1.0f - dividerFactor;
    dividerOn = dividerLength > 1;
    dividerMode = p[ParaDividerMode].getVal();
    filterPostDiv = p[ParaFilterPostDiv].getVal() != 0;
    autoVolume = p[ParaAutoVolume].getVal() != 0;
    wet = p[ParaWet].getReal();
}

// Unless flag is set, both channels start again from zero with their counters at the divider
// length, so step and slide first take a new sample on the length-th frame.
void CrushX_c::prepProc(int set, const Note_c& n, bool flag) {
    EffectBase_c::prepProc(set, n, flag);
    if (renderRow == nullptr || flag)
        return;
    for (Channel& c : channels) {
        c = Channel{};
        c.counter = dividerLength;
    }
}

// Per sample the peak jumps to |x| when x exceeds it and otherwise decays by peakDecay down to
// PeakFloor; x is divided by the peak, dithered with half the carried error, quantised, freed of
// its tracked DC and scaled back by the peak. At 8 bits, x = 0.02 with peak 0.04 gives v = 0.5,
// level index 192 and q ≈ 0.5064, which comes out near 0.0203. The peak is one for both channels,
// so the right channel's block starts from where the left's ended.
void CrushX_c::renderCrush(int frames, const float* in, float* out, Channel& c) {
    // The four combinations of dither and level following.
    const bool dither = ditherOn;
    const bool follow = autoVolume;
    float e = c.ditherError;
    float p = peak;
    for (int i = 0; i < frames; ++i) {
        const float x = in[i];
        if (follow) {
            if (x > p)
                p = x;
            else if (-x > p)
                p = -x;
            else
                p = std::max(PeakFloor, p * peakDecay);
        }
        float v = follow ? x / p : x;
        if (dither)
            v += 0.5f * e;
        const float q = quantise(v);
        if (dither)
            e = follow ? x - q : v - q;
        const float y = q - c.dc;
        // The DC step is added in double before rounding back to float.
        c.dc = static_cast<float>(static_cast<double>(c.dc) + static_cast<double>(y * DcRate));
        out[i] = follow ? y * p : y;
    }
    c.ditherError = e;
    peak = p;
}

// A state-variable filter in double: the high output is the input less the low output and the
// damped band, then band and low each integrate by the coefficient. Resonance 100 % makes the
// damping 0. Band reject sums low and high; low-pass and any other type give low.
void CrushX_c::renderFilter(int frames, const float* in, float* out, Channel& c) {
    const double damping = 1.0 - static_cast<double>(resonance);
    const double f = filterCoefficient;
    for (int i = 0; i < frames; ++i) {
        // The band state's soft limit keeps an undamped filter (resonance
        // 100 %) bounded, as in the filter effect and the wah.
        const double band = softLimitBand(c.band);
        c.high = in[i] - c.low - damping * band;
        c.band = band + f * c.high;
        c.low += f * c.band;
        double y = c.low;
        switch (filterType) {
        case FilterHighPass:
            y = c.high;
            break;
        case FilterBandPass:
            y = c.band;
            break;
        case FilterBandReject:
            y = c.low + c.high;
            break;
        default:
            break;
        }
        out[i] = static_cast<float>(y);
    }
}

// Average is a one-pole smoother with factor 1 / length (at length 4, hold moves a quarter of the
// way to x each frame). Step holds x for length frames. Any other mode slides: every length frames
// it sets a slope that reaches that frame's x in length frames, and hold moves along it each
// frame. Counter, hold and slope carry across blocks in the channel.
void CrushX_c::renderDiv(int frames, const float* in, float* out, Channel& c) {
    const float a = dividerFactor;
    const float rest = dividerRest;
    const int n = dividerLength;
    for (int i = 0; i < frames; ++i) {
        const float x = in[i];
        if (dividerMode == DivAverage) {
            c.hold = x * a + c.hold * rest;
        } else if (dividerMode == DivStep) {
            if (--c.counter <= 0) {
                c.hold = x;
                c.counter = n;
            }
        } else {
            if (--c.counter <= 0) {
                c.slide = (x - c.hold) * a;
                c.counter = n;
            }
            c.hold += c.slide;
        }
        out[i] = c.hold;
    }
}

// The crusher writes into out and the later stages work on it in place; filterPostDiv chooses
// whether the filter runs before or after the divider.
void CrushX_c::renderCore(int frames, const float* in, float* out, Channel& c) {
    renderCrush(frames, in, out, c);
    if (filterActive && !filterPostDiv)
        renderFilter(frames, out, out, c);
    if (dividerOn)
        renderDiv(frames, out, out, c);
    if (filterActive && filterPostDiv)
        renderFilter(frames, out, out, c);
}

// Mixes dry and wet into the output: added to what it holds, or stored when
// the output is the input's own memory (so Wet 0 gives back the input).
void CrushX_c::mix(const float* in, const float* wetSignal, float* out, int frames) {
    const float w = wet;
    const float dry = 1.0f - w;
    // The offset flips sign every frame and is saved for the next call, so its alternation runs on
    // across blocks and channels.
    float z = offset;
    if (in == out) {
        for (int j = 0; j < frames; ++j) {
            out[j] = w * wetSignal[j] + dry * in[j] - z;
            z = -z;
        }
    } else {
        for (int j = 0; j < frames; ++j) {
            out[j] += w * wetSignal[j] + dry * in[j] - z;
            z = -z;
        }
    }
    offset = z;
}

// Without a successful enterRender it returns at once; otherwise every path ends in leaveRender.
// Long blocks pass through the scratch block in pieces of ScratchFrames frames. A missing or empty
// input, or one that is neither mono nor stereo, leaves the output untouched.
void CrushX_c::render(int frames) {
    if (!enterRender())
        return;
    if (ready.load() && inBuf != nullptr && outBuf1 != nullptr && hasContent(inBuf) && frames > 0) {
        float scratch[ScratchFrames];
        if (inBuf->hasMono()) {
            float* in = nullptr;
            float* out = nullptr;
            if (outBuf1->wantWriteMono(&out, false) && inBuf->wantReadMono(&in, false)) {
                for (int at = 0; at < frames; at += ScratchFrames) {
                    const int n = std::min(ScratchFrames, frames - at);
                    renderCore(n, in + at, scratch, channels[0]);
                    mix(in + at, scratch, out + at, n);
                }
                outBuf1->doneWriteMono();
            }
        } else if (inBuf->hasStereo()) {
            float* inL = nullptr;
            float* inR = nullptr;
            float* outL = nullptr;
            float* outR = nullptr;
            if (outBuf1->wantWriteStereo(&outL, &outR, true) && inBuf->wantReadStereo(&inL, &inR)) {
                for (int at = 0; at < frames; at += ScratchFrames) {
                    const int n = std::min(ScratchFrames, frames - at);
                    renderCore(n, inL + at, scratch, channels[0]);
                    mix(inL + at, scratch, outL + at, n);
                    // The left channel is finished and mixed before the right reuses the same
                    // scratch block.
                    renderCore(n, inR + at, scratch, channels[1]);
                    mix(inR + at, scratch, outR + at, n);
                }
                outBuf1->doneWriteStereo(true);
            }
        }
    }
    leaveRender();
}

// Looks through both channels' state and the shared peak.
bool CrushX_c::holdsSubnormal() const {
    for (const Channel& c : channels)
        if (anySubnormal(c.ditherError, c.hold, c.slide, c.dc) || anySubnormal(c.low, c.high, c.band))
            return true;
    return anySubnormal(peak);
}
