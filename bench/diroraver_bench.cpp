// Time per rendered sample of the Diro Raver with its noise filter at
// 44.1 kHz: oscillator and filtered noise mixed half and half, a pitch
// envelope and a pitch oscillator, blocks of 256 frames, the note started
// again whenever it has finished. One case per filter type.

#include "Source/Synth/InBuffer2_c.h"
#include "Source/Synth/Synth.h"
#include "dsp/GenDrumSynth_c.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kBlock = 256;
constexpr float kRate = 44100.0f;

void BM_DiroRaver(benchmark::State& state) {
    static Synth engine;
    std::vector<float> zeros(kBlock, 0.0f);
    std::vector<float> pitch(kBlock / 8 + 1, 0.0f);
    InBuffer2_c out, noise, filtered;
    out.create("bench out", kBlock, 1, zeros.data(), false, false);
    noise.create("DS FilBuf", kBlock, 1, zeros.data(), false, false);
    filtered.create("DS OutBuf", kBlock, 1, zeros.data(), false, false);
    WaveROM3M_c tables(1);
    tables.setSampleRate(kRate);
    tables.create(true);
    EnvDAD_c oscEnv, noiseEnv;
    FilterXM_c filter;
    GenDrumSynth_c gen;
    DrumSynthLevels_s levels;
    ParaSet_c* sets[4] = {};
    gen.create(&engine, &tables, &oscEnv, &noiseEnv, &filter, &noise, &filtered, pitch.data());
    gen.getParaSetPtr(&sets[0], 1);
    oscEnv.getParaSetPtr(&sets[1], 1);
    noiseEnv.getParaSetPtr(&sets[2], 1);
    filter.getParaSetPtr(&sets[3], 1);
    gen.bindLevels(&levels);
    gen.setSampleRate(kRate);
    gen.setOutBufFixed(&out, nullptr);
    gen.setParaVal(0, GenDrumSynth_c::MixNoise, 50);
    gen.setParaVal(0, GenDrumSynth_c::OscWaveform, 2);
    gen.setParaVal(0, GenDrumSynth_c::OscPitchEnvAmount, 240);
    gen.setParaVal(0, GenDrumSynth_c::OscPitchOscFreq, 1000);
    gen.setParaVal(0, GenDrumSynth_c::OscPitchOscAmount, 10);
    gen.setParaVal(0, GenDrumSynth_c::NoiseFilterType, static_cast<int>(state.range(0)));
    gen.setParaVal(0, GenDrumSynth_c::NoiseFilterQ, 80);
    gen.setParaVal(0, GenDrumSynth_c::OscDecayTime, 500);
    gen.setParaVal(0, GenDrumSynth_c::NoiseDecayTime, 300);
    auto start = [&] { gen.Part_c::prepProc(0, Note_c(60, 100), false, false); };
    start();
    for (auto _ : state) {
        out.prepCycle(kBlock);
        if (gen.render(kBlock))
            start();
        benchmark::DoNotOptimize(out.getSlot(0)[kBlock - 1]);
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
    // Seconds per sample, shown with its prefix (for example "6.1ns").
    state.counters["per_sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Filter types 1 to 6: LP12, LP24, HP12, HP24, BP12, BP24.
BENCHMARK(BM_DiroRaver)->DenseRange(1, 6);

} // namespace

BENCHMARK_MAIN();
