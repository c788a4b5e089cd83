// Cost per stereo frame of the equaliser, compressor, crusher, filter
// effect, gate and wah, each in its adding and its replacing form, on noise
// in blocks of 256 frames with settings that run every stage. The
// compressor also runs on drum hits at 4:1 above -20 dB with its default
// times, where the envelope follower rather than the gain curve sets the
// cost.

#include "Source/Synth/Synth.h"
#include "dsp/Compressor_c.h"
#include "dsp/CrushX_c.h"
#include "dsp/EQ3_c.h"
#include "dsp/Gator_c.h"
#include "dsp/GloFil_c.h"
#include "dsp/WahWah_c.h"
#include "bench/EffectBenchSupport.h"
#include "dsp/tests/EffectRig.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using dsptest::EffectRig;

template <class Fx>
void runEffect(benchmark::State& state, void (*setup)(EffectRig<Fx>&)) {
    EffectRig<Fx> rig;
    setup(rig);
    effectbench::renderNoise(state, rig);
}

template <class Fx>
void eqAllBands(EffectRig<Fx>& rig) {
    rig.set(EQ3_c::ParaGain1, 60);
    rig.set(EQ3_c::ParaGain2, -60);
    rig.set(EQ3_c::ParaGainLo, 20);
    rig.set(EQ3_c::ParaGainHi, -20);
}
template <class Fx>
void compressing(EffectRig<Fx>& rig) {
    rig.set(Compressor_c::ParaRatio, 400);
    rig.set(Compressor_c::ParaThreshold, -240);
}
template <class Fx>
void crushEverything(EffectRig<Fx>& rig) {
    rig.set(CrushX_c::ParaDither, 1);
    rig.set(CrushX_c::ParaDivider, 4);
    rig.set(CrushX_c::ParaCutoff, 3000);
    rig.set(CrushX_c::ParaWet, 70);
}
template <class Fx>
void resonantSweep(EffectRig<Fx>& rig) {
    rig.set(GloFil_c::ParaResonance, 80);
    rig.set(GloFil_c::ParaWet, 70);
}
template <class Fx>
void gating(EffectRig<Fx>& rig) {
    rig.set(Gator_c::ParaDivision, 17);
}
template <class Fx>
void wah(EffectRig<Fx>& rig) {
    rig.set(WahWah_c::ParaResonance, 80);
    rig.set(WahWah_c::ParaWet, 70);
}

// Drum hits every quarter second: a tone and noise, decaying. The arguments:
// the decay's time constant in frames, the peak in thousandths of full
// scale and the tone's share in percent. Short loud tones cross the
// threshold while they start and leave near silence between them; quieter
// noisy hits ringing on into the next stay under the threshold and take an
// attack step on most frames, in short runs, as the benchmark groove's pads
// do, so that the follower sets the cost.
void compressorOnHits(benchmark::State& state) {
    EffectRig<Compressor_c> rig;
    rig.set(Compressor_c::ParaRatio, 400);
    rig.set(Compressor_c::ParaThreshold, -200);
    constexpr int Block = EffectRig<Compressor_c>::Block;
    constexpr int Hit = 11025;
    constexpr int Blocks = 4 * Hit / Block;
    dsptest::Noise noise;
    std::vector<float> left(Blocks * Block), right(Blocks * Block);
    const float toneShare = static_cast<float>(state.range(2)) / 100.0f;
    for (int i = 0; i < Blocks * Block; ++i) {
        const int t = i % Hit;
        const float decay = static_cast<float>(state.range(1)) / 1000.0f *
                            std::exp(-static_cast<float>(t) / static_cast<float>(state.range(0)));
        const float tone = static_cast<float>(std::sin(2.0 * dsptest::Pi * 90.0 * t / 44100.0));
        left[i] = decay * (toneShare * tone + (1.0f - toneShare) * noise.next());
        right[i] = decay * (toneShare * tone + (1.0f - toneShare) * noise.next());
    }
    int at = 0;
    for (auto _ : state) {
        rig.in.prepCycle(Block);
        rig.out.prepCycle(Block);
        rig.in.writeStereo(left.data() + at, right.data() + at, Block);
        rig.fx.render(Block);
        benchmark::ClobberMemory();
        at = (at + Block) % (Blocks * Block);
    }
    state.SetItemsProcessed(state.iterations() * Block);
}

void equaliser(benchmark::State& s) { runEffect<EQ3_c>(s, eqAllBands<EQ3_c>); }
void equaliserR(benchmark::State& s) { runEffect<EQ3R_c>(s, eqAllBands<EQ3R_c>); }
void compressor(benchmark::State& s) { runEffect<Compressor_c>(s, compressing<Compressor_c>); }
void crusher(benchmark::State& s) { runEffect<CrushX_c>(s, crushEverything<CrushX_c>); }
void crusherR(benchmark::State& s) { runEffect<CrushXR_c>(s, crushEverything<CrushXR_c>); }
void filter(benchmark::State& s) { runEffect<GloFil_c>(s, resonantSweep<GloFil_c>); }
void filterR(benchmark::State& s) { runEffect<GloFilR_c>(s, resonantSweep<GloFilR_c>); }
void gate(benchmark::State& s) { runEffect<Gator_c>(s, gating<Gator_c>); }
void gateR(benchmark::State& s) { runEffect<GatorR_c>(s, gating<GatorR_c>); }
void wahWah(benchmark::State& s) { runEffect<WahWah_c>(s, wah<WahWah_c>); }
void wahWahR(benchmark::State& s) { runEffect<WahWahR_c>(s, wah<WahWahR_c>); }

BENCHMARK(equaliser);
BENCHMARK(equaliserR);
BENCHMARK(compressor);
BENCHMARK(compressorOnHits)->Args({2000, 900, 80})->Args({8000, 90, 20});
BENCHMARK(crusher);
BENCHMARK(crusherR);
BENCHMARK(filter);
BENCHMARK(filterR);
BENCHMARK(gate);
BENCHMARK(gateR);
BENCHMARK(wahWah);
BENCHMARK(wahWahR);

} // namespace

BENCHMARK_MAIN();
