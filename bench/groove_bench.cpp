// The groove player's cost per block on the audio thread: scheduling a
// groove's due notes (the table search, the player's lock, the active
// notes and the messages to the engine's intake), for a typical groove and
// for a full table, and the user-interface side's rebuild of a full table.
#include "Source/Synth/MIDIPlayer_c.h"
#include "Source/Synth/Synth.h"
#include "Source/Synth/tests/MidiFileBuilder.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace miditest;

namespace {

// Two bars of sixteenth notes on four keys over four channels, each note a
// thirty-second long: 64 note events.
Bytes typicalGroove() {
    Track t;
    for (int i = 0; i < 32; ++i)
        t.on(i == 0 ? 0 : 120, i % 4, 36 + i % 4, 100).off(120, i % 4, 36 + i % 4);
    t.end();
    return midiFile(0, 960, {t});
}

// A full table: 2,048 notes of one tick each packed into two bars.
Bytes fullGroove() {
    Track t;
    for (int i = 0; i < MIDIPlayer_c::MaxEvents / 2; ++i)
        t.on(i == 0 ? 0 : 2, i % 16, 36 + i % 40, 90).off(1, i % 16, 36 + i % 40);
    t.end();
    return midiFile(0, 960, {t});
}

// A player bound to an engine without instruments, playing the groove: the
// cost measured is the player's own.
struct Rig {
    Synth engine;
    std::unique_ptr<MIDIPlayer_c> player = std::make_unique<MIDIPlayer_c>();

    explicit Rig(const Bytes& groove) {
        player->create(&engine, true, false);
        player->setSampleRate(44100.0f);
        player->initEvents();
        player->importMIDIData(groove.data(), groove.size(), MIDIPlayer_c::Form_t::MIDI);
        player->trimEvents();
        player->checkNoteOff();
        player->publishEvents();
        player->setParaOn(0, MIDIPlayer_c::pOnOff, true);
    }
};

void scheduleBlocks(benchmark::State& state, const Bytes& groove) {
    Rig rig(groove);
    const int frames = static_cast<int>(state.range(0));
    for (auto _ : state)
        rig.player->scheduleEvents(frames);
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["events"] = rig.player->getEventCount();
}

void BM_GrooveBlock(benchmark::State& state) { scheduleBlocks(state, typicalGroove()); }
BENCHMARK(BM_GrooveBlock)->Arg(64)->Arg(256)->Arg(1024);

void BM_GrooveBlockFullTable(benchmark::State& state) { scheduleBlocks(state, fullGroove()); }
BENCHMARK(BM_GrooveBlockFullTable)->Arg(64)->Arg(256)->Arg(1024);

void BM_GrooveBlockStopped(benchmark::State& state) {
    Rig rig(typicalGroove());
    rig.player->setParaOn(0, MIDIPlayer_c::pOnOff, false);
    for (auto _ : state)
        rig.player->scheduleEvents(256);
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_GrooveBlockStopped);

// The rebuild on the user-interface side: read, trim, close notes, swap in.
void BM_GrooveRebuildFullTable(benchmark::State& state) {
    const Bytes groove = fullGroove();
    Rig rig(groove);
    for (auto _ : state) {
        rig.player->initEvents();
        rig.player->importMIDIData(groove.data(), groove.size(), MIDIPlayer_c::Form_t::MIDI);
        rig.player->trimEvents();
        rig.player->checkNoteOff();
        rig.player->publishEvents();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(groove.size()));
}
BENCHMARK(BM_GrooveRebuildFullTable);

} // namespace

BENCHMARK_MAIN();
