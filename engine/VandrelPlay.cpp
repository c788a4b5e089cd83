// Play-time logic of the drum engine on the user-interface side: the
// editor's trigger pads, mute and solo of pads and of the kit and loop
// groups, velocity zones from a curve, the kit and loop volumes, the General
// MIDI substitution of the groove's drum notes, the info parameters of a
// pad, the program blocks that pass in silence, and group edits (one change
// carried to every instrument of the edited instrument's edit group, also
// from a MIDI controller).
//
// Notes played here reach the audio thread only through the editor-to-audio
// ring; a group edit a controller makes on the audio thread is handed to the
// editor side through the audio-to-editor ring.

#include "Source/Synth/CmdCodes.h"
#include "Source/Synth/Instrument_c.h"
#include "engine/FourCC.h"
#include "engine/GroupDeltaValue_c.h"
#include "engine/Vandrel_c.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace {

// The trigger pads' entries: the edited instrument's, the kit page's
// (instruments 0..50) and the pad-map page's (pads 0..47).
constexpr int KitTriggerFirst = VandrelId::PadLamp;
constexpr int KitTriggerLast = KitTriggerFirst + Vandrel_c::FirstSlice - 1;
constexpr int MapTriggerFirst = VandrelId::PadMapTrigger;
constexpr int MapTriggerLast = MapTriggerFirst + Vandrel_c::Pads - 1;
// A trigger pad plays a little louder than the click's velocity.
constexpr int TriggerVelocityBoost = 8;

// Velocity curves of "Auto Vel Setting" 1..6: rising linear, logarithmic and
// steeper, then the same falling.
constexpr float AutoVelCurves[] = {1.0f, 1.4f, 2.0f, -1.0f, -1.4f, -2.0f};
// Velocities of a layer's zone run 1..127; the curve is sampled at 127
// points of which the last is 1.
constexpr int VelocitySteps = 126;
constexpr float ZoneSpan = 0.999f;

// Program blocks that no module of the engine reads and that are skipped
// without a word.
constexpr int SilentBlocks[] = {Vandrel::fourCC("ME05"), Vandrel::fourCC("ME06"), Vandrel::fourCC("VFS0"),
                                Vandrel::fourCC("VVS0")};

// Values of the pads' "Type" for the drum models; "Channels" counts from
// mono; the length and resolution a drum model reports.
constexpr int TypeKick = 1, TypeSnare = 2, TypeClosedHat = 3, TypeOpenHat = 4, TypeClap = 5, TypeRideCymbal = 6,
              TypeTom = 8, TypePlop = 14;
constexpr int ModelBits = 32;
constexpr int ModelLengthMs = 500;
constexpr double MsPerSecond = 1000.0;

// The "Type" a drum model gives its pad; -1 for the sampler and the Diro
// Raver.
int modelType(int generator) {
    using G = VandrelGloIns_c;
    switch (generator) {
    case G::GenKick1:
    case G::GenKick2:
        return TypeKick;
    case G::GenSnare1:
    case G::GenSnare2:
        return TypeSnare;
    case G::GenTom:
        return TypeTom;
    case G::GenOpenHat:
        return TypeOpenHat;
    case G::GenClosedHat:
        return TypeClosedHat;
    case G::GenRideCymbal:
    case G::GenCymbal2:
        return TypeRideCymbal;
    case G::GenClaps:
        return TypeClap;
    case G::GenPlop:
        return TypePlop;
    default:
        return -1;
    }
}

// Stores a value clamped to the parameter's range; the value arrives as a
// double so that a huge one is clamped before it becomes an integer.
void storeClamped(Part_c& part, int set, int parameter, double value) {
    const Parameter_c* p = part.getParaPtr(set, parameter);
    if (p == nullptr || !(value == value))
        return;
    const double clamped =
        std::clamp(value, static_cast<double>(p->getLowValue()), static_cast<double>(p->getHighValue()));
    part.setParaVal(set, parameter, static_cast<int>(clamped));
}

float gainOf(Part_c& part, int parameter) {
    const Parameter_c* p = part.getParaPtr(0, parameter);
    return p != nullptr ? p->getGain() : 1.0f;
}

} // namespace

// ---------------------------------------------------------------------------
// Trigger pads

void Vandrel_c::triggerNote(int entry, Note_c* note) {
    if (note == nullptr)
        return;
    int instrument = -1;
    int key = 0;
    if (entry == VandrelId::EditedTriggerPad) {
        instrument = getEditIns();
        // The edited instrument sounds at its first layer's root key.
        key = sampleMemory.getParaVal(instrument, WaveRAM2_c::layerPara(0, WaveRAM2_c::Root));
    } else if (entry >= KitTriggerFirst && entry <= KitTriggerLast) {
        instrument = entry - KitTriggerFirst;
    } else if (entry >= MapTriggerFirst && entry <= MapTriggerLast) {
        instrument = entry - MapTriggerFirst;
    } else {
        return;
    }
    instrument = std::clamp(instrument, 0, Instruments - 1);
    if (entry != VandrelId::EditedTriggerPad)
        key = synGloIns.getParaVal(instrument, SynGloIns_c::pTrigger);
    key = std::clamp(key, 0, 127);
    const int velocity = note->velocity > 0 ? std::clamp(note->velocity + TriggerVelocityBoost, 1, 127) : 0;
    holdProcNoteOn(instrument, NoteC_c(key, velocity, 0), false);
    if (instrument != getEditIns())
        setEditIns(instrument);
}

// ---------------------------------------------------------------------------
// Mute and solo

void Vandrel_c::consistentMuteSolo(int item, bool soloChanged, int first, int last, bool group) {
    // Only pads take part in instrument solo: a slice's own solo mutes
    // nobody.
    if (group)
        Synth::consistentMuteSolo(item, soloChanged, first, last, true);
    else
        Synth::consistentMuteSolo(item, soloChanged, 0, Pads - 1, false);
}

void Vandrel_c::recountSolos() {
    Synth::recountSolos(0, Pads - 1, false);
    Synth::recountSolos(KitGroup, MuteGroups - 1, true);
}

// ---------------------------------------------------------------------------
// Restored programs

bool Vandrel_c::shouldWeIgnore(int id, int) {
    return std::find(std::begin(SilentBlocks), std::end(SilentBlocks), id) != std::end(SilentBlocks);
}

// ---------------------------------------------------------------------------
// General MIDI substitution

void Vandrel_c::mapGM() {
    // A kit import maps once it is done.
    if (flags.kitLoading)
        return;
    // Clearing the kit makes the map once, after the last pad.
    if (gmMapHeld) {
        gmMapDue = true;
        return;
    }
    // Every run starts from the groove's notes as loaded: substitutes for
    // an earlier kit go.
    groovePlayer.unmapAll();
    gmMap.newRun();
    for (int pad = 0; pad < Pads; ++pad)
        if (sampleMemory.InsHasSamples(pad))
            gmMap.setAvailable(synGloIns.getParaVal(pad, SynGloIns_c::pTrigger));
    bool required[GMMap_c::LastNote + 1] = {};
    for (int note = GMMap_c::FirstNote; note < GMMap_c::LastNote; ++note) {
        required[note] = groovePlayer.isRequired(note);
        if (required[note])
            gmMap.setRequired(note);
    }
    for (int note = GMMap_c::FirstNote; note < GMMap_c::LastNote; ++note) {
        if (!required[note])
            continue;
        const int substitute = gmMap.use(note);
        if (substitute != note) {
            groovePlayer.map(note, substitute);
            gmMap.setRequired(substitute);
        }
    }
}

// ---------------------------------------------------------------------------
// Velocity zones

void Vandrel_c::setVel(int layers, float curve) {
    layers = std::min(layers, WaveRAM2_c::Layers);
    if (layers < 1)
        return;
    const int edited = std::clamp(getEditIns(), 0, Instruments - 1);
    const double exponent = curve >= 0.0f ? curve : 1.0f / std::fabs(curve);
    const float step = ZoneSpan / static_cast<float>(layers);
    float threshold = step;
    int low = 1;
    int layer = 0;
    for (int i = 0; i <= VelocitySteps && layer < layers; ++i) {
        const float x = static_cast<float>(i) / static_cast<float>(VelocitySteps);
        const auto v = static_cast<float>(std::pow(static_cast<double>(x), exponent));
        if (!(v > threshold))
            continue;
        int zoneLow = low, zoneHigh = i + 1;
        if (curve < 0.0f) {
            zoneLow = 127 - i;
            zoneHigh = 128 - low;
        }
        sampleMemory.setParaVal(edited, WaveRAM2_c::layerPara(layer, WaveRAM2_c::VeloLo), zoneLow);
        sampleMemory.setParaVal(edited, WaveRAM2_c::layerPara(layer, WaveRAM2_c::VeloHi), zoneHigh);
        threshold = static_cast<float>(layer + 2) * step;
        ++layer;
        low = i + 2;
    }
    updateEditor();
}

void Vandrel_c::doAutoVel(int, Part_c*, int) {
    // Loads run every directory callback; a restored setting redraws no
    // zones the user has set since.
    if (flags.stateRestore)
        return;
    const int choice = engineSet.getParaVal(0, VandrelGlo_c::pAutoVelSetting);
    if (choice < VandrelGlo_c::AutoVelUpLin || choice > VandrelGlo_c::AutoVelDownLog2)
        return;
    const int edited = std::clamp(getEditIns(), 0, Instruments - 1);
    setVel(sampleMemory.InsSamples(edited, true), AutoVelCurves[choice - VandrelGlo_c::AutoVelUpLin]);
}

// ---------------------------------------------------------------------------
// Group volume

void Vandrel_c::doGroupVolume(int, Part_c* part, int parameter) {
    // Every load runs the callbacks of all eight volumes: each applies the
    // group it names (the master volume all of them).
    if (part == &engineSet && parameter == VandrelGlo_c::pKitVolume) {
        applyGroupVolume(KitGroup);
        return;
    }
    for (int loop = 0; loop < Loops; ++loop) {
        if (part == &engineSet && parameter == VandrelGlo_c::loopVolume(loop)) {
            applyGroupVolume(loop + 1);
            return;
        }
    }
    applyGroupVolume();
}

void Vandrel_c::applyGroupVolume(int group) {
    // The main output stage only: the sends keep their levels.
    const float master = gainOf(synGlo, SynGlo_c::pMasterVol);
    if (group < 0 || group == KitGroup) {
        const float kit = master * gainOf(engineSet, VandrelGlo_c::pKitVolume);
        for (int i = 0; i < FirstSlice; ++i)
            channels[i].getOutputStage(0).setMasterVol(kit);
    }
    for (int loop = 0; loop < Loops; ++loop) {
        if (group >= 0 && group != loop + 1)
            continue;
        const float level = master * gainOf(engineSet, VandrelGlo_c::loopVolume(loop));
        for (int s = 0; s < SlicesPerLoop; ++s)
            channels[FirstSlice + SlicesPerLoop * loop + s].getOutputStage(0).setMasterVol(level);
    }
}

// ---------------------------------------------------------------------------
// Pad info

void Vandrel_c::updatePadAttributes(int pad) {
    if (pad < 0 || pad >= Instruments)
        return;
    const int generator = insSet.getParaVal(pad, VandrelGloIns_c::pGen0Type);
    if (generator == VandrelGloIns_c::GenDiroRaver)
        return;
    if (generator == VandrelGloIns_c::GenSampler) {
        // A pad with a sample missing keeps what it recorded of them.
        if (sampleMemory.InsMissesSamples(pad))
            return;
        storeClamped(insSet, pad, VandrelGloIns_c::pSampleRate, sampleMemory.getMaxSampleRate(pad));
        storeClamped(insSet, pad, VandrelGloIns_c::pBitDepth, sampleMemory.getMaxResolution(pad));
        storeClamped(insSet, pad, VandrelGloIns_c::pChannels, sampleMemory.getMaxChannels(pad) - 1);
        storeClamped(insSet, pad, VandrelGloIns_c::pSoundLength,
                     std::trunc(static_cast<double>(sampleMemory.getMaxLength(pad)) * MsPerSecond));
        return;
    }
    storeClamped(insSet, pad, VandrelGloIns_c::pSampleRate, std::trunc(static_cast<double>(getSynthSampleRate())));
    storeClamped(insSet, pad, VandrelGloIns_c::pBitDepth, ModelBits);
    storeClamped(insSet, pad, VandrelGloIns_c::pChannels, 0);
    storeClamped(insSet, pad, VandrelGloIns_c::pSoundLength, ModelLengthMs);
    const int type = modelType(generator);
    if (type >= 0)
        storeClamped(insSet, pad, VandrelGloIns_c::pType, type);
}

// ---------------------------------------------------------------------------
// Group edits

void Vandrel_c::groupEdit(int entry, int edited, PSUData_i* event) {
    Busy_c busy(guiBusy);
    edited = std::clamp(edited, 0, Instruments - 1);
    const int group = insSet.getParaVal(edited, VandrelGloIns_c::pGroupID);
    if (group == 0)
        return;
    const EPAS_c* e = epasTable.getValidEntry(entry);
    if (e == nullptr || e->getGroup() < 0)
        return;
    // The members take the parameter the edited instrument's change went
    // to: the entry's, moved by its layer selector.
    Part_c* part = nullptr;
    int parameter = -1;
    int set = -1;
    if (!getPartParaIdx(entry, &part, &parameter, &set) || part == nullptr)
        return;
    const auto* delta = dynamic_cast<const GroupDeltaValue_c*>(event);
    const bool pads = e->getGroup() == 0;
    const int first = pads ? 0 : FirstSlice;
    const int end = pads ? Pads : Instruments;
    const float copied = part->getPara01(edited, parameter);
    for (int j = first; j < end; ++j) {
        if (j == edited || insSet.getParaVal(j, VandrelGloIns_c::pGroupID) != group)
            continue;
        const float value =
            delta != nullptr ? std::clamp(part->getPara01(j, parameter) + delta->delta, 0.0f, 1.0f) : copied;
        setParameterCore(entry, part, j, parameter, value, true);
        if (EPASCallback_t callback = e->getCallback())
            (this->*callback)(entry, part, parameter);
        holdCmdtoRT(ToAudio::ControllerEcho, j, entry, 0, 0, HD_Append);
        // The entry's value copies land in the member's own block.
        doValueCopy(static_cast<int>(std::min<int64_t>(int64_t{j} * getIdStride() + entry, INT32_MAX)), value);
    }
    updateEditor();
}

void Vandrel_c::CCsetParameterCore(int id, Part_c* part, int set, int parameter, float value, bool group) {
    const float before = part != nullptr ? part->getPara01(set, parameter) : 0.0f;
    Synth::CCsetParameterCore(id, part, set, parameter, value, group);
    if (!group || part == nullptr)
        return;
    const float delta = value - before;
    if (handFollowUpToEditor()) {
        // The members' writes, their follow-ups and controller echoes are
        // editor-side work: carried out at the next idle.
        holdCmdtoGUI(GroupEditRecord, set, id, std::bit_cast<uint32_t>(delta), 0, HD_Append);
        return;
    }
    GroupDeltaValue_c moved(delta);
    groupEdit(id, set, &moved);
}

void Vandrel_c::touchedParameter(int id, bool touched) {
    // Learning reads it: an assignment learned while a control is touched
    // writes its edit group too.
    ecs.setTouchFlag(touched);
    Synth::touchedParameter(id, touched);
}

void Vandrel_c::groupEditFromRecord(const HoldData_c& record) {
    GroupDeltaValue_c moved(std::bit_cast<float>(static_cast<uint32_t>(record.first)));
    groupEdit(record.value, record.instrument, &moved);
}
