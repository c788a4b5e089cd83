// MIDI messages split by kind and channel.
#include "platform/au/AUMIDIBase.h"

namespace {

// A status byte always has its top bit set, and a data byte never exceeds 127.
constexpr UInt32 kStatusBit = 0x80;
constexpr UInt32 kDataMax = 0x7F;
constexpr UInt32 kSystemMessage = 0xF0;
// These are the high nibbles of channel status bytes; the low nibble holds the channel (0 to 15).
constexpr UInt8 kNoteOff = 0x80, kNoteOn = 0x90, kPolyPressure = 0xA0, kControlChange = 0xB0, kProgramChange = 0xC0,
                kChannelPressure = 0xD0, kPitchWheel = 0xE0;

} // namespace

AUMIDIBase::~AUMIDIBase() = default;

OSStatus AUMIDIBase::MIDIEvent(UInt32 status, UInt32 data1, UInt32 data2, UInt32 offsetFrames) {
    // The check refuses a status with its top bit clear, a status wider than one byte, or any data
    // value above 127; for example, status 0x90 with data2 of 128 answers kAudio_ParamError.
    if ((status & kStatusBit) == 0 || status > 0xFF || data1 > kDataMax || data2 > kDataMax)
        return kAudio_ParamError;
    // System messages are no channel messages: taken and let go (system-
    // exclusive data comes through SysEx).
    if (status >= kSystemMessage)
        return noErr;
    // The status is split into kind and channel, so 0x93 arrives as kind 0x90 on channel 3.
    return HandleMidiEvent(static_cast<UInt8>(status & 0xF0), static_cast<UInt8>(status & 0x0F),
                           static_cast<UInt8>(data1), static_cast<UInt8>(data2), offsetFrames);
}

OSStatus AUMIDIBase::SysEx(const UInt8* data, UInt32 length) {
    // Null data is accepted only with a length of 0, so an empty message reaches HandleSysEx as
    // null and 0.
    if (data == nullptr && length != 0)
        return kAudio_ParamError;
    return HandleSysEx(data, length);
}

OSStatus AUMIDIBase::HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 offsetFrames) {
    switch (status) {
    case kNoteOn:
        // A note-on with velocity 0 is routed as a note-off whose velocity is 0.
        if (data2 == 0)
            return HandleNoteOff(channel, data1, 0, offsetFrames);
        return HandleNoteOn(channel, data1, data2, offsetFrames);
    case kNoteOff:
        return HandleNoteOff(channel, data1, data2, offsetFrames);
    case kPolyPressure:
        return HandlePolyPressure(channel, data1, data2, offsetFrames);
    case kControlChange:
        return HandleControlChange(channel, data1, data2, offsetFrames);
    case kProgramChange:
        // A program change carries one data byte, so data2 and the offset are dropped.
        return HandleProgramChange(channel, data1);
    case kChannelPressure:
        return HandleChannelPressure(channel, data1, offsetFrames);
    case kPitchWheel:
        // The value is data1 as the low seven bits and data2 as the high seven; for example, data1
        // 0 and data2 64 give 64 << 7 = 8192, and 127 with 127 gives 16383.
        return HandlePitchWheel(channel, static_cast<UInt16>(data1 | (data2 << 7)), offsetFrames);
    default:
        // MIDIEvent never reaches this, since every kind from 0x80 to 0xE0 is listed; only a
        // direct call with another kind ends here.
        return noErr;
    }
}

OSStatus AUMIDIBase::HandleNoteOn(UInt8, UInt8, UInt8, UInt32) { return noErr; }
OSStatus AUMIDIBase::HandleNoteOff(UInt8, UInt8, UInt8, UInt32) { return noErr; }
OSStatus AUMIDIBase::HandlePolyPressure(UInt8, UInt8, UInt8, UInt32) { return noErr; }
OSStatus AUMIDIBase::HandleControlChange(UInt8, UInt8, UInt8, UInt32) { return noErr; }
OSStatus AUMIDIBase::HandleProgramChange(UInt8, UInt8) { return noErr; }
OSStatus AUMIDIBase::HandleChannelPressure(UInt8, UInt8, UInt32) { return noErr; }
OSStatus AUMIDIBase::HandlePitchWheel(UInt8, UInt16, UInt32) { return noErr; }
OSStatus AUMIDIBase::HandleSysEx(const UInt8*, UInt32) { return noErr; }
