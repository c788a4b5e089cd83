#pragma once
// Runs a drum model at a rate of 32 to 48 kHz below a higher host rate and
// brings its frames up to the host's rate. The models tie their sound to
// their frames (partials whose periods are whole frames, noise drawn once a
// frame, limits taken as shares of the rate), so above 48 kHz they no
// longer sound as made: "Cymbal 2" fell 13 dB at 88.2 kHz and 57 dB at
// 384 kHz, rising out of the band; the claps fell 3 to 10 dB, the hats 2 to
// 8 dB, and the snares' noise dulled. Above 48 kHz the model runs at the
// host's rate divided by the smallest whole number that brings it to 48 kHz
// or below (between 48 and 64 kHz, where that would be below 32 kHz, at two
// thirds of the host's rate), and a band-limited interpolator (a
// Kaiser-windowed sinc, one row of taps for each place between two model
// frames) makes the host's frames from the model's. The model runs
// HalfTaps frames ahead of what is heard, so its frames fall on the host
// frames where they belong, unchanged: the interpolator adds no delay. Up
// to 48 kHz the model's frames are the host's, as before. Its sizes are
// fixed and its taps are built as the program loads: on the audio thread
// nothing is allocated and nothing computed but the points themselves.

class ModelInterpolator_c {
public:
    // Host rates above this run the model slower than the host.
    static constexpr float InterpolatedAbove = 48000.0f;
    // From here up the model runs at the host's rate divided by a whole
    // number; below, at two thirds of it (dividing by 2 would take it below
    // 32 kHz).
    static constexpr float WholeDivisorsFrom = 64000.0f;
    // Host frames for every model frame at most (384 kHz over 48 kHz);
    // rates the engine refuses may still reach a part tried alone.
    static constexpr int MaxHostFrames = 8;
    // Model frames on each side of the point made; the model runs this many
    // frames ahead of the output.
    static constexpr int HalfTaps = 32;
    static constexpr int Taps = 2 * HalfTaps;
    // The window's shape: with a Kaiser window of this beta a sine up to
    // 0.4535 of the model's rate (20 kHz at 44.1 kHz) comes up with its
    // images and any error together more than 82 dB below it; the band
    // closes between about 0.455 and 0.545 of the model's rate.
    static constexpr double KaiserBeta = 8.5;

    // Model frames run for every hostFrames host frames: the model runs at
    // the host's rate times modelFrames / hostFrames.
    struct Ratio_t {
        int hostFrames = 1;
        int modelFrames = 1;
    };
    // 1 / 1 up to 48 kHz (and for a rate that is no positive number).
    static Ratio_t ratioFor(float hostRate);
    static float modelRateFor(float hostRate);

    // Takes the ratio for the host rate and clears the frames held: at a
    // note's start, before any model frame.
    void start(float hostRate);
    bool isInterpolating() const { return ratio.hostFrames > 1; }

    // One host frame. `frame`, a callable, renders one model frame;
    // `sounding` tells, after each, whether the model still sounds. The
    // first host frame after start() renders the HalfTaps + 1 model frames
    // the first point needs.
    template <class Frame, class Sounding>
    float next(Frame&& frame, Sounding&& sounding) {
        if (!isInterpolating())
            return frame();
        if (!primed) {
            primed = true;
            for (int i = 0; i <= HalfTaps; ++i)
                pull(frame(), sounding(), i);
        }
        const float y = point(phase);
        if (stopped)
            --hostFramesLeft;
        phase += ratio.modelFrames;
        while (phase >= ratio.hostFrames) {
            phase -= ratio.hostFrames;
            pull(frame(), sounding(), HalfTaps);
        }
        return y;
    }

    // True once the model has stopped and every host frame up to the model
    // frame where it stopped has been given out.
    bool isOver() const { return stopped && hostFramesLeft <= 0; }

private:
    // Takes in the model frame `ahead` frames after the current one.
    void pull(float x, bool stillSounding, int ahead);
    // The point `phase` / hostFrames of the way from the current model frame
    // to the next.
    float point(int at) const;

    Ratio_t ratio;
    const float* taps = nullptr;  // hostFrames rows of Taps
    // The model frames around the current one, twice over, so that the
    // frames from `oldest` on lie in a row.
    float held[2 * Taps] = {};
    int oldest = 0;
    int phase = 0;
    bool primed = false;
    bool stopped = false;
    int hostFramesLeft = 0;
};
