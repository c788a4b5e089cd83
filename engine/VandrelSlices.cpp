// The slice view's side of the loops: auditioning a slice, clicks that
// select a slice or paint its edit group, the selected flags and groups of
// the slice records the view shows, and "All Slices in One Group".
//
// Runs on the user-interface thread; slices are auditioned through the
// editor-to-audio ring. The records belong to the loop whose slicer attached
// them: every write here is skipped for other loops and while none is
// attached.

#include "engine/Vandrel_c.h"

#include <algorithm>

namespace {

// The loop of a slice selector entry (5423 + 9 x loop); -1 for any other
// entry.
int loopOfSelector(int entry) {
    for (int loop = 0; loop < Vandrel_c::Loops; ++loop)
        if (entry == VandrelId::sliceSelector(loop))
            return loop;
    return -1;
}

bool validSlice(int slice) { return slice >= 0 && slice < Vandrel_c::SlicesPerLoop; }

int validLoop(int loop) { return std::clamp(loop, 0, Vandrel_c::Loops - 1); }

int sliceInstrument(int loop, int slice) { return Vandrel_c::FirstSlice + Vandrel_c::SlicesPerLoop * loop + slice; }

} // namespace

void Vandrel_c::triggerSlice(int entry, int slice, Note_c note) {
    const int loop = loopOfSelector(entry);
    if (loop < 0 || !validSlice(slice))
        return;
    const int instrument = sliceInstrument(loop, slice);
    // A running loop player plays the slices itself.
    if (!loopPlayers[loop].isPlaying()) {
        const int key = std::clamp(synGloIns.getParaVal(instrument, SynGloIns_c::pTrigger), 0, 127);
        const int channel = std::clamp(synGloIns.getParaVal(instrument, SynGloIns_c::pInsChIdx), 0, 15);
        holdProcNoteOn(instrument, NoteC_c(key, std::clamp(note.velocity, 0, 127), channel), false);
    }
    if (instrument != getEditIns())
        setEditIns(instrument);
}

void Vandrel_c::handleSliceSelected(int entry, int slice, Note_c note) {
    const int loop = loopOfSelector(entry);
    if (loop < 0 || !validSlice(slice))
        return;
    // A click (not its release) paints the slice with the loop's group, or
    // takes it out of that group when it is in it already.
    if (note.velocity >= 1) {
        const int mode = engineSet.getParaVal(0, VandrelGlo_c::sliceSelectorMode(loop));
        if (mode > VandrelGlo_c::SliceSelect) {
            const int instrument = sliceInstrument(loop, slice);
            const bool joins = insSet.getParaVal(instrument, VandrelGloIns_c::pGroupID) != mode;
            insSet.setParaVal(instrument, VandrelGloIns_c::pGroupID, joins ? mode : 0);
            if (sliceDisplay.holds(loop)) {
                SliceData_c* record = sliceDisplay.record(slice);
                record->selected = joins;
                record->group = joins ? mode : 0;
            }
            updateEditor(VandrelId::sliceSelector(loop), true);
        }
    }
    triggerSlice(entry, slice, note);
}

void Vandrel_c::restoreSliceSelection(int loop) {
    loop = validLoop(loop);
    if (!sliceDisplay.holds(loop))
        return;
    const int mode = engineSet.getParaVal(0, VandrelGlo_c::sliceSelectorMode(loop));
    const int edited = engineSet.getParaVal(0, VandrelGlo_c::editedSlice(loop));
    for (int k = 0; k < SlicesPerLoop; ++k) {
        const int group = insSet.getParaVal(sliceInstrument(loop, k), VandrelGloIns_c::pGroupID);
        SliceData_c* record = sliceDisplay.record(k);
        record->selected = mode == VandrelGlo_c::SliceSelect ? k == edited : group == mode;
        record->group = group;
    }
    updateEditor();
}

void Vandrel_c::setAllGroupX(int loop, bool on) {
    loop = validLoop(loop);
    const bool records = sliceDisplay.holds(loop);
    if (on) {
        // A second "on" keeps the groups the first one saved.
        for (int k = 0; k < SlicesPerLoop; ++k) {
            const int instrument = sliceInstrument(loop, k);
            if (!groupXSaved[loop])
                savedSliceGroups[instrument] = insSet.getParaVal(instrument, VandrelGloIns_c::pGroupID);
            insSet.setParaVal(instrument, VandrelGloIns_c::pGroupID, VandrelGlo_c::SliceGroupX);
            if (records) {
                sliceDisplay.record(k)->group = VandrelGlo_c::SliceGroupX;
                sliceDisplay.record(k)->selected = true;
            }
        }
        groupXSaved[loop] = true;
        engineSet.setParaVal(0, VandrelGlo_c::sliceSelectorMode(loop), VandrelGlo_c::SliceGroupX);
    } else {
        for (int k = 0; k < SlicesPerLoop; ++k) {
            const int instrument = sliceInstrument(loop, k);
            const int group = groupXSaved[loop] ? savedSliceGroups[instrument] : 0;
            insSet.setParaVal(instrument, VandrelGloIns_c::pGroupID, group);
            if (records) {
                sliceDisplay.record(k)->group = group;
                sliceDisplay.record(k)->selected = instrument == getEditIns();
            }
        }
        groupXSaved[loop] = false;
        engineSet.setParaVal(0, VandrelGlo_c::sliceSelectorMode(loop), VandrelGlo_c::SliceSelect);
    }
    updateEditor();
}

void Vandrel_c::resetSliceGroups(int loop) {
    loop = validLoop(loop);
    for (int k = 0; k < SlicesPerLoop; ++k)
        insSet.setParaVal(sliceInstrument(loop, k), VandrelGloIns_c::pGroupID, 0);
}

void Vandrel_c::forgetSavedSliceGroups() {
    std::fill(std::begin(groupXSaved), std::end(groupXSaved), false);
    std::fill(std::begin(savedSliceGroups), std::end(savedSliceGroups), 0);
}
