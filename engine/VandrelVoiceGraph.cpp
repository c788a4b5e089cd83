// The voice modules in the engine's module registry: one record per module
// of the voice, holding that module of every voice, with the chunk ids'
// order numbers that keep the records of shared chunk ids apart in a stored
// state.

#include "Source/Synth/ModuleRegistry_c.h"
#include "engine/VandrelTone_c.h"

// Returns the record number of each voice module in the struct's fields, taken from the registry
// as voice 0's modules are registered, with every other voice's module then added to the same
// record.
VandrelVoiceEntries_t registerVoiceModules(ModuleRegistry_c& registry, VandrelTone_c* voices, int count) {
    // Each entry below points at one of these fields, so the registry writes the record numbers
    // straight into it.
    VandrelVoiceEntries_t e;
    // With no voices, nothing is registered and the struct goes back as it was constructed.
    if (voices == nullptr || count < 1)
        return e;
    using Pick = Part_c* (*)(VandrelTone_c&);
    // One row per module: the field that receives its record, how to reach that module in any
    // voice, and its order number.
    struct Entry_t {
        int* record;
        // A capture-free lambda, so it converts to this function pointer; the same pick serves
        // voice 0 and every later voice.
        Pick part;
        // Distinct within a chunk id, as with the three LFOs, which take 0, 1 and 2.
        int order;
    };
    // The order of the module graph; parts of one chunk id are told apart by
    // their order numbers.
    const Entry_t entries[] = {
        {&e.pitchEnv, [](VandrelTone_c& v) -> Part_c* { return &v.pitchEnv; }, 0},
        {&e.filterEnv, [](VandrelTone_c& v) -> Part_c* { return &v.filterEnv; }, 0},
        {&e.ampEnv, [](VandrelTone_c& v) -> Part_c* { return &v.ampEnv; }, 1},
        {&e.sampler, [](VandrelTone_c& v) -> Part_c* { return &v.sampler; }, 0},
        {&e.panner, [](VandrelTone_c& v) -> Part_c* { return &v.panner; }, 0},
        {&e.filter, [](VandrelTone_c& v) -> Part_c* { return &v.filter; }, 0},
        {&e.hum, [](VandrelTone_c& v) -> Part_c* { return &v.hum; }, 0},
        {&e.drive, [](VandrelTone_c& v) -> Part_c* { return &v.drive; }, 0},
        {&e.crusher, [](VandrelTone_c& v) -> Part_c* { return &v.crusher; }, 0},
        {&e.lfo[0], [](VandrelTone_c& v) -> Part_c* { return &v.lfo[0]; }, 0},
        {&e.lfo[1], [](VandrelTone_c& v) -> Part_c* { return &v.lfo[1]; }, 1},
        {&e.lfo[2], [](VandrelTone_c& v) -> Part_c* { return &v.lfo[2]; }, 2},
        {&e.kick1, [](VandrelTone_c& v) -> Part_c* { return &v.kick1; }, 0},
        {&e.kick2, [](VandrelTone_c& v) -> Part_c* { return &v.kick2; }, 1},
        {&e.snare1, [](VandrelTone_c& v) -> Part_c* { return &v.snare1; }, 0},
        {&e.snare2, [](VandrelTone_c& v) -> Part_c* { return &v.snare2; }, 0},
        {&e.tom, [](VandrelTone_c& v) -> Part_c* { return &v.tom; }, 0},
        {&e.openHat, [](VandrelTone_c& v) -> Part_c* { return &v.openHat; }, 0},
        {&e.closedHat, [](VandrelTone_c& v) -> Part_c* { return &v.closedHat; }, 1},
        {&e.ride, [](VandrelTone_c& v) -> Part_c* { return &v.ride; }, 0},
        {&e.claps, [](VandrelTone_c& v) -> Part_c* { return &v.claps; }, 0},
        {&e.plop, [](VandrelTone_c& v) -> Part_c* { return &v.plop; }, 0},
        {&e.cymbal2, [](VandrelTone_c& v) -> Part_c* { return &v.cymbal2; }, 0},
        {&e.diroRaver, [](VandrelTone_c& v) -> Part_c* { return &v.diroRaver; }, 0},
        {&e.dadEnv1, [](VandrelTone_c& v) -> Part_c* { return &v.dadEnv1; }, 0},
        {&e.dadEnv2, [](VandrelTone_c& v) -> Part_c* { return &v.dadEnv2; }, 1},
        {&e.diroFilter, [](VandrelTone_c& v) -> Part_c* { return &v.diroFilter; }, 1},
    };
    // Must come first: these calls create the records, sized for count voices, that the later loop
    // adds to.
    for (const Entry_t& entry : entries)
        registry.registerFirstModul(entry.record, entry.part(voices[0]), entry.order, count,
                                    ModuleRegistry_c::PerInstrument);
    // Voices 1 to count-1 join in the same entry order; a record number below zero gets no further
    // modules.
    for (int v = 1; v < count; ++v)
        for (const Entry_t& entry : entries)
            if (*entry.record >= 0)
                registry.registerNextModul(*entry.record, v, entry.part(voices[v]));
    return e;
}
