// The drum engine's state restores: the framework's readers of the state
// chunk, its bank blocks and program memories, run with the state-restore
// flag raised, so a restore changes the engine only: the MIDI channels a
// restored state brings reach the instruments and players but never the
// machine-wide preferences, which keep the user's own.
#include "Source/Synth/SynGlo_c.h"
#include "base/ScopeExit.h"
#include "engine/VandrelIds.h"
#include "engine/Vandrel_c.h"

namespace {

// Restores nest (a bank restore reads program memories): each raises its
// flags with FlagRaised_c, which puts back what they were.

// "Edit Page": the loop pages.
constexpr int FirstLoopPage = 3, LastLoopPage = 8;

} // namespace

VstInt32 Vandrel_c::setChunk(void* data, VstInt32 size, bool isPreset) {
    const MissingReport_c report(*this);
    const FlagRaised_c restoring(flags.stateRestore);
    if (isPreset) {
        const VstInt32 result = Synth::setChunk(data, size, isPreset);
        if (result > 0)
            afterRestore();
        return result;
    }
    const FlagRaised_c whole(flags.hostRestore);
    const VstInt32 result = Synth::setChunk(data, size, isPreset);
    if (result > 0)
        afterRestore();
    return result;
}

int Vandrel_c::setChunkBank(const void* data, int size, int instrumentOffset, int sendOffset, bool skipGlobals) {
    // Kit loads read banks too: they write no machine-wide preferences
    // either.
    const FlagRaised_c restoring(flags.stateRestore);
    const FlagRaised_c chunk(flags.chunkLoading);
    const FlagRaised_c loop(flags.loopLoading);
    if (flags.hostRestore)
        clearKit();
    if (!flags.kitLoading)
        sampleMemory.setFlagAskForMissing(true);
    const int result = Synth::setChunkBank(data, size, instrumentOffset, sendOffset, skipGlobals);
    if (result > 0)
        afterRestore();
    // A restored state brings its slices' ranges: each loop's slicer reads
    // them back from its slice instruments and asks before slicing anew.
    if (flags.hostRestore) {
        for (int l = 0; l < Loops; ++l) {
            const int first = FirstSlice + SlicesPerLoop * l;
            const Tool::Disk::Path_c file = sampleMemory.getSampleFilename(first, 0);
            if (ParaSet_c* slicerSet = slicers[l].getParaSet(); slicerSet != nullptr && !file.empty())
                slicerSet->setParaPath(0, WaveSlicer_c::pFilename, file);
            slicers[l].restoreSlicePoints();
            slicers[l].setAskBeforeReslicing(true);
        }
    }
    // A bank load leaves the editor on the first loop page when it was on a
    // loop page, with that page's loop attached as the page follow-up
    // attaches it: its slices, lamps and slicer controls.
    const int page = synGlo.getParaVal(0, SynGlo_c::pEditPage);
    if (page >= FirstLoopPage && page <= LastLoopPage) {
        synGlo.setParaVal(0, SynGlo_c::pEditPage, FirstLoopPage);
        engineSet.setParaVal(0, VandrelGlo_c::editedSlice(0), 0);
        slicers[0].updateSDD();
        postprocessPageChange();
        updateEditor(VandrelId::sliceSelector(0), false);
    }
    if (result > 0)
        afterRestore();
    return result;
}

void Vandrel_c::afterRestore() {
    // Solos arrive as plain values: each level counts them afresh and
    // forgets the mutes it saved before, so the last solo going off lets
    // everything play.
    recountSolos();
    // The volumes are applied by their entries' callbacks, which a restore
    // does not run.
    applyGroupVolume();
    // A restored state brings its own slice groups: what group X kept goes.
    if (flags.hostRestore)
        forgetSavedSliceGroups();
}

int Vandrel_c::setChunkPreset(int instrument, const void* data, int size, const Tool::Disk::Path_c* path) {
    const FlagRaised_c restoring(flags.stateRestore);
    const FlagRaised_c chunk(flags.chunkLoading);
    if (!flags.kitLoading && !flags.loopLoading)
        sampleMemory.setFlagAskForMissing(true);
    if (instrument >= 0 && instrument < Instruments)
        sampleMemory.clearAllSampleLimits(instrument);
    return Synth::setChunkPreset(instrument, data, size, path);
}

std::string Vandrel_c::playingSoundName() {
    Kel::String_c name;
    kitSet.getParaString(0, KitGlo_c::pKitName, &name);
    return name.c_str();
}

int Vandrel_c::defaultGlobalDisplayEntry(int display) {
    // In the order the directory defines them: the pads', then the slices'.
    return display == 0 ? VandrelId::KitLoadedDisplay : VandrelId::EditedSliceLevel;
}
