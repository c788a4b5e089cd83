// Cost of the engine's 21 send units, each running a reverb, a ping-pong
// delay and a flanger followed by a four-band equaliser, on stereo noise in
// blocks of 256 frames; "realtime" is the share of real time at 44.1 kHz.
// Then each of those three effects alone in its send form, per stereo frame.

#include "bench/EffectBenchSupport.h"
#include "dsp/DelayPingPong_c.h"
#include "dsp/Flanger2_c.h"
#include "dsp/Reverb2_c.h"
#include "dsp/tests/EffectRig.h"
#include "dsp/tests/SendUnitRig.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using dsptest::SendUnitRig;

void SendUnits21(benchmark::State& state) {
    constexpr int Block = SendUnitRig::Block;
    std::vector<std::unique_ptr<SendUnitRig>> units;
    for (int u = 0; u < SendUnitRig::Units; ++u) {
        auto rig = std::make_unique<SendUnitRig>();
        rig->setFx(2, VandrelFxSend_c::TypeFlanger, Flanger2_c::ParaWet, 50);
        rig->slot(0, VandrelFxSend_c::TypeReverb, true);
        rig->slot(1, VandrelFxSend_c::TypePingPong, true);
        rig->slot(2, VandrelFxSend_c::TypeFlanger, true);
        EQ3R_c& eq = rig->unit->getEqualiser();
        eq.setParaVal(0, EQ3_c::ParaGain1, 60);
        eq.setParaVal(0, EQ3_c::ParaGain2, -60);
        eq.setParaVal(0, EQ3_c::ParaGainLo, 20);
        eq.setParaVal(0, EQ3_c::ParaGainHi, -20);
        eq.cachePara(CacheParameter, 0, -1);
        rig->set(VandrelFxSend_c::ParaEqOn, 1);
        units.push_back(std::move(rig));
    }
    const effectbench::StereoNoise noise(Block);
    for (auto _ : state) {
        for (auto& rig : units) {
            rig->send.prepCycle(Block);
            rig->out.prepCycle(Block);
            rig->send.writeStereo(noise.left.data(), noise.right.data(), Block);
            rig->unit->renderAll(Block);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Block);
    state.counters["realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * Block / SendUnitRig::Rate,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(SendUnits21)->Unit(benchmark::kMicrosecond);

// One effect in its send form, switched into a slot, on stereo noise.
template <class Fx>
void runSend(benchmark::State& state, void (*setup)(dsptest::EffectRig<Fx>&)) {
    dsptest::EffectRig<Fx> rig;
    rig.fx.postprocessParaChange(0, -1);
    rig.fx.setActive();
    setup(rig);
    rig.refresh();
    effectbench::renderNoise(state, rig);
}

template <class Fx>
void defaults(dsptest::EffectRig<Fx>&) {}
template <class Fx>
void sweeping(dsptest::EffectRig<Fx>& rig) {
    rig.set(Reverb2_c::ParaModulation, 1);
}
template <class Fx>
void halfWet(dsptest::EffectRig<Fx>& rig) {
    rig.set(Flanger2_c::ParaWet, 50);
}

void reverb(benchmark::State& s) { runSend<Reverb2S_c>(s, defaults<Reverb2S_c>); }
void reverbSweeping(benchmark::State& s) { runSend<Reverb2S_c>(s, sweeping<Reverb2S_c>); }
void pingPong(benchmark::State& s) { runSend<DelayPingPongS_c>(s, defaults<DelayPingPongS_c>); }
void flanger(benchmark::State& s) { runSend<Flanger2S_c>(s, halfWet<Flanger2S_c>); }

BENCHMARK(reverb);
BENCHMARK(reverbSweeping);
BENCHMARK(pingPong);
BENCHMARK(flanger);

} // namespace

BENCHMARK_MAIN();
