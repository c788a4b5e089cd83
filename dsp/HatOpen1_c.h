#pragma once
// The hi-hats: filtered noise alone, through two one-pole lowpasses, a
// resonant stage and a highpass whose cutoff follows the lowpass. A voice
// holds an open and a closed hat; the closed flag chooses the parameter
// ranges and defaults and the noise seed (fixed for the closed hat, new at
// every note for the open one). The filter works on frames, so its gain
// for the noise depends on the rate (the highpass, held near 1, takes the
// difference of two frames; the lowpasses open up as the cutoff nears half
// the rate): the noise is scaled so that the filter passes as much of it as
// it does at 44.1 kHz.

#include "dsp/ADrumBase_c.h"
#include "dsp/DrumBlocks.h"

class HatOpen1_c : public ADrumBase_c {
public:
    static constexpr int ChunkId = drum::chunkId("GD03");
    static constexpr uint32_t ClosedNoiseSeed = 22222;
    static constexpr int OpenNoiseSeedRange = 44444;
    // The highpass coefficient stays below 1, where the stage would grow.
    static constexpr float MaxHighpassCoef = 0.999f;
    // The rate whose level the hats keep at every rate.
    static constexpr float LevelRate = 44100.0f;
    // The filter's gain for noise is the energy of its impulse response,
    // summed until a frame's share of it falls below ResponseFloor, at most
    // ResponseFrames frames (the lowest coefficient, of the lowest cutoff
    // modulated four octaves down at 48 kHz, about 0.02, takes about 2,000).
    static constexpr int ResponseFrames = 1 << 13;
    static constexpr double ResponseFloor = 1e-9;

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

    // The filter's coefficients for a cutoff at a rate: the lowpasses'
    // coefficient at the envelope's full level, and the highpass ratio.
    struct Coefficients_t {
        float lowpass = 0.0f;
        float highpassRatio = 0.0f;
    };
    Coefficients_t coefficientsFor(float cutoff, float rate) const;
    // The energy of the filter's impulse response with these coefficients:
    // its gain for the power of white noise.
    double noisePower(const Coefficients_t& c) const;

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
    float noiseGain = 1.0f;  // keeps the filter's noise power at LevelRate's
};
