#pragma once
// A small instrument on the framework's own note handling: two instruments
// with overlapping key zones (0..64 and 60..127) sharing a pool of 64
// voices. A voice plays a sine at its note's pitch with the gain
// 0.5 x velocity / 127 x its fade volume into its instrument's output pair,
// from the sample at which its note starts; after its note-off it fades
// out linearly over ReleaseFrames samples and then ends (QuickFadeFrames
// after a quick fade).

#include "Source/Synth/Instrument_c.h"
#include "Source/Synth/Synth.h"
#include "Source/Synth/SynthTone_c.h"

class VoiceEngine;

class SineTone : public SynthTone_c {
public:
    static constexpr int ReleaseFrames = 64;
    static constexpr int QuickFadeFrames = 32;

    SineTone() : SynthTone_c(false) {}
    using SynthTone_c::prepProc;
    void prepProc(int instrument, NoteC_c note, bool reused, bool second) override;
    void NoteOff(int set, Note_c note) override;
    void quickFadeOut() override;
    bool render(int frames) override;

private:
    double phase = 0.0;
    double step = 0.0;
    float gain = 0.0f;
    int fadeLeft = -1;  // samples of the fade still to play; -1 while held
    int fadeLength = 1;
};

class VoiceEngine : public Synth {
public:
    static constexpr int Instruments = 2;
    static constexpr int Voices = 64;

    explicit VoiceEngine(audioMasterCallback audioMaster);
    ~VoiceEngine() override;
    void open() override;

    SineTone& tone(int v) { return tones[v]; }
    Instrument_c& instrument(int i) { return ins[i]; }

private:
    Instrument_c ins[Instruments] = {Instrument_c(2), Instrument_c(2)};
    SineTone tones[Voices];
};
