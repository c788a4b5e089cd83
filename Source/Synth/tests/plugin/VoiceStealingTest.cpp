// 64 voices under a stream of host notes: when the pool is full the voice
// table steals in its order (released notes of the instrument and note,
// released of the instrument, held of the note, held of the instrument,
// then released and held voices of any instrument), and nothing on the
// audio path allocates.

#include "Source/Synth/PolyNoteTable_c.h"
#include "Source/Synth/tests/AllocCounter.h"
#include "Source/Synth/tests/NoteTestSupport.h"
#include "Source/Synth/tests/plugin/QuietHost.h"
#include "Source/Synth/tests/plugin/VoiceEngine.h"

#include <gtest/gtest.h>

#include <vector>

using namespace plugintest;

namespace {

struct Stealing : ::testing::Test {
    VoiceEngine engine{&quietHost};
    std::vector<std::vector<float>> out = std::vector<std::vector<float>>(4, std::vector<float>(256));
    float* outs[4] = {out[0].data(), out[1].data(), out[2].data(), out[3].data()};
    uint32_t now = 1000;

    void SetUp() override {
        quietTime = VstTimeInfo{};
        quietTime.tempo = 120.0;
        quietTime.sampleRate = 44100.0;
        quietTime.flags = kVstTempoValid;
        engine.open();
        engine.setSampleRate(44100.0f);
        engine.setBlockSize(256);
        engine.resume();
        // Instrument 0 takes every note on channel 1, instrument 1 its own
        // zone on channel 2.
        engine.getSynGloIns().setParaVal(0, SynGloIns_c::pInsChIdx, 0);
        engine.getSynGloIns().setParaVal(0, SynGloIns_c::pNoteHi, 127);
        engine.getSynGloIns().setParaVal(1, SynGloIns_c::pInsChIdx, 1);
        engine.getNoteTable()->setClock([](void* user) { return *static_cast<uint32_t*>(user); }, &now);
        engine.processReplacing(nullptr, outs, 256);
    }
    // One host event in its own block, one millisecond after the last.
    void send(uint8_t status, int key, int velocity = 100) {
        ++now;
        notetest::EventList list;
        list.add(notetest::midiEvent(17, status, static_cast<uint8_t>(key), static_cast<uint8_t>(velocity)));
        engine.processEvents(list.get());
        engine.processReplacing(nullptr, outs, 256);
    }
    // The voice that holds the note of the instrument now, or -1.
    int voiceOf(int instrument, int key) {
        for (int v = 0; v < VoiceEngine::Voices; ++v) {
            int owner = -1, note = -1;
            if (engine.getNoteTable()->isOn(v, &owner, &note) && owner == instrument && note == key)
                return v;
        }
        return -1;
    }
};

TEST_F(Stealing, AFullPoolStealsInOrderWithoutAllocating) {
    alloccount::Watch watch;
    for (int k = 0; k < 64; ++k)
        send(0x90, k);  // voice k holds note k, started at 1000 + k + 1
    ASSERT_EQ(engine.getNoteTable()->getInUse(), 64);
    send(0x80, 30);
    send(0x80, 40);

    struct Step {
        uint8_t status;
        int key;
        int instrument;
        int voice;
        const char* rule;
    };
    const Step steps[] = {
        {0x90, 30, 0, 30, "released, same instrument and note"},
        {0x90, 50, 0, 40, "released, same instrument"},
        {0x90, 5, 0, 5, "held, same note"},
        {0x90, 99, 0, 0, "held, same instrument: the oldest"},
        {0x91, 100, 1, -1, "another instrument: nothing released, so the oldest held of any"},
    };
    for (const Step& s : steps) {
        send(s.status, s.key);
        const int want = s.voice >= 0 ? s.voice : 1;
        EXPECT_EQ(voiceOf(s.instrument, s.key), want) << s.rule;
    }
    send(0x80, 10);
    send(0x91, 101);
    EXPECT_EQ(voiceOf(1, 101), 10) << "a released voice of any instrument before any held one";
    EXPECT_EQ(engine.instrument(0).voiceCount, 62);
    EXPECT_EQ(engine.instrument(1).voiceCount, 2);

    // A long stream of notes on both instruments, released as it goes.
    for (int k = 0; k < 400; ++k) {
        send(0x90 + (k & 1), 60 + k % 60, 1 + k % 127);
        if (k % 3 == 0)
            send(0x80 + (k & 1), 60 + (k + 30) % 60);
    }
    EXPECT_EQ(watch.stop(), 0) << "the audio path allocated";
    int released = 0;
    for (int v = 0; v < VoiceEngine::Voices; ++v)
        released += engine.getNoteTable()->get(v)->state == NS_Released ? 1 : 0;
    EXPECT_EQ(released, 0) << "every release of 64 samples ended within its block";
}

TEST_F(Stealing, ReleasedVoicesEndAndFreeTheirPlaces) {
    send(0x90, 60);
    send(0x90, 61);
    send(0x80, 60);
    EXPECT_EQ(engine.getNoteTable()->getInUse(), 1) << "the release of 64 samples ended within the block";
    EXPECT_EQ(engine.instrument(0).voiceCount, 1);
    send(0x90, 62);
    EXPECT_EQ(voiceOf(0, 62), 0) << "the freed voice is taken first";
}

} // namespace
