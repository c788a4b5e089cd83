#pragma once
// A small instrument built on the engine base: 16 instruments, one per MIDI
// channel, each playing one plain sine tone per note (the last note wins)
// into its stereo output pair. It exists to drive the engine end to end
// through the VST 2 surface.

#include "Source/Synth/Instrument_c.h"
#include "Source/Synth/Part_c.h"
#include "Source/Synth/Synth.h"
#include "Source/Synth/tests/plugin/ToneControls.h"

class ToneEngine;

// Settings stored in the engine's state chunk: per instrument "Gain"
// (percent of the velocity's level) and "Transpose" (semitones), block
// "TTON"; for the whole engine "Master" (percent) and "Wave" (the tones'
// wave, an enumeration whose saw and pulse forms are "$" groups:
// ToneSettings_c::WaveNames), block "TMST". Controllers
// set them: 20 the gain, 21 the transpose (64 = none), 22 the master level.
// The directory (ToneEngine::Entry_t) names them, the controller output
// mode and the controller assignment mode; the factory assignment binds
// controller 30 on channel 1 to the first instrument's gain. The settings
// of the editor's gallery of own controls (ToneControls_c, block "TCTL")
// have entries of their own. The engine announces no parameters to the
// host, so a test writes entries as the editor does through vendorSpecific
// (ToneEngine::EditorWriteTag).
class ToneSettings_c : public Part_c {
public:
    enum : int { pVersion = 0, pGain = 1, pTranspose = 2, pMaster = 1, pWave = 2 };
    // The waves a tone plays, in the order of the "Wave" choices.
    enum Wave_t : int { WaveSine = 0, WaveTriangle, WaveSawUp, WaveSawDown, WavePulseNarrow, WavePulseWide, WaveCount };
    static constexpr int WaveNameWidth = 12;
    static const char WaveNames[];
    explicit ToneSettings_c(bool master = false) : master(master) {}
    int getChunkId() override;
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    using Part_c::getParaSetPtr;

private:
    bool master;
};

class ToneInstrument : public Instrument_c {
public:
    ToneInstrument() : Instrument_c(2) {}
    void startTone(int key, int velocity);
    void stopTone(int key);
    void render(int n) override;
    void processMidiCC(int channel, int controller, int value) override;

    // One sample of the wave at a phase in 0..1 (the editor draws them too).
    static float waveAt(int wave, double phase);

private:
    double phase = 0.0;
    double step = 0.0;
    int wave = ToneSettings_c::WaveSine;
    float gain = 0.0f;
    int key = -1;
};

class ToneEngine : public Synth {
public:
    static constexpr int Channels = 16;
    static constexpr int StereoOutputs = 2;

    // Directory entries, all visible to the host.
    enum Entry_t : int {
        EntryGain = 0, EntryTranspose, EntryMaster, EntryCCMode, EntryECSMode, EntryWave, EntryCount
    };
    // The directory's size: the entries above and the gallery's
    // (ToneControls_c::Entry_t).
    static constexpr int DirectoryEntries = 128;
    static_assert(ToneControls_c::EntryEnd <= DirectoryEntries);
    static constexpr int FactoryController = 30;
    // effVendorSpecific with index EditorWriteTag, value an entry and opt
    // a normalised value writes the entry as an editor control does.
    static constexpr VstInt32 EditorWriteTag = CCONST('E', 'd', 'i', 't');

    // What hosts know a plug-in by: each test plug-in has its own, so a
    // host that holds several keeps them apart.
    struct Identity_t {
        const char* productName;
        VstInt32 uniqueId;
        const char* acceptedIds;  // the ids of the states it takes
        const char* prefPrefix;
    };
    static constexpr Identity_t SynthTestIdentity{"QDV Synth Test", CCONST('Q', 'D', 's', 't'), "QDst QDsu ",
                                                  "QDVSynthTest"};

    explicit ToneEngine(audioMasterCallback audioMaster, const Identity_t& identity = SynthTestIdentity);
    ~ToneEngine() override;

    void open() override;
    void initECS() override;
    VstIntPtr vendorSpecific(VstInt32 a, VstIntPtr b, void* pointer, float value) override;
    // ToneControls_c::TapCommand counts the gallery's "Taps" up.
    bool processGUICmd(int command, int instrument, int value, void* data) override;
    int noteOn(int instrument, NoteC_c note, NoteC_c received) override;
    void noteOff(int instrument, NoteC_c note) override;
    void AllNotesOff(int instrument) override;
    using Synth::AllNotesOff;

    // The stored settings of an instrument, and the controllers that set
    // them (called on the audio thread; a setting is one integer store).
    float levelOf(int instrument);
    int transposeOf(int instrument);
    int waveOf();
    void controllerToSetting(int instrument, int controller, int value);

private:
    ToneInstrument tones[Channels];
    ToneSettings_c settings[Channels];
    ToneSettings_c masterSettings{true};
    ToneControls_c controls;
};
