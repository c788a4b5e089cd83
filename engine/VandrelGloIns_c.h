#pragma once
// The drum engine's per-instrument settings that belong to no sound module:
// generator choice, level, pan and tune, filter switch and envelope amount,
// humanising, the twelve rows of the modulation matrix, the voice limit,
// the insert slots and send routes of the instrument channel, a pad's
// library metadata and search fields, and a few editor view values. One
// row of 126 parameters per instrument (block "SYG2", scrambled header).
//
// The part also owns the label tables of the modulation matrix, which keep
// the older destination labels that stored sets may still carry.

#include "Source/Synth/Part_c.h"
#include "base/Lock_c.h"
#include "engine/CodedEnuData_c.h"

class VandrelGloIns_c : public Part_c {
public:
    static constexpr int ParameterCount = 126;
    static constexpr int ModRows = 12;
    static constexpr int InsertSlots = 3;
    static constexpr int UserFields = 4;
    // "Saved From" holds an instrument + 1: up to the engine's 435.
    static constexpr int SavedFromLast = 435;

    // Parameter indexes. A group of consecutive parameters is named by its
    // first index; the helpers below give its members.
    enum : int {
        pVersion = 0,
        pPrgName = 1,
        pPanorama = 2,
        pCoarseTune = 3,
        pMainVol = 4,
        pExportInstrumentPath = 5,
        pImportInstrumentPath = 6,
        pExportKitPath = 7,
        pImportKitPath = 8,
        pImportLMKitPath = 9,
        pImportQDKitPath = 10,
        pVelZone = 11,
        pUnnamed12 = 12,
        pUnnamed13 = 13,
        pFilterType = 14,
        pEnvDepth = 15,
        pEnvInv = 16,
        pFilOn = 17,
        pDMVol = 18,
        pDMVel = 19,
        pDMWh = 20,
        pImportSF2Kit = 21,
        pDummy = 22,
        pGen0Type = 23,
        pGenSamType = 24,
        pHuman1 = 25,
        pHuman2 = 26,
        pSDZoom = 27,
        pSDSlider = 28,
        pSDSliderSize = 29,
        pSDSample = 30,
        pModSource0 = 31,   // 31..42, rows 1..12
        pModAmount0 = 43,   // 43..54
        pModDest0 = 55,     // 55..66
        pVoices = 67,
        pHumanOnOff = 68,
        pCompressorOnOff = 69,
        pIOType = 70,
        pFileIO = 71,
        pLFOPage = 72,
        pLFO0Perm = 73,     // 73..75, LFO 1..3
        pGroupID = 76,
        pType = 77,
        pDescription = 78,
        pSoundLength = 79,
        pSampleRate = 80,
        pBitDepth = 81,
        pChannels = 82,
        pRating = 83,
        pUser1 = 84,        // 84..87
        pSName = 88,
        pSType = 89,
        pSDescription = 90,
        pSGenerator = 91,
        pSSoundLength = 92,
        pSSampleRate = 93,
        pSBitDepth = 94,
        pSChannels = 95,
        pSRating = 96,
        pSUser1 = 97,       // 97..100
        pNameCriteria = 101,
        pSoundDescCriteria = 102,
        pSoundLengthCriteria = 103,
        pSampleRateCriteria = 104,
        pBitDepthCriteria = 105,
        pChannelsCriteria = 106,
        pRatingCriteria = 107,
        pUser1Criteria = 108,  // 108..111
        pCriteriaMode = 112,
        pMatrixScreen = 113,
        pEff0Type = 114,    // slot s: type 114 + 2 s, switch 115 + 2 s
        pEff0On = 115,
        pEff1Type = 116,
        pEff1On = 117,
        pEff2Type = 118,
        pEff2On = 119,
        pFx0Route = 120,
        pFx1Route = 121,
        pSFx0Route = 122,
        pSFx1Route = 123,
        pSavedFrom = 124,
        pEQOn = 125,
    };

    static constexpr int modSource(int row) { return pModSource0 + row; }
    static constexpr int modAmount(int row) { return pModAmount0 + row; }
    static constexpr int modDest(int row) { return pModDest0 + row; }
    static constexpr int lfoPerm(int lfo) { return pLFO0Perm + lfo; }
    static constexpr int user(int k) { return pUser1 + k; }
    static constexpr int searchUser(int k) { return pSUser1 + k; }
    static constexpr int userCriteria(int k) { return pUser1Criteria + k; }
    static constexpr int effType(int slot) { return pEff0Type + 2 * slot; }
    static constexpr int effOn(int slot) { return pEff0On + 2 * slot; }

    // Values of "Gen 0 Type".
    enum Generator_t : int {
        GenSampler = 0,
        GenKick1,
        GenKick2,
        GenSnare1,
        GenSnare2,
        GenTom,
        GenOpenHat,
        GenClosedHat,
        GenRideCymbal,
        GenCymbal2,
        GenClaps,
        GenPlop,
        GenDiroRaver,
    };
    // Values of the insert slots' "Eff n Type", in the order of the effect
    // objects of every slot.
    enum Effect_t : int {
        EffDelay = 0,
        EffPingPong,
        EffFlanger,
        EffFilter,
        EffReverb,
        EffGator,
        EffWahWah,
        EffCompressor,
        EffCrusher,
    };
    // Values of the modulation sources; -1 is no source.
    enum ModSource_t : int {
        SrcNone = -1,
        SrcNoteExp = 0,
        SrcNoteLin,
        SrcVelocity,
        SrcAftertouch,
        SrcLFO1,
        SrcLFO2,
        SrcLFO3,
        SrcPitchEnvelope,
        SrcAmpEnvelope,
        SrcFilterEnvelope,
        SrcPitchWheel,
        SrcModWheel,
        SrcBreath,
        SrcFoot,
        SrcExpression,
        SrcCC16,
        SrcCC17,
        SrcCC18,
        SrcCC19,
        SrcRandomUnipolar,
        SrcRandomBipolar,
        SrcAlternate,
        SrcConst,
    };
    // Values of the modulation destinations; -1 is no destination; "[c]"
    // marks a control-rate copy, "[S]" a value taken at note start.
    enum ModDest_t : int {
        DstNone = -1,
        DstPitch = 0,
        DstPitchC,
        DstCutoff,
        DstCutoffC,
        DstResonance,
        DstResonanceC,
        DstAmplitude,
        DstAmplitudeC,
        DstPan,
        DstPanC,
        DstPitchLevel1,
        DstPitchTime1,
        DstPitchLevel2,
        DstPitchTime2,
        DstAmpAttack,
        DstAmpHold,
        DstAmpDecay,
        DstAmpSustain,
        DstAmpRelease,
        DstFilterAttack,
        DstFilterHold,
        DstFilterDecay,
        DstFilterSustain,
        DstFilterRelease,
        DstDistortion,
        DstCrusher,
    };
    static constexpr int ModSourceCount = 24;  // with "no source"
    static constexpr int ModDestCount = 27;    // with "no destination"
    static constexpr int LabelWidth = 16;      // of both matrix tables

    VandrelGloIns_c() = default;
    ~VandrelGloIns_c() override = default;

    // Creates (first call) or joins the shared set of `sets` rows and, while
    // it is not yet defined, builds the matrix tables, defines row 0 and
    // copies it to every row.
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    using Part_c::getParaSetPtr;
    int getChunkId() override;

    // Whether the last getParaSetPtr created the shared set.
    bool madeParaSet() const { return createdSet; }
    // A lock every text operation of the shared set holds (program names
    // are read by hosts from their own threads); given before the set is
    // created. Without one the set takes no lock.
    void setTextLock(Lock_c* lock) { textLock = lock; }
    CodedEnuData_c& getSourceTable() { return sourceTable; }
    CodedEnuData_c& getDestinationTable() { return destinationTable; }

private:
    CodedEnuData_c sourceTable;
    CodedEnuData_c destinationTable;
    bool createdSet = false;
    Lock_c* textLock = nullptr;
};
