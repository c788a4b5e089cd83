#pragma once
// Renders a generator into a mono block buffer the way a voice does, block
// by block, and collects the output and the frame at which the generator
// reported finished.

#include "Source/Synth/InBuffer2_c.h"
#include "Source/Synth/ParaSet_c.h"
#include "Source/Synth/Part_c.h"
#include "dsp/Generator_c.h"
#include "dsp/HatOpen1_c.h"
#include "dsp/ModelInterpolator.h"
#include "dsp/TqCymbal_c.h"
#include "tests/support/SoundCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace drumtest {

constexpr int BlockFrames = 256;

// A mono output buffer cleared with zeros.
class MonoOut {
public:
    MonoOut() { buffer.create("drum out", BlockFrames, 1, zeros.data(), false, false); }
    InBuffer2_c* get() { return &buffer; }

private:
    std::vector<float> zeros = std::vector<float>(BlockFrames, 0.0f);
    InBuffer2_c buffer;
};

struct Rendered {
    std::vector<float> out;
    // Frames rendered when render() first returned true: the end of the
    // block in which the generator finished; -1 if it never did.
    int64_t finishedAfter = -1;
    // The frame after the last one louder than `silence` (0 when none).
    int64_t lastSound(float silence = 1e-6f) const {
        for (int64_t f = static_cast<int64_t>(out.size()); f > 0; --f)
            if (std::fabs(out[f - 1]) > silence)
                return f;
        return 0;
    }
};

// Renders up to maxFrames frames in blocks of `block` frames; stops after
// the block in which render() returns true when stopAtFinish is set.
inline Rendered renderGenerator(Generator_c& g, MonoOut& buffer, int64_t maxFrames, int block = 64,
                                bool stopAtFinish = true) {
    Rendered r;
    r.out.reserve(static_cast<size_t>(maxFrames));
    for (int64_t done = 0; done < maxFrames;) {
        const int n = static_cast<int>(std::min<int64_t>(block, maxFrames - done));
        buffer.get()->prepCycle(n);
        const bool finished = g.render(n);
        const float* p = buffer.get()->getSlot(0);
        for (int i = 0; i < n; ++i)
            r.out.push_back(p[i]);
        done += n;
        if (finished && r.finishedAfter < 0) {
            r.finishedAfter = done;
            if (stopAtFinish)
                break;
        }
    }
    return r;
}

// True when every sample is finite, not subnormal and within +-limit.
inline bool wellFormed(const std::vector<float>& out, float limit) {
    for (float x : out)
        if (!std::isfinite(x) || std::fpclassify(x) == FP_SUBNORMAL || std::fabs(x) > limit)
            return false;
    return true;
}

// Spectral centroid (Hz) of out[from, from + n) by a plain DFT over n bins.
inline double spectralCentroid(const std::vector<float>& out, size_t from, size_t n, double rate) {
    double weighted = 0.0, total = 0.0;
    for (size_t k = 1; k < n / 2; ++k) {
        double re = 0.0, im = 0.0;
        for (size_t i = 0; i < n; ++i) {
            const double a = 2.0 * M_PI * static_cast<double>(k * i) / static_cast<double>(n);
            re += out[from + i] * std::cos(a);
            im -= out[from + i] * std::sin(a);
        }
        const double mag = std::sqrt(re * re + im * im);
        weighted += mag * static_cast<double>(k) * rate / static_cast<double>(n);
        total += mag;
    }
    return total > 0.0 ? weighted / total : 0.0;
}

// Binds a model's pitch modulation input the way the voice does.
template <class Model> void bindPitch(Model& m, float* input, bool) { m.create(input); }
inline void bindPitch(HatOpen1_c& m, float* input, bool closed) { m.create(closed, input); }

// One model with its own parameter set (4 instruments), sample rate, output
// buffer and pitch modulation value, played on instrument 0.
template <class Model> class Rig {
public:
    explicit Rig(float rate, bool closedHat = false) {
        bindPitch(model, &pitchMod, closedHat);
        model.getParaSetPtr(&set, 4);
        model.setSampleRate(rate);
        model.setOutBufFixed(out.get(), nullptr);
    }
    void setPara(int parameter, int value) { model.setParaVal(0, parameter, value); }
    int getPara(int parameter) { return model.getParaVal(0, parameter); }
    // Note start as the voice runs it: prepProc, then modulateOTO with the
    // pitch modulation value.
    void start(float modulation = 0.0f, int velocity = 100, int instrument = 0) {
        pitchMod = modulation;
        model.prepProc(instrument, Note_c(60, velocity), false);
        model.modulateOTO();
    }
    Rendered run(int64_t maxFrames, int block = 64, bool stopAtFinish = true) {
        return renderGenerator(model, out, maxFrames, block, stopAtFinish);
    }
    Rendered play(int64_t maxFrames, float modulation = 0.0f, int velocity = 100) {
        start(modulation, velocity);
        return run(maxFrames);
    }

    ParaSet_c* set = nullptr;
    Model model;
    MonoOut out;
    float pitchMod = 0.0f;
};

// Zero-crossing frequency of out[from, to).
inline double crossingRate(const std::vector<float>& out, size_t from, size_t to, double rate) {
    int crossings = 0;
    for (size_t f = from + 1; f < to; ++f)
        if ((out[f - 1] < 0.0f) != (out[f] < 0.0f))
            ++crossings;
    return crossings / 2.0 / (static_cast<double>(to - from) / rate);
}

// The frequency of out around frame `at`, from the two zero crossings that
// bracket it (placed between frames by linear interpolation): half a period
// lies between them. `mid` receives the frame halfway between them, where
// the measured frequency belongs. 0 when no crossing brackets it.
inline double frequencyAround(const std::vector<float>& out, double at, double rate, double* mid = nullptr) {
    auto crossing = [&](size_t f) {  // between f - 1 and f
        const double a = out[f - 1], b = out[f];
        return static_cast<double>(f - 1) + a / (a - b);
    };
    double before = -1.0, after = -1.0;
    for (size_t f = 1; f < out.size(); ++f) {
        if ((out[f - 1] < 0.0f) == (out[f] < 0.0f))
            continue;
        const double c = crossing(f);
        if (c <= at) {
            before = c;
        } else {
            after = c;
            break;
        }
    }
    if (before < 0.0 || after < 0.0)
        return 0.0;
    if (mid != nullptr)
        *mid = 0.5 * (before + after);
    return rate / (2.0 * (after - before));
}

// The frames of `out`, rendered at hostRate, that are the model's own
// frames: every frame up to 48 kHz; above, where the model runs at the
// host's rate over a whole number n, every n-th from the first, on which its
// frames fall unchanged. Rates between 48 and 64 kHz (whose model frames
// fall on every third host frame for two of its frames) give none.
inline std::vector<float> modelFramesOf(const std::vector<float>& out, float hostRate) {
    const ModelInterpolator_c::Ratio_t ratio = ModelInterpolator_c::ratioFor(hostRate);
    std::vector<float> frames;
    if (ratio.modelFrames != 1)
        return frames;
    for (size_t f = 0; f < out.size(); f += static_cast<size_t>(ratio.hostFrames))
        frames.push_back(out[f]);
    return frames;
}

// The largest magnitude of the whole output.
inline float peakOf(const std::vector<float>& out) { return qdvtest::peakOf(out, 0, static_cast<int64_t>(out.size())); }

// RMS of out[from, to).
inline double rmsOf(const std::vector<float>& out, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t f = from; f < to; ++f)
        sum += static_cast<double>(out[f]) * out[f];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

} // namespace drumtest
