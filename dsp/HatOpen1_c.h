#pragma once
// The hi-hats: filtered noise alone, through two one-pole lowpasses, a
// resonant stage and a highpass whose cutoff follows the lowpass. A voice
// holds an open and a closed hat; the closed flag chooses the parameter
// ranges and defaults and the noise seed (fixed for the closed hat, new at
// every note for the open one).

#include "dsp/ADrumBase_c.h"
#include "dsp/DrumBlocks.h"

class HatOpen1_c : public ADrumBase_c {
public:
    static constexpr int ChunkId = drum::chunkId("GD03");
    static constexpr uint32_t ClosedNoiseSeed = 22222;
    static constexpr int OpenNoiseSeedRange = 44444;
    // The highpass coefficient stays below 1, where the stage would grow.
    static constexpr float MaxHighpassCoef = 0.999f;

    enum Param_t { NFltCutoff, NEnvDecay, NFltRes, NFltDepth, RelHPCutoff, NEnvShape, ParameterCount };

    HatOpen1_c();

    using ADrumBase_c::create;
    using ADrumBase_c::prepProc;

    // Binds the pitch modulation input as ADrumBase_c::create and stores
    // whether this is the closed hat; call it before getParaSetPtr.
    void create(bool closedHat, float* pitchMod);

    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    int getChunkId() override { return ChunkId; }
    void prepProc(int instrument, const Note_c& note, bool flag) override;
    void modulateOTO() override;
    bool render(int frames) override;

    uint32_t getNoiseSeed() const { return noiseSeed; }

private:
    float getNoiseSample();
    void setUpFilter(float cutoff);

    bool closed = false;
    drum::Noise_c noise;
    uint32_t noiseSeed = 0;
    float noiseLevel = 0.0f;
    float noiseStep = 0.0f;
    drum::NoiseFilter_c filter;
    int shapeExponent = 1;
    float hpState = 0.0f;
    float hpRatio = 0.0f;
};
