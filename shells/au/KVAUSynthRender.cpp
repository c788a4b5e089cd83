// The Audio Unit bridge on the render side: the MIDI ring, the render with
// its catch-up of skipped host time, and the host services the engine asks
// for while it renders (time, MIDI output) or as it starts (abilities,
// names, connections, automation), and the notice of a changed state.
#include "shells/au/KVAUSynth.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// What a MIDI ring slot says of its record's size.
constexpr VstInt32 MidiEventByteSize = 24;
// VST frame-rate codes by SMPTE type (24, 25, 30 drop, 30, 29.97, 29.97 drop).
constexpr VstInt32 SmpteFrameRates[] = {0, 1, 5, 3, 2, 4};
constexpr UInt32 SmpteTypes = sizeof SmpteFrameRates / sizeof SmpteFrameRates[0];
// The bits of the time record's request that ask for the transport state.
constexpr VstInt32 TransportBits = kVstTransportChanged | kVstTransportPlaying | kVstTransportCycleActive;
constexpr VstInt32 MusicalTimeBits = kVstBarsValid | kVstTimeSigValid | kVstClockValid;
// MIDI messages whose fourth byte is set go out as four bytes.
constexpr UInt16 ShortMessage = 3, LongMessage = 4;
constexpr UInt32 MidiOutput = 0;

// The host's answers as the record's integers, an answer out of range as 0.
VstInt32 wholeNumber(double value) {
    if (!std::isfinite(value) || value < static_cast<double>(INT_MIN) || value > static_cast<double>(INT_MAX))
        return 0;
    return static_cast<VstInt32>(value);
}

// The VST can-do answers of the host (1 yes, 0 do not know), in order.
struct CanDo_t {
    const char* text;
    VstInt32 answer;
};
constexpr CanDo_t CanDoTable[] = {
    {"sendVstEvents", 1},
    {"sendVstMidiEvent", 1},
    {"sendVstTimeInfo", 1},
    {"receiveVstEvents", 0},
    {"receiveVstMidiEvent", 1},
    {"receiveVstTimeInfo", 0},
    {"reportConnectionChanges", 0},
    {"acceptIOChanges", 0},
    {"sizeWindow", 0},
    {"asyncProcessing", 0},
    {"offline", 0},
    {"supplyIdle", 0},
    {"supportShell", 0},
    {"canDoSendVstMidiEventFlagIsRealtime", 1},
};

} // namespace

// ---------------------------------------------------------------------------
// MIDI intake

OSStatus KVAUSynth::HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 offsetFrames) {
    const uint32_t write = midiWriteIndex.load(std::memory_order_relaxed);
    const uint32_t next = (write + 1) & midiIndexMask;
    // Full: the message is lost, and nothing else changes.
    if (next == midiReadIndex.load(std::memory_order_acquire))
        return noErr;
    VstMidiEvent& slot = midiRing[write];
    slot = VstMidiEvent{};
    slot.type = kVstMidiType;
    slot.byteSize = MidiEventByteSize;
    slot.deltaFrames = static_cast<VstInt32>(std::min<UInt32>(offsetFrames, INT_MAX));
    slot.midiData[0] = static_cast<char>(status | channel);
    slot.midiData[1] = static_cast<char>(data1);
    slot.midiData[2] = static_cast<char>(data2);
    midiWriteIndex.store(next, std::memory_order_release);
    return noErr;
}

void KVAUSynth::RenderRefused(const AudioTimeStamp& timeStamp, UInt32) {
    cycleRefused = true;
    refusedStamp = timeStamp;
    refusedUpTo = midiWriteIndex.load(std::memory_order_acquire);
}

void KVAUSynth::ProcessMIDIEvents() {
    const uint32_t write = midiWriteIndex.load(std::memory_order_acquire);
    uint32_t read = midiReadIndex.load(std::memory_order_relaxed);
    auto* list = reinterpret_cast<VstEvents*>(midiList);
    VstEvent** entries = vstEventEntries(list);
    VstInt32 count = 0;
    // The messages of refused cycles: their note-ons go, the rest is taken
    // at the block's start. The slots are the reader's until it moves on.
    uint32_t late = lateMessages;
    lateMessages = 0;
    while (read != write && count < static_cast<VstInt32>(midiIndexMask)) {
        VstMidiEvent& event = midiRing[read];
        read = (read + 1) & midiIndexMask;
        if (late > 0) {
            --late;
            const bool noteOn = (event.midiData[0] & 0xF0) == 0x90 && event.midiData[2] != 0;
            if (noteOn)
                continue;
            event.deltaFrames = 0;
        }
        entries[count++] = reinterpret_cast<VstEvent*>(&event);
    }
    if (count == 0) {
        midiReadIndex.store(read, std::memory_order_release);
        return;
    }
    list->numEvents = count;
    list->reserved = 0;
    processEvents(list);
    // The slots are free again only now that the engine has its copies.
    midiReadIndex.store(read, std::memory_order_release);
}

// ---------------------------------------------------------------------------
// Render

void KVAUSynth::catchUp(double sampleTime) {
    const double next = nextSampleTime.load(std::memory_order_relaxed);
    if (next == 0.0 || !(sampleTime > next) || scratch == nullptr)
        return;
    const double gap = std::floor(sampleTime - next);
    // A jump of more than a second is the host moving its position, not
    // time the unit missed.
    if (!(gap >= 1.0) || gap > kvau::LongestCatchUpSeconds * static_cast<double>(getSampleRate()))
        return;
    catchingUp = true;
    float* runs[4];
    for (int r = 0; r < 4; ++r)
        runs[r] = scratch.get() + static_cast<size_t>(r) * scratchFrames;
    for (int c = 0; c < kvau::EngineChannels; ++c)
        outputPointers[c] = (c & 1) ? runs[0] : runs[1];
    inputPointers[0] = runs[2];
    inputPointers[1] = runs[3];
    audioInputs = 0;
    // What the engine renders here is thrown away; its voices, players and
    // clock move on by the gap.
    auto left = static_cast<UInt32>(gap);
    while (left > 0) {
        const UInt32 piece = std::min(left, scratchFrames);
        std::memset(runs[0], 0, sizeof(float) * piece);
        std::memset(runs[1], 0, sizeof(float) * piece);
        process(inputPointers.get(), outputPointers.get(), static_cast<VstInt32>(piece));
        left -= piece;
    }
    catchingUp = false;
}

OSStatus KVAUSynth::Render(AudioUnitRenderActionFlags&, const AudioTimeStamp& timeStamp, UInt32 frames) {
    const bool sampleTimeValid = (timeStamp.mFlags & kAudioTimeStampSampleTimeValid) != 0;
    if (!hostQuirks.hostTransportSamplePos && sampleTimeValid)
        catchUp(timeStamp.mSampleTime);
    // Without a sample time the next render's place is not known.
    nextSampleTime.store(sampleTimeValid ? timeStamp.mSampleTime + frames : 0.0, std::memory_order_relaxed);
    lastTimeStamp = timeStamp;

    // After a refused cycle (not this one, pulled again on another bus) the
    // messages queued up to its refusal are late.
    if (cycleRefused) {
        cycleRefused = false;
        if (!SameCycle(timeStamp, refusedStamp))
            lateMessages = (refusedUpTo - midiReadIndex.load(std::memory_order_relaxed)) & midiIndexMask;
    }
    ProcessMIDIEvents();

    AUScope& outputs = Outputs();
    const UInt32 elements = outputs.GetNumberOfElements();
    const UInt32 reachable = std::min<UInt32>(numOutputChannels, kvau::EngineChannels);
    UInt32 channel = 0;
    for (UInt32 e = 0; e < elements; ++e) {
        AUIOElement* element = outputs.GetIOElement(e);
        if (element == nullptr)
            throw OSStatus(kAudioUnitErr_InvalidElement);
        AudioBufferList& list = element->PrepareBuffer(frames);
        for (UInt32 b = 0; b < list.mNumberBuffers; ++b, ++channel) {
            std::memset(list.mBuffers[b].mData, 0, list.mBuffers[b].mDataByteSize);
            if (channel < reachable)
                outputPointers[channel] = static_cast<float*>(list.mBuffers[b].mData);
        }
    }
    // The engine adds into every channel it has: those no bus reaches add
    // into the spare run.
    const UInt32 reached = std::min(channel, reachable);
    if (reached < static_cast<UInt32>(kvau::EngineChannels)) {
        std::memset(scrap.get(), 0, sizeof(float) * frames);
        for (UInt32 c = reached; c < static_cast<UInt32>(kvau::EngineChannels); ++c)
            outputPointers[c] = scrap.get();
    }

    audioInputs = 0;
    inputPointers[0] = inputPointers[1] = nullptr;
    process(inputPointers.get(), outputPointers.get(), static_cast<VstInt32>(frames));
    return noErr;
}

// ---------------------------------------------------------------------------
// Host services

bool KVAUSynth::isInputConnected(VstInt32 index) {
    return index >= 0 && static_cast<UInt32>(index) < numInputChannels;
}

bool KVAUSynth::isOutputConnected(VstInt32 index) {
    return index >= 0 && static_cast<UInt32>(index) < numOutputChannels;
}

VstTimeInfo* KVAUSynth::getTimeInfo(VstInt32 filter) {
    if ((lastTimeStamp.mFlags & kAudioTimeStampSampleTimeValid) == 0 || catchingUp)
        return nullptr;
    VstTimeInfo& t = auTimeInfo;
    t = VstTimeInfo{};
    const double rate = getSampleRate();
    t.sampleRate = rate;

    bool positionFromHost = false;
    if (hostQuirks.hostUseTransportState && GetHostCallbackInfo().transportStateProc != nullptr) {
        Float64 sample = 0.0;
        const OSStatus status = CallHostTransportState(nullptr, nullptr, &sample, nullptr, nullptr, nullptr);
        if (hostQuirks.hostTransportSamplePos && status == noErr) {
            t.samplePos = sample;
            positionFromHost = true;
        }
    }
    if ((filter & kVstSmpteValid) && (lastTimeStamp.mFlags & kAudioTimeStampSMPTETimeValid) &&
        lastTimeStamp.mSMPTETime.mType < SmpteTypes) {
        t.smpteFrameRate = SmpteFrameRates[lastTimeStamp.mSMPTETime.mType];
        t.smpteOffset = static_cast<VstInt32>(lastTimeStamp.mSMPTETime.mCounter);
        t.flags |= kVstSmpteValid;
    }
    if ((filter & kVstNanosValid) && (lastTimeStamp.mFlags & kAudioTimeStampHostTimeValid)) {
        t.nanoSeconds = static_cast<double>(lastTimeStamp.mHostTime);
        t.flags |= kVstNanosValid;
    }
    if (!positionFromHost || (filter & (kVstPpqPosValid | kVstTempoValid))) {
        Float64 beat = 0.0, tempo = 0.0;
        if (CallHostBeatAndTempo(&beat, &tempo) == noErr) {
            t.ppqPos = beat;
            t.tempo = tempo;
            t.flags |= kVstPpqPosValid;
            if (tempo > 0.0) {
                t.flags |= kVstTempoValid;
                if (!positionFromHost && beat >= 0.0)
                    t.samplePos = beat * rate * 60.0 / tempo;
            }
        }
    }
    if (filter & MusicalTimeBits) {
        UInt32 toNextBeat = 0, denominator = 0;
        Float32 numerator = 0.0f;
        Float64 downBeat = 0.0;
        if (CallHostMusicalTimeLocation(&toNextBeat, &numerator, &denominator, &downBeat) == noErr) {
            t.samplesToNextClock = static_cast<VstInt32>(std::min<UInt32>(toNextBeat, INT_MAX));
            t.timeSigNumerator = wholeNumber(numerator);
            t.timeSigDenominator = static_cast<VstInt32>(std::min<UInt32>(denominator, INT_MAX));
            t.barStartPos = downBeat;
            t.flags |= MusicalTimeBits;
        }
    }
    if ((filter & TransportBits) && hostQuirks.hostUseTransportState) {
        Boolean playing = 0, changed = 0, cycling = 0;
        Float64 sample = 0.0, cycleStart = 0.0, cycleEnd = 0.0;
        if (CallHostTransportState(&playing, &changed, &sample, &cycling, &cycleStart, &cycleEnd) == noErr) {
            if (playing)
                t.flags |= kVstTransportPlaying;
            if (changed)
                t.flags |= kVstTransportChanged;
            if (cycling) {
                t.flags |= kVstTransportCycleActive;
                t.cycleStartPos = cycleStart;
                t.cycleEndPos = cycleEnd;
            }
        }
    }
    return &t;
}

bool KVAUSynth::sendVstEventsToHost(VstEvents* events) {
    AUMIDIOutputCallbackStruct now;
    if (midiOutputCallback.tryLoad(now))
        renderMidiOutput = now;
    if (renderMidiOutput.midiOutputCallback == nullptr || events == nullptr || events->numEvents <= 0)
        return false;
    bool taken = false;
    VstEvent* const* entries = vstEventEntries(events);
    for (VstInt32 i = 0; i < events->numEvents; ++i) {
        const VstEvent* event = entries[i];
        if (event == nullptr || event->type != kVstMidiType)
            continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
        MIDIPacketList list;
        std::memset(&list, 0, sizeof list);
        list.numPackets = 1;
        MIDIPacket& packet = list.packet[0];
        packet.timeStamp = static_cast<UInt64>(std::max<VstInt32>(midi->deltaFrames, 0));
        packet.length = midi->midiData[3] != 0 ? LongMessage : ShortMessage;
        std::memcpy(packet.data, midi->midiData, sizeof midi->midiData);
        taken = renderMidiOutput.midiOutputCallback(renderMidiOutput.userData, &lastTimeStamp, MidiOutput, &list) ==
                noErr;
    }
    return taken;
}

VstInt32 KVAUSynth::canHostDo(char* text) {
    if (text == nullptr)
        return 0;
    for (const CanDo_t& row : CanDoTable)
        if (std::strcmp(text, row.text) == 0)
            return row.answer;
    return 0;
}

bool KVAUSynth::getHostVendorString(char* text) {
    if (text == nullptr)
        return false;
    std::strcpy(text, kvau::HostVendor);
    return true;
}

bool KVAUSynth::getHostProductString(char* text) {
    if (text == nullptr)
        return false;
    std::memcpy(text, hostName, sizeof hostName);
    text[sizeof hostName - 1] = 0;
    return true;
}

VstInt32 KVAUSynth::getHostVendorVersion() { return kvau::HostVendorVersion; }

void KVAUSynth::setParameterAutomated(VstInt32 index, float value) { Vandrel_c::setParameterAutomated(index, value); }

bool KVAUSynth::beginEdit(VstInt32) { return false; }

bool KVAUSynth::endEdit(VstInt32) { return false; }

void KVAUSynth::tellHostStateChanged() { PropertyChanged(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0); }
