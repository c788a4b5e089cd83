#pragma once
// The drum engine's engine-wide state of the kit and the six loops (block
// "SYH2", scrambled header): the last edited instrument of each editor page,
// MIDI channels, edited slices and import paths of the loops, insert-slot
// selectors, volumes and tunings, mute and solo, the external-editor choice
// of each loop, view states, start/stop-with-host flags, the auto-velocity
// setting and the slice selection modes.

#include "Source/Synth/Part_c.h"

class VandrelGlo_c : public Part_c {
public:
    static constexpr int ParameterCount = 91;
    static constexpr int Loops = 6;
    static constexpr int KitPages = 3;
    static constexpr int Pages = KitPages + Loops;

    // Parameter indexes. Per-loop groups are named by their loop-0 index;
    // the helpers below give the member of loop l.
    enum : int {
        pVersion = 0,
        pLastEditedInsKit0 = 1,     // 1..3 the kit pages, 4..9 the loop pages
        pLastEditedInsLoop0 = 4,
        pMidiChannelKit = 10,
        pMidiChannelLoop0 = 11,     // 11..16
        pEditedSlice0 = 17,         // 17..22
        pImportLoopPath0 = 23,      // 23..28
        pKitInsFxSelector = 29,
        pLoopInsFxSelector = 30,
        pKitVolume = 31,
        pLoopVolume0 = 32,          // 32..37
        pKitTuning = 38,
        pLoopTuning0 = 39,          // 39..44
        pEditMode = 45,
        pBrowserState = 46,
        pPerfSetViewState = 47,
        pKitMute = 48,
        pLoopMute0 = 49,            // 49..54
        pKitSolo = 55,
        pLoopSolo0 = 56,            // 56..61
        pExtEditor0 = 62,           // 62..67
        pEditedPad = 68,
        pSampleBrowser = 69,
        pPadDisplayState = 70,
        pStartStopKit = 71,
        pStartStopLoop0 = 72,       // 72..77
        pAutoVelSetting = 78,
        pSliceSelectorMode0 = 79,   // 79..84
        pAllSlicesInOneGroup0 = 85, // 85..90
    };

    // Page p (0..8) keeps its last edited instrument in lastEditedIns(p).
    static constexpr int lastEditedIns(int page) { return pLastEditedInsKit0 + page; }
    static constexpr int midiChannelLoop(int loop) { return pMidiChannelLoop0 + loop; }
    static constexpr int editedSlice(int loop) { return pEditedSlice0 + loop; }
    static constexpr int importLoopPath(int loop) { return pImportLoopPath0 + loop; }
    static constexpr int loopVolume(int loop) { return pLoopVolume0 + loop; }
    static constexpr int loopTuning(int loop) { return pLoopTuning0 + loop; }
    static constexpr int loopMute(int loop) { return pLoopMute0 + loop; }
    static constexpr int loopSolo(int loop) { return pLoopSolo0 + loop; }
    // Mute and solo of a mute group: 0 the kit, 1 + l loop l.
    static constexpr int groupMute(int group) { return pKitMute + group; }
    static constexpr int groupSolo(int group) { return pKitSolo + group; }
    // The "ExtEditor" menu of layer row 0..5 of the layer page shown.
    static constexpr int ExtEditorRows = 6;
    static constexpr int extEditor(int row) { return pExtEditor0 + row; }
    static constexpr int startStopLoop(int loop) { return pStartStopLoop0 + loop; }
    static constexpr int sliceSelectorMode(int loop) { return pSliceSelectorMode0 + loop; }
    static constexpr int allSlicesInOneGroup(int loop) { return pAllSlicesInOneGroup0 + loop; }

    // Values of "Edit Mode".
    enum EditMode_t : int { EditModeEdit = 0, EditModeSndFx = 1 };
    // Values of "Browser State".
    enum BrowserState_t : int { BrowserNone = 0, BrowserKit = 1, BrowserPadLoop = 2, BrowserMidi = 3 };
    // Values of "ExtEditor".
    enum ExtEditor_t : int { ExtEditorEdit = 0, ExtEditorCopyEdit = 1, ExtEditorReload = 2 };
    // Values of "Auto Vel Setting".
    enum AutoVel_t : int { AutoVelCancel = 0, AutoVelUpLin, AutoVelUpLog, AutoVelUpLog2, AutoVelDownLin,
                           AutoVelDownLog, AutoVelDownLog2 };
    // Values of "Slice Selector Mode": one slice, group 1..9, or all slices.
    enum SliceSelectorMode_t : int { SliceSelect = 0, SliceGroup1 = 1, SliceGroupX = 10 };

    VandrelGlo_c() = default;
    ~VandrelGlo_c() override = default;

    // Creates (first call) or joins the shared set and defines it once.
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    using Part_c::getParaSetPtr;
    int getChunkId() override;
};
