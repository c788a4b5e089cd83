#pragma once
// "Snare 2": a constant-pitch half-wave oscillator of shape 1 - (2p - 1)^4
// with a body delay, and noise through a state-variable lowpass (double
// precision) whose cutoff the noise envelope sweeps; the two are mixed by a
// balance and ring-modulated by the "Knarks Effect". The noise is seeded
// anew at every note.

#include "dsp/ADrumBase_c.h"
#include "dsp/DrumBlocks.h"

class Snare2_c : public ADrumBase_c {
public:
    static constexpr int ChunkId = drum::chunkId("GD05");
    static constexpr int NoiseSeedRange = 7652;

    enum Param_t {
        OscFreq,
        OscDecay,
        NoiFreq,
        NoiDecay,
        Resonance,
        FEnvDepth,
        NoiseMix,
        KnarksEffect,
        BodyDelay,
        ParameterCount
    };

    Snare2_c();

    using ADrumBase_c::prepProc;

    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    int getChunkId() override { return ChunkId; }
    void prepProc(int instrument, const Note_c& note, bool flag) override;
    void modulateOTO() override;
    void quickFadeOut() override;
    bool render(int frames) override;

    uint32_t getNoiseSeed() const { return noiseSeed; }

private:
    float nextFrame();

    drum::HalfWave_c osc;
    bool oscOn = false;
    float oscGainMix = 0.0f; // gO
    float oscLevel = 0.0f;
    float oscStep = 0.0f;
    drum::DecayingNoise_c noise; // its gain is gN
    uint32_t noiseSeed = 0;
    float noiseFreq = 0.0f; // fN
    float envRange = 0.0f;  // dF
    float damping = 1.0f;
    float compensation = 1.0f;
    float ring = 0.0f; // K
    double lowpass = 0.0;
    double highpass = 0.0;
    double bandpass = 0.0;
};
