#pragma once
// The settings the test instrument's gallery shows with the editor's own
// controls, one per control (block "TCTL" of the state chunk), and the
// directory entries that name them. The entries lie from FirstEntry on,
// clear of the engine's own. The editor command TapCommand counts "Taps"
// up by one, as a command button's work. The pad arranger shows 48 note
// numbers, one entry each, switched off by a negative "Arranger".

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
        EntryPadNote0,
        EntryEnd = EntryPadNote0 + 48
    };
    static_assert(EntryEnd - FirstEntry == ParaCount - 1, "one entry per setting");
    // A numbered editor command clear of the framework's.
    static constexpr int TapCommand = 150;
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
