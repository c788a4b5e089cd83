// The drum classifier: band filters, band shares, scores and the decision.
#include "samples/DrumClassifier.h"

#include "samples/LoopSignal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// One filter design: the response type, the corner or centre frequency in hertz and the Q, turned
// into coefficients by design().
struct Design_t {
    enum Kind { HighPass, LowPass, BandPass } kind;
    double hz;
    double q;
};

constexpr Design_t HighPass25{Design_t::HighPass, 25.0, 0.7};
constexpr Design_t LowPass200{Design_t::LowPass, 200.0, 1.2};
constexpr Design_t BandPass650{Design_t::BandPass, 650.0, 2.0};
constexpr Design_t BandPass3200{Design_t::BandPass, 3200.0, 3.8};
constexpr Design_t HighPass9000{Design_t::HighPass, 9000.0, 1.2};

// Weights of the band shares (percent of the high-passed level).
constexpr float ShareScale = 100.0f;
// Each band's share is its summed level as a percent of the 25 Hz high-passed sum, times its
// weight.
constexpr float Weight200 = 1.55f;
constexpr float Weight650 = 3.2f;
constexpr float Weight3200 = 4.3f;
constexpr float Weight9000 = 2.0f;
// Context: strengths below this after a kick or snare damp the scores;
// above StrongHit the hat score falls.
constexpr float WeakHit = 0.6f;
// Scales a weak strength to t in 0..1: 0.6 * 1.66667 is 1, so the damping fades out at WeakHit.
constexpr float WeakHitScale = 1.66667f;
constexpr float StrongHit = 1.0f;
// Above StrongHit the hat score is multiplied by 1.9 minus the strength: strength 1.5 keeps 0.4 of
// it.
constexpr float StrongHitHatBase = 1.9f;
// Quiet slices lean towards hat.
constexpr float QuietDensity = 0.04f;

// RBJ cookbook: w, alpha and the normalisation in double precision, sine
// and cosine in single precision. The band-pass has a peak gain of 1.
template <typename F> void design(F& f, const Design_t& d, float rate) {
    const double w = 2.0 * std::numbers::pi * d.hz / rate;
    const float sw = std::sin(static_cast<float>(w));
    const float cw = std::cos(static_cast<float>(w));
    const double alpha = sw / (2.0 * d.q);
    const double norm = 1.0 / (1.0 + alpha);
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
    switch (d.kind) {
    case Design_t::HighPass:
        b0 = (1.0 + cw) * 0.5;
        b1 = -(1.0 + cw);
        b2 = b0;
        break;
    case Design_t::LowPass:
        b0 = (1.0 - cw) * 0.5;
        b1 = 1.0 - cw;
        b2 = b0;
        break;
    case Design_t::BandPass:
        b0 = alpha;
        b1 = 0.0;
        b2 = -alpha;
        break;
    }
    f.b0 = static_cast<float>(b0 * norm);
    f.b1 = static_cast<float>(b1 * norm);
    f.b2 = static_cast<float>(b2 * norm);
    // The feedback terms are stored as a1 and a2 of y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2,
    // which Filter_t::run evaluates in transposed direct form II.
    f.a1 = static_cast<float>(-2.0 * cw * norm);
    f.a2 = static_cast<float>((1.0 - alpha) * norm);
}

} // namespace

namespace Tool {

DrumClassifier::DrumClassifier() = default;

void DrumClassifier::setSampleRate(float sampleRate) {
    design(highPass25, HighPass25, sampleRate);
    design(lowPass200, LowPass200, sampleRate);
    design(bandPass650, BandPass650, sampleRate);
    design(bandPass3200, BandPass3200, sampleRate);
    design(highPass9000, HighPass9000, sampleRate);
}

// The comparisons are strict: kick 3, snare 2, hat 3 gives Hat, and kick 2, snare 2, hat 1 gives
// Snare.
SliceData_c::SliceType DrumClassifier::decide(float kick, float snare, float hat) {
    if (kick > snare)
        return kick > hat ? SliceData_c::Kick : SliceData_c::Hat;
    return snare > hat ? SliceData_c::Snare : SliceData_c::Hat;
}

void DrumClassifier::classify(WaveSample_c* sample, SliceData_c& slice) {
    // Slices the scores cannot judge keep no class and leave the context.
    slice.type = SliceData_c::NotClassified;
    if (!LoopSignal::readable(sample))
        return;
    const WaveSample_c& s = *sample;
    const int first = std::max(slice.start, 0);
    const int last = std::min(slice.end, s.frames - 1);
    // After clamping to the sample, a slice needs at least two frames; this also keeps last -
    // first, the divisor of density, above 0.
    if (last <= first)
        return;

    setSampleRate(static_cast<float>(s.sampleRate));
    // The filters are redesigned for this sample's rate and their state cleared, so each slice is
    // filtered from rest and no earlier slice leaks into its sums.
    for (Filter_t* f : {&highPass25, &lowPass200, &bandPass650, &bandPass3200, &highPass9000})
        f->clear();

    float peak = 0.0f;
    for (int j = first; j <= last; ++j)
        peak = std::max(peak, std::fabs(LoopSignal::mono(s, j)));
    // Dividing by the peak makes the band sums independent of the slice's level; a zero or
    // non-finite peak leaves nothing to divide by.
    if (!(peak > 0.0f) || !std::isfinite(peak))
        return;

    float sum = 0.0f, sum200 = 0.0f, sum650 = 0.0f, sum3200 = 0.0f, sum9000 = 0.0f;
    for (int j = first; j <= last; ++j) {
        const float u = LoopSignal::mono(s, j) / peak;
        const float y25 = highPass25.run(u);
        sum += std::fabs(y25);
        sum200 += std::fabs(lowPass200.run(y25));
        sum650 += std::fabs(bandPass650.run(y25));
        sum3200 += std::fabs(bandPass3200.run(y25));
        sum9000 += std::fabs(highPass9000.run(y25));
    }
    if (!(sum > 0.0f) || !std::isfinite(sum))
        return;

    // Example: if the 200 Hz low-pass sums to half of sum, p200 = 1.55 * 100 * 0.5 = 77.5.
    const float f = ShareScale / sum;
    const float p200 = Weight200 * f * sum200;
    const float p650 = Weight650 * f * sum650;
    const float p3200 = Weight3200 * f * sum3200;
    const float p9000 = Weight9000 * f * sum9000;

    float kick = p200 + 0.09f * p650 - 0.1f * p9000 - p3200;
    // The snare score is summed in double precision.
    float snare = static_cast<float>(0.3 * p9000 + 0.5 * (1.6 * p650 + 1.9 * p3200));
    float hat = 0.05f * p650 - 0.1f * p200 + 1.25f * p9000 + 0.7f * p3200;

    const float density = sum * peak / static_cast<float>(last - first);

    const float strength = slice.strength;
    if (previousClass == SliceData_c::Kick && strength < WeakHit) {
        // Strength 0.3 after a kick gives t = 0.5: kick is multiplied by 0.25 and snare by 0.3 *
        // 0.25 + 0.6 = 0.675.
        const float t = strength * WeakHitScale;
        kick *= t * t;
        snare *= 0.3f * t * t + 0.6f;
    } else if (previousClass == SliceData_c::Snare && strength < WeakHit) {
        const float t = strength * WeakHitScale;
        kick *= t * t;
        snare *= 0.5f * t * t + 0.4f;
    } else if (strength > StrongHit) {
        hat *= StrongHitHatBase - strength;
    }
    // Density 0.02 gives the hat a factor of 2 * (1 - 0.2) = 1.6; just below 0.04 the factor is
    // 1.2.
    if (density < QuietDensity)
        hat *= 2.0f * (1.0f - 10.0f * density);

    const SliceData_c::SliceType decided = decide(kick, snare, hat);
    slice.type = decided;
    // Only a slice that reached a decision updates the context the next slice sees.
    previousClass = decided;
}

} // namespace Tool
