#pragma once
// "Diro Raver": a synthesised drum of a wavetable oscillator and filtered
// noise. The oscillator's pitch follows a decaying pitch envelope, the
// voice's pitch stream and a pitch-modulation oscillator (a wave or noise);
// it reads the engine's band-limited tables and switches table every three
// semitones of pitch. The noise runs through the voice's FilterXM_c. Two
// delay-attack-decay envelopes shape oscillator and noise; the note ends
// when both have ended.
//
// create() makes the two envelopes and the filter sub-parts of the
// generator, so sample rate, note starts and fades reach them through it.
// The generator copies its own settings into their parameter rows.

#include "dsp/EnvDAD_c.h"
#include "dsp/FilterXM_c.h"
#include "dsp/Generator_c.h"
#include "dsp/WaveROM3M_c.h"

#include <atomic>

class InBuffer2_c;

// The engine-wide cache of each instrument's noise level, derived from its
// "Noise Filter Q"; shared by the generators of all voices. A stored Q no
// parameter can hold makes every level follow its Q from the first use.
struct DrumSynthLevels_s {
    static constexpr int Instruments = 435;
    static constexpr float UnsetQ = -1.0f;

    DrumSynthLevels_s() {
        for (int i = 0; i < Instruments; ++i) {
            storedQ[i].store(UnsetQ, std::memory_order_relaxed);
            level[i].store(0.0f, std::memory_order_relaxed);
        }
    }
    std::atomic<float> storedQ[Instruments];
    std::atomic<float> level[Instruments];
};

class GenDrumSynth_c : public Generator_c {
public:
    enum Para_t : int {
        Version = 0,
        OscWaveform = 1,
        Phase = 2,
        OscFreq = 3,
        OscDelayTime = 4,
        OscDecayTime = 5,
        OscPitchEnvDecay = 6,
        OscPitchEnvAmount = 7,
        OscPitchmodWaveform = 8,
        OscPitchOscFreq = 9,
        OscPitchOscAmount = 10,
        NoiseFilterType = 11,
        NoiseFilterCutoff = 12,
        NoiseFilterQ = 13,
        NoiseDelayTime = 14,
        NoiseAttackTime = 15,
        NoiseDecayTime = 16,
        NoiseDecayCurve = 17,
        MixNoise = 18,
        ParameterCount = 19,
    };
    // "Osc Pitchmod Waveform" value that takes the pitch from the noise table.
    static constexpr int PitchFromNoise = 3;
    static constexpr int NoiseLength = 2048;
    static constexpr int FramesPerTick = 8;
    // Pitch values count in units of 48 semitones.
    static constexpr float SemitonesPerUnit = 48.0f;
    // The pitch sum is held within +-2.1 units (100.8 semitones).
    static constexpr float PitchLimit = 2.1f;
    // Table steps per pitch unit: one step per three semitones.
    static constexpr float TableStepsPerUnit = 16.01f;
    static constexpr float NoiseGainScale = 0.7f;

    GenDrumSynth_c();

    using Generator_c::create;
    // Binds the engine, the wave tables, the two envelopes, the filter, the
    // noise and filtered-noise scratch buffers and the voice's pitch stream
    // (one value per 8 frames).
    void create(Synth* engine, WaveROM3M_c* tables, EnvDAD_c* oscEnv, EnvDAD_c* noiseEnv, FilterXM_c* filter,
                InBuffer2_c* noise, InBuffer2_c* filtered, float* pitchMod);
    // The engine's level cache (without one each note derives its level).
    void bindLevels(DrumSynthLevels_s* levels) { noiseLevels = levels; }

    void checkSetFlagReady() override;
    using Part_c::getParaSetPtr;
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    int getChunkId() override;
    void postprocessParaChange(int instrument, int parameter) override;
    void cachePara(CacheReason_t reason, int instrument, int parameter) override;
    using Generator_c::prepProc;
    void prepProc(int instrument, const Note_c& note, bool flag) override;
    // Renders into the output buffer; true when both envelopes have ended.
    bool render(int frames) override;

    // Fixes the envelopes' rows of an instrument: no oscillator attack, no
    // infinite decays, scaling values of 20.
    void makeSure(int instrument);

    // The noise level a "Noise Filter Q" gives.
    static float noiseLevelFor(float q);
    // The process's noise table of NoiseLength values in -1..1.
    static const float* noiseTable();

    // Note state, for tests.
    int getTableStep() const { return tableStep; }
    float getOscGain() const { return oscGain; }
    float getNoiseGain() const { return noiseGain; }
    float getNoiseLevel() const { return noiseLevel; }
    double getOscPosition() const { return oscPos; }
    double getPitchOscPosition() const { return pitchPos; }

private:
    void updateNoiseLevel(int instrument);
    void computeNoteValues();
    void restartOscillator();
    void controlTick(float modulation);
    void fetchTables();
    void renderPiece(int frames, int blockFrame, float* out, int room);

    WaveROM3M_c* tables = nullptr;
    EnvDAD_c* oscEnv = nullptr;
    EnvDAD_c* noiseEnv = nullptr;
    FilterXM_c* filter = nullptr;
    InBuffer2_c* noiseBuf = nullptr;
    InBuffer2_c* filteredBuf = nullptr;
    float* pitchMod = nullptr;
    const float* pitchCursor = nullptr;
    DrumSynthLevels_s* noiseLevels = nullptr;

    // Envelope values, slopes per tick and countdowns, driven by the
    // envelopes.
    float oscEnvValue = 0.0f;
    float oscEnvSlope = 0.0f;
    int oscEnvCount = 0;
    float noiseEnvValue = 0.0f;
    float noiseEnvSlope = 0.0f;
    int noiseEnvCount = 0;

    float oscAmp = 0.0f;
    float oscAmpStep = 0.0f;
    float oscGain = 0.5f;
    float noiseGain = 0.35f;
    float pitchEnvValue = 0.0f;
    float pitchEnvStep = 0.0f;
    float pitchEnvStartStep = 0.0f;
    float pitchEnvAmount = 0.0f;
    float pitchEnvSign = 1.0f;
    float pitchOscAmount = 0.0f;
    int oscWaveform = 0;
    int pitchWaveform = 0;
    bool pitchFromNoise = false;
    int oscNote = 60;
    int pitchOscNote = 60;
    int tableStep = 0;
    double baseIncrement = 0.0;
    double frameIncrement = 0.0;
    double oscPos = 0.0;
    double pitchPos = 0.0;
    double pitchIncrement = 0.0;
    const float* oscTable;
    const float* pitchTable;
    int pitchMask = WaveROM3_c::TableMask;
    float noiseLevel = 0.1f;
    double phaseStart = 0.0;
    int noiseIndex = 0;
};
