#pragma once
// The base of the drum models: the pitch modulation input and its factor,
// the frame counter that drives the control tick, the sounding flag, the
// quick fade-out through up to two (rate, level) pairs of the model, and the
// rate the model runs at: the host's up to 48 kHz, above it a rate of 32 to
// 48 kHz brought up to the host's (ModelInterpolator_c).

#include "dsp/Generator_c.h"
#include "dsp/ModelOversampler.h"

#include <cstdint>

class ADrumBase_c : public Generator_c {
public:
    // A quick fade reaches silence in 1 / QuickFadeRate seconds (5 ms).
    static constexpr float QuickFadeRate = 200.0f;
    // Pitch factors run from 2^-4 to 2^4.
    static constexpr float MaxPitchFactor = 16.0f;

    // The fade pairs: the model's envelope step (added to the level every
    // frame) and its level; either pair may be null.
    ADrumBase_c(float* rate1, float* level1, float* rate2, float* level2);

    using Generator_c::create;
    using Generator_c::prepProc;

    // Binds the pitch modulation input; null keeps the earlier binding.
    void create(float* pitchMod);

    void quickFadeOut() override;
    void prepProc(int instrument, const Note_c& note, bool flag) override;
    // Pitch factor = 2^(4 v) of the input value v, v limited to -1..1.
    void modulateOTO() override;

    float getPitchFactor() const { return pitchFactor; }
    bool isSounding() const { return sounding; }
    uint32_t getFrameCounter() const { return frameCounter; }

protected:
    // Binds fade pair 0 or 1 after construction, for the members of a
    // model's building blocks, which the constructor's initialiser list
    // cannot reach before they are built.
    void setFadePair(int pair, float* rate, float* level) {
        if (pair == 0 || pair == 1) {
            fadeRate[pair] = rate;
            fadeLevel[pair] = level;
        }
    }

    // Counts one frame; true when the frame is a control tick (every 8th
    // frame from note start).
    bool controlTick() { return (frameCounter++ & 7u) == 0; }

    // One block of the model (renderModel with its sounding flag). A model
    // whose frames end its sound themselves leaves `stillSounding` out.
    template <class Frame, class StillSounding>
    bool renderBlock(int frames, Frame&& frame, StillSounding&& stillSounding) {
        return renderModel(frames, sounding, interpolator, frame, stillSounding);
    }
    template <class Frame>
    bool renderBlock(int frames, Frame&& frame) {
        return renderModel(frames, sounding, interpolator, frame, [this] { return sounding; });
    }

    float* pitchModIn = nullptr;
    float pitchFactor = 1.0f;
    uint32_t frameCounter = 0;
    bool sounding = false;
    // The rate the model's frames run at, taken at the note's start; the
    // model's times, steps and filters follow it.
    float modelRate = ModelOversampler_c::ModelRate;
    ModelInterpolator_c interpolator;

private:
    float* fadeRate[2];
    float* fadeLevel[2];
};

// The pitch factor of a pitch modulation value v: 2^(4 v) with v raised to
// at least -1; 16 above 1.
float drumPitchFactor(float v);
