#pragma once
// Renders a generator into a mono block buffer the way a voice does, block
// by block, and collects the output and the frame at which the generator
// reported finished.

#include "Source/Synth/InBuffer2_c.h"
#include "Source/Synth/Part_c.h"
#include "dsp/Generator_c.h"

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

} // namespace drumtest
