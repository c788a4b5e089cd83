// The loop slicer: loading a loop into its slice instruments, slicing it
// by onsets or by a REX table, the threshold, the tempo guess, the pattern
// and the "TS00" parameter set.
#include "samples/WaveSlicer_c.h"

#include "Source/Synth/MIDIPlayer_c.h"
#include "Source/Synth/Synth.h"
#include "base/OsLib_c.h"
#include "samples/DrumClassifier.h"
#include "samples/WaveRAM2_c.h"
#include "samples/WaveSample_c.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// getChunkId packs these four characters into one int, the first character in the top byte.
constexpr const char* ChunkId = "TS00";
constexpr const char* ResliceTitle = "Warning!";
constexpr const char* ResliceQuestion = "Auto reslicing will erase settings for all slices! Proceed?";

// Each enumeration's names are packed at one fixed width, and that width is the fifth number in
// its createEnu call. "Mono  " and "Stereo" are 6 characters each, and "Auto" and "1/16" are 4
// each.
constexpr const char* SliceModes = "Auto1/16";
constexpr const char* ChannelNames = "Mono  Stereo";
constexpr const char* SearchChannelNames = "Not setMono   Stereo ";
constexpr const char* TextCriteria = "=  *< <*>";
constexpr const char* NumberCriteria = "< > = <=>=";
constexpr const char* CriteriaModes = "Match AnyMatch All";

const char* const UserNames[WaveSlicer_c::UserFields] = {"User1", "User2", "User3", "User4"};
const char* const SearchUserNames[WaveSlicer_c::UserFields] = {"SUser1", "SUser2", "SUser3", "SUser4"};
const char* const UserCriteriaNames[WaveSlicer_c::UserFields] = {"User1 Criteria", "User2 Criteria",
                                                                 "User3 Criteria", "User4 Criteria"};
const char* const NumberCriteriaNames[] = {"Bars Criteria",       "Slices Criteria",   "Tempo Criteria",
                                           "SampleRate Criteria", "BitDepth Criteria", "Channels Criteria",
                                           "Rating Criteria"};

// Defaults of the values freeLoop puts back.
constexpr int DefaultLength = 1, DefaultSlices = 1, DefaultTempo = 12000, DefaultSampleRate = 44100,
              DefaultBitDepth = 32;
// Choice values: text criteria "<*>", number criteria ">=".
constexpr int ContainsCriteria = 2, AtLeastCriteria = 4;
// Standard MIDI status bytes. prepareMIDI sends each slice as a note-on at full velocity and a
// note-off at velocity 0.
constexpr int NoteOnStatus = 0x90, NoteOffStatus = 0x80, FullVelocity = 127;
constexpr int ThresholdSteps = 1000;  // "Slice Threshold" has three decimals
constexpr int TempoSteps = 100;       // "Tempo" has two
constexpr int SixteenthsPerBar = 16;

// Each character goes through uint8_t before the shift, so a character above 0x7F cannot
// sign-extend into the bytes above it. s must hold at least four characters.
int fourCC(const char* s) {
    return static_cast<int>((static_cast<uint32_t>(static_cast<uint8_t>(s[0])) << 24) |
                            (static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 16) |
                            (static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 8) |
                            static_cast<uint32_t>(static_cast<uint8_t>(s[3])));
}

} // namespace

WaveSlicer_c::~WaveSlicer_c() = default;

int WaveSlicer_c::getChunkId() { return fourCC(ChunkId); }

// Each loop owns 64 consecutive instruments. With firstInstrument 115, this gives (115 - 51) / 64
// = loop 1.
int WaveSlicer_c::getLoop() const {
    return firstInstrument < FirstSliceInstrument ? -1 : (firstInstrument - FirstSliceInstrument) / Slices;
}

// If any of the three objects is null, nothing is stored and isBound() stays false, so every
// bound-only method returns early. The parameter set is created on the first call only and is then
// defined by getParaSetPtr.
void WaveSlicer_c::create(int first, WaveRAM2_c* memory, SliceDisplayData_c* displayData, MIDIPlayer_c* midiPlayer,
                          int midiChannel) {
    if (memory == nullptr || displayData == nullptr || midiPlayer == nullptr)
        return;
    firstInstrument = first;
    sampleMemory = memory;
    display = displayData;
    player = midiPlayer;
    channel = midiChannel;
    loadEnabled = true;
    detectedListStale = true;
    if (paraSet == nullptr) {
        paraSet = new ParaSetMCFACT_c(getChunkId(), 1, ParameterCount);
        ownsParaSet = true;
    }
    getParaSetPtr(nullptr, 1);
}

// Definition happens once: after getParaDefined() reports the parameters defined, a later call
// only hands out the pointer.
void WaveSlicer_c::getParaSetPtr(ParaSet_c** shared, int) {
    // The set is the slicer's own: the registry only learns of it.
    if (shared != nullptr && paraSet != nullptr)
        *shared = paraSet;
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    // The numbers are min, max, decimals and default in stored steps. Version 300 with 2 decimals
    // reads 3.00.
    p[pVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 300);
    p[pFilename].createCharPtr("Filename", true, false, "");
    p[pBase].createNote("Base", 0, 127, 0, FirstKey);
    p[pUnusedSliceMode].createEnu("Unused Slice Mode", "", 0, 1, 4, 0, SliceModes);
    // 0..1000 with 3 decimals gives thresholds from 0.000 to 1.000. reslice divides the stored
    // value by ThresholdSteps.
    p[pSliceThreshold].createNum("Slice Threshold", "", 0.0f, 0, ThresholdSteps, 3, 0);
    p[pCmdLoadFilename].createCharPtr("Cmd Load Filename", false, false, "");
    p[pName].createCharPtr("Name", false, false, "");
    p[pLength].createNum("Length", "Bars", 0.0f, 1, 16, 0, DefaultLength);
    p[pSlices].createNum("Slices", "", 0.0f, 1, Slices, 0, DefaultSlices);
    // Stored in hundredths of a BPM: the default 12000 reads 120.00 and the range is
    // 1.00..1000.00.
    p[pTempo].createNum("Tempo", "", 0.0f, 100, 100000, 2, DefaultTempo);
    p[pLoopDescription].createCharPtr("Loop Description", false, false, "");
    p[pSampleRate].createNum("SampleRate", "", 0.0f, 1000, 192000, 0, DefaultSampleRate);
    p[pBitDepth].createNum("BitDepth", "", 0.0f, 1, 32, 0, DefaultBitDepth);
    p[pChannels].createEnu("Channels", "", 0, 1, 6, 0, ChannelNames);
    p[pRating].createNum("Rating", "", 0.0f, 0, 10, 0, 0);
    for (int k = 0; k < UserFields; ++k)
        p[user(k)].createCharPtr(UserNames[k], false, false, "");
    p[pSName].createCharPtr("SName", false, false, "");
    p[pSLoopDescription].createCharPtr("SLoop Description", false, false, "");
    p[pSLength].createCharPtr("SLength", false, false, "");
    p[pSTempo].createCharPtr("STempo", false, false, "");
    p[pSSlices].createCharPtr("SSlices", false, false, "");
    p[pSSampleRate].createCharPtr("SSampleRate", false, false, "");
    p[pSBitDepth].createCharPtr("SBitDepth", false, false, "");
    // The range starts at -1, the first name "Not set", which is also the default.
    p[pSChannels].createEnu("SChannels", "", -1, 1, 7, -1, SearchChannelNames);
    p[pSRating].createNum("SRating", "", 0.0f, -1, 10, 0, -1);
    for (int k = 0; k < UserFields; ++k)
        p[searchUser(k)].createCharPtr(SearchUserNames[k], false, false, "");
    p[pLoopNameCriteria].createEnu("Loop Name Criteria", "", 0, 2, 3, ContainsCriteria, TextCriteria);
    p[pLoopDescCriteria].createEnu("Loop Desc Criteria", "", 0, 2, 3, ContainsCriteria, TextCriteria);
    // The seven number criteria occupy consecutive indices 34..40, matching the seven names in
    // NumberCriteriaNames. Each is a choice of five two-character operators, with ">=" as the
    // default.
    for (int k = 0; k < 7; ++k)
        p[pBarsCriteria + k].createEnu(NumberCriteriaNames[k], "", 0, 4, 2, AtLeastCriteria, NumberCriteria);
    for (int k = 0; k < UserFields; ++k)
        p[userCriteria(k)].createEnu(UserCriteriaNames[k], "", 0, 2, 3, ContainsCriteria, TextCriteria);
    p[pCriteriaMode].createEnu("Criteria Mode", "", 0, 1, 9, 0, CriteriaModes);
    p[pSavePath].createCharPtr("Save Path", false, false, "");
    paraSet->spreadPara();
}

// ---------------------------------------------------------------------------
// Loading

WaveSample_c* WaveSlicer_c::loopSample() {
    // The loop's sample is slot 0 of the first slice instrument. The other 63 instruments point at
    // the same file.
    return sampleMemory != nullptr ? sampleMemory->getSample(firstInstrument, 0) : nullptr;
}

bool WaveSlicer_c::isLoopLoaded() {
    const WaveSample_c* s = loopSample();
    return s != nullptr && s->frames >= 1;
}

// If setSample fails, "Filename" and the slices are left untouched. The result is still
// isLoopLoaded(), which can be true for the loop that was there before.
bool WaveSlicer_c::setLoop(const Tool::Disk::Path_c& path) {
    if (!isBound() || !loadEnabled)
        return false;
    if (sampleMemory->setSample(firstInstrument, 0, path)) {
        // "Filename" is stored before propagateSampleName and sliceLoop, because both read it back
        // and return early while it is empty.
        paraSet->setParaPath(0, pFilename, path);
        propagateSampleName(true);
        sliceLoop();
    }
    return isLoopLoaded();
}

void WaveSlicer_c::Instruct() {
    if (!isBound())
        return;
    Tool::Disk::Path_c file;
    paraSet->getParaPath(0, pFilename, &file);
    if (!file.empty())
        setLoop(file);
}

// A relative "Filename" is resolved in the sibling file's directory. "break.wav" next to
// "/loops/set" becomes "/loops/break.wav".
void WaveSlicer_c::InstructFromDir(const Tool::Disk::Path_c& siblingFile) {
    if (!isBound() || siblingFile.empty())
        return;
    Tool::Disk::Path_c file;
    paraSet->getParaPath(0, pFilename, &file);
    if (file.empty())
        return;
    setLoop(file.isAbsolute() ? file : siblingFile.getParent() / file);
}

// REX slice reporting is switched off while the instruments are rewritten and restored afterwards,
// so the previous flag value survives this method.
void WaveSlicer_c::propagateSampleName(bool resetAll) {
    if (!isBound())
        return;
    Tool::Disk::Path_c file;
    paraSet->getParaPath(0, pFilename, &file);
    if (file.empty())
        return;
    const bool report = sampleMemory->getFlagReportRexSlices();
    sampleMemory->setFlagReportRexSlices(false);
    // The clamp keeps a stored "Slices" outside 0..64 from indexing past the lists.
    sliceCount = std::clamp(paraSet->getParaVal(0, pSlices), 0, Slices);
    // The other slices share the first one's data (the sample memory finds
    // the layer that holds the file).
    const Tool::Disk::Path_c loaded = sampleMemory->getSampleFilename(firstInstrument, 0);
    const Tool::Disk::Path_c& source = loaded.empty() ? file : loaded;
    for (int k = 1; k < Slices; ++k) {
        const int instrument = firstInstrument + k;
        sampleMemory->clearAllSampleLimits(instrument);
        // With resetAll, every instrument from 1 to 63 gets the empty range 0..0. Otherwise only
        // those at or past the slice count do, and ranges below the count keep their values.
        if (k >= sliceCount || resetAll)
            setWaveRAM(instrument, FirstKey + k, 0, 0);
        sampleMemory->setParaPath(instrument, WaveRAM2_c::layerPara(0, WaveRAM2_c::Filename), source);
    }
    sampleMemory->setFlagReportRexSlices(report);
}

// This resets the loop's file, lists and metadata. The threshold, the search fields, the criteria
// and "Save Path" are left as they are.
void WaveSlicer_c::freeLoop() {
    if (!isBound())
        return;
    sampleMemory->freeSamples(firstInstrument, firstInstrument + Slices - 1, 1);
    for (int k = 0; k < Slices; ++k) {
        if (ParaSet_c* memorySet = sampleMemory->getParaSet())
            memorySet->setParaCharPtr(firstInstrument + k, WaveRAM2_c::layerPara(0, WaveRAM2_c::Filename), "");
        slices[k].clear();
        detected[k].clear();
    }
    sliceCount = 0;
    detectedCount = 0;
    loopLength = 0;
    rexDataPending = false;
    for (int text : {static_cast<int>(pName), static_cast<int>(pFilename), static_cast<int>(pCmdLoadFilename),
                     static_cast<int>(pLoopDescription), user(0), user(1), user(2), user(3)})
        paraSet->setParaCharPtr(0, text, "");
    paraSet->setParaVal(0, pLength, DefaultLength);
    paraSet->setParaVal(0, pSlices, DefaultSlices);
    paraSet->setParaVal(0, pTempo, DefaultTempo);
    paraSet->setParaVal(0, pSampleRate, DefaultSampleRate);
    paraSet->setParaVal(0, pBitDepth, DefaultBitDepth);
    paraSet->setParaVal(0, pChannels, 0);
    paraSet->setParaVal(0, pRating, 0);
    // The shared display is detached only while it shows this loop, leaving another loop's view
    // alone.
    if (display != nullptr && display->holds(getLoop()))
        display->detach();
    updateSDD();
}

// Only the bare file name is kept. InstructFromDir resolves exactly such a name against a sibling
// file's directory.
void WaveSlicer_c::setSampleExported() {
    if (!isBound())
        return;
    const Tool::Disk::Path_c file = sampleMemory->getSampleFilename(firstInstrument, 0);
    paraSet->setParaPath(0, pFilename, file.empty() ? Tool::Disk::Path_c() : file.getLeaf());
}

// ---------------------------------------------------------------------------
// Slicing

void WaveSlicer_c::sliceLoop() {
    if (!isBound())
        return;
    // A loop reloaded while its file is written keeps the slices in play.
    if (exportInProgress) {
        // This rewrites the instruments from the current list without settling any end. The
        // display and the pattern are not touched.
        writeSlices(KeepEnds);
        return;
    }
    // A REX table's slices are written here the first time. Detection has
    // written the slices it kept, their ends settled on zero crossings:
    // they are written as they are (the slices it did not keep empty).
    if (rexDataPending && applyRexData()) {
        writeSlices(SettleEnds);
    } else {
        // The automatic path settles the ends inside reslice (setWaveRAM). The KeepEnds write that
        // follows does not move them again.
        setSliceData();
        writeSlices(KeepEnds);
    }
    updateSDD();
    prepareMIDI();
}

// Both lists are cleared first, so records from an earlier, longer slicing cannot survive past the
// new counts.
void WaveSlicer_c::setSliceData() {
    for (int k = 0; k < Slices; ++k) {
        slices[k].clear();
        detected[k].clear();
    }
    setSliceDataAuto();
}

// Unlike a plain setParaVal, this runs postprocessParaChange, so a changed "Length", for example,
// rebuilds the pattern.
void WaveSlicer_c::setNumber(int parameter, int value) {
    if (paraSet == nullptr)
        return;
    paraSet->setParaVal(0, parameter, value);
    postprocessParaChange(0, parameter);
}

void WaveSlicer_c::setSliceDataAuto() {
    WaveSample_c* sample = loopSample();
    if (!isBound() || sample == nullptr)
        return;
    // A negative frame count is treated as 0, so loopLength is never negative.
    loopLength = std::max(sample->frames, 0);
    std::vector<SliceData_c> found = detector.findSlices(sample);
    if (found.empty()) {
        // No onset: the whole loop is one slice.
        if (loopLength < 1)
            return;
        // The fallback slice has normalised strength 1.0. Even the highest threshold, 1.000 ×
        // 0.99999988, stays below it, so reslice always keeps this slice.
        found.emplace_back(0, loopLength - 1, 1.0f, 1.0f, SliceData_c::NotClassified);
    } else {
        OnsetDetector::normaliseStrengths(found.data(), static_cast<int>(found.size()));
        Tool::DrumClassifier classifier;
        for (SliceData_c& record : found)
            classifier.classify(sample, record);
    }
    // Up to 64 onsets are kept as found. Beyond that, the 64 with the highest priority are chosen
    // by stable_sort, so equal priorities keep their time order. They are then put back in start
    // order and closed into contiguous ranges.
    if (found.size() <= static_cast<size_t>(Slices)) {
        detectedCount = static_cast<int>(found.size());
        std::copy(found.begin(), found.end(), detected);
    } else {
        detectedCount = Slices;
        std::stable_sort(found.begin(), found.end(), SliceData_c::prioritySort);
        found.resize(Slices);
        std::sort(found.begin(), found.end(), SliceData_c::startTimeSort);
        std::copy(found.begin(), found.end(), detected);
        closeRanges(detected, detectedCount);
    }
    setNumber(pSampleRate, sample->sampleRate);
    // This stores the index into "Mono  Stereo": 1 for two channels or more, 0 otherwise.
    setNumber(pChannels, sample->channels >= 2 ? 1 : 0);
    setNumber(pBitDepth, sample->bits);
    // The detected list now matches the sample, and any pending REX table is dropped in favour of
    // detection.
    detectedListStale = false;
    rexDataPending = false;
    reslice();
}

// Starts 0, 1000, 2500 with loopLength 4000 give 0..999, 1000..2499 and 2500..4000. The first
// start is forced to 0 and only the last end takes the loop length.
void WaveSlicer_c::closeRanges(SliceData_c* list, int count) {
    if (count < 1)
        return;
    list[0].start = 0;
    for (int i = 0; i + 1 < count; ++i)
        list[i].end = list[i + 1].start - 1;
    list[count - 1].end = loopLength;
}

void WaveSlicer_c::reslice() {
    if (!isBound())
        return;
    // A stored 500 gives 0.5 × 0.99999988. Because the test below is strictly greater, a record
    // needs a normalised strength above that value.
    const float threshold =
        static_cast<float>(paraSet->getParaVal(0, pSliceThreshold)) / ThresholdSteps * ThresholdScale;
    SliceData_c kept[Slices];
    int count = 0;
    // Only rising starts make slices: a record that does not start after the
    // one kept before it would give a slice without frames.
    for (int i = 0; i < detectedCount && count < Slices; ++i) {
        if (!(detected[i].normalisedStrength > threshold))
            continue;
        if (count > 0 && detected[i].start <= kept[count - 1].start)
            continue;
        kept[count++] = detected[i];
    }
    sliceCount = 0;
    // If no record passes, only sliceCount drops to 0. The instruments, display, pattern and
    // "Slices" keep their previous state.
    if (count == 0)
        return;
    for (int i = 0; i < count; ++i) {
        const SliceData_c& k = kept[i];
        SliceData_c& s = slices[i];
        s.start = k.start;
        s.end = k.end;
        s.strength = k.strength;
        s.normalisedStrength = k.normalisedStrength;
        s.type = k.type;
    }
    sliceCount = count;
    closeRanges(slices, sliceCount);
    // setWaveRAM writes all 64 instruments: the kept slices settled, and the rest from their
    // cleared records.
    setWaveRAM();
    waveRAM2SliceData();
    updateSDD();
    prepareMIDI();
    // "Slices" is written last through setNumber, after the instruments and the pattern already
    // match the new count.
    setNumber(pSlices, sliceCount);
}

// The table is only stored here. It takes effect on the next sliceLoop, provided rexDataPending is
// still set when that runs.
void WaveSlicer_c::setRexData(const Tool::Rex::Info_c& info) {
    rexData.instrument = info.instrument;
    rexData.sliceEnds = info.sliceEnds;
    rexData.tempo = info.tempo;
    rexDataPending = true;
}

bool WaveSlicer_c::applyRexData() {
    // The flag is cleared before any check, so an empty or unusable table is not retried by a
    // later slicing.
    rexDataPending = false;
    if (!isBound())
        return false;
    // Each entry ends a slice; the next slice starts there. Entries that do
    // not rise would make slices without frames and are passed over.
    int ends[Slices];
    int n = 0;
    int last = 0;
    for (int32_t end : rexData.sliceEnds) {
        if (n == Slices)
            break;
        // Since last starts at 0, an end of 0 or below is also skipped. The ends {1000, 1000,
        // 3000} keep 1000 and 3000 and give slices 0..999 and 1000..3000.
        if (end <= last)
            continue;
        ends[n++] = end;
        last = end;
    }
    if (n == 0)
        return false;
    sliceCount = detectedCount = n;
    // The loop length comes from the table's last end, not from the sample's frame count.
    loopLength = ends[n - 1];
    for (int i = 0; i < n; ++i) {
        const int start = i == 0 ? 0 : ends[i - 1];
        const int end = i + 1 < n ? ends[i] - 1 : ends[i];
        detected[i] = SliceData_c(start, end, 1.0f, 1.0f, SliceData_c::NotClassified);
        slices[i] = detected[i];
    }
    setNumber(pSlices, n);
    return true;
}

// This only fills the slice list. It writes no instrument, display or pattern, and it leaves
// records past the new count as they were.
void WaveSlicer_c::setSliceData16th() {
    WaveSample_c* sample = loopSample();
    if (!isBound() || sample == nullptr)
        return;
    const int frames = std::max(sample->frames, 0);
    // At most one slice per slice instrument, and none without a frame.
    const int count =
        std::min({paraSet->getParaVal(0, pLength) * SixteenthsPerBar, static_cast<int>(Slices), frames});
    if (count < 1)
        return;
    // With 2 bars and 10000 frames, count is 32 and step is 312.5. Slice 1 covers 312..624, and
    // the last slice ends at frame 9999.
    const double step = static_cast<double>(frames) / count;
    sliceCount = count;
    for (int i = 0; i < count; ++i) {
        slices[i] = SliceData_c(static_cast<int>(std::floor(i * step)),
                                static_cast<int>(std::floor((i + 1) * step)) - 1, 1.0f, 1.0f,
                                SliceData_c::NotClassified);
    }
}

// ---------------------------------------------------------------------------
// Slice instruments and pattern

void WaveSlicer_c::setWaveRAM(int instrument, int key, int start, int end) {
    if (sampleMemory == nullptr)
        return;
    writeRange(instrument, key, start, end);
    // optimizeEnd is what separates this from writeRange: it lets the sample memory move the end
    // frame that was just written.
    sampleMemory->optimizeEnd(instrument, 0);
}

// Root, low zone and high zone are all the same key, so each slice answers one key and plays at
// its own pitch for velocities 1..127.
void WaveSlicer_c::writeRange(int instrument, int key, int start, int end) {
    using W = WaveRAM2_c;
    sampleMemory->setParaVal(instrument, W::layerPara(0, W::Root), key);
    sampleMemory->setParaVal(instrument, W::layerPara(0, W::ZoneLo), key);
    sampleMemory->setParaVal(instrument, W::layerPara(0, W::ZoneHi), key);
    sampleMemory->setParaVal(instrument, W::layerPara(0, W::VeloLo), 1);
    sampleMemory->setParaVal(instrument, W::layerPara(0, W::VeloHi), FullVelocity);
    sampleMemory->setParaVal(instrument, W::layerPara(0, W::StartFrame), start);
    sampleMemory->setParaVal(instrument, W::layerPara(0, W::EndFrame), end);
}

void WaveSlicer_c::setWaveRAM() { writeSlices(SettleEnds); }

void WaveSlicer_c::writeSlices(EndWrite_t ends) {
    if (!isBound())
        return;
    Tool::Disk::Path_c file;
    paraSet->getParaPath(0, pFilename, &file);
    if (file.empty())
        return;
    const bool report = sampleMemory->getFlagReportRexSlices();
    sampleMemory->setFlagReportRexSlices(false);
    using W = WaveRAM2_c;
    // All 64 instruments are written, including those past sliceCount, which take their cleared
    // records' ranges.
    for (int k = 0; k < Slices; ++k) {
        const int instrument = firstInstrument + k;
        bool settle = ends == SettleEnds;
        // SettleEdited settles only instruments whose stored start or end differs from the list,
        // so ends already settled are not moved again.
        if (ends == SettleEdited)
            settle = sampleMemory->getParaVal(instrument, W::layerPara(0, W::StartFrame)) != slices[k].start ||
                     sampleMemory->getParaVal(instrument, W::layerPara(0, W::EndFrame)) != slices[k].end;
        if (settle)
            setWaveRAM(instrument, FirstKey + k, slices[k].start, slices[k].end);
        else
            writeRange(instrument, FirstKey + k, slices[k].start, slices[k].end);
    }
    sampleMemory->setFlagReportRexSlices(report);
    // The slices in play take the ranges their instruments play, so the
    // pattern's notes and the instruments agree.
    if (ends != KeepEnds)
        waveRAM2SliceData();
}

// Only the slices in play are read back. Records past sliceCount keep their list values.
void WaveSlicer_c::waveRAM2SliceData() {
    if (!isBound())
        return;
    using W = WaveRAM2_c;
    for (int i = 0; i < sliceCount; ++i) {
        slices[i].start = sampleMemory->getParaVal(firstInstrument + i, W::layerPara(0, W::StartFrame));
        slices[i].end = sampleMemory->getParaVal(firstInstrument + i, W::layerPara(0, W::EndFrame));
    }
}

void WaveSlicer_c::edited() {
    if (!isBound())
        return;
    writeSlices(SettleEdited);
    prepareMIDI();
}

// The pattern spans "Length" bars (at least 1) of 3840 ticks. Each slice i becomes a note on key
// 36 + i, from its start tick to its end tick.
void WaveSlicer_c::prepareMIDI() {
    if (sampleMemory == nullptr || player == nullptr || paraSet == nullptr)
        return;
    const WaveSample_c* sample = loopSample();
    const int64_t frames = sample != nullptr ? sample->frames : 0;
    const int bars = std::max(paraSet->getParaVal(0, pLength), 1);
    const int64_t ticks = int64_t{bars} * TicksPerBar;
    // Exact tick of a frame: frame x ticks / frames, rounded down.
    const auto tickOf = [&](int frame) -> int {
        if (frames <= 0)
            return 0;
        return static_cast<int>(std::clamp<int64_t>(int64_t{frame} * ticks / frames, 0, ticks));
    };
    player->initEvents();
    // The channel is clamped to the 16 MIDI channels before being narrowed to a byte.
    const uint8_t ch = static_cast<uint8_t>(std::clamp(channel, 0, 15));
    for (int i = 0; i < sliceCount; ++i) {
        const uint8_t key = static_cast<uint8_t>(FirstKey + i);
        player->storeNote(tickOf(slices[i].start), NoteOnStatus, ch, key, FullVelocity);
        player->storeNote(tickOf(slices[i].end), NoteOffStatus, ch, key, 0);
    }
    // The events are trimmed and then published as one step. After that the player is given the
    // bar count.
    player->trimEvents();
    player->publishEvents();
    player->adjustModVal(bars);
}

void WaveSlicer_c::updateSDD() {
    if (display == nullptr || sampleMemory == nullptr)
        return;
    // The slice list and its count are handed over by address, not as copies.
    display->attach(getLoop(), loopSample(), slices, &sliceCount);
}

SliceData_c* WaveSlicer_c::getSlice(int i) { return i >= 0 && i < Slices ? &slices[i] : nullptr; }

// ---------------------------------------------------------------------------
// Restoring

void WaveSlicer_c::restoreSlicePoints() {
    if (!isBound() || !isLoopLoaded())
        return;
    // Marking the detected list stale makes the first confirmed threshold change run detection
    // again, because the list restored here holds no strengths.
    detectedListStale = true;
    sliceCount = detectedCount = std::clamp(paraSet->getParaVal(0, pSlices), 0, Slices);
    // With resetAll false, this gives only the instruments at or past the stored count empty
    // ranges. The ranges read back below are kept.
    propagateSampleName(false);
    using W = WaveRAM2_c;
    const int frames = loopSample() != nullptr ? loopSample()->frames : 0;
    loopLength = frames;
    for (int i = 0; i < sliceCount; ++i) {
        const int start = sampleMemory->getParaVal(firstInstrument + i, W::layerPara(0, W::StartFrame));
        const int end = sampleMemory->getParaVal(firstInstrument + i, W::layerPara(0, W::EndFrame));
        // A stored layout whose starts stop rising ends there: the slices
        // stay in time order.
        if (i > 0 && start <= slices[i - 1].start) {
            sliceCount = detectedCount = i;
            break;
        }
        slices[i] = SliceData_c(start, end, 1.0f, 1.0f, SliceData_c::NotClassified);
        detected[i] = slices[i];
    }
    // The slices beyond the count are the empty ranges their instruments
    // were just given.
    for (int i = sliceCount; i < Slices; ++i) {
        slices[i].clear();
        detected[i].clear();
    }
    // The stored ranges are played as they were saved: their ends were
    // settled when the loop was sliced.
    writeSlices(KeepEnds);
    updateSDD();
    prepareMIDI();
}

// ---------------------------------------------------------------------------
// Parameter follow-up

bool WaveSlicer_c::guessTempo(float seconds, int slices, int& bars, float& tempo) {
    if (!(seconds > 0.0f) || !std::isfinite(seconds))
        return false;
    bars = 1;
    tempo = 0.0f;
    while (bars < GuessBarsLimit) {
        tempo = static_cast<float>(bars) * SecondsTempoPerBar / seconds;
        // slices / bars is integer division, so 41 slices over 2 bars count as 20 per bar and
        // pass.
        if (tempo > GuessTempoLow && tempo <= GuessTempoHigh && slices / bars <= GuessSlicesPerBar)
            break;
        if (tempo > GuessTempoHigh)
            break;
        bars *= 2;
    }
    return true;
}

void WaveSlicer_c::thresholdChanged(bool threshold) {
    // With asking off, the reslice happens at once and no question is shown.
    if (!askBeforeReslicing) {
        resliceAtThreshold(threshold);
        return;
    }
    // Asked without keeping the host waiting: a "Yes" reslices the loop as
    // it is when the answer comes; nothing changes meanwhile.
    auto answered = [this, threshold](bool yes) {
        if (yes && isBound())
            resliceAtThreshold(threshold);
    };
    // Without an engine nothing could end the question when this goes:
    // it is answered before this returns.
    if (synth != nullptr)
        synth->askQuestion(ResliceTitle, ResliceQuestion, answered);
    else
        answered(OsLib_c::askUser(ResliceTitle, ResliceQuestion));
}

void WaveSlicer_c::resliceAtThreshold(bool threshold) {
    // The first confirmed reslice refreshes a stale detected list (for example, one rebuilt by
    // restoreSlicePoints) and then turns asking off, so later threshold changes reslice without a
    // question.
    if (askBeforeReslicing) {
        if (detectedListStale) {
            setSliceData();
            writeSlices(KeepEnds);
            updateSDD();
            prepareMIDI();
        }
        askBeforeReslicing = false;
    }
    if (isLoopLoaded()) {
        reslice();
        // Both hooks are optional. An unset std::function is skipped.
        if (engineHooks.resetSliceGroups)
            engineHooks.resetSliceGroups();
    }
    if (threshold) {
        // No slice above the threshold keeps what "Slices" said.
        if (sliceCount > 0)
            paraSet->setParaVal(0, pSlices, sliceCount);
        if (engineHooks.updateEditor)
            engineHooks.updateEditor();
    }
}

void WaveSlicer_c::loadCommand() {
    Tool::Disk::Path_c path;
    // The command path is copied into "Filename" and loaded through the same follow-up that
    // handles a changed "Filename".
    paraSet->getParaPath(0, pCmdLoadFilename, &path);
    if (path.empty())
        return;
    paraSet->setParaPath(0, pFilename, path);
    postprocessParaChange(0, pFilename);
    int bars = 0;
    float tempo = 0.0f;
    // A loop without length (nothing loaded) keeps "Length" and "Tempo".
    if (!guessTempo(sampleMemory->getMaxLength(firstInstrument), sliceCount, bars, tempo))
        return;
    setNumber(pLength, bars);
    // Tempo goes to parameter steps: 120 BPM becomes 12000. The value is capped at 1e9 before the
    // int cast.
    setNumber(pTempo, static_cast<int>(std::min(tempo * TempoSteps, 1.0e9f)));
}

void WaveSlicer_c::getDisplay(int set, int parameter, Kel::String_c& out) {
    Part_c::getDisplay(set, parameter, out);
    // Only a non-empty "Filename" display of a bound slicer is marked with the sample memory's
    // trouble state for slot 0.
    if (parameter == pFilename && isBound() && !out.empty())
        WaveRAM2_c::markTrouble(sampleMemory->getTrouble(firstInstrument, 0), out);
}

// Only set 0 has follow-ups, and an unbound slicer ignores every change.
void WaveSlicer_c::postprocessParaChange(int set, int parameter) {
    if (set != 0 || !isBound())
        return;
    switch (parameter) {
    case pFilename:
        Instruct();
        return;
    // -1 runs the whole chain: load "Filename", the threshold follow-up without rewriting "Slices"
    // or redrawing the editor, then the pattern if a loop is loaded.
    case -1:
        Instruct();
        thresholdChanged(false);
        if (isLoopLoaded())
            prepareMIDI();
        return;
    case pSliceThreshold:
        thresholdChanged(true);
        return;
    case pLength:
        if (isLoopLoaded())
            prepareMIDI();
        return;
    case pCmdLoadFilename:
        loadCommand();
        return;
    default:
        return;
    }
}
