#pragma once
// The base of a music device: a unit (AUBase) that takes MIDI (AUMIDIBase)
// and the note calls. Note-on and note-off messages reach StartNote and
// StopNote unless the unit takes MIDI in HandleMidiEvent itself.

#include "platform/au/AUBase.h"
#include "platform/au/AUMIDIBase.h"

class MusicDeviceBase : public AUBase, public AUMIDIBase {
public:
    // Parts are not made: the part scope stays empty.
    MusicDeviceBase(ComponentInstance instance, UInt32 numInputElements, UInt32 numOutputElements,
                    UInt32 numGroupElements = 0, UInt32 numPartElements = 0);
    ~MusicDeviceBase() override;

    OSStatus ComponentEntryDispatch(ComponentParameters* params) override;
    bool CanDo(int32_t selector) const override;

    // The note calls. The base takes instruments without doing anything and
    // does not play notes (kAudio_UnimplementedError).
    virtual OSStatus PrepareInstrument(MusicDeviceInstrumentID instrument);
    virtual OSStatus ReleaseInstrument(MusicDeviceInstrumentID instrument);
    // outNote may be null; params holds pitch (a MIDI key, fractions allowed)
    // and velocity.
    virtual OSStatus StartNote(MusicDeviceInstrumentID instrument, MusicDeviceGroupID group, NoteInstanceID* outNote,
                               UInt32 offsetFrames, const MusicDeviceNoteParams& params);
    virtual OSStatus StopNote(MusicDeviceGroupID group, NoteInstanceID note, UInt32 offsetFrames);

    OSStatus HandleNoteOn(UInt8 channel, UInt8 note, UInt8 velocity, UInt32 offsetFrames) override;
    OSStatus HandleNoteOff(UInt8 channel, UInt8 note, UInt8 velocity, UInt32 offsetFrames) override;
};
