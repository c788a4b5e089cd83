// Buffer algorithms shared by the sample record, the sample memory and the
// loop slicer.
#include "samples/WaveBase_c.h"

#include <algorithm>
#include <cmath>

void WaveBase_c::makeSym(float* data, int n) {
    if (!data)
        return;
    double sum = 0.0;
    for (int i = n - 1; i >= 0; --i)
        sum += data[i];
    makeSym(data, n, sum);
}

void WaveBase_c::makeSym(float* data, int n, double sum) {
    if (!data || n < MinSymFrames)
        return;
    // Short blocks fade over a larger share of their length.
    const float fraction = n < 128 ? 0.25f : n < 256 ? 0.2f : n < 1024 ? 0.1f : 0.05f;
    const int fade = std::max(1, static_cast<int>(static_cast<float>(n) * fraction + 0.5f));
    const float offset = static_cast<float>(sum / static_cast<double>(n - fade));
    const float gain = 1.0f / (std::fabs(offset) + 1.0f);
    const double span = fade > 1 ? static_cast<double>(fade - 1) : 1.0;

    for (int i = 0; i < fade; ++i)
        data[i] = static_cast<float>((data[i] - (i / span) * offset) * gain);
    for (int i = fade; i < n - fade; ++i)
        data[i] = (data[i] - offset) * gain;
    for (int i = n - fade; i < n; ++i) {
        const int j = i - (n - fade);
        data[i] = static_cast<float>((data[i] - (1.0 - j / span) * offset) * gain);
    }
}

void WaveBase_c::changeToJ(float* data, int n) {
    if (!data || n < 2)
        return;
    float sum = data[0];
    for (int i = 1; i < n; ++i) {
        sum += data[i];
        data[i] = sum;
    }
}

void WaveBase_c::changeFromJ(float* data, int n) {
    if (!data || n < 2)
        return;
    for (int i = n - 1; i >= 1; --i)
        data[i] -= data[i - 1];
}

namespace {

// The gain that brings the larger of hi and -lo to 1.
double peakGain(float hi, float lo) {
    const double up = hi > 0.0f ? 1.0 / hi : WaveBase_c::NoPeakGain;
    const double down = lo < 0.0f ? -1.0 / lo : WaveBase_c::NoPeakGain;
    return std::min(up, down);
}

void scale(float* data, int n, double gain) {
    for (int i = 0; i < n; ++i)
        data[i] = static_cast<float>(data[i] * gain);
}

} // namespace

double WaveBase_c::norm0dBPeak(float* data, int n) {
    if (!data)
        return 0.0;
    float hi = 0.0f;
    float lo = 0.0f;
    for (int i = 0; i < n; ++i) {
        hi = std::max(hi, data[i]);
        lo = std::min(lo, data[i]);
    }
    const double gain = n > 0 ? peakGain(hi, lo) : NoPeakGain;
    if (gain >= UnityWindowLow && gain <= UnityWindowHigh)
        return 1.0;
    if (n > 0)
        scale(data, n, gain);
    return gain;
}

void WaveBase_c::norm0dBPeak(float* left, float* right, int n) {
    if (!left || !right || n < 1)
        return;
    float hi = 0.0f;
    float lo = 0.0f;
    for (int i = 0; i < n; ++i) {
        hi = std::max({hi, left[i], right[i]});
        lo = std::min({lo, left[i], right[i]});
    }
    const double gain = peakGain(hi, lo);
    scale(left, n, gain);
    scale(right, n, gain);
}

int WaveBase_c::trimStart(float* data, int n, float thresholdDb) {
    if (!data)
        return 0;
    const double threshold = std::pow(10.0, thresholdDb * 0.05);
    int first = 0;
    while (first < n && !(std::fabs(data[first]) > threshold))
        ++first;
    if (first >= n || first == 0)
        return 0;
    std::copy(data + first, data + n, data);
    return first;
}
