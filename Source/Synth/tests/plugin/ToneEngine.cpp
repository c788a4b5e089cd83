/*
 * Implements the tone test instrument's engine. ToneSettings_c defines two parameter layouts in
 * one class: per instrument Gain and Transpose, and for the master, Master and Wave at the same
 * indices. ToneEngine::open creates the sixteen ToneInstrument voices, registers the settings and
 * gallery controls, and maps them into the directory. A note-on makes ToneInstrument::startTone
 * read level, transpose and wave from the engine. render then mixes that voice into its output
 * pair until stopTone clears the key. MIDI controllers and editor writes reach the same settings
 * through controllerToSetting and vendorSpecific.
 */
#include "Source/Synth/tests/plugin/ToneEngine.h"

#include "Source/Synth/CmdCodes.h"
#include "Source/Synth/Note_c.h"
#include "Source/Synth/ParaSet_c.h"
#include "base/OsLib_c.h"

#include <algorithm>
#include <cmath>

// Six names of 12 characters.
const char ToneSettings_c::WaveNames[] = "Sine        Triangle    Saw$Up      Saw$Down    Pulse$NarrowPulse$Wide  ";
// Six fixed-width names take 6 × 12 = 72 characters, plus the terminator, for 73 bytes.
static_assert(sizeof(ToneSettings_c::WaveNames) == ToneSettings_c::WaveCount * ToneSettings_c::WaveNameWidth + 1);

int ToneSettings_c::getChunkId() {
    // The master and the per-instrument settings are stored as separate blocks, each with its own
    // chunk id.
    return master ? CCONST('T', 'M', 'S', 'T') : CCONST('T', 'T', 'O', 'N');
}

void ToneSettings_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    // The master has one set and each other instance has `sets` sets, with three parameters each.
    // The definitions below run only once, because a set that is already defined returns here.
    createParaSet(shared, master ? 1 : sets, 3);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    // Index 0 is the version in both layouts, but indices 1 and 2 differ: Master and Wave for the
    // master, Gain and Transpose otherwise.
    p[pVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    if (master) {
        p[pMaster].createNum("Master", "%", 0.0f, 0, 127, 0, 100);
        p[pWave].createEnu("Wave", "", 0, WaveCount - 1, WaveNameWidth, WaveSine, WaveNames);
    } else {
        p[pGain].createNum("Gain", "%", 0.0f, 0, 127, 0, 100);
        p[pTranspose].createNum("Transpose", "semitones", 0.0f, -24, 24, 0, 0);
    }
    paraSet->spreadPara();
}

void ToneInstrument::startTone(int note, int velocity) {
    auto* engine = static_cast<ToneEngine*>(getSynthPtr());
    key = note;
    phase = 0.25;  // starts at the crest, so the onset sample sounds
    // The pitch goes through the equal-tempered formula with note 69 at 440 Hz. For example, note
    // 69 with transpose 0 at 44100 Hz gives a step of about 0.00998 of a period per sample.
    const int pitch = note + engine->transposeOf(index);
    step = 440.0 * std::pow(2.0, (pitch - 69) / 12.0) / static_cast<double>(getSampleRate());
    // With velocity 127, gain 100 and master 100, this gives 0.5. With velocity 64, gain 50 and
    // master 100, it gives about 0.126.
    gain = 0.5f * static_cast<float>(velocity) / 127.0f * engine->levelOf(index);
    wave = engine->waveOf();
    insActive = true;
}

float ToneInstrument::waveAt(int shape, double p) {
    // The pulses are high for a quarter and for half of the period.
    constexpr double NarrowDuty = 0.25;
    constexpr double WideDuty = 0.5;
    switch (shape) {
    case ToneSettings_c::WaveTriangle:
        // The triangle rises from -1 at p = 0 to 1 at p = 0.5, then falls back. At p = 0.75 it is
        // 0.
        return static_cast<float>(p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p);
    case ToneSettings_c::WaveSawUp:
        return static_cast<float>(2.0 * p - 1.0);
    case ToneSettings_c::WaveSawDown:
        return static_cast<float>(1.0 - 2.0 * p);
    case ToneSettings_c::WavePulseNarrow:
        return p < NarrowDuty ? 1.0f : -1.0f;
    case ToneSettings_c::WavePulseWide:
        return p < WideDuty ? 1.0f : -1.0f;
    default:
        return static_cast<float>(std::sin(2.0 * M_PI * p));
    }
}

void ToneInstrument::processMidiCC(int channel, int controller, int value) {
    // The controller first updates the settings, and then the base class handles it as usual.
    static_cast<ToneEngine*>(getSynthPtr())->controllerToSetting(index, controller, value);
    Instrument_c::processMidiCC(channel, controller, value);
}

void ToneInstrument::stopTone(int note) {
    // A key of -1 silences the voice whatever note it plays, which is how AllNotesOff uses it.
    if (note == key || note < 0) {
        key = -1;
        gain = 0.0f;
    }
}

void ToneInstrument::render(int n) {
    // A stopped voice marks itself inactive here, on its next render, rather than in stopTone.
    if (key < 0) {
        insActive = false;
        return;
    }
    Synth* engine = getSynthPtr();
    float* left = engine->getHostOutput(firstOutput);
    float* right = engine->getHostOutput(firstOutput + 1);
    for (int i = 0; i < n; ++i) {
        const float s = gain * waveAt(wave, phase);
        phase += step;
        // A single subtraction is enough while the step stays below one period per sample.
        if (phase >= 1.0)
            phase -= 1.0;
        // Samples are added to what is already in the host buffers, starting at blockPosition, so
        // several voices sharing a pair mix together. A missing output is skipped.
        if (left)
            left[blockPosition + i] += s;
        if (right)
            right[blockPosition + i] += s;
    }
}

ToneEngine::ToneEngine(audioMasterCallback audioMaster, const Identity_t& identity)
    : Synth(audioMaster, {.instrumentPrograms = Channels,
                          .programs = 128,
                          .directoryCapacity = DirectoryEntries,
                          .idStride = 100,
                          .instruments = Channels,
                          .stereoOutputs = StereoOutputs,
                          .productName = identity.productName,
                          .acceptedIds = identity.acceptedIds,
                          .version = "1.2.3",
                          .prefPrefix = identity.prefPrefix}) {
    setUniqueID(identity.uniqueId);
    setVersion(1230);
}

ToneEngine::~ToneEngine() {
    // The editor is deleted before the engine shuts down.
    deleteEditor();
    closeShutdown();
}

void ToneEngine::open() {
    if (openFlag)
        return;
    Synth::open();
    // Synth::open may leave openFlag false, and then no instruments or entries are set up.
    if (!openFlag)
        return;
    for (int i = 0; i < Channels; ++i) {
        tones[i].create(this, i, 1, false);
        getSynGloIns().setParaVal(i, SynGloIns_c::pInsChIdx, i);
        // Channel 1 plays into the first pair, every other into the second.
        getSynGloIns().setParaVal(i, SynGloIns_c::pOutputSelection, i == 0 ? 0 : 1);
        instruments[i] = &tones[i];
        setInsOutIdx(i);
    }
    // The stored settings: one instance per instrument, and the master.
    int record = -1;
    for (int i = 0; i < Channels; ++i)
        registry.registerModulX(record, i, &settings[i], 0, Channels, ModuleRegistry_c::PerInstrument);
    registry.registerFirstModul(&record, &masterSettings, 0, 1, ModuleRegistry_c::Global);
    registry.registerFirstModul(&record, &controls, 0, 1, ModuleRegistry_c::Global);
    // One program per instrument: "Program" is the instrument's number.
    tweakParameter(0, Channels);
    EPASTable_c& t = getEPASTable();
    // Gain and Transpose point at settings[0] with their parameter index. levelOf and transposeOf
    // likewise read every instrument's value from settings[0], indexed by the instrument.
    t.getEntry(EntryGain)->set(EntryGain, "Gain", true, -1, 0, &settings[0], ToneSettings_c::pGain, false);
    t.getEntry(EntryTranspose)->set(EntryTranspose, "Transpose", true, -1, 0, &settings[0],
                                    ToneSettings_c::pTranspose, false);
    t.getEntry(EntryMaster)->set(EntryMaster, "Master", true, 1000, 0, &masterSettings, ToneSettings_c::pMaster,
                                 false);
    t.getEntry(EntryCCMode)->set(EntryCCMode, "MIDI CC Mode", false, 1000, 0, &getSynGlo(), SynGlo_c::pCCMode,
                                 false);
    t.getEntry(EntryECSMode)->set(EntryECSMode, "ECS Mode", false, 1000, 0, &getECS(), ECS2_c::pMode, false);
    t.getEntry(EntryWave)->set(EntryWave, "Wave", true, 1000, 0, &masterSettings, ToneSettings_c::pWave, false);
    // Gallery parameter 0 gets no entry. Each other parameter is mapped through entryOf into the
    // gallery's range of the directory.
    for (int p = 1; p < ToneControls_c::ParaCount; ++p) {
        const int entry = ToneControls_c::entryOf(p);
        t.getEntry(entry)->set(entry, ToneControls_c::nameOf(p), true, 1000, 0, &controls, p, false);
    }
    // The engine counts as open only once the base reports itself initialised, so a later open()
    // can retry.
    openFlag = getFlagInitialized();
}

VstIntPtr ToneEngine::vendorSpecific(VstInt32 a, VstIntPtr b, void* pointer, float value) {
    if (a != EditorWriteTag)
        return Synth::vendorSpecific(a, b, pointer, value);
    // Only the engine's own entries 0 to EntryCount-1 and the gallery's range are written, and
    // they return 1. Any other entry writes nothing and returns 0.
    const bool own = b >= 0 && b < EntryCount;
    const bool gallery = b >= ToneControls_c::FirstEntry && b < ToneControls_c::EntryEnd;
    if (!own && !gallery)
        return 0;
    setParameterIntern(static_cast<int>(b), value);
    return 1;
}

bool ToneEngine::processGUICmd(int command, int instrument, int value, void* data) {
    if (command == EditorCmd::TriggerNote && data != nullptr) {
        // The gallery's trigger pad lights while its note is held.
        GuiBusy_c busy(this);
        // A velocity of 0 counts as the note's release and turns the lamp off. This branch does
        // not return, so the command still continues to the checks below and to
        // Synth::processGUICmd.
        const bool on = static_cast<const Note_c*>(data)->velocity > 0;
        controls.setParaVal(0, ToneControls_c::pLamp, on ? 1 : 0);
        updateEditor(ToneControls_c::entryOf(ToneControls_c::pLamp), false);
    }
    if (command == ToneControls_c::ClearTapsCommand) {
        // The question waits for the user; the taps change only on "Yes".
        if (OsLib_c::askUser(ToneControls_c::ClearTapsTitle, ToneControls_c::ClearTapsQuestion)) {
            GuiBusy_c busy(this);
            controls.setParaVal(0, ToneControls_c::pTaps, 0);
            updateEditor(ToneControls_c::entryOf(ToneControls_c::pTaps), false);
        }
        return true;
    }
    if (command != ToneControls_c::TapCommand)
        return Synth::processGUICmd(command, instrument, value, data);
    GuiBusy_c busy(this);
    const int taps = controls.getParaVal(0, ToneControls_c::pTaps);
    // The tap count wraps: at TapsLimit or above, the next tap sets it to 0.
    controls.setParaVal(0, ToneControls_c::pTaps, taps >= ToneControls_c::TapsLimit ? 0 : taps + 1);
    updateEditor(ToneControls_c::entryOf(ToneControls_c::pTaps), false);
    return true;
}

void ToneEngine::initECS() {
    // The factory assignment in slot 0 binds controller FactoryController to the Gain entry of
    // instrument 0, in normal slot mode.
    CCAss_c gain;
    gain.number = FactoryController;
    gain.editId = EntryGain;
    gain.instrument = 0;
    gain.mode = ECS2_c::SlotModeNormal;
    getECS().setFactory(0, gain);
}

int ToneEngine::noteOn(int instrument, NoteC_c note, NoteC_c) {
    if (instrument >= 0 && instrument < Channels)
        tones[instrument].startTone(note.key, note.velocity);
    // The instrument number is returned even when it is out of range and no tone was started.
    return instrument;
}

void ToneEngine::noteOff(int instrument, NoteC_c note) {
    if (instrument >= 0 && instrument < Channels)
        tones[instrument].stopTone(note.key);
}

void ToneEngine::AllNotesOff(int instrument) {
    if (instrument >= 0 && instrument < Channels)
        tones[instrument].stopTone(-1);
}

float ToneEngine::levelOf(int instrument) {
    const float gainPercent = static_cast<float>(settings[0].getParaVal(instrument, ToneSettings_c::pGain));
    const float masterPercent = static_cast<float>(masterSettings.getParaVal(0, ToneSettings_c::pMaster));
    // The level is two percentages multiplied together. For example, gain 50 and master 80 give
    // 0.5 × 0.8 = 0.4.
    return gainPercent * 0.01f * masterPercent * 0.01f;
}

int ToneEngine::waveOf() { return masterSettings.getParaVal(0, ToneSettings_c::pWave); }

int ToneEngine::transposeOf(int instrument) {
    return settings[0].getParaVal(instrument, ToneSettings_c::pTranspose);
}

void ToneEngine::controllerToSetting(int instrument, int controller, int value) {
    if (instrument < 0 || instrument >= Channels)
        return;
    switch (controller) {
    case 20:
        settings[0].getParaSet()->setParaVal(instrument, ToneSettings_c::pGain, value);
        break;
    case 21:
        // Controller value 64 means no transpose. For example, 100 gives 36, which is clamped to
        // 24, and 0 gives -64, which is clamped to -24.
        settings[0].getParaSet()->setParaVal(instrument, ToneSettings_c::pTranspose, std::clamp(value - 64, -24, 24));
        break;
    case 22:
        // The master level is global, so it is stored in set 0 whichever instrument received the
        // controller.
        masterSettings.getParaSet()->setParaVal(0, ToneSettings_c::pMaster, value);
        break;
    default:
        break;
    }
}
