// Cost of a block of silence against a block of signal, for the stages whose
// memories decay slowest into silence: each is fed a second of loud noise
// and then ten seconds of zeros before the silent blocks are timed, without
// the processor's flush-to-zero mode (the stages hold their memories at 0
// themselves). The signal blocks are noise. Per stereo frame.

#include "bench/EffectBenchSupport.h"
#include "dsp/Delay2_c.h"
#include "dsp/DelayPingPong_c.h"
#include "dsp/FilterSV3_c.h"
#include "dsp/Flanger2_c.h"
#include "dsp/PhaHum_c.h"
#include "dsp/Reverb2_c.h"
#include "dsp/WahWah_c.h"
#include "dsp/tests/EffectRig.h"

#include <benchmark/benchmark.h>

#include <array>
#include <utility>
#include <vector>

namespace {

constexpr float Rate = 44100.0f;
constexpr int Block = 256;
constexpr int LoudBlocks = static_cast<int>(Rate) / Block;
constexpr int SilentBlocks = 10 * static_cast<int>(Rate) / Block;

enum Input { Signal, Silence };

// Runs `render(block)` through the lead-in the input asks for, then times it.
template <class Render>
void timeBlocks(benchmark::State& state, Render&& render) {
    const Input input = static_cast<Input>(state.range(0));
    const effectbench::StereoNoise noise(Block);
    const std::vector<float> zeros(Block, 0.0f);
    for (int b = 0; b < LoudBlocks; ++b)
        render(noise.left);
    const std::vector<float>& timed = input == Signal ? noise.left : zeros;
    for (int b = 0; input == Silence && b < SilentBlocks; ++b)
        render(zeros);
    for (auto _ : state) {
        render(timed);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Block);
    state.SetLabel(input == Signal ? "signal" : "silence");
}

template <class Fx>
void effect(benchmark::State& state, std::vector<std::pair<int, int>> settings) {
    dsptest::ActiveRig<Fx> rig(Rate);
    for (const auto& [parameter, value] : settings)
        rig.set(parameter, value);
    timeBlocks(state, [&](const std::vector<float>& x) {
        rig.in.prepCycle(Block);
        rig.out.prepCycle(Block);
        rig.in.writeStereo(x.data(), x.data(), Block);
        rig.fx.render(Block);
    });
}

void delay(benchmark::State& s) {
    effect<Delay2R_c>(s, {{Delay2_c::ParaTime, 10}, {Delay2_c::ParaFeed, 99}, {Delay2_c::ParaWet, 100}});
}
void pingPong(benchmark::State& s) {
    effect<DelayPingPongR_c>(s, {{DelayPingPong_c::ParaSyncCenter, 3},
                                 {DelayPingPong_c::ParaSyncLeft, 3},
                                 {DelayPingPong_c::ParaSyncRight, 3},
                                 {DelayPingPong_c::ParaTimeCenter, 1},
                                 {DelayPingPong_c::ParaTimeLeft, 1},
                                 {DelayPingPong_c::ParaTimeRight, 1},
                                 {DelayPingPong_c::ParaFeedback, 99}});
}
void flanger(benchmark::State& s) {
    effect<Flanger2R_c>(s, {{Flanger2_c::ParaFeed, 999}, {Flanger2_c::ParaWet, 100}});
}
void reverb(benchmark::State& s) {
    effect<Reverb2R_c>(s, {{Reverb2_c::ParaRevTime, 1}, {Reverb2_c::ParaDamping, 0}});
}
void wah(benchmark::State& s) { effect<WahWahR_c>(s, {{WahWah_c::ParaResonance, 99}}); }

// The voice filter ("LP24", open) on its streams, mono.
void voiceFilter(benchmark::State& state) {
    FilterSV3_c filter;
    ParaSet_c* shared = nullptr;
    std::array<float, Block / 8> cutoff{}, resonance{}, gain{}, pan{};
    cutoff.fill(0.95f);
    gain.fill(1.0f);
    filter.getParaSetPtr(&shared, 1);
    filter.create(nullptr, cutoff.data(), resonance.data(), gain.data(), pan.data());
    filter.setSampleRate(Rate);
    dsptest::Buffer in(1, Block), out(1, Block);
    filter.setInBuf(&in);
    filter.setOutBufFixed(&out, nullptr);
    shared->setParaVal(0, FilterSV3_c::ParaType, FilterSV3_c::TypeLP24);
    filter.prepProc(0, Note_c(60, 100), false);
    timeBlocks(state, [&](const std::vector<float>& x) {
        in.prepCycle(Block);
        out.prepCycle(Block);
        in.writeMono(x.data(), Block);
        filter.render(Block);
    });
}

// The humaniser at full strength on a mono voice buffer.
void humaniser(benchmark::State& state) {
    PhaHum_c hum;
    ParaSet_c* shared = nullptr;
    hum.getParaSetPtr(&shared, 1);
    hum.setSampleRate(Rate);
    hum.getParaSet()->setParaVal(0, PhaHum_c::ParaStrength, 100);
    hum.prepProc(0, Note_c(60, 100), false);
    dsptest::Buffer buffer(1, Block);
    hum.setInBuf(&buffer);
    hum.setOutBufFixed(&buffer, nullptr);
    timeBlocks(state, [&](const std::vector<float>& x) {
        buffer.prepCycle(Block);
        buffer.writeMono(x.data(), Block);
        hum.render(Block);
    });
}

BENCHMARK(delay)->Arg(Signal)->Arg(Silence);
BENCHMARK(pingPong)->Arg(Signal)->Arg(Silence);
BENCHMARK(flanger)->Arg(Signal)->Arg(Silence);
BENCHMARK(reverb)->Arg(Signal)->Arg(Silence);
BENCHMARK(wah)->Arg(Signal)->Arg(Silence);
BENCHMARK(voiceFilter)->Arg(Signal)->Arg(Silence);
BENCHMARK(humaniser)->Arg(Signal)->Arg(Silence);

} // namespace

BENCHMARK_MAIN();
