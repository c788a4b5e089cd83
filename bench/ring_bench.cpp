// The command ring between editor and audio thread, on one thread: one
// record queued and the oldest taken again, with a given number of records
// already waiting (the ring keeps that depth throughout). Appending costs
// the same at any depth; queueing with removal of doubles compares the new
// record with every waiting one first. The new records never equal a
// waiting one, so nothing is cancelled and the depth stays put.

#include "Source/Synth/CmdBuffer_c.h"
#include "Source/Synth/Synth.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

// A ring of the engine's own size with `depth` distinct records waiting.
void fill(CmdBuffer_c& ring, int depth) {
    for (int i = 0; i < depth; ++i) {
        const HoldData_c record(ToEditor::FollowUp, i % 16, i, static_cast<uint64_t>(i), 0);
        ring.holdEvent(&record, HD_Append);
    }
}

void insertAndTake(benchmark::State& state, tHD_RemoveDouble mode) {
    const int depth = static_cast<int>(state.range(0));
    CmdBuffer_c ring(Synth::RingCapacity);
    fill(ring, depth);
    HoldData_c record(ToEditor::FollowUp, 3, 0, 0, 0);
    HoldData_c taken;
    uint64_t serial = static_cast<uint64_t>(depth);
    for (auto _ : state) {
        record.first = serial++;  // unlike every waiting record
        const bool queued = ring.holdEvent(&record, mode);
        const bool got = ring.unholdEvent(&taken);
        benchmark::DoNotOptimize(queued);
        benchmark::DoNotOptimize(got);
        benchmark::DoNotOptimize(taken);
    }
    if (ring.getQueuedSlots() != depth)
        state.SkipWithError("the ring did not keep its depth");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["depth"] = static_cast<double>(depth);
}

void BM_RingAppend(benchmark::State& state) { insertAndTake(state, HD_Append); }
BENCHMARK(BM_RingAppend)->Arg(0)->Arg(64)->Arg(512);

void BM_RingRemoveDouble(benchmark::State& state) { insertAndTake(state, HD_RemoveDouble); }
BENCHMARK(BM_RingRemoveDouble)->Arg(0)->Arg(64)->Arg(512);

} // namespace

BENCHMARK_MAIN();
