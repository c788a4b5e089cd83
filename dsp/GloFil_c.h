#pragma once
// The filter effect: a stereo state-variable filter (low-pass, high-pass,
// band-pass, band-reject) with an input saturation, a bounded soft limit on
// its band state, and a triangle LFO that sweeps the cutoff in octaves, free
// in hertz or locked to the tempo. A dry/wet balance and an output level
// follow the filter.

#include "dsp/EffectForms.h"
#include "dsp/LFOSimp_c.h"

class GloFil_c : public EffectBase_c {
public:
    enum Para : int {
        ParaVersion = 0,
        ParaOnOff = 1,
        ParaWet = 2,
        ParaType = 3,
        ParaSaturation = 4,
        ParaCutoff = 5,
        ParaResonance = 6,
        ParaModSpeed = 7,
        ParaModDepth = 8,
        ParaLevel = 9,
        ParaDivision = 10,
        ParameterCount = 11,
    };
    enum Type : int { LowPass = 0, HighPass = 1, BandPass = 2, BandReject = 3 };
    // The LFO steps once per this many frames.
    static constexpr int ControlFrames = 8;

    GloFil_c();

    int getChunkId() override;
    float getFadeTime() override;
    using Part_c::getParaSetPtr;
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    void setSampleRate(float rate) override;
    void checkSetFlagReady() override;
    // Readiness needs the parameter row the note start binds.
    using Part_c::prepProc;
    void prepProc(int set, const Note_c& note, bool flag) override;
    void postprocessParaChange(int set, int parameter) override;
    void resume() override;
    void initBuffer() override;
    void cachePara(CacheReason_t reason, int set, int parameter) override;
    float getWetGain() const override { return wetGain; }
    using VariatorBase_c::render;
    void render(int frames) override;

    // The cutoff coefficient for an LFO value (-1..1) at the current
    // settings.
    double cutoffCoefficient(float lfo) const;

    LFOSimp_c& getLfo() { return lfo; }
    // Where the LFO's parameter set is shared: by default each filter has
    // its own; filters of one registry record (one per instrument or send
    // unit) share one slot, so their LFOs share one set with a row each.
    void shareLfoSet(ParaSet_c** slot) { lfoShare = slot != nullptr ? slot : &lfoShared; }
    float getLfoValue() const { return lfoValue; }
    // Whether any of its memory holds a subnormal number.
    bool holdsSubnormal() const;
    int getFrameRemainder() const { return frameRemainder; }

private:
    struct State {
        double lp = 0.0, bp = 0.0, hp = 0.0;
    };
    template <int T, class W>
    void kernel(int frames, const float* inL, const float* inR, float* outL, float* outR, W writer);
    void stepLfo(int remaining);

    void clearMemory() override;

    LFOSimp_c lfo;
    ParaSet_c* lfoShared = nullptr;
    ParaSet_c** lfoShare = &lfoShared;
    float lfoValue = 0.0f;
    float lfoIncrement = 0.0f;
    int lfoCounter = 0;
    int frameRemainder = 0;

    float wetGain = 1.0f;
    float dryGain = 0.0f;
    float saturation = 0.36f;
    float cutoff = 10000.0f;
    float depth = 0.5f;
    double resonance = 0.0;
    double coefficient = 0.0;
    State states[2];
};

using GloFilR_c = ReplacingForm<GloFil_c>;
