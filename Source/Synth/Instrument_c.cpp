#include "Source/Synth/Instrument_c.h"

#include "Source/Synth/CmdCodes.h"
#include "Source/Synth/InBuffer2_c.h"
#include "Source/Synth/PolyNoteTable_c.h"
#include "Source/Synth/Synth.h"
#include "Source/Synth/Tone_c.h"
#include "base/LargeBlock.h"
#include "base/OsLib_c.h"

#include <algorithm>
#include <iterator>
#include <cstring>
#include <cmath>
#include <new>

Instrument_c::Instrument_c(int channels) : outputChannels(std::clamp(channels, 1, MaxChannels)) {
    outputEnd = outputChannels;
    Instrument_c::MidiDataReset();
}

Instrument_c::~Instrument_c() { freeSustained(); }

// The list of pedal-held note-offs is written only while the pedal holds
// notes: fresh pages of its own, resident only once a note is held.
void Instrument_c::freeSustained() {
    Kel::freeUntouchedBlock(sustained, sustainedCapacity * sizeof(HeldOff_t));
    sustained = nullptr;
    sustainedCapacity = 0;
}

void Instrument_c::create(Synth* engine, int insIndex, int voices, bool drum) {
    if (engine == nullptr)
        return;
    freeSustained();
    maxVoices = std::max(voices, 0);
    voiceLimit = maxVoices;
    synth = engine;
    index = insIndex;
    drumMode = drum;
    // The audio thread's tries of these pass through the engine's gate.
    renderLock.setGate(&engine->getRenderGate());
    paraLock.setGate(&engine->getRenderGate());
    eventLock.setGate(&engine->getRenderGate());
    const size_t capacity = static_cast<size_t>(2 * maxVoices) + 1;
    sustained = static_cast<HeldOff_t*>(Kel::allocateUntouchedBlock(capacity * sizeof(HeldOff_t)));
    sustainedCapacity = sustained != nullptr ? capacity : 0;
    MidiDataReset();
    // A new instrument starts active: the engine visits it until it rests.
    wakeInEngine();
}

void Instrument_c::wakeInEngine() {
    if (synth != nullptr)
        synth->wakeInstrument(index);
}

void InstrumentActivity_c::wake() { owner->wakeInEngine(); }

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

void Instrument_c::setSyncStepUp(int k, double step) {
    if (k >= 0 && k < SyncPhases)
        syncStep[k] = step;
}

void Instrument_c::setSyncPhase(int k, double phase) {
    if (k >= 0 && k < SyncPhases)
        syncPhase[k] = phase > 0.0 ? std::min(phase, 1.0) : 0.0;  // NaN to 0
}

void Instrument_c::resume() {
    for (double& p : syncPhase)
        p = 0.0;
    Part_c::resume();
    MidiDataReset();
}

bool Instrument_c::getPosInBar(int* barLength, int* position, int* numerator, int* denominator) {
    if (synth == nullptr)
        return false;
    int pos = 0;
    const bool playing = synth->getPosInBar(barLength, &pos, numerator, denominator);
    if (position != nullptr)
        *position = pos + blockPosition;
    return playing;
}

bool Instrument_c::Sync() { return getPosInBar(nullptr, nullptr, nullptr, nullptr); }

// ---------------------------------------------------------------------------
// Event queue and block rendering

void Instrument_c::remindEvent(int time, const uint8_t* bytes) {
    if (bytes == nullptr)
        return;
    const Event_t event = MidiEvent_t::at(time, bytes);
    MidiBatch_t batch;
    batch.events = &event;
    batch.count = 1;
    remindEvents(batch, nullptr);
}

void Instrument_c::remindEvents(const MidiBatch_t& batch, const bool* take) {
    if (queueEvents(batch, take))
        wakeInEngine();
}

bool Instrument_c::queueEvents(const MidiBatch_t& batch, const bool* take) {
    if (!receiveMIDI.load() || batch.events == nullptr || batch.count < 1)
        return false;
    // Queued on the audio thread, which never waits: while the user-interface
    // side holds the queue it is emptying it (MIDI switched off), and the
    // events are dropped as they would be a moment later.
    if (!eventLock.getImmediateReadPermission())
        return false;
    const int queued = eventCount.load(std::memory_order_relaxed);
    if (take == nullptr && batch.inTimeOrder != nullptr && synth != nullptr && queued + batch.count <= MaxEvents &&
        (queued == 0 || events[queued - 1].time <= batch.inTimeOrder[0].time)) {
        // A whole batch that fits, none of it earlier than the queued
        // events: one by one, each would go after the queued ones and after
        // the batch's events of earlier or equal times.
        std::memcpy(static_cast<void*>(events + queued), batch.inTimeOrder,
                    sizeof(Event_t) * static_cast<size_t>(batch.count));
        queuedNoteOnKeys.addAll(batch.noteOnKeys);
        queuedOther = queuedOther || !batch.onlyNoteOns;
        eventCount.store(queued + batch.count, std::memory_order_relaxed);
        eventLock.releaseReadPermission();
        return true;
    }
    bool offered = false;
    for (int k = 0; k < batch.count; ++k) {
        if (take != nullptr && !take[k])
            continue;
        offered = true;
        const int count = eventCount.load(std::memory_order_relaxed);
        if (count >= MaxEvents)
            continue;  // a full queue drops the event
        // A time past the block is kept: the block may be longer than the
        // host announced, and one past the block runs on its last sample.
        const int time = std::max(static_cast<int>(batch.events[k].time), 0);
        const uint8_t* bytes = batch.events[k].bytes;
        // After the events at or before this time: hosts send events in time
        // order, so the place is found from the end in one step.
        int at = count;
        while (at > 0 && events[at - 1].time > time)
            --at;
        for (int i = count; i > at; --i)
            events[i] = events[i - 1];
        events[at].time = time;
        events[at].bytes[0] = bytes[0];
        events[at].bytes[1] = bytes[1];
        events[at].bytes[2] = bytes[2];
        if (isMidiNoteOn(bytes))
            queuedNoteOnKeys.add(bytes[1] & 127);
        else
            queuedOther = true;
        eventCount.store(count + 1, std::memory_order_relaxed);
    }
    eventLock.releaseReadPermission();
    return offered;
}

void Instrument_c::processAll(int frames) { processCore(frames); }

bool Instrument_c::syncRunning() const {
    for (double step : syncStep)
        if (step != 0.0)
            return true;
    return false;
}

bool Instrument_c::hasEventsDue(int frames) const {
    if (eventCount.load(std::memory_order_relaxed) == 0)
        return false;
    return synth == nullptr || synth->getBlockPiece().after <= 0 || events[0].time < frames;
}

void Instrument_c::keepEvents(int first, int frames) {
    const bool laterPieces = synth != nullptr && synth->getBlockPiece().after > 0;
    const int count = eventCount.load(std::memory_order_relaxed);
    queuedNoteOnKeys.clear();
    queuedOther = false;
    int kept = 0;
    for (int e = std::max(first, 0); e < count; ++e) {
        Event_t event = events[e];
        event.time = laterPieces ? std::max(event.time - frames, 0) : 0;
        if (isMidiNoteOn(event.bytes))
            queuedNoteOnKeys.add(event.bytes[1] & 127);
        else
            queuedOther = true;
        events[kept++] = event;
    }
    eventCount.store(kept, std::memory_order_relaxed);
}

void Instrument_c::processBlock(int frames) {
    if (aheadFrames > 0) {
        finishBlockAhead(frames);
        return;
    }
    if (synth == nullptr || frames < 1 || !insActive || hasEventsDue(frames) || syncRunning() ||
        !rendersNothing()) {
        processAll(frames);
        return;
    }
    // What processCore would do for this block, less the rendering that
    // does nothing: the stretches cut at the sixteenth boundaries, whose
    // sync phases stand still with every step at 0. Events of later pieces
    // move on to the next (a queue being emptied is left to that).
    blockPosition = 0;
    while (blockPosition < frames)
        blockPosition += checkFor16th(frames - blockPosition);
    if (eventCount.load(std::memory_order_relaxed) != 0 && eventLock.tryAudioRead()) {
        keepEvents(0, frames);
        eventLock.releaseAudioRead();
    }
}

namespace {

// Whether the instrument may play the key, as the engine answers for a
// queue's note-on keys.
bool mayPlayKey(Synth& synth, int instrument, int key) {
    KeySet_t keys;
    keys.add(key);
    return synth.InstrumentMayWant(instrument, keys);
}

// mayPlayKey with the answers kept: a key in `asked` is answered from
// `playable`.
bool mayPlayKeyOnce(Synth& synth, int instrument, int key, KeySet_t& asked, KeySet_t& playable) {
    if (!asked.has(key)) {
        asked.add(key);
        if (mayPlayKey(synth, instrument, key))
            playable.add(key);
    }
    return playable.has(key);
}

} // namespace

void Instrument_c::processCore(int frames) {
    if (synth == nullptr || frames < 1)
        return;
    // An instrument at rest renders nothing and moves no clock; one whose
    // events are all for later pieces of the host's block rests in this one
    // as it would in a block of its own, its events moved on.
    if (!insActive && !hasEventsDue(frames)) {
        if (eventCount.load(std::memory_order_relaxed) != 0 && eventLock.tryAudioRead()) {
            keepEvents(0, frames);
            eventLock.releaseAudioRead();
        }
        return;
    }
    blockPosition = 0;
    if (!eventLock.tryAudioRead())
        return;  // the queue is being emptied: this block stays silent
    const int count = eventCount.load(std::memory_order_relaxed);
    // The events this block runs: those before its end, or, where no piece
    // of the host's block follows, every one (one past the block on its
    // last sample). The rest wait for their piece.
    int due = count;
    if (synth->getBlockPiece().after > 0)
        while (due > 0 && events[due - 1].time >= frames)
            --due;
    // Note-ons of keys this instrument never plays, asked once for the whole
    // queue rather than note by note: executed, each would only end a
    // half-given parameter number selection. Every instrument on a channel
    // is offered every note of it, and most of them play none.
    bool noteOnsForOthers = count > 0 && !synth->InstrumentMayWant(index, queuedNoteOnKeys);
    // An instrument at rest offered nothing but such notes: its sub-blocks
    // would only move the sixteenth counter, which processBlock's quiet walk
    // moves the same way, and the notes only end the selection. Its
    // buffers do not move either: they are not walked.
    if (noteOnsForOthers && !insActive && !syncRunning() && !queuedOther) {
        if (receiveMIDI.load() && due > 0)
            paraSelectComplete = true;
        while (blockPosition < frames)
            blockPosition += checkFor16th(frames - blockPosition);
        movedCount = -1;
        keepEvents(due, frames);
        eventLock.releaseAudioRead();
        return;
    }
    takeMovedBuffers();
    // Messages start and change voices from the parameters a write of the
    // user-interface side changes: while one is under way the queue waits
    // for the next block (or piece of the host's block), whose start the
    // messages due in this one then take, and only the voices sounding
    // already render (each stretch tries the lock itself).
    if (count > 0 && !paraLock.tryAudioRead()) {
        while (blockPosition < frames)
            renderBSL(checkFor16th(frames - blockPosition));
        resetBuf(frames);
        movedCount = -1;
        keepEvents(0, frames);
        eventLock.releaseAudioRead();
        return;
    }
    // The keys asked about one by one, and those the instrument may play:
    // each key is asked once until a message other than a note comes (the
    // queue holds the same few keys many times).
    KeySet_t askedKeys, playableKeys;
    for (int e = 0; e < due; ++e) {
        // A block shorter than the one the event was queued for still
        // executes it, on its last sample.
        const int time = std::min(static_cast<int>(events[e].time), frames - 1);
        while (blockPosition < time)
            renderBSL(checkFor16th(time - blockPosition));
        // A note-on of a key the instrument never plays (the whole queue's
        // keys asked at once, or this key alone) does only that ending.
        const uint8_t* bytes = events[e].bytes;
        if (isMidiNoteOn(bytes) && (noteOnsForOthers || !mayPlayKeyOnce(*synth, index, bytes[1] & 127, askedKeys,
                                                                         playableKeys))) {
            if (receiveMIDI.load())
                paraSelectComplete = true;
            continue;
        }
        processMidi(events[e].bytes, true);
        // Any message but a note may have changed where the stages send,
        // and which keys the instrument plays.
        const int type = events[e].bytes[0] & 0xF0;
        if (type != 0x80 && type != 0x90) {
            takeMovedBuffers();
            noteOnsForOthers = !synth->InstrumentMayWant(index, queuedNoteOnKeys);
            askedKeys.clear();
            playableKeys.clear();
        }
    }
    while (blockPosition < frames)
        renderBSL(checkFor16th(frames - blockPosition));
    if (count > 0)
        paraLock.releaseAudioRead();
    resetBuf(frames);
    movedCount = -1;
    keepEvents(due, frames);
    eventLock.releaseAudioRead();
}

void Instrument_c::renderBSL(int m) { renderBSLC(m); }

void Instrument_c::renderBSLC(int m) {
    // The sub-blocks of an inactive instrument only move its sync phases,
    // which stand still while every step is 0: nothing to render, so no
    // lock to try (a held render lock would leave the same result).
    if (!insActive && !syncRunning()) {
        incBuf(m);
        blockPosition += m;
        return;
    }
    // The voices read what a parameter write changes (coefficients of the
    // running modules): while the user-interface side writes one, the
    // stretch is skipped as it is while a program loads, never waited for.
    if (!renderLock.tryAudioRead()) {
        incBuf(m);
        blockPosition += m;
        return;
    }
    if (!paraLock.tryAudioRead()) {
        renderLock.releaseAudioRead();
        incBuf(m);
        blockPosition += m;
        return;
    }
    while (m > Synth::MaxBlockSize) {
        renderAll(Synth::MaxBlockSize);
        blockPosition += Synth::MaxBlockSize;
        incBuf(Synth::MaxBlockSize);
        m -= Synth::MaxBlockSize;
    }
    renderAll(m);
    incBuf(m);
    blockPosition += m;
    paraLock.releaseAudioRead();
    renderLock.releaseAudioRead();
}

void Instrument_c::takeMovedBuffers() {
    movedCount = 0;
    auto take = [this](InBuffer2_c* b) {
        if (movedCount >= MaxMovedBuffers) {
            movedCount = -1;
            return false;
        }
        movedBuffers[movedCount++] = b;
        return true;
    };
    for (int k = 0; InBuffer2_c* b = getInBuf(k); ++k)
        if (!take(b))
            return;
    for (int k = 0; InBuffer2_c* b = getOutBuf(k); ++k)
        if (!take(b))
            return;
}

void Instrument_c::incBuf(int m) {
    if (movedCount >= 0) {
        for (int k = 0; k < movedCount; ++k)
            movedBuffers[k]->incOffs(m);
        return;
    }
    for (int k = 0; InBuffer2_c* b = getInBuf(k); ++k)
        b->incOffs(m);
    for (int k = 0; InBuffer2_c* b = getOutBuf(k); ++k)
        b->incOffs(m);
}

void Instrument_c::resetBuf(int) {
    if (movedCount >= 0) {
        for (int k = 0; k < movedCount; ++k)
            movedBuffers[k]->resetOffs();
        return;
    }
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
    // Buffers that keep their start are prepared here rather than by the
    // engine's block: once per sub-block (B) and once per voice (A), from
    // the registry's lists of them. A voice buffer that nothing wrote since
    // it was prepared for this length already is what preparing it would
    // make (cleared, at its start, holding nothing): most voices write few
    // of them, so only the written ones are prepared again.
    const ModuleRegistry_c& registry = synth->getRegistry();
    InBuffer2_c* const* perBlock = registry.getKept(false);
    for (int b = 0, count = registry.getKeptCount(false); b < count; ++b)
        perBlock[b]->prepCycle(n);
    renderVoices(n, false);
    render(n);
    syncMIDICCValues();
    renderSyncPhase(n);
}

void Instrument_c::renderVoices(int n, bool defer) {
    const ModuleRegistry_c& registry = synth->getRegistry();
    // Before the first voice a buffer may hold another length or offset;
    // after it, every one is prepared for this sub-block, and only a write
    // (or a host feed, which moves with the block) changes that, as nothing
    // else prepares, moves or resizes these buffers while the voices render.
    InBuffer2_c* const* perVoice = registry.getKept(true);
    const int perVoiceCount = registry.getKeptCount(true);
    bool firstVoice = true;
    auto prepareForVoice = [&] {
        for (int b = 0; b < perVoiceCount; ++b) {
            InBuffer2_c* buffer = perVoice[b];
            const bool unchanged = firstVoice ? buffer->isPreparedFor(n) : buffer->isUnwrittenOwn();
            if (!unchanged)
                buffer->prepCycle(n);
        }
        firstVoice = false;
    };
    PolyNoteTable_c* table = synth->getNoteTable();
    if (table != nullptr) {
        for (int v = table->getFirstActiveNote(index, nullptr); v >= 0; v = table->getNextActiveNote(index, nullptr)) {
            currentVoice = v;
            prepareForVoice();
            startMIDICCValues();
            Tone_c* tone = synth->getVoice(v);
            // A voice slot the engine never filled cannot sound: it ends.
            if (tone == nullptr || tone->render(n)) {
                if (!defer)
                    synth->finishVoice(v);
                else if (aheadEndedCount < MaxAheadEnded)
                    aheadEnded[aheadEndedCount++] = v;
            }
        }
        currentVoice = -2;
    }
}

bool Instrument_c::renderVoicesAhead(int frames) {
    // What processCore and renderBSLC would find and take for this block:
    // an active instrument with no events, a block within one sixteenth
    // and one sub-block, the queue, render and parameter locks free.
    if (synth == nullptr || aheadFrames > 0 || frames < 1 || frames > Synth::MaxBlockSize || !insActive ||
        hasEventsDue(frames) || !(syncRunning() || !rendersNothing()))
        return false;
    if (!(counter16th < samplesPer16th) || static_cast<double>(frames) + counter16th > samplesPer16th)
        return false;
    if (!eventLock.tryAudioRead())
        return false;
    if (hasEventsDue(frames) || !renderLock.tryAudioRead()) {
        eventLock.releaseAudioRead();
        return false;
    }
    // As in renderBSLC, no voice renders while a parameter is being written:
    // the block then goes to the turn, whose stretch is skipped.
    if (!paraLock.tryAudioRead()) {
        renderLock.releaseAudioRead();
        eventLock.releaseAudioRead();
        return false;
    }
    if (!openVoicesAhead(frames)) {
        paraLock.releaseAudioRead();
        renderLock.releaseAudioRead();
        eventLock.releaseAudioRead();
        return false;
    }
    aheadFrames = frames;
    aheadEndedCount = 0;
    blockPosition = 0;
    checkFor16th(frames);
    prepareMIDICCValues(frames);
    renderVoices(frames, true);
    closeVoicesAhead();
    return true;
}

void Instrument_c::finishBlockAhead(int frames) {
    // The rest of processCore's block (renderBSLC's one sub-block and the
    // end of the block), in its order; a host block of another length than
    // the one rendered ahead cannot come, and is taken as the one rendered.
    const int n = aheadFrames;
    (void)frames;
    takeMovedBuffers();
    const ModuleRegistry_c& registry = synth->getRegistry();
    InBuffer2_c* const* perBlock = registry.getKept(false);
    for (int b = 0, count = registry.getKeptCount(false); b < count; ++b)
        perBlock[b]->prepCycle(n);
    for (int k = 0; k < aheadEndedCount; ++k)
        synth->finishVoice(aheadEnded[k]);
    aheadEndedCount = 0;
    render(n);
    syncMIDICCValues();
    renderSyncPhase(n);
    incBuf(n);
    blockPosition += n;
    paraLock.releaseAudioRead();
    renderLock.releaseAudioRead();
    aheadFrames = 0;
    resetBuf(n);
    movedCount = -1;
    keepEvents(0, n);
    eventLock.releaseAudioRead();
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
    // Read only by program and bank messages.
    auto acceptPrograms = [this] { return synth->getSynGloIns().getParaVal(0, SynGloIns_c::pAcceptProgramChange) != 0; };

    if (type == 0x80 || (type == 0x90 && d2 == 0)) {
        noteOff(NoteC_c(d1, d2, channel));
    } else if (type == 0x90) {
        const NoteC_c note(d1, d2, channel);
        if (!filtered || synth->InstrumentWants(index, note)) {
            noteOn(note);
            keyboardPos = static_cast<float>(d1) / 127.0f;
        }
    } else if (type == 0xA0) {
        if (receiveAftertouch) {
            PolyNoteTable_c* table = synth->getNoteTable();
            const int v = table != nullptr ? table->findPolyNoteEntry(index, d1, channel) : -1;
            if (Tone_c* tone = v >= 0 ? synth->getVoice(v) : nullptr)
                tone->setPolyAftertouch(static_cast<float>(d2) / 127.0f);
        }
    } else if (type == 0xC0) {
        if (acceptPrograms())
            synth->holdCmdtoGUI(ToEditor::MidiProgram, index, d1 & 127);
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
                pitchBendTarget = static_cast<float>((v - 8192) / 8191.0);  // +1 at 16383
        }
    } else if (type == 0xF0) {
        synth->processMidiFx(bytes);
    } else if (type == 0xB0) {
        // A controller may set parameters (parameter numbers, data entry).
        synth->zonesMayHaveChanged();
        if (d1 == 0) {
            // bank select MSB: ignored
        } else if (d1 == 32) {
            if (acceptPrograms())
                synth->holdCmdtoGUI(ToEditor::MidiBank, index, d2 & 127);
        } else if (d1 >= 123) {
            AllNotesOff(channel);
        } else {
            if (index == 0)
                synth->processMidiCC(bytes);
            processMidiCC(channel, d1, d2);
        }
    }
    // Any other message ends a half-given parameter number selection.
    if (type != 0xB0)
        paraSelectComplete = true;
}

// ---------------------------------------------------------------------------
// Controllers

void Instrument_c::processMidiCC(int channel, int controller, int value) {
    value = std::clamp(value, 0, 127);
    const float x = static_cast<float>(value) / 127.0f;
    const float b = 2.0f * x - 1.0f;
    switch (controller) {
    case 1:
        if (receiveModWheel) {
            modWheelTarget = x;
            if (synth != nullptr)
                synth->holdCmdtoGUI(EditorCmd::ModWheel, channel, value, 0, 0, HD_RemoveDouble);
        }
        break;
    case 2:
        breathTarget = x;
        break;
    case 4:
        footTarget = x;
        break;
    case 6:
        // Data entry: registered parameter 0 is the pitch-bend range.
        if (paraSelectComplete && paraNumber == 0 && synth != nullptr) {
            synth->getSynGloIns().setParaVal(0, SynGloIns_c::pBendUp, value);
            synth->getSynGloIns().setParaVal(0, SynGloIns_c::pBendDown, -1);  // "link"
        }
        break;
    case 7:
        volume = x - 1.0f;
        break;
    case 10:
        pan = value == 64 ? 0.0f : b;
        break;
    case 11:
        expressionTarget = x;
        break;
    case 16:
    case 17:
    case 18:
    case 19:
        generalPurpose[controller - 16] = b;
        break;
    case 64:
        if (receiveSustain)
            handleSustainPedal(channel, value > 31);
        break;
    case 100:
    case 101: {
        const int part = controller == 101 ? value * 128 : value;
        if (paraSelectComplete) {
            paraNumber = part;
            paraSelectComplete = false;
        } else {
            paraNumber += part;
            paraSelectComplete = true;
        }
        break;
    }
    case 121:
        MidiCCReset();
        break;
    default:
        break;
    }
}

void Instrument_c::MidiCCReset() {
    modWheel = modWheelTarget = 0.0f;
    pitchBend = pitchBendTarget = 0.0f;
    aftertouch = aftertouchTarget = 0.0f;
    expression = expressionTarget = 1.0f;
}

void Instrument_c::setMIDIGlobalAftertouch(float pressure) {
    aftertouchTarget = pressure;
    if (index < 0 || !receiveAftertouch || synth == nullptr)
        return;
    aftertouch = pressure;
    PolyNoteTable_c* table = synth->getNoteTable();
    if (table == nullptr)
        return;
    for (int v = 0; v < table->getEntryCount(); ++v) {
        int note = -1;
        if (table->isActive(v, index, &note))
            if (Tone_c* tone = synth->getVoice(v))
                tone->setMonoAftertouch(pressure);
    }
}

void Instrument_c::prepareMIDICCValues(int n) {
    const float a = std::clamp(static_cast<float>(samplePeriod) * 1400.0f, 0.0025f, 0.25f);
    ccStepCount = std::clamp((n + 63) / 64, 1, CCSteps);
    ccStepIndex = 0;
    const float inputs[CCInputs] = {a,          pitchBendTarget, modWheelTarget, breathTarget, footTarget,
                                    expressionTarget, pitchBend,  modWheel,       breath,       foot,
                                    expression};
    // The steps follow from these inputs alone: made from the same ones
    // before (the controllers at rest), at least as many are there already.
    if (ccStepCount <= ccStepsMade && std::memcmp(inputs, ccInputs, sizeof inputs) == 0)
        return;
    for (int c = 0; c < CCSmoothed; ++c) {
        const float target = inputs[1 + c];
        float v = inputs[1 + CCSmoothed + c];
        for (int i = 0; i < ccStepCount; ++i) {
            v = target * a + v * (1.0f - a);
            if (std::fabs(v) < 1e-5f)
                v = 0.0f;
            ccStep[c][i] = v;
        }
    }
    std::memcpy(ccInputs, inputs, sizeof inputs);
    ccStepsMade = ccStepCount;
}

void Instrument_c::startMIDICCValues() {
    // The voice before left the values where its steps took them.
    settleMIDICCValues();
    ccStepIndex = 0;
}

void Instrument_c::updateMIDICCValues() {
    const int i = std::min(ccStepIndex, std::max(ccStepCount - 1, 0));
    pitchBend = ccStep[0][i];
    modWheel = ccStep[1][i];
    breath = ccStep[2][i];
    foot = ccStep[3][i];
    expression = ccStep[4][i];
    ++ccStepIndex;
}

void Instrument_c::syncMIDICCValues() {
    // The last step's values, whatever steps were left.
    ccStepsLeft = 0;
    if (ccStepCount < 1)
        return;
    ccStepIndex = ccStepCount - 1;
    updateMIDICCValues();
}

void Instrument_c::setFlagReceiveMW(bool on) {
    receiveModWheel = on;
    if (!on)
        modWheelTarget = 0.0f;
}

void Instrument_c::setFlagReceiveAT(bool on) {
    receiveAftertouch = on;
    aftertouch = on ? aftertouchTarget : 0.0f;
}

void Instrument_c::setFlagReceiveSP(bool on) {
    receiveSustain = on;
    if (!on)
        for (int c = 0; c < 16; ++c)
            if (sustainPedal[c])
                handleSustainPedal(c, false);
}

// ---------------------------------------------------------------------------
// Sustain pedal

void Instrument_c::handleSustainPedal(int channel, bool down) {
    channel = std::clamp(channel, 0, 15);
    if (!down && sustainPedal[channel]) {
        sustainPedal[channel] = false;  // released notes now go straight through
        unsustainNotes(channel);
    }
    sustainPedal[channel] = down;
}

bool Instrument_c::sustainNote(NoteC_c note) {
    if (sustained == nullptr || sustainedCount >= 2 * maxVoices)
        return false;
    sustained[sustainedCount++] = HeldOff_t{note.key, note.velocity, note.channel};
    return true;
}

void Instrument_c::unsustainNotes(int channel) {
    int kept = 0;
    for (int i = 0; i < sustainedCount; ++i) {
        const HeldOff_t held = sustained[i];
        if (held.channel == channel) {
            NoteC_c note;
            note.key = held.key;
            note.velocity = held.velocity;
            note.channel = held.channel;
            noteOffCore(note);
        } else {
            sustained[kept++] = held;
        }
    }
    sustainedCount = kept;
}

// ---------------------------------------------------------------------------
// Notes

void Instrument_c::noteOn(NoteC_c note) {
    Sync();
    noteOnCore(note, note);
}

void Instrument_c::noteOff(NoteC_c note) {
    const int c = std::clamp(note.channel, 0, 15);
    if (sustainPedal[c] && sustainNote(note))
        return;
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
        // No glide from values that went stale while the instrument slept.
        pitchBend = pitchBendTarget;
        modWheel = modWheelTarget;
        breath = breathTarget;
        foot = footTarget;
        expression = expressionTarget;
        insActive = true;
    }
    const NoteC_c played(foldKey(note.key + noteOffset), note.velocity, note.channel);
    if (drumMode) {
        synth->DrumNoteOn(index, played, received);
    } else {
        if (monoMode) {
            monoHeld[played.key] = ++monoCounter << MonoOrderShift |
                                   static_cast<uint64_t>(played.velocity & 0xff) << 8 |
                                   static_cast<uint64_t>(played.channel & 0xff);
        }
        synth->noteOn(index, played, received);
    }
    alternateSign = -alternateSign;
    monoLegato = false;
}

void Instrument_c::noteOffCore(NoteC_c note) {
    if (synth == nullptr)
        return;
    const NoteC_c played(foldKey(note.key + noteOffset), note.velocity, note.channel);
    if (monoMode)
        handleMonoNoteOff(played);
    else
        synth->noteOff(index, played);
}

void Instrument_c::noteVanishes(int voice, int) {
    PolyNoteTable_c* table = synth != nullptr ? synth->getNoteTable() : nullptr;
    int owner = -1;
    int note = -1;
    monoLegato = table != nullptr && table->isOn(voice, &owner, &note);
}

// ---------------------------------------------------------------------------
// Mono mode

void Instrument_c::handleMonoNoteOff(NoteC_c note) {
    if (synth == nullptr)
        return;
    const int released = std::clamp(note.key, 0, 127);
    int newest = -1;
    for (int k = 0; k < 128; ++k)
        if (k != released && monoOrder(monoHeld[k]) != 0 &&
            (newest < 0 || monoOrder(monoHeld[k]) > monoOrder(monoHeld[newest])))
            newest = k;
    if (newest >= 0 && monoOrder(monoHeld[released]) >= monoOrder(monoHeld[newest])) {
        const NoteC_c back(newest, static_cast<int>(monoHeld[newest] >> 8 & 0xff),
                           static_cast<int>(monoHeld[newest] & 0xff));
        synth->noteOn(index, back, NoteC_c(newest, back.velocity, back.channel));
    }
    synth->noteOff(index, note);
    clearMonoNoteOff(note);
}

void Instrument_c::clearMonoNoteOff(NoteC_c note) {
    const int k = std::clamp(note.key, 0, 127);
    monoHeld[k] = 0;
}

void Instrument_c::clearMono() {
    // Every key released at once (a reset of every instrument goes through
    // here, so not a key at a time).
    std::fill(std::begin(monoHeld), std::end(monoHeld), uint64_t{0});
}

int Instrument_c::getLegatoVelocity(NoteC_c note) {
    for (int k = 0; k < 128; ++k)
        if (monoOrder(monoHeld[k]) != 0)
            return static_cast<int>(monoHeld[k] >> 8 & 0xff);
    return note.velocity;
}

// ---------------------------------------------------------------------------
// Resets

void Instrument_c::AllNotesOff(int channel) {
    if (synth != nullptr)
        synth->AllNotesOff(index);
    // The pedal of the channel (of every channel above 15) comes up.
    if (channel > 15) {
        for (bool& p : sustainPedal)
            p = false;
    } else if (channel >= 0) {
        sustainPedal[channel] = false;
    }
    // Every note of the instrument is off now, whatever its channel, so no
    // pedal holds one any more: forgetting them all keeps a later pedal
    // release from ending notes played after this point.
    sustainedCount = 0;
}

void Instrument_c::MidiReset() {
    AllNotesOff(16);
    MidiDataReset();
}

void Instrument_c::MidiDataReset() {
    eventCount.store(0, std::memory_order_relaxed);
    MidiCCReset();
    breath = breathTarget = 0.0f;
    foot = footTarget = 0.0f;
    volume = pan = 0.0f;
    for (float& g : generalPurpose)
        g = 0.0f;
    for (int c = 0; c < 16; ++c) {
        firstActive[c] = false;
        lastTriggered[c] = -1;
        sustainPedal[c] = false;
    }
    keyboardPos = 60.0f / 127.0f;
    monoLegato = false;
    clearMono();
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
    clearMono();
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
