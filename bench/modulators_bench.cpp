// Stepping the modulators as a voice steps them (one step per 8 frames):
// the AHDSR through a whole note, the pitch envelope through both glides,
// the LFO in each waveform at a fast rate, so that segment changes are
// included in the cost per step; and the cost of one curved segment start.

#include "dsp/EnvAHDSR_c.h"
#include "dsp/EnvPTPT_c.h"
#include "dsp/LFOSimp_c.h"
#include "dsp/tests/ModulatorStepper.h"

#include <benchmark/benchmark.h>

namespace {

constexpr long StepsPerNote = 5512;  // one second at 44.1 kHz

void ahdsrNote(benchmark::State& state) {
    qdvtest::ModulatorRig<EnvAHDSR_c> rig;
    rig.set(EnvAHDSR_c::ParaATime, 50);
    rig.set(EnvAHDSR_c::ParaHTime, 20);
    rig.set(EnvAHDSR_c::ParaDTime, 200);
    rig.set(EnvAHDSR_c::ParaSLevel, 600);
    rig.set(EnvAHDSR_c::ParaRTime, 300);
    rig.set(EnvAHDSR_c::ParaACurve, 60);
    rig.set(EnvAHDSR_c::ParaDCurve, 140);
    for (auto _ : state) {
        rig.start();
        rig.stepper.run(StepsPerNote / 2);
        rig.mod.NoteOff(0, Note_c(60, 0));
        rig.stepper.run(StepsPerNote / 2);
        benchmark::DoNotOptimize(rig.stepper.value);
    }
    state.SetItemsProcessed(state.iterations() * StepsPerNote);
}
BENCHMARK(ahdsrNote);

void pitchGlides(benchmark::State& state) {
    qdvtest::ModulatorRig<EnvPTPT_c> rig;
    rig.set(EnvPTPT_c::ParaPitch1, 24);
    rig.set(EnvPTPT_c::ParaTime1, 300);
    rig.set(EnvPTPT_c::ParaPitch2, -12);
    rig.set(EnvPTPT_c::ParaTime2, 600);
    rig.set(EnvPTPT_c::ParaCurve1, 40);
    for (auto _ : state) {
        rig.start();
        rig.stepper.run(StepsPerNote);
        benchmark::DoNotOptimize(rig.stepper.value);
    }
    state.SetItemsProcessed(state.iterations() * StepsPerNote);
}
BENCHMARK(pitchGlides);

// Argument: the waveform, 0 sine to 5 sample-and-hold, at 16 Hz.
void lfoWaveform(benchmark::State& state) {
    qdvtest::ModulatorRig<LFOSimp_c> rig;
    rig.set(LFOSimp_c::ParaWaveform, static_cast<int>(state.range(0)));
    rig.set(LFOSimp_c::ParaFrequency, 1600);
    rig.set(LFOSimp_c::ParaSymmetry, 30);
    rig.start();
    for (auto _ : state) {
        rig.stepper.run(StepsPerNote);
        benchmark::DoNotOptimize(rig.stepper.value);
    }
    state.SetItemsProcessed(state.iterations() * StepsPerNote);
}
BENCHMARK(lfoWaveform)->DenseRange(0, 5);

// One segment start with the most pieces: powers for 32 pieces.
void curvedSegmentStart(benchmark::State& state) {
    qdvtest::ModulatorRig<EnvAHDSR_c> rig;
    rig.set(EnvAHDSR_c::ParaATime, 500);
    rig.set(EnvAHDSR_c::ParaACurve, 35);
    rig.start();
    for (auto _ : state) {
        rig.stepper.value = 0.0f;
        rig.mod.gotoPhase(EnvAHDSR_c::PhaseAttack);
        benchmark::DoNotOptimize(rig.stepper.increment);
    }
}
BENCHMARK(curvedSegmentStart);

void lfoSyncPhase(benchmark::State& state) {
    qdvtest::ModulatorRig<LFOSimp_c> rig;
    rig.set(LFOSimp_c::ParaWaveform, LFOSimp_c::WaveSine);
    rig.start();
    double p = 0.0;
    for (auto _ : state) {
        p = p >= 1.0 ? 0.0 : p + 0.0137;
        rig.mod.setSyncPhase(p);
        benchmark::DoNotOptimize(rig.stepper.value);
    }
}
BENCHMARK(lfoSyncPhase);

} // namespace

BENCHMARK_MAIN();
