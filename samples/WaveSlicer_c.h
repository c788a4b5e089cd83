#pragma once
// The loop slicer of one loop: loads the loop's sample into the loop's 64
// slice instruments, finds the slice points (onset detection and drum
// classification, or a REX file's slice table), keeps the slices whose
// strength passes the threshold, writes each slice's range into its slice
// instrument's layer 0, guesses the loop's bars and tempo and writes the
// pattern that plays the slices in order into the loop's MIDI player. Its
// parameter set ("TS00") holds the loop's file, metadata, threshold and the
// loop library's search fields; it is the slicer block of loop files and of
// the state.
//
// User-interface thread only. The audio thread plays what the slicer last
// wrote: the slice instruments' layer parameters and the player's pattern,
// which is built aside and published in one step.

#include "samples/OnsetDetector.h"
#include "samples/RexInfo_c.h"
#include "samples/SliceData_c.h"
#include "samples/WaveBase_c.h"

#include <functional>

class MIDIPlayer_c;
class WaveRAM2_c;
class WaveSample_c;

class WaveSlicer_c : public WaveBase_c {
public:
    static constexpr int Slices = 64;
    static constexpr int ParameterCount = 47;
    // The slice instruments of loop l begin at FirstSliceInstrument + 64 l.
    static constexpr int FirstSliceInstrument = 51;
    // Slice i answers key FirstKey + i.
    static constexpr int FirstKey = 36;
    // Pattern ticks of one bar (4 quarter notes of 960).
    static constexpr int TicksPerBar = 3840;
    // A threshold of 1.000 keeps the slices whose normalised strength is 1.
    static constexpr float ThresholdScale = 0.99999988f;
    // The tempo guess: a tempo above Low and at most High with at most
    // SlicesPerBar slices a bar is taken; the bar count doubles up to
    // GuessBarsLimit.
    static constexpr float GuessTempoLow = 80.0f, GuessTempoHigh = 160.0f;
    static constexpr int GuessSlicesPerBar = 20, GuessBarsLimit = 32;
    // Seconds x tempo / QuarterSecondsPerBar = bars (4 quarters a bar).
    static constexpr float SecondsTempoPerBar = 240.0f;

    enum Para : int {
        pVersion = 0,
        pFilename = 1,
        pBase = 2,
        pUnusedSliceMode = 3,
        pSliceThreshold = 4,
        pCmdLoadFilename = 5,
        pName = 6,
        pLength = 7,
        pSlices = 8,
        pTempo = 9,
        pLoopDescription = 10,
        pSampleRate = 11,
        pBitDepth = 12,
        pChannels = 13,
        pRating = 14,
        pUser1 = 15,  // 15..18
        pSName = 19,
        pSLoopDescription = 20,
        pSLength = 21,
        pSTempo = 22,
        pSSlices = 23,
        pSSampleRate = 24,
        pSBitDepth = 25,
        pSChannels = 26,
        pSRating = 27,
        pSUser1 = 28,  // 28..31
        pLoopNameCriteria = 32,
        pLoopDescCriteria = 33,
        pBarsCriteria = 34,
        pSlicesCriteria = 35,
        pTempoCriteria = 36,
        pSampleRateCriteria = 37,
        pBitDepthCriteria = 38,
        pChannelsCriteria = 39,
        pRatingCriteria = 40,
        pUser1Criteria = 41,  // 41..44
        pCriteriaMode = 45,
        pSavePath = 46,
    };
    static constexpr int UserFields = 4;
    static constexpr int user(int k) { return pUser1 + k; }
    static constexpr int searchUser(int k) { return pSUser1 + k; }
    static constexpr int userCriteria(int k) { return pUser1Criteria + k; }

    WaveSlicer_c() = default;
    ~WaveSlicer_c() override;
    WaveSlicer_c(const WaveSlicer_c&) = delete;
    WaveSlicer_c& operator=(const WaveSlicer_c&) = delete;

    // What the slicer asks of its engine: the edit groups of the loop's
    // slices go back to none after a reslice, and the editor is redrawn.
    struct Hooks_t {
        std::function<void()> resetSliceGroups;
        std::function<void()> updateEditor;
    };

    // Binds the slicer to its loop; nothing without all three objects.
    // Creates the parameter set (defined by getParaSetPtr).
    virtual void create(int firstInstrument, WaveRAM2_c* sampleMemory, SliceDisplayData_c* display,
                        MIDIPlayer_c* player, int midiChannel);
    using Part_c::create;
    void setHooks(Hooks_t hooks) { engineHooks = std::move(hooks); }

    // Part_c
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    using Part_c::getParaSetPtr;
    int getChunkId() override;
    void postprocessParaChange(int set, int parameter) override;
    void prepareDestructiveVirtual(SampleInfo_c&) override {}
    // "Filename" shows the loop's file name, marked as its first slice's
    // layer is when the sample is missing ("missing: break.wav").
    void getDisplay(int set, int parameter, Kel::String_c& out) override;

    // Loads a loop file into the loop and slices it; false when the slicer
    // is unbound or loading is off, else whether a loop is loaded.
    virtual bool setLoop(const Tool::Disk::Path_c& path);
    // setLoop with "Filename", when it names a file.
    virtual void Instruct();
    // setLoop with "Filename" beside siblingFile (an absolute "Filename" as
    // it is).
    virtual void InstructFromDir(const Tool::Disk::Path_c& siblingFile);
    // The slice list was edited in place: every slice instrument follows,
    // then the pattern.
    virtual void edited();
    // Rebuilds both lists from the slice instruments after a restore.
    virtual void restoreSlicePoints();
    virtual void setFlagLoadEnabled(bool on) { loadEnabled = on; }
    // "Filename" := the bare file name of the loop's sample.
    virtual void setSampleExported();
    // Points the shared display data at this loop's sample and slices.
    virtual void updateSDD();
    // Record i (0..63) of the slice list; null outside.
    virtual SliceData_c* getSlice(int i);
    virtual void freeLoop();
    // Layer 0 of the first slice instrument holds at least one frame.
    virtual bool isLoopLoaded();
    virtual void sliceLoop();
    // Layer 0 of one slice instrument: key, full velocity, start and end.
    virtual void setWaveRAM(int instrument, int key, int start, int end);
    // All 64 slice instruments from the slice list, their ends settled on
    // zero crossings; the slices in play take the settled ends back.
    virtual void setWaveRAM();
    // The slice list takes back the ranges the sample memory settled on.
    virtual void waveRAM2SliceData();
    // Automatic slicing: detection, classification, then reslice.
    virtual void setSliceDataAuto();
    // Equal slices of a sixteenth note each (at most 64).
    virtual void setSliceData16th();
    // Clears both lists, then automatic slicing.
    virtual void setSliceData();
    // The loop's pattern into its MIDI player.
    virtual void prepareMIDI();
    // The slice list from the detected list and the threshold.
    virtual void reslice();

    // Slice points of the loop's first slot from the REX decode: kept and
    // taken by the next slicing.
    void setRexData(const Tool::Rex::Info_c& info);
    // Takes the pending REX table; false (nothing changed) for an empty one.
    bool applyRexData();
    void propagateSampleName(bool resetAll);

    // Flags the engine sets.
    void setAskBeforeReslicing(bool on) { askBeforeReslicing = on; }
    bool getAskBeforeReslicing() const { return askBeforeReslicing; }
    void setExportInProgress(bool on) { exportInProgress = on; }
    bool getExportInProgress() const { return exportInProgress; }
    bool getRexDataPending() const { return rexDataPending; }
    bool getDetectedListStale() const { return detectedListStale; }
    bool isBound() const { return paraSet != nullptr && sampleMemory != nullptr; }

    int getFirstInstrument() const { return firstInstrument; }
    int getSliceCount() const { return sliceCount; }
    int getDetectedCount() const { return detectedCount; }
    int getLoopLength() const { return loopLength; }
    const SliceData_c* getDetected(int i) const { return i >= 0 && i < Slices ? &detected[i] : nullptr; }
    // The loop of this slicer (0..5), -1 while unbound.
    int getLoop() const;

    // The tempo guess for a loop of `seconds` with `slices` slices: the
    // bars (up to 32, a "Length" above 16 being kept at 16 by its range)
    // and tempo in BPM. False for a loop without length.
    static bool guessTempo(float seconds, int slices, int& bars, float& tempo);

private:
    // Writing the slice instruments from the slice list: every end moved to
    // a zero crossing, only the ends of ranges an edit changed, or none;
    // settled ends are taken back into the list. An end settled once is
    // never settled again: in stereo that could move it on.
    enum EndWrite_t { SettleEnds, SettleEdited, KeepEnds };
    void writeSlices(EndWrite_t ends);
    // Layer 0 of one slice instrument, its range as given.
    void writeRange(int instrument, int key, int start, int end);
    WaveSample_c* loopSample();
    // A notifying write of a number parameter.
    void setNumber(int parameter, int value);
    // Detected records 0..n-1 into the slice list as the loop's slices:
    // starts rising, first at 0, each ending before the next, the last at
    // the loop length.
    void closeRanges(SliceData_c* list, int count);
    void thresholdChanged(bool threshold);
    // What a changed threshold does once reslicing may erase the slices'
    // settings.
    void resliceAtThreshold(bool threshold);
    void loadCommand();

    int firstInstrument = -1;
    WaveRAM2_c* sampleMemory = nullptr;
    SliceDisplayData_c* display = nullptr;
    MIDIPlayer_c* player = nullptr;
    int channel = 0;
    Hooks_t engineHooks;

    SliceData_c slices[Slices];
    int sliceCount = 0;
    SliceData_c detected[Slices];
    int detectedCount = 0;
    int loopLength = 0;
    OnsetDetector detector;
    Tool::Rex::Info_c rexData;

    bool loadEnabled = false;
    bool rexDataPending = false;
    bool askBeforeReslicing = false;
    bool detectedListStale = false;
    bool exportInProgress = false;
};
