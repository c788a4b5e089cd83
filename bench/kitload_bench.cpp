// Kit loads as a user makes them: the time of loading a kit file of
// sampler pads, drum models and moved triggers into an engine that holds
// another kit, of the same kit as an old "ZE4" kit, and of clearing the
// kit (the editor's command, and the first step of every load).

#include "engine/tests/EngineRig.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

using namespace enginetest;
using W = WaveRAM2_c;

namespace {

constexpr int SamplePads = 12;
constexpr int ModelPads[] = {20, 21, 30};

// A decaying noise burst of our own, as a 16-bit mono WAV.
std::string writeBurst(const std::string& path, int frames, int seed) {
    std::string bytes = "RIFF";
    const auto word = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            bytes += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    word(36 + 2 * static_cast<uint32_t>(frames), 4);
    bytes += "WAVEfmt ";
    for (const auto& [v, n] : {std::pair{16u, 4}, {1u, 2}, {1u, 2}, {44100u, 4}, {88200u, 4}, {2u, 2}, {16u, 2}})
        word(v, n);
    bytes += "data";
    word(2 * static_cast<uint32_t>(frames), 4);
    uint32_t state = 4242u + static_cast<uint32_t>(seed);
    for (int i = 0; i < frames; ++i) {
        state = state * 1664525u + 1013904223u;
        const double x = (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * std::exp(-i / 1500.0);
        word(static_cast<uint16_t>(static_cast<int16_t>(20000.0 * x)), 2);
    }
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// A folder of the run, removed with it.
struct BenchFolder {
    std::string path;
    BenchFolder() {
        std::string pattern = "/tmp/qdv-kitbench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        path = pattern;
    }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string file(const std::string& name) const { return path + "/" + name; }
};

// The kit, written once by an engine of its own, and the same chain as an
// old kit (its length, then the chain).
struct KitFiles {
    BenchFolder dir;
    std::string kit = dir.file("bench.QD_V_Kit");
    std::string oldKit = dir.file("bench.ze4");

    KitFiles() {
        EngineRig rig;
        Vandrel_c& e = *rig.engine;
        W& memory = e.getSampleMemory();
        for (int pad = 0; pad < SamplePads; ++pad) {
            const std::string file = writeBurst(dir.file(std::to_string(pad).append(".wav")), 4000 + 100 * pad, pad);
            memory.setParaPath(pad, W::layerPara(0, W::CmdLoadFilename), Tool::Disk::Path_c(file));
            if (pad % 3 == 0)
                memory.setParaPath(pad, W::layerPara(1, W::CmdLoadFilename), Tool::Disk::Path_c(file));
        }
        VandrelGloIns_c& set = e.getInsSet();
        for (const int pad : ModelPads) {
            set.setParaVal(pad, VandrelGloIns_c::pGen0Type, VandrelGloIns_c::GenSnare2);
            e.postprocessParaChange(pad, &set, VandrelGloIns_c::pGen0Type);
        }
        e.getKitSet().setParaString(0, KitGlo_c::pKitName, "Bench");
        if (!e.exportKit(Tool::Disk::Path_c(kit), false, true))
            std::abort();
        std::ifstream in(kit, std::ios::binary);
        const std::string chain = std::string(std::istreambuf_iterator<char>(in), {}).substr(12);
        std::string old(4, '\0');
        const auto length = static_cast<int32_t>(chain.size());
        std::memcpy(old.data(), &length, 4);
        std::ofstream(oldKit, std::ios::binary) << old << chain;
    }
};

const KitFiles& files() {
    static const KitFiles f;
    return f;
}

void loadEach(benchmark::State& state, const std::string& path) {
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    for (auto _ : state) {
        if (e.importKit(Tool::Disk::Path_c(path)) != 1)
            state.SkipWithError("kit refused");
        benchmark::ClobberMemory();
    }
}

void BM_KitLoad(benchmark::State& state) { loadEach(state, files().kit); }
BENCHMARK(BM_KitLoad)->Unit(benchmark::kMillisecond);

void BM_OldKitLoad(benchmark::State& state) { loadEach(state, files().oldKit); }
BENCHMARK(BM_OldKitLoad)->Unit(benchmark::kMillisecond);

// The clear of a loaded kit (the load between two clears is not timed).
void BM_KitClear(benchmark::State& state) {
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    for (auto _ : state) {
        state.PauseTiming();
        if (e.importKit(Tool::Disk::Path_c(files().kit)) != 1)
            state.SkipWithError("kit refused");
        state.ResumeTiming();
        e.clearKit();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_KitClear)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
