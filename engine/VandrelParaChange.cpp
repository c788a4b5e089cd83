// The drum engine's follow-up of a parameter change made through the
// parameter path (editor, host, controllers, importers) or of a whole
// instrument after a program load (parameter -1): the machine-wide pan law,
// output and send routes, insert slots, the "Edited" flag, the zones that
// follow a pad's trigger, MIDI channels, the voice limit, the voice filter
// type and the running phases of the voice LFOs.
//
// Runs on the user-interface thread (or in the host's parameter calls),
// never in the block render; what the audio thread's note handling reads is
// handed to it through the editor-to-audio ring.
#include "Source/Synth/CmdCodes.h"
#include "Source/Synth/Instrument_c.h"
#include "engine/VandrelTone_c.h"
#include "engine/Vandrel_c.h"

namespace {

// True when the changed part is `owner` or another instance of its module
// (all instances of a module share one parameter set).
bool isPart(const Part_c* part, const Part_c& owner) {
    return part != nullptr && (part == &owner || (owner.getParaSet() != nullptr && part->getParaSet() == owner.getParaSet()));
}

// "Voices" at its top value ("full") lets the instrument use every voice.
constexpr int VoicesFull = 9;
// Voice LFO steps are per control step of 8 frames; the running phases of
// the instruments advance per frame.
constexpr double FramesPerLFOStep = 8.0;

} // namespace

void Vandrel_c::postprocessParaChange(int set, Part_c* part, int parameter) {
    const bool all = parameter == -1;
    const bool insRow = set >= 0 && set < Instruments;
    const int i = insRow ? set : 0;
    const bool insPart = isPart(part, insSet);
    const bool synInsPart = isPart(part, synGloIns);

    // A controller write on the audio thread runs this follow-up there. An
    // insert slot's new effect makes its memory, and a MIDI channel is kept
    // in the preferences: those follow-ups are handed to the editor side.
    if (part != nullptr && !all && handFollowUpToEditor()) {
        bool slotChange = false;
        for (int slot = 0; slot < VandrelInst_c::Slots; ++slot)
            slotChange = slotChange || (insPart && (parameter == VandrelGloIns_c::effType(slot) ||
                                                    parameter == VandrelGloIns_c::effOn(slot)));
        bool channelChange = isPart(part, engineSet) && parameter == VandrelGlo_c::pMidiChannelKit;
        for (int loop = 0; loop < Loops; ++loop)
            channelChange = channelChange || (isPart(part, engineSet) && parameter == VandrelGlo_c::midiChannelLoop(loop));
        if (slotChange || channelChange) {
            holdCmdtoGUI(ToEditor::FollowUp, set, parameter, reinterpret_cast<uint64_t>(part), 0, HD_Append);
            return;
        }
    }
    // Every voice module's instances share one set with a row per
    // instrument, so voice 0's modules stand for all of them.
    VandrelTone_c& voice = getVandrelVoice(0);

    // The machine-wide pan law reaches every instrument's pan stage; the
    // stage reads it at each note start.
    if ((isPart(part, sysGlo) && parameter == SysGlo_c::pPanMode) || all) {
        ParaSet_c* panSet = voice.panner.getParaSet();
        const int mode = sysGlo.getParaVal(0, SysGlo_c::pPanMode);
        for (int j = 0; panSet != nullptr && j < Instruments; ++j)
            panSet->setParaVal(j, PanVol_c::ParaPanMode, mode);
    }

    if (insRow) {
        // Output and send routes follow their selecting parameters.
        const bool outputChange = synInsPart && parameter == SynGloIns_c::pOutputSelection;
        const bool sendChange = insPart && (parameter == VandrelGloIns_c::pSFx0Route ||
                                            parameter == VandrelGloIns_c::pSFx1Route);
        if (all || outputChange || sendChange)
            getRegistry().doRoute(i);

        // Insert slots: a new type or switch selects the slot's effect.
        for (int slot = 0; slot < VandrelInst_c::Slots; ++slot) {
            const bool slotChange = insPart && (parameter == VandrelGloIns_c::effType(slot) ||
                                                parameter == VandrelGloIns_c::effOn(slot));
            if (slotChange || all)
                getChannel(i).doRouteFx(insSet.getParaVal(i, VandrelGloIns_c::effType(slot)), slot);
        }

        // "Edited" cannot be switched off from outside.
        if (synInsPart && parameter == SynGloIns_c::pEdited && synGloIns.getParaVal(i, SynGloIns_c::pEdited) == 0)
            synGloIns.getParaSet()->setParaVal(i, SynGloIns_c::pEdited, 1);

        // A pad's layers answer its trigger key; an old kit keeps the zones
        // it stores.
        if (i < FirstSlice && ((synInsPart && parameter == SynGloIns_c::pTrigger) || all) && !flags.oldKit) {
            const int trigger = synGloIns.getParaVal(i, SynGloIns_c::pTrigger);
            for (int layer = 0; layer < WaveRAM2_c::Layers; ++layer) {
                sampleMemory.setParaVal(i, WaveRAM2_c::layerPara(layer, WaveRAM2_c::ZoneLo), trigger);
                sampleMemory.setParaVal(i, WaveRAM2_c::layerPara(layer, WaveRAM2_c::ZoneHi), trigger);
            }
        }
    }

    Synth::postprocessParaChange(set, part, parameter);

    // MIDI channels of the kit and the loops reach their instruments.
    if (isPart(part, engineSet)) {
        if (parameter == VandrelGlo_c::pMidiChannelKit)
            updateMIDICh(-1);
        for (int loop = 0; loop < Loops; ++loop)
            if (parameter == VandrelGlo_c::midiChannelLoop(loop))
                updateMIDICh(loop);
    }
    if (all && insRow) {
        if (i == 0)
            updateMIDICh(-1);
        for (int loop = 0; loop < Loops; ++loop)
            if (i == FirstSlice + SlicesPerLoop * loop)
                updateMIDICh(loop);
    }

    if (!insRow)
        return;

    // The voice limit, handed to the instrument's note handling.
    if ((insPart && parameter == VandrelGloIns_c::pVoices) || all) {
        if (insSet.getRenderParaPtr(i) == nullptr)
            return;
        const int voicesValue = insSet.getParaVal(i, VandrelGloIns_c::pVoices);
        applyInstrumentSetting(i, SettingVoiceLimit, voicesValue >= VoicesFull ? Voices : voicesValue);
    }

    // The voice filter takes the instrument's filter type as a full change,
    // so voices playing the instrument follow at once.
    if ((insPart && parameter == VandrelGloIns_c::pFilterType) || all)
        voice.filter.setParaVal(i, FilterSV3_c::ParaType, insSet.getParaVal(i, VandrelGloIns_c::pFilterType));

    // Voice LFOs switched to run on across notes start at the instrument's
    // running phase, which advances by the LFO's tempo step. A new switch
    // restarts the phase; a new rate or division only changes its step.
    bool tempoRead = false;
    for (int k = 0; k < VandrelTone_c::LFOCount; ++k) {
        LFOSimp_c& lfo = voice.lfo[k];
        const bool switchChange = insPart && parameter == VandrelGloIns_c::lfoPerm(k);
        const bool rateChange = isPart(part, lfo) &&
                                (parameter == LFOSimp_c::ParaFrequency || parameter == LFOSimp_c::ParaDivision);
        if (!(switchChange || rateChange || all))
            continue;
        if (!tempoRead) {
            getHostTempoInfo();
            tempoRead = true;
        }
        const bool running = insSet.getParaVal(i, VandrelGloIns_c::lfoPerm(k)) != 0;
        const double step = running ? lfo.getSyncStepUp(i) / FramesPerLFOStep : 0.0;
        applyInstrumentSync(i, k, step, switchChange || all);
    }
}
