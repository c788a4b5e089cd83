#pragma once
// Signals for the onset detector and drum classifier tests: a sample record
// made from channel vectors, seeded noise, band-limited noise through
// windowed-sinc filters, tones and clicks.

#include "samples/WaveSample_c.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace looptest {

constexpr double Rate = 44100.0;

// A record holding the channels (one or two, equal lengths) at rate.
inline std::unique_ptr<WaveSample_c> makeSample(const std::vector<float>& left, const std::vector<float>* right = nullptr,
                                                int rate = 44100) {
    auto s = std::make_unique<WaveSample_c>();
    float* l = nullptr;
    float* r = nullptr;
    if (left.empty())
        return s;
    s->getBufferFor(static_cast<int>(left.size()), right ? 2 : 1, &l, &r);
    for (size_t k = 0; k < left.size(); ++k) {
        l[k] = left[k];
        if (right)
            r[k] = (*right)[k];
    }
    s->sampleRate = rate;
    return s;
}

// Uniform noise in -1..1 from a 32-bit LCG.
class Noise {
public:
    explicit Noise(uint32_t seed) : state(seed) {}
    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<int32_t>(state)) * (1.0f / 2147483648.0f);
    }
    std::vector<float> block(int frames) {
        std::vector<float> v(static_cast<size_t>(frames));
        for (float& x : v)
            x = next();
        return v;
    }

private:
    uint32_t state;
};

// Windowed-sinc (Blackman) low-pass of the given corner; a high-pass is
// the delayed input less the low-pass. Taps odd; output as long as input.
inline std::vector<float> firFilter(const std::vector<float>& in, double cornerHz, bool highPass, int taps = 255) {
    const int half = taps / 2;
    std::vector<double> h(static_cast<size_t>(taps));
    const double fc = cornerHz / Rate;
    double sum = 0.0;
    for (int n = 0; n < taps; ++n) {
        const int m = n - half;
        const double sinc = m == 0 ? 2.0 * fc : std::sin(2.0 * M_PI * fc * m) / (M_PI * m);
        const double w = 0.42 - 0.5 * std::cos(2.0 * M_PI * n / (taps - 1)) + 0.08 * std::cos(4.0 * M_PI * n / (taps - 1));
        h[static_cast<size_t>(n)] = sinc * w;
        sum += sinc * w;
    }
    for (double& v : h)
        v /= sum;
    if (highPass) {
        for (double& v : h)
            v = -v;
        h[static_cast<size_t>(half)] += 1.0;
    }
    std::vector<float> out(in.size(), 0.0f);
    for (size_t k = 0; k < in.size(); ++k) {
        double acc = 0.0;
        for (int n = 0; n < taps; ++n) {
            const int64_t at = static_cast<int64_t>(k) + half - n;
            if (at >= 0 && at < static_cast<int64_t>(in.size()))
                acc += h[static_cast<size_t>(n)] * in[static_cast<size_t>(at)];
        }
        out[k] = static_cast<float>(acc);
    }
    return out;
}

// An exponentially decaying envelope: 1 at frame 0, 1/e after tauMs.
inline float decay(int k, double tauMs) { return static_cast<float>(std::exp(-k / (tauMs * 0.001 * Rate))); }

} // namespace looptest
