// The instrument channel: equaliser, three insert slots and three output
// stages working on the engine's "InsBuf".

#include "engine/VandrelInst_c.h"

#include "engine/VandrelVoiceGroup_c.h"

#include "Source/Synth/InBuffer2_c.h"
#include "Source/Synth/PolyNoteTable_c.h"
#include "Source/Synth/Synth.h"
#include "dsp/WideLanes.h"
#include "engine/VandrelTone_c.h"
#include "engine/VandrelGloIns_c.h"

#include <algorithm>

namespace {
// Voices an instrument may hold: the whole shared pool.
constexpr int MaxVoicesPerInstrument = 64;
} // namespace

VandrelInst_c::VandrelInst_c() : Instrument_c(Channels) {
    for (int s = 0; s < Slots; ++s) {
        for (int t = 0; t < EffectTypes; ++t) {
            VariatorInst_c* fx = effectPart(s, t);
            definePart(EffectTypes * s + t, fx);
            fx->setInactive();
        }
        gates[s].create(this, nullptr);
        pingPongs[s].setLinkedPans(true);
    }
    definePart(EqPart, &eq);
    for (int o = 0; o < Outputs; ++o)
        definePart(FirstOutputPart + o, &outputs[o]);
}

VandrelInst_c::~VandrelInst_c() = default;

VariatorInst_c* VandrelInst_c::effectPart(int slot, int type) {
    switch (type) {
    case VandrelGloIns_c::EffDelay:
        return &delays[slot];
    case VandrelGloIns_c::EffPingPong:
        return &pingPongs[slot];
    case VandrelGloIns_c::EffFlanger:
        return &flangers[slot];
    case VandrelGloIns_c::EffFilter:
        return &filters[slot];
    case VandrelGloIns_c::EffReverb:
        return &reverbs[slot];
    case VandrelGloIns_c::EffGator:
        return &gates[slot];
    case VandrelGloIns_c::EffWahWah:
        return &wahs[slot];
    case VandrelGloIns_c::EffCompressor:
        return &compressors[slot];
    default:
        return &crushers[slot];
    }
}

VariatorInst_c* VandrelInst_c::getEffect(int slot, int type) {
    if (slot < 0 || slot >= Slots || type < 0 || type >= EffectTypes)
        return nullptr;
    return effectPart(slot, type);
}

void VandrelInst_c::create(Synth* engine, int instrument, VandrelGloIns_c* set) {
    Instrument_c::create(engine, instrument, MaxVoicesPerInstrument, true);
    insRow = set != nullptr && set->getParaSet() != nullptr ? set->getRenderParaPtr(instrument) : nullptr;
    if (insRow == nullptr)
        return;
    const Note_c start(StartKey, StartVelocity);
    for (int s = 0; s < Slots; ++s)
        for (int t = 0; t < EffectTypes; ++t)
            effectPart(s, t)->prepProc(instrument, start, false);
    // The framework's note start binds the row; readiness follows it.
    eq.Part_c::prepProc(instrument, start, false);
    eq.ReadyThenCache(CacheNoteStart);
    for (GloVolPan_c& stage : outputs)
        stage.prepProc(instrument, start, false);
}

void VandrelInst_c::render(int frames) {
    // The voices' filters, hum and pan stages come before the channel's
    // (those of voices rendered ahead: their pan stages).
    if (voiceGroup != nullptr && !voiceGroup->flushOwner(this))
        voiceGroup->flush();
    const Parameter_c* row = insRow;
    InBuffer2_c* channel = eq.getInBuf();
    if (row == nullptr || channel == nullptr) {
        Instrument_c::render(frames);
        return;
    }
    if (row[VandrelGloIns_c::pEQOn].getVal() != 0)
        eq.EQ3_c::render(frames);
    for (int s = 0; s < Slots; ++s) {
        Part_c* fx = current[s].load(std::memory_order_acquire);
        if (fx != nullptr && row[VandrelGloIns_c::effOn(s)].getVal() != 0 && fx->getFlagReady())
            static_cast<VariatorInst_c*>(fx)->renderII(frames);
    }
    for (GloVolPan_c& stage : outputs)
        stage.render(frames);
    // Voices or an effect's tail wrote the channel this block: it stays
    // active; otherwise it sleeps until its next event.
    insActive = channel->getWriteState() != InBuffer2_c::WriteNone;
}

Compressor_c* VandrelInst_c::aheadCompressor() {
    const Parameter_c* row = insRow;
    if (row == nullptr || eq.getInBuf() == nullptr || row[VandrelGloIns_c::pEQOn].getVal() != 0)
        return nullptr;
    for (int s = 0; s < Slots; ++s) {
        Part_c* fx = current[s].load(std::memory_order_acquire);
        if (fx == nullptr || row[VandrelGloIns_c::effOn(s)].getVal() == 0 || !fx->getFlagReady())
            continue;
        return fx == &compressors[s] && compressors[s].followsAhead() ? &compressors[s] : nullptr;
    }
    return nullptr;
}

void VandrelInst_c::renderAll(int frames) {
    if (voiceGroup == nullptr) {
        Instrument_c::renderAll(frames);
        return;
    }
    voiceGroup->open(this, synth, frames);
    Instrument_c::renderAll(frames);
    voiceGroup->close();
}

bool VandrelInst_c::openVoicesAhead(int frames) {
    if (voiceGroup == nullptr || !voiceGroup->isAhead() || voiceGroup->getFrames() != frames || synth == nullptr)
        return false;
    // A voice that could not take a slot would render its whole chain into
    // the channel's buffer now, before the instruments ahead of this one.
    // Where every voice's pan stage can, the voices take the voice pass
    // (the fast kernels only: the plain ones stay the reference).
    bool pass = WideLanes::active();
    PolyNoteTable_c* table = synth->getNoteTable();
    if (table != nullptr)
        for (int v = table->getFirstActiveNote(index, nullptr); v >= 0; v = table->getNextActiveNote(index, nullptr)) {
            // The drum engine's voices are all its own.
            auto* voice = static_cast<VandrelTone_c*>(synth->getVoice(v));
            if (voice == nullptr || !voice->rendersInGroup())
                return false;
            pass = pass && voice->fitsVoicePass();
        }
    voiceGroup->beginOwner(this, pass);
    return true;
}

void VandrelInst_c::closeVoicesAhead() {
    if (voiceGroup != nullptr)
        voiceGroup->endOwner();
}

InBuffer2_c* VandrelInst_c::getOutBuf(int output) {
    if (output < 0 || output >= Outputs)
        return nullptr;
    return distinctTarget(output);
}

InBuffer2_c* VandrelInst_c::distinctTarget(int k) {
    InBuffer2_c* seen[Outputs] = {};
    int count = 0;
    for (GloVolPan_c& stage : outputs) {
        // The stages keep their target as every part does: read it without
        // a virtual call (the host block asks for every target).
        InBuffer2_c* target = stage.Part_c::getOutBuf(true);
        if (target == nullptr || std::find(seen, seen + count, target) != seen + count)
            continue;
        seen[count++] = target;
    }
    return k < count ? seen[k] : nullptr;
}

void VandrelInst_c::doRouteFx(int type, int slot) {
    if (slot < 0 || slot >= Slots)
        return;
    type = std::clamp(type, 0, EffectTypes - 1);
    // The old effect is out of use (and its render left) before the slot
    // names the new one; the new one is made active after.
    if (Part_c* old = current[slot].load(std::memory_order_relaxed))
        old->setInactive();
    Part_c* fx = effectPart(slot, type);
    current[slot].store(fx, std::memory_order_release);
    if (insRow != nullptr && insRow[VandrelGloIns_c::effOn(slot)].getVal() != 0)
        fx->setActive();
}
