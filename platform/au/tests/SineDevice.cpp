// The test music device: notes from a MIDI queue, sines into the buses.
#include "platform/au/tests/SineDevice.h"

#include "platform/au/AUBundle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

// Status bytes with the channel bits clear; HandleMidiEvent gets status and channel apart and
// compares the status alone.
constexpr UInt8 kNoteOn = 0x90, kNoteOff = 0x80, kController = 0xB0;
// Controller number for all notes off; it is the only controller that gets queued, others are only
// recorded.
constexpr UInt8 kAllNotesOff = 123;
// Group IDs from StartNote and StopNote are folded into sixteen MIDI channels: group 17 becomes
// channel 1.
constexpr UInt32 kMidiChannels = 16;
constexpr double kTwoPi = 6.283185307179586476925286766559;
// Phase is kept in cycles, not radians, so 0.25 is a quarter period and kTwoPi turns it into an
// angle in Render.
constexpr double kStartPhase = 0.25;

// Statuses appear in the report as plain decimal numbers.
std::string statusText(OSStatus s) { return std::to_string(s); }

} // namespace

SineDevice::SineDevice(ComponentInstance instance) : MusicDeviceBase(instance, 0, kSineOutputs) {
    CreateElements();
    // Every bus starts from bus 0's format and changes only the channel count: buses below
    // kSineStereoOutputs get two channels, the rest one.
    const AudioStreamBasicDescription base = Output(0).GetStreamFormat();
    for (UInt32 e = 0; e < Outputs().GetNumberOfElements(); ++e) {
        AudioStreamBasicDescription f = base;
        f.mChannelsPerFrame = e < kSineStereoOutputs ? 2 : 1;
        Output(e).SetStreamFormat(f);
    }
    // The volume starts at the top of the 0 to 1 range that GetParameterInfo reports.
    Globals()->SetParameter(kSineParam_Volume, 1.0f);
    const AUBundle host = AUBundle::Main();
    // A missing host identifier or version is kept as an empty string, which report prints as
    // (none).
    hostIdentifier = host.Identifier() ? *host.Identifier() : "";
    hostVersion = host.ShortVersion() ? *host.ShortVersion() : "";
}

// Listeners of kSineProperty_Closing are told while the unit still exists.
SineDevice::~SineDevice() { PropertyChanged(kSineProperty_Closing, kAudioUnitScope_Global, 0); }

int SineDevice::HeldNotes() const {
    int held = 0;
    for (const Voice& v : voices)
        held += v.active ? 1 : 0;
    return held;
}

// ---- Life cycle ---------------------------------------------------------------

OSStatus SineDevice::Initialize() {
    const UInt32 buses = Outputs().GetNumberOfElements();
    // With no output buses there is nothing to render into, so initialization fails.
    if (buses == 0)
        return kAudioUnitErr_FailedInitialization;
    // Cached here because apply divides each note's frequency by it to get the per-frame phase
    // step.
    sampleRate = GetSampleRate();
    for (UInt32 e = 0; e < buses; ++e) {
        char name[32];
        // Names count from one, so bus 0 is named 1:Stereo, and each bus from kSineStereoOutputs
        // on says Mono instead of Stereo.
        std::snprintf(name, sizeof name, e < kSineStereoOutputs ? "%u:Stereo" : "%u:Mono", e + 1);
        // The holder drops this function's count on the text at the end of each pass.
        AURef<AUText> text(AUText::Create(name));
        Output(e).SetName(text.get());
    }
    return noErr;
}

void SineDevice::Cleanup() {}

OSStatus SineDevice::Reset(AudioUnitScope scope, AudioUnitElement element) {
    for (Voice& v : voices)
        v.active = false;
    // Moving the read index up to the write index discards every queued event not yet rendered,
    // the same way Render consumes them.
    readIndex.store(writeIndex.load(std::memory_order_acquire), std::memory_order_release);
    return MusicDeviceBase::Reset(scope, element);
}

// ---- MIDI ---------------------------------------------------------------------

bool SineDevice::queue(const QueuedEvent& event) {
    // Indices run free and are reduced modulo kQueueSize only on access; unsigned subtraction
    // still gives the pending count after they wrap, e.g. read 4294967295 and write 3 give 4.
    const UInt32 w = writeIndex.load(std::memory_order_relaxed);
    if (w - readIndex.load(std::memory_order_acquire) >= kQueueSize) {
        // A full queue drops the new event rather than overwrite one Render has not read; the drop
        // is only counted.
        ++seen.midiDropped;
        return false;
    }
    events[w % kQueueSize] = event;
    // The release store makes the slot written above visible before Render's acquire load can see
    // the new index.
    writeIndex.store(w + 1, std::memory_order_release);
    return true;
}

OSStatus SineDevice::HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 offsetFrames) {
    // Every event is recorded for the report, including kinds that are never queued.
    ++seen.midiEvents;
    seen.lastMidi[0] = static_cast<UInt8>(status | channel);
    seen.lastMidi[1] = data1;
    seen.lastMidi[2] = data2;
    seen.lastMidiOffset = offsetFrames;
    // A note on with velocity 0 is handled as a note off; any status other than note on, note off
    // or the all-notes-off controller is recorded but not queued.
    if (status == kNoteOn && data2 > 0)
        queue({kNoteOn, channel, data2, static_cast<Float32>(data1), offsetFrames});
    else if (status == kNoteOn || status == kNoteOff)
        queue({kNoteOff, channel, data2, static_cast<Float32>(data1), offsetFrames});
    else if (status == kController && data1 == kAllNotesOff)
        queue({kController, channel, 0, 0.0f, offsetFrames});
    // Returns noErr even when the queue was full; the loss shows only in seen.midiDropped.
    return noErr;
}

OSStatus SineDevice::StartNote(MusicDeviceInstrumentID, MusicDeviceGroupID group, NoteInstanceID* outNote,
                               UInt32 offsetFrames, const MusicDeviceNoteParams& params) {
    // Pitch may be fractional from 0 to 127 and velocity from 1 to 127; NaN or infinity is caught
    // by the finite checks, since it would slip past the range comparisons.
    if (!std::isfinite(params.mPitch) || params.mPitch < 0.0f || params.mPitch > 127.0f ||
        !std::isfinite(params.mVelocity) || params.mVelocity < 1.0f || params.mVelocity > 127.0f)
        return kAudio_ParamError;
    // Velocity is rounded to the nearest whole value, e.g. 99.6 becomes 100, while the pitch is
    // queued unrounded so a fractional note keeps its exact frequency.
    const auto velocity = static_cast<UInt8>(std::lround(params.mVelocity));
    if (!queue({kNoteOn, static_cast<UInt8>(group % kMidiChannels), velocity, params.mPitch, offsetFrames}))
        return kAudioUnitErr_CannotDoInCurrentContext;
    if (outNote)
        *outNote = static_cast<NoteInstanceID>(std::lround(params.mPitch));
    return noErr;
}

OSStatus SineDevice::StopNote(MusicDeviceGroupID group, NoteInstanceID note, UInt32 offsetFrames) {
    // IDs above 127 lie outside the pitch range StartNote accepts and are rejected.
    if (note > 127)
        return kAudio_ParamError;
    queue({kNoteOff, static_cast<UInt8>(group % kMidiChannels), 0, static_cast<Float32>(note), offsetFrames});
    return noErr;
}

void SineDevice::apply(const QueuedEvent& e) {
    if (e.kind == kNoteOn) {
        Voice* chosen = nullptr;
        for (Voice& v : voices)
            if (!v.active) {
                chosen = &v;
                break;
            }
        // When every voice is busy the one with the smallest age stamp, the note started longest
        // ago, is taken over.
        if (chosen == nullptr) {
            chosen = &voices[0];
            for (Voice& v : voices)
                if (v.age < chosen->age)
                    chosen = &v;
        }
        // Equal temperament around note 69 at the tuning frequency: with tuning 440, pitch 60
        // gives 440 × 2^(−9/12) ≈ 261.63 Hz, a phase step of about 0.00593 cycles per frame at
        // 44100 Hz. Amplitude scales kSineLevel by velocity over 127, and the incremented voiceAge
        // marks this as the newest voice.
        const double hz = tuning * std::pow(2.0, (static_cast<double>(e.pitch) - 69.0) / 12.0);
        // The phase starts a quarter cycle in, at the peak, so a note's first
        // frame is heard.
        *chosen = Voice{true, e.channel, e.pitch, kStartPhase, hz / sampleRate, kSineLevel * e.velocity / 127.0f, ++voiceAge};
    } else {
        // A note off matches on channel and rounded pitch, so pitches 59.6 and 60.4 are both
        // released by key 60; the all-notes-off controller matches every voice on its channel
        // whatever the pitch.
        const long key = std::lround(e.pitch);
        for (Voice& v : voices)
            if (v.active && v.channel == e.channel && (e.kind == kController || std::lround(v.pitch) == key))
                v.active = false;
    }
    // Only note on and note off are echoed to the MIDI output, after the voice change; a note off
    // is echoed even when no voice matched.
    if (e.kind != kController)
        sendMidi(e);
}

void SineDevice::sendMidi(const QueuedEvent& e) {
    // With no callback set, nothing is sent and midiSent does not advance.
    if (midiOutput.midiOutputCallback == nullptr)
        return;
    MIDIPacketList list;
    std::memset(&list, 0, sizeof list);
    list.numPackets = 1;
    // The packet's time stamp carries the event's frame offset within the block, already clamped
    // by Render.
    list.packet[0].timeStamp = e.offset;
    list.packet[0].length = 3;
    list.packet[0].data[0] = static_cast<UInt8>(e.kind | e.channel);
    list.packet[0].data[1] = static_cast<UInt8>(std::lround(e.pitch));
    // A note on sends its velocity; a note off sends a fixed 64 instead of the value it was queued
    // with.
    list.packet[0].data[2] = e.kind == kNoteOn ? e.velocity : 64;
    // The callback gets this block's render stamp and output 0; its status is kept in seen.
    seen.lastMidiSendStatus = midiOutput.midiOutputCallback(midiOutput.userData, &renderStamp, 0, &list);
    ++seen.midiSent;
}

// ---- Render -------------------------------------------------------------------

void SineDevice::askHostTime() {
    SineObservations& s = seen;
    // Each host callback's status is kept beside its values; report prints the values only where
    // the status was noErr.
    s.beatStatus = CallHostBeatAndTempo(&s.beat, &s.tempo);
    s.musicalStatus = CallHostMusicalTimeLocation(&s.deltaToNextBeat, &s.numerator, &s.denominator, &s.downBeat);
    s.transportStatus =
        CallHostTransportState(&s.playing, &s.changed, &s.sampleInTimeLine, &s.cycling, &s.cycleStart, &s.cycleEnd);
}

OSStatus SineDevice::Render(AudioUnitRenderActionFlags&, const AudioTimeStamp& timeStamp, UInt32 frames) {
    // Stored first so sendMidi, called from apply below, passes the stamp of the block being
    // rendered.
    renderStamp = timeStamp;
    ++seen.renders;
    seen.lastFrames = frames;
    seen.lastSampleTimeValid = (timeStamp.mFlags & kAudioTimeStampSampleTimeValid) != 0;
    seen.lastSampleTime = timeStamp.mSampleTime;
    askHostTime();

    AUScope& outputs = Outputs();
    const UInt32 buses = outputs.GetNumberOfElements();
    // Buffers are cleared because voices add into them, and several voices may share one bus.
    for (UInt32 e = 0; e < buses; ++e) {
        AudioBufferList& list = outputs.GetIOElement(e)->PrepareBuffer(frames);
        for (UInt32 b = 0; b < list.mNumberBuffers; ++b)
            std::memset(list.mBuffers[b].mData, 0, list.mBuffers[b].mDataByteSize);
    }

    // This block's events in offset order (queue order among equals).
    QueuedEvent block[kQueueSize];
    UInt32 count = 0;
    // The write index is read once: events queued while this block renders wait for the next one,
    // and block has room for a full queue.
    const UInt32 w = writeIndex.load(std::memory_order_acquire);
    for (UInt32 r = readIndex.load(std::memory_order_relaxed); r != w; ++r) {
        block[count] = events[r % kQueueSize];
        // Offsets past the block are clamped to its last frame, e.g. 600 in a 512-frame block
        // becomes 511; a zero-frame block puts every event at 0.
        block[count].offset = frames == 0 ? 0 : std::min(block[count].offset, frames - 1);
        ++count;
    }
    // Releasing the slots lets queue reuse them; the events live on in the local copy.
    readIndex.store(w, std::memory_order_release);
    // A stable sort keeps queue order among equal offsets, so a note on followed by its note off
    // at the same frame still ends silent.
    std::stable_sort(block, block + count, [](const QueuedEvent& a, const QueuedEvent& b) { return a.offset < b.offset; });

    // Read once per block, so a volume change takes effect only at block boundaries.
    const float volume = Globals()->GetParameter(kSineParam_Volume);
    auto play = [&](UInt32 from, UInt32 to) {
        for (Voice& v : voices) {
            if (!v.active || from >= to)
                continue;
            // A voice's channel picks its bus modulo the bus count; with four buses, channel 5
            // sounds on bus 1, on every channel of that bus.
            AUIOElement* bus = outputs.GetIOElement(v.channel % buses);
            const float amplitude = v.amplitude * volume;
            for (UInt32 f = from; f < to; ++f) {
                const float sample = amplitude * static_cast<float>(std::sin(kTwoPi * v.phase));
                v.phase += v.increment;
                // Wrapping the phase into [0, 1) keeps sin's argument small so precision does not
                // drift over long notes.
                v.phase -= std::floor(v.phase);
                for (UInt32 c = 0; c < bus->NumberChannels(); ++c)
                    bus->GetChannelData(c)[f] += sample;
            }
        }
    };
    // Each event takes effect from its own frame: with events at 0 and 100 in 256 frames, nothing
    // plays before the first, frames 0 to 99 play after it, and 100 to 255 after the second.
    UInt32 at = 0;
    for (UInt32 i = 0; i < count; ++i) {
        play(at, block[i].offset);
        // Taking the maximum keeps the start frame from ever moving backwards.
        at = std::max(at, block[i].offset);
        apply(block[i]);
    }
    play(at, frames);
    return noErr;
}

// ---- Parameters and properties --------------------------------------------------

OSStatus SineDevice::GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& info) {
    // Only the global volume parameter exists; any other scope or ID is invalid.
    if (scope != kAudioUnitScope_Global || id != kSineParam_Volume)
        return kAudioUnitErr_InvalidParameter;
    std::snprintf(info.name, sizeof info.name, "%s", "Volume");
    info.unit = kAudioUnitParameterUnit_Generic;
    info.minValue = 0.0f;
    info.maxValue = 1.0f;
    info.defaultValue = 1.0f;
    info.flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
    return noErr;
}

OSStatus SineDevice::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     UInt32& outSize, bool& outWritable) {
    switch (id) {
    case kAudioUnitProperty_CocoaUI:
        outSize = sizeof(AudioUnitCocoaViewInfo);
        outWritable = false;
        return noErr;
    case kAudioUnitProperty_ParameterStringFromValue:
        outSize = sizeof(AudioUnitParameterStringFromValue);
        outWritable = false;
        return noErr;
    case kAudioUnitProperty_MIDIOutputCallbackInfo:
        outSize = sizeof(AUArray*);
        outWritable = false;
        return noErr;
    case kAudioUnitProperty_MIDIOutputCallback:
        outSize = sizeof(AUMIDIOutputCallbackStruct);
        outWritable = true;
        return noErr;
    case kSineProperty_Self:
    case kSineProperty_Report:
    case kSineProperty_ViewSize:
    case kSineProperty_Tuning:
        // The four custom properties live in global scope only; each reports 8 bytes, and only
        // ViewSize and Tuning are writable.
        if (scope != kAudioUnitScope_Global)
            return kAudioUnitErr_InvalidScope;
        outSize = 8;
        outWritable = id == kSineProperty_ViewSize || id == kSineProperty_Tuning;
        return noErr;
    default:
        return MusicDeviceBase::GetPropertyInfo(id, scope, element, outSize, outWritable);
    }
}

OSStatus SineDevice::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data) {
    switch (id) {
    case kAudioUnitProperty_CocoaUI: {
        AUBundle bundle;
        // Without the bundle there is no view to name, so the property fails.
        if (!AUBundle::WithIdentifier(kSineBundleIdentifier, bundle))
            return kAudioUnitErr_InvalidPropertyValue;
        auto* info = static_cast<AudioUnitCocoaViewInfo*>(data);
        // The copied URL and the created class name are not released here, so they pass to the
        // caller.
        info->mCocoaAUViewBundleLocation = bundle.CopyBundleURL();
        info->mCocoaAUViewClass[0] = AUText::Create(kSineViewFactoryClass);
        return noErr;
    }
    case kAudioUnitProperty_ParameterStringFromValue: {
        auto* request = static_cast<AudioUnitParameterStringFromValue*>(data);
        // Cleared first so a rejected request leaves no stale string behind.
        request->outString = nullptr;
        if (request->inParamID != kSineParam_Volume)
            return kAudioUnitErr_InvalidParameter;
        // A null inValue asks for the current volume; either way two decimals are shown, e.g. 0.5
        // becomes 0.50.
        const float value = request->inValue ? *request->inValue : Globals()->GetParameter(kSineParam_Volume);
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
        request->outString = AUText::Create(text);
        return noErr;
    }
    case kAudioUnitProperty_MIDIOutputCallbackInfo: {
        // The array goes to the caller with its count; the name's local count is dropped when its
        // holder goes, leaving the array's.
        AUArray* names = AUArray::Create();
        AURef<AUText> name(AUText::Create(kSineMidiOutputName));
        names->append(name.get());
        *static_cast<AUArray**>(data) = names;
        return noErr;
    }
    case kAudioUnitProperty_MIDIOutputCallback:
        std::memcpy(data, &midiOutput, sizeof midiOutput);
        return noErr;
    case kSineProperty_Self: {
        // The unit's own address is copied out, so a caller holding only the handle can reach the
        // object behind it.
        SineDevice* self = this;
        std::memcpy(data, &self, sizeof self);
        return noErr;
    }
    case kSineProperty_Report:
        *static_cast<AUText**>(data) = AUText::Create(report());
        return noErr;
    case kSineProperty_ViewSize:
        std::memcpy(data, &viewSize, sizeof viewSize);
        return noErr;
    case kSineProperty_Tuning:
        std::memcpy(data, &tuning, sizeof tuning);
        return noErr;
    default:
        return MusicDeviceBase::GetProperty(id, scope, element, data);
    }
}

OSStatus SineDevice::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 const void* data, UInt32 size) {
    switch (id) {
    case kAudioUnitProperty_MIDIOutputCallback: {
        if (scope != kAudioUnitScope_Global)
            return kAudioUnitErr_InvalidScope;
        // The size must match exactly; shorter or longer structs are rejected.
        if (size != sizeof(AUMIDIOutputCallbackStruct))
            return kAudioUnitErr_InvalidPropertyValue;
        AUMIDIOutputCallbackStruct given;
        std::memcpy(&given, data, sizeof given);
        // Setting the same callback and user data again changes nothing and sends no notification.
        if (given.midiOutputCallback != midiOutput.midiOutputCallback || given.userData != midiOutput.userData) {
            midiOutput = given;
            PropertyChanged(id, kAudioUnitScope_Global, 0);
        }
        return noErr;
    }
    case kSineProperty_ViewSize: {
        SineViewSize given{};
        if (size != sizeof given)
            return kAudioUnitErr_InvalidPropertyValue;
        std::memcpy(&given, data, sizeof given);
        // A zero size, or one above kSineLargestView in either dimension, is rejected and the old
        // size kept.
        if (given.width == 0 || given.height == 0 || given.width > kSineLargestView || given.height > kSineLargestView)
            return kAudioUnitErr_InvalidPropertyValue;
        viewSize = given;
        PropertyChanged(id, kAudioUnitScope_Global, 0);
        return noErr;
    }
    case kSineProperty_Tuning: {
        double given = 0;
        if (size != sizeof given)
            return kAudioUnitErr_InvalidPropertyValue;
        std::memcpy(&given, data, sizeof given);
        // NaN and infinity fail the finite test; the range is kSineLowestTuning to
        // kSineHighestTuning inclusive. Notes already sounding keep their frequency, since apply
        // computes it only at note on.
        if (!std::isfinite(given) || given < kSineLowestTuning || given > kSineHighestTuning)
            return kAudioUnitErr_InvalidPropertyValue;
        tuning = given;
        PropertyChanged(id, kAudioUnitScope_Global, 0);
        return noErr;
    }
    default:
        return MusicDeviceBase::SetProperty(id, scope, element, data, size);
    }
}

OSStatus SineDevice::RemovePropertyValue(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element) {
    // Only the MIDI output callback can be removed here; every other property goes to the base.
    if (id != kAudioUnitProperty_MIDIOutputCallback)
        return MusicDeviceBase::RemovePropertyValue(id, scope, element);
    if (scope != kAudioUnitScope_Global)
        return kAudioUnitErr_InvalidScope;
    // Removing when no callback is set succeeds without a notification.
    if (midiOutput.midiOutputCallback != nullptr) {
        midiOutput = AUMIDIOutputCallbackStruct{};
        PropertyChanged(id, kAudioUnitScope_Global, 0);
    }
    return noErr;
}

AUURL* SineDevice::CopyIconLocation() {
    AUBundle bundle;
    // No bundle means no icon, returned as null.
    if (!AUBundle::WithIdentifier(kSineBundleIdentifier, bundle))
        return nullptr;
    return bundle.CopyResourceURL("Icon", "icns");
}

// ---- State --------------------------------------------------------------------

OSStatus SineDevice::SaveState(AUValue** outData) {
    if (outData == nullptr)
        return kAudioUnitErr_InvalidPropertyValue;
    AUValue* base = nullptr;
    const OSStatus status = MusicDeviceBase::SaveState(&base);
    if (status != noErr)
        return status;
    // The tuning is stored as its raw bytes under kSineStateKey in the base's dictionary, and the
    // whole state's count passes to the caller.
    AURef<AUValue> state(base);
    AURef<AUData> mine(AUData::Create(&tuning, sizeof tuning));
    AUValueAs<AUDictionary>(state.get())->set(kSineStateKey, mine.get());
    *outData = state.release();
    return noErr;
}

OSStatus SineDevice::RestoreState(AUValue* data) {
    const AUDictionary* state = AUValueAs<AUDictionary>(data);
    const AUData* mine = state ? AUValueAs<AUData>(state->get(kSineStateKey)) : nullptr;
    double given = 0;
    // The sine entry is checked before the base restores anything, so a state lacking it, with the
    // wrong size, or with an out-of-range tuning changes nothing.
    if (mine == nullptr || mine->size() != sizeof given)
        return kAudioUnitErr_InvalidPropertyValue;
    std::memcpy(&given, mine->bytes(), sizeof given);
    if (!std::isfinite(given) || given < kSineLowestTuning || given > kSineHighestTuning)
        return kAudioUnitErr_InvalidPropertyValue;
    const OSStatus status = MusicDeviceBase::RestoreState(data);
    // Tuning is applied only after the base succeeded, and listeners hear of it only when the
    // value differs.
    if (status == noErr && given != tuning) {
        tuning = given;
        PropertyChanged(kSineProperty_Tuning, kAudioUnitScope_Global, 0);
    }
    return status;
}

// ---- Report -------------------------------------------------------------------

std::string SineDevice::report() const {
    const SineObservations& s = seen;
    std::ostringstream out;
    char midi[32];
    // The last MIDI message as three hex bytes, e.g. a note on for pitch 60 at velocity 100 on
    // channel 0 reads 90 3c 64.
    std::snprintf(midi, sizeof midi, "%02x %02x %02x", s.lastMidi[0], s.lastMidi[1], s.lastMidi[2]);
    // One key=value line each; the sample time is truncated to a whole number, or shown as none
    // when the stamp had no valid sample time.
    out << "host-identifier=" << (hostIdentifier.empty() ? "(none)" : hostIdentifier) << "\n"
        << "host-version=" << (hostVersion.empty() ? "(none)" : hostVersion) << "\n"
        << "renders=" << s.renders << "\n"
        << "frames=" << s.lastFrames << "\n"
        << "sample-time=" << (s.lastSampleTimeValid ? std::to_string(static_cast<long long>(s.lastSampleTime)) : "none")
        << "\n"
        << "midi-events=" << s.midiEvents << "\n"
        << "last-midi=" << midi << " at " << s.lastMidiOffset << "\n"
        << "held-notes=" << HeldNotes() << "\n"
        << "beat-and-tempo=" << statusText(s.beatStatus);
    if (s.beatStatus == noErr)
        out << " beat " << s.beat << " tempo " << s.tempo;
    out << "\nmusical-time=" << statusText(s.musicalStatus);
    if (s.musicalStatus == noErr)
        out << " next-beat " << s.deltaToNextBeat << " signature " << s.numerator << "/" << s.denominator
            << " bar " << s.downBeat;
    out << "\ntransport=" << statusText(s.transportStatus);
    if (s.transportStatus == noErr)
        out << " playing " << int(s.playing) << " changed " << int(s.changed) << " sample " << s.sampleInTimeLine
            << " cycling " << int(s.cycling) << " cycle " << s.cycleStart << "-" << s.cycleEnd;
    out << "\nmidi-sent=" << s.midiSent << "\n"
        << "tuning=" << tuning << "\n"
        << "views-open=" << viewsOpen.load() << "\n"
        << "view-idles=" << viewIdles.load() << "\n";
    return out.str();
}
