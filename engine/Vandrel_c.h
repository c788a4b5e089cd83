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
// instance. The audio thread renders through renderBlock.

#include "base/LargeBlock.h"
#include "Source/Synth/MIDIPlayer_c.h"
#include "Source/Synth/Synth.h"
#include "base/Path_c.h"
#include "dsp/GenDrumSynth_c.h"
#include "dsp/VandrelFxSend_c.h"
#include "dsp/WaveROM3M_c.h"
#include "engine/EditorPayloads.h"
#include "engine/GMMap_c.h"
#include "engine/KitGlo_c.h"
#include "engine/PadMapper_c.h"
#include "engine/PerfSet.h"
#include "engine/SampleFolderEdit.h"
#include "engine/SharedVector_c.h"
#include "engine/UserSamplePath_c.h"
#include "engine/SysGloVandrel_c.h"
#include "engine/VandrelGloIns_c.h"
#include "engine/VandrelGlo_c.h"
#include "engine/VandrelCompressorsAhead.h"
#include "engine/VandrelIds.h"
#include "engine/VandrelInst_c.h"
#include "engine/VandrelRex.h"
#include "engine/VandrelTone_c.h"
#include "samples/SampleUpdates.h"
#include "samples/SliceData_c.h"
#include "samples/WaveRAM2_c.h"
#include "samples/WaveSlicer_c.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class PSUData_i;
class VandrelEditor_i;

// The product's identifier: every deliverable's state and program files
// carry it, so they move between the deliverables.
inline constexpr VstInt32 VandrelProductId = CCONST('Q', 'd', 'V', '5');

// The output layout of a deliverable (stereo pairs, then mono outputs) and
// the unique id and name it shows a host. Hosts tell plug-ins apart by
// these: two deliverables installed side by side (the VST 2 plug-ins share
// one folder) each need their own, or a host keeps one and refuses the
// other.
struct VandrelLayout_t {
    int stereo;
    int mono;
    VstInt32 hostId = VandrelProductId;
    const char* hostName = "QDV";
};
inline constexpr VandrelLayout_t VandrelLayoutVST{8, 20};                                          // QDV-VST
inline constexpr VandrelLayout_t VandrelLayoutVST32{32, 0, CCONST('Q', 'd', 'V', '3'), "QDV 32"};  // QDV-VST32
inline constexpr VandrelLayout_t VandrelLayoutAU{8, 8};                                            // QDV-AU

// Raised while their operation runs; the follow-up and the update events
// hold work back while they are up.
struct VandrelLoadFlags_t {
    bool kitLoading = false;
    bool loopLoading = false;
    bool chunkLoading = false;
    bool oldKit = false;
    bool stateRestore = false;
    bool libraryScan = false;
    // Up while a bank chunk or a loop file is read: a slice made the edited
    // instrument meanwhile is not focused.
    bool loadInProgress = false;
    // Up while the host restores the whole state (bank form).
    bool hostRestore = false;
    // Set before the open of an engine made only to read library files'
    // metadata: its open installs no factory kits.
    bool metadataOnly = false;
    // Up while the start-up kit loads: what it tells is of the kit every
    // instance starts with, a fact of the machine told once in all.
    bool startupLoad = false;
};

// Values of one instance that the editor-side operations keep between
// calls; open gives them their start values.
struct VandrelSessionState_t {
    // The page shown before the current one (-1 before the first change).
    int rememberedPage = -1;
    // The sample display's zoom factor at the last refocus (-1: none yet).
    int refocusValue = -1;
    // The layer (0..29) the sample display shows, and its sample.
    int shownSample = 0;
    WaveSample_c* displayedSample = nullptr;
    // The layer row (0..5) whose drop area takes the pad sample browser's
    // picks; -1 for none.
    int padBrowserRow = -1;
    // The browser preview instrument holds a copy of the edited pad.
    bool previewPrepared = false;
    int64_t sampleDisplayValue = 0;
    int sampleListOffset = 0;
    int followUpValue = 0;
    bool previewGroovePlaying = false;
    bool loopPreviewCapture = false;
    bool midiPreviewCapture = false;
    // The groove as it was before a MIDI preview began, held while the
    // preview runs (a groove without a file is kept too).
    Tool::Search::LibrarianMidiItem_c grooveBackup;
    bool grooveBackupHeld = false;
    // The program of the last MIDI program change acted on (none: -1).
    int lastPerfSetProgram = -1;
    bool oldKitConversion[2] = {false, false};
};

// Registry records of the module graph. Per-slot arrays are indexed by
// slot, per-type arrays by effect type; -1 for a record not made.
struct VandrelGraphEntries_t {
    static constexpr int Slots = 3, Types = 9, Outputs = 3;
    int insSet = -1, engineSet = -1, wavetables = -1, kitSet = -1, sampleMemory = -1, sendUnits = -1;
    int insEq = -1, insFx[Types][Slots], insOut[Outputs], insLfo[Slots];
    int sendEq = -1, sendFx[Slots][Types], sendOut = -1, sendLfo[Slots];
    VandrelVoiceEntries_t voice;
    VandrelGraphEntries_t();
};

class Vandrel_c : public Synth {
public:
    // Made once, in large numbers or large: on huge pages where offered.
    KEL_LARGE_BLOCK_OPERATORS

    static constexpr int Instruments = 435, Voices = 64, SendUnits = 21, Pads = 48, Loops = 6, SlicesPerLoop = 64,
                         FirstSlice = 51;
    static_assert(VandrelGloIns_c::SavedFromLast == Instruments, "\"Saved From\" names every instrument");
    // Send buffers of a group: the kit has 0..2, loop l has 3 + 3 l .. 5 + 3 l.
    static constexpr int SendsPerGroup = 3;
    static constexpr int ProgramsAnnounced = 128;
    static constexpr int DirectoryCapacity = 5576, HostPathEntries = 4490, DirectoryStride = 5600;
    // Voice work buffers.
    enum WorkBuffer_t : int { DsFilBuf = 0, DsOutBuf, FilBuf, PanBuf, InsBuf, WorkBuffers };

    explicit Vandrel_c(audioMasterCallback callback, VandrelLayout_t layout = VandrelLayoutVST);
    ~Vandrel_c() override;
    Vandrel_c(const Vandrel_c&) = delete;
    Vandrel_c& operator=(const Vandrel_c&) = delete;

    // ---- Accessors ----
    WaveRAM2_c& getSampleMemory() { return sampleMemory; }
    VandrelGloIns_c& getInsSet() { return insSet; }
    VandrelGlo_c& getEngineSet() { return engineSet; }
    KitGlo_c& getKitSet() { return kitSet; }
    SysGloVandrel_c& getMachineOptions() { return machineOptions; }
    PadMapper_c& getPadMapper() { return padMapper; }
    VandrelInst_c& getChannel(int instrument) { return channels[clampIndex(instrument, Instruments)]; }
    VandrelTone_c& getVandrelVoice(int voice) { return tones[clampIndex(voice, Voices)]; }
    VandrelFxSend_c& getSendUnit(int unit) { return sendUnits[clampIndex(unit, SendUnits)]; }
    MIDIPlayer_c& getGroovePlayer() { return groovePlayer; }
    MIDIPlayer_c& getLoopPlayer(int loop) { return loopPlayers[clampIndex(loop, Loops)]; }
    WaveSlicer_c& getSlicer(int loop) { return slicers[clampIndex(loop, Loops)]; }
    InBuffer2_c& getSendBuffer(int unit) { return sendBuffers[clampIndex(unit, SendUnits)]; }
    InBuffer2_c& getWorkBuffer(WorkBuffer_t which) { return workBuffers[clampIndex(which, WorkBuffers)]; }
    // Output buffer object k: stereo objects 0..S-1, then mono S..S+M-1.
    InBuffer2_c& getOutputObject(int k) { return outputObjects[clampIndex(k, getOutputObjectCount())]; }
    int getOutputObjectCount() const { return layout.stereo + layout.mono; }
    // The Diro Raver's noise tables shared by the generators of all voices:
    // each instrument's last seen "Noise Filter Q" and its noise gain.
    DrumSynthLevels_s& getDrumSynthLevels() { return noiseLevels; }
    VandrelLoadFlags_t& loadFlags() { return flags; }
    // The REX reference flag: this instance holds the REX library.
    bool holdsRex() const { return rex.holdsReference(); }
    // The framework's start-up counter: up while construction or open runs
    // (editor updates are held back meanwhile).
    bool isStarting() const { return opening; }

    // Folders: the data root, the library's main folder and its parts.
    // Without a library (no home folder, a data, maker or library folder
    // that cannot be made) every one of them is empty, and nothing is
    // written into a library or beside whatever folder the host runs in.
    const Tool::Disk::Path_c& getDataRoot() const { return dataRoot; }
    bool hasLibrary() const { return !kitFolder.empty(); }
    // Without a library: the library folder that could not be had, as the
    // user is told it (below "~" when there is no home folder), and why.
    const std::string& getMissingLibraryFolder() const { return missingLibrary.folder; }
    const std::string& getMissingLibraryReason() const { return missingLibrary.reason; }
    // Tells the user that a write into the library (`what`, such as "The
    // kit is not saved.") is refused for want of it: the library's
    // heading, its folder and why. Each try is told.
    void tellNoLibrary(const char* what);
    static constexpr const char* NoLibraryTitle = "Could not create the QDV library folder!";
    // What follows for the user of a save into a library that could not be
    // had.
    static constexpr const char* KitNotSavedText = "The kit is not saved into the library.";
    static constexpr const char* PadNotSavedText = "The pad is not saved into the library.";
    static constexpr const char* LoopNotSavedText = "The loop is not saved into the library.";
    const Tool::Disk::Path_c& getTempFolder() const { return tempFolder; }
    const Tool::Disk::Path_c& getPadFolder() const { return padFolder; }
    const Tool::Disk::Path_c& getLoopFolder() const { return loopFolder; }
    const Tool::Disk::Path_c& getKitFolder() const { return kitFolder; }
    const Tool::Disk::Path_c& getMidiFolder() const { return midiFolder; }
    const Tool::Disk::Path_c& getSamplesConfigPath() const { return samplesConfigPath; }
    Tool::Disk::Path_c& quickSampleFolder() { return quickFolder; }
    Tool::Disk::Path_c& tempLoopFile() { return tempLoop; }
    Tool::Disk::Path_c& tempPadFile() { return tempPad; }

    // The editor, with the content scan; null detaches it. The engine does
    // not own it.
    void setVandrelEditor(VandrelEditor_i* editor);
    VandrelEditor_i* getVandrelEditor() const { return vandrelEditor; }

    // Per-instance values the editor-side operations keep in the engine.
    VandrelSessionState_t& sessionState() { return session; }

    // ---- Start-up and host requests (Vandrel_c.cpp) ----
    // The second start-up stage; its work is done once, a further call
    // changes nothing.
    void open() override;
    // What the engine tells the user while the library scan runs (the
    // load flag libraryScan up) is kept, not shown: the scan takes it after
    // each file it loads and tells it once, in its own message. What the
    // scan leaves is told when open is done.
    struct ToldMessage_t {
        std::string title;
        std::string text;
    };
    static constexpr size_t MaxScanMessages = 64;
    void tellUserSafe(const char* title, const char* text) override;
    // The messages kept so far, oldest first; the engine forgets them.
    std::vector<ToldMessage_t> takeScanMessages();
    // Sizes the send buffers and the output objects to the host's largest
    // block.
    void resizeBlockBuffers(int size) override;
    // The defaults of a fresh instance for instruments first..end-1 and
    // send units first..end-1.
    void tweakParameter(int first, int end) override;
    void tweakParameterFxs(int first, int end) override;

    // ---- Module graph and block render (VandrelGraph.cpp) ----
    // Registers every module, buffer and route; run once by open.
    void initProcess() override;
    // A host block, with the audio thread marked in process; one longer
    // than the send buffers hold is rendered in consecutive pieces that fit.
    void renderBlock(float** outs, int frames) override;
    // Voices ahead of the instruments' turns: the voice group takes them,
    // renders their filters and hum stages together, and each channel its
    // pan stages at its turn.
    bool openVoicesAhead(int frames) override;
    void renderVoicesTogether() override;
    void closeVoicesAhead() override;
    // Binds the output objects to the host's channel table.
    void updateOutBuf() override;
    // How often updateOutBuf has bound the output objects.
    uint64_t getOutputBindCount() const { return outputBinds; }
    // The registry records of the graph, for the follow-up and tests.
    const VandrelGraphEntries_t& getGraphEntries() const { return graph; }

    // ---- Consistency rules, MIDI channels, send units, note display (VandrelFollowUp.cpp) ----
    void makeSure(int first, int end) override;
    void makeSure(int instrument) override;
    // The follow-up of a send-unit parameter (-1: all of unit `unit`).
    void postprocessParaChangeFxs(int unit, Part_c* part, int parameter) override;
    // Carries a MIDI channel setting to its instruments and player: -1 the
    // kit, 0..5 a loop. A change of the setting (`changed`) also becomes the
    // machine's setting in the preferences, unless a state is restored; a
    // channel applied again (a kit or program load, the start) does not.
    void updateMIDICh(int which, bool changed = false);
    // Note numbers shown as names, or as numbers, by "NoteDisplayType".
    void postprocessNoteDisplay();
    // State restores (VandrelRestore.cpp): the framework's readers with the
    // state-restore flag raised, so a restore (bank or program chunk,
    // program file) leaves the machine-wide MIDI channels in the
    // preferences as they are.
    VstInt32 setChunk(void* data, VstInt32 size, bool isPreset) override;
    int setChunkBank(const void* data, int size, int instrumentOffset, int sendOffset, bool skipGlobals) override;
    int setChunkPreset(int instrument, const void* data, int size, const Tool::Disk::Path_c* path) override;
    // The kit's name: what a refused state's message says plays instead.
    std::string playingSoundName() override;
    // The pads' displays show their levels, as after a kit load, and a
    // slice's its level, when nothing else names a value.
    int defaultGlobalDisplayEntry(int display) override;

    // ---- Kit and pad files (VandrelKitFile.cpp) ----
    // Writes the kit file ("QD_V_Kit"): the pads' and the kit send units'
    // bank chain and the kit block behind an info block. withSamples copies
    // the sampler pads' samples first: into the library's pad folders, or
    // with elsewhere beside the file. The file is written beside and
    // renamed over the old one; false (the old file kept, the user told)
    // when it cannot be.
    bool exportKit(const Tool::Disk::Path_c& path, bool withSamples, bool elsewhere);
    // Copies the samples of every sampler pad that holds one into folder;
    // an empty folder means the library: the pads folder / the pad's type.
    void exportKitSamples(const Tool::Disk::Path_c& folder);
    // Writes a pad file (a program file of the pad), its samples copied
    // first with withSamples; false, the old file kept and the user told
    // why, when nothing was written.
    bool exportPad(int pad, const Tool::Disk::Path_c& path, bool withSamples, bool asFloatFormat, bool elsewhere);
    // Reads a pad (or any program) file into an instrument; a file that is
    // refused is told with the reason, the instrument unchanged (0).
    int importPatch(int instrument, const Tool::Disk::Path_c& path) override;
    // Reads a kit file ("QD_V_Kit", or an old "ZE4" kit). The whole file is
    // checked first: a file that is no regular file, whose length or info
    // block do not fit what is there, whose chain names other instruments
    // than the 48 pads and the kit's three send units, or whose chain the
    // framework would not read whole is refused with a message that says
    // why, the engine unchanged (0).
    // Otherwise the kit is cleared and the file's pads applied (1).
    int importKit(const Tool::Disk::Path_c& path) override;
    // The steps after a kit's blocks are applied: sample loads, the display.
    void importKitCore(const Tool::Disk::Path_c& path);
    // Starts the sample loads of the applied blocks (loop -1: the kit).
    void updateWaveRAM(const Tool::Disk::Path_c& oldFile, const Tool::Disk::Path_c& newFile, int loop);
    // Old kits: sample paths move from the old file's folder to the new one.
    void updateWaveRAMOld(const Tool::Disk::Path_c& oldFile, const Tool::Disk::Path_c& newFile, int loop);
    // Empties all 48 pads ("Unloaded", initial programs, no samples).
    void clearKit();
    // The first kit of the kits folder, at the first resume. Without a
    // library: the start-up kit the preferences name, else the first kit
    // shipped beside the plug-in (not made the start-up kit).
    void loadStartupPatches() override;
    // The start-up kit: from the library, else the one the user chose or
    // the first shipped kit.
    void loadStartupKit();
    // The MIDI channel stored under key for `who` ("the kit", "loop 2");
    // `fallback` where none is stored, or where the stored number is no
    // channel (a hand edit), which is told, its line kept. True when the
    // preferences hold a value of the key.
    bool recallChannel(const char* key, const char* who, int fallback, int* channel);
    // Fills an empty kits folder with the kits shipped in the folder beside
    // the plug-in (a fresh installation); run by open.
    void installFactoryKits();
    static constexpr int FactoryKitLimit = 256;
    // The library's main folder, which the sample memory searches for
    // relative sample paths.
    Tool::Disk::Path_c getMainDataFolder() const { return kitFolder.getParent(); }

    // ---- Loop files and slice edits (VandrelLoops.cpp) ----
    // Writes the loop file ("QD_V_Loop") of loop 0..5: the slicer's block
    // and the bank chain of its 64 slices and three send units behind an
    // info block; withSample copies the loop's sample beside the file
    // first. Written beside and renamed over the old file; false (the old
    // file kept, the user told) when it cannot be.
    bool exportLoop(int loop, const Tool::Disk::Path_c& path, bool withSample, bool asFloatFormat);
    // Reads a loop file into loop 0..5. The whole file is checked first: a
    // file that is no regular file, whose length, info block or slicer
    // block do not fit what is there, whose blocks name other instruments
    // than the loop's 64 slices and three send units, or whose blocks would
    // not be read whole is refused with a message that says why, the loop
    // as it was (false).
    bool importLoop(int loop, const Tool::Disk::Path_c& path);
    // The loop's format parameters from its sample.
    void updateLoopAttributes(int loop);
    // The slice editor's insert and delete at slice s of the loop whose
    // slice selector is `entry`: the slices from s on move up (s starts as
    // a copy of s - 1), or down (63 stays as it was).
    void addSlice(int entry, int s);
    void delSlice(int entry, int s);
    // A REX decode's slice table for a loop's first slice, kept by its
    // slicer for the next slicing; ignored while a loop or state is read.
    void takeRexSlices(const Tool::Rex::Info_c& info);
    // A loop of the loop librarian: load, preview, exit preview.
    void loopLibrarianEvent(const GUI::LibrarianLoopEvent& event);
    // Slice edits of the loop page: the slice selector and the start and
    // end of the edited slice.
    bool sliceEdit(int entry, PSUData_i* data);
    // Files dropped on the loop page's sample display.
    void dropOnLoopDisplay(const DraggedFilePath_c& drop);
    // The loop commands of the table (clear, library save, import, export,
    // loop sample browser); CommandNotTaken for any other.
    float loopCommand(int command, int instrument, int value, void* data);
    // The slicers' "Save Path" and the loops' "Import Loop Path" entries
    // take a text and export or import; false for other entries.
    bool loopPathText(int id, const Kel::String_c& text);
    // The loops' pattern channels: loop l plays on FirstLoopChannel + l.
    static constexpr int FirstLoopChannel = 10;

    // ---- Old kits and pad order (VandrelOldKit.cpp) ----
    // A path of an old kit (extension "ZE4", any case).
    static bool isOldKit(const Tool::Disk::Path_c& path);
    // The kit carries a name.
    bool isOldKit();
    // Spreads an applied old kit's layers that sit on other keys than their
    // pad's note over pads 18..47, one note a pad; gives the pads without a
    // note free ones; the first insert slot becomes the old compressor.
    void convertV4Kit();
    void cV4K_findNewHome(int* notes, int pad, int layer, int note);
    // Loads a layer's file onto the first free layer of another pad, on
    // `note`; the source layer is emptied. False when it was not placed.
    bool cV4K_addSampleToPad(int sourcePad, int sourceLayer, int destinationPad, int note);
    // Puts the pads in the order of the active user pad map (none: nothing
    // changes, not even the edited pad).
    void remapPads(bool);
    // Exchanges the programs (sounds, samples, names) and trigger notes of
    // two pads; the edited instrument is left at a.
    void exchangePads(int a, int b, bool);
    // The note a pad is known by while converting and reordering.
    int padNote(int pad);

    // ---- Foreign kits (VandrelImport.cpp) ----
    // Interpret a Battery patch or an LM4 kit text on a kit that was reset.
    void impBatteryAll(const Tool::Disk::Path_c& path, std::string text);
    void impLMAll(const Tool::Disk::Path_c& path, const std::string& text);
    // A directory write with the follow-up of an edit (the entry's step
    // included).
    void setEntryValue(int id, int value);
    // A normalised write of an entry; one that stands for the edited
    // instrument goes to `instrument`.
    void setEntryNormalised(int id, int instrument, float value);
    // A layer field of an instrument with the engine's follow-up.
    void setLayerValue(int instrument, int layer, int field, int value);
    static constexpr int FirstKitSendUnit = 0;

    // ---- Note intake and play-time logic ----
    // Mute groups: 0 the kit (instruments 0..50), 1 + l loop l.
    static constexpr int KitGroup = 0, MuteGroups = 1 + Loops;
    // With "Map 35 to 84" on, a kit instrument plays note 84 as note 35.
    static constexpr int MappedKickKey = 84, KickKey = 35;
    static int muteGroupOf(int instrument);
    // Audio thread: a host note-on is taken by every instrument on its
    // channel whose "Trigger" is the note; note starts and ends of slices
    // light their lamps in the editor, and "Note Selects Pad" makes the
    // played instrument the edited one. A muted instrument or mute group
    // refuses notes.
    bool InstrumentWants(int instrument, NoteC_c note) override;
    bool InstrumentMayWant(int instrument, const KeySet_t& keys) override;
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
    // A program memory says the instrument it was built for in its "Saved
    // From" value (the instrument + 1; 0 in memories written before it was
    // kept): a host's program state loads back into that pad or slice.
    void markProgramOwner(int instrument) override;
    int programOwner(const void* data, int size) override;
    // A slice the loop does not play (no loop loaded, or a slice past its
    // cut) takes no slice's program: the user is told to load or cut the
    // loop first. An empty slice's program changes nothing there, and is
    // taken.
    std::string programRefusal(int instrument, const void* data, int size) override;
    // An empty slice's program (saved from a slice the loop did not play)
    // empties the slice it lands on: the slice keeps its place and the
    // loop's sample, and its range shrinks to nothing at its start, so it
    // plays nothing, as an empty pad's program leaves its pad silent.
    int takeProgramState(int instrument, const void* data, int size) override;
    // The pad or slice a host's program state changed is shown, on its
    // page.
    void showChangedInstrument(int instrument) override { showInstrument(instrument); }
    // The program memory holds an empty slice's sample range (an End Frame
    // of 0, which plays a loop whole).
    bool isEmptySliceProgram(const void* data, int size);

    // ---- Play-time logic (VandrelPlay.cpp, VandrelSlices.cpp) ----
    // Records for the editor side: a group edit a controller made on the
    // audio thread (instrument: the edited instrument, value: the entry,
    // first word: the delta's bits).
    static constexpr uint8_t GroupEditRecord = 'G';
    // A trigger pad of the editor (entry 4489 the edited instrument, 4875 +
    // pad the kit page, 5041 + pad the pad-map page) plays its instrument
    // through the editor-to-audio ring and makes it the edited one.
    void triggerNote(int entry, Note_c* note) override;
    // Slice audition and clicks of the slice view (entry: the loop's slice
    // selector, 5423 + 9 x loop): a click paints the slice's group while
    // the loop's "Slice Selector Mode" names one; every click auditions the
    // slice unless the loop's player runs, and selects it.
    void triggerSlice(int entry, int slice, Note_c note);
    void handleSliceSelected(int entry, int slice, Note_c note);
    // The selected flags and groups of the slice records of `loop` follow
    // its "Edited Slice" or painted group and its slices' "Group ID".
    void restoreSliceSelection(int loop);
    // "All Slices in One Group": on puts every slice of the loop in group X
    // and keeps their groups; off gives them back.
    void setAllGroupX(int loop, bool on);
    // "Group ID" 0 for the loop's 64 slices.
    void resetSliceGroups(int loop);
    // What "All Slices in One Group" kept is dropped: "off" then gives
    // every slice group 0.
    void forgetSavedSliceGroups();
    // The slice records of the loop on screen, attached by its slicer.
    SliceDisplayData_c& getSliceDisplayData() { return sliceDisplay; }
    // Instrument solo: pads 0..47 only; group solo: the range given.
    void consistentMuteSolo(int item, bool soloChanged, int first, int last, bool group) override;
    // After a restore: each level's solo count from its range, its saved
    // mutes cleared, so the last solo going off lets everything play.
    void recountSolos();
    // Program blocks no module takes that pass in silence.
    bool shouldWeIgnore(int id, int order) override;
    // The groove's drum notes that the kit has no sampled pad for play on
    // a substitute the kit has.
    void mapGM() override;
    // Velocity zones of layers 0..layers-1 of the edited instrument from a
    // curve (1, 1.4, 2 rising; negative falling).
    void setVel(int layers, float curve);
    // Directory callbacks: "Auto Vel Setting"; the master, kit and loop
    // volumes.
    void doAutoVel(int id, Part_c* part, int parameter);
    void doGroupVolume(int id, Part_c* part, int parameter);
    // The group volumes into the main output stage of the instrument
    // channels of one mute group (-1: of all).
    void applyGroupVolume(int group = -1);
    // A pad's info parameters from its layers or drum model.
    void updatePadAttributes(int pad);
    // Group edits: the entry's change of the edited instrument carried to
    // every other pad (group type 0) or slice (1) of its edit group; with a
    // GroupDeltaValue_c each moves by the delta, else takes the edited
    // instrument's value.
    void groupEdit(int entry, int edited, PSUData_i* event);
    void CCsetParameterCore(int id, Part_c* part, int set, int parameter, float value, bool group) override;
    void touchedParameter(int id, bool touched) override;
    // A GroupEditRecord taken from the editor-side queue.
    void groupEditFromRecord(const HoldData_c& record);
    // What a restored state brings without the follow-up of each change:
    // solo counts, group volumes, the slice groups kept by group X.
    void afterRestore();

    // ---- Parameter follow-up ----
    void postprocessParaChange(int set, Part_c* part, int parameter) override;

    // ---- Parameter directory (VandrelDirectory.cpp; ids in VandrelIds.h) ----
    // Fills every id in order, then the link lists; run once by open.
    void setupEPAS();
    // The rows of one effect type: for each send unit and slot, then for
    // the edited instrument's insert slots (pad pages, loop pages). `next`
    // is the running position; rowNames and paraIdx hold one entry per row
    // of firstId .. firstIdPlusRows - 1.
    void setEPASsFx(int& next, int typeIndex, const char* typeName, int firstId, int firstIdPlusRows,
                    const char* const* rowNames, const int* paraIdx);

    // ---- Edited instrument, editor pages, host name queries (VandrelPages.cpp) ----
    // Instruments: the library's scratch pad, then the sample browser's
    // preview instrument (the auxiliary instruments are never edited).
    static constexpr int ScratchPad = 48, PreviewInstrument = 50;
    static constexpr int PadsPerPage = 16, KitPages = VandrelGlo_c::KitPages, Pages = VandrelGlo_c::Pages;
    // Widths in pixels of a pad's and of a loop's sample display.
    static constexpr int PadDisplayWidth = 362, LoopDisplayWidth = 827;
    // The pixels the sample display keeps between a focused marker and its
    // edge.
    static constexpr int MarkerMargin = 60;
    static bool isAuxiliary(int instrument) { return instrument >= Pads && instrument < FirstSlice; }
    // The page that shows an instrument (-1 for none), a page's first
    // instrument, and whether an instrument lies on a page.
    static int pageOf(int instrument);
    static int firstOfPage(int page);
    static bool onPage(int instrument, int page);
    // The one way the edited instrument changes: the sample display goes
    // back to layer 0, "Edited Pad" follows, a slice is focused, a pad
    // brings its kit page up. Instruments outside 0..434 and the auxiliary
    // ones are ignored; without an editor only the editor's calls are left
    // out.
    void setEditIns(int instrument) override;
    // The follow-up of "Edit Page" (only with an editor): the page left
    // keeps the edited instrument when it lies on it, the new page's last
    // edited instrument is handed to the editor side (record 'O').
    void postprocessPageChange();
    // The page's last edited instrument := the edited one, when it lies on
    // the page.
    void rememberEditedOnPage(int page);
    // The page's last edited instrument; its first one when the stored value
    // is off the page.
    int lastEditedOfPage(int page);
    // The sample display scrolls to a slice's start marker (60 pixels from
    // the left edge) and the loop's "Edited Slice" follows.
    void focusTo(int instrument);
    // After a zoom change: the marker that was in view stays 60 pixels from
    // its edge.
    void refocus(int instrument);
    // The pad page's panel: sample browser, performance set or neither.
    void setPadDisplay();
    void closeSampleBrowsers();
    static int getSampleWindowSize(int instrument);
    // "SD Slider Size" from the zoom and the shown layer's length.
    void setSliderSize(int instrument);
    // The deliverable's name for the host (VandrelLayout_t).
    bool getEffectName(char* name) override;
    // Host queries, from any thread but the audio thread: an instrument's
    // "PrgName"; the name of the first instrument on the channel that
    // answers the key ("- - -" for none). Both cut the names to the host's
    // lengths.
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
    // The host's program p is instrument p's, as its name says: the host's
    // choice shows that instrument (showInstrument). It loads nothing, and
    // a host's program state later loads into the instrument it was saved
    // from, whatever was chosen.
    void hostChoseProgram(int program) override;
    // A pad or a slice becomes the edited instrument, on its page; an
    // auxiliary instrument changes nothing.
    void showInstrument(int instrument);
    bool getMidiKeyName(VstInt32 channel, MidiKeyName* keyName) override;
    // "Version string to display": version and output layout.
    void updateVersionInfo() override;

    // ---- Editor commands (VandrelCommands.cpp; ids in VandrelCmdCodes.h) ----
    // What processGUICmdSec answers: a command of the engine's table, one
    // the framework took, one nobody took (or no editor).
    static constexpr float CommandTaken = 8.3f, CommandOfFramework = 7.0f, CommandNotTaken = 0.0f;
    // Layers on one page of the layer rows ("Vel Zone" chooses the page).
    static constexpr int LayerPageRows = 6;
    // The user-interface thread's entry of every numbered command: the
    // editor's buttons and keys, its file-dialog buttons' alternatives and
    // the editor side's queue. True when the command was taken.
    bool processGUICmd(int command, int instrument, int value, void* data) override;
    // The engine's table (ids 2..132), under the editor-work counter;
    // nothing without an editor. Ids it does not hold go to the framework.
    float processGUICmdSec(int command, int instrument, int value, void* data);
    // A text control or a file-dialog button delivers a text for an entry.
    void setParaString(int id, const Kel::String_c& text) override;
    // The pad sample browser opens for the layer's row, moves to it, or
    // closes when it already serves that row.
    void switchLibSample(int instrument, int layer);
    // The next or previous kit of the kit result list.
    void nextKit(bool next);
    // Moves the shown layer by delta onto a loaded layer; delta 0 opens the
    // sample display on a loaded layer and closes it on an empty one.
    void showSample(int instrument, int delta);

    // ---- Sample folders, external sample editor, performance set (VandrelSampleFolders.cpp) ----
    // Folders searched for missing samples, and the user's named sample
    // folders: one copy per instance, one list per process.
    using SearchFolders_t = Tool::SharedVector_c<Tool::Disk::Path_c, 0>;
    using UserSampleFolders_t = Tool::SharedVector_c<UserSamplePath_c, 1>;
    // "Samples.cfg" is read up to this size; a longer line is skipped (and
    // never written: a change that would make one is refused).
    static constexpr size_t MaxSamplesConfigBytes = 1 << 20;
    static constexpr size_t MaxSamplesConfigLine = 4095;
    // The file's name in the library's main folder.
    static constexpr const char* SamplesConfigName = "Samples.cfg";
    // The constructor's: the user's folders as "Samples.cfg" holds them
    // (the process's list when the file is unchanged since this process
    // last read or wrote it), else, at the first start, the defaults,
    // written at once; the main data folder is always searched. A file that
    // cannot be read leaves the folder list empty and is never written
    // over.
    void readSamplesConfig();
    // Empties the process's lists as a freshly loaded plug-in has them (for
    // tests, which make many first instances in one process).
    static void forgetProcessSampleFolders();
    // The user's folders as "Samples.cfg" holds them now: read again when
    // another instance (of either plug-in, in this process or another)
    // changed the file since this process last read or wrote it. True when
    // this instance's list changed (the editor then shows it anew).
    bool refreshUserSampleFolders();
    // One change of the user's folders made in this instance's list, made
    // to the list as "Samples.cfg" holds it now and written at once (see
    // changeSamplesConfig); the editor then shows the file's list. True
    // when the file holds the change; false, told, when the folder's line
    // would be longer than the file's lines are read.
    bool editUserSampleFolders(const SampleFolderEdit_t& edit);
    // The sixteen default folders of a data root: another root's (its pads
    // folder differs from the engine's) take the list's place and the
    // editor is refreshed; with force, the same root's are appended. Written
    // at once.
    void initSamplePaths(Tool::Disk::Path_c root, bool force);
    Tool::Disk::Path_c getFirstSamplePath() const;
    const std::vector<UserSamplePath_c>& getUserSampleFolders() const { return userSampleFolders.items(); }
    const std::vector<Tool::Disk::Path_c>& getSearchFolders() const { return searchFolders.items(); }
    // The folders the sample memory searches for a missing sample: the
    // search folders, then the user's sample folders; each once. (A kit,
    // pad or loop file the user opens has its own folder searched first
    // while it loads.)
    std::vector<Tool::Disk::Path_c> sampleSearchFolders() const;
    // The most files a message about samples lists (tellMissingSamples).
    static constexpr size_t MaxFilesListed = 12;
    // Appends a user sample folder named by its last component
    // (editUserSampleFolders).
    void addUserSampleFolder(const Tool::Disk::Path_c& folder);
    // Asks for the quick sample folder and keeps it under "QDVQuickDir";
    // false when cancelled.
    bool setupQuickDir();
    // The same without keeping the host waiting: `whenSet` runs once a
    // folder was chosen and kept (Synth::askForFile).
    void askForQuickDir(std::function<void()> whenSet);
    // The external sample editor program ("QDVExEditor"), or empty.
    Tool::Disk::Path_c getExternalEditor() const;
    // Starts the external editor with the sample's absolute path as its one
    // argument (never through a shell, never waited for). False when
    // nothing was started.
    bool openExtSample(const Tool::Disk::Path_c& sample);
    // What an "ExtEditor" menu of a layer row did.
    enum ExtEditorResult_t : int { ExtEditorNothing = 0, ExtEditorOpened, ExtEditorReloaded, ExtEditorCopyFailed };
    // The follow-up of "ExtEditor" of layer row 0..5 for the edited
    // instrument; a slice's menus act on its loop's sample, whatever the row.
    ExtEditorResult_t extEditor(int row);
    // The follow-up of "Default Preset Path": a start-up kit in a library's
    // kits folder moves the data folder to that library's root.
    void followDefaultPresetPath();
    // Commands of the sample folders, the quick folder, the external editor
    // and the performance set file (ids 118, 120, 121, 127, 128, 129).
    bool sampleFolderCommand(int command, int value);
    GUI::PerfSet& getPerfSet() { return perfSet; }
    // The set to a file (beside, renamed): false, the old file kept, when
    // it cannot be written.
    bool exportPerfSet(const Tool::Disk::Path_c& path);
    // The set from a file: only a regular file of at least 128 lines is
    // taken (its first 128); otherwise false and the set as it was.
    bool importPerfSet(const Tool::Disk::Path_c& path);
    // A drag in the performance-set list: from == to puts the kit browser's
    // kit into the selected entry; else entry from moves to to (both 0..127).
    void movePerfSetItem(int from, int to);

    // ---- Update events and the editor-side queue (VandrelUpdates.cpp) ----
    // Typed reports (EditorPayloads.h, samples/SampleUpdates.h), on the
    // user-interface thread: the sample memory's are taken with or without
    // an editor, the editor's and the library's only with one. entry -1
    // carries a payload; an entry of the directory, an edit of it.
    void ProductSpecificUpdate(int entry, PSUData_i* data) override;
    // A record the audio side left for the editor side: slice lamps and
    // MIDI program changes are the engine's (and need an editor), group
    // edits of controllers the engine's, every other record the
    // framework's.
    void processGuiHoldBufferCmd(HoldData_c record) override;

protected:
    // Pads and auxiliary instruments copy as pads (1), slices as slices (2).
    int copyKindOf(int instrument) override;
    // The framework's settings, then the options of note handling ("Map 35
    // to 84", "Note Selects Pad"), which the note intake reads as they
    // stand.
    bool recallMachineParts() override;

private:
    static int clampIndex(int i, int count) { return i < 0 ? 0 : (i >= count ? count - 1 : i); }
    // The constructor's: the data root (a stored absolute one, else the
    // maker's folder) and the library's folders below it, the main folder
    // made; without them, the folders stay empty and the user is told once
    // in the process (WriteFailure), naming the folder and why.
    void placeLibrary();
    // Follow-up helpers (VandrelParaChange.cpp): a change whose follow-up
    // is editor-side work; a tuning parameter in the voices' pitch unit;
    // "File IO" Copy and Paste of instrument i.
    bool editorSideStep(const Part_c* part, int parameter);
    float tuningOffset(int parameter);
    void copyOrPaste(int i);
    // "ExtEditor" action `action` on the sample of loop 0..5.
    ExtEditorResult_t extEditorLoop(int loop, int action);
    // "Samples.cfg" (VandrelSampleFolders.cpp), each under the process's
    // user folders' lock and the file's lock file. followSamplesConfig: the
    // process's list made the file's when the file changed since this
    // process last read or wrote it (a missing file at the first start
    // gives the defaults when makeDefaults). writeSamplesConfigLocked:
    // writes the list (through links) and makes it the process's; false,
    // and `why` the reason as the user is told, when it could not.
    // changeSamplesConfig: `change` gets the list as the file holds it now
    // (as the process knows it when there is no file) and gives true for a
    // list to write; a file that cannot be read is never written over, nor
    // a list with a folder whose line would be longer than
    // MaxSamplesConfigLine (the reader would pass over it); a failure or
    // refusal is told to the user and leaves file and list as they were (a
    // failure once in a process, naming the file and why: WriteFailure).
    // The instance's list becomes the process's.
    void followSamplesConfig(bool makeDefaults);
    bool writeSamplesConfigLocked(const std::vector<UserSamplePath_c>& folders,
                                  const std::vector<UserSamplePath_c::RefusedLine_t>& refused,
                                  std::string* why = nullptr);
    using FolderListChange_t = std::function<bool(std::vector<UserSamplePath_c>& folders,
                                                  std::vector<UserSamplePath_c::RefusedLine_t>& refused)>;
    bool changeSamplesConfig(const FolderListChange_t& change);
    static std::vector<UserSamplePath_c> defaultSampleFolders(const Tool::Disk::Path_c& root);
    // The sample memory searches the instance's search folders.
    void takeSearchFolders();

    VandrelLayout_t layout;
    // Guards the instrument set's texts (program names) against the host's
    // name queries.
    Lock_c nameLock;

    // Members in construction order.
    WaveRAM2_c sampleMemory;
    WaveROM3M_c wavetables{Instruments};
    KitGlo_c kitSet;
    VandrelGlo_c engineSet;
    VandrelGloIns_c insSet;
    InBuffer2_c workBuffers[WorkBuffers];
    VandrelVoiceGroup_c voiceGroup;
    InBuffer2_c sendBuffers[SendUnits];
    SysGloVandrel_c machineOptions;
    PadMapper_c padMapper;
    VandrelTone_c tones[Voices];
    VandrelInst_c channels[Instruments];
    VandrelFxSend_c sendUnits[SendUnits];
    VandrelCompressorsAhead compressorsAhead;
    MIDIPlayer_c groovePlayer;
    MIDIPlayer_c loopPlayers[Loops];
    WaveSlicer_c slicers[Loops];
    GMMap_c gmMap;
    Tool::Disk::Path_c dataRoot;
    struct MissingLibrary_t {
        std::string folder;
        std::string reason;
    } missingLibrary;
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
    DrumSynthLevels_s noiseLevels;
    VandrelEditor_i* vandrelEditor = nullptr;
    // This instance's hold on the process's REX library.
    VandrelRex_c rex;
    SearchFolders_t searchFolders;
    UserSampleFolders_t userSampleFolders;
    GUI::PerfSet perfSet;

    VandrelLoadFlags_t flags;
    VandrelSessionState_t session;
    std::vector<ToldMessage_t> scanMessages;
    // The old-kit conversion told the user of layers it could not place.
    bool unmappedWarned = false;
    // clearKit holds the drum-note map back (gmMapHeld) and makes it once
    // at its end when a pad asked for it meanwhile (gmMapDue).
    bool gmMapHeld = false;
    bool gmMapDue = false;
    // clearKit's makeSure sets the zones without their follow-ups: the
    // pad's whole follow-up comes next.
    bool zonesFollowedUpLater = false;
    SliceDisplayData_c sliceDisplay;
    // "All Slices in One Group" keeps each slice's group here while its loop
    // is in group X; a loop's entry is valid while its flag is up.
    int savedSliceGroups[Instruments] = {};
    bool groupXSaved[Loops] = {};
    VandrelGraphEntries_t graph;
    // The shared sets of the instrument and engine parameter parts: made
    // when the graph registers them, and ours to free.
    std::unique_ptr<ParaSet_c> insSetStore;
    std::unique_ptr<ParaSet_c> engineSetStore;
    ParaSet_c* machineOptionsSet = nullptr;
    ParaSet_c* padMapperSet = nullptr;
    uint64_t outputBinds = 0;
    // The shared LFO sets of the filter slots: instrument channels, send units.
    ParaSet_c* lfoShare[2][VandrelInst_c::Slots] = {};
    // The voices' shared control arrays (they render one after another).
    float controlArrays[VandrelTone_c::ControlArrayCount][VandrelTone_c::MaxControlSteps] = {};

    // Output objects on the host's channels, `at` frames into them.
    void bindOutputObjects(int at);
    // One piece of a host block that the send buffers hold.
    void renderPiece(float** outs, int frames);
    // The first part of a registry record; null for a record not made.
    Part_c* firstPartOf(int record) const;
    GenDrumSynth_c* diroRaverOfVoice0() const;
    void createVoices();
    // The voice routes, generators to the instrument buffer.
    void registerVoiceRoutes();
    void adoptLfoSet(GloFilR_c& filter, int record, ParaSet_c** share, int rows);
    void registerChannelModules();
    void registerSendUnitModules();
    void createBuffers();
    void registerReaders();
    void registerRoutes();
    // The directory (VandrelDirectory.cpp): the hidden ids, the link lists,
    // and everything open hands the framework.
    void setupHiddenEPAS(int& next);
    void buildEPASLinks();
    void openDirectory();

    // Editor commands and update events (VandrelCommands.cpp,
    // VandrelUpdates.cpp).
    void saveToLibrary(const Kel::String_c& name, const Tool::Disk::Path_c& folder, const char* extension,
                       bool kit, int pad);
    // A pad (pad >= 0) or a kit chosen in a file dialog, loaded through the
    // editor while missing samples are searched for in the file's folder,
    // then in the library.
    void importFromDialog(const Tool::Disk::Path_c& file, int pad);
    // The pad preview's backup: a temporary pad file taken by exclusive
    // creation and written (left empty for an empty pad, which has no
    // program to write); false when none could be written.
    bool backupPreviewedPad(int pad);
    // A temporary file name in the temporary folder, taken by exclusive
    // creation ("temp_pad", "temp_loop" and a number); empty when none.
    Tool::Disk::Path_c takeTempFile(const char* stem);
    // The slicers bound to their loops and told of their engine.
    void createSlicers();

    // Foreign kits: read whole and checked before the kit is cleared (0 and
    // the engine unchanged when refused). What a kit load resets: the
    // kit's instruments, samples and kit set; a foreign kit also its send
    // units and "Kit Volume".
    int importForeignKit(const Tool::Disk::Path_c& path, bool battery);
    // A kit or loop file's chain names only what the file owns: blocks of
    // instruments 0 to instruments - 1 and send units 0 to sendUnits - 1
    // (counted from the file's first), and of the module whose chunk id is
    // ownBlock (0: none). Blocks no part knows are passed over here:
    // refusedForUnknownBlock refuses them.
    bool chainHoldsOnly(const uint8_t* chain, int bytes, int instruments, int sendUnits, int ownBlock) const;
    // Tells the user of the first block of a file's chain (or of a program
    // in it) that no part takes; true when there is one.
    bool refusedForUnknownBlock(const uint8_t* chain, int bytes);
    void resetKitInstruments();
    void resetForForeignKit();
    // Puts the pad back from the preview's backup and drops the backup.
    void restorePreviewedPad(int pad);
    void padBrowserToLayers(int pad, int row);
    void padBrowserToPads(int pad, int row);
    void librarianPage(int instrument, int page);
    void takeSamplesInfo(const InstrumentSamplesInfo_c& info);
    // Missing samples (VandrelMissing.cpp). A load that may meet samples
    // missing, found elsewhere than named or unreadable (a host's restore,
    // a kit, pad or loop load) is one load of the sample memory for its run
    // (WaveRAM2_c::Load_c): when the outermost ends, what it met is told
    // (tellMissingSamples), and a folder the user located a sample in
    // served that load only.
    class MissingReport_c {
    public:
        explicit MissingReport_c(Vandrel_c& engine) : load(engine.sampleMemory) {}
        MissingReport_c(const MissingReport_c&) = delete;
        MissingReport_c& operator=(const MissingReport_c&) = delete;

    private:
        WaveRAM2_c::Load_c load;
    };
    // Tells what the load that ended met, each kind in one message that
    // waits for this instance's window while none is on the screen
    // (tellUserAbout), naming that window once it shows: the samples
    // missing that no one was asked about (each file, where it is used,
    // the folders searched, what QDV keeps of it) and those found elsewhere
    // than named (named where, found where), under "Kelvara QDV Samples
    // Missing" (or "Kelvara QDV Samples Found Elsewhere" when none is
    // missing); the files that are there but could not be read, each with
    // why, under "File Error - Load failed". A list is cut at
    // MaxFilesListed files with their count.
    void tellMissingSamples();
    // The sample copies an export could not make: each such layer keeps
    // its sample as it named it, and the user is told which were not
    // copied and why in one message (`what` names the export: "kit").
    struct NotCopied_t {
        int instrument = 0;
        int layer = 0;
        Tool::Disk::Path_c named;
        bool missing = false;
    };
    void tellNotCopied(const char* what, const std::vector<NotCopied_t>& notCopied);
    // The sample the layer names, copied into folder for an export
    // (WaveRAM2_c::saveSample); empty, and the layer added to notCopied,
    // when it could not be.
    Tool::Disk::Path_c copySample(int instrument, int layer, const Tool::Disk::Path_c& folder, bool asFloat,
                                  std::vector<NotCopied_t>& notCopied);
    // A loop's sample that its last load met missing was found: the loop
    // takes the slices it was restored with.
    void loopSampleFound(int loop);
    void previewSample(const Tool::Disk::Path_c& file);
    void dropOnLayerRow(const DraggedFilePath_c& drop);
    // Files dropped on the pad page's sample display: the first file of a
    // supported type goes into the layer the display shows; a drop without
    // one changes nothing.
    void dropOnPadDisplay(const DraggedFilePath_c& drop);
    void padLibrarianEvent(const GUI::LibrarianPadEvent& event);
    void midiLibrarianEvent(const GUI::LibrarianMidiEvent& event);
    // The groove plays the file and takes the item's name, style and tempo.
    void setGrooveTo(const Tool::Search::LibrarianMidiItem_c& item, const Tool::Disk::Path_c& file);
    // A slice's lamp on (a note above 0) or off, while its loop shows.
    void sliceLamp(int instrument, int note);
    void midiProgramChange(int program);
};
