// Note-time layer selection of the sample memory: one slot with 30 loaded
// layers whose zones all take the note, the player asking for 4. Time per
// note. Variants: plain layers; overlapping velocity zones (cross-fade of
// the picked layers); alternation groups of three layers in Random+ mode.
#include "samples/WaveRAM2_c.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using W = WaveRAM2_c;

void put16(std::string& s, uint32_t v) {
    s.push_back(char(v));
    s.push_back(char(v >> 8));
}
void put32(std::string& s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// A short mono 16-bit WAV of a sine, written to a temporary file.
std::string writeSine(int frames) {
    std::string s = "RIFF";
    put32(s, uint32_t(36 + 2 * frames));
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, 1);
    put16(s, 1);
    put32(s, 44100);
    put32(s, 88200);
    put16(s, 2);
    put16(s, 16);
    s += "data";
    put32(s, uint32_t(2 * frames));
    for (int i = 0; i < frames; ++i)
        put16(s, uint32_t(int16_t(std::lround(16000.0 * std::sin(i * 0.05)))));
    char name[] = "/tmp/qdv-bench-XXXXXX.wav";
    const int fd = mkstemps(name, 4);
    if (fd >= 0) {
        if (write(fd, s.data(), s.size()) != static_cast<ssize_t>(s.size()))
            std::perror("write");
        close(fd);
    }
    return name;
}

enum Shape { Plain = 0, VelocityFade = 1, Groups = 2 };

void BM_PrepProcWR(benchmark::State& state) {
    const auto shape = static_cast<Shape>(state.range(0));
    const std::string file = writeSine(4410);
    auto ram = std::make_unique<W>();
    ram->setFlagRunningSum(false);
    ram->setSampleRate(44100.0f);
    for (int layer = 0; layer < W::Layers; ++layer)
        ram->setParaPath(0, W::layerPara(layer, W::Filename), Tool::Disk::Path_c(file));
    for (int layer = 0; layer < W::Layers; ++layer) {
        if (shape == VelocityFade)
            ram->setParaVal(0, W::layerPara(layer, W::VeloLo), 1 + 2 * layer);
        if (shape == Groups && layer % 3 != 0)
            ram->setParaVal(0, W::layerPara(layer, W::Alterne), 1);
    }
    if (shape == Groups)
        ram->setParaVal(0, W::ParaAltMode, W::AltRandomPlus);
    std::remove(file.c_str());
    if (!ram->InsHasSamples(0)) {
        state.SkipWithError("the test sample did not load");
        return;
    }

    WaveSample_c* out[5];
    LayerNote_c values[4];
    int velocity = 90;
    for (auto _ : state) {
        ram->prepProcWR(0, Note_c(60, velocity), out, values, 4);
        benchmark::DoNotOptimize(out);
        benchmark::DoNotOptimize(values);
        velocity = velocity == 90 ? 91 : 90;
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_PrepProcWR)->Arg(Plain)->Arg(VelocityFade)->Arg(Groups);

} // namespace

BENCHMARK_MAIN();
