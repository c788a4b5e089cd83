// The interpolation of a drum model run below a high host rate: its ratio,
// its taps and the points it makes.

#include "dsp/ModelInterpolator.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace {

// Rows of taps for every count of host frames from 2 to MaxHostFrames: row
// r of count n makes the point r / n of the way between two model frames.
constexpr int FirstCount = 2;
constexpr int rowsBefore(int count) { return (count - 1) * count / 2 - (FirstCount - 1); }
constexpr int RowCount = rowsBefore(ModelInterpolator_c::MaxHostFrames + 1);

// I0, the modified Bessel function of order 0, by its series.
double besselI0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 64 && term > sum * 1e-17; ++k) {
        const double half = x / (2.0 * k);
        term *= half * half;
        sum += term;
    }
    return sum;
}

// The sinc of the model's band under a Kaiser window HalfTaps model frames
// wide on each side, at `t` model frames from its middle.
double windowedSinc(double t) {
    constexpr double Half = ModelInterpolator_c::HalfTaps;
    // On a model frame the sinc is 1 or 0 exactly.
    if (std::fabs(t) >= Half || t == std::round(t))
        return t == 0.0 ? 1.0 : 0.0;
    const double pt = std::numbers::pi * t;
    const double sinc = std::sin(pt) / pt;
    const double u = t / Half;
    return sinc * besselI0(ModelInterpolator_c::KaiserBeta * std::sqrt(1.0 - u * u)) /
           besselI0(ModelInterpolator_c::KaiserBeta);
}

struct TapTable_t {
    float rows[RowCount][ModelInterpolator_c::Taps] = {};

    TapTable_t() {
        using I = ModelInterpolator_c;
        for (int count = FirstCount; count <= I::MaxHostFrames; ++count)
            for (int r = 0; r < count; ++r) {
                float* row = rows[rowsBefore(count) + r];
                // Tap i weighs the model frame i - (HalfTaps - 1) frames from
                // the current one.
                double sum = 0.0;
                double taps[I::Taps];
                for (int i = 0; i < I::Taps; ++i) {
                    taps[i] = windowedSinc(static_cast<double>(r) / count + (I::HalfTaps - 1 - i));
                    sum += taps[i];
                }
                // Each row passes a steady level whole, so a constant makes
                // no images; row 0 is the current frame alone.
                for (int i = 0; i < I::Taps; ++i)
                    row[i] = static_cast<float>(taps[i] / sum);
            }
    }
};

// Built as the program or plug-in loads, before any audio thread runs.
const TapTable_t tapTable;

} // namespace

ModelInterpolator_c::Ratio_t ModelInterpolator_c::ratioFor(float hostRate) {
    if (!(hostRate > InterpolatedAbove))
        return {};
    if (hostRate < WholeDivisorsFrom)
        return {3, 2};
    const float divisor = std::ceil(std::min(hostRate / InterpolatedAbove, static_cast<float>(MaxHostFrames)));
    return {static_cast<int>(divisor), 1};
}

float ModelInterpolator_c::modelRateFor(float hostRate) {
    const Ratio_t r = ratioFor(hostRate);
    return hostRate * static_cast<float>(r.modelFrames) / static_cast<float>(r.hostFrames);
}

void ModelInterpolator_c::start(float hostRate) {
    ratio = ratioFor(hostRate);
    taps = isInterpolating() ? tapTable.rows[rowsBefore(ratio.hostFrames)] : nullptr;
    std::fill(std::begin(held), std::end(held), 0.0f);
    oldest = 0;
    phase = 0;
    primed = false;
    stopped = false;
    hostFramesLeft = 0;
}

void ModelInterpolator_c::pull(float x, bool stillSounding, int ahead) {
    held[oldest] = x;
    held[oldest + Taps] = x;
    oldest = oldest + 1 == Taps ? 0 : oldest + 1;
    if (stopped || stillSounding)
        return;
    // The frame where the model stopped lies `ahead` model frames after the
    // current one: the host frames up to it, it included, are still to come.
    stopped = true;
    const int toGo = ahead * ratio.hostFrames - phase;
    hostFramesLeft = (toGo + ratio.modelFrames - 1) / ratio.modelFrames + 1;
}

float ModelInterpolator_c::point(int at) const {
    // Eight sums side by side, added in one order whatever the compiler
    // makes of the loop.
    constexpr int Lanes = 8;
    static_assert(Taps % Lanes == 0);
    const float* w = held + oldest;
    const float* c = taps + at * Taps;
    float lane[Lanes] = {};
    for (int i = 0; i < Taps; i += Lanes)
        for (int j = 0; j < Lanes; ++j)
            lane[j] += w[i + j] * c[i + j];
    return ((lane[0] + lane[4]) + (lane[1] + lane[5])) + ((lane[2] + lane[6]) + (lane[3] + lane[7]));
}
