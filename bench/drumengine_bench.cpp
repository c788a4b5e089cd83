// The drum engine object: the time and heap memory of constructing it and
// of its second start-up stage (open), of filling its parameter directory
// (part of open), and the cost of one 256-frame block at 44.1 kHz when
// idle and with pads playing the first kick model.

#include "Source/Synth/PolyNoteTable_c.h"
#include "engine/tests/EngineRig.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

using namespace enginetest;

namespace {

constexpr int kBlock = EngineRig::Block;
constexpr double kRate = EngineRig::Rate;

double heapInUse() { return static_cast<double>(mallinfo2().uordblks); }

void BM_DrumEngineConstruct(benchmark::State& state) {
    double bytes = 0.0;
    for (auto _ : state) {
        const double before = heapInUse();
        auto engine = std::make_unique<Vandrel_c>(&plugintest::quietHost, VandrelLayoutVST);
        bytes = heapInUse() - before;
        benchmark::DoNotOptimize(engine.get());
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["heap_MB"] = bytes / (1024.0 * 1024.0);
    state.counters["object_MB"] = static_cast<double>(sizeof(Vandrel_c)) / (1024.0 * 1024.0);
}
BENCHMARK(BM_DrumEngineConstruct)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DrumEngineOpen(benchmark::State& state) {
    double bytes = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<Vandrel_c>(&plugintest::quietHost, VandrelLayoutVST);
        const double before = heapInUse();
        state.ResumeTiming();
        engine->open();
        state.PauseTiming();
        bytes = heapInUse() - before;
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["heap_MB"] = bytes / (1024.0 * 1024.0);
}
BENCHMARK(BM_DrumEngineOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

// The directory's 5576 ids and their link lists, filled into fresh storage.
void BM_DrumEngineSetupDirectory(benchmark::State& state) {
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    for (auto _ : state) {
        state.PauseTiming();
        e.getEPASTable().make(Vandrel_c::DirectoryCapacity, Vandrel_c::Instruments);
        state.ResumeTiming();
        e.setupEPAS();
    }
}
BENCHMARK(BM_DrumEngineSetupDirectory)->Unit(benchmark::kMillisecond);

void renderBlocks(benchmark::State& state, EngineRig& rig) {
    for (auto _ : state) {
        rig.render();
        benchmark::DoNotOptimize(rig.channels[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
    state.counters["realtime_x"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / kRate, benchmark::Counter::kIsRate);
}

void BM_DrumEngineIdleBlock(benchmark::State& state) {
    EngineRig rig;
    for (int b = 0; b < 4; ++b)
        rig.render();
    renderBlocks(state, rig);
}
BENCHMARK(BM_DrumEngineIdleBlock);

// Pads 0 .. n-1 play the first kick model, retriggered every 16 blocks.
void BM_DrumEngineKickBlock(benchmark::State& state) {
    const int pads = static_cast<int>(state.range(0));
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    for (int pad = 0; pad < pads; ++pad) {
        e.getInsSet().setParaVal(pad, VandrelGloIns_c::pGen0Type, VandrelGloIns_c::GenKick1);
        e.getSynGloIns().setParaVal(pad, SynGloIns_c::pInsChIdx, pad % 16);
    }
    int block = 0;
    for (auto _ : state) {
        if (block++ % 16 == 0)
            for (int pad = 0; pad < pads; ++pad)
                rig.noteOn(pad % 16, 35 + pad, 100, pad);
        rig.render();
        benchmark::DoNotOptimize(rig.channels[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
    state.counters["voices"] = static_cast<double>(e.getNoteTable()->getInUse());
    state.counters["realtime_x"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrumEngineKickBlock)->Arg(8);

} // namespace

BENCHMARK_MAIN();
