// The drum machine's Audio Unit: its buses at construction.
#include "shells/au/AUQDV.h"

AUQDV::AUQDV(ComponentInstance instance) : KVAUSynth(instance) {
    CreateElements();
    CheckHostAbilities();
    Outputs().SetNumberOfElements(outputElementsFor(quirks()));
    // Every bus takes the base's format: pairs first, then monos.
    const AudioStreamBasicDescription base = Output(0).GetStreamFormat();
    for (UInt32 e = 0; e < Outputs().GetNumberOfElements(); ++e) {
        AudioStreamBasicDescription format = base;
        format.mChannelsPerFrame = e < kvau::StereoOutputs ? 2 : 1;
        Output(e).SetStreamFormat(format);
    }
}

OSStatus AUQDV::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data) {
    VerifySynthOpened();
    return KVAUSynth::GetProperty(id, scope, element, data);
}
