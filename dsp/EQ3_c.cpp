// The four-band equaliser.

#include "dsp/EQ3_c.h"

#include "Source/Synth/ChunkChain.h"
#include "dsp/Subnormals.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
constexpr double Pi = 3.14159265358979323846;
// Neutral thresholds: a peak's smallest gain step is 0.1 dB, a shelf's
// smallest step moves its linear gain by more than this.
constexpr float PeakNeutralDb = 0.08f;
constexpr double ShelfNeutral = 0.0115;
constexpr float MinRate = 22000.0f;
constexpr double AntiDenormal = 1e-7;

// The shelf's loop gain depends only on the frequency, not on the sample rate. For example, 2000
// Hz gives w = 0.1 and sin(0.05 pi) ≈ 0.156, while 100 Hz gives about 0.0079.
double shelfCoefficient(float frequency) {
    const float w = frequency * 0.00005f;
    return std::sin(static_cast<double>(w) * Pi * 0.5);
}
} // namespace

EQ3_c::EQ3_c() {
    // A 0 dB peak at 440 Hz, Q 1, 44100 Hz: passes the signal unchanged.
    const Peak neutral{-1.9960713291220666, 0.9686758389409361, 1.0313241610590638,
                       -1.9960713291220666, 0.9686758389409361, 0.9696272401619127};
    // Both peaking bands start from these coefficients. cachePara replaces a band's coefficients
    // only while that band is active, so an inactive band keeps whatever it last held.
    peaks[0] = peaks[1] = neutral;
}

int EQ3_c::getChunkId() { return chunkFourCC('V', 'E', 'Q', '3'); }

void EQ3_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    // Parameters are defined only when the set exists, is valid and has no definitions yet, so a
    // shared set is defined only once.
    if (paraSet != nullptr && paraSet->isValid() && !paraSet->getParaDefined()) {
        Parameter_c* p = paraSet->getParaPtr(0);
        p[ParaVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
        p[ParaFreq1].createNum("Freq", "Hz", 4.0f, 20, 11000, 0, 440);
        p[ParaGain1].createNum("Gain", "dB", 0.0f, -180, 180, 1, 0);
        p[ParaQ1].createNum("Q", "Q", 4.0f, 33, 1200, 2, 100);
        p[ParaFreq2].createNum("Freq", "Hz", 4.0f, 20, 11000, 0, 440);
        p[ParaGain2].createNum("Gain", "dB", 0.0f, -180, 180, 1, 0);
        p[ParaQ2].createNum("Q", "Q", 4.0f, 33, 1200, 2, 100);
        p[ParaFreqLo].createNum("Freq Lo", "Hz", 4.0f, 20, 1000, 0, 100);
        p[ParaGainLo].createVolume("Gain Lo", -19, 18, 0, true);
        p[ParaFreqHi].createNum("Freq Hi", "Hz", 4.0f, 440, 11000, 0, 2000);
        p[ParaGainHi].createVolume("Gain Lo", -19, 18, 0, true);
        paraSet->spreadPara();
    }
    ReadyThenCache(CacheActivation);
}

void EQ3_c::checkSetFlagReady() {
    EffectBase_c::checkSetFlagReady();
    // On top of the base checks, a sample rate of 22000 Hz or less, or a missing parameter set,
    // leaves the effect not ready. While it is not ready, cachePara and render do nothing.
    if (sampleRate <= MinRate || paraSet == nullptr)
        ready.store(false);
}

// x is 2 pi f / rate and a = 10^(gain/40), so 6 dB gives a ≈ 1.41. At 0 dB, a = 1, numerator and
// denominator match, and the band passes the signal unchanged. alpha = sin(x)/(2q) sets the width.
// n = 1/(1 + alpha/a) scales the output because the other terms are not divided by the leading
// denominator term.
EQ3_c::Peak EQ3_c::peakFor(float frequency, float gainDb, float q, float rate) {
    const float w = frequency * (1.0f / rate);
    const double x = 2.0 * Pi * static_cast<double>(w);
    const double a = std::pow(10.0, static_cast<double>(gainDb) * 0.025);
    const double alpha = std::sin(x) / (2.0 * static_cast<double>(q));
    const double c = -2.0 * std::cos(x);
    return {c, 1.0 - alpha / a, 1.0 + alpha * a, c, 1.0 - alpha * a, 1.0 / (1.0 + alpha / a)};
}

void EQ3_c::cachePara(CacheReason_t reason, int, int) {
    // Tempo changes are ignored. Without readiness or a row of current values, the previous mask
    // and coefficients stay as they are.
    if (reason == CacheTempo || !ready.load() || renderRow == nullptr)
        return;
    const Parameter_c* p = renderRow;
    // The bits are gathered in a local variable, and mask is assigned once after all four bands
    // are decided.
    int m = 0;
    fLo = shelfCoefficient(p[ParaFreqLo].getReal());
    gLo = p[ParaGainLo].getGain();
    if (std::fabs(gLo - 1.0) > ShelfNeutral)
        m = BandLowShelf;
    // A peak band is active only when its gain is more than 0.08 dB away from 0. At 0.1 dB it
    // runs; at 0 it is skipped and its coefficients are not recomputed.
    if (std::fabs(p[ParaGain1].getReal()) > PeakNeutralDb) {
        peaks[0] = peakFor(p[ParaFreq1].getReal(), p[ParaGain1].getReal(), p[ParaQ1].getReal(), sampleRate);
        m |= BandPeak1;
    }
    if (std::fabs(p[ParaGain2].getReal()) > PeakNeutralDb) {
        peaks[1] = peakFor(p[ParaFreq2].getReal(), p[ParaGain2].getReal(), p[ParaQ2].getReal(), sampleRate);
        m |= BandPeak2;
    }
    fHi = shelfCoefficient(p[ParaFreqHi].getReal());
    // The kernel adds (g - 1) times the shelf's high-pass part to the signal. A gain of 1 gives 0
    // and leaves the signal as it is; a gain of 2 gives 1 and adds the high-pass part once more.
    gHiMinus1 = static_cast<double>(p[ParaGainHi].getGain()) - 1.0;
    if (std::fabs(gHiMinus1) > ShelfNeutral)
        m |= BandHighShelf;
    mask = m;
}

// Clears the memories of both channels; the mono path uses only the first.
void EQ3_c::initBuffer() { states[0] = states[1] = State{}; }

// Mask is known at compile time, so each if constexpr drops the code of the bands that are off.
// Bands run in series: low shelf, peak 1, peak 2, high shelf. x is rounded to float between stages
// while the memories stay double.
template <int Mask, class W>
void EQ3_c::runBands(const float* in, float* out, int frames, State& s, W writer) {
    // Every call starts the offset at +1e-7, and the offset flips sign each sample. Silent input
    // therefore still feeds the filter memories a nonzero signal.
    double d = AntiDenormal;
    for (int i = 0; i < frames; ++i) {
        float x = static_cast<float>(static_cast<double>(in[i]) - d);
        d = -d;
        // The loop splits x into a high-pass hp, the band-pass loBp and the low-pass loLp, with
        // loLp clamped to [-1, 1]. The output is gLo times the low-pass, plus the high-pass from
        // two samples back, plus the band-pass from before this sample's update.
        if constexpr ((Mask & BandLowShelf) != 0) {
            const double bp = s.loBp;
            const double hp = x - s.loLp - s.loBp;
            s.loBp += fLo * hp;
            s.loLp = std::clamp(s.loLp + fLo * s.loBp, -1.0, 1.0);
            x = static_cast<float>(gLo * s.loLp + s.loHp2 + bp);
            s.loHp2 = s.loHp1;
            s.loHp1 = hp;
            s.loHp = hp;
        }
        // Performs one direct-form biquad step for band b. Each band has its own past inputs x1,
        // x2 and past outputs y1, y2 in the channel's state.
        auto peak = [&](int b) {
            const Peak& c = peaks[b];
            const double y = c.n * (c.b0 * x + c.b1 * s.x1[b] + c.b2 * s.x2[b] - c.a1 * s.y1[b] - c.a2 * s.y2[b]);
            s.x2[b] = s.x1[b];
            s.x1[b] = x;
            s.y2[b] = s.y1[b];
            s.y1[b] = y;
            x = static_cast<float>(y);
        };
        if constexpr ((Mask & BandPeak1) != 0)
            peak(0);
        if constexpr ((Mask & BandPeak2) != 0)
            peak(1);
        if constexpr ((Mask & BandHighShelf) != 0) {
            s.hiHp = x - s.hiLp - s.hiBp;
            s.hiBp += fHi * s.hiHp;
            s.hiLp = std::clamp(s.hiLp + fHi * s.hiBp, -1.0, 1.0);
            x = static_cast<float>(x + gHiMinus1 * s.hiHp);
        }
        // The writer stores or adds by the effect's form and advances this call's copy of the out
        // pointer.
        writer.put(out, x);
    }
}

template <class W>
void EQ3_c::runMask(const float* in, float* out, int frames, State& s, W writer) {
    // One kernel per mask value, each with exactly its bands.
    using Kernel = void (EQ3_c::*)(const float*, float*, int, State&, W);
    // Entry i holds runBands<i>, so mask 12 (low shelf 8 + peak 1 4) runs a kernel with only those
    // two bands. Entry 0 has no kernel, so with no band active nothing is written to out.
    static constexpr Kernel kernels[BandCount] = {
        nullptr,                 &EQ3_c::runBands<1, W>,  &EQ3_c::runBands<2, W>,  &EQ3_c::runBands<3, W>,
        &EQ3_c::runBands<4, W>,  &EQ3_c::runBands<5, W>,  &EQ3_c::runBands<6, W>,  &EQ3_c::runBands<7, W>,
        &EQ3_c::runBands<8, W>,  &EQ3_c::runBands<9, W>,  &EQ3_c::runBands<10, W>, &EQ3_c::runBands<11, W>,
        &EQ3_c::runBands<12, W>, &EQ3_c::runBands<13, W>, &EQ3_c::runBands<14, W>, &EQ3_c::runBands<15, W>,
    };
    // Masking with BandCount - 1 keeps the index within the 16 entries.
    const Kernel k = kernels[mask & (BandCount - 1)];
    if (k != nullptr)
        (this->*k)(in, out, frames, s, writer);
}

void EQ3_c::render(int frames) {
    if (!enterRender())
        return;
    // Filtering needs readiness, both buffers and at least one frame. leaveRender still closes
    // every render that enterRender let in.
    if (ready.load() && inBuf != nullptr && outBuf1 != nullptr && frames > 0) {
        takeDueClear();
        // Mono is checked first and runs only through states[0]. Stereo gives left states[0] and
        // right states[1], both with the same writer, so the two channels never share filter
        // memory.
        if (inBuf->hasMono()) {
            float* in = nullptr;
            float* out = nullptr;
            if (inBuf->wantReadMono(&in, false) && outBuf1->wantWriteMono(&out, false)) {
                withWriter([&](auto w) { runMask(in, out, frames, states[0], w); });
                outBuf1->doneWriteMono();
            }
        } else if (inBuf->hasStereo()) {
            float* inL = nullptr;
            float* inR = nullptr;
            float* outL = nullptr;
            float* outR = nullptr;
            if (inBuf->wantReadStereo(&inL, &inR) && outBuf1->wantWriteStereo(&outL, &outR, true)) {
                withWriter([&](auto w) {
                    runMask(inL, outL, frames, states[0], w);
                    runMask(inR, outR, frames, states[1], w);
                });
                outBuf1->doneWriteStereo(true);
            }
        }
    }
    leaveRender();
}

// Checks the peak and shelf memories of both channels and returns at the first subnormal found.
bool EQ3_c::holdsSubnormal() const {
    for (const State& s : states) {
        for (int b = 0; b < 2; ++b)
            if (anySubnormal(s.x1[b], s.x2[b], s.y1[b], s.y2[b]))
                return true;
        if (anySubnormal(s.loLp, s.loBp, s.loHp, s.loHp1, s.loHp2) || anySubnormal(s.hiLp, s.hiBp, s.hiHp))
            return true;
    }
    return false;
}
