#pragma once
// "Ride Cymb.": a folded-parabola oscillator ring-modulated by a sine-like
// one a few semitones up, through a lowpass whose cutoff a slow LFO moves,
// plus a decaying lowpassed noise. The ride sounds while both the tone and
// the noise run. The noise is seeded anew at every note.

#include "dsp/ADrumBase_c.h"
#include "dsp/DrumBlocks.h"

class Ride1_c : public ADrumBase_c {
public:
    static constexpr int ChunkId = drum::chunkId("GDC1");

    enum Param_t {
        ONMix,
        BaseFreq,
        ModOffset,
        AEnvDecay,
        LfoFreq,
        NEnvDecayOffset,
        Cutoff,
        LfoDepth,
        PEnvDepth,
        PEnvDecay,
        PEnvShape,
        ParameterCount
    };

    Ride1_c();

    using ADrumBase_c::prepProc;

    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    int getChunkId() override { return ChunkId; }
    void prepProc(int instrument, const Note_c& note, bool flag) override;
    void modulateOTO() override;
    bool render(int frames) override;

    uint32_t getNoiseSeed() const { return noiseSeed; }

private:
    float nextFrame();

    bool toneOn = false;
    bool noiseOn = false;
    float toneGain = 0.0f;  // gT
    float noiseGain = 0.0f; // gN
    drum::HalfWave_c mainOsc;
    drum::HalfWave_c ringOsc;
    drum::HalfWave_c lfo;
    float mainBase = 0.0f;      // B
    float ringBase = 0.0f;      // B2
    float lfoDepth = 0.0f;      // D
    float toneLevel = 0.0f;     // E
    float toneStep = 0.0f;      // the full decrement
    float toneHalfStep = 0.0f;  // stepped twice per frame
    float sweepDepth = 1.0f;    // P
    float sweepProgress = 0.0f; // Q
    float sweepStep = 0.0f;
    float baseFreq = 0.0f;
    float toneState = 0.0f;
    float toneScale = 0.0f; // kT
    drum::Noise_c noise;
    uint32_t noiseSeed = 0;
    float noiseLevel = 0.0f;
    float noiseStep = 0.0f;
    float noiseCoef = 0.0f; // cN
    float noiseState = 0.0f;
};
