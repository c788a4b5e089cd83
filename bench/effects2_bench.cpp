// Cost of the engine's 21 send units, each running a reverb, a ping-pong
// delay and a flanger followed by a four-band equaliser, on stereo noise in
// blocks of 256 frames; "realtime" is the share of real time at 44.1 kHz.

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
    dsptest::Noise noise;
    std::vector<float> left(Block), right(Block);
    for (int i = 0; i < Block; ++i) {
        left[i] = 0.5f * noise.next();
        right[i] = 0.5f * noise.next();
    }
    for (auto _ : state) {
        for (auto& rig : units) {
            rig->send.prepCycle(Block);
            rig->out.prepCycle(Block);
            rig->send.writeStereo(left.data(), right.data(), Block);
            rig->unit->renderAll(Block);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Block);
    state.counters["realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * Block / SendUnitRig::Rate,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(SendUnits21)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
