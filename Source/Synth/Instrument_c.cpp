#include "Source/Synth/Instrument_c.h"

#include "Source/Synth/InBuffer2_c.h"
#include "Source/Synth/Synth.h"

#include <algorithm>
#include <cmath>
#include <new>

Instrument_c::Instrument_c(int channels) : outputChannels(std::clamp(channels, 1, MaxChannels)) {
    outputEnd = outputChannels;
    Instrument_c::MidiDataReset();
}

Instrument_c::~Instrument_c() { delete[] sustained; }

void Instrument_c::create(Synth* engine, int insIndex, int voices, bool drum) {
    if (engine == nullptr)
        return;
    delete[] sustained;
    sustained = nullptr;
    maxVoices = std::max(voices, 0);
    voiceLimit = maxVoices;
    synth = engine;
    index = insIndex;
    drumMode = drum;
    sustained = new (std::nothrow) NoteC_c[static_cast<size_t>(2 * maxVoices) + 1];
    MidiDataReset();
}

// ---------------------------------------------------------------------------
// Tempo grid

void Instrument_c::computeSamplesPer16th() {
    if (sampleRate > 1000.0f)
        samplesPer16th = static_cast<double>(sampleRate) * 15.0 * Synth::RecBpm * resolution16th;
}

void Instrument_c::setSampleRate(float rate) {
    Part_c::setSampleRate(rate);
    computeSamplesPer16th();
}

void Instrument_c::notifyBPMChange() {
    Part_c::notifyBPMChange();
    computeSamplesPer16th();
}

void Instrument_c::setResolution16th(double resolution) {
    resolution16th = std::clamp(resolution, 0.0833, 16.01);
    computeSamplesPer16th();
}

void Instrument_c::offerSync(double position) {
    counter16th = std::fmod(position, samplesPer16th) + 2.0;
}

int Instrument_c::checkFor16th(int n) {
    if (counter16th >= samplesPer16th) {
        next16th();
        counter16th -= samplesPer16th;
    }
    if (n + counter16th > samplesPer16th)
        n = std::max(static_cast<int>(std::floor(samplesPer16th - counter16th)) + 1, 1);
    counter16th += n;
    return n;
}

void Instrument_c::renderSyncPhase(int n) {
    for (int k = 0; k < SyncPhases; ++k) {
        syncPhase[k] += syncStep[k] * n;
        while (syncPhase[k] > 1.0)
            syncPhase[k] -= 1.0;
    }
}

void Instrument_c::resume() {
    Part_c::resume();
    MidiDataReset();
}

// ---------------------------------------------------------------------------
// Event queue and block rendering

void Instrument_c::remindEvent(int time, const uint8_t* bytes) {
    if (!receiveMIDI.load() || bytes == nullptr)
        return;
    // Events must lie inside the block: one beyond it would make the block
    // rendering run past the end of the host's buffers.
    const int lastFrame = synth != nullptr ? std::max(synth->getMaxHostBlockSize(), 1) - 1 : 0;
    time = std::clamp(time, 0, lastFrame);

    eventLock.getWritePermission();
    const int count = eventCount.load(std::memory_order_relaxed);
    if (count < MaxEvents) {
        int at = 0;
        while (at < count && events[at].time <= time)
            ++at;
        for (int i = count; i > at; --i)
            events[i] = events[i - 1];
        events[at].time = time;
        events[at].bytes[0] = bytes[0];
        events[at].bytes[1] = bytes[1];
        events[at].bytes[2] = bytes[2];
        eventCount.store(count + 1, std::memory_order_relaxed);
    }
    eventLock.releaseWritePermission();
}

void Instrument_c::processAll(int frames) { processCore(frames); }

void Instrument_c::processCore(int frames) {
    if (synth == nullptr || frames < 1)
        return;
    if (!insActive && eventCount.load(std::memory_order_relaxed) == 0)
        return;
    blockPosition = 0;
    if (!eventLock.getImmediateReadPermission())
        return;  // the queue is being emptied: this block stays silent
    const int count = eventCount.load(std::memory_order_relaxed);
    for (int e = 0; e < count; ++e) {
        // A block shorter than the one the event was queued for still
        // executes it, on its last sample.
        const int time = std::min(static_cast<int>(events[e].time), frames - 1);
        while (blockPosition < time)
            renderBSL(checkFor16th(time - blockPosition));
        processMidi(events[e].bytes, true);
    }
    while (blockPosition < frames)
        renderBSL(checkFor16th(frames - blockPosition));
    resetBuf(frames);
    eventCount.store(0, std::memory_order_relaxed);
    eventLock.releaseReadPermission();
}

void Instrument_c::renderBSL(int m) { renderBSLC(m); }

void Instrument_c::renderBSLC(int m) {
    if (!renderLock.getImmediateReadPermission()) {
        incBuf(m);
        blockPosition += m;
        return;
    }
    const bool paraTaken = paraLock.getImmediateReadPermission();
    while (m > Synth::MaxBlockSize) {
        renderAll(Synth::MaxBlockSize);
        blockPosition += Synth::MaxBlockSize;
        incBuf(Synth::MaxBlockSize);
        m -= Synth::MaxBlockSize;
    }
    renderAll(m);
    incBuf(m);
    blockPosition += m;
    if (paraTaken)
        paraLock.releaseReadPermission();
    renderLock.releaseReadPermission();
}

void Instrument_c::incBuf(int m) {
    for (int k = 0; InBuffer2_c* b = getInBuf(k); ++k)
        b->incOffs(m);
    for (int k = 0; InBuffer2_c* b = getOutBuf(k); ++k)
        b->incOffs(m);
}

void Instrument_c::resetBuf(int) {
    for (int k = 0; InBuffer2_c* b = getInBuf(k); ++k)
        b->resetOffs();
    for (int k = 0; InBuffer2_c* b = getOutBuf(k); ++k)
        b->resetOffs();
}

void Instrument_c::renderAll(int n) {
    if (!insActive) {
        renderSyncPhase(n);
        return;
    }
    prepareMIDICCValues(n);
    // The voices of this instrument are rendered here once the voice table
    // exists (completed with voice allocation).
    render(n);
    syncMIDICCValues();
    renderSyncPhase(n);
}

void Instrument_c::render(int) { insActive = voiceCount > 0; }

// ---------------------------------------------------------------------------
// MIDI

void Instrument_c::processMidi(const uint8_t* bytes, bool filtered) {
    if (synth == nullptr || bytes == nullptr || !receiveMIDI.load())
        return;
    const int status = bytes[0];
    const int channel = status & 15;
    const int type = status & 0xF0;
    const int d1 = bytes[1] & 127;
    const int d2 = bytes[2] & 127;
    const bool acceptPrograms = synth->getSynGloIns().getParaVal(0, SynGloIns_c::pAcceptProgramChange) != 0;

    if (type == 0x80 || (type == 0x90 && d2 == 0)) {
        noteOff(NoteC_c(d1, d2, channel));
    } else if (type == 0x90) {
        if (!filtered || synth->InstrumentWants(index, d1)) {
            noteOn(NoteC_c(d1, d2, channel));
            keyboardPos = static_cast<float>(d1) / 127.0f;
        }
    } else if (type == 0xA0) {
        // Polyphonic pressure reaches the voice holding the note once the
        // voice table exists (completed with voice allocation).
    } else if (type == 0xC0) {
        if (acceptPrograms)
            synth->holdCmdtoGUI('M', index, d1 & 127);
    } else if (type == 0xD0) {
        if (receiveAftertouch)
            setMIDIGlobalAftertouch(static_cast<float>(d1) / 127.0f);
    } else if (type == 0xE0) {
        if (receivePitchWheel) {
            const int v = d2 * 128 + d1;
            if (v < 8192)
                pitchBendTarget = static_cast<float>(v) / 8192.0f - 1.0f;
            else if (v == 8192)
                pitchBendTarget = 0.0f;
            else
                pitchBendTarget = static_cast<float>((v - 8192) * 0.00012208521548);
            pitchBend = pitchBendTarget;
        }
    } else if (type == 0xF0) {
        synth->processMidiFx(bytes);
    } else if (type == 0xB0) {
        if (d1 == 0) {
            // bank select MSB: ignored
        } else if (d1 == 32) {
            if (acceptPrograms)
                synth->holdCmdtoGUI('N', index, d2 & 127);
        } else if (d1 >= 123) {
            AllNotesOff(channel);
        } else {
            if (index == 0)
                synth->processMidiCC(bytes);
            processMidiCC(channel, d1, d2);
        }
    }
    if (type != 0xB0)
        paraSelectComplete = true;
}

void Instrument_c::processMidiCC(int channel, int controller, int value) {
    // Completed with instrument controllers; the switches are kept here so
    // the pedal state is right from the start.
    if (controller == 1 && receiveModWheel)
        modWheel = static_cast<float>(value) / 127.0f;
    else if (controller == 64 && receiveSustain && channel >= 0 && channel < 16)
        sustainPedal[channel] = value >= 64;
}

void Instrument_c::noteOn(NoteC_c note) { noteOnCore(note, note); }

void Instrument_c::noteOff(NoteC_c note) {
    // Held notes under the sustain pedal are completed with instrument
    // controllers.
    noteOffCore(note);
}

static int foldKey(int k) {
    while (k > 120)
        k -= 12;
    while (k < 0)
        k += 12;
    return k;
}

void Instrument_c::noteOnCore(NoteC_c note, NoteC_c received) {
    if (synth == nullptr)
        return;
    if (!insActive) {
        pitchBend = pitchBendTarget;
        insActive = true;
    }
    const NoteC_c played(foldKey(note.key + noteOffset), note.velocity, note.channel);
    if (drumMode)
        synth->DrumNoteOn(index, played, received);
    else
        synth->noteOn(index, played, received);
    alternateSign = -alternateSign;
    monoLegato = false;
}

void Instrument_c::noteOffCore(NoteC_c note) {
    if (synth == nullptr)
        return;
    synth->noteOff(index, NoteC_c(foldKey(note.key + noteOffset), note.velocity, note.channel));
}

void Instrument_c::AllNotesOff(int channel) {
    if (synth != nullptr)
        synth->AllNotesOff(index);
    if (channel > 15) {
        for (bool& p : sustainPedal)
            p = false;
    } else if (channel >= 0) {
        sustainPedal[channel] = false;
    }
}

void Instrument_c::MidiReset() {
    AllNotesOff(16);
    MidiDataReset();
}

void Instrument_c::MidiCCReset() {
    // Completed with instrument controllers.
    aftertouch = 0.0f;
    pitchBend = pitchBendTarget = 0.0f;
    modWheel = 0.0f;
    expression = 0.0f;
}

void Instrument_c::MidiDataReset() {
    eventCount.store(0, std::memory_order_relaxed);
    MidiCCReset();
    breath = foot = volume = pan = 0.0f;
    for (float& g : generalPurpose)
        g = 0.0f;
    for (int c = 0; c < 16; ++c) {
        firstActive[c] = false;
        lastTriggered[c] = -1;
        sustainPedal[c] = false;
    }
    keyboardPos = 60.0f / 127.0f;
    monoLegato = false;
    sustainedCount = 0;
}

void Instrument_c::ReceiveMIDI(bool on) {
    if (receiveMIDI.load() && !on) {
        eventLock.getWritePermission();
        eventCount.store(0, std::memory_order_relaxed);
        receiveMIDI.store(false);
        eventLock.releaseWritePermission();
        if (synth != nullptr)
            synth->hardNoteOff(index);
    }
    receiveMIDI.store(on);
}

void Instrument_c::setVoiceLimit(int n) {
    voiceLimit = std::clamp(n, 0, maxVoices);
    monoMode = voiceLimit == 1;
}

bool Instrument_c::getFirstActive(int channel) { return firstActive[std::clamp(channel, 0, 15)]; }
int Instrument_c::getLastTriggered(int channel) { return lastTriggered[std::clamp(channel, 0, 15)]; }
void Instrument_c::setFirstActive(int channel, bool on) { firstActive[std::clamp(channel, 0, 15)] = on; }
void Instrument_c::setLastTriggered(int channel, int note) { lastTriggered[std::clamp(channel, 0, 15)] = note; }

void Instrument_c::setOutIdx(int first) {
    firstOutput = first;
    outputEnd = first + outputChannels;
}
