#pragma once
// What the voice filters share in their set-up: the four control streams
// they follow (cutoff, resonance, gain and pan, one value per 8 frames, any
// of them null), the readiness those streams and the rate allow, and the
// limits of their control smoothing at the running rate.

#include <algorithm>

struct FilterStreams_c {
    enum Stream_t { Cutoff = 0, Resonance = 1, Gain = 2, Pan = 3, Count = 4 };

    // The control smoothing: 0.2 at the reference rate and below, in
    // proportion to the rate above it, down to 0.02 (each filter works its
    // share of the rate out in its own order of operations).
    static constexpr float ReferenceRate = 44100.0f;
    static constexpr float MaxSmoothing = 0.2f;
    static constexpr float MinSmoothing = 0.02f;
    static float limitSmoothing(float s) { return std::clamp(s, MinSmoothing, MaxSmoothing); }

    float* bound[Count] = {};
    // A cutoff stream is bound: the filter follows its streams; without one
    // it runs on its parameters alone.
    bool modulated = false;

    void bind(float* cutoff, float* resonance, float* gain, float* pan) {
        bound[Cutoff] = cutoff;
        bound[Resonance] = resonance;
        bound[Gain] = gain;
        bound[Pan] = pan;
        modulated = cutoff != nullptr;
    }
    // Whether a filter that renders only above `minRate` may render at
    // `rate`: a modulated one needs its resonance and gain streams too.
    bool readyAt(float rate, float minRate) const {
        bool ok = rate > minRate;
        if (modulated)
            ok = ok && bound[Resonance] != nullptr && bound[Gain] != nullptr;
        return ok;
    }
};
