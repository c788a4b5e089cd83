#pragma once
// A Diro Raver as a voice holds it: the generator with its two envelopes and
// its noise filter, the engine's wave tables and level cache, the two
// scratch buffers and a pitch stream, rendered block by block into a mono
// buffer, by default on instrument 0 of four.

#include "Source/Synth/InBuffer2_c.h"
#include "Source/Synth/Synth.h"
#include "dsp/GenDrumSynth_c.h"
#include "dsp/tests/DrumTestSupport.h"

#include <memory>
#include <vector>

namespace diro {

constexpr int Sets = 4;
constexpr int MaxBlock = 256;

class Rig {
public:
    // `tableOwner` may be shared by several rigs, as by an engine's voices.
    Rig(float rate, WaveROM3M_c* tableOwner = nullptr, int sets = Sets) : tables(tableOwner) {
        if (tables == nullptr) {
            ownTables = std::make_unique<WaveROM3M_c>(sets);
            tables = ownTables.get();
            tables->setSampleRate(rate);
            tables->create(true);
        }
        noise.create("DS FilBuf", MaxBlock, 1, zeros.data(), false, false);
        filtered.create("DS OutBuf", MaxBlock, 1, zeros.data(), false, false);
        gen.create(&engine, tables, &oscEnv, &noiseEnv, &filter, &noise, &filtered, pitch.data());
        gen.getParaSetPtr(&genSet, sets);
        oscEnv.getParaSetPtr(&oscEnvSet, sets);
        noiseEnv.getParaSetPtr(&noiseEnvSet, sets);
        filter.getParaSetPtr(&filterSet, sets);
        gen.bindLevels(&levels);
        gen.setSampleRate(rate);
        gen.setOutBufFixed(out.get(), nullptr);
        for (int i = 0; i < sets; ++i)
            gen.postprocessParaChange(i, -1);
    }
    void set(int parameter, int value, int instrument = 0) { gen.setParaVal(instrument, parameter, value); }
    // Note start as the voice gives it: sub-parts first, then the generator.
    void start(int instrument = 0, int velocity = 100) {
        gen.Part_c::prepProc(instrument, Note_c(60, velocity), false, false);
    }
    void setPitch(float v) { std::fill(pitch.begin(), pitch.end(), v); }
    drumtest::Rendered run(int64_t frames, int block = 64, bool stopAtFinish = false) {
        return drumtest::renderGenerator(gen, out, frames, block, stopAtFinish);
    }
    drumtest::Rendered play(int64_t frames, int block = 64) {
        start();
        return run(frames, block);
    }

    Synth engine;
    std::unique_ptr<WaveROM3M_c> ownTables;
    WaveROM3M_c* tables;
    std::vector<float> zeros = std::vector<float>(MaxBlock, 0.0f);
    InBuffer2_c noise;
    InBuffer2_c filtered;
    std::vector<float> pitch = std::vector<float>(MaxBlock / 8 + 1, 0.0f);
    DrumSynthLevels_s levels;
    ParaSet_c* genSet = nullptr;
    ParaSet_c* oscEnvSet = nullptr;
    ParaSet_c* noiseEnvSet = nullptr;
    ParaSet_c* filterSet = nullptr;
    EnvDAD_c oscEnv;
    EnvDAD_c noiseEnv;
    FilterXM_c filter;
    GenDrumSynth_c gen;
    drumtest::MonoOut out;
};

} // namespace diro
