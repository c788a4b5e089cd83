// The later stages of one instrument's voices, rendered side by side.

#include "engine/VandrelVoiceGroup_c.h"

#include "Source/Synth/Synth.h"
#include "engine/VandrelTone_c.h"

#include "dsp/WideLanes.h"

#include <algorithm>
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

void VandrelVoiceGroup_c::renderFilters(int from, int to) {
    static_assert(Slots <= 64, "a slot's bit in one word");
    FilterSV3_c* filters[Slots];
    int filterCount = 0;
    for (int s = from; s < to; ++s)
        if (slots[s].filter)
            filters[filterCount++] = &slots[s].voice->filter;
    if (filterCount > 0)
        FilterSV3_c::renderGroup(filters, filterCount, frames);
    // A finished generator ends the voice once its filter has rung out:
    // judged on the filter's output, before the hum stage adds to it.
    for (int s = from; s < to; ++s)
        if (slots[s].finishIfSilent && panBuf[s].isSilent())
            silent |= uint64_t{1} << s;
}

void VandrelVoiceGroup_c::renderHums(int from, int to, bool skipPass) {
    PhaHum_c* hums[Slots];
    int humCount = 0;
    for (int s = from; s < to; ++s)
        if (slots[s].hum && !(skipPass && slots[s].owner >= 0 && owners[slots[s].owner].pass))
            hums[humCount++] = &slots[s].voice->hum;
    if (humCount > 0)
        PhaHum_c::renderGroup(hums, humCount, frames);
}

void VandrelVoiceGroup_c::renderFront(int from, int to) {
    renderFilters(from, to);
    renderHums(from, to, false);
}

void VandrelVoiceGroup_c::renderBack(int from, int to) {
    PanVol_c* panners[Slots];
    for (int s = from; s < to; ++s)
        panners[s - from] = &slots[s].voice->panner;
    PanVol_c::renderGroup(panners, to - from, frames);
    finishSilent(from, to);
}

void VandrelVoiceGroup_c::finishSilent(int from, int to) {
    // The slots below n, for n from 0 to 64 (a shift by 64 is undefined):
    // an owner that came after every slot was taken has the range [64, 64).
    const auto below = [](int n) { return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1; };
    const uint64_t range = below(to) & ~below(from);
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
    // The sums of the voice pass hold a block of at most its MaxFrames.
    ahead = blockFrames >= 0 && blockFrames <= filBuf[0].getCapacity() && blockFrames <= VoicePass::MaxFrames;
    synth = engine;
    frames = blockFrames;
    count = base = 0;
    owner = nullptr;
    silent = 0;
    ownerCount = 0;
}

void VandrelVoiceGroup_c::beginOwner(const Instrument_c* instrument, bool pass) {
    owner = ahead ? instrument : nullptr;
    ownerFirst = count;
    ownerPass = pass;
}

void VandrelVoiceGroup_c::endOwner() {
    if (owner != nullptr && ownerCount < Slots)
        owners[ownerCount++] = OwnerRange_t{owner, ownerFirst, count, ownerPass, false};
    owner = nullptr;
    ownerPass = false;
    base = count;
}

void VandrelVoiceGroup_c::renderPass() {
    int passCount = 0;
    for (int k = 0; k < ownerCount; ++k) {
        OwnerRange_t& r = owners[k];
        if (!r.pass)
            continue;
        r.summed = false;
        // The sums start as a cleared buffer holds the silence pattern.
        for (float* sum : sums[k])
            std::copy(Synth::NullBuffer, Synth::NullBuffer + frames, sum);
        const int firstVoice = passCount;
        bool taken = true;
        for (int s = r.first; s < r.end && taken; ++s) {
            VandrelTone_c* voice = slots[s].voice;
            VoicePass::Voice_t& v = passVoices[passCount];
            v.sampler = slots[s].pass ? &voice->sampler : nullptr;
            v.hum = slots[s].hum ? &voice->hum : nullptr;
            v.panner = &voice->panner;
            v.sumL = sums[k][0];
            v.sumR = sums[k][1];
            v.summed = &r.summed;
            v.patternAgain = true;
            // A voice the pass plays, or one whose samples its earlier stages
            // left in its slot.
            taken = slots[s].pass ? VoicePass::take(v, frames) : VoicePass::takeInput(v, panBuf[s], frames);
            if (taken)
                passSlots[passCount++] = s;
        }
        if (taken)
            continue;
        // A voice that cannot take the pass after all: the owner's voices
        // render their players now, as they would have at their own render,
        // and go through the stages.
        for (int p = firstVoice; p < passCount; ++p)
            VoicePass::giveBack(passVoices[p]);
        passCount = firstVoice;
        r.pass = false;
        for (int s = r.first; s < r.end; ++s)
            if (slots[s].pass)
                slots[s].voice->renderPassFallback(*this, slots[s], frames);
        renderHums(r.first, r.end, false);
    }
    if (passCount == 0)
        return;
    VoicePass::render(passVoices, passCount, frames);
    for (int p = 0; p < passCount; ++p) {
        Slot_t& slot = slots[passSlots[p]];
        if (slot.pass)
            slot.ended = slot.ended || !passVoices[p].playing;
    }
}

void VandrelVoiceGroup_c::finishEnded(int from, int to) {
    if (synth == nullptr)
        return;
    for (int s = from; s < to; ++s)
        if (slots[s].pass && slots[s].ended)
            synth->finishVoice(slots[s].voiceIndex);
}

void VandrelVoiceGroup_c::renderAhead() {
    if (!ahead || base <= 0)
        return;
    // The filters first: they leave the samples the pass reads for their
    // voices. The hum stages of the owners outside the pass, then the pass.
    renderFilters(0, base);
    renderHums(0, base, true);
    renderPass();
}

bool VandrelVoiceGroup_c::flushOwner(const Instrument_c* instrument) {
    if (!ahead)
        return false;
    for (int k = 0; k < ownerCount; ++k) {
        OwnerRange_t& r = owners[k];
        if (r.instrument != instrument)
            continue;
        // The voices that ended in their players come first, as they end at
        // once in their instrument's render of its voices.
        finishEnded(r.first, r.end);
        if (r.pass) {
            // What the pan stages would have added into the cleared buffer,
            // then the voices whose filters fell silent ended.
            InBuffer2_c* target = r.end > r.first ? slots[r.first].voice->panner.getOutBuf(true) : nullptr;
            float* left = nullptr;
            float* right = nullptr;
            if (r.summed && target != nullptr && target->wantWriteStereo(&left, &right, true)) {
                std::copy(sums[k][0], sums[k][0] + frames, left);
                std::copy(sums[k][1], sums[k][1] + frames, right);
                target->doneWriteStereo(true);
            }
            finishSilent(r.first, r.end);
        } else if (r.end > r.first) {
            renderBack(r.first, r.end);
        }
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
