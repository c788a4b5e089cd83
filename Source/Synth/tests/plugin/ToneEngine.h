#pragma once
// A small instrument built on the engine base: 16 instruments, one per MIDI
// channel, each playing one plain sine tone per note (the last note wins)
// into its stereo output pair. It exists to drive the engine end to end
// through the VST 2 surface.

#include "Source/Synth/Instrument_c.h"
#include "Source/Synth/Synth.h"

class ToneEngine;

class ToneInstrument : public Instrument_c {
public:
    ToneInstrument() : Instrument_c(2) {}
    void startTone(int key, int velocity);
    void stopTone(int key);
    void render(int n) override;

private:
    double phase = 0.0;
    double step = 0.0;
    float gain = 0.0f;
    int key = -1;
};

class ToneEngine : public Synth {
public:
    static constexpr int Channels = 16;
    static constexpr int StereoOutputs = 2;

    explicit ToneEngine(audioMasterCallback audioMaster);
    ~ToneEngine() override;

    void open() override;
    int noteOn(int instrument, NoteC_c note, NoteC_c received) override;
    void noteOff(int instrument, NoteC_c note) override;
    void AllNotesOff(int instrument) override;
    using Synth::AllNotesOff;

private:
    ToneInstrument tones[Channels];
};
