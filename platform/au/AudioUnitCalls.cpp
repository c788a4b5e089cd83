// The calls on a unit: arguments packed in call order and handed to its entry.
#include "platform/au/AudioUnitCalls.h"

#include "platform/au/ComponentBase.h"

#include <initializer_list>
#include <new>

using ComponentArgs::word;

namespace {

// A pointer counts as a record only when it is non-null and its magic field matches; Free zeroes
// that field before deleting.
bool isRecord(ComponentInstance unit) { return unit != nullptr && unit->magic == kComponentInstanceMagic; }

// Arguments fill params in the order given, each already widened by word(). The entry's
// ComponentArgs::arg<T>(params, i) then reads argument i, and unused slots stay zero from the
// value-initialization.
OSStatus call(ComponentInstance unit, int32_t what, std::initializer_list<uintptr_t> args) {
    ComponentParameters params{};
    params.what = what;
    for (uintptr_t a : args)
        params.params[params.paramCount++] = a;
    return CallComponentDispatch(unit, params);
}

} // namespace

// Only open may reach the entry with null storage, since open is what fills it. Any other call on
// a record not yet open, or already closed, answers badComponentInstance without entering the
// unit.
OSStatus CallComponentDispatch(ComponentInstance unit, ComponentParameters& params) {
    if (!isRecord(unit) || unit->entry == nullptr)
        return kAudio_ParamError;
    if (unit->storage == nullptr && params.what != kComponentOpenSelect)
        return badComponentInstance;
    return unit->entry(&params, unit->storage);
}

OSStatus AudioComponentInstanceOpen(ComponentEntryProc entry, const AudioComponentDescription& description,
                                    AudioUnit* out) {
    // *out is cleared before any other check, so every failure after a non-null out leaves it
    // null.
    if (out == nullptr)
        return kAudio_ParamError;
    *out = nullptr;
    if (entry == nullptr)
        return kAudio_ParamError;
    // The record starts with null storage, and its magic is set so the open call passes isRecord.
    auto* record = new (std::nothrow) ComponentInstanceRecord{kComponentInstanceMagic, entry, nullptr, description};
    if (record == nullptr)
        return kAudio_MemFullError;
    // The record itself is the open call's only argument; a successful entry leaves the unit
    // object in record->storage.
    const OSStatus status = call(record, kComponentOpenSelect, {word(record)});
    // A success that leaves storage null also counts as failure: the record is freed and
    // kComponentErr_Unexpected is answered, so noErr always comes with an open unit.
    if (status != noErr || record->storage == nullptr) {
        delete record;
        return status != noErr ? status : kComponentErr_Unexpected;
    }
    *out = record;
    return noErr;
}

OSStatus AudioComponentInstanceClose(AudioUnit unit) {
    if (!isRecord(unit))
        return kAudio_ParamError;
    // A second close answers badComponentInstance, because the entry's close clears storage.
    if (unit->storage == nullptr)
        return badComponentInstance;
    return call(unit, kComponentCloseSelect, {});
}

void AudioComponentInstanceFree(AudioUnit unit) {
    if (!isRecord(unit))
        return;
    // The close status is ignored, since the record is freed either way.
    if (unit->storage != nullptr)
        AudioComponentInstanceClose(unit);
    unit->magic = 0;
    delete unit;
}

// True only between a successful open and the close.
bool AudioComponentInstanceIsOpen(AudioUnit unit) { return isRecord(unit) && unit->storage != nullptr; }

OSStatus ComponentVersion(ComponentInstance unit) { return call(unit, kComponentVersionSelect, {}); }

OSStatus ComponentCanDo(ComponentInstance unit, int32_t selector) {
    // Answers the entry's status directly; ComponentBase makes it 1 or 0.
    return call(unit, kComponentCanDoSelect, {word(selector)});
}

OSStatus AudioUnitInitialize(AudioUnit unit) { return call(unit, kAudioUnitInitializeSelect, {}); }

OSStatus AudioUnitUninitialize(AudioUnit unit) { return call(unit, kAudioUnitUninitializeSelect, {}); }

OSStatus AudioUnitGetPropertyInfo(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                  AudioUnitElement element, UInt32* outSize, Boolean* outWritable) {
    // outSize and outWritable travel as pointer words, and the unit writes its answers through
    // them.
    return call(unit, kAudioUnitGetPropertyInfoSelect, {word(id), word(scope), word(element), word(outSize), word(outWritable)});
}

OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                              AudioUnitElement element, void* data, UInt32* ioSize) {
    return call(unit, kAudioUnitGetPropertySelect, {word(id), word(scope), word(element), word(data), word(ioSize)});
}

OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                              AudioUnitElement element, const void* data, UInt32 size) {
    return call(unit, kAudioUnitSetPropertySelect, {word(id), word(scope), word(element), word(data), word(size)});
}

OSStatus AudioUnitAddPropertyListener(AudioUnit unit, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                      void* userData) {
    // The procedure travels as its address, followed by userData, in the same three-word order the
    // remove-with-user-data call uses.
    return call(unit, kAudioUnitAddPropertyListenerSelect,
                {word(id), reinterpret_cast<uintptr_t>(proc), word(userData)});
}

OSStatus AudioUnitRemovePropertyListener(AudioUnit unit, AudioUnitPropertyID id,
                                         AudioUnitPropertyListenerProc proc) {
    return call(unit, kAudioUnitRemovePropertyListenerSelect, {word(id), reinterpret_cast<uintptr_t>(proc)});
}

OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit unit, AudioUnitPropertyID id,
                                                     AudioUnitPropertyListenerProc proc, void* userData) {
    return call(unit, kAudioUnitRemovePropertyListenerWithUserDataSelect,
                {word(id), reinterpret_cast<uintptr_t>(proc), word(userData)});
}

OSStatus AudioUnitGetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue* outValue) {
    return call(unit, kAudioUnitGetParameterSelect, {word(id), word(scope), word(element), word(outValue)});
}

OSStatus AudioUnitSetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue value, UInt32 offsetFrames) {
    // word() carries a float as its 32-bit pattern, not as a converted integer, so arg<float>
    // restores the exact value.
    return call(unit, kAudioUnitSetParameterSelect, {word(id), word(scope), word(element), word(value), word(offsetFrames)});
}

OSStatus AudioUnitReset(AudioUnit unit, AudioUnitScope scope, AudioUnitElement element) {
    return call(unit, kAudioUnitResetSelect, {word(scope), word(element)});
}

OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* ioFlags, const AudioTimeStamp* timeStamp,
                         UInt32 outputBus, UInt32 frames, AudioBufferList* ioData) {
    // Five words in this order: flags pointer, time stamp pointer, bus, frame count, buffer list
    // pointer.
    return call(unit, kAudioUnitRenderSelect, {word(ioFlags), word(timeStamp), word(outputBus), word(frames), word(ioData)});
}

OSStatus MusicDeviceMIDIEvent(MusicDeviceComponent unit, UInt32 status, UInt32 data1, UInt32 data2,
                              UInt32 offsetFrames) {
    // The status byte and its two data bytes each take a full word, followed by the frame offset.
    return call(unit, kMusicDeviceMIDIEventSelect, {word(status), word(data1), word(data2), word(offsetFrames)});
}

OSStatus MusicDeviceSysEx(MusicDeviceComponent unit, const UInt8* data, UInt32 length) {
    return call(unit, kMusicDeviceSysExSelect, {word(data), word(length)});
}

OSStatus MusicDevicePrepareInstrument(MusicDeviceComponent unit, MusicDeviceInstrumentID instrument) {
    return call(unit, kMusicDevicePrepareInstrumentSelect, {word(instrument)});
}

OSStatus MusicDeviceReleaseInstrument(MusicDeviceComponent unit, MusicDeviceInstrumentID instrument) {
    return call(unit, kMusicDeviceReleaseInstrumentSelect, {word(instrument)});
}

OSStatus MusicDeviceStartNote(MusicDeviceComponent unit, MusicDeviceInstrumentID instrument,
                              MusicDeviceGroupID group, NoteInstanceID* outNote, UInt32 offsetFrames,
                              const MusicDeviceNoteParams* params) {
    // outNote travels as a pointer word, and the unit writes the new note's id through it.
    return call(unit, kMusicDeviceStartNoteSelect, {word(instrument), word(group), word(outNote), word(offsetFrames), word(params)});
}

OSStatus MusicDeviceStopNote(MusicDeviceComponent unit, MusicDeviceGroupID group, NoteInstanceID note,
                             UInt32 offsetFrames) {
    return call(unit, kMusicDeviceStopNoteSelect, {word(group), word(note), word(offsetFrames)});
}
