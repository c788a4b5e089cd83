#pragma once
// The sample rates the engine runs at, 8 kHz to 384 kHz, and the test of a
// rate a host gives. Below 8 kHz the drum models' filters leave the ranges
// they are made for (up to NaN and hundreds of dB above full scale); above
// 384 kHz their sound drifts further from what they are made for with
// nothing gained. Every path that takes a rate (the VST and Audio Unit
// shells, the render tool and the test hosts) goes by these bounds.

#include <limits>

namespace SampleRates {

inline constexpr float Lowest = 8000.0f;
inline constexpr float Highest = 384000.0f;

// A rate the engine renders at, as the float it keeps: a rate outside the
// bounds (or no number) leaves it silent.
inline bool isUsable(double rate) {
    const auto kept = static_cast<float>(rate);
    return kept >= Lowest && kept <= Highest;
}

} // namespace SampleRates
