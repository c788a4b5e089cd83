// The library's search engine and cache file on 100,000 pad records: a
// search that matches half of them, a listing of all (the full sort), 50
// slots with equal criteria, a search on a valid slot, taking in another
// engine's save over a file, writing and reading the cache, and reading
// caches padded with line feeds up to the size limit.
#include "library/SearchEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>

namespace {

using namespace Tool::Search;

constexpr int Records = 100000;

const char* const Words[] = {"Kick", "Snare", "Hat", "Clap", "Tom", "Ride", "Crash", "Shaker"};

// Pads named from a word, in shuffled order, half of them snares.
LibrarianPadItem_c record(int i, std::mt19937& random) {
    LibrarianPadItem_c p;
    const char* word = (i % 2 == 0) ? "Snare" : Words[random() % 8 == 1 ? 0 : random() % 8];
    p.name = std::string(word) + " " + std::to_string(random() % 1000000);
    p.path = p.name + ".QD_V_Pad";
    p.soundLength = static_cast<float>(random() % 4000) + 0.25f;
    p.sampleRate = 44100;
    p.bitDepth = 24;
    p.rating = static_cast<int>(random() % 11);
    p.type = static_cast<int>(random() % 12);
    p.generator = 0;
    p.channels = 1;
    p.description = "a punchy sound from the test library";
    p.user1 = "bench";
    return p;
}

void fill(PadEngine_c& engine) {
    std::mt19937 random(7);
    for (int i = 0; i < Records; ++i)
        engine.addInputItem(record(i, random), true);
}

LibrarianPadCriteria_c snares() {
    LibrarianPadCriteria_c c;
    LibrarianPadItem_c p;
    p.name = "snare";
    c.setPattern(p);
    return c;
}

void BM_HalfMatchingSearch(benchmark::State& state) {
    PadEngine_c engine(51);
    fill(engine);
    engine.setSearchCriteria(0, snares());
    for (auto _ : state) {
        engine.invalidateSlots();
        benchmark::DoNotOptimize(engine.performSearch(0).size());
    }
    state.counters["results"] = static_cast<double>(engine.performSearch(0).size());
}
BENCHMARK(BM_HalfMatchingSearch)->Unit(benchmark::kMillisecond);

void BM_FullSort(benchmark::State& state) {
    PadEngine_c engine(51);
    fill(engine);
    for (auto _ : state) {
        engine.invalidateSlots();
        benchmark::DoNotOptimize(engine.performSearch(0).size());
    }
}
BENCHMARK(BM_FullSort)->Unit(benchmark::kMillisecond);

void BM_FiftyEqualSlots(benchmark::State& state) {
    PadEngine_c engine(51);
    fill(engine);
    for (unsigned s = 0; s < 50; ++s)
        engine.setSearchCriteria(s, snares());
    for (auto _ : state) {
        engine.invalidateSlots();
        for (unsigned s = 0; s < 50; ++s)
            benchmark::DoNotOptimize(engine.performSearch(s).size());
    }
}
BENCHMARK(BM_FiftyEqualSlots)->Unit(benchmark::kMillisecond);

void BM_ValidSlot(benchmark::State& state) {
    PadEngine_c engine(51);
    fill(engine);
    engine.setSearchCriteria(3, snares());
    engine.performSearch(3);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.performSearch(3).size());
}
BENCHMARK(BM_ValidSlot)->Unit(benchmark::kMicrosecond);

// Another engine saves a pad over an existing file (removal and addition);
// this engine takes both in. Its next search is one search as above.
void BM_AnotherEnginesSave(benchmark::State& state) {
    PadEngine_c engine(51), other(1);
    fill(engine);
    std::mt19937 random(11);
    for (auto _ : state) {
        state.PauseTiming();
        const auto& victim = *engine.getInput()[random() % Records];
        LibrarianPadItem_c saved = victim;
        saved.rating = (saved.rating + 1) % 11;
        other.invalidateSlots();
        PadEngine_c::postRemoval(saved.name);
        other.addInputItem(saved, false);
        state.ResumeTiming();
        engine.updateInputData();
    }
    state.counters["records"] = static_cast<double>(engine.getInput().size());
}
BENCHMARK(BM_AnotherEnginesSave)->Unit(benchmark::kMillisecond);

std::string tempCache() {
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/qdv-bench-" + std::to_string(::getpid()) + ".q5cf";
}

void BM_CacheWrite(benchmark::State& state) {
    PadEngine_c engine(1);
    fill(engine);
    const Tool::Disk::Path_c path(tempCache());
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.dumpInputToDisk(path));
    std::remove(path.c_str());
}
BENCHMARK(BM_CacheWrite)->Unit(benchmark::kMillisecond);

void BM_CacheRead(benchmark::State& state) {
    const Tool::Disk::Path_c path(tempCache());
    {
        PadEngine_c writer(1);
        fill(writer);
        writer.dumpInputToDisk(path);
    }
    PadEngine_c engine(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.readInputFromDisk(path));
    state.counters["records"] = static_cast<double>(engine.getInput().size());
    std::remove(path.c_str());
    // No cache is written when the benchmark ends.
    PadEngine_c::CacheSaver.cachePath = Tool::Disk::Path_c();
}
BENCHMARK(BM_CacheRead)->Unit(benchmark::kMillisecond);

// The process's resident memory now, and its peak since the last reset,
// in bytes (Linux: /proc/self/status; a reset writes 5 to clear_refs).
long long statusBytes(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr)
        return -1;
    char line[256];
    long long kib = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f) != nullptr)
        if (std::strncmp(line, field, n) == 0)
            kib = std::atoll(line + n);
    std::fclose(f);
    return kib * 1024;
}
void resetPeak() {
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// A cache just under the size limit: nothing but line feeds, or 10,000
// records padded with them; against it an empty cache. The counter
// peak_MB_over_start is the resident memory a read adds at its peak.
void cacheUnderTheLimit(benchmark::State& state, int records, bool padded) {
    const Tool::Disk::Path_c path(tempCache());
    std::string text;
    {
        PadEngine_c writer(1);
        std::mt19937 random(7);
        for (int i = 0; i < records; ++i)
            writer.addInputItem(record(i, random), true);
        text = PadEngine_c::cacheText(writer.getInput());
    }
    if (padded)
        text.resize(Cache::MaxFileBytes - 1, '\n');
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    text = std::string();
    PadEngine_c engine(1);
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        engine.readInputFromDisk(Tool::Disk::Path_c());
        const long long start = statusBytes("VmRSS:");
        resetPeak();
        state.ResumeTiming();
        benchmark::DoNotOptimize(engine.readInputFromDisk(path));
        state.PauseTiming();
        peak = std::max(peak, static_cast<double>(statusBytes("VmHWM:") - start) / 1e6);
        state.ResumeTiming();
    }
    state.counters["records"] = static_cast<double>(engine.getInput().size());
    state.counters["peak_MB_over_start"] = peak;
    std::remove(path.c_str());
    PadEngine_c::CacheSaver.cachePath = Tool::Disk::Path_c();
}
void BM_CacheReadEmpty(benchmark::State& state) { cacheUnderTheLimit(state, 0, false); }
BENCHMARK(BM_CacheReadEmpty)->Unit(benchmark::kMillisecond)->Iterations(5);
void BM_CacheReadLineFeedsUnderTheLimit(benchmark::State& state) { cacheUnderTheLimit(state, 0, true); }
BENCHMARK(BM_CacheReadLineFeedsUnderTheLimit)->Unit(benchmark::kMillisecond)->Iterations(5);
void BM_CacheReadPaddedUnderTheLimit(benchmark::State& state) { cacheUnderTheLimit(state, 10000, true); }
BENCHMARK(BM_CacheReadPaddedUnderTheLimit)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
