#pragma once
// How the loop analyses read a sample: the plain sample values of a
// channel in stored order (running sums read as the samples they stand
// for, non-finite values as 0), and the mono signal of one or two channels.

#include "samples/WaveSample_c.h"

#include <cmath>

namespace LoopSignal {

inline float finiteOr0(float v) { return std::isfinite(v) ? v : 0.0f; }

// Sample k (0 <= k < frames) of a channel buffer.
inline float at(const WaveSample_c& s, const float* channel, int k) {
    if (s.runningSum && k > 0)
        return finiteOr0(channel[k] - channel[k - 1]);
    return finiteOr0(channel[k]);
}

// The mono signal: the left channel, or the mean of left and right.
inline float mono(const WaveSample_c& s, int k) {
    const float l = at(s, s.left, k);
    return s.right != nullptr ? (l + at(s, s.right, k)) * 0.5f : l;
}

// Whether the sample holds data the analyses can read.
inline bool readable(const WaveSample_c* s) {
    return s != nullptr && s->left != nullptr && s->frames > 0 && s->sampleRate >= 1;
}

} // namespace LoopSignal
