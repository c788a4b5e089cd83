#pragma once
// Measurements of rendered channels for tests that check sound as sound:
// where it starts, its pitch and its level, over a range of frames.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qdvtest {

// How far a fast kernel's output may lie from its reference kernel's on
// any sample: -110 dBFS.
inline const float FastKernelTolerance = static_cast<float>(std::pow(10.0, -110.0 / 20.0));

// The largest difference between two runs of samples (infinite when their
// lengths differ or where one is not a number and the other is).
inline float largestDifference(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size())
        return INFINITY;
    float d = 0.0f;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::isnan(a[i]) || std::isnan(b[i])) {
            if (std::isnan(a[i]) != std::isnan(b[i]))
                return INFINITY;
            continue;
        }
        d = std::max(d, std::fabs(a[i] - b[i]));
    }
    return d;
}

// The first frame in [from, to) whose sample is louder than silence; -1 if
// none. The range is cut to the frames the channel holds.
inline int64_t firstSound(const std::vector<float>& ch, int64_t from, int64_t to, float silence = 1e-5f) {
    for (int64_t f = std::max<int64_t>(from, 0); f < to && f < static_cast<int64_t>(ch.size()); ++f)
        if (std::fabs(ch[f]) > silence)
            return f;
    return -1;
}

// The frequency of a plain tone in [from, to), from its zero crossings.
inline double frequencyOf(const std::vector<float>& ch, int64_t from, int64_t to, double rate) {
    int crossings = 0;
    for (int64_t f = from + 1; f < to; ++f)
        if ((ch[f - 1] < 0.0f) != (ch[f] < 0.0f))
            ++crossings;
    return crossings / 2.0 / ((to - from) / rate);
}

// The level in dB of the RMS of [from, to) (-300 for silence).
inline double rmsDbOf(const std::vector<float>& ch, int64_t from, int64_t to) {
    double sum = 0.0;
    for (int64_t f = from; f < to; ++f)
        sum += double{ch[static_cast<size_t>(f)]} * ch[static_cast<size_t>(f)];
    return 10.0 * std::log10(std::max(sum / static_cast<double>(std::max<int64_t>(to - from, 1)), 1e-30));
}

// The largest magnitude in [from, to).
inline float peakOf(const std::vector<float>& ch, int64_t from, int64_t to) {
    float p = 0.0f;
    for (int64_t f = from; f < to; ++f)
        p = std::max(p, std::fabs(ch[f]));
    return p;
}

} // namespace qdvtest
