// Buffer algorithms shared by the sample record, the sample memory and the
// loop slicer.
#include "samples/WaveBase_c.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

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

// Widens hi and lo to the block's largest and smallest value. A value
// replaces an extreme only when strictly beyond it (so a NaN never does,
// and a zero keeps its first sign); the lanes below keep that rule, so the
// result is the same as one running pass's.
void widenPeak(const float* data, int n, float& hi, float& lo) {
    int i = 0;
#if defined(__SSE2__)
    // _mm_max_ps(x, e) is x > e ? x : e, and _mm_min_ps(x, e) is
    // x < e ? x : e: the rule above, four lanes at a time, twice over.
    constexpr int Step = 8;
    __m128 hiA = _mm_set1_ps(hi), hiB = hiA;
    __m128 loA = _mm_set1_ps(lo), loB = loA;
    for (; i + Step <= n; i += Step) {
        const __m128 a = _mm_loadu_ps(data + i);
        const __m128 b = _mm_loadu_ps(data + i + 4);
        hiA = _mm_max_ps(a, hiA);
        hiB = _mm_max_ps(b, hiB);
        loA = _mm_min_ps(a, loA);
        loB = _mm_min_ps(b, loB);
    }
    alignas(16) float his[Step];
    alignas(16) float los[Step];
    _mm_store_ps(his, hiA);
    _mm_store_ps(his + 4, hiB);
    _mm_store_ps(los, loA);
    _mm_store_ps(los + 4, loB);
    for (int k = 0; k < Step; ++k) {
        hi = std::max(hi, his[k]);
        lo = std::min(lo, los[k]);
    }
#endif
    for (; i < n; ++i) {
        hi = std::max(hi, data[i]);
        lo = std::min(lo, data[i]);
    }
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
    widenPeak(data, n, hi, lo);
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
    widenPeak(left, n, hi, lo);
    widenPeak(right, n, hi, lo);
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
