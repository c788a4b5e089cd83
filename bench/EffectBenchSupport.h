#pragma once
// Shared by the effect benchmarks: a block of stereo noise, and an effect
// rig rendering it block after block.

#include "dsp/tests/StageTestSupport.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace effectbench {

// Left and right channels of `frames` frames of noise at half scale.
struct StereoNoise {
    explicit StereoNoise(int frames) : left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames)) {
        dsptest::Noise noise;
        for (int i = 0; i < frames; ++i) {
            left[static_cast<size_t>(i)] = 0.5f * noise.next();
            right[static_cast<size_t>(i)] = 0.5f * noise.next();
        }
    }
    std::vector<float> left;
    std::vector<float> right;
};

// Renders the noise through the rig's effect once per iteration; items are
// frames.
template <class Rig>
void renderNoise(benchmark::State& state, Rig& rig) {
    constexpr int Block = Rig::Block;
    const StereoNoise noise(Block);
    for (auto _ : state) {
        rig.in.prepCycle(Block);
        rig.out.prepCycle(Block);
        rig.in.writeStereo(noise.left.data(), noise.right.data(), Block);
        rig.fx.render(Block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Block);
}

} // namespace effectbench
