// Defines the drum engine's engine-wide parameter set.
#include "engine/VandrelGlo_c.h"

#include "engine/FourCC.h"

#include <initializer_list>

namespace {

// Each choice table is one string cut into fixed-width labels, one per value in value order: 3
// characters here, 5 for the edit modes, 30 for the external-editor choices, and 7 for the
// auto-velocity and slice-selector tables, matching the width passed to createEnu.
const char* const InsFxSlots = "Fx1Fx2Fx3";
const char* const EditModes = "Edit SndFx";
const char* const ExtEditorChoices = "Edit in external editor       "
                                     "Copy & edit in external editor"
                                     "Reload                        ";
const char* const AutoVelSettings = "Cancel Up Lin Up Log Up Log2Dw Lin Dw Log Dw Log2";
// Eleven labels, "Select " and then "Group 1" to "Group 9" and "Group X", for values SliceSelect 0
// to SliceGroupX 10.
const char* const SliceSelectorModes = "Select Group 1Group 2Group 3Group 4Group 5Group 6Group 7Group 8Group 9Group X";

const char* const LastEditedNames[VandrelGlo_c::Pages] = {
    "Last Edited Ins kit 0",  "Last Edited Ins kit 1",  "Last Edited Ins kit 2",
    "Last Edited Ins loop 0", "Last Edited Ins loop 1", "Last Edited Ins loop 2",
    "Last Edited Ins loop 3", "Last Edited Ins loop 4", "Last Edited Ins loop 5"};

// The instruments of each page: 16 pads per kit page, the 64 slices of a
// loop from instrument 51 + 64 l on. Each range also admits its upper bound.
constexpr int PageFirst[VandrelGlo_c::Pages] = {0, 16, 32, 51, 115, 179, 243, 307, 371};
// For example, loop page 4 (loop 1) spans 115 to 179 and starts at 115, since 51 + 64 = 115.
constexpr int PageBound[VandrelGlo_c::Pages] = {16, 32, 48, 115, 179, 243, 307, 371, 435};

// Loop l defaults to MIDI channel 10 + l, so the six loops start on channels 10 to 15 and the kit
// on 0.
constexpr int FirstLoopChannel = 10;

} // namespace

// Tags this part's stored block, kept apart from the per-instrument block "SYG2".
int VandrelGlo_c::getChunkId() { return Vandrel::fourCC("SYH2"); }

void VandrelGlo_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    // Creates the shared set or joins it, with 91 parameters per row.
    allocPara(shared, sets, ParameterCount);
    // Defines the parameters only once: a part that joins a set someone has already defined leaves
    // its definitions and values as they are.
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[pVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    // Each page's last edited instrument is bounded by its own page's range and starts at that
    // page's first instrument.
    for (int page = 0; page < Pages; ++page)
        p[lastEditedIns(page)].createNum(LastEditedNames[page], "", 0.0f, PageFirst[page], PageBound[page], 0,
                                         PageFirst[page]);
    p[pMidiChannelKit].createChannel("MIDI channel Kit", 0, 16, 0);
    for (int l = 0; l < Loops; ++l)
        p[midiChannelLoop(l)].createChannel("MIDI channel Loop", 0, 16, FirstLoopChannel + l);
    // 0 to 63 covers the 64 slices of a loop.
    for (int l = 0; l < Loops; ++l)
        p[editedSlice(l)].createNum("Edited Slice", "", 0.0f, 0, 63, 0, 0);
    for (int l = 0; l < Loops; ++l)
        p[importLoopPath(l)].createCharPtr("Import Loop Path", true, true, "");
    // Both selectors pick one of the three insert slots, starting on the first.
    p[pKitInsFxSelector].createEnu("Kit Ins Fx Selector", "", 0, 2, 3, 0, InsFxSlots);
    p[pLoopInsFxSelector].createEnu("Loo Ins Fx Selector", "", 0, 2, 3, 0, InsFxSlots);
    // -36 dB to +6 dB in 0.2 dB steps, with a bottom step for silence.
    p[pKitVolume].createVolume("Kit Volume", -36, 6, 0, true);
    for (int l = 0; l < Loops; ++l)
        p[loopVolume(l)].createVolume("Loop Volume", -36, 6, 0, true);
    p[pKitTuning].createNum("Kit Tuning", "semi", 0.0f, -120, 120, 1, 0);
    for (int l = 0; l < Loops; ++l)
        p[loopTuning(l)].createNum("Loop Tuning", "semi", 0.0f, -120, 120, 1, 0);
    // Two modes from a 5-wide table, starting in Edit.
    p[pEditMode].createEnu("Edit Mode", "", 0, 1, 5, EditModeEdit, EditModes);
    p[pBrowserState].createSel("Browser State", 0, 3, BrowserNone);
    p[pPerfSetViewState].createOnOff("PerformanceSet view state", 0);
    p[pKitMute].createOnOff("Kit Mute", 0);
    for (int l = 0; l < Loops; ++l)
        p[loopMute(l)].createOnOff("Loop Mute", 0);
    p[pKitSolo].createOnOff("Kit Solo", 0);
    for (int l = 0; l < Loops; ++l)
        p[loopSolo(l)].createOnOff("Loop Solo", 0);
    // Every row starts on "Edit in external editor".
    for (int row = 0; row < ExtEditorRows; ++row)
        p[extEditor(row)].createEnu("ExtEditor", "", 0, 2, 30, ExtEditorEdit, ExtEditorChoices);
    // 1 to 48 matches three kit pages of 16 pads.
    p[pEditedPad].createSel("Edited Pad", 1, 48, 1);
    p[pSampleBrowser].createOnOff("SampleBrowser", 0);
    p[pPadDisplayState].createSel("Pad Display State", 0, 2, 0);
    // The kit and every loop start on by default.
    p[pStartStopKit].createOnOff("Flag Start/Stop with the host playback Kit", 1);
    for (int l = 0; l < Loops; ++l)
        p[startStopLoop(l)].createOnOff("Flag Start/Stop with the host playback Loop", 1);
    p[pAutoVelSetting].createEnu("Auto Vel Setting", "", 0, 6, 7, AutoVelCancel, AutoVelSettings);
    // The range is given by the enum's ends, so the default is a single slice.
    for (int l = 0; l < Loops; ++l)
        p[sliceSelectorMode(l)].createEnu("Slice Selector Mode", "", SliceSelect, SliceGroupX, 7, SliceSelect,
                                          SliceSelectorModes);
    for (int l = 0; l < Loops; ++l)
        p[allSlicesInOneGroup(l)].createOnOff("All Slices in One Group", 0);
    // What the editor shows (which pad, slice, slot or page), not what plays.
    for (int page = 0; page < Pages; ++page)
        p[lastEditedIns(page)].setViewOnly();
    for (int l = 0; l < Loops; ++l)
        p[editedSlice(l)].setViewOnly();
    for (int row = 0; row < ExtEditorRows; ++row)
        p[extEditor(row)].setViewOnly();
    for (int view : {pKitInsFxSelector, pLoopInsFxSelector, pEditMode, pPerfSetViewState, pSampleBrowser})
        p[view].setViewOnly();
    // Only row 0 was defined above; spreadPara runs last so it finds every parameter already
    // created.
    paraSet->spreadPara();
}
