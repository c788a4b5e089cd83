// Stored blocks of a parameter set: one set of 40 parameters of mixed kinds
// (a name text, numbers, enumerations stored by name, switches, volumes, a
// note, a channel and a pan) written as a block, and such a block read back
// into another set, which looks up every enumeration name and text record.

#include "Source/Synth/ParaSet_c.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int kId = ('B' << 24) | ('N' << 16) | ('C' << 8) | 'H';
constexpr int kSets = 16;
constexpr int kParameters = 40;
constexpr int kNumbers = 24;
constexpr int kEnumerations = 6;

const char* const kFilterTypes = "Off     Low 12  Low 24  High 12 High 24 Band    Notch   ";  // width 8
const char* const kWaveforms = "Sine    TriangleSaw     Square  Noise   ";                     // width 8
const char* const kNumberNames[kNumbers] = {
    "Tune",    "Fine",    "Start",   "Length",  "Attack",  "Hold",   "Decay",   "Sustain",
    "Release", "Cutoff",  "Reso",    "Drive",   "Env Amt", "Vel Amt", "LFO Rate", "LFO Amt",
    "Delay",   "Spread",  "Width",   "Pitch E", "Glide",   "Bits",   "Rate",    "Mix"};

// The row: name text, 24 numbers, 6 enumerations, 3 switches, 3 volumes,
// a note, a channel and a pan.
void describe(Parameter_c* row) {
    int p = 0;
    row[p++].createCharPtr("Name", false, false, "Init");
    for (int n = 0; n < kNumbers; ++n)
        row[p++].createNum(kNumberNames[n], "", n % 3 == 0 ? 4.0f : 0.0f, 0, 1000 * (1 + n % 4), n % 3, 0);
    for (int e = 0; e < kEnumerations; ++e) {
        const bool filter = e % 2 == 0;
        row[p++].createEnu(filter ? "Filter" : "Wave", "", 0, filter ? 6 : 4, 8, 0,
                           filter ? kFilterTypes : kWaveforms);
    }
    for (int s = 0; s < 3; ++s)
        row[p++].createOnOff("Switch", s & 1);
    for (int v = 0; v < 3; ++v)
        row[p++].createVolume("Level", -60, 12, 0, v == 0);
    row[p++].createNote("Key", 0, 127, 0, 60);
    row[p++].createChannel("Channel", 0, 16, 16);
    row[p++].createPan("Pan");
}

// A set of every row described, each row with values of its own.
struct Bench {
    ParaSet_c set{kId, kSets, kParameters};

    Bench() {
        describe(set.getParaPtr(0));
        set.spreadPara();
        for (int s = 0; s < kSets; ++s) {
            set.setParaCharPtr(s, 0, s % 2 ? "Kick Deep" : "Snare Tight Room");
            for (int p = 1; p < kParameters; ++p) {
                Parameter_c* parameter = set.getPara(s, p);
                const int low = parameter->getLowValue();
                const int high = parameter->getHighValue();
                set.setParaVal(s, p, low + (s * 37 + p * 11) % (high - low + 1));
            }
        }
    }
};

void BM_ParaBlockWrite(benchmark::State& state) {
    Bench bench;
    int room = 0;  // the rows differ in their name lengths: room for the largest
    for (int s = 0; s < kSets; ++s)
        room = std::max(room, bench.set.getChunkSize(s));
    std::vector<int> block(static_cast<size_t>(room) / 4 + 1);
    int bytes = 0;
    int set = 0;
    for (auto _ : state) {
        bytes = bench.set.getChunk(block.data(), set);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
        set = (set + 1) & (kSets - 1);
    }
    if (bytes <= ParaSet_c::BlockHeaderBytes)
        state.SkipWithError("nothing written");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_ParaBlockWrite);

void BM_ParaBlockRead(benchmark::State& state) {
    Bench from;
    Bench into;
    into.set.resetAll();
    std::vector<std::vector<int>> blocks(kSets);
    std::vector<int> sizes(kSets);
    for (int s = 0; s < kSets; ++s) {
        blocks[s].resize(static_cast<size_t>(from.set.getChunkSize(s)) / 4 + 1);
        sizes[s] = from.set.getChunk(blocks[s].data(), s);
    }
    int64_t bytes = 0;
    int set = 0;
    for (auto _ : state) {
        const int read = into.set.setChunk(blocks[set].data(), sizes[set], set);
        benchmark::DoNotOptimize(read);
        bytes += read;
        set = (set + 1) & (kSets - 1);
    }
    for (int s = 0; s < kSets && state.iterations() >= kSets; ++s)
        for (int p = 1; p < kParameters; ++p)
            if (into.set.getParaVal(s, p) != from.set.getParaVal(s, p)) {
                state.SkipWithError("a block did not read back");
                return;
            }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ParaBlockRead);

} // namespace

BENCHMARK_MAIN();
