/*
 * Implements the sine voice and the engine that builds it. The framework calls prepProc when a
 * voice starts a note, which sets phase, pitch step and gain. NoteOff and quickFadeOut start a
 * linear fade by setting fadeLeft. render adds samples into the instrument's output pair until the
 * fade runs out. open runs once, after the base open succeeds, and sets up the instruments before
 * the voices.
 */
#include "Source/Synth/tests/plugin/VoiceEngine.h"

#include <cmath>

void SineTone::prepProc(int ins, NoteC_c note, bool reused, bool second) {
    SynthTone_c::prepProc(ins, note, reused, second);
    phase = 0.25;  // starts at the crest, so the onset sample sounds
    // Equal-tempered step in cycles per sample: key 57 gives 440 × 2^-1 = 220 Hz, so the step is
    // 220 / 44100 ≈ 0.00499 at 44.1 kHz.
    step = 440.0 * std::pow(2.0, (note.key - 69) / 12.0) / static_cast<double>(getSampleRate());
    gain = 0.5f * static_cast<float>(note.velocity) / 127.0f * fadeVolume;
    fadeLeft = -1;
}

void SineTone::NoteOff(int, Note_c) {
    // A note-off during a fade that is already running leaves that fade as it is.
    if (fadeLeft < 0) {
        fadeLength = ReleaseFrames;
        fadeLeft = ReleaseFrames;
    }
}

void SineTone::quickFadeOut() {
    // Only ever shortens the fade: one with QuickFadeFrames or fewer left keeps its remaining
    // length.
    if (fadeLeft < 0 || fadeLeft > QuickFadeFrames) {
        fadeLength = QuickFadeFrames;
        fadeLeft = QuickFadeFrames;
    }
}

bool SineTone::render(int frames) {
    if (instrument == nullptr || synth == nullptr)
        return true;
    float* left = synth->getHostOutput(instrument->getFirstOutput());
    float* right = synth->getHostOutput(instrument->getFirstOutput() + 1);
    const int at = instrument->getBlockPosition();
    for (int i = 0; i < frames; ++i) {
        if (fadeLeft == 0)
            return true;
        float g = gain;
        if (fadeLeft > 0)
            g *= static_cast<float>(fadeLeft--) / static_cast<float>(fadeLength);
        const float s = g * static_cast<float>(std::sin(2.0 * M_PI * phase));
        phase += step;
        if (phase >= 1.0)
            phase -= 1.0;
        if (left)
            left[at + i] += s;
        if (right)
            right[at + i] += s;
    }
    return fadeLeft == 0;
}

VoiceEngine::VoiceEngine(audioMasterCallback audioMaster)
    : Synth(audioMaster, {.instrumentPrograms = Instruments,
                          .programs = 128,
                          .directoryCapacity = 16,
                          .idStride = 100,
                          .instruments = Instruments,
                          .voices = Voices,
                          .stereoOutputs = 2,
                          .productName = "QDV Voice Test",
                          .acceptedIds = "QDvt ",
                          .version = "1.0.0",
                          .prefPrefix = "QDVVoiceTest"}) {
    setUniqueID(CCONST('Q', 'D', 'v', 't'));
    setVersion(1000);
}

VoiceEngine::~VoiceEngine() { closeShutdown(); }

void VoiceEngine::open() {
    // Makes a repeated open a no-op.
    if (openFlag)
        return;
    Synth::open();
    // The base open may fail; nothing is created then.
    if (!openFlag)
        return;
    for (int i = 0; i < Instruments; ++i) {
        ins[i].create(this, i, Voices, false);
        getSynGloIns().setParaVal(i, SynGloIns_c::pOutputSelection, i);
        // Key zones 0..64 and 60..127 overlap on 60..64.
        getSynGloIns().setParaVal(i, SynGloIns_c::pNoteLo, i == 0 ? 0 : 60);
        getSynGloIns().setParaVal(i, SynGloIns_c::pNoteHi, i == 0 ? 64 : 127);
        instruments[i] = &ins[i];
        setInsOutIdx(i);
    }
    for (int v = 0; v < Voices; ++v) {
        tones[v].create(this, &getSynGloIns(), v, nullptr, nullptr, 0, 0);
        voices[v] = &tones[v];
    }
    openFlag = getFlagInitialized();
}
