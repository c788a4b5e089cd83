#pragma once
// "Claps": a train of 2 to 8 short bursts of band-limited noise (three
// highpasses and two lowpasses) with fixed gaps, the last burst with its own
// release. Fixed noise seed, so every note sounds the same; its noise is
// drawn on a 44.1 kHz clock at every rate, so a clap sounds as at 44.1 kHz
// (the same noise in time, with the same power per hertz). Its filters'
// coefficient passes 1 as the corner nears a sixth of the rate, where they
// lift the top of the band (by up to 50 dB): the corner stays within the
// share of the rate it reaches at 44.1 kHz (MaxCutoff there), and below
// 32 kHz the model runs at 44.1 kHz or a little more and is brought down to
// the host's rate (ModelOversampler_c), as its noise would otherwise crowd
// into the narrower band; above 48 kHz it runs at 32 to 48 kHz and is
// brought up (ModelInterpolator_c), as its noise, drawn once a frame, would
// otherwise spread its level over a wider band.

#include "dsp/ADrumBase_c.h"
#include "dsp/DrumBlocks.h"
#include "dsp/ModelOversampler.h"

class TqClaps_c : public ADrumBase_c {
public:
    static constexpr int ChunkId = drum::chunkId("GP02");
    static constexpr uint32_t NoiseSeed = 22222;
    static constexpr int MaxBursts = 8;
    // Gaps after bursts 0 to 6 in milliseconds at a gap scaling of 100 %.
    static constexpr float GapMs[MaxBursts - 1] = {10, 12, 7, 9, 11, 8, 10};
    static constexpr float MaxCutoff = 8000.0f;
    // The rate at which MaxCutoff is the highest share of the rate the
    // corner takes.
    static constexpr float CutoffShareRate = 44100.0f;
    // The clock the noise is drawn on: drawn once a model frame at the
    // model's rate, the claps' noise would be another noise at every rate,
    // with its peaks elsewhere (2.5 dB higher at 32 kHz), and its power
    // would spread over the model's whole band, the few hundred hertz the
    // filters pass getting more of it at a lower rate (1.4 dB at 32 kHz).
    // Drawn on this clock and read at the model's rate it is the same noise
    // in time, with the power per hertz it has here.
    static constexpr double NoiseRate = 44100.0;

    enum Param_t { Version, OffOn, Claps, Decays, GapScaling, Release, EnvShape, Cutoff, ParameterCount };

    TqClaps_c();

    using ADrumBase_c::prepProc;

    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    int getChunkId() override { return ChunkId; }
    void prepProc(int instrument, const Note_c& note, bool flag) override;
    void modulateOTO() override;
    bool render(int frames) override;
    // Jumps to the last burst and fades it out in 5 ms.
    void quickFadeOut() override;

private:
    float getClapsSample();
    void setCutoff(float fc);

    drum::ClockedNoise_c noise;
    float envLevel = 0.0f;
    float curve = 1.0f;
    float envShape = 1.0f;
    float coef = 0.0f;
    float state[5] = {};
    int burst = 0;
    int burstCount = 0;
    int framesLeft = 0;
    float burstStep[MaxBursts] = {};
    int burstLength[MaxBursts] = {};
    // Below 32 kHz its frames run faster than the host's (modelRate
    // counts them).
    ModelOversampler_c oversampler;
};
