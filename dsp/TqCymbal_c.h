#pragma once
// "Cymbal 2": up to 15 square waves whose half periods are the first prime
// numbers of frames, the lower ones dying away first, summed and run through
// three highpass stages under an envelope. It has no random element and its
// tone does not follow the pitch modulation, only its brightness does. It
// derives from Generator_c directly and keeps its own pitch input, frame
// counter and sounding flag; a quick fade takes its envelope to silence in
// 5 ms from wherever it stands, as the other models' fades do. Its frames
// are the host's from 32 to 48 kHz; below, it runs at 44.1 kHz or a little
// more and is brought down to the host's rate (ModelOversampler_c), since
// there its highpass coefficient would pass 1 and its partials crowd the
// top of the band (up to +30 dBFS at 8 kHz, near silence at 22.05 kHz).
// Above 48 kHz it runs at 32 to 48 kHz and is brought up to the host's
// rate (ModelInterpolator_c), since there its partials would rise with the
// rate and its highpass take most of its level (13 dB less at 88.2 kHz,
// 57 dB at 384 kHz).

#include "dsp/DrumBlocks.h"
#include "dsp/Generator_c.h"
#include "dsp/ModelOversampler.h"

#include <cstdint>

class TqCymbal_c : public Generator_c {
public:
    static constexpr int ChunkId = drum::chunkId("GOS0");
    static constexpr int MaxOscillators = 15;
    // Half periods in frames of the model's rate.
    static constexpr int HalfPeriods[MaxOscillators] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47};

    enum Param_t { Version, OffOn, NumOsc, HarmDecay, Release, EnvShape, Cutoff, ParameterCount };

    TqCymbal_c();

    using Generator_c::create;
    using Generator_c::prepProc;

    // Binds the pitch modulation input; null keeps the earlier binding.
    void create(float* pitchMod);

    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    int getChunkId() override { return ChunkId; }
    void prepProc(int instrument, const Note_c& note, bool flag) override;
    void modulateOTO() override;
    void quickFadeOut() override;
    bool render(int frames) override;

    bool isSounding() const { return sounding; }

private:
    float getCymbalSample();
    void setCutoff(float fc);

    float* pitchModIn = nullptr;
    uint32_t frameCounter = 0;
    bool sounding = false;
    int count = 0;
    int firstLive = 0;
    float sign[MaxOscillators] = {};
    float amplitude[MaxOscillators] = {};
    float amplitudeStep[MaxOscillators] = {};
    int halfPeriod[MaxOscillators] = {};
    int countdown[MaxOscillators] = {};
    float envLevel = 0.0f;
    float envStep = 0.0f;
    float curve = 1.0f;
    float envShape = 1.0f;
    float coef = 0.0f;
    float outGain = 0.0f;
    float hp[3] = {};
    // The rate its frames run at, taken at the note's start.
    ModelOversampler_c oversampler;
    ModelInterpolator_c interpolator;
    float modelRate = ModelOversampler_c::ModelRate;
};
