#pragma once
// The engine's two stored settings parts: the engine-global part (block
// "SYG0", one row) and the per-instrument global part (block "SYG1", one
// row per instrument). Both travel with the host project.

#include "Source/Synth/Part_c.h"

class SynGlo_c : public Part_c {
public:
    static constexpr int ParameterCount = 35;
    // Parameter indexes the framework reads.
    enum : int {
        pVersion = 0,
        pEditIns = 1,
        pGloTune = 3,
        pPresetsChanged = 5,  // "Saved or Loaded Presets"
        pVelCurve = 8,
        pAutomatik1 = 9,
        pKeyboard = 10,
        pStereoOuts = 11,
        pMonoOuts = 12,
        pVersionString = 19,
        pSynthEdited = 21,
        pSampleDisplay = 23,
        pEditPage = 25,
        pProgram = 26,
        pMasterVol = 28,
        pBendUpAmount = 31,
        pBendDownAmount = 32,
        pCCMode = 33,
        pAllowHostProgram = 34,
    };

    // outputs: stereo plus mono outputs of the engine; "Edit Ins" reaches
    // the last instrument (at least 64, the range of older engines).
    explicit SynGlo_c(int outputs, int instruments = 0);

    int getChunkId() override;
    // One row; the row count is ignored.
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    using Part_c::getParaSetPtr;

private:
    int outputCount;
    int instrumentCount;
};

class SynGloIns_c : public Part_c {
public:
    static constexpr int ParameterCount = 38;
    enum : int {
        pVersion = 0,
        pProgram = 1,
        pAcceptProgramChange = 2,
        pMute = 4,
        pSolo = 5,
        pNotesOn = 6,
        pChoke = 7,
        pInsChIdx = 8,
        pEdited = 10,
        pBendUp = 12,
        pPresetLoadPath = 14,
        pPresetSavePath = 15,
        pGlobalDisplay = 16,
        pTrigger = 17,
        pBank = 18,
        pNoteLo = 19,
        pNoteHi = 20,
        pVeloLo = 21,
        pVeloHi = 22,
        pNoteFade = 23,
        pBendDown = 25,  // -1 = "link" (the up amount)
        pReceiveModWheel = 26,
        pReceiveAftertouch = 28,
        pReceiveSustain = 29,
        pMasterVol = 30,
        pOutputSelection = 31,
        pGlobalDisplayEntry = 37,
    };

    // "Program" reaches the last program slot (at least 207, the range of
    // older engines), so an instrument's program can be its own number.
    SynGloIns_c(int programs, int stereoOutputs, int monoOutputs, int programSlots = 0);
    ~SynGloIns_c() override;

    int getChunkId() override;
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    using Part_c::getParaSetPtr;
    // "Global Display" reads as the value its display shows is now
    // (Synth::globalDisplayTextOf); every other parameter as it is stored.
    void getDisplay(int set, int parameter, Kel::String_c& out) override;

    // The names of the outputs, three characters each: 'S01'.. then 'M01'..
    // Built on first use and kept; never null.
    const char* getOutSelStr();

    int getPrograms() const { return programs; }

private:
    int programs;
    int programSlots;
    int stereo;
    int mono;
    char* outNames = nullptr;
};
