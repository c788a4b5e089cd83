#pragma once
// Test doubles for the note tests: an engine on the framework's own note
// handling with plain instruments and recording voices, and an editor that
// records the keys it is shown.

#include "Source/Synth/Instrument_c.h"
#include "Source/Synth/PolyNoteTable_c.h"
#include "Source/Synth/Synth.h"
#include "Source/Synth/SynthTone_c.h"
#include "Source/Synth/tests/HostEvents.h"
#include "Source/Synth/tests/SynthTestSupport.h"

#include <memory>
#include <vector>

namespace notetest {

// One recorded voice event.
struct ToneEvent {
    enum Kind { Start, Release, Fade } kind;
    int voice;
    int instrument;
    int key;
    int velocity;
    int channel;
    float fade;     // fade volume at the start
    int position;   // the instrument's block position
    bool reused;
};

// A voice that records its starts, releases and fades into a shared log.
// It sounds until released or faded and then for `tail` more frames, and
// steps its modulation every 8 frames like a real voice.
class RecordingTone : public SynthTone_c {
public:
    RecordingTone() : SynthTone_c(false) {}
    using SynthTone_c::prepProc;

    void prepProc(int ins, NoteC_c n, bool reused, bool second) override {
        SynthTone_c::prepProc(ins, n, reused, second);
        ending = false;
        left = tail;
        if (log)
            log->push_back({ToneEvent::Start, voiceIndex, ins, n.key, n.velocity, n.channel, fadeVolume,
                            instrument ? instrument->getBlockPosition() : -1, reused});
    }
    void NoteOff(int set, Note_c n) override {
        ending = true;
        if (log)
            log->push_back({ToneEvent::Release, voiceIndex, set, n.key, n.velocity, -1, fadeVolume,
                            instrument ? instrument->getBlockPosition() : -1, false});
    }
    void quickFadeOut() override {
        ending = true;
        if (log)
            log->push_back({ToneEvent::Fade, voiceIndex, instrumentIndex, toneNote.key, toneNote.velocity,
                            toneNote.channel, fadeVolume, instrument ? instrument->getBlockPosition() : -1, false});
    }
    bool render(int frames) override {
        for (int f = 0; f < frames; f += 8)
            modulate();
        renderedFrames += frames;
        if (!ending)
            return false;
        left -= frames;
        return left <= 0;
    }

    std::vector<ToneEvent>* log = nullptr;
    int tail = 0;
    bool ending = false;
    int left = 0;
    long renderedFrames = 0;
};

// Records the keys the engine shows.
class KeyEditor : public synthtest::RecordingEditor {
public:
    void noteOn(bool, NoteC_c note) override { keys.push_back({note.key, note.velocity, note.channel}); }
    void allNotesOff() override { ++allOff; }
    struct Key {
        int key, velocity, channel;
    };
    std::vector<Key> keys;
    int allOff = 0;
};

struct NoteCounts {
    int instruments = 4;
    int voices = 8;
    int maxVoices = 8;  // per instrument
    bool drum = false;
};

// An engine playing through the framework's note handling.
class NoteEngine : public Synth {
public:
    explicit NoteEngine(const NoteCounts& c = NoteCounts())
        : Synth(&synthtest::FakeHost::callback, {.instrumentPrograms = c.instruments,
                                                 .programs = 128,
                                                 .directoryCapacity = 20,
                                                 .visibleEntries = 10,
                                                 .idStride = 100,
                                                 .instruments = c.instruments,
                                                 .voices = c.voices,
                                                 .stereoOutputs = 8,
                                                 .productName = "QDV",
                                                 .version = "1.0",
                                                 .prefPrefix = "QDVTest"}),
          counts(c) {
        activityBase = 1000;
        activityStride = 2;
    }
    ~NoteEngine() override { closeShutdown(); }

    void open() override {
        if (openFlag)
            return;
        Synth::open();
        if (!openFlag)
            return;
        synthtest::fillSlots(own, instruments, instrumentCount, [this](int i) {
            auto ins = std::make_unique<Instrument_c>(2);
            ins->create(this, i, counts.maxVoices, counts.drum);
            return ins;
        });
        synthtest::fillSlots(tones, voices, voiceCount, [this](int v) {
            auto tone = std::make_unique<RecordingTone>();
            tone->create(this, &getSynGloIns(), v, nullptr, nullptr, 0, 0);
            tone->log = &log;
            return tone;
        });
        openFlag = getFlagInitialized();
    }

    // Opens, sets the rate and makes the engine ready to render.
    void start() {
        setSampleRate(44100.0f);
        setBlockSize(512);
        resume();
        synthtest::Block block(16, 64);
        processReplacing(nullptr, block.outs(), 64);
    }
    void render(int frames) {
        synthtest::Block block(16, frames);
        processReplacing(nullptr, block.outs(), frames);
    }

    Instrument_c* ins(int i) { return own[i].get(); }
    RecordingTone* tone(int v) { return tones[v].get(); }
    void setPara(int i, int parameter, int value) { getSynGloIns().getParaSet()->setParaVal(i, parameter, value); }
    int para(int i, int parameter) { return getSynGloIns().getParaSet()->getParaVal(i, parameter); }
    std::vector<ToneEvent> take(ToneEvent::Kind kind) {
        std::vector<ToneEvent> out;
        for (const ToneEvent& e : log)
            if (e.kind == kind)
                out.push_back(e);
        return out;
    }

    std::vector<ToneEvent> log;
    bool groupMuted = false;
    bool InsIsGrpMuted(int) override { return groupMuted; }

private:
    NoteCounts counts;
    std::unique_ptr<Instrument_c> own[16];
    std::unique_ptr<RecordingTone> tones[64];
};

// Parameter indexes of the per-instrument global part used in the tests.
enum : int { kChoke = 7, kNoteLo = 19, kNoteHi = 20, kVeloLo = 21, kVeloHi = 22, kBendUp = 12, kBendDown = 25 };

using qdvtest::EventList;
using qdvtest::midiEvent;

} // namespace notetest
