// Note intake of the drum engine: which instrument takes a host note, the
// note 84 to 35 substitution of the kit, the records a note start and end
// send to the editor side (edited pad, slice lamps), activity displays, the
// mute of the kit and loop groups, which instruments the state keeps,
// which instrument a program memory was built for, and what a host's
// program state does to a slice.
#include "Source/Synth/ChunkChain.h"
#include "Source/Synth/CmdCodes.h"
#include "Source/Synth/ParaSet_c.h"
#include "engine/Vandrel_c.h"

#include <algorithm>
#include <cstdio>

namespace {

int clampInstrument(int instrument) { return std::clamp(instrument, 0, Vandrel_c::Instruments - 1); }

bool validGroup(int group) { return group >= 0 && group < Vandrel_c::MuteGroups; }

// A kit instrument's note, with note 84 played as 35 while "Map 35 to 84" is
// on.
NoteC_c kitNote(Vandrel_c& engine, int instrument, NoteC_c note) {
    if (instrument < Vandrel_c::FirstSlice && note.key == Vandrel_c::MappedKickKey &&
        engine.getMachineOptions().getParaVal(0, SysGloVandrel_c::pMap35To84) != 0)
        note.key = Vandrel_c::KickKey;
    return note;
}

int triggerOf(Vandrel_c& engine, int instrument) {
    const ParaSet_c* set = engine.getSynGloIns().getParaSet();
    return set != nullptr ? set->valueAt(clampInstrument(instrument), SynGloIns_c::pTrigger) : 0;
}

} // namespace

int Vandrel_c::muteGroupOf(int instrument) {
    if (instrument < FirstSlice)
        return KitGroup;
    return std::min((instrument - FirstSlice) / SlicesPerLoop, Loops - 1) + 1;
}

// ---------------------------------------------------------------------------
// Audio thread

bool Vandrel_c::InstrumentWants(int instrument, NoteC_c note) {
    // Every instrument on the channel asks with its own copy of the note, so
    // the substitution below never changes what the next one is asked.
    if (!InsOnCh(instrument, note.channel))
        return false;
    const int i = clampInstrument(instrument);
    // The machine option is read only for the one note it can change.
    if (note.key == MappedKickKey)
        note = kitNote(*this, i, note);
    return note.key == triggerOf(*this, i);
}

bool Vandrel_c::InstrumentMayWant(int instrument, const KeySet_t& keys) {
    // An instrument plays its trigger key only, a kit instrument on the kick
    // key also the key mapped to it (whether the mapping is on or not).
    const int i = clampInstrument(instrument);
    const int trigger = triggerOf(*this, i);
    return keys.has(trigger) || (i < FirstSlice && trigger == KickKey && keys.has(MappedKickKey));
}

int Vandrel_c::noteOn(int instrument, NoteC_c note, NoteC_c received) {
    const int i = clampInstrument(instrument);
    note = kitNote(*this, i, note);
    if (getMachineOptions().getParaVal(0, SysGloVandrel_c::pNoteSelectsPad) != 0)
        holdCmdtoGUI(ToEditor::EditIns, i, 0, 0, 0, HD_RemoveDouble);
    if (i >= FirstSlice)
        holdCmdtoGUI(ToEditor::SliceLamp, i, note.key, 0, 0, HD_Append);
    // The base refuses the note while the instrument or its group is muted.
    return Synth::noteOn(i, note, received);
}

void Vandrel_c::noteOff(int instrument, NoteC_c note) {
    const int i = clampInstrument(instrument);
    // A slice's lamp goes out only with the release of its own key.
    if (i >= FirstSlice && note.key == triggerOf(*this, i))
        holdCmdtoGUI(ToEditor::SliceLamp, i, -note.key, 0, 0, HD_Append);
    // Substituted as at note start, so the release finds that voice.
    Synth::noteOff(i, kitNote(*this, i, note));
}

void Vandrel_c::showActivity(int instrument) {
    if (instrument < FirstSlice)
        Synth::showActivity(instrument);
    else if (instrument == getEditIns())
        updateEditor(VandrelId::EditedTriggerPad, false);
}

bool Vandrel_c::InsIsGrpMuted(int instrument) { return getGrpMute(muteGroupOf(clampInstrument(instrument))) == 1; }

// ---------------------------------------------------------------------------
// Group mute and solo: "Kit Mute"/"Kit Solo" for group 0, "Loop Mute"/"Loop
// Solo" of loop g - 1 for group g. Other groups read 0 and take no value.

int Vandrel_c::getGrpMute(int group) {
    return validGroup(group) ? engineSet.getParaVal(0, VandrelGlo_c::groupMute(group)) : 0;
}

int Vandrel_c::getGrpSolo(int group) {
    return validGroup(group) ? engineSet.getParaVal(0, VandrelGlo_c::groupSolo(group)) : 0;
}

void Vandrel_c::setGrpMute(int group, int value) {
    if (validGroup(group))
        engineSet.setParaVal(0, VandrelGlo_c::groupMute(group), value != 0 ? 1 : 0);
}

void Vandrel_c::setGrpSolo(int group, int value) {
    if (validGroup(group))
        engineSet.setParaVal(0, VandrelGlo_c::groupSolo(group), value != 0 ? 1 : 0);
}

// ---------------------------------------------------------------------------
// State

bool Vandrel_c::needToSave(int instrument) {
    if (instrument < 0 || instrument >= Instruments)
        return false;
    // The library's scratch pad and the previews are never kept. A slice
    // carries a program only while its loop's slicer holds a cut loop that
    // reaches it, or while the loop's sample is missing: then as many
    // slices as the loop was saved with keep theirs.
    if (instrument >= FirstSlice) {
        const int loop = (instrument - FirstSlice) / SlicesPerLoop;
        const int slice = (instrument - FirstSlice) % SlicesPerLoop;
        WaveSlicer_c& slicer = slicers[loop];
        if (slicer.isLoopLoaded())
            return slice < slicer.getSliceCount();
        return sampleMemory.getTrouble(slicer.getFirstInstrument(), 0) != WaveRAM2_c::NoTrouble &&
               slice < std::clamp(slicer.getParaVal(0, WaveSlicer_c::pSlices), 0, SlicesPerLoop);
    }
    if (instrument >= Pads)
        return false;
    // A sampler pad that names samples keeps them, found or not.
    return insSet.getParaVal(instrument, VandrelGloIns_c::pGen0Type) != VandrelGloIns_c::GenSampler ||
           sampleMemory.InsHasSamples(instrument) || sampleMemory.InsNamesSamples(instrument);
}

void Vandrel_c::markProgramOwner(int instrument) {
    if (ParaSet_c* set = insSet.getParaSet(); set != nullptr && instrument >= 0 && instrument < Instruments)
        set->setParaVal(instrument, VandrelGloIns_c::pSavedFrom, instrument + 1);
}

int Vandrel_c::programOwner(const void* data, int size) {
    ParaSet_c* set = insSet.getParaSet();
    ChunkBlock_t block;
    int said = 0;
    if (!findProgramBlock(ModuleRegistry_c::PerInstrument, data, size, set, block) ||
        !set->storedNumber(block.start, block.size, VandrelGloIns_c::pSavedFrom, &said))
        return -1;
    const int instrument = said - 1;
    return instrument >= 0 && instrument < Instruments && !isAuxiliary(instrument) ? instrument : -1;
}

bool Vandrel_c::isEmptySliceProgram(const void* data, int size) {
    ParaSet_c* set = sampleMemory.getParaSet();
    ChunkBlock_t block;
    int end = 0;
    if (!findProgramBlock(ModuleRegistry_c::PerInstrument, data, size, set, block) ||
        !set->storedNumber(block.start, block.size, WaveRAM2_c::layerPara(0, WaveRAM2_c::EndFrame), &end))
        return true;
    return end == 0;
}

std::string Vandrel_c::programRefusal(int instrument, const void* data, int size) {
    if (instrument < FirstSlice || instrument >= Instruments || needToSave(instrument) ||
        isEmptySliceProgram(data, size))
        return {};
    const int loop = (instrument - FirstSlice) / SlicesPerLoop;
    const int slice = (instrument - FirstSlice) % SlicesPerLoop;
    WaveSlicer_c& slicer = slicers[loop];
    char text[256];
    if (slicer.isLoopLoaded())
        std::snprintf(text, sizeof text,
                      "This preset was saved from slice %d of loop %d, which is cut into %d slices now: cut the loop "
                      "into %d slices or more, then load the preset again.",
                      slice + 1, loop + 1, slicer.getSliceCount(), slice + 1);
    else
        std::snprintf(text, sizeof text,
                      "This preset was saved from slice %d of loop %d, which holds no loop now: load the loop, then "
                      "load the preset again.",
                      slice + 1, loop + 1);
    return text;
}

int Vandrel_c::takeProgramState(int instrument, const void* data, int size) {
    if (instrument < FirstSlice || instrument >= Instruments)
        return Synth::takeProgramState(instrument, data, size);
    const int loop = (instrument - FirstSlice) / SlicesPerLoop;
    const int slice = (instrument - FirstSlice) % SlicesPerLoop;
    WaveSlicer_c& slicer = slicers[loop];
    if (!slicer.isLoopLoaded() || slice >= slicer.getSliceCount() || !isEmptySliceProgram(data, size))
        return Synth::takeProgramState(instrument, data, size);
    using W = WaveRAM2_c;
    // The loop's sample and where the slice starts in it, before the
    // program names another sample or none.
    const Tool::Disk::Path_c loopFile = sampleMemory.getSampleFilename(instrument, 0);
    const int start = sampleMemory.getParaVal(instrument, W::layerPara(0, W::StartFrame));
    const int result = Synth::takeProgramState(instrument, data, size);
    if (result <= 0)
        return result;
    if (sampleMemory.getSampleFilename(instrument, 0) != loopFile)
        sampleMemory.setParaPath(instrument, W::layerPara(0, W::Filename), loopFile);
    // An End Frame of 0 plays to the loop's end: the first slice's empty
    // range lies one frame in. Starts still rise slice by slice, so the cut
    // reads back the same from a saved state.
    const int at = std::max(start, 1);
    slicer.setWaveRAM(instrument, WaveSlicer_c::FirstKey + slice, at, at);
    slicer.waveRAM2SliceData();
    slicer.updateSDD();
    return result;
}
