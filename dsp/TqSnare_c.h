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
    // The filter's coefficients from s = sin(pi fc / rate) and the depth.
    void setFilterRange(float s);

    drum::HalfWave_c osc;
    drum::PitchSweep_c sweep;
    drum::AttackDecay_c amp;
    drum::Noise_c noise;
    bool oscOn = false;
    float oscGain = 1.0f;
    float shaper = 1.0f;
    bool noiseOn = false;
    float noiseGain = 1.0f;
    float noiseLevel = 0.0f;
    float noiseStep = 0.0f;
    float resonance = 0.0f;
    float depth = 0.0f;
    bool depthNegative = false;
    float c0 = 0.0f;
    float dc = 0.0f;
    float lp1 = 0.0f;
    float lp2 = 0.0f;
    float feedback = 0.0f;
    float integrator = 0.0f;
    float hpState = 0.0f;
    float hpCoef = 0.0f;
};
