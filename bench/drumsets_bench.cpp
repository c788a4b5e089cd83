// The drum engine's per-instrument set as a kit load meets it: the rows of
// the 48 pads written as "SYG2" blocks, and such blocks read back, which
// looks up every enumeration label (the matrix destinations through their
// older labels too). Also the set's definition for all 435 instruments, as
// the engine's start-up does it once.

#include "engine/VandrelGloIns_c.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kInstruments = 435;
constexpr int kPads = 48;
using I = VandrelGloIns_c;

struct Sets {
    ParaSet_c* shared = nullptr;
    VandrelGloIns_c part;
    Sets() {
        part.getParaSetPtr(&shared, kInstruments);
        // Pads with a little of everything: a name, a matrix in use, effects.
        for (int pad = 0; pad < kPads; ++pad) {
            shared->setParaCharPtr(pad, I::pPrgName, "Snare Tight Room");
            shared->setParaVal(pad, I::pGen0Type, pad % 13);
            for (int row = 0; row < I::ModRows; ++row) {
                shared->setParaVal(pad, I::modSource(row), (pad + row) % 23);
                shared->setParaVal(pad, I::modAmount(row), 100 * row);
                shared->setParaVal(pad, I::modDest(row), (pad + 3 * row) % 26);
            }
            shared->setParaVal(pad, I::pEff0Type, pad % 9);
        }
    }
    ~Sets() { delete shared; }
};

void BM_WriteKitRows(benchmark::State& state) {
    Sets s;
    std::vector<int32_t> block(static_cast<size_t>(s.shared->getChunkSize(0)) / 4 + 64);
    for (auto _ : state) {
        for (int pad = 0; pad < kPads; ++pad)
            benchmark::DoNotOptimize(s.shared->getChunk(block.data(), pad));
    }
    state.SetItemsProcessed(state.iterations() * kPads);
}
BENCHMARK(BM_WriteKitRows);

void BM_ReadKitRows(benchmark::State& state) {
    Sets s;
    std::vector<std::vector<int32_t>> blocks(kPads);
    for (int pad = 0; pad < kPads; ++pad) {
        blocks[static_cast<size_t>(pad)].resize(static_cast<size_t>(s.shared->getChunkSize(pad)) / 4 + 1);
        const int size = s.shared->getChunk(blocks[static_cast<size_t>(pad)].data(), pad);
        blocks[static_cast<size_t>(pad)].resize(static_cast<size_t>(size) / 4);
        blocks[static_cast<size_t>(pad)][1] = size;  // the reader is given the plain size
    }
    for (auto _ : state) {
        for (int pad = 0; pad < kPads; ++pad) {
            const auto& b = blocks[static_cast<size_t>(pad)];
            benchmark::DoNotOptimize(
                s.shared->setChunk(b.data(), static_cast<int>(b.size() * 4), kInstruments - 1 - pad));
        }
    }
    state.SetItemsProcessed(state.iterations() * kPads);
}
BENCHMARK(BM_ReadKitRows);

void BM_DefineAllInstruments(benchmark::State& state) {
    for (auto _ : state) {
        Sets s;
        benchmark::DoNotOptimize(s.shared);
    }
}
BENCHMARK(BM_DefineAllInstruments)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
