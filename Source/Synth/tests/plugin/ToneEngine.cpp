#include "Source/Synth/tests/plugin/ToneEngine.h"

#include <cmath>

void ToneInstrument::startTone(int note, int velocity) {
    key = note;
    phase = 0.25;  // starts at the crest, so the onset sample sounds
    step = 440.0 * std::pow(2.0, (note - 69) / 12.0) / static_cast<double>(getSampleRate());
    gain = 0.5f * static_cast<float>(velocity) / 127.0f;
    insActive = true;
}

void ToneInstrument::stopTone(int note) {
    if (note == key || note < 0) {
        key = -1;
        gain = 0.0f;
    }
}

void ToneInstrument::render(int n) {
    if (key < 0) {
        insActive = false;
        return;
    }
    Synth* engine = getSynthPtr();
    float* left = engine->getHostOutput(firstOutput);
    float* right = engine->getHostOutput(firstOutput + 1);
    for (int i = 0; i < n; ++i) {
        const float s = gain * static_cast<float>(std::sin(2.0 * M_PI * phase));
        phase += step;
        if (phase >= 1.0)
            phase -= 1.0;
        if (left)
            left[blockPosition + i] += s;
        if (right)
            right[blockPosition + i] += s;
    }
}

ToneEngine::ToneEngine(audioMasterCallback audioMaster)
    : Synth(audioMaster, Channels, 0, 128, 16, 0, 100, Channels, 0, 0, StereoOutputs, 0, 0, "QDV Synth Test",
            "QDst QDsu ", "1.2.3", "QDVSynthTest", false, true) {
    setUniqueID(CCONST('Q', 'D', 's', 't'));
    setVersion(1230);
}

ToneEngine::~ToneEngine() { closeShutdown(); }

void ToneEngine::open() {
    if (openFlag)
        return;
    Synth::open();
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
    openFlag = getFlagInitialized();
}

int ToneEngine::noteOn(int instrument, NoteC_c note, NoteC_c) {
    if (instrument >= 0 && instrument < Channels)
        tones[instrument].startTone(note.key, note.velocity);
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
