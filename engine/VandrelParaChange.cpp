// The drum engine's follow-up of a parameter change made through the
// parameter path (editor, host, controllers, importers) or of a whole
// instrument after a program load (parameter -1): the machine-wide pan law,
// output and send routes, insert slots, the "Edited" flag, the zones that
// follow a pad's trigger, MIDI channels, the voice limit, the voice filter
// type, the running phases of the voice LFOs, the data folder a start-up
// kit names and the layer rows' external sample editor menus.
//
// Runs on the user-interface thread (or in the host's parameter calls),
// never in the block render; what the audio thread's note handling reads is
// handed to it through the editor-to-audio ring.
#include "Source/Synth/CmdCodes.h"
#include "Source/Synth/Instrument_c.h"
#include "engine/VandrelTone_c.h"
#include "engine/Vandrel_c.h"

#include <algorithm>

namespace {

// True when the changed part is `owner` or another instance of its module
// (all instances of a module share one parameter set).
bool isPart(const Part_c* part, const Part_c& owner) {
    return part != nullptr && (part == &owner || (owner.getParaSet() != nullptr && part->getParaSet() == owner.getParaSet()));
}

// The sample display's zoom entry, redrawn when the shown layer turns round.
constexpr int SampleDisplayZoom = 5243;
// The kit's and loops' tunings count semitones; the voices' pitch unit is 48.
constexpr float PitchUnitsPerSemitone = 0.020833334f;
// A pad's program moves through the process-wide clipboard under this name.
constexpr const char* PadClipboardName = "DrumPad";
// What the clipboard holds: a pad's (or auxiliary instrument's) program, a
// slice's.
constexpr int CopiedPad = 1, CopiedSlice = 2;

// The parameter is `offset` of one of the sample memory's 30 layers.
bool isLayerPara(int parameter, int offset) {
    for (int layer = 0; layer < WaveRAM2_c::Layers; ++layer)
        if (parameter == WaveRAM2_c::layerPara(layer, offset))
            return true;
    return false;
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
    // insert slot's new effect makes its memory, a MIDI channel is kept in
    // the preferences, and the play-time steps below reach the editor,
    // loads, the clipboard and the saved mutes: those follow-ups are handed
    // to the editor side.
    if (part != nullptr && !all && handFollowUpToEditor()) {
        bool slotChange = false;
        for (int slot = 0; slot < VandrelInst_c::Slots; ++slot)
            slotChange = slotChange || (insPart && (parameter == VandrelGloIns_c::effType(slot) ||
                                                    parameter == VandrelGloIns_c::effOn(slot)));
        bool channelChange = isPart(part, engineSet) && parameter == VandrelGlo_c::pMidiChannelKit;
        for (int loop = 0; loop < Loops; ++loop)
            channelChange = channelChange || (isPart(part, engineSet) && parameter == VandrelGlo_c::midiChannelLoop(loop));
        if (slotChange || channelChange || editorSideStep(part, parameter)) {
            holdCmdtoGUI(ToEditor::FollowUp, set, parameter, reinterpret_cast<uint64_t>(part), 0, HD_Append);
            return;
        }
    }
    const bool slice = insRow && i >= FirstSlice;
    const int sliceLoop = slice ? (i - FirstSlice) / SlicesPerLoop : -1;
    // A slice's own edit is a layout the detector did not make: its
    // slicer asks before slicing anew.
    if (slice && part != nullptr && !all && !isPart(part, slicers[sliceLoop]))
        slicers[sliceLoop].setAskBeforeReslicing(true);
    const bool enginePart = isPart(part, engineSet);
    const bool memoryPart = isPart(part, sampleMemory);

    // A slice's zoom is the zoom of every slice of its loop.
    if (slice && ((insPart && parameter == VandrelGloIns_c::pSDZoom) || all)) {
        const int zoom = insSet.getParaVal(i, VandrelGloIns_c::pSDZoom);
        for (int k = 0; k < SlicesPerLoop; ++k)
            insSet.setParaVal(FirstSlice + SlicesPerLoop * sliceLoop + k, VandrelGloIns_c::pSDZoom, zoom);
        refocus(i);
    }
    if (slice && insPart && parameter == VandrelGloIns_c::pGroupID)
        restoreSliceSelection(sliceLoop);

    // A start-up kit in a library's kits folder moves the data folder there.
    if (isPart(part, sysGlo) && parameter == SysGlo_c::pDefaultPresetPath)
        followDefaultPresetPath();

    if (isPart(part, synGlo) && parameter == SynGlo_c::pEditPage)
        postprocessPageChange();

    // The kit's and the loops' tunings, in the voices' pitch unit, reach
    // their instruments' note starts.
    if ((enginePart && parameter == VandrelGlo_c::pKitTuning) || all) {
        const float offset = tuningOffset(VandrelGlo_c::pKitTuning);
        for (int k = 0; k < FirstSlice; ++k)
            getChannel(k).setTuning(offset);
    }
    for (int loop = 0; loop < Loops; ++loop) {
        if (!((enginePart && parameter == VandrelGlo_c::loopTuning(loop)) || all))
            continue;
        const float offset = tuningOffset(VandrelGlo_c::loopTuning(loop));
        for (int k = 0; k < SlicesPerLoop; ++k)
            getChannel(FirstSlice + SlicesPerLoop * loop + k).setTuning(offset);
    }

    // Mute and solo of the kit and loop groups.
    if (enginePart) {
        for (int group = KitGroup; group < MuteGroups; ++group) {
            if (parameter == VandrelGlo_c::groupMute(group))
                consistentMuteSolo(group, false, KitGroup, MuteGroups - 1, true);
            if (parameter == VandrelGlo_c::groupSolo(group))
                consistentMuteSolo(group, true, KitGroup, MuteGroups - 1, true);
        }
    }

    // "Edit Mode": the sound-and-effects view keeps the page's instrument
    // (only one that lies on the page); the edit view brings it back.
    if (enginePart && parameter == VandrelGlo_c::pEditMode) {
        const int page = synGlo.getParaVal(0, SynGlo_c::pEditPage);
        if (page >= 0 && page < Pages) {
            if (engineSet.getParaVal(0, VandrelGlo_c::pEditMode) == VandrelGlo_c::EditModeSndFx)
                rememberEditedOnPage(page);
            else
                setEditIns(lastEditedOfPage(page));
        }
    }

    if (enginePart) {
        for (int loop = 0; loop < Loops; ++loop) {
            if (parameter == VandrelGlo_c::sliceSelectorMode(loop))
                restoreSliceSelection(loop);
            if (parameter == VandrelGlo_c::allSlicesInOneGroup(loop))
                setAllGroupX(loop, engineSet.getParaVal(0, VandrelGlo_c::allSlicesInOneGroup(loop)) != 0);
        }
    }

    // Start and stop with the host's transport, for the groove and each loop.
    if ((enginePart && parameter == VandrelGlo_c::pStartStopKit) || all)
        groovePlayer.setParaVal(0, MIDIPlayer_c::pFlagStartStop, engineSet.getParaVal(0, VandrelGlo_c::pStartStopKit));
    for (int loop = 0; loop < Loops; ++loop)
        if ((enginePart && parameter == VandrelGlo_c::startStopLoop(loop)) || all)
            loopPlayers[loop].setParaVal(0, MIDIPlayer_c::pFlagStartStop,
                                         engineSet.getParaVal(0, VandrelGlo_c::startStopLoop(loop)));

    if (all || (enginePart && (parameter == VandrelGlo_c::pPerfSetViewState ||
                               parameter == VandrelGlo_c::pSampleBrowser)))
        setPadDisplay();

    if (enginePart && parameter == VandrelGlo_c::pEditedPad)
        setEditIns(engineSet.getParaVal(0, VandrelGlo_c::pEditedPad) - 1);

    // Every voice module's instances share one set with a row per
    // instrument, so voice 0's modules stand for all of them.
    VandrelTone_c& voice = getVandrelVoice(0);

    // The machine-wide pan law reaches every instrument's pan stage; the
    // stage reads it at each note start.
    if ((isPart(part, sysGlo) && parameter == SysGlo_c::pPanMode) || all) {
        ParaSet_c* panSet = voice.panner.getParaSet();
        const int mode = sysGlo.getParaVal(0, SysGlo_c::pPanMode);
        // Each program change runs this for every row: the rows already on
        // the law (nearly all of them) are passed over.
        for (int j = 0; panSet != nullptr && j < Instruments; ++j) {
            Parameter_c* law = panSet->getPara(j, PanVol_c::ParaPanMode);
            if (law != nullptr && law->getVal() != mode)
                law->setVal(mode);
        }
    }

    if (insRow) {
        // Output and send routes follow their selecting parameters.
        const bool outputChange = synInsPart && parameter == SynGloIns_c::pOutputSelection;
        const bool sendChange = insPart && (parameter == VandrelGloIns_c::pSFx0Route ||
                                            parameter == VandrelGloIns_c::pSFx1Route);
        if ((all && getRoutedAtEnd() != i) || outputChange || sendChange)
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
            // Each program change runs this: the zones already on the
            // trigger (all of them after a pad's start-up values) are
            // passed over, their follow-ups having run when they were set.
            const int trigger = synGloIns.getParaVal(i, SynGloIns_c::pTrigger);
            const bool plain = getPlainFollowUps();
            for (int layer = 0; layer < WaveRAM2_c::Layers; ++layer)
                for (const int offset : {WaveRAM2_c::ZoneLo, WaveRAM2_c::ZoneHi}) {
                    const int para = WaveRAM2_c::layerPara(layer, offset);
                    if (plain || sampleMemory.getParaVal(i, para) != trigger)
                        sampleMemory.setParaVal(i, para, trigger);
                }
        }
    }

    Synth::postprocessParaChange(set, part, parameter);

    // MIDI channels of the kit and the loops reach their instruments; a
    // channel changed becomes the machine's setting, one applied again
    // after a load does not.
    if (isPart(part, engineSet)) {
        if (parameter == VandrelGlo_c::pMidiChannelKit)
            updateMIDICh(-1, true);
        for (int loop = 0; loop < Loops; ++loop)
            if (parameter == VandrelGlo_c::midiChannelLoop(loop))
                updateMIDICh(loop, true);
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

    // Note numbers shown as names or numbers, once the engine is open.
    if (isPart(part, sysGlo) && parameter == SysGlo_c::pNoteDisplayType && getFlagInitialized()) {
        postprocessNoteDisplay();
        updateEditor();
        updateHostDisplay();
    }

    // A pad's sound source decides which drum notes the kit has.
    if (i < FirstSlice) {
        if ((insPart && parameter == VandrelGloIns_c::pGen0Type) || all) {
            updateEditor();
            mapGM();
        }
        if (part != nullptr || all)
            session.previewPrepared = false;
    }

    // The voice filter takes the instrument's filter type as a full change,
    // so voices playing the instrument follow at once.
    if ((insPart && parameter == VandrelGloIns_c::pFilterType) || all)
        voice.filter.setParaVal(i, FilterSV3_c::ParaType, insSet.getParaVal(i, VandrelGloIns_c::pFilterType));

    // A layer row's "ExtEditor" menu: edit, copy and edit, or reload.
    for (int row = 0; enginePart && row < VandrelGlo_c::ExtEditorRows; ++row)
        if (parameter == VandrelGlo_c::extEditor(row))
            extEditor(row);

    if (insPart && parameter == VandrelGloIns_c::pFileIO)
        copyOrPaste(i);

    // The sample display of the edited instrument's layer.
    const bool sampleDisplay = synGlo.getParaVal(0, SynGlo_c::pSampleDisplay) != 0;
    if (sampleDisplay) {
        session.shownSample = std::clamp(session.shownSample, 0, WaveRAM2_c::Layers - 1);
        if (all || (memoryPart && parameter == WaveRAM2_c::layerPara(session.shownSample, WaveRAM2_c::Reverse)))
            updateEditor(SampleDisplayZoom, true);
    }
    // A layer gained or lost its sample.
    if (memoryPart && isLayerPara(parameter, WaveRAM2_c::CmdLoadFilename)) {
        updateEditor();
        mapGM();
    }
    if ((insPart && parameter == VandrelGloIns_c::pSDZoom) || all)
        setSliderSize(i);
    if (sampleDisplay &&
        (all || (memoryPart && parameter == WaveRAM2_c::layerPara(session.shownSample, WaveRAM2_c::StartFrame))))
        updateEditor();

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
        // The host's tempo is asked for on the audio thread, or before
        // audio has run; a change on another thread takes the tempo the
        // last block found (asking the host there would race the audio
        // thread's own reading of the time info).
        if (!tempoRead) {
            if (getAudioThreadId() == 0 || onAudioThread())
                getHostTempoInfo();
            tempoRead = true;
        }
        const bool running = insSet.getParaVal(i, VandrelGloIns_c::lfoPerm(k)) != 0;
        const double step = running ? lfo.getSyncStepUp(i) / FramesPerLFOStep : 0.0;
        applyInstrumentSync(i, k, step, switchChange || all);
    }

    // A pad's info follows its sound source while samples load. A restored
    // state, program or pad file brings its own: its category ("Type") is
    // the user's, never put back to the model's.
    if (((insPart && parameter == VandrelGloIns_c::pGen0Type) || (all && !flags.stateRestore)) &&
        sampleMemory.getFlagLoadEnabled())
        updatePadAttributes(i);
}

bool Vandrel_c::recallMachineParts() {
    const bool settings = Synth::recallMachineParts();
    const bool options = recallMachinePart(machineOptions, [](int) { return false; });
    return settings || options;
}

bool Vandrel_c::editorSideStep(const Part_c* part, int parameter) {
    using G = VandrelGloIns_c;
    using E = VandrelGlo_c;
    if (isPart(part, insSet))
        return parameter == G::pSDZoom || parameter == G::pGroupID || parameter == G::pGen0Type ||
               parameter == G::pFileIO;
    if (isPart(part, synGlo))
        return parameter == SynGlo_c::pEditPage;
    if (isPart(part, sysGlo))
        return parameter == SysGlo_c::pNoteDisplayType || parameter == SysGlo_c::pDefaultPresetPath;
    if (isPart(part, sampleMemory))
        return isLayerPara(parameter, WaveRAM2_c::CmdLoadFilename) || isLayerPara(parameter, WaveRAM2_c::Reverse) ||
               isLayerPara(parameter, WaveRAM2_c::StartFrame);
    if (!isPart(part, engineSet))
        return false;
    const bool muteOrSolo = parameter >= E::groupMute(KitGroup) && parameter < E::groupSolo(MuteGroups);
    const bool loopSwitches = parameter >= E::sliceSelectorMode(0) && parameter < E::allSlicesInOneGroup(Loops);
    const bool startStop = parameter >= E::pStartStopKit && parameter < E::startStopLoop(Loops);
    const bool extEditorMenu = parameter >= E::extEditor(0) && parameter < E::extEditor(E::ExtEditorRows);
    return muteOrSolo || loopSwitches || startStop || extEditorMenu || parameter == E::pEditMode ||
           parameter == E::pEditedPad ||
           parameter == E::pPerfSetViewState || parameter == E::pSampleBrowser;
}

float Vandrel_c::tuningOffset(int parameter) {
    const Parameter_c* p = engineSet.getParaPtr(0, parameter);
    return p != nullptr ? p->getReal() * PitchUnitsPerSemitone : 0.0f;
}

int Vandrel_c::copyKindOf(int instrument) { return instrument < FirstSlice ? CopiedPad : CopiedSlice; }

void Vandrel_c::copyOrPaste(int i) {
    const int action = insSet.getParaVal(i, VandrelGloIns_c::pFileIO);
    if (action == static_cast<int>(FileIO_t::Copy)) {
        handleInstFileIO(i, FileIO_t::Copy, PadClipboardName);
        return;
    }
    if (action != static_cast<int>(FileIO_t::Paste))
        return;
    // A program pastes only into its own kind of instrument, whichever
    // engine of the process copied it.
    const int kind = getClipboardKind();
    if (i < FirstSlice) {
        if (kind == CopiedPad)
            handleInstFileIO(i, FileIO_t::Paste, PadClipboardName);
        return;
    }
    if (kind != CopiedSlice)
        return;
    // The slice keeps its place in the loop and its key.
    const int startPara = WaveRAM2_c::layerPara(0, WaveRAM2_c::StartFrame);
    const int endPara = WaveRAM2_c::layerPara(0, WaveRAM2_c::EndFrame);
    const int rootPara = WaveRAM2_c::layerPara(0, WaveRAM2_c::Root);
    const int start = sampleMemory.getParaVal(i, startPara);
    const int end = sampleMemory.getParaVal(i, endPara);
    const int root = sampleMemory.getParaVal(i, rootPara);
    handleInstFileIO(i, FileIO_t::Paste, PadClipboardName);
    sampleMemory.setParaVal(i, startPara, start);
    sampleMemory.setParaVal(i, endPara, end);
    sampleMemory.setParaVal(i, rootPara, root);
    sampleMemory.setParaVal(i, WaveRAM2_c::layerPara(0, WaveRAM2_c::ZoneLo), root);
    sampleMemory.setParaVal(i, WaveRAM2_c::layerPara(0, WaveRAM2_c::ZoneHi), root);
}
