#pragma once
// "Kick 2": a bass drum from a shaped half-wave triangle with a pitch sweep,
// a body delay and a start phase, a linear decay, and noise through a fixed
// lowpass that follows the pitch and the amplitude level. The noise is
// seeded anew at every note; the output follows the velocity.

#include "dsp/ADrumBase_c.h"
#include "dsp/DrumBlocks.h"

class Kick1_c : public ADrumBase_c {
public:
    static constexpr int ChunkId = drum::chunkId("GD01");
    // Noise seeds lie in 0 .. NoiseSeedRange - 1.
    static constexpr int NoiseSeedRange = 44444;
    // 2 pi 105 Hz: the noise lowpass corner times the sample period.
    static constexpr float NoiseCorner = 659.7344572538566f;

    enum Param_t {
        WaveShape,
        BaseFreq,
        PEnvDepth,
        PEnvDecay,
        PEnvShape,
        AEnvDecay,
        AEnvShape,
        NVolume,
        BodyDelay,
        OscPhase,
        ParameterCount
    };

    Kick1_c();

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

    drum::SweptTone_c tone;
    drum::Noise_c noise;
    uint32_t noiseSeed = 0;
    float baseFreq = 0.0f;
    float startPhase = 0.0f;
    float velocityGain = 0.0f;
    float level = 0.0f;
    float decayStep = 0.0f;
    // The level's step while the body delay holds the tone back: 0 until a
    // quick fade.
    float delayStep = 0.0f;
    bool finished = true;
    bool noiseOn = false;
    float noiseGain = 0.0f;
    float noiseCoef = 0.0f;
    float noiseState = 0.0f;
};
