// The oversampling of a drum model at low host rates: its factor and its
// lowpass.

#include "dsp/ModelOversampler.h"

#include "dsp/Subnormals.h"

#include <algorithm>
#include <numbers>

int ModelOversampler_c::factorFor(float hostRate) {
    if (!(hostRate > 0.0f) || hostRate >= OversampledBelow)
        return 1;
    return std::clamp(static_cast<int>(std::ceil(ModelRate / hostRate)), 1, MaxFactor);
}

void ModelOversampler_c::start(float hostRate) {
    factor = factorFor(hostRate);
    // The analogue prototype's corner, warped onto the model's rate: a
    // cascade of four sections with the Butterworth poles' damping.
    const double k = std::tan(std::numbers::pi * CornerShare / factor);
    const double k2 = k * k;
    for (int s = 0; s < Sections; ++s) {
        const double angle = std::numbers::pi * (2 * s + 1) / (4 * Sections);
        const double twoDamping = 2.0 * std::cos(angle);  // 1 / Q
        const double norm = 1.0 / (1.0 + twoDamping * k + k2);
        Section_t& sec = sections[s];
        sec.b0 = static_cast<float>(k2 * norm);
        sec.b1 = 2.0f * sec.b0;
        sec.b2 = sec.b0;
        sec.a1 = static_cast<float>(2.0 * (k2 - 1.0) * norm);
        sec.a2 = static_cast<float>((1.0 - twoDamping * k + k2) * norm);
        sec.z1 = sec.z2 = 0.0f;
    }
}

float ModelOversampler_c::lowpass(float x) {
    for (Section_t& s : sections) {
        const float y = s.b0 * x + s.z1;
        s.z1 = tinyToZero(s.b1 * x - s.a1 * y + s.z2);
        s.z2 = tinyToZero(s.b2 * x - s.a2 * y);
        x = y;
    }
    return x;
}

bool ModelOversampler_c::holdsSubnormal() const {
    for (const Section_t& s : sections)
        if (anySubnormal(s.z1, s.z2))
            return true;
    return false;
}
