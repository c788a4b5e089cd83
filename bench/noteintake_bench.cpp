// Note intake of the drum engine on the audio thread, on an opened engine
// at 44.1 kHz: the question every instrument is asked for one host note-on
// (435 instruments, "Map 35 to 84" on), a block taking one or 64 note-ons
// that no instrument plays, and a slice's note start and end
// with its two lamp records, once refused by the loop's mute (the intake
// alone) and once starting a voice.

#include "engine/tests/EngineRig.h"

#include <benchmark/benchmark.h>

using namespace enginetest;

namespace {

void BM_AskEveryInstrument(benchmark::State& state) {
    EngineRig rig;
    Vandrel_c& engine = *rig.engine;
    engine.getMachineOptions().setParaVal(0, SysGloVandrel_c::pMap35To84, 1);
    rig.render();  // this thread is the audio thread from here on
    int taken = 0;
    for (auto _ : state) {
        for (int i = 0; i < Vandrel_c::Instruments; ++i)
            taken += engine.InstrumentWants(i, NoteC_c(84, 100, 0)) ? 1 : 0;
        benchmark::DoNotOptimize(taken);
    }
    state.counters["ns_per_instrument"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * Vandrel_c::Instruments,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AskEveryInstrument);

// One host block that takes one note-on no instrument plays (key 100 on
// the kit's channel), or 64 of them on the block's first 64 frames: the
// engine offers each to every instrument on the channel and each of them
// executes it at its time. Against the idle block of bench_drumengine this
// is the cost of offering notes.
void BM_BlockWithOfferedNoteOn(benchmark::State& state) {
    EngineRig rig;
    const int channel = rig.engine->getSynGloIns().getParaVal(0, SynGloIns_c::pInsChIdx) % 16;
    for (int b = 0; b < 4; ++b)
        rig.render();
    const int notes = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int n = 0; n < notes; ++n)
            rig.noteOn(channel, 100, 100, n);
        rig.render();
        benchmark::DoNotOptimize(rig.channels[0].data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BlockWithOfferedNoteOn)->ArgName("notes")->Arg(1)->Arg(64);

void BM_SliceNoteOnOff(benchmark::State& state) {
    EngineRig rig;
    Vandrel_c& engine = *rig.engine;
    const bool muted = state.range(0) != 0;
    engine.setGrpMute(1, muted ? 1 : 0);
    const int slice = Vandrel_c::FirstSlice;
    const int key = engine.getSynGloIns().getParaVal(slice, SynGloIns_c::pTrigger);
    rig.render();
    HoldData_c record;
    for (auto _ : state) {
        engine.noteOn(slice, NoteC_c(key, 100, 10), NoteC_c(key, 100, 10));
        engine.noteOff(slice, NoteC_c(key, 0, 10));
        // The editor side takes the lamp records, as its idle would.
        while (engine.getRingToGUI().unholdEvent(&record))
            benchmark::DoNotOptimize(record);
    }
}
BENCHMARK(BM_SliceNoteOnOff)->ArgName("muted")->Arg(1)->Arg(0);

} // namespace

BENCHMARK_MAIN();
