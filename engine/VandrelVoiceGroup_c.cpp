// The later stages of one instrument's voices, rendered side by side.

#include "engine/VandrelVoiceGroup_c.h"

#include "Source/Synth/Synth.h"
#include "engine/VandrelTone_c.h"

#include <bit>
#include <cstdint>

namespace {
constexpr int SlotChannels = 2;
}

void VandrelVoiceGroup_c::create(int blockFrames, const float* zeroSource) {
    // Voice buffers keep their start for every voice, as the engine's own.
    for (int s = 0; s < Slots; ++s) {
        filBuf[s].create("Group FilBuf", blockFrames, SlotChannels, zeroSource, true, false);
        panBuf[s].create("Group PanBuf", blockFrames, SlotChannels, zeroSource, true, false);
    }
}

void VandrelVoiceGroup_c::open(const Instrument_c* instrument, Synth* engine, int blockFrames) {
    // A block longer than the slots stays closed: its voices render alone.
    owner = blockFrames >= 0 && blockFrames <= filBuf[0].getCapacity() ? instrument : nullptr;
    synth = engine;
    frames = blockFrames;
    count = 0;
}

void VandrelVoiceGroup_c::flush() {
    if (count == 0)
        return;
    static_assert(Slots <= 64, "a slot's bit in one word");
    FilterSV3_c* filters[Slots];
    PhaHum_c* hums[Slots];
    int filterCount = 0;
    int humCount = 0;
    for (int s = 0; s < count; ++s) {
        if (slots[s].filter)
            filters[filterCount++] = &slots[s].voice->filter;
        if (slots[s].hum)
            hums[humCount++] = &slots[s].voice->hum;
    }
    FilterSV3_c::renderGroup(filters, filterCount, frames);
    // A finished generator ends the voice once its filter has rung out:
    // judged on the filter's output, before the hum stage adds to it.
    uint64_t finish = 0;
    for (int s = 0; s < count; ++s)
        if (slots[s].finishIfSilent && panBuf[s].isSilent())
            finish |= uint64_t{1} << s;
    PhaHum_c::renderGroup(hums, humCount, frames);
    PanVol_c* panners[Slots];
    for (int s = 0; s < count; ++s)
        panners[s] = &slots[s].voice->panner;
    PanVol_c::renderGroup(panners, count, frames);
    count = 0;
    if (synth != nullptr)
        for (uint64_t rest = finish; rest != 0; rest &= rest - 1)
            synth->finishVoice(slots[std::countr_zero(rest)].voiceIndex);
}

void VandrelVoiceGroup_c::close() {
    flush();
    owner = nullptr;
    synth = nullptr;
}
