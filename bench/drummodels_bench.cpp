// Time per rendered sample of each drum model at 44.1 kHz with its default
// parameters: blocks of 256 frames added into a mono buffer, the note started
// again whenever the model reports finished (so note starts are included at
// their natural rate).

#include "Source/Synth/InBuffer2_c.h"
#include "Source/Synth/NoteFreqTable_c.h"
#include "Source/Synth/Synth.h"
#include "dsp/HatOpen1_c.h"
#include "dsp/Kick1_c.h"
#include "dsp/Plop_c.h"
#include "dsp/Ride1_c.h"
#include "dsp/Snare2_c.h"
#include "dsp/TqClaps_c.h"
#include "dsp/TqCymbal_c.h"
#include "dsp/TqKick_c.h"
#include "dsp/TqSnare_c.h"
#include "dsp/TqToms_c.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kBlock = 256;
constexpr float kRate = 44100.0f;

template <class Model> void bind(Model& m, float* pitch, bool) { m.create(pitch); }
void bind(HatOpen1_c& m, float* pitch, bool closed) { m.create(closed, pitch); }

template <class Model, bool Closed = false> void BM_Drum(benchmark::State& state) {
    static Synth engine;
    static NoteFreqTable_c tuning;
    std::vector<float> zeros(kBlock, 0.0f);
    InBuffer2_c out;
    out.create("bench out", kBlock, 1, zeros.data(), false, false);
    float pitch = 0.0f;
    ParaSet_c* set = nullptr;
    Model model;
    bind(model, &pitch, Closed);
    model.getParaSetPtr(&set, 1);
    model.Part_c::create(&engine, &tuning);
    model.setSampleRate(kRate);
    model.setOutBufFixed(&out, nullptr);
    auto start = [&] {
        model.prepProc(0, Note_c(60, 100), false);
        model.modulateOTO();
    };
    start();
    for (auto _ : state) {
        out.prepCycle(kBlock);
        if (model.render(kBlock))
            start();
        benchmark::DoNotOptimize(out.getSlot(0)[kBlock - 1]);
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
    // Seconds per sample, shown with its prefix (for example "6.1ns").
    state.counters["per_sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_Drum<TqKick_c>)->Name("Kick 1");
BENCHMARK(BM_Drum<Kick1_c>)->Name("Kick 2");
BENCHMARK(BM_Drum<TqSnare_c>)->Name("Snare 1");
BENCHMARK(BM_Drum<Snare2_c>)->Name("Snare 2");
BENCHMARK(BM_Drum<TqToms_c>)->Name("Tom");
BENCHMARK(BM_Drum<HatOpen1_c, false>)->Name("Open Hat");
BENCHMARK(BM_Drum<HatOpen1_c, true>)->Name("Closed Hat");
BENCHMARK(BM_Drum<Ride1_c>)->Name("Ride Cymb.");
BENCHMARK(BM_Drum<TqCymbal_c>)->Name("Cymbal 2");
BENCHMARK(BM_Drum<TqClaps_c>)->Name("Claps");
BENCHMARK(BM_Drum<Plop_c>)->Name("Plop");

} // namespace
BENCHMARK_MAIN();
