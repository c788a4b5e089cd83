// The engine's four wave shapes, built additively.

#include "dsp/WaveROM3M_c.h"

#include "Source/Synth/ChunkChain.h"

WaveROM3M_c::WaveROM3M_c(int instruments) : WaveROM3_c(instruments, WaveformCount, false, LowNote, HighNote) {}

int WaveROM3M_c::getChunkId() { return chunkFourCC('T', 'M', 'M', '1'); }

void WaveROM3M_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, 1);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    paraSet->getParaPtr(0)[0].createNum("Version", "", 0.0f, 200, 9900, 2, 300);
    paraSet->spreadPara();
}

void WaveROM3M_c::getWaveform(int, int waveform, int note, const float** out) {
    if (out == nullptr || !getTablesReady())
        return;
    if (const float* table = getNoteWaveData(note, waveform))
        *out = table;
}

void WaveROM3M_c::addWaveforms(Build_s& build) {
    addHarmonic(build, Sine, 1, 1.0f, false);
    // Harmonic by harmonic, so each is worked out once for the three shapes
    // that take it; each table still sums its harmonics from the lowest up.
    // Triangle: odd harmonics at 1 / h^2 with alternating signs. Saw: every
    // harmonic at 1 / h. Square: odd harmonics at 1 / h.
    for (int h = 1; h <= HighestHarmonic; ++h) {
        const bool odd = h % 2 == 1;
        if (odd) {
            const float a = 1.0f / static_cast<float>(h * h);
            addHarmonic(build, Triangle, h, (h / 2) % 2 == 0 ? a : -a, false);
        }
        addHarmonic(build, Saw, h, 1.0f / static_cast<float>(h), false);
        if (odd && h <= HighestHarmonic - 2)
            addHarmonic(build, Square, h, 1.0f / static_cast<float>(h), false);
    }
}
