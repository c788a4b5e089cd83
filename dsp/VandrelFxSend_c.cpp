// The send-effect unit.

#include "dsp/VandrelFxSend_c.h"

#include "Source/Synth/ChunkChain.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {
// Fixed-width names, TypeNameWidth characters each, in the order of the Type enum; the type
// parameters read them as an enumeration.
constexpr char TypeNames[] = "Delay     PingPong  Flanger   Filter    Reverb    Gator     WahWah    CompressorCrusher   ";
constexpr int TypeNameWidth = 10;
constexpr int OutputNameWidth = 3;
} // namespace

// Each effect is defined as part TypeCount·slot + type and starts inactive, so it runs only after
// doRouteFx picks it. The equaliser and the output stage follow as parts 27 and 28.
VandrelFxSend_c::VandrelFxSend_c() {
    for (int s = 0; s < SlotCount; ++s) {
        for (int t = 0; t < TypeCount; ++t) {
            VariatorInst_c* fx = effectPart(s, t);
            definePart(TypeCount * s + t, fx);
            fx->setInactive();
        }
        gates[s].create(this, nullptr);
        pingPongs[s].setLinkedPans(true);
    }
    definePart(EqPart, &eq);
    definePart(OutputPart, &output);
}

// This frees the last name buffer built by getOutSelStr; when none was built, the pointer is null
// and free does nothing.
VandrelFxSend_c::~VandrelFxSend_c() { std::free(outSelNames); }

// Any type outside 0..7 lands on the crusher, so out-of-range values never yield null. getEffect
// checks its bounds and doRouteFx clamps before calling.
VariatorInst_c* VandrelFxSend_c::effectPart(int slot, int type) {
    switch (type) {
    case TypeDelay:
        return &delays[slot];
    case TypePingPong:
        return &pingPongs[slot];
    case TypeFlanger:
        return &flangers[slot];
    case TypeFilter:
        return &filters[slot];
    case TypeReverb:
        return &reverbs[slot];
    case TypeGate:
        return &gates[slot];
    case TypeWah:
        return &wahs[slot];
    case TypeCompressor:
        return &compressors[slot];
    default:
        return &crushers[slot];
    }
}

// Unlike effectPart, this returns null for any slot or type out of range.
VariatorInst_c* VandrelFxSend_c::getEffect(int slot, int type) {
    if (slot < 0 || slot >= SlotCount || type < 0 || type >= TypeCount)
        return nullptr;
    return effectPart(slot, type);
}

int VandrelFxSend_c::getChunkId() { return chunkFourCC('i', 'P', 'X', '0'); }

// The counts take effect only when getOutSelStr or the parameter definition next reads them.
void VandrelFxSend_c::setOuts(int stereo, int mono) {
    stereoOuts = stereo;
    monoOuts = mono;
}

const char* VandrelFxSend_c::getOutSelStr() {
    // Each count is clamped to 0..99 so that "S%02d" and "M%02d" always fit in three characters.
    const int stereo = std::clamp(stereoOuts, 0, MaxOutputsPerKind);
    const int mono = std::clamp(monoOuts, 0, MaxOutputsPerKind);
    // Three characters per name plus one terminator. Example: 2 stereo and 1 mono outputs give 10
    // bytes, "S01S02M01".
    char* text = static_cast<char*>(std::malloc(static_cast<size_t>(OutputNameWidth * (stereo + mono) + 1)));
    if (text == nullptr)
        return outSelNames;
    char* p = text;
    for (int i = 1; i <= stereo; ++i, p += OutputNameWidth)
        std::snprintf(p, OutputNameWidth + 1, "S%02d", i);
    for (int i = 1; i <= mono; ++i, p += OutputNameWidth)
        std::snprintf(p, OutputNameWidth + 1, "M%02d", i);
    *p = 0;
    // The old buffer is freed only after the new one is filled, so any pointer returned earlier is
    // no longer valid.
    std::free(outSelNames);
    outSelNames = text;
    return outSelNames;
}

void VandrelFxSend_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid())
        return;
    if (!paraSet->getParaDefined()) {
        Parameter_c* p = paraSet->getParaPtr(0);
        p[ParaVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
        // All three slots share the same name table; slots 0 and 2 default to Delay and slot 1 to
        // PingPong.
        p[ParaType0].createEnu("Eff 0 Type", "", 0, TypeCount - 1, TypeNameWidth, TypeDelay, TypeNames);
        p[ParaOn0].createOnOff("Eff 0 On", 0);
        p[ParaType1].createEnu("Eff 1 Type", "", 0, TypeCount - 1, TypeNameWidth, TypePingPong, TypeNames);
        p[ParaOn1].createOnOff("Eff 1 On", 0);
        p[ParaType2].createEnu("Eff 2 Type", "", 0, TypeCount - 1, TypeNameWidth, TypeDelay, TypeNames);
        p[ParaOn2].createOnOff("Eff 2 On", 0);
        const int outputs = std::clamp(stereoOuts, 0, MaxOutputsPerKind) + std::clamp(monoOuts, 0, MaxOutputsPerKind);
        // The highest index is one below the clamped output count and never below 0. One stereo
        // and no mono outputs give the single entry "S01".
        p[ParaOutput].createEnu("Output Selection Ins", "", 0, std::max(outputs - 1, 0), OutputNameWidth, 0,
                                getOutSelStr());
        p[ParaEqOn].createOnOff("EQ On", 0);
        paraSet->spreadPara();
    }
    // The row is bound even when the set was already defined, provided the unit has an index.
    if (getIndex() >= 0)
        renderRow = getRenderParaPtr(getIndex());
}

void VandrelFxSend_c::create(Synth* engine, int index) {
    Instrument_c::create(engine, index, 1, true);
    // Every effect of every type is prepared once with this fixed note, so a later doRouteFx can
    // switch to any of them without a note start.
    const Note_c start(StartKey, StartVelocity);
    for (int s = 0; s < SlotCount; ++s)
        for (int t = 0; t < TypeCount; ++t)
            effectPart(s, t)->prepProc(index, start, false);
    // The explicitly qualified calls run the Part_c note start for the equaliser and the output
    // stage rather than any override of their own.
    eq.Part_c::prepProc(index, start, false);
    output.Part_c::prepProc(index, start, false);
    // The framework's note start binds the row; readiness follows it.
    eq.ReadyThenCache(CacheNoteStart);
    output.ReadyThenCache(CacheNoteStart);
    if (paraSet != nullptr && paraSet->isValid())
        renderRow = getRenderParaPtr(index);
}

void VandrelFxSend_c::doRouteFx(int slot) {
    slot = std::clamp(slot, 0, SlotCount - 1);
    if (renderRow == nullptr)
        return;
    // Slot s reads its type at 1 + 2s and its switch at 2 + 2s; for example, slot 1 uses
    // parameters 3 and 4.
    const int type = std::clamp(renderRow[ParaType0 + 2 * slot].getVal(), 0, TypeCount - 1);
    // The old effect is out of use (and its render left) before the slot
    // names the new one; the new one is made active after.
    if (Part_c* old = current[slot].load(std::memory_order_relaxed))
        old->setInactive();
    Part_c* fx = effectPart(slot, type);
    // The release store pairs with the acquire loads in render and rendersNothing. A slot switched
    // off still stores its effect, and render skips it by the switch.
    current[slot].store(fx, std::memory_order_release);
    if (renderRow[ParaOn0 + 2 * slot].getVal() != 0)
        fx->setActive();
}

void VandrelFxSend_c::setBuffers(InBuffer2_c* send, InBuffer2_c* out) {
    for (int s = 0; s < SlotCount; ++s) {
        for (int t = 0; t < TypeCount; ++t) {
            VariatorInst_c* fx = effectPart(s, t);
            // All effects read and write the same send buffer, so each slot works in place on the
            // previous slot's result.
            fx->setInBuf(send);
            fx->setOutBufFixed(send, nullptr);
        }
    }
    eq.setInBuf(send);
    eq.setOutBufFixed(send, nullptr);
    output.setInBuf(send);
    output.setOutBufFixed(out, nullptr);
}

// After setBuffers, this is the send buffer shared by the whole chain.
InBuffer2_c* VandrelFxSend_c::getInBuf(int i) { return i == 0 ? delays[0].getInBuf() : nullptr; }

InBuffer2_c* VandrelFxSend_c::getOutBuf(int i) { return i == 0 ? output.getOutBuf(true) : nullptr; }

void VandrelFxSend_c::render(int n) {
    // The row is read once into a local, so the whole block uses the same row.
    const Parameter_c* row = renderRow;
    if (row == nullptr)
        return;
    for (int s = 0; s < SlotCount; ++s) {
        Part_c* fx = current[s].load(std::memory_order_acquire);
        // A slot never applied stops the whole chain for this block.
        if (fx == nullptr)
            return;
        // A slot runs only when it is switched on and its effect reports ready; otherwise the
        // buffer passes to the next slot unchanged.
        if (row[ParaOn0 + 2 * s].getVal() != 0 && fx->getFlagReady())
            static_cast<VariatorInst_c*>(fx)->renderII(n);
    }
    if (row[ParaEqOn].getVal() != 0)
        eq.EQ3_c::render(n);
    // The output stage runs on every block, whether or not any effect or the equaliser ran.
    output.render(n);
}

bool VandrelFxSend_c::rendersNothing() {
    // The tests render makes, in its order.
    const Parameter_c* row = renderRow;
    if (row == nullptr)
        return true;
    for (int s = 0; s < SlotCount; ++s) {
        Part_c* fx = current[s].load(std::memory_order_acquire);
        if (fx == nullptr)
            return true;
        // One slot that would render is enough to return false.
        if (row[ParaOn0 + 2 * s].getVal() != 0 && fx->getFlagReady())
            return false;
    }
    if (row[ParaEqOn].getVal() != 0)
        return false;
    // The output stage adds only an input written in this block.
    const InBuffer2_c* in = output.getInBuf();
    // With no input bound, or nothing written to it in this block, the output stage has nothing to
    // add.
    return in == nullptr || in->getWriteState() == InBuffer2_c::WriteNone;
}
