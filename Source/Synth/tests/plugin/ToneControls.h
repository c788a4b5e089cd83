#pragma once
// The settings the test instrument's gallery shows with the editor's own
// controls, one per control (block "TCTL" of the state chunk), and the
// directory entries that name them. The entries lie from FirstEntry on,
// clear of the engine's own. The editor command TapCommand counts "Taps"
// up by one, as a command button's work; ClearTapsCommand asks the user
// before it sets them back to 0. The pad arranger shows 48 note numbers,
// one entry each, switched off by a negative "Arranger".

#include "Source/Synth/Part_c.h"

class ToneControls_c : public Part_c {
public:
    enum Para_t : int {
        pVersion = 0,
        pSwitch,      // on/off
        pDrive,       // 0 .. 100
        pLevel,       // 0 .. 100
        pTune,        // -12.00 .. 12.00
        pShape,       // 0 .. 3
        pMode,        // Mono, Poly$Soft, Poly$Hard, Legato
        pSteps,       // 16 steps of "0" and "1"
        pBars,        // 1 .. 16
        pDepth,       // -100 .. 100
        pPitch,       // -1200 .. 1200 cents
        pRating,      // 0 .. 11
        pThreshold,   // 0 .. 100
        pScroll,      // 0 .. 100
        pScrollSize,  // 0 .. 100: the share of the scroll bar the thumb covers
        pSample,      // a file path
        pName,        // a text
        pTaps,        // 0 .. 999
        pLamp,        // on while the trigger pad's note sounds
        pGrooveDrag,  // the groove drag source's own entry (no value of its own)
        pArranger,    // -1 .. 1: negative switches the pad arranger off
        pClearTaps,   // the button that asks before it clears "Taps" (no value of its own)
        pPadNote0,    // 48 note numbers 0 .. 127, pad n playing 36 + n
        ParaCount = pPadNote0 + 48
    };
    enum Entry_t : int {
        FirstEntry = 32,
        EntrySwitch = FirstEntry,
        EntryDrive,
        EntryLevel,
        EntryTune,
        EntryShape,
        EntryMode,
        EntrySteps,
        EntryBars,
        EntryDepth,
        EntryPitch,
        EntryRating,
        EntryThreshold,
        EntryScroll,
        EntryScrollSize,
        EntrySample,
        EntryName,
        EntryTaps,
        EntryLamp,
        EntryGrooveDrag,
        EntryArranger,
        EntryClearTaps,
        EntryPadNote0,
        EntryEnd = EntryPadNote0 + 48
    };
    static_assert(EntryEnd - FirstEntry == ParaCount - 1, "one entry per setting");
    // Numbered editor commands clear of the framework's: one more tap, and
    // the taps cleared once the user says yes.
    static constexpr int TapCommand = 150;
    static constexpr int ClearTapsCommand = 151;
    static constexpr const char* ClearTapsTitle = "Clear Taps";
    static constexpr const char* ClearTapsQuestion = "Do you want to clear the taps ?";
    static constexpr int TapsLimit = 999;
    static constexpr int PadNotes = 48;
    static constexpr int FirstPadNote = 36;
    static constexpr int ModeNameWidth = 9;
    static const char ModeNames[];
    static const char InitialSteps[];

    int getChunkId() override;
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    using Part_c::getParaSetPtr;

    // The directory entry of a setting, and the name it is listed by.
    static int entryOf(int parameter) { return FirstEntry + parameter - 1; }
    static const char* nameOf(int parameter);
};
