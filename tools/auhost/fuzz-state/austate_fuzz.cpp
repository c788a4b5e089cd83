// Fuzz target for qdv-auhost's state files: any bytes go to the reader, and
// what it accepts goes to the state restore of the sine device and of the
// drum machine's unit (QDV-AU, whose "vstdata" goes on to the engine's chunk
// reader). Checks, beyond the sanitizers: a refused file gives the byte
// where reading failed; an accepted value written out reads back the same;
// a state a unit refuses leaves its saved state as it was, but for the
// drum machine's chunk, which its next save holds as it was given when the
// engine kept it.
#include "platform/au/AudioUnitCalls.h"
#include "platform/au/ComponentEntryPoint.h"
#include "platform/au/tests/SineDevice.h"
#include "shells/au/AUQDV.h"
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

template <class Unit>
OSStatus entry(ComponentParameters* params, void* storage) {
    return ComponentEntryPoint<Unit>::Dispatch(params, static_cast<Unit*>(storage));
}

template <class Unit>
AudioUnit theUnit(const char (&subtype)[5], const char (&manufacturer)[5]) {
    static AudioUnit unit = [&] {
        AudioUnit u = nullptr;
        const AudioComponentDescription d{kAudioUnitType_MusicDevice, fourCharCode(subtype), fourCharCode(manufacturer),
                                          0, 0};
        check(AudioComponentInstanceOpen(entry<Unit>, d, &u) == noErr);
        return u;
    }();
    return unit;
}

// The chunk of a state: its "vstdata" data; null without one.
const AUData* chunkOf(const AUValue* state) {
    const AUDictionary* d = AUValueAs<AUDictionary>(state);
    return d ? AUValueAs<AUData>(d->get("vstdata")) : nullptr;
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

    static AURef<AUValue> firstStates[2];
    static bool holdsRefused[2] = {};
    int u = 0;
    for (AudioUnit unit : {theUnit<SineDevice>("Sine", "QDVt"), theUnit<AUQDV>("QdV5", "Klvr")}) {
        // Each input meets the unit as it first saved itself, not holding a
        // chunk an input before it was refused with.
        AURef<AUValue>& first = firstStates[u];
        bool& refusedHeld = holdsRefused[u++];
        if (!first)
            first = saved(unit);
        if (refusedHeld) {
            AUValue* own = first.get();
            check(AudioUnitSetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &own,
                                       sizeof own) == noErr);
            refusedHeld = false;
        }
        AURef<AUValue> before = saved(unit);
        AUValue* given = value.get();
        const OSStatus status =
            AudioUnitSetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &given, sizeof given);
        if (status != noErr) {
            check(status == kAudioUnitErr_InvalidPropertyValue);
            AURef<AUValue> after = saved(unit);
            if (after->equals(*before))
                continue;
            // The refused chunk kept: that alone differs.
            refusedHeld = true;
            const AUData* kept = chunkOf(after.get());
            const AUData* refused = chunkOf(value.get());
            check(kept && refused && kept->equals(*refused));
            const AUData* ownChunk = chunkOf(before.get());
            check(ownChunk != nullptr);
            AURef<AUValue> rest(after->copy());
            AUValueAs<AUDictionary>(rest.get())->set("vstdata", const_cast<AUData*>(ownChunk));
            check(rest->equals(*before));
        }
    }
    return 0;
}
