#pragma once
// Buffers and signals for the stage tests: a block buffer filled and read
// back as plain vectors, measurements of level and spectrum, and a part's
// parameter row reached by name-free index.

#include "Source/Synth/InBuffer2_c.h"
#include "Source/Synth/Part_c.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace dsptest {

constexpr double Pi = 3.141592653589793;

// A shared block of zeros for clearing test buffers.
inline const float* zeros() {
    static const float block[InBuffer2_c::ClearPiece] = {};
    return block;
}

// An owned block buffer of 1 to 6 channels.
struct Buffer : InBuffer2_c {
    explicit Buffer(int channels, int frames = 512) { create("test", frames, channels, zeros(), false, false); }

    void writeMono(const float* x, int n) {
        float* p = nullptr;
        if (wantWriteMono(&p, false)) {
            for (int i = 0; i < n; ++i)
                p[i] += x[i];
            doneWriteMono();
        }
    }
    void writeStereo(const float* left, const float* right, int n) {
        float* l = nullptr;
        float* r = nullptr;
        if (wantWriteStereo(&l, &r, false)) {
            for (int i = 0; i < n; ++i) {
                l[i] += left[i];
                r[i] += right[i];
            }
            doneWriteStereo(false);
        }
    }
    // Channel c (0 left or mono, 1 right) of the current block.
    std::vector<float> channel(int c, int n) const {
        const float* p = getSlot(slotOfChannel(c));
        return p ? std::vector<float>(p, p + n) : std::vector<float>(n, 0.0f);
    }
};

// A host-feed buffer of one or two channels over memory of its own, as the
// engine binds its outputs to the host's.
struct HostBuffer : InBuffer2_c {
    explicit HostBuffer(int channels, int frames = 512) : memory(channels, std::vector<float>(frames, 0.0f)) {
        create("host", frames, channels, zeros());
        float* blocks[2] = {memory[0].data(), channels > 1 ? memory[1].data() : nullptr};
        setBufPtr(blocks);
    }
    void clearHost() {
        for (auto& m : memory)
            std::fill(m.begin(), m.end(), 0.0f);
    }
    std::vector<std::vector<float>> memory;
};

inline std::vector<float> sine(double frequency, double rate, int n, float amplitude = 1.0f, double phase = 0.0) {
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = amplitude * static_cast<float>(std::sin(2.0 * Pi * frequency * i / rate + phase));
    return x;
}

inline double rms(const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX) {
    to = std::min(to, x.size());
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

inline double dB(double ratio) { return 20.0 * std::log10(ratio); }

// Magnitude of the component at `frequency` over [from, to) (a single DFT
// bin; exact when the window holds whole periods).
inline double magnitudeAt(const std::vector<float>& x, double frequency, double rate, size_t from, size_t to) {
    double re = 0.0;
    double im = 0.0;
    for (size_t i = from; i < to; ++i) {
        const double w = 2.0 * Pi * frequency * static_cast<double>(i) / rate;
        re += x[i] * std::cos(w);
        im += x[i] * std::sin(w);
    }
    return 2.0 * std::sqrt(re * re + im * im) / static_cast<double>(to - from);
}

// Deterministic white noise in -1..1.
struct Noise {
    uint32_t state = 22222;
    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<int32_t>(state)) * (1.0f / 2147483648.0f);
    }
};

// A sound float: no NaN, no infinity, no denormal.
inline bool isClean(float x) { return std::isfinite(x) && std::fpclassify(x) != FP_SUBNORMAL; }

} // namespace dsptest
