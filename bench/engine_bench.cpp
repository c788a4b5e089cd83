// The audio path of an engine on the framework: one block of 256 frames at
// 48 kHz rendered by the voice test instrument (a sine voice per note, a
// pool of 64) with a given number of held notes sounding, and the same with
// a host event list of 16 note-ons and 16 note-offs arriving every block.

#include "Source/Synth/PolyNoteTable_c.h"
#include "Source/Synth/tests/plugin/QuietHost.h"
#include "Source/Synth/tests/plugin/VoiceEngine.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

using namespace plugintest;

namespace {

constexpr int kBlock = 256;
constexpr float kRate = 48000.0f;
constexpr int kOutputs = 2 * VoiceEngine::Instruments;

// A host event list of up to 64 MIDI events; further ones are dropped.
struct EventList {
    static constexpr int Capacity = 64;
    VstInt32 numEvents = 0;
    VstIntPtr reserved = 0;
    VstEvent* events[Capacity] = {};
    VstMidiEvent storage[Capacity] = {};

    void clear() { numEvents = 0; }
    void add(int delta, uint8_t status, int key, int velocity) {
        if (numEvents == Capacity)
            return;
        VstMidiEvent& ev = storage[numEvents];
        ev = VstMidiEvent{};
        ev.type = kVstMidiType;
        ev.byteSize = sizeof ev;
        ev.deltaFrames = delta;
        ev.midiData[0] = static_cast<char>(status);
        ev.midiData[1] = static_cast<char>(key);
        ev.midiData[2] = static_cast<char>(velocity);
        events[numEvents] = reinterpret_cast<VstEvent*>(&ev);
        ++numEvents;
    }
    VstEvents* get() { return reinterpret_cast<VstEvents*>(this); }
};

// The engine opened at 48 kHz in blocks of 256 and resumed. Instrument 0
// listens on channel 1 over the whole keyboard, instrument 1 only on
// channel 2, so every note sent on channel 1 takes exactly one voice.
struct Rig {
    VoiceEngine engine{&quietHost};
    std::vector<std::vector<float>> out = std::vector<std::vector<float>>(kOutputs, std::vector<float>(kBlock));
    float* outs[kOutputs] = {};

    Rig() {
        quietTime = VstTimeInfo{};
        quietTime.tempo = 120.0;
        quietTime.sampleRate = kRate;
        quietTime.flags = kVstTempoValid | kVstTransportPlaying;
        for (int c = 0; c < kOutputs; ++c)
            outs[c] = out[c].data();
        engine.open();
        engine.setSampleRate(kRate);
        engine.setBlockSize(kBlock);
        engine.resume();
        engine.getSynGloIns().setParaVal(0, SynGloIns_c::pInsChIdx, 0);
        engine.getSynGloIns().setParaVal(0, SynGloIns_c::pNoteLo, 0);
        engine.getSynGloIns().setParaVal(0, SynGloIns_c::pNoteHi, 127);
        engine.getSynGloIns().setParaVal(1, SynGloIns_c::pInsChIdx, 1);
        render();
    }
    ~Rig() { engine.close(); }

    void render() { engine.processReplacing(nullptr, outs, kBlock); }
    int sounding() { return engine.getNoteTable()->getInUse(); }
};

// Held notes, never released: the voices keep sounding for the whole run.
void BM_RenderBlock(benchmark::State& state) {
    const int notes = static_cast<int>(state.range(0));
    Rig rig;
    EventList list;
    for (int n = 0; n < notes; ++n)
        list.add(n % kBlock, 0x90, 30 + n, 100);
    if (notes > 0)
        rig.engine.processEvents(list.get());
    rig.render();
    if (rig.sounding() != notes) {
        state.SkipWithError("the voices did not all start");
        return;
    }
    for (auto _ : state) {
        rig.render();
        benchmark::DoNotOptimize(rig.out[0].data());
        benchmark::ClobberMemory();
    }
    if (rig.sounding() != notes)
        state.SkipWithError("voices ended while held");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
    state.counters["voices"] = static_cast<double>(notes);
    state.counters["realtime_x"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kBlock / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderBlock)->Arg(0)->Arg(8)->Arg(64);

// Every block brings 16 new notes spread over it and releases the 16 of the
// block before (their 64-frame release ends within the block), so the note
// intake, voice allocation and release run every block.
void BM_RenderBlockWithEvents(benchmark::State& state) {
    constexpr int kNotes = 16;
    Rig rig;
    EventList list;
    int base = 24;
    int previous = -1;
    for (auto _ : state) {
        list.clear();
        for (int n = 0; n < kNotes; ++n) {
            const int at = n * (kBlock / kNotes);
            if (previous >= 0)
                list.add(at, 0x80, previous + n, 0);
            list.add(at + 1, 0x90, base + n, 64 + n);
        }
        rig.engine.processEvents(list.get());
        rig.render();
        benchmark::DoNotOptimize(rig.out[0].data());
        benchmark::ClobberMemory();
        previous = base;
        base = base == 24 ? 72 : 24;  // two disjoint key ranges in turn
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
    state.counters["voices_at_end"] = static_cast<double>(rig.sounding());
    state.counters["notes_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kNotes, benchmark::Counter::kIsRate);
    state.counters["realtime_x"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kBlock / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderBlockWithEvents);

} // namespace

BENCHMARK_MAIN();
