#pragma once
// "Kick 1": a bass drum from a half-wave parabola or triangle with a pitch
// sweep, a shaper and a body delay, an attack-decay amplitude envelope, and
// lowpass-filtered noise with its own decay (off by default). The noise seed
// is fixed, so every note sounds the same.

#include "dsp/ADrumBase_c.h"
#include "dsp/DrumBlocks.h"

class TqKick_c : public ADrumBase_c {
public:
    static constexpr int ChunkId = drum::chunkId("GD01");
    static constexpr uint32_t NoiseSeed = 22222;

    enum Param_t {
        Version,
        OffOn,
        Waveform,
        WaveShape,
        BaseFreq,
        PEnvDepth,
        PEnvDecay,
        PEnvShape,
        AEnvAttack,
        AEnvDecay,
        NVolume,
        NFltCutoff,
        NEnvDecay,
        BodyDelay,
        ParameterCount
    };

    TqKick_c();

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
    bool sine = true;
    float noiseCoef = 0.0f;
    float noiseState = 0.0f;
};
