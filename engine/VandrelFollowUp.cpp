// The drum engine's consistency rules after defaults and loads, the MIDI
// channel settings of the kit and the loops, the follow-up of send-unit
// parameters and the note-name display of trigger and base notes.

#include "Source/Synth/CmdCodes.h"
#include "engine/Vandrel_c.h"

#include "base/OsLib_c.h"
#include "dsp/SamQD_c.h"

#include <algorithm>
#include <cstdio>

namespace {
// "Edit Page" of the framework's global set: 0..2 the kit pages, 3..8 the
// loops; the highest page there is.
constexpr int SynGloEditPage = 25;
constexpr int LastEditPage = 9;
// The highest "Mode" of a controller assignment.
constexpr int LastControllerMode = 5;
// Slice s of a loop answers key 36 + s.
constexpr int FirstSliceKey = 36;
// "Out Vol." of an insert compressor is held at 0 dB.
constexpr int UnityVolume = 0;
constexpr const char* PadChannelKey = "QDVMidiPad";
constexpr const char* LoopChannelKeyStem = "QDVMidiLoop";
} // namespace

// ---------------------------------------------------------------------------
// Consistency rules

void Vandrel_c::makeSure(int first, int end) {
    Synth::makeSure(first, end);
    if (synGloSet != nullptr)
        synGloSet->setParaHiVal(0, SynGloEditPage, LastEditPage);
    if (ecsSet != nullptr)
        ecsSet->setParaHiVal(0, ECS2_c::pMode, LastControllerMode);
}

void Vandrel_c::makeSure(int i) {
    Synth::makeSure(i);
    if (i < 0 || i >= Instruments)
        return;
    for (int s = 0; s < VandrelInst_c::Slots; ++s)
        if (VariatorInst_c* compressor = channels[i].getEffect(s, VandrelGloIns_c::EffCompressor))
            compressor->setParaVal(i, Compressor_c::ParaOutVol, UnityVolume);
    if (synGloIns.getParaPtr(i, SynGloIns_c::pProgram) == nullptr)
        return;
    synGloIns.setParaVal(i, SynGloIns_c::pProgram, i);
    if (i >= FirstSlice) {
        synGloIns.setParaVal(i, SynGloIns_c::pTrigger, FirstSliceKey + (i - FirstSlice) % SlicesPerLoop);
        sampleMemory.setParaVal(i, WaveRAM2_c::layerPara(0, WaveRAM2_c::SuppressAutoXCross), 1);
    } else if (!flags.oldKit) {
        // Clearing the kit follows the pad up whole right after: the zones
        // are then only set here.
        const int trigger = synGloIns.getParaVal(i, SynGloIns_c::pTrigger);
        ParaSet_c* memorySet = sampleMemory.getParaSet();
        for (int layer = 0; layer < WaveRAM2_c::Layers; ++layer)
            for (const int offset : {WaveRAM2_c::ZoneLo, WaveRAM2_c::ZoneHi}) {
                if (zonesFollowedUpLater && memorySet != nullptr)
                    memorySet->setParaVal(i, WaveRAM2_c::layerPara(layer, offset), trigger);
                else
                    sampleMemory.setParaVal(i, WaveRAM2_c::layerPara(layer, offset), trigger);
            }
    }
    if (GenDrumSynth_c* diroRaver = diroRaverOfVoice0())
        diroRaver->makeSure(i);
}

// ---------------------------------------------------------------------------
// MIDI channels

void Vandrel_c::updateMIDICh(int which, bool changed) {
    if (which < 0) {
        const int channel = engineSet.getParaVal(0, VandrelGlo_c::pMidiChannelKit);
        for (int i = 0; i < FirstSlice; ++i)
            synGloIns.setParaVal(i, SynGloIns_c::pInsChIdx, channel);
        if (changed && !flags.stateRestore)
            OsLib_c::remindLong(PadChannelKey, channel);
        groovePlayer.setParaVal(0, MIDIPlayer_c::pFlagChannelLock, 1);
        groovePlayer.setParaVal(0, MIDIPlayer_c::pChannelToLock, channel);
        return;
    }
    const int loop = std::min(which, Loops - 1);
    const int channel = engineSet.getParaVal(0, VandrelGlo_c::midiChannelLoop(loop));
    const int first = FirstSlice + SlicesPerLoop * loop;
    for (int i = first; i < first + SlicesPerLoop; ++i)
        synGloIns.setParaVal(i, SynGloIns_c::pInsChIdx, channel);
    if (changed && !flags.stateRestore) {
        char key[32];
        std::snprintf(key, sizeof key, "%s%d", LoopChannelKeyStem, loop);
        OsLib_c::remindLong(key, channel);
    }
    loopPlayers[loop].setParaVal(0, MIDIPlayer_c::pFlagChannelLock, 1);
    loopPlayers[loop].setParaVal(0, MIDIPlayer_c::pChannelToLock, std::clamp(channel, 0, 15));
}

// ---------------------------------------------------------------------------
// Send units

void Vandrel_c::postprocessParaChangeFxs(int unit, Part_c* part, int parameter) {
    if (unit < 0 || unit >= SendUnits)
        return;
    VandrelFxSend_c& send = sendUnits[unit];
    if (parameter != -1 && part != &send)
        return;
    // A controller write on the audio thread: a slot's new effect makes its
    // memory, so the editor side carries the follow-up out.
    const bool slotChange = parameter >= VandrelFxSend_c::ParaType0 &&
                            parameter < VandrelFxSend_c::ParaType0 + 2 * VandrelFxSend_c::SlotCount;
    if (slotChange && handFollowUpToEditor()) {
        holdCmdtoGUI(ToEditor::FollowUp, unit, parameter, reinterpret_cast<uint64_t>(part),
                     ToEditor::FollowUpOfSendUnit, HD_Append);
        return;
    }
    for (int s = 0; s < VandrelFxSend_c::SlotCount; ++s) {
        const int type = VandrelFxSend_c::ParaType0 + 2 * s;
        if (parameter == -1 || parameter == type || parameter == type + 1)
            send.doRouteFx(s);
    }
    if (parameter == -1 || parameter == VandrelFxSend_c::ParaOutput) {
        const int k = std::clamp(send.getParaVal(unit, VandrelFxSend_c::ParaOutput), 0, getOutputObjectCount() - 1);
        send.getOutputStage().setOutBuf(unit, &outputObjects[k], nullptr);
    }
}

// ---------------------------------------------------------------------------
// Note display

void Vandrel_c::postprocessNoteDisplay() {
    const bool asNames = sysGlo.getParaVal(0, SysGlo_c::pNoteDisplayType) == 0;
    Part_c* sampler = firstPartOf(graph.voice.sampler);
    for (int i = 0; i < Instruments; ++i) {
        if (sampler != nullptr)
            if (Parameter_c* base = sampler->getParaPtr(i, SamQD_c::ParaBaseNote))
                base->setFlagDisplayNote(asNames);
        if (Parameter_c* trigger = synGloIns.getParaPtr(i, SynGloIns_c::pTrigger))
            trigger->setFlagDisplayNote(asNames);
    }
    for (int pad = 0; pad < PadMapper_c::Pads; ++pad)
        for (int map = 0; map < PadMapper_c::Maps; ++map)
            if (Parameter_c* trigger = padMapper.getParaPtr(0, PadMapper_c::padTrigger(pad, map)))
                trigger->setFlagDisplayNote(asNames);
}

Part_c* Vandrel_c::firstPartOf(int record) const {
    const RegMod_t* r = registry.getRecord(record);
    return r != nullptr && r->parts != nullptr && r->count > 0 ? r->parts[0] : nullptr;
}

GenDrumSynth_c* Vandrel_c::diroRaverOfVoice0() const {
    return static_cast<GenDrumSynth_c*>(firstPartOf(graph.voice.diroRaver));
}
