#pragma once
// The MIDI side of a unit: the host's channel messages (0x80 to 0xEF) and
// system-exclusive data. A channel message goes to HandleMidiEvent (kind
// and channel apart, with the sample offset in the coming render), which by
// default calls the handler of the message's kind; system messages (0xF0 and
// above) are taken and let go. A unit that takes every message itself overrides
// HandleMidiEvent; one that takes some kinds overrides their handlers.
// Runs wherever the host delivers MIDI (usually its render thread, before
// the render call).

#include "platform/au/AUTypes.h"

class AUMIDIBase {
public:
    AUMIDIBase() = default;
    virtual ~AUMIDIBase();
    AUMIDIBase(const AUMIDIBase&) = delete;
    AUMIDIBase& operator=(const AUMIDIBase&) = delete;

    // The entry's MIDI calls. A status byte without its top bit, or data
    // bytes above 127, are refused with kAudio_ParamError.
    OSStatus MIDIEvent(UInt32 status, UInt32 data1, UInt32 data2, UInt32 offsetFrames);
    OSStatus SysEx(const UInt8* data, UInt32 length);

    // status: the kind (0x80 to 0xF0); channel 0 to 15.
    virtual OSStatus HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 offsetFrames);

    // Handlers by kind; each answers noErr unless overridden. A note-on of
    // velocity 0 arrives as a note-off of velocity 0.
    virtual OSStatus HandleNoteOn(UInt8 channel, UInt8 note, UInt8 velocity, UInt32 offsetFrames);
    virtual OSStatus HandleNoteOff(UInt8 channel, UInt8 note, UInt8 velocity, UInt32 offsetFrames);
    virtual OSStatus HandlePolyPressure(UInt8 channel, UInt8 note, UInt8 value, UInt32 offsetFrames);
    virtual OSStatus HandleControlChange(UInt8 channel, UInt8 controller, UInt8 value, UInt32 offsetFrames);
    virtual OSStatus HandleProgramChange(UInt8 channel, UInt8 program);
    virtual OSStatus HandleChannelPressure(UInt8 channel, UInt8 value, UInt32 offsetFrames);
    // value: 0 to 16383, 8192 the middle.
    virtual OSStatus HandlePitchWheel(UInt8 channel, UInt16 value, UInt32 offsetFrames);
    virtual OSStatus HandleSysEx(const UInt8* data, UInt32 length);
};
