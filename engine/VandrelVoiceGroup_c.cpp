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
    // Beside voices taken ahead, a block of another length stays closed too.
    const bool fits = blockFrames >= 0 && blockFrames <= filBuf[0].getCapacity() && (!ahead || blockFrames == frames);
    owner = fits ? instrument : nullptr;
    synth = engine;
    if (!ahead)
        frames = blockFrames;
    count = base;
}

void VandrelVoiceGroup_c::renderFront(int from, int to) {
    static_assert(Slots <= 64, "a slot's bit in one word");
    FilterSV3_c* filters[Slots];
    PhaHum_c* hums[Slots];
    int filterCount = 0;
    int humCount = 0;
    for (int s = from; s < to; ++s) {
        if (slots[s].filter)
            filters[filterCount++] = &slots[s].voice->filter;
        if (slots[s].hum)
            hums[humCount++] = &slots[s].voice->hum;
    }
    if (filterCount > 0)
        FilterSV3_c::renderGroup(filters, filterCount, frames);
    // A finished generator ends the voice once its filter has rung out:
    // judged on the filter's output, before the hum stage adds to it.
    for (int s = from; s < to; ++s)
        if (slots[s].finishIfSilent && panBuf[s].isSilent())
            silent |= uint64_t{1} << s;
    if (humCount > 0)
        PhaHum_c::renderGroup(hums, humCount, frames);
}

void VandrelVoiceGroup_c::renderBack(int from, int to) {
    PanVol_c* panners[Slots];
    for (int s = from; s < to; ++s)
        panners[s - from] = &slots[s].voice->panner;
    PanVol_c::renderGroup(panners, to - from, frames);
    const uint64_t range = (to >= 64 ? ~uint64_t{0} : (uint64_t{1} << to) - 1) & ~((uint64_t{1} << from) - 1);
    const uint64_t finish = silent & range;
    silent &= ~range;
    if (synth != nullptr)
        for (uint64_t rest = finish; rest != 0; rest &= rest - 1)
            synth->finishVoice(slots[std::countr_zero(rest)].voiceIndex);
}

void VandrelVoiceGroup_c::flush() {
    if (count <= base)
        return;
    renderFront(base, count);
    renderBack(base, count);
    count = base;
}

void VandrelVoiceGroup_c::close() {
    flush();
    owner = nullptr;
    if (!ahead)
        synth = nullptr;
}

void VandrelVoiceGroup_c::openAhead(Synth* engine, int blockFrames) {
    ahead = blockFrames >= 0 && blockFrames <= filBuf[0].getCapacity();
    synth = engine;
    frames = blockFrames;
    count = base = 0;
    owner = nullptr;
    silent = 0;
    ownerCount = 0;
}

void VandrelVoiceGroup_c::beginOwner(const Instrument_c* instrument) {
    owner = ahead ? instrument : nullptr;
    ownerFirst = count;
}

void VandrelVoiceGroup_c::endOwner() {
    if (owner != nullptr && ownerCount < Slots)
        owners[ownerCount++] = OwnerRange_t{owner, ownerFirst, count};
    owner = nullptr;
    base = count;
}

void VandrelVoiceGroup_c::renderAhead() {
    if (ahead && base > 0)
        renderFront(0, base);
}

bool VandrelVoiceGroup_c::flushOwner(const Instrument_c* instrument) {
    if (!ahead)
        return false;
    for (int k = 0; k < ownerCount; ++k) {
        OwnerRange_t& r = owners[k];
        if (r.instrument != instrument)
            continue;
        if (r.end > r.first)
            renderBack(r.first, r.end);
        // Taken once: a second turn of the instrument in this block renders
        // its voices at that turn.
        r.instrument = nullptr;
        return true;
    }
    return false;
}

void VandrelVoiceGroup_c::closeAhead() {
    ahead = false;
    count = base = 0;
    owner = nullptr;
    synth = nullptr;
    silent = 0;
    ownerCount = 0;
}
