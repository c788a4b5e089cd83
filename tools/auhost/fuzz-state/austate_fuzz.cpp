// Fuzz target for qdv-auhost's state files: any bytes go to the reader, and
// what it accepts goes to the sine device's state restore. Checks, beyond
// the sanitizers: a refused file gives the byte where reading failed; an
// accepted value written out reads back the same; a state the unit refuses
// leaves its saved state as it was.
#include "platform/au/AudioUnitCalls.h"
#include "platform/au/ComponentEntryPoint.h"
#include "platform/au/tests/SineDevice.h"
#include "tools/auhost/StateFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

OSStatus entry(ComponentParameters* params, void* storage) {
    return ComponentEntryPoint<SineDevice>::Dispatch(params, static_cast<SineDevice*>(storage));
}

AudioUnit theUnit() {
    static AudioUnit unit = [] {
        AudioUnit u = nullptr;
        const AudioComponentDescription d{kAudioUnitType_MusicDevice, fourCharCode("Sine"), fourCharCode("QDVt"), 0, 0};
        check(AudioComponentInstanceOpen(entry, d, &u) == noErr);
        return u;
    }();
    return unit;
}

AURef<AUValue> saved(AudioUnit unit) {
    AUValue* state = nullptr;
    UInt32 size = sizeof state;
    check(AudioUnitGetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, &size) == noErr);
    return AURef<AUValue>(state);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    AURef<AUValue> value(auhost::readState(data, size, &error));
    if (!value) {
        check(error.rfind("byte ", 0) == 0);
        return 0;
    }
    const std::vector<uint8_t> written = auhost::writeState(*value);
    AURef<AUValue> again(auhost::readState(written.data(), written.size(), &error));
    check(again && again->equals(*value));

    AudioUnit unit = theUnit();
    AURef<AUValue> before = saved(unit);
    AUValue* given = value.get();
    const OSStatus status =
        AudioUnitSetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &given, sizeof given);
    if (status != noErr) {
        check(status == kAudioUnitErr_InvalidPropertyValue);
        check(saved(unit)->equals(*before));
    }
    return 0;
}
