#pragma once
// The sample player's whole pitch steps: the frames of one layer in a chunk
// whose eight frames of a step all lie below the layer's end, played step
// after step. An SSE2 loop plays them exactly as the player's frame formula
// computes them, frame by frame; an AVX2 loop plays them in floats with
// positions taken from the step, within -110 dBFS of the formula.

#include "dsp/SamQD_c.h"

struct SamQDSteps {
    // One layer's run of whole steps.
    struct Run_t {
        const float* dataL = nullptr;
        const float* dataR = nullptr;  // stereo layers only
        float* outL = nullptr;         // at the first frame of the first step
        float* outR = nullptr;         // stereo layers only
        // The frame step of each step, and one value after the last.
        const double* steps = nullptr;
        int count = 0;  // whole steps the chunk holds
        double endPosition = 0.0;
        double fadeStart = 0.0;
        float layerGain = 1.0f;
        // Carried from frame to frame; the loops write them back.
        double position = 0.0;
        float level = 1.0f;
        float factor = 1.0f;
    };

    // The gains of a step's frames on a fading layer, frame by frame as the
    // frame formula works them out: after[j] is the position after frame
    // j's add.
    static void fadeGains(const double* after, const Run_t& run, float& level, float& factor,
                          float (&gain)[SamQD_c::PitchStepFrames]) {
        for (int j = 0; j < SamQD_c::PitchStepFrames; ++j) {
            level *= factor;
            gain[j] = run.layerGain * level;
            if (after[j] > run.fadeStart)
                factor *= SamQD_c::FadeFactorStep;
        }
    }
    // The same for a step at the file's rate whose frames are the whole
    // frames first..first+7: frame j's add leaves the position at
    // first + j + 1.
    static void fileRateFadeGains(int first, const Run_t& run, float& level, float& factor,
                                  float (&gain)[SamQD_c::PitchStepFrames]) {
        double after[SamQD_c::PitchStepFrames];
        for (int j = 0; j < SamQD_c::PitchStepFrames; ++j)
            after[j] = static_cast<double>(first + j + 1);
        fadeGains(after, run, level, factor, gain);
    }

    // The steps of `count` pitch stream values, four side by side: the
    // same operations lane by lane as SamQD_c::pitchStep, so the same
    // steps. Returns how many it worked out (a multiple of four); the rest
    // are left to the caller. AVX2 only.
    static int stepsWide(const float* stream, int count, double base, double* steps);

    // Each plays steps while the last frame of a step lies below the end,
    // at most run.count of them, and returns how many it played; the rest
    // (the step in which the layer ends) is left to the frame formula.
    template <bool Stereo, bool Fade>
    static int playSse2(Run_t& run);
    template <bool Stereo, bool Fade>
    static int playWide(Run_t& run);

    // Whether the run plays at its file's rate: every step exactly 1 and
    // the position a whole frame (then every frame's fraction is 0).
    static bool atFileRate(const Run_t& run) {
        for (int s = 0; s < run.count; ++s)
            if (run.steps[s] != 1.0)
                return false;
        return run.position >= 0.0 && run.position < 2147483647.0 &&
               run.position == static_cast<double>(static_cast<int>(run.position));
    }
    // The loops above for a run at its file's rate: each frame's samples
    // copied with their gain, no interpolation, the same steps played. The
    // sample the formula weights by the fraction 0 still enters as its
    // product with 0 (a sign of zero, or a NaN where the difference
    // overflows), so each is bit for bit what its loop gives: copySse2
    // that of playSse2 and the frame formula, copyWide that of playWide.
    template <bool Stereo, bool Fade>
    static int copySse2(Run_t& run);
    template <bool Stereo, bool Fade>
    static int copyWide(Run_t& run);
};
