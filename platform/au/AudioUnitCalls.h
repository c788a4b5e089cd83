#pragma once
// The calls on an open unit, as hosts and a unit's own view make them: each
// packs its arguments into one ComponentParameters and calls the unit's
// entry with the instance's storage. A null or foreign instance answers
// kAudio_ParamError; a closed one badComponentInstance.
//
// Opening: the host makes the instance record with the unit library's entry
// and the description it opens it by; the record outlives the unit's close,
// so a view that still names the unit gets badComponentInstance, never a
// freed record. The host frees the record at the end.

#include "platform/au/AUTypes.h"

// Makes a record and opens the unit in it; on failure the record is freed and
// *out is null.
OSStatus AudioComponentInstanceOpen(ComponentEntryProc entry, const AudioComponentDescription& description,
                                    AudioUnit* out);
// Closes the unit (the record stays; later calls answer badComponentInstance).
OSStatus AudioComponentInstanceClose(AudioUnit unit);
// Closes the unit if it is open, then frees the record.
void AudioComponentInstanceFree(AudioUnit unit);
bool AudioComponentInstanceIsOpen(AudioUnit unit);

// Hands one call to the unit's entry.
OSStatus CallComponentDispatch(ComponentInstance unit, ComponentParameters& params);

OSStatus ComponentVersion(ComponentInstance unit);
// 1 when the unit takes the selector, 0 when not (or a failure).
OSStatus ComponentCanDo(ComponentInstance unit, int32_t selector);

OSStatus AudioUnitInitialize(AudioUnit unit);
OSStatus AudioUnitUninitialize(AudioUnit unit);
OSStatus AudioUnitGetPropertyInfo(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                  AudioUnitElement element, UInt32* outSize, Boolean* outWritable);
// *ioSize: the bytes at data; answers the bytes written. A buffer smaller
// than the property is refused with kAudioUnitErr_InvalidPropertyValue.
OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                              AudioUnitElement element, void* data, UInt32* ioSize);
// Null data removes the property's value (RemovePropertyValue).
OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                              AudioUnitElement element, const void* data, UInt32 size);
OSStatus AudioUnitAddPropertyListener(AudioUnit unit, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                      void* userData);
// Removes every listener of the property with this procedure.
OSStatus AudioUnitRemovePropertyListener(AudioUnit unit, AudioUnitPropertyID id,
                                         AudioUnitPropertyListenerProc proc);
// Removes the listeners of the property with this procedure and user data.
OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit unit, AudioUnitPropertyID id,
                                                     AudioUnitPropertyListenerProc proc, void* userData);
OSStatus AudioUnitGetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue* outValue);
OSStatus AudioUnitSetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue value, UInt32 offsetFrames);
OSStatus AudioUnitReset(AudioUnit unit, AudioUnitScope scope, AudioUnitElement element);
// Renders one output bus for the time stamp. Buffers of ioData with null
// data are pointed at the unit's own; others receive a copy.
OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* ioFlags, const AudioTimeStamp* timeStamp,
                         UInt32 outputBus, UInt32 frames, AudioBufferList* ioData);

OSStatus MusicDeviceMIDIEvent(MusicDeviceComponent unit, UInt32 status, UInt32 data1, UInt32 data2,
                              UInt32 offsetFrames);
OSStatus MusicDeviceSysEx(MusicDeviceComponent unit, const UInt8* data, UInt32 length);
OSStatus MusicDevicePrepareInstrument(MusicDeviceComponent unit, MusicDeviceInstrumentID instrument);
OSStatus MusicDeviceReleaseInstrument(MusicDeviceComponent unit, MusicDeviceInstrumentID instrument);
OSStatus MusicDeviceStartNote(MusicDeviceComponent unit, MusicDeviceInstrumentID instrument,
                              MusicDeviceGroupID group, NoteInstanceID* outNote, UInt32 offsetFrames,
                              const MusicDeviceNoteParams* params);
OSStatus MusicDeviceStopNote(MusicDeviceComponent unit, MusicDeviceGroupID group, NoteInstanceID note,
                             UInt32 offsetFrames);
