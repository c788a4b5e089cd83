#pragma once
// The engine's wave tables: sine, triangle, saw and square for notes 41 to
// 113, read by every voice's Diro Raver oscillator.

#include "dsp/WaveROM3_c.h"

class WaveROM3M_c : public WaveROM3_c {
public:
    enum Waveform_t : int { Sine = 0, Triangle = 1, Saw = 2, Square = 3, WaveformCount = 4 };
    static constexpr int LowNote = 41;
    static constexpr int HighNote = 113;

    explicit WaveROM3M_c(int instruments);

    using Part_c::getParaSetPtr;
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    int getChunkId() override;

    using WaveROM3_c::getWaveform;
    // Stores the table of the waveform at the note in *out once the tables
    // are ready; otherwise leaves *out unchanged. Safe on the audio thread.
    void getWaveform(int instrument, int waveform, int note, const float** out);

protected:
    void addWaveforms(Build_s& build) override;
};
