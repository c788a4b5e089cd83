// The onset detector: coefficients, the detection pass and the
// normalisation of onset strengths.
#include "samples/OnsetDetector.h"

#include "samples/LoopSignal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Fixed time constants (ms) of the followers.
constexpr float FastAttackMs = 0.25f;
constexpr float AttackScaleMs = 10.0f;
constexpr float AttackScaleFactor = 0.35f;
constexpr float SlowLowAttackMs = 50.0f;
constexpr float LowReleaseMs = 80.0f;
constexpr float SlowHighAttackMs = 150.0f;
constexpr float HighReleaseMs = 30.0f;
// Band filters.
constexpr double LowBandHz = 150.0;
constexpr double LowBandQ = 0.7;
constexpr double HighBandHz = 7500.0;
constexpr double HighBandQ = 0.5;
// Gains of the band differences.
constexpr float LowDiffGain = 2.0f;
constexpr float HighDiffGain = 6.0f;
// Running minima and maxima start here.
constexpr float MinStart = 999.0f;
constexpr float MaxStart = 0.0f;
// Back-tracking of an onset to its attack: only with this many frames
// before the detection and more than BackTrackAfter after it; the window
// of reference steps lies WindowFar..WindowNear frames back, the search
// for a large step SearchBack frames back; a step larger than StepFactor
// times the largest reference step counts.
constexpr int BackTrackFrom = 65;
constexpr int BackTrackAfter = 8;
constexpr int WindowFar = 63;
constexpr int WindowNear = 33;
constexpr int SearchBack = 32;
constexpr float StepFactor = 2.0f;

float coefficient(float ms, float rate) { return static_cast<float>(std::exp(-1.0 / (ms * 0.001 * rate))); }

// RBJ high-pass: w, alpha and the normalisation in double precision, sine
// and cosine in single precision.
template <typename B> void highPass(B& f, double hz, double q, float rate) {
    const double w = 2.0 * std::numbers::pi * hz / rate;
    const float sw = std::sin(static_cast<float>(w));
    const float cw = std::cos(static_cast<float>(w));
    const double alpha = sw / (2.0 * q);
    const double norm = 1.0 / (1.0 + alpha);
    f.b0 = static_cast<float>((1.0 + cw) * 0.5 * norm);
    f.b1 = static_cast<float>(-(1.0 + cw) * norm);
    f.b2 = f.b0;
    f.a1 = static_cast<float>(-2.0 * cw * norm);
    f.a2 = static_cast<float>((1.0 - alpha) * norm);
}

struct State_t {
    float s1 = 0.0f, s2 = 0.0f;
};

template <typename B> float run(const B& f, State_t& s, float x) {
    const float y = f.b0 * x + s.s1;
    s.s1 = f.b1 * x - f.a1 * y + s.s2;
    s.s2 = f.b2 * x - f.a2 * y;
    return y;
}

// The one-pole follower.
inline void follow(float& v, float u, float attack, float release) {
    v = u > v ? u + attack * (v - u) : u + release * (v - u);
}

// Range of a running minimum and maximum; 0 when nothing was gathered.
inline float range(float lo, float hi) { return hi >= lo ? hi - lo : 0.0f; }

} // namespace

OnsetDetector::OnsetDetector()
    : highDiffReleaseMs(27.0f), lowDiffReleaseMs(35.0f), holdDecayMs(10.0f), lowThreshold(0.0003f),
      highThreshold(0.0001f) {}

void OnsetDetector::prepareProcessing(float sampleRate) {
    if (sampleRate == preparedRate)
        return;
    preparedRate = sampleRate;
    holdDecay = coefficient(holdDecayMs, sampleRate);
    fastAttack = coefficient(FastAttackMs, sampleRate);
    attackScale = AttackScaleFactor * coefficient(AttackScaleMs, sampleRate);
    slowLowAttack = coefficient(SlowLowAttackMs, sampleRate);
    lowReleaseA = coefficient(LowReleaseMs, sampleRate);
    lowReleaseB = lowReleaseA;
    lowDiffRelease = coefficient(lowDiffReleaseMs, sampleRate);
    slowHighAttack = coefficient(SlowHighAttackMs, sampleRate);
    highReleaseC = coefficient(HighReleaseMs, sampleRate);
    highReleaseF = highReleaseC;
    highDiffRelease = coefficient(highDiffReleaseMs, sampleRate);
    highPass(lowBand, LowBandHz, LowBandQ, sampleRate);
    highPass(highBand, HighBandHz, HighBandQ, sampleRate);
}

std::vector<SliceData_c> OnsetDetector::findSlices(WaveSample_c* sample) {
    std::vector<SliceData_c> slices;
    if (!LoopSignal::readable(sample))
        return slices;
    const WaveSample_c& s = *sample;
    const int frames = s.frames;
    prepareProcessing(static_cast<float>(s.sampleRate));

    State_t low, high;
    float a = 0.0f, b = 0.0f, c = 0.0f, f = 0.0f;  // band followers
    float d = 0.0f, e = 0.0f;                      // difference followers
    float hold = 0.0f;
    float minD = MinStart, maxD = MaxStart, minE = MinStart, maxE = MaxStart;
    bool open = false;
    int openStart = 0;

    // The largest step between neighbouring samples of any channel at j.
    auto step = [&s](int j) {
        float m = std::fabs(LoopSignal::at(s, s.left, j) - LoopSignal::at(s, s.left, j - 1));
        if (s.right != nullptr)
            m = std::max(m, std::fabs(LoopSignal::at(s, s.right, j) - LoopSignal::at(s, s.right, j - 1)));
        return m;
    };
    auto strength = [&] { return range(minE, maxE) + range(minD, maxD); };

    for (int i = 0; i < frames; ++i) {
        const float x = LoopSignal::mono(s, i);
        const float aL = std::fabs(run(lowBand, low, x));
        const float aH = std::fabs(run(highBand, high, x));
        follow(a, aL, fastAttack, lowReleaseA);
        follow(b, aL, slowLowAttack, lowReleaseB);
        follow(c, aH, fastAttack, highReleaseC);
        follow(f, aH, slowHighAttack, highReleaseF);
        const float dL = LowDiffGain * std::fabs(a - b);
        const float dH = HighDiffGain * std::fabs(c - f);

        const float dBefore = d;
        const float eBefore = e;
        follow(d, dL, fastAttack, lowDiffRelease);
        // E's attack slows as E grows.
        if (dH > e)
            e = dH + (attackScale * e + fastAttack) * (e - dH);
        else
            e = dH + highDiffRelease * (e - dH);

        hold *= holdDecay;
        const bool lowTrigger = d - dBefore > lowThreshold + hold;
        if (lowTrigger)
            hold = 1.0f;
        const bool highTrigger = e - eBefore > highThreshold + hold;

        minD = std::min(minD, d);
        maxD = std::max(maxD, d);
        minE = std::min(minE, e);
        maxE = std::max(maxE, e);

        if (!lowTrigger && !highTrigger)
            continue;

        // Move the onset back to the first large step of its attack.
        int p = i;
        if (i >= BackTrackFrom && i + BackTrackAfter < frames) {
            float m = 0.0f;
            for (int j = i - WindowFar; j <= i - WindowNear; ++j)
                m = std::max(m, step(j));
            for (int j = i; j >= i - SearchBack; --j)
                if (step(j) > StepFactor * m)
                    p = j - 1;
        }

        if (!open) {
            open = true;
            openStart = p;
        } else {
            slices.emplace_back(openStart, i - 1, strength(), 0.0f, SliceData_c::NotClassified);
            minD = minE = MinStart;
            maxD = maxE = MaxStart;
            // An onset found soon after the last one may move back before
            // it: the new slice still starts after the open one.
            openStart = std::max(p, openStart + 1);
        }
        hold = 1.0f;
    }
    if (open)
        slices.emplace_back(openStart, frames - 1, strength(), 0.0f, SliceData_c::NotClassified);
    return slices;
}

void OnsetDetector::normaliseStrengths(SliceData_c* slices, int count) {
    if (slices == nullptr || count <= 0)
        return;
    float largest = 0.0f;
    for (int k = 0; k < count; ++k)
        if (std::isfinite(slices[k].strength))
            largest = std::max(largest, slices[k].strength);
    for (int k = 0; k < count; ++k) {
        SliceData_c& slice = slices[k];
        if (largest <= 0.0f)
            slice.normalisedStrength = 1.0f;
        else if (std::isnan(slice.strength))
            slice.normalisedStrength = 0.0f;
        else
            slice.normalisedStrength = std::clamp(slice.strength / largest, 0.0f, 1.0f);
    }
}
