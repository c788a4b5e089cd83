// MIDI intake and notes on the engine: routing host events by channel, a
// note to a voice and back, choke rules, zone cross-fades, the ways a voice
// ends, resets, notes from the editor, and the mute and solo rules.

#include "Source/Synth/InBuffer2_c.h"
#include "Source/Synth/ModuleManager_c.h"
#include "Source/Synth/tests/ChunkTestSupport.h"
#include "Source/Synth/tests/NoteTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace notetest;
using synthtest::FakeHost;

namespace {

struct Notes : ::testing::Test {
    FakeHost host;
    NoteEngine engine;
    KeyEditor editor;
    void SetUp() override {
        host.canDo["supplyIdle"] = 1;
        engine.start();
        engine.setSynthEditor(&editor);
    }
    void TearDown() override { engine.setSynthEditor(nullptr); }
    // A note started on the engine directly; the instrument is woken as its
    // own note start would.
    int on(int i, int key, int velocity = 100, int channel = 0) {
        engine.ins(i)->markInsActive();
        return engine.noteOn(i, NoteC_c(key, velocity, channel), NoteC_c(key, velocity, channel));
    }
    // The one voice start recorded so far is the given note of the instrument.
    void expectOneStart(const std::vector<ToneEvent>& starts, int instrument, int key, int velocity, int channel) {
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].instrument, instrument);
        EXPECT_EQ(starts[0].key, key);
        EXPECT_EQ(starts[0].velocity, velocity);
        EXPECT_EQ(starts[0].channel, channel);
    }
    // The instruments whose voices were told to fade, in order.
    std::vector<int> faded() {
        std::vector<int> out;
        for (const ToneEvent& e : engine.take(ToneEvent::Fade))
            out.push_back(e.instrument);
        return out;
    }
};

// ---------------------------------------------------------------------------
// Routing

TEST_F(Notes, HostEventsReachTheInstrumentsListeningOnTheirChannel) {
    engine.setPara(1, SynGloIns_c::pInsChIdx, 3);
    engine.setPara(2, SynGloIns_c::pInsChIdx, 15);
    struct Case {
        uint8_t status;
        std::vector<int> counts;  // events queued at instruments 0..3
        const char* why;
    };
    const Case cases[] = {
        {0x93, {1, 1, 0, 1}, "channel 3: instruments on 3 and on all channels"},
        {0x94, {1, 0, 0, 1}, "channel 4 does not reach the instrument on 3"},
        {0xC3, {1, 1, 0, 1}, "a program change travels like any channel message"},
        {0xBF, {1, 0, 1, 1}, "a bank select on channel 15"},
        {0xF8, {1, 0, 0, 0}, "a system message goes to instrument 0 only"},
    };
    for (const Case& c : cases) {
        EventList list;
        list.add(midiEvent(5, c.status, 60, 100));
        EXPECT_EQ(engine.processEvents(list.get()), 1);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(engine.ins(i)->getEventCount(), c.counts[static_cast<size_t>(i)]) << c.why << ", instrument " << i;
            engine.ins(i)->ReceiveMIDI(false);  // empties the queue
            engine.ins(i)->ReceiveMIDI(true);
        }
    }
    EXPECT_TRUE(engine.InsOnCh(2, 20)) << "a channel above 15 is compared as 15";
    EXPECT_FALSE(engine.InsOnCh(1, 20));
    EXPECT_TRUE(engine.InsOnCh(99, 7)) << "the instrument index is clamped (instrument 3 listens on all)";
}

TEST_F(Notes, EventListsWithoutMidiOrWhileLoadingAreIgnored) {
    EventList list;
    EXPECT_EQ(engine.processEvents(list.get()), 1) << "no events";
    VstMidiEvent sysex = midiEvent(0, 0x90, 60, 100);
    sysex.type = kVstSysExType;
    list.add(sysex);
    EXPECT_EQ(engine.processEvents(list.get()), 1);
    EXPECT_EQ(engine.ins(0)->getEventCount(), 0) << "only MIDI events are taken";
    EXPECT_EQ(engine.processEvents(nullptr), 1);
}

TEST_F(Notes, ZonesAndVelocitiesDecideWhetherAnInstrumentWantsANote) {
    engine.setPara(0, kNoteLo, 36);
    engine.setPara(0, kNoteHi, 48);
    engine.setPara(0, kVeloLo, 20);
    engine.setPara(0, kVeloHi, 100);
    EXPECT_TRUE(engine.InstrumentWants(0, NoteC_c(36, 20, 0)));
    EXPECT_TRUE(engine.InstrumentWants(0, NoteC_c(48, 100, 0)));
    EXPECT_FALSE(engine.InstrumentWants(0, NoteC_c(35, 50, 0)));
    EXPECT_FALSE(engine.InstrumentWants(0, NoteC_c(49, 50, 0)));
    EXPECT_FALSE(engine.InstrumentWants(0, NoteC_c(40, 19, 0)));
    EXPECT_FALSE(engine.InstrumentWants(0, NoteC_c(40, 101, 0)));
    engine.setPara(0, SynGloIns_c::pInsChIdx, 2);
    EXPECT_FALSE(engine.InstrumentWants(0, NoteC_c(40, 50, 1))) << "and the channel";
}

// ---------------------------------------------------------------------------
// A note to a voice

TEST_F(Notes, AHostNoteStartsAVoiceAtItsSampleOffset) {
    for (int i = 1; i < 4; ++i)
        engine.setPara(i, SynGloIns_c::pInsChIdx, 5);
    EventList list;
    list.add(midiEvent(37, 0x92, 64, 90));
    engine.processEvents(list.get());
    engine.render(128);
    const auto starts = engine.take(ToneEvent::Start);
    expectOneStart(starts, 0, 64, 90, 2);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(starts[0].position, 37);
    EXPECT_FLOAT_EQ(starts[0].fade, 1.0f) << "full zones do not overlap";
    EXPECT_EQ(engine.tone(0)->renderedFrames, 128 - 37) << "the voice renders from its onset";
}

TEST_F(Notes, NoteOnFillsTheVoiceShowsTheKeyAndCounts) {
    const int voice = on(1, 64, 90, 2);
    ASSERT_EQ(voice, 0);
    const auto starts = engine.take(ToneEvent::Start);
    expectOneStart(starts, 1, 64, 90, 2);
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(starts[0].reused);
    EXPECT_EQ(engine.tone(0)->getToneNote().key, 64);
    EXPECT_EQ(engine.para(1, SynGloIns_c::pNotesOn), 1);
    EXPECT_EQ(engine.ins(1)->voiceCount, 1);
    EXPECT_EQ(editor.dirtyIds.back(), 1000 + 1 * 2) << "the activity display of instrument 1";
    ASSERT_EQ(editor.keys.size(), 1u);
    EXPECT_EQ(editor.keys[0].key, 64);
    EXPECT_EQ(editor.keys[0].velocity, 90);
    EXPECT_EQ(engine.ins(1)->getLastTriggered(2), 64);
    on(1, 67, 90, 2);
    EXPECT_EQ(engine.ins(1)->getLastTriggered(2), 67);
}

TEST_F(Notes, MutedNotesLeaveNoTrace) {
    engine.setPara(2, SynGloIns_c::pMute, 1);
    EXPECT_EQ(on(2, 60), -1);
    engine.setPara(2, SynGloIns_c::pMute, 0);
    engine.groupMuted = true;
    EXPECT_EQ(on(2, 60), -1);
    EXPECT_TRUE(engine.log.empty());
    EXPECT_TRUE(editor.keys.empty());
    EXPECT_EQ(engine.para(2, SynGloIns_c::pNotesOn), 0);
    EXPECT_EQ(engine.ins(2)->voiceCount, 0);
}

TEST_F(Notes, NoteOffReleasesByChannel) {
    on(0, 60, 100, 4);
    engine.noteOff(0, NoteC_c(60, 0, 3));
    EXPECT_TRUE(engine.take(ToneEvent::Release).empty()) << "channel 3 does not release a note held on 4";
    EXPECT_EQ(editor.keys.back().velocity, 0) << "the key is released on screen anyway";
    NoteC_c any(60, 33, 0);
    any.channel = 16;
    engine.noteOff(0, any);
    const auto releases = engine.take(ToneEvent::Release);
    ASSERT_EQ(releases.size(), 1u) << "channel 16 releases the note on any channel";
    EXPECT_EQ(releases[0].voice, 0);
    EXPECT_EQ(engine.getNoteTable()->get(0)->state, NS_Released);
    EXPECT_EQ(engine.getNoteTable()->get(0)->velocity, 33) << "the release velocity";
}

TEST_F(Notes, ARenderedVoiceEndsByItselfAndIsFreed) {
    engine.tone(0)->tail = 100;
    on(0, 60);
    engine.render(64);
    engine.noteOff(0, NoteC_c(60, 0, 0));
    EXPECT_EQ(engine.ins(0)->voiceCount, 1) << "a released voice sounds out";
    engine.render(64);
    EXPECT_EQ(engine.ins(0)->voiceCount, 1);
    engine.render(64);
    EXPECT_EQ(engine.ins(0)->voiceCount, 0) << "its tail is over: the engine frees it";
    EXPECT_EQ(engine.getNoteTable()->get(0)->state, NS_Free);
    EXPECT_EQ(engine.para(0, SynGloIns_c::pNotesOn), 0);
}

TEST_F(Notes, TwoNotesInTheSameMillisecondStealTheLowerVoiceFirst) {
    uint32_t now = 5000;
    engine.getNoteTable()->setClock([](void* user) { return *static_cast<uint32_t*>(user); }, &now);
    for (int k = 0; k < 8; ++k)
        on(k % 4, 60 + k);
    const int stolen = on(0, 90);
    EXPECT_EQ(stolen, 0) << "all started in one millisecond: voice 0 counts as oldest";
    EXPECT_TRUE(engine.take(ToneEvent::Start).back().reused);
    now = 0xFFFFFFF0u;  // the clock is about to wrap
    EXPECT_EQ(on(1, 91), 1);
    now = 20;  // and has wrapped
    EXPECT_EQ(on(1, 93), 5) << "voice 5 started long before the wrap: it is the oldest";
    EXPECT_EQ(on(1, 94), 1) << "a stamp from just before the wrap is older than one after it";
}

// ---------------------------------------------------------------------------
// Choke rules

TEST_F(Notes, ChokeValuesFadeTheRightInstruments) {
    struct Case {
        int choke;
        int player;
        std::vector<int> faded;
    };
    const Case cases[] = {
        {0, 1, {}},         // none
        {1, 1, {1}},        // me: its own voice first
        {2, 0, {3}},        // previous of the first is the last
        {3, 3, {0}},        // next of the last is the first
        {2, 2, {1}},
        {4, 0, {2}},        // group 1: instrument 2 shares it
        {8, 0, {2}},        // group 5
        {9, 0, {}},         // groups 6 to 9 choke nothing
        {12, 0, {}},
    };
    for (const Case& c : cases) {
        engine.MidiReset();
        engine.log.clear();
        for (int i = 0; i < 4; ++i) {
            engine.setPara(i, kChoke, 0);
            on(i, 40 + i);
        }
        engine.setPara(c.player, kChoke, c.choke);
        if (c.choke >= 4)
            engine.setPara(2, kChoke, c.choke);
        engine.DrumNoteOn(c.player, NoteC_c(70, 100, 0), NoteC_c(70, 100, 0));
        EXPECT_EQ(faded(), c.faded) << "choke " << c.choke << " on instrument " << c.player;
        EXPECT_EQ(engine.take(ToneEvent::Start).back().key, 70);
    }
}

TEST_F(Notes, DrumModeInstrumentsGoThroughTheChokeRule) {
    FakeHost drumHost;
    NoteCounts counts;
    counts.drum = true;
    NoteEngine drums(counts);
    drums.start();
    drums.setPara(0, kChoke, 1);
    const uint8_t first[3] = {0x90, 36, 100};
    drums.ins(0)->processMidi(first, true);
    drums.ins(0)->processMidi(first, true);
    ASSERT_EQ(drums.take(ToneEvent::Fade).size(), 1u) << "the second hit chokes the first";
    EXPECT_EQ(drums.take(ToneEvent::Start).size(), 2u);
}

// ---------------------------------------------------------------------------
// Zone cross-fades

TEST_F(Notes, OverlappingZonesCrossFade) {
    for (int i = 0; i < 4; ++i)
        engine.setPara(i, SynGloIns_c::pMute, i >= 2);  // only 0 and 1 take part
    engine.setPara(0, kNoteLo, 0);
    engine.setPara(0, kNoteHi, 64);
    engine.setPara(1, kNoteLo, 60);
    engine.setPara(1, kNoteHi, 127);
    const NoteC_c note(62, 100, 0);
    EXPECT_FLOAT_EQ(engine.getFadeVolume(0, note), 0.5f) << "(64 + 1 - 62) / (64 + 2 - 60)";
    EXPECT_FLOAT_EQ(engine.getFadeVolume(1, note), 0.5f) << "(62 - 60 + 1) / (64 - 60 + 2)";
    EXPECT_FLOAT_EQ(engine.getFadeVolume(0, NoteC_c(40, 100, 0)), 1.0f) << "outside the overlap";
    EXPECT_FLOAT_EQ(engine.getFadeVolume(1, NoteC_c(40, 100, 0)), 0.0f) << "outside the zone";
    EXPECT_FLOAT_EQ(engine.getFadeVolume(0, NoteC_c(64, 100, 0)), 1.0f / 6.0f);

    engine.setPara(1, SynGloIns_c::pMute, 1);
    EXPECT_FLOAT_EQ(engine.getFadeVolume(0, note), 1.0f) << "a muted neighbour does not overlap";

    // The voice gets the gain of the received note.
    engine.setPara(1, SynGloIns_c::pMute, 0);
    engine.noteOn(1, NoteC_c(62, 100, 0), note);
    EXPECT_FLOAT_EQ(engine.take(ToneEvent::Start).back().fade, 0.5f);

    // A zone over every note and velocity has no edge for others to
    // overlap, however many zones lie inside it.
    engine.setPara(0, kNoteHi, 127);
    engine.setPara(2, SynGloIns_c::pMute, 0);
    engine.setPara(2, kVeloLo, 20);
    engine.setPara(2, kVeloHi, 90);
    for (int key : {0, 62, 127})
        for (int velocity : {1, 50, 127})
            EXPECT_FLOAT_EQ(engine.getFadeVolume(0, NoteC_c(key, velocity, 0)), 1.0f) << key << " " << velocity;
    EXPECT_FLOAT_EQ(engine.getFadeVolume(1, note), 1.0f) << "a full zone gives others no edge";
    EXPECT_FLOAT_EQ(engine.getFadeVolume(2, NoteC_c(62, 50, 0)), 1.0f);
}

TEST_F(Notes, VelocityZonesCrossFadeToo) {
    for (int i = 2; i < 4; ++i)
        engine.setPara(i, SynGloIns_c::pMute, 1);
    engine.setPara(0, kVeloLo, 1);
    engine.setPara(0, kVeloHi, 80);
    engine.setPara(1, kVeloLo, 61);
    engine.setPara(1, kVeloHi, 127);
    // Overlap 61..80: instrument 0 fades out across it, 1 fades in.
    EXPECT_FLOAT_EQ(engine.getFadeVolume(0, NoteC_c(70, 70, 0)), (80.0f + 1 - 70) / (80 + 2 - 61));
    EXPECT_FLOAT_EQ(engine.getFadeVolume(1, NoteC_c(70, 70, 0)), (70.0f - 61 + 1) / (80 - 61 + 2));
}

TEST_F(Notes, WithOneInstrumentTheFadeVolumeIsLeftAlone) {
    FakeHost soloHost;
    NoteCounts counts;
    counts.instruments = 1;
    NoteEngine one(counts);
    one.start();
    one.tone(0)->setFadeVolume(0.25f);
    one.setPara(0, kNoteHi, 64);
    one.noteOn(0, NoteC_c(62, 100, 0), NoteC_c(100, 100, 0));
    EXPECT_FLOAT_EQ(one.tone(0)->getFadeVolume(), 0.25f);
}

// ---------------------------------------------------------------------------
// Forced ends and resets

TEST_F(Notes, QuickFadeAndHardStop) {
    on(1, 60);
    on(1, 61);
    on(2, 62);
    engine.quickFadeOutIns(1);
    EXPECT_EQ(faded(), (std::vector<int>{1, 1}));
    EXPECT_EQ(engine.getNoteTable()->get(0)->state, NS_Fading);
    EXPECT_EQ(engine.ins(1)->voiceCount, 2) << "fading voices still sound";
    engine.quickFadeOutIns(1);
    EXPECT_EQ(faded().size(), 2u) << "nothing held or released is left to fade";

    editor.keys.clear();
    engine.hardNoteOff(1);
    EXPECT_EQ(engine.ins(1)->voiceCount, 0);
    EXPECT_EQ(engine.getNoteTable()->get(0)->state, NS_Free);
    EXPECT_EQ(engine.getNoteTable()->get(2)->state, NS_Held) << "other instruments keep theirs";
    ASSERT_EQ(editor.keys.size(), 2u);
    EXPECT_EQ(editor.keys[0].velocity, 0);
}

TEST_F(Notes, HardStopAndResetFromAnotherThreadAreDoneByTheAudioThread) {
    on(1, 60);
    on(2, 62);
    // From here the blocks come from another thread; this one stands for
    // the user interface, which must leave the voice table alone.
    std::thread([&] { engine.render(64); }).join();
    const PolyNoteTable_c& table = *engine.getNoteTable();
    engine.hardNoteOff(1);
    EXPECT_EQ(table.getInUse(), 2) << "not stopped on the user-interface thread";
    EXPECT_EQ(engine.getNoteTable()->get(0)->state, NS_Held);
    std::thread([&] { engine.render(64); }).join();
    EXPECT_EQ(engine.getNoteTable()->get(0)->state, NS_Free) << "stopped at the start of the next block";
    EXPECT_EQ(engine.getNoteTable()->get(1)->state, NS_Held) << "other instruments keep theirs";
    EXPECT_EQ(engine.ins(1)->voiceCount, 0);

    engine.MidiReset();
    EXPECT_EQ(table.getInUse(), 1) << "the reset, too, waits for the audio thread";
    std::thread([&] { engine.render(64); }).join();
    EXPECT_EQ(table.getInUse(), 0);
    EXPECT_EQ(engine.ins(2)->voiceCount, 0);
}

// Every way an instrument's notes all end (an all-notes-off on any channel,
// a new note offset, a program restore, a module load, a choke) also ends every
// note a pedal held, whatever the channel: a note played again later, on
// the pedal's channel, is released by its own key and not by that pedal
// coming up.
struct PedalCase {
    enum Stop { Controller, NoteOffset, ProgramRestore, ModuleLoad, Choke };
    const char* what;
    Stop stop;
    uint8_t offChannel;   // channel of the all-notes-off
    uint8_t controller;   // 123..127 all end the notes
    uint8_t noteChannel;  // channel of the note and its pedal
};

const PedalCase kPedalCases[] = {
    {"all notes off on the note's channel", PedalCase::Controller, 0, 123, 0},
    {"all notes off on another channel", PedalCase::Controller, 3, 123, 0},
    {"all notes off on channel 0, note on channel 5", PedalCase::Controller, 0, 123, 5},
    {"omni off on another channel", PedalCase::Controller, 9, 124, 2},
    {"poly mode on another channel", PedalCase::Controller, 15, 127, 0},
    {"a new note offset", PedalCase::NoteOffset, 0, 0, 0},
    {"a new note offset, note on channel 7", PedalCase::NoteOffset, 0, 0, 7},
    {"a program restore", PedalCase::ProgramRestore, 0, 0, 0},
    {"a module load", PedalCase::ModuleLoad, 0, 0, 4},
    {"a drum choked by the next one", PedalCase::Choke, 0, 0, 0},
};

class PedalAcrossChannels : public testing::TestWithParam<PedalCase> {};

TEST_P(PedalAcrossChannels, EveryWayNotesStopForgetsTheNotesThePedalHeld) {
    const PedalCase& c = GetParam();
    NoteCounts counts;
    counts.drum = c.stop == PedalCase::Choke;
    NoteEngine engine(counts);
    engine.start();
    engine.setPara(0, SynGloIns_c::pInsChIdx, 16);  // every channel
    Instrument_c* ins = engine.ins(0);
    ins->markInsActive();
    auto midi = [&](int status, uint8_t d1, uint8_t d2) {
        const uint8_t bytes[3] = {static_cast<uint8_t>(status), d1, d2};
        ins->processMidi(bytes, true);
    };
    auto held = [&] {  // notes of instrument 0 still held
        int n = 0;
        for (int v = 0; v < engine.getNoteTable()->getEntryCount(); ++v) {
            const PolyNoteEntry_t* e = engine.getNoteTable()->get(v);
            n += e->state == NS_Held && e->instrumentIndex == 0;
        }
        return n;
    };
    // A module of one instance per instrument; the instrument's program and
    // a module file of its settings, as they stand before the notes:
    // restoring them changes nothing but the notes.
    std::vector<chunktest::StoreModule> modules(4);
    int record = -1;
    for (int k = 0; k < 4; ++k)
        engine.getRegistry().registerModulX(record, k, &modules[static_cast<size_t>(k)], 0, 4,
                                            ModuleRegistry_c::PerInstrument);
    modules[0].serve(0);
    void* memory = nullptr;
    const int size = engine.getChunkPreset(0, &memory);
    ASSERT_GT(size, 0);
    const std::vector<uint8_t> program(static_cast<uint8_t*>(memory), static_cast<uint8_t*>(memory) + size);
    qdvtest::TempDir dir;
    Tool::Disk::Path_c module(dir.file("Settings.MOD"));
    ASSERT_TRUE(engine.getModuleManager()->exportModule(&modules[0], module, 0));

    midi(0xB0 | c.noteChannel, 64, 127);  // pedal down
    midi(0x90 | c.noteChannel, 60, 100);
    midi(0x80 | c.noteChannel, 60, 0);    // held by the pedal
    ASSERT_EQ(ins->getSustainedCount(), 1);
    engine.log.clear();
    switch (c.stop) {
    case PedalCase::Controller:
        midi(0xB0 | c.offChannel, c.controller, 0);
        break;
    case PedalCase::NoteOffset:
        engine.setPara(0, SynGloIns_c::pNoteFade, 3);
        engine.postprocessParaChange(0, &engine.getSynGloIns(), SynGloIns_c::pNoteFade);
        break;
    case PedalCase::ProgramRestore:
        ASSERT_GT(engine.setChunkPreset(0, program.data(), size, nullptr), 0);
        break;
    case PedalCase::ModuleLoad:
        ASSERT_TRUE(engine.getModuleManager()->importModule(&modules[0], module, 0));
        break;
    case PedalCase::Choke: {
        engine.setPara(1, kChoke, 2);  // chokes the instrument before it
        engine.ins(1)->markInsActive();
        const uint8_t hit[3] = {0x90, 38, 100};
        engine.ins(1)->processMidi(hit, true);
        engine.render(64);  // the faded note ends
        break;
    }
    }
    EXPECT_EQ(held(), 0) << c.what << ": the held note ends";
    midi(0xB0 | c.noteChannel, 64, 127);  // the pedal (still or again) down
    midi(0x90 | c.noteChannel, 60, 100);  // played again, held by its key
    ASSERT_EQ(held(), 1) << c.what;
    engine.log.clear();
    midi(0xB0 | c.noteChannel, 64, 0);    // pedal up
    EXPECT_TRUE(engine.take(ToneEvent::Release).empty()) << c.what << ": released by a note from before";
    EXPECT_EQ(held(), 1) << c.what;
    midi(0x80 | c.noteChannel, 60, 0);
    EXPECT_EQ(engine.take(ToneEvent::Release).size(), 1u) << c.what;
    EXPECT_EQ(held(), 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Notes, PedalAcrossChannels, testing::ValuesIn(kPedalCases),
                         [](const auto& param) { return "Case" + std::to_string(param.index); });

// Settings of an instrument's note handling changed on the user-interface
// thread while another thread renders: nothing changes on this thread, the
// next block applies them.
TEST_F(Notes, InstrumentSettingsFromAnotherThreadAreAppliedByTheAudioThread) {
    Instrument_c* ins = engine.ins(1);
    ins->markInsActive();
    const uint8_t pedal[3] = {0xB0, 64, 127}, on[3] = {0x90, 60, 100}, off[3] = {0x80, 60, 0};
    ins->processMidi(pedal, true);
    ins->processMidi(on, true);
    ins->processMidi(off, true);
    std::thread([&] { engine.render(64); }).join();
    engine.log.clear();

    auto change = [&](int parameter, int value) {
        engine.setPara(1, parameter, value);
        engine.postprocessParaChange(1, &engine.getSynGloIns(), parameter);
    };
    change(SynGloIns_c::pReceiveSustain, 0);
    change(SynGloIns_c::pNoteFade, 5);
    EXPECT_TRUE(engine.take(ToneEvent::Release).empty()) << "the pedal's notes were released on this thread";
    EXPECT_EQ(ins->getNoteOffset(), 0) << "the note offset changed under the audio thread";

    std::thread([&] { engine.render(64); }).join();
    const auto releases = engine.take(ToneEvent::Release);
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_EQ(releases[0].key, 60);
    EXPECT_EQ(ins->getNoteOffset(), 5);
}

// A new "Note Fade" releases the instrument's notes before its note offset
// moves (their note-offs would look for other keys), once: the same value
// again, as a program load re-applies every setting, releases nothing.
// Other instruments keep their notes.
TEST_F(Notes, ANewNoteOffsetReleasesTheInstrumentsNotesOnce) {
    for (int i : {1, 2}) {
        engine.ins(i)->markInsActive();
        const uint8_t on[3] = {0x90, 60, 100};
        engine.ins(i)->processMidi(on, true);
    }
    std::thread([&] { engine.render(64); }).join();
    engine.log.clear();
    auto setFade = [&](int value) {
        engine.setPara(1, SynGloIns_c::pNoteFade, value);
        engine.postprocessParaChange(1, &engine.getSynGloIns(), SynGloIns_c::pNoteFade);
        std::thread([&] { engine.render(64); }).join();
    };
    setFade(-5);
    const auto releases = engine.take(ToneEvent::Release);
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_EQ(releases[0].instrument, 1);
    EXPECT_EQ(releases[0].key, 60);
    EXPECT_EQ(engine.ins(1)->getNoteOffset(), -5);

    // Played again under the new offset (60 - 5), then the same value.
    const uint8_t on[3] = {0x90, 60, 100};
    engine.ins(1)->processMidi(on, true);
    engine.log.clear();
    setFade(-5);
    EXPECT_TRUE(engine.take(ToneEvent::Release).empty());
    const uint8_t off[3] = {0x80, 60, 0};
    engine.ins(1)->processMidi(off, true);
    const auto later = engine.take(ToneEvent::Release);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].key, 55) << "the note-off finds its note under the offset it started with";
}

// A program restore that is refused (its blocks do not hold together)
// changes nothing, the instrument's sounding notes included.
TEST_F(Notes, ARefusedProgramRestoreStopsNoNotes) {
    Instrument_c* ins = engine.ins(1);
    ins->markInsActive();
    const uint8_t on[3] = {0x90, 60, 100};
    ins->processMidi(on, true);
    ASSERT_EQ(ins->voiceCount, 1);
    // A block that claims 400 bytes where there are 16.
    const uint8_t cut[16] = {'0', 'D', 'A', 'P', 0x90, 1, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4};
    EXPECT_EQ(engine.setChunkPreset(1, cut, sizeof cut, nullptr), 0);
    engine.render(64);
    EXPECT_EQ(ins->voiceCount, 1) << "the refused program stopped the instrument's note";
    EXPECT_TRUE(engine.take(ToneEvent::Release).empty());
}

// Buffers that keep their start are prepared by the instrument: once per
// sub-block (B) and before each of its voices (A) once a voice wrote it;
// others are left alone. The counting buffers are written at every
// preparation, as a voice's stage writes its buffer.
TEST_F(Notes, KeptBuffersArePreparedPerSubBlockAndPerVoice) {
    struct CountingBuffer : InBuffer2_c {
        void prepCycle(int n) override {
            ++calls;
            frames += n;
            InBuffer2_c::prepCycle(n);
            float* left = nullptr;
            float* right = nullptr;
            if (wantWriteStereo(&left, &right, false))
                doneWriteStereo(false);
        }
        int calls = 0;
        int frames = 0;
    };
    const std::vector<float> zeros(InBuffer2_c::ClearPiece, 0.0f);
    CountingBuffer perVoice, perBlock, plain;
    perVoice.create("A", 256, 2, zeros.data(), true, false);
    perBlock.create("B", 256, 2, zeros.data(), false, true);
    plain.create("plain", 256, 2, zeros.data(), false, false);
    for (InBuffer2_c* b : {static_cast<InBuffer2_c*>(&perVoice), static_cast<InBuffer2_c*>(&perBlock),
                           static_cast<InBuffer2_c*>(&plain)})
        engine.getRegistry().registerBuffer(-1, b, false, -1);
    engine.render(64);  // instruments without notes fall asleep
    perVoice.calls = perBlock.calls = plain.calls = 0;
    perBlock.frames = 0;

    on(1, 60);
    on(1, 64);
    engine.render(64);
    EXPECT_GE(perBlock.calls, 1);
    EXPECT_EQ(perBlock.frames, 64) << "every sub-block of the one sounding instrument";
    EXPECT_EQ(perVoice.calls, 2 * perBlock.calls) << "once per voice in each sub-block";
    EXPECT_EQ(plain.calls, 0);
}

TEST_F(Notes, AllNotesOffReleasesHeldNotes) {
    on(0, 60);
    on(3, 61);
    engine.noteOff(3, NoteC_c(61, 0, 0));
    engine.log.clear();
    engine.AllNotesOff(3);
    EXPECT_TRUE(engine.take(ToneEvent::Release).empty()) << "instrument 3 has nothing held";
    engine.AllNotesOff();
    const auto releases = engine.take(ToneEvent::Release);
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_EQ(releases[0].key, 60);
    EXPECT_EQ(editor.allOff, 1);
}

// A note-off that reaches an instrument whose voice count is 0 does not look
// for a voice: the voice table must then hold no voice of that instrument.
// A long mixed sequence (overlapping notes on one key, the pedal, a mono
// instrument, voice limits that steal, quick fades, hard stops, voices that
// end) sends every note-off to every instrument, as the host's channel does,
// and checks after each step that each count is the number of the table's
// voices of its instrument, and that a note-off releases exactly the voice a
// walk over the table finds.
TEST_F(Notes, NoteOffsAtEveryInstrumentReleaseWhatTheTableHolds) {
    constexpr int kInstruments = 4;
    constexpr int kMono = 3;   // voice limit 1: last-note priority
    constexpr int kSmall = 2;  // voice limit 2: its third note steals
    engine.ins(kMono)->setVoiceLimit(1);
    engine.ins(kSmall)->setVoiceLimit(2);
    for (int v = 0; v < 8; ++v)
        engine.tone(v)->tail = 40;
    PolyNoteTable_c& table = *engine.getNoteTable();
    auto voicesOf = [&](int i) {
        int count = 0;
        for (int v = 0; v < table.getEntryCount(); ++v)
            count += table.get(v)->state != NS_Free && table.get(v)->instrumentIndex == i;
        return count;
    };
    // The voice the walk over the table releases for this note, or -1.
    auto heldVoice = [&](int i, NoteC_c note) {
        for (int v = 0; v < table.getEntryCount(); ++v) {
            const PolyNoteEntry_t* e = table.get(v);
            if (e->state == NS_Held && e->instrumentIndex == i && e->note == note.key &&
                (note.channel == 16 || e->channel == note.channel))
                return v;
        }
        return -1;
    };
    auto midi = [&](int i, int status, int d1, int d2) {
        const uint8_t bytes[3] = {static_cast<uint8_t>(status), static_cast<uint8_t>(d1), static_cast<uint8_t>(d2)};
        engine.ins(i)->processMidi(bytes, false);
    };

    uint32_t seed = 12345;
    auto next = [&](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    int releasesChecked = 0, silentNoteOffs = 0;
    for (int step = 0; step < 3000; ++step) {
        const int i = static_cast<int>(next(kInstruments));
        const int key = 60 + static_cast<int>(next(3));  // few keys: notes overlap
        const int channel = static_cast<int>(next(2));
        switch (next(10)) {
        case 0: case 1: case 2: case 3:
            midi(i, 0x90 | channel, key, 1 + static_cast<int>(next(127)));
            break;
        case 4: case 5: case 6: {
            // The engine's note-off, at every instrument: each must release
            // what the walk finds, and those without voices nothing.
            const NoteC_c note(key, static_cast<int>(next(128)), next(8) == 0 ? 16 : channel);
            for (int j = 0; j < kInstruments; ++j) {
                const int expected = heldVoice(j, note);
                const size_t keysShown = editor.keys.size();
                engine.log.clear();
                engine.noteOff(j, note);
                const auto releases = engine.take(ToneEvent::Release);
                ASSERT_EQ(releases.size(), expected >= 0 ? 1u : 0u) << "step " << step << ", instrument " << j;
                if (expected >= 0) {
                    EXPECT_EQ(releases[0].voice, expected);
                    EXPECT_EQ(table.get(expected)->state, NS_Released);
                    ++releasesChecked;
                }
                silentNoteOffs += engine.ins(j)->voiceCount == 0;
                EXPECT_EQ(editor.keys.size(), keysShown + 1) << "every note-off shows its key released";
            }
            break;
        }
        case 7:  // through the instrument: the pedal and mono mode decide
            midi(i, next(2) == 0 ? 0x80 | channel : 0x90 | channel, key, 0);
            break;
        case 8:
            midi(i, 0xB0 | channel, 64, next(2) == 0 ? 127 : 0);  // sustain pedal
            break;
        default:
            switch (next(4)) {
            case 0: engine.quickFadeOutIns(i); break;
            case 1: engine.hardNoteOff(i); break;
            case 2: engine.AllNotesOff(i); break;
            default: engine.render(32); break;  // released voices end after their tail
            }
        }
        for (int j = 0; j < kInstruments; ++j)
            ASSERT_EQ(engine.ins(j)->voiceCount, voicesOf(j)) << "step " << step << ", instrument " << j;
    }
    EXPECT_GT(releasesChecked, 100) << "the sequence releases many voices";
    EXPECT_GT(silentNoteOffs, 100) << "and sends many note-offs to instruments without voices";
}

TEST_F(Notes, ASystemResetReturnsEverythingToRest) {
    on(0, 60);
    on(1, 61);
    engine.holdProcNoteOn(2, NoteC_c(50, 100, 0), true);
    const uint8_t reset[3] = {0xFF, 0, 0};
    engine.ins(0)->processMidi(reset, true);
    EXPECT_EQ(engine.getNoteTable()->getInUse(), 0);
    EXPECT_EQ(engine.ins(0)->voiceCount, 0);
    EXPECT_EQ(engine.ins(1)->voiceCount, 0);
    engine.log.clear();
    engine.render(64);
    EXPECT_TRUE(engine.take(ToneEvent::Start).empty()) << "the queued editor note was neutralised";
}

// ---------------------------------------------------------------------------
// Notes from the editor

TEST_F(Notes, EditorNotesTravelThroughTheRing) {
    struct Case {
        bool padVelocity;
        bool filtered;
        int velocity;
        uint8_t code, status, sent;
    };
    const Case cases[] = {
        {false, true, 90, ToAudio::EditorNote, 0x93, 127},
        {true, false, 90, ToAudio::EditorNoteUnfiltered, 0x93, 90},
        {false, false, 0, ToAudio::EditorNoteUnfiltered, 0x83, 0},
    };
    for (const Case& c : cases) {
        engine.getSysGlo().getParaSet()->setParaVal(0, SysGlo_c::pPadVelocity, c.padVelocity);
        engine.holdProcNoteOn(1, NoteC_c(200, c.velocity, 3), c.filtered);
        HoldData_c record;
        ASSERT_TRUE(engine.getRingToRT().unholdEvent(&record));
        EXPECT_EQ(record.code, c.code);
        EXPECT_EQ(record.instrument, 1);
        EXPECT_EQ(record.midi[0], c.status);
        EXPECT_EQ(record.midi[1], 127) << "the note is clamped";
        EXPECT_EQ(record.midi[2], c.sent);
    }
    engine.getSysGlo().getParaSet()->setParaVal(0, SysGlo_c::pPadVelocity, 0);
    engine.holdProcNoteOn(1, NoteC_c(62, 90, 0), true);
    engine.render(64);
    const auto starts = engine.take(ToneEvent::Start);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].instrument, 1);
    EXPECT_EQ(starts[0].velocity, 127) << "an editor note sounds with 127 when \"Pad Velocity\" is off";
}

TEST_F(Notes, TriggeredNotesPlayOnTheFirstInstrument) {
    Note_c note(61, 80);
    engine.processGUICmd(EditorCmd::TriggerNote, 3, 0, &note);
    HoldData_c record;
    ASSERT_TRUE(engine.getRingToRT().unholdEvent(&record));
    EXPECT_EQ(record.code, ToAudio::EditorNote);
    EXPECT_EQ(record.instrument, 0);
    EXPECT_EQ(record.midi[0], 0x90);
    EXPECT_EQ(record.midi[1], 61);
    engine.processGUICmd(EditorCmd::TriggerNote, 3, 0, nullptr);
    EXPECT_FALSE(engine.getRingToRT().unholdEvent(&record)) << "no note, nothing queued";
}

// ---------------------------------------------------------------------------
// Mute and solo

struct MuteSolo : ::testing::Test {
    FakeHost host;
    NoteEngine engine{[] {
        NoteCounts c;
        c.instruments = 10;
        return c;
    }()};
    void SetUp() override { engine.start(); }
    void solo(int i, int v) {
        engine.setItemSolo(i, false, v);
        engine.consistentMuteSolo(i, true, 0, 9, false);
    }
    void mute(int i, int v) {
        engine.setItemMute(i, false, v);
        engine.consistentMuteSolo(i, false, 0, 9, false);
    }
    std::set<int> muted() {
        std::set<int> out;
        for (int i = 0; i < 10; ++i)
            if (engine.getItemMute(i, false))
                out.insert(i);
        return out;
    }
};

TEST_F(MuteSolo, SoloSoloUnsoloRestoresTheSavedMutes) {
    mute(7, 1);
    solo(3, 1);
    EXPECT_EQ(muted(), (std::set<int>{0, 1, 2, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(engine.getSoloCount(false), 1);
    solo(5, 1);
    EXPECT_EQ(muted(), (std::set<int>{0, 1, 2, 4, 6, 7, 8, 9}));
    solo(3, 0);
    EXPECT_EQ(muted(), (std::set<int>{0, 1, 2, 3, 4, 6, 7, 8, 9}));
    solo(5, 0);
    EXPECT_EQ(muted(), (std::set<int>{7})) << "the mutes from before the first solo";
    EXPECT_EQ(engine.getSoloCount(false), 0);
}

TEST_F(MuteSolo, MutingASoloedItemAndUnmutingWhileAnotherIsSoloed) {
    solo(3, 1);
    solo(5, 1);
    mute(3, 1);
    EXPECT_EQ(engine.getItemSolo(3, false), 0) << "muting a soloed item removes its solo";
    EXPECT_EQ(engine.getSoloCount(false), 1);
    mute(8, 0);
    EXPECT_EQ(engine.getItemSolo(8, false), 1) << "unmuting while another is soloed solos it";
    EXPECT_EQ(muted(), (std::set<int>{0, 1, 2, 3, 4, 6, 7, 9}));
}

TEST_F(MuteSolo, ItemsOutsideTheRangeOrANotReadyEngineChangeNothing) {
    engine.setItemSolo(3, false, 1);
    engine.consistentMuteSolo(3, true, 4, 9, false);
    EXPECT_TRUE(muted().empty());
    FakeHost quiet;
    NoteEngine idle;
    idle.open();
    idle.setItemSolo(1, false, 1);
    idle.consistentMuteSolo(1, true, 0, 3, false);
    EXPECT_EQ(idle.getItemMute(0, false), 0) << "not ready: nothing happens";
}

} // namespace
