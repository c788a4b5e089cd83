// Slicing a loop: the onset detector over a two-bar stereo loop at 100 BPM
// (4.8 s at 44.1 kHz, 22 decaying tones and noise bursts), and the drum classifier over the
// slices it finds. Time per loop.
#include "samples/DrumClassifier.h"
#include "samples/OnsetDetector.h"
#include "samples/WaveSample_c.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

// Builds one synthetic stereo loop, then times two things separately: the onset detector slicing
// it, and the drum classifier over slices found once beforehand. At 100 BPM a sixteenth is 0.15 s,
// which is 6615 frames at 44,100 Hz.
constexpr int Sixteenth = 6615;
constexpr int Steps = 32;

std::unique_ptr<WaveSample_c> makeLoop() {
    auto s = std::make_unique<WaveSample_c>();
    float* left = nullptr;
    float* right = nullptr;
    // 32 steps of 6615 frames give 211,680 frames, which is 4.8 s.
    const int frames = Steps * Sixteenth;
    s->getBufferFor(frames, 2, &left, &right);
    s->sampleRate = 44100;
    uint32_t noise = 1;
    for (int q = 0; q < Steps; ++q) {
        // Every third step from q = 2 is silent (2, 5, …, 29), so ten steps are skipped and 22
        // sound.
        if (q % 3 == 2)
            continue;
        // Steps 0, 4, 8… ring at 60 Hz and steps 2, 6… at 190 Hz; odd steps that sound are noise
        // bursts.
        const double hz = q % 4 == 0 ? 60.0 : q % 4 == 2 ? 190.0 : 0.0;
        for (int k = 0; k < Sixteenth; ++k) {
            noise = noise * 1664525u + 1013904223u;
            // The generator's state read as signed and divided by 2^31 lies in [-1, 1).
            const double n = static_cast<int32_t>(noise) / 2147483648.0;
            const double tone = hz > 0.0 ? std::sin(2.0 * M_PI * hz * k / 44100.0) : n;
            const float v = static_cast<float>(0.5 * tone * std::exp(-k / 1500.0));
            left[q * Sixteenth + k] = v;
            right[q * Sixteenth + k] = 0.8f * v;
        }
    }
    return s;
}

void BM_Detector(benchmark::State& state) {
    auto loop = makeLoop();
    OnsetDetector detector;
    for (auto _ : state)
        benchmark::DoNotOptimize(detector.findSlices(loop.get()));
}
BENCHMARK(BM_Detector)->Unit(benchmark::kMillisecond);

void BM_Classifier(benchmark::State& state) {
    auto loop = makeLoop();
    OnsetDetector detector;
    std::vector<SliceData_c> slices = detector.findSlices(loop.get());
    for (auto _ : state) {
        // Each pass starts from a new classifier, while the slices it classifies are reused from
        // the detector run above.
        Tool::DrumClassifier classifier;
        for (SliceData_c& slice : slices)
            classifier.classify(loop.get(), slice);
        benchmark::ClobberMemory();
    }
    state.counters["slices"] = static_cast<double>(slices.size());
}
BENCHMARK(BM_Classifier)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
