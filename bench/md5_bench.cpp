// MD5 throughput over buffers of the sizes the file comparison feeds it
// (1024-byte blocks) and over whole files held in memory.
#include "base/MD5.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

void BM_MD5Update(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> data(bytes);
    for (size_t i = 0; i < bytes; ++i)
        data[i] = static_cast<uint8_t>(i * 131u + 7u);
    for (auto _ : state) {
        Tool::MD5 md5;
        for (size_t at = 0; at < bytes; at += 1024)
            md5.update(data.data() + at, bytes - at < 1024 ? bytes - at : 1024);
        benchmark::DoNotOptimize(md5.getDigestString());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MD5Update)->Arg(1024)->Arg(64 * 1024)->Arg(4 * 1024 * 1024);

} // namespace

BENCHMARK_MAIN();
