#pragma once
// Runs a drum model made for rates of 32 kHz and more at a lower host rate.
// Such a model ties its sound to its frames (partials whose periods are
// whole frames, filters whose coefficients leave their range as the rate
// falls), so at a low rate it no longer sounds as made, or runs away. Below
// 32 kHz it renders a whole number of its own frames for each host frame,
// at 44.1 kHz or a little more, and an 8th-order Butterworth lowpass run at
// that rate keeps what the host rate can carry (up to 0.42 of it) before
// each group of model frames gives one host frame. From 32 to 48 kHz the
// model runs at the host's rate, frame for frame; above, it runs below the
// host's rate and is brought up (ModelInterpolator_c).

#include <cmath>

class ModelOversampler_c {
public:
    // Host rates below this run the model faster than the host.
    static constexpr float OversampledBelow = 32000.0f;
    // An oversampled model runs at this rate or the next whole multiple of
    // the host's rate above it.
    static constexpr float ModelRate = 44100.0f;
    // Rates the engine refuses may still reach a part tried alone; the
    // factor stays below this whatever the rate.
    static constexpr int MaxFactor = 8;
    // The lowpass corner, as a share of the host's rate.
    static constexpr double CornerShare = 0.42;
    // The lowpass delays what it passes by about two host frames (its
    // group delay below the corner): at most this many.
    static constexpr int DelayFrames = 3;

    // Model frames a host frame takes at hostRate (1 from 32 kHz up, and for
    // a rate that is no positive number).
    static int factorFor(float hostRate);

    // Takes the factor for the host rate and clears the lowpass: at a note's
    // start, before any model frame.
    void start(float hostRate);
    int getFactor() const { return factor; }

    // One host frame from `frame`, a callable that renders one model frame.
    template <class Frame>
    float next(Frame&& frame) {
        if (factor == 1)
            return frame();
        float y = 0.0f;
        for (int i = 0; i < factor; ++i)
            y = lowpass(frame());
        return y;
    }

    bool holdsSubnormal() const;

private:
    static constexpr int Sections = 4;
    struct Section_t {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float z1 = 0.0f, z2 = 0.0f;
    };
    float lowpass(float x);

    Section_t sections[Sections];
    int factor = 1;
};
