// Controller assignments on the audio thread: one control change mapped
// through a given number of assignments on the same controller (absolute
// and relative), the output of every assignment's value, and, on the
// user-interface side, publishing the slots after a change.

#include "Source/Synth/tests/ModuleTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// A per-instrument module of number parameters that recomputes nothing.
class QuietModule : public modtest::NumberModule {
public:
    QuietModule() : NumberModule(modtest::fourCC("QUIE"), 4) {}
    void cachePara(CacheReason_t, int, int) override {}
};

// Directory entries of the rig: parameter 1 of instrument 2 and parameter 2
// of the edited instrument.
enum : int { kFixed = 0, kEdited = 1, kEntries = 2 };

// The module test engine with `count` slots on controller `number`,
// alternating between the two entries and writing instrument 2.
struct Rig {
    Rig(int count, int number) : modules(4) {
        engine.open();
        engine.registerModule(modules, 5);
        for (int s = 0; s < 4; ++s)
            modules[s].serve(s);
        EPASTable_c& t = engine.getEPASTable();
        t.getEntry(kFixed)->set(kFixed, "Fixed", true, 2, 0, &modules[0], 1, false);
        t.getEntry(kEdited)->set(kEdited, "Edited", true, -1, 0, &modules[0], 2, false);
        for (int s = 0; s < count; ++s) {
            CCAss_c a;
            a.number = number;
            a.editId = s % 2 == 0 ? kFixed : kEdited;
            a.instrument = 2;
            a.mode = ECS2_c::SlotModeNormal;
            engine.getECS().Cache2Para(s, a);
        }
    }
    modtest::ModEngine engine;
    std::vector<QuietModule> modules;
};

// Absolute controllers get changing values; an increment's value byte is
// the number it addresses.
void mapController(benchmark::State& state, int controller, int number) {
    Rig rig(static_cast<int>(state.range(0)), number);
    uint8_t bytes[3] = {0xB0, static_cast<uint8_t>(controller), static_cast<uint8_t>(number)};
    int value = 0;
    for (auto _ : state) {
        if (controller == number) {
            bytes[2] = static_cast<uint8_t>(value);
            value = (value + 37) & 127;
        }
        rig.engine.processMidiCC(bytes);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_AbsoluteController(benchmark::State& state) { mapController(state, 20, 20); }
BENCHMARK(BM_AbsoluteController)->Arg(1)->Arg(8)->Arg(128);

void BM_RelativeController(benchmark::State& state) { mapController(state, 96, 7); }
BENCHMARK(BM_RelativeController)->Arg(1)->Arg(8)->Arg(128);

void BM_SendEveryAssignment(benchmark::State& state) {
    Rig rig(static_cast<int>(state.range(0)), 20);
    for (auto _ : state)
        rig.engine.Synth::sendParameterCC();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SendEveryAssignment)->Arg(8)->Arg(128);

void BM_PublishSlots(benchmark::State& state) {
    Rig rig(128, 20);
    for (auto _ : state)
        rig.engine.getECS().publish();
}
BENCHMARK(BM_PublishSlots);

} // namespace

BENCHMARK_MAIN();
