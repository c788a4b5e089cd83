// The music device: MIDI and note calls on top of the unit base.
#include "platform/au/MusicDeviceBase.h"

using ComponentArgs::arg;

MusicDeviceBase::MusicDeviceBase(ComponentInstance instance, UInt32 numInputElements, UInt32 numOutputElements,
                                 UInt32 numGroupElements, UInt32)
    : AUBase(instance, numInputElements, numOutputElements, numGroupElements) {}

MusicDeviceBase::~MusicDeviceBase() = default;

OSStatus MusicDeviceBase::PrepareInstrument(MusicDeviceInstrumentID) { return noErr; }

OSStatus MusicDeviceBase::ReleaseInstrument(MusicDeviceInstrumentID) { return noErr; }

OSStatus MusicDeviceBase::StartNote(MusicDeviceInstrumentID, MusicDeviceGroupID, NoteInstanceID*, UInt32,
                                    const MusicDeviceNoteParams&) {
    return kAudio_UnimplementedError;
}

OSStatus MusicDeviceBase::StopNote(MusicDeviceGroupID, NoteInstanceID, UInt32) { return kAudio_UnimplementedError; }

// A MIDI note-on becomes a StartNote call, so a unit that overrides only StartNote and StopNote
// also plays MIDI.
OSStatus MusicDeviceBase::HandleNoteOn(UInt8 channel, UInt8 note, UInt8 velocity, UInt32 offsetFrames) {
    // The argument count of 2 marks pitch and velocity as present, which is the minimum the
    // dispatch below demands. For example, key 60 at velocity 100 gives pitch 60.0 and velocity
    // 100.0.
    const MusicDeviceNoteParams params{2, static_cast<Float32>(note), static_cast<Float32>(velocity)};
    // The MIDI channel serves as the group, and the group's own instrument is used. No note
    // instance ID is asked for, because a MIDI note-off only knows its key.
    return StartNote(kMusicNoteEvent_UseGroupInstrument, channel, nullptr, offsetFrames, params);
}

OSStatus MusicDeviceBase::HandleNoteOff(UInt8 channel, UInt8 note, UInt8, UInt32 offsetFrames) {
    // The key is passed as the NoteInstanceID, and the note-off velocity is dropped. MIDI
    // note-offs therefore stop the right note only if StartNote hands out the key as the instance
    // ID.
    return StopNote(channel, note, offsetFrames);
}

// Only the six music-device selectors dispatched below are claimed here; every other selector is
// answered by AUBase.
bool MusicDeviceBase::CanDo(int32_t selector) const {
    switch (selector) {
    case kMusicDeviceMIDIEventSelect:
    case kMusicDeviceSysExSelect:
    case kMusicDevicePrepareInstrumentSelect:
    case kMusicDeviceReleaseInstrumentSelect:
    case kMusicDeviceStartNoteSelect:
    case kMusicDeviceStopNoteSelect:
        return true;
    default:
        return AUBase::CanDo(selector);
    }
}

// Arguments are read by position from the parameter block, in the order of the matching public
// call.
OSStatus MusicDeviceBase::ComponentEntryDispatch(ComponentParameters* p) {
    switch (p->what) {
    case kMusicDeviceMIDIEventSelect:
        return MIDIEvent(arg<UInt32>(p, 0), arg<UInt32>(p, 1), arg<UInt32>(p, 2), arg<UInt32>(p, 3));
    case kMusicDeviceSysExSelect:
        return SysEx(arg<const UInt8*>(p, 0), arg<UInt32>(p, 1));
    case kMusicDevicePrepareInstrumentSelect:
        return PrepareInstrument(arg<MusicDeviceInstrumentID>(p, 0));
    case kMusicDeviceReleaseInstrumentSelect:
        return ReleaseInstrument(arg<MusicDeviceInstrumentID>(p, 0));
    case kMusicDeviceStartNoteSelect: {
        const auto* params = arg<const MusicDeviceNoteParams*>(p, 4);
        // The note parameters are the one pointer argument checked before the call. A null
        // pointer, or one with fewer than two arguments, is refused here so that StartNote
        // overrides can always read pitch and velocity.
        if (params == nullptr || params->argCount < 2)
            return kAudio_ParamError;
        return StartNote(arg<MusicDeviceInstrumentID>(p, 0), arg<MusicDeviceGroupID>(p, 1), arg<NoteInstanceID*>(p, 2),
                         arg<UInt32>(p, 3), *params);
    }
    case kMusicDeviceStopNoteSelect:
        return StopNote(arg<MusicDeviceGroupID>(p, 0), arg<NoteInstanceID>(p, 1), arg<UInt32>(p, 2));
    default:
        // Selectors that are not music-device calls fall through to the unit base.
        return AUBase::ComponentEntryDispatch(p);
    }
}
