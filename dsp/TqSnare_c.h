#pragma once
// "Snare 1": a swept half-wave parabola with an attack-decay envelope mixed
// with noise through two one-pole lowpasses, a resonant stage and a
// highpass; the noise envelope moves the filter's cutoff up or down by the
// sign of "N-Flt.Depth.". "O-Volume" above 0 dB turns the noise down instead
// of the oscillator up.

#include "dsp/ADrumBase_c.h"
#include "dsp/DrumBlocks.h"

class TqSnare_c : public ADrumBase_c {
public:
    static constexpr int ChunkId = drum::chunkId("GD04");
    static constexpr uint32_t NoiseSeed = 22222;
    static constexpr float SweepExponent = 0.05f;

    enum Param_t {
        Version,
        OffOn,
        OVolume,
        WaveShape,
        BaseFreq,
        PEnvDepth,
        AEnvAttack,
        AEnvDecay,
        NFltCutoff,
        NEnvDecay,
        NFltRes,
        NFltDepth,
        NFltHPF,
        ParameterCount
    };

    TqSnare_c();

    using ADrumBase_c::prepProc;

    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    int getChunkId() override { return ChunkId; }
    void prepProc(int instrument, const Note_c& note, bool flag) override;
    void modulateOTO() override;
    void quickFadeOut() override;
    bool render(int frames) override;

private:
    float nextFrame();
    // The noise filter's range from its cutoff, limited below half the rate.
    void setFilterCutoff(float cutoff);

    drum::SweptTone_c tone;
    drum::AttackDecay_c amp;
    bool oscOn = false;
    float oscGain = 1.0f;
    drum::DecayingNoise_c noise;
    drum::NoiseFilter_c filter;
    float hpState = 0.0f;
    float hpCoef = 0.0f;
};
