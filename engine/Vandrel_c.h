#pragma once
// The drum engine of one plug-in instance: 48 pads, three auxiliary
// instruments and six loops of 64 slices (435 instrument channels), 64
// shared voices, 21 send units, the groove and loop players, the sample
// memory and the wavetables, all in fixed arrays inside this one object.
// Construct it on the heap: it is large.
//
// Start-up runs in two stages on the host's user-interface thread: the
// constructor hands the framework its counts and sets up the folders; open
// builds the players, recalls the machine-wide options, registers the
// module graph (VandrelGraph.cpp) and writes the defaults of a fresh
// instance. The audio thread renders through processAll.

#include "Source/Synth/MIDIPlayer_c.h"
#include "Source/Synth/Synth.h"
#include "base/Path_c.h"
#include "dsp/VandrelFxSend_c.h"
#include "dsp/WaveROM3M_c.h"
#include "engine/GMMap_c.h"
#include "engine/KitGlo_c.h"
#include "engine/PadMapper_c.h"
#include "engine/SysGloVandrel_c.h"
#include "engine/VandrelGloIns_c.h"
#include "engine/VandrelGlo_c.h"
#include "engine/VandrelInst_c.h"
#include "samples/WaveRAM2_c.h"

#include <memory>

class VandrelEditor_i;
class VandrelTone_c;

// The output layout of a deliverable: stereo pairs, then mono outputs.
struct VandrelLayout_t {
    int stereo;
    int mono;
};
inline constexpr VandrelLayout_t VandrelLayoutVST{8, 20};    // QDV-VST
inline constexpr VandrelLayout_t VandrelLayoutVST32{32, 0};  // QDV-VST32
inline constexpr VandrelLayout_t VandrelLayoutAU{8, 8};      // QDV-AU

// Raised while their operation runs; the follow-up and the update events
// hold work back while they are up.
struct VandrelLoadFlags_t {
    bool kitLoading = false;
    bool loopLoading = false;
    bool chunkLoading = false;
    bool oldKit = false;
    bool stateRestore = false;
    bool libraryScan = false;
};

class Vandrel_c : public Synth {
public:
    static constexpr int Instruments = 435, Voices = 64, SendUnits = 21, Pads = 48, Loops = 6, SlicesPerLoop = 64,
                         FirstSlice = 51;
    // Auxiliary instruments between the pads and the slices.
    static constexpr int LibraryPad = 48, PreviewInstrument = 50;
    // Send buffers of a group: the kit has 0..2, loop l has 3 + 3 l .. 5 + 3 l.
    static constexpr int SendsPerGroup = 3;
    static constexpr int ProgramsAnnounced = 128;
    static constexpr int DirectoryCapacity = 5576, HostPathEntries = 4490, DirectoryStride = 5600;
    static constexpr int MaxOutputObjects = 32 + 20;
    // Voice work buffers.
    enum WorkBuffer_t : int { DsFilBuf = 0, DsOutBuf, FilBuf, PanBuf, InsBuf, WorkBuffers };

    explicit Vandrel_c(audioMasterCallback callback, VandrelLayout_t layout = VandrelLayoutVST);
    ~Vandrel_c() override;
    Vandrel_c(const Vandrel_c&) = delete;
    Vandrel_c& operator=(const Vandrel_c&) = delete;

    // ---- Accessors ----
    WaveRAM2_c& getSampleMemory() { return sampleMemory; }
    WaveROM3M_c& getWavetables() { return wavetables; }
    VandrelGloIns_c& getInsSet() { return insSet; }
    VandrelGlo_c& getEngineSet() { return engineSet; }
    KitGlo_c& getKitSet() { return kitSet; }
    SysGloVandrel_c& getMachineOptions() { return machineOptions; }
    PadMapper_c& getPadMapper() { return padMapper; }
    GMMap_c& getGMMap() { return gmMap; }
    VandrelInst_c& getChannel(int instrument) { return channels[clampIndex(instrument, Instruments)]; }
    VandrelTone_c& getVandrelVoice(int voice);
    VandrelFxSend_c& getSendUnit(int unit) { return sendUnits[clampIndex(unit, SendUnits)]; }
    MIDIPlayer_c& getGroovePlayer() { return groovePlayer; }
    MIDIPlayer_c& getLoopPlayer(int loop) { return loopPlayers[clampIndex(loop, Loops)]; }
    InBuffer2_c& getSendBuffer(int unit) { return sendBuffers[clampIndex(unit, SendUnits)]; }
    InBuffer2_c& getWorkBuffer(WorkBuffer_t which) { return workBuffers[clampIndex(which, WorkBuffers)]; }
    // Output buffer object k: stereo objects 0..S-1, then mono S..S+M-1.
    InBuffer2_c& getOutputObject(int k) { return outputObjects[clampIndex(k, getOutputObjectCount())]; }
    int getOutputObjectCount() const { return layout.stereo + layout.mono; }
    VandrelLayout_t getLayout() const { return layout; }
    float* getNoiseQCache() { return noiseQCache; }
    float* getNoiseGainTable() { return noiseGainTable; }
    VandrelLoadFlags_t& loadFlags() { return flags; }

    // Folders: the data root, the library's main folder and its parts.
    const Tool::Disk::Path_c& getDataRoot() const { return dataRoot; }
    const Tool::Disk::Path_c& getTempFolder() const { return tempFolder; }
    const Tool::Disk::Path_c& getPadFolder() const { return padFolder; }
    const Tool::Disk::Path_c& getLoopFolder() const { return loopFolder; }
    const Tool::Disk::Path_c& getKitFolder() const { return kitFolder; }
    const Tool::Disk::Path_c& getMidiFolder() const { return midiFolder; }
    const Tool::Disk::Path_c& getSamplesConfigPath() const { return samplesConfigPath; }
    Tool::Disk::Path_c& quickSampleFolder() { return quickFolder; }
    Tool::Disk::Path_c& lastPreviewPadFile() { return previewPadFile; }
    Tool::Disk::Path_c& tempLoopFile() { return tempLoop; }
    Tool::Disk::Path_c& tempPadFile() { return tempPad; }

    // The editor, with the content scan; null detaches it. The engine does
    // not own it.
    void setVandrelEditor(VandrelEditor_i* editor);
    VandrelEditor_i* getVandrelEditor() const { return vandrelEditor; }

    // The send buffer group of an instrument: 0 the kit (0..50), 1 + l loop l;
    // -1 outside the instruments.
    static int sendGroupOf(int instrument);

    // ---- Note intake and play-time logic ----
    // Mute groups: 0 the kit (instruments 0..50), 1 + l loop l.
    static constexpr int KitGroup = 0, MuteGroups = 1 + Loops;
    // With "Map 35 to 84" on, a kit instrument plays note 84 as note 35.
    static constexpr int MappedKickKey = 84, KickKey = 35;
    // Directory entry of the edited instrument's trigger pad and activity.
    static constexpr int EditedTriggerPadEntry = 4489;
    static int muteGroupOf(int instrument);
    // Audio thread: a host note-on is taken by every instrument on its
    // channel whose "Trigger" is the note; note starts and ends of slices
    // light their lamps in the editor, and "Note Selects Pad" makes the
    // played instrument the edited one. A muted instrument or mute group
    // refuses notes.
    bool InstrumentWants(int instrument, NoteC_c note) override;
    int noteOn(int instrument, NoteC_c note, NoteC_c received) override;
    void noteOff(int instrument, NoteC_c note) override;
    void showActivity(int instrument) override;
    bool InsIsGrpMuted(int instrument) override;
    // "Kit Mute"/"Kit Solo" (group 0) and "Loop Mute"/"Loop Solo" of loop
    // g - 1 (group g); other groups read 0 and take nothing.
    int getGrpMute(int group) override;
    int getGrpSolo(int group) override;
    void setGrpMute(int group, int value) override;
    void setGrpSolo(int group, int value) override;
    // Whether the instrument's program goes into the state.
    bool needToSave(int instrument) override;

    // ---- Parameter follow-up ----
    void postprocessParaChange(int set, Part_c* part, int parameter) override;

private:
    static int clampIndex(int i, int count) { return i < 0 ? 0 : (i >= count ? count - 1 : i); }

    VandrelLayout_t layout;

    // Members in construction order.
    WaveRAM2_c sampleMemory;
    WaveROM3M_c wavetables{Instruments};
    KitGlo_c kitSet;
    VandrelGlo_c engineSet;
    VandrelGloIns_c insSet;
    InBuffer2_c workBuffers[WorkBuffers];
    InBuffer2_c sendBuffers[SendUnits];
    SysGloVandrel_c machineOptions;
    PadMapper_c padMapper;
    VandrelInst_c channels[Instruments];
    VandrelFxSend_c sendUnits[SendUnits];
    MIDIPlayer_c groovePlayer;
    MIDIPlayer_c loopPlayers[Loops];
    GMMap_c gmMap;
    Tool::Disk::Path_c dataRoot;
    Tool::Disk::Path_c tempFolder;
    Tool::Disk::Path_c padFolder;
    Tool::Disk::Path_c loopFolder;
    Tool::Disk::Path_c kitFolder;
    Tool::Disk::Path_c midiFolder;
    Tool::Disk::Path_c samplesConfigPath;
    Tool::Disk::Path_c quickFolder;
    Tool::Disk::Path_c previewPadFile;
    Tool::Disk::Path_c tempLoop;
    Tool::Disk::Path_c tempPad;
    std::unique_ptr<InBuffer2_c[]> outputObjects;
    float noiseQCache[Instruments] = {};
    float noiseGainTable[Instruments] = {};
    VandrelEditor_i* vandrelEditor = nullptr;

    VandrelLoadFlags_t flags;
};
