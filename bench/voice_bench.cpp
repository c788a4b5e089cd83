// The drum engine's voices as the engine runs them: note start, modulators
// and control arrays, generator, crusher, drive, filter, hum and pan stage
// into the instrument buffer, in render steps of 256 frames. 64 voices of
// four stereo sample layers each, and 64 voices of drum models; a voice
// that has finished is started again. The time is given per voice-sample
// ("per_voice_sample").

#include "engine/tests/VoiceRig.h"
#include "samples/tests/SampleMemoryTestSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using namespace voicetest;
using G = VandrelGloIns_c;

constexpr int VoicesPerPad = 8;
constexpr int AllVoices = Pads * VoicesPerPad;

void reportPerVoiceSample(benchmark::State& state) {
    state.counters["per_voice_sample"] =
        benchmark::Counter(static_cast<double>(Block) * AllVoices,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Every pad through the whole chain: filter on (24 dB low-pass), drive,
// crusher, humanising with its hum stage.
void wholeChain(VoiceRig& rig) {
    VandrelTone_c& v = rig.voice(0);
    for (int pad = 0; pad < Pads; ++pad) {
        rig.setIns(pad, G::pFilOn, 1);
        rig.setModule(v.filter, pad, FilterSV3_c::ParaType, FilterSV3_c::TypeLP24);
        rig.setModule(v.filter, pad, FilterSV3_c::ParaCutoff, 6000);
        rig.setModule(v.filter, pad, FilterSV3_c::ParaResonance, 40);
        rig.setModule(v.drive, pad, DistSimp2_c::ParaIntense, 30);
        rig.setModule(v.crusher, pad, Crush_c::ParaResolution, 1200);
        rig.setIns(pad, G::modSource(0), G::SrcLFO1);
        rig.setIns(pad, G::modDest(0), G::DstCutoffC);
        rig.setIns(pad, G::modAmount(0), 2000);
        rig.pad(pad).keep = false;
    }
}

// Fills every pad up to its voices again.
void refill(VoiceRig& rig) {
    for (int pad = 0; pad < Pads; ++pad)
        for (int n = rig.activeVoices(pad); n < VoicesPerPad; ++n)
            rig.play(pad, 36 + n, 100 + n);
}

void run(benchmark::State& state, VoiceRig& rig) {
    refill(rig);
    int block = 0;
    for (auto _ : state) {
        rig.run(Block);
        if (++block % 16 == 0)
            refill(rig);
    }
    reportPerVoiceSample(state);
}

void BM_SixtyFourSampleVoicesFourStereoLayers(benchmark::State& state) {
    VoiceRig rig(AllVoices);
    // Four stereo layers of 10 s each; every pad plays all four (the sample
    // memory keeps one copy of a file that several layers name).
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qdv_voice_bench";
    std::filesystem::create_directories(dir);
    for (int layer = 0; layer < 4; ++layer) {
        char name[32];
        std::snprintf(name, sizeof name, "layer%d.wav", layer);
        const std::string path = (dir / name).string();
        const double f = 110.0 + 37.0 * layer;
        sampletest::writeWav(path, 441000, 2, 44100,
                             [f](int c, int i) { return 0.4 * std::sin(2.0 * 3.141592653589793 * f * i / 44100.0 + c); });
        for (int pad = 0; pad < Pads; ++pad)
            rig.memory->setParaPath(pad, WaveRAM2_c::layerPara(layer, WaveRAM2_c::Filename),
                                         Tool::Disk::Path_c(path.c_str()));
    }
    wholeChain(rig);
    run(state, rig);
    std::filesystem::remove_all(dir);
}

void BM_SixtyFourModelVoices(benchmark::State& state) {
    VoiceRig rig(AllVoices);
    const int models[Pads] = {G::GenKick1,  G::GenKick2, G::GenSnare1, G::GenSnare2,
                              G::GenOpenHat, G::GenRideCymbal, G::GenClaps, G::GenDiroRaver};
    for (int pad = 0; pad < Pads; ++pad)
        rig.setIns(pad, G::pGen0Type, models[pad]);
    wholeChain(rig);
    run(state, rig);
}

BENCHMARK(BM_SixtyFourSampleVoicesFourStereoLayers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SixtyFourModelVoices)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
