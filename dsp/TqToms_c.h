#pragma once
// "Tom": a swept half-wave parabola with a shaper and an attack-decay
// envelope, plus noise through three one-pole lowpasses whose coefficient
// follows the noise level, which always decays in 70 ms. Fixed noise seed.

#include "dsp/ADrumBase_c.h"
#include "dsp/DrumBlocks.h"

class TqToms_c : public ADrumBase_c {
public:
    static constexpr int ChunkId = drum::chunkId("GD02");
    static constexpr uint32_t NoiseSeed = 22222;
    static constexpr float NoiseDecayMs = 70.0f;
    static constexpr float NoiseCutoff = 2000.0f;

    enum Param_t {
        Version,
        OffOn,
        WaveShape,
        BaseFreq,
        PEnvDepth,
        PEnvShape,
        AEnvAttack,
        AEnvDecay,
        NVolume,
        ParameterCount
    };

    TqToms_c();

    using ADrumBase_c::prepProc;

    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    int getChunkId() override { return ChunkId; }
    void prepProc(int instrument, const Note_c& note, bool flag) override;
    void modulateOTO() override;
    void quickFadeOut() override;
    bool render(int frames) override;

private:
    float nextFrame();

    drum::SweptTone_c tone;
    drum::AttackDecay_c amp;
    drum::DecayingNoise_c noise;
    float noiseCoef = 0.0f;
    float lp1 = 0.0f;
    float lp2 = 0.0f;
    float lp3 = 0.0f;
};
