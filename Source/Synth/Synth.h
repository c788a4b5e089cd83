#pragma once
// The engine base: the object the host talks to. A concrete instrument
// derives from it, gives it its counts at construction, fills the voice,
// instrument and send-unit arrays when it opens, and binds its output
// buffers in updateOutBuf.
//
// Threads: host requests (open, close, resume, suspend, rate, block size,
// names) come on a user-interface or host thread; processReplacing, process
// and processEvents come on the audio thread, which never waits, never
// allocates and never touches files. The two command rings carry work from
// one side to the other; the in-process flag and the busy counters tell each
// side where the other is.
//
// Operations marked "hook" do nothing here (or answer the value named) and
// are overridden by the derived engine.
//
// Words that recur in the framework's names:
//   Prg, Bnk   program, bank (of an instrument or send unit)
//   Ins        instrument: one of the engine's sound channels, with its own
//              MIDI channel, zones, program and outputs
//   Fxs        send-effect unit; its operations mirror the instrument ones
//   Uni        either kind: the operation takes a module group
//              (ModuleRegistry_c::PerInstrument or PerSendUnit)
//   EPAS       an entry of the parameter directory (EPAS_c, EPASTable_c):
//              the part, parameter and set a host index stands for
//   ECS        the controller assignment: MIDI controllers bound to entries
//   Kx         our own form of a host operation; entries of set -1 read the
//              edited instrument
//   Fl01, 01   a parameter value normalised to 0..1, as the host sees it
//   Enu        an enumerated parameter: one of a list of names
//   Glo        global settings (SynGlo_c, SysGlo_c, SynGloIns_c)
//   RT, GUI    the audio thread, the user-interface (editor) side

#include "Source/Synth/CacheReason.h"
#include "Source/Synth/CmdBuffer_c.h"
#include "Source/Synth/ECS2_c.h"
#include "Source/Synth/EPAS_c.h"
#include "Source/Synth/InstrumentMailbox_c.h"
#include "Source/Synth/ParaSpec_c.h"
#include "Source/Synth/Note_c.h"
#include "Source/Synth/AudioPatchBay_c.h"
#include "Source/Synth/ModuleRegistry_c.h"
#include "Source/Synth/NRPN_c.h"
#include "Source/Synth/PSUData_i.h"
#include "Source/Synth/NoteFreqTable_c.h"
#include "Source/Synth/RefusedState_c.h"
#include "Source/Synth/RegMod.h"
#include "Source/Synth/SampleRates.h"
#include "Source/Synth/SynGlo_c.h"
#include "Source/Synth/SynthConfig.h"
#include "Source/Synth/SysGlo_c.h"
#include "base/Disk.h"
#include "base/Lock_c.h"
#include "base/Path_c.h"
#include "base/Responder_c.h"
#include "base/SharedWord.h"
#include "base/String_c.h"
#include "base/Timer_c.h"
#include "platform/vst2/AudioEffectX.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

struct ChunkBlock_t;
class FileDialog_c;
class Instrument_c;
class MIDIPlayer_c;
class MemC_c;
class ModuleManager_c;
struct ProgramListPair_c;
class Parameter_c;
class Part_c;
class PartGroup_c;
class PolyNoteTable_c;
class SynthEditor_i;
class Tone_c;
class CControlKx;
namespace VSTGUI {
struct CPoint;
}

class Synth : public AudioEffectX, public PSUReceiver_i {
public:
    // Process-wide values shared by every engine in the process.
    static constexpr int MaxBlockSize = 256;
    static constexpr int MaxInstruments = 439;
    static constexpr int RingCapacity = 640;
    // Host MIDI messages handed to the instruments at once.
    static constexpr int EventBatch = 64;
    static constexpr int HostTextBytes = 320;
    // The host's tempo and its reciprocal: every instance's audio thread
    // writes them, any thread reads them.
    static Kel::SharedWord<double> Bpm;
    static Kel::SharedWord<double> RecBpm;
    // -1e-7 and +1e-7 alternately (the silence outputs are cleared with),
    // and 1.0; filled by initAudioCopyBuffers.
    static float NullBuffer[MaxBlockSize];
    static float OneBuffer[MaxBlockSize];

    // Host ids found by detectHost.
    enum Host_t : int {
        HostCubase = 0, HostProTools = 1, HostLogic = 2, HostOrion = 4, HostLive = 5, HostFruity = 6,
        HostMakingWaves = 8, HostMultitrackStudio = 9, HostSingerSongWriter = 10, HostCakewalk = 11,
        HostSamplitude = 12, HostTracktion = 13, HostGarageBand = 14, HostReaper = 15, HostReceptor = 16,
        HostChainer = 17, HostFxTeleport = 18, HostKore = 19, HostOther = 20
    };

    // Time record flags the engine reads.
    static constexpr VstInt32 TempoFilter = kVstTempoValid | kVstTimeSigValid | kVstTransportPlaying;
    static constexpr VstInt32 PositionFilter = TempoFilter | kVstPpqPosValid;

    // An engine of the given counts, layout and names. Counts out of range
    // (more visible entries than the directory holds, instruments outside
    // 0..MaxInstruments, negative voices or send units) leave an engine that
    // never opens.
    Synth(audioMasterCallback audioMaster, const SynthConfig_t& config);
    // An engine without host, instruments or outputs: what parts need of an
    // engine when they are built and tried on their own.
    Synth();
    ~Synth() override;

    // ---- Host requests (AudioEffectX) ----
    void open() override;
    void close() override;
    void suspend() override;
    void resume() override;
    // The engine runs at rates from LowestSampleRate to HighestSampleRate
    // (as the float it keeps); at any other it renders silence.
    static constexpr float LowestSampleRate = SampleRates::Lowest;
    static constexpr float HighestSampleRate = SampleRates::Highest;
    static bool isRateUsable(double rate) { return SampleRates::isUsable(rate); }
    // The rate a resume sets when the host never gave one.
    static constexpr float FallbackSampleRate = 44100.0f;
    void setSampleRate(float rate) override;
    void setBlockSize(VstInt32 size) override;
    void processReplacing(float** inputs, float** outputs, VstInt32 frames) override;
    void process(float** inputs, float** outputs, VstInt32 frames) override;
    // Queues the MIDI events at the instruments that listen on their
    // channel.
    VstInt32 processEvents(VstEvents* events) override;
    bool beginEdit(VstInt32 index) override;
    bool endEdit(VstInt32 index) override;
    bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
    VstInt32 getNumMidiInputChannels() override { return 16; }
    VstInt32 getNumMidiOutputChannels() override { return 16; }
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;
    VstIntPtr vendorSpecific(VstInt32 a, VstIntPtr b, void* pointer, float value) override;
    VstInt32 canDo(char* text) override;
    VstPlugCategory getPlugCategory() override { return kPlugCategSynth; }
    VstInt32 fxIdle() override;
    bool keysRequired() override { return true; }
    // Every host call from the user-interface thread also pumps our run loop.
    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    // ---- Lifecycle ----
    virtual void closeShutdown();
    virtual bool getFlagInitialized();
    virtual void checkSetFlagReady();
    virtual void logLine(int, int) {}  // hook
    virtual void reset();
    virtual void resetPara();

    // ---- Idle ----
    // User-interface idle: drains the audio-to-editor ring.
    virtual void SynthIdle();
    static void idleProc(void* user);

    // ---- Host and outputs ----
    virtual void detectHost();
    virtual void initAudioCopyBuffers();
    virtual int setInsOutIdx(int instrument);
    virtual void initOutputConfiguration(int stereo, int mono, int inputs);
    virtual void validateOutputs();

    // ---- MIDI intake, notes, mute and solo (SynthNotes.cpp) ----
    // Instrument indexes are clamped into the instrument range; a missing
    // instrument makes an operation do nothing. Notes run on the audio
    // thread; mute and solo on the user-interface thread.
    //
    // Routes one MIDI message to the instruments listening on its channel
    // (a system message to instrument 0 only), at its sample offset.
    virtual void remindEvent(int deltaFrames, const uint8_t* bytes);
    // Routes several messages as remindEvent would one by one, handing each
    // instrument its share in one go.
    void remindEvents(const MidiEvent_t* list, int count);
    // True when the instrument listens on the MIDI channel ("InsChIdx";
    // 16 stands for any channel; a channel above 15 counts as 15).
    bool InsOnCh(int instrument, int channel);
    // Of a set of channels (bit c for channel c), those the instrument, in
    // range, listens on: one look at its "InsChIdx" for them all.
    unsigned channelsListened(int instrument, unsigned channels) const;
    // The instrument's channel, key zone and velocity zone admit the note.
    virtual bool InstrumentWants(int instrument, NoteC_c note);
    // False only when InstrumentWants would refuse a note-on of every key in
    // the set, whatever its channel and velocity: the instrument then skips
    // executing those notes. The base cannot tell and answers true.
    virtual bool InstrumentMayWant(int instrument, const KeySet_t& keys);
    // System messages arriving through instrument 0: 0xFF resets.
    virtual void processMidiFx(const uint8_t* bytes);
    // One control change received by instrument 0: NRPN program and bank
    // steps, controller learning, then the controller assignments (audio
    // thread).
    virtual void processMidiCC(const uint8_t* bytes);
    // A voice for the note (its index), or -1 when it does not sound.
    virtual int noteOn(int instrument, NoteC_c note, NoteC_c received);
    virtual void noteOff(int instrument, NoteC_c note);
    // Note start with the instrument's "Choke" rule.
    virtual int DrumNoteOn(int instrument, NoteC_c note, NoteC_c received);
    // Starts the voice on the note the voice table holds for it.
    virtual void prepProc(int instrument, int voice, bool reused, NoteC_c received);
    // Zone cross-fade gain 0..1 of the instrument for a received note.
    virtual float getFadeVolume(int instrument, NoteC_c note);
    virtual float getFadeVolumeD(int instrument, NoteC_c note, int noteLo, int noteHi, int veloLo, int veloHi);
    // How far the zones of the other unmuted instruments overlap one edge.
    virtual int getOverlapNoteLo(int instrument, int lo);
    virtual int getOverlapNoteHi(int instrument, int hi);
    virtual int getOverlapVeloLo(int instrument, int lo);
    virtual int getOverlapVeloHi(int instrument, int hi);
    // A message on the audio thread may have changed instrument zones: the
    // block's zone table is taken again at the next note start.
    void zonesMayHaveChanged() { zoneTableFresh = false; }
    virtual void showActivity(int instrument);
    // Ends of a voice: it fell silent; forced quick fades; a hard stop.
    // Called off the audio thread while audio runs, the hard stop and the
    // MIDI reset are handed to the audio thread's next block.
    virtual void finishVoice(int voice);
    virtual void quickFadeOutVoice(int voice);
    virtual void quickFadeOutIns(int instrument);
    virtual void hardNoteOff(int instrument);
    // The settings of an instrument that its note handling reads while the
    // audio thread renders. From another thread they are handed to the
    // audio thread through the instrument's box (InstrumentMailbox_c), which
    // never refuses, and applied at the start of its next block. A new note
    // offset first releases the instrument's notes.
    enum InstrumentSetting_t : int {
        SettingReceiveModWheel,
        SettingReceiveAftertouch,
        SettingReceiveSustain,
        SettingNoteOffset,
        SettingVoiceLimit,
    };
    void applyInstrumentSetting(int instrument, InstrumentSetting_t setting, int value);
    // The step (cycles per sample) of running sync phase k of an instrument
    // and, with restart, the phase back to 0; handed over like the settings.
    void applyInstrumentSync(int instrument, int k, double step, bool restart);
    virtual void AllNotesOff(int instrument);
    virtual void AllNotesOff();
    // Every note of the instrument ended (all notes off, a hard stop, a
    // choke): the note-offs its sustain pedal held are forgotten, so the
    // pedal coming up leaves the notes played since then alone.
    void forgetPedalNotes(int instrument);
    virtual void MidiReset();
    // Queues a note played in the editor for the audio thread.
    virtual void holdProcNoteOn(int instrument, NoteC_c note, bool filtered);
    // Plays a note from the editor (null: nothing); the base plays it on
    // instrument 0.
    virtual void triggerNote(int instrument, Note_c* note);
    virtual void mapGM() {}  // hook
    virtual int getKeyboardIdx(NoteC_c note) { return note.channel; }  // hook
    // The first clear sync value another instrument's step sequencer gives.
    double getOtherSeqSync(int instrument, int k);

    // Mute and solo of single instruments (group false) or of the derived
    // engine's groups (group true).
    virtual int getItemMute(int index, bool group);
    virtual int getItemSolo(int index, bool group);
    virtual void setItemMute(int index, bool group, int value);
    virtual void setItemSolo(int index, bool group, int value);
    virtual int getGrpMute(int) { return 0; }  // hook
    virtual int getGrpSolo(int) { return 0; }  // hook
    virtual void setGrpMute(int, int) {}       // hook
    virtual void setGrpSolo(int, int) {}       // hook
    virtual bool InsIsGrpMuted(int) { return false; }  // hook
    // Re-derives the mutes of items first..last after item's mute or solo
    // changed: soloed items sound, the others are muted, and the mutes from
    // before the first solo come back when the last solo goes.
    virtual void consistentMuteSolo(int item, bool soloChanged, int first, int last, bool group);
    int getSoloCount(bool group) const { return soloCount[group ? 1 : 0]; }
    // After a restore, whose solos arrive without this bookkeeping: the
    // solo count of the level becomes the number of soloed items first to
    // last and its saved mutes are cleared, so the last solo going off lets
    // every item of the range play.
    void recountSolos(int first, int last, bool group);

    // The voice table and the voices (voice count entries; a voice the
    // derived engine has not filled is null).
    PolyNoteTable_c* getNoteTable() const { return noteTable; }
    Tone_c* getVoice(int voice) const {
        return voices != nullptr && voice >= 0 && voice < voiceCount ? voices[voice] : nullptr;
    }

    // ---- Controller assignments, in and out (SynthControllers.cpp) ----
    // Applies every assignment the controller triggers, in slot order; an
    // assignment whose entry does not resolve is skipped (audio thread).
    virtual void CCsetParameter(int channel, int controller, int value);
    // Sends the current value of every assignment, or of the assignments
    // of one entry written for one set, to the host as control changes;
    // only while open and "MIDI CC Mode" is "receive+send" (audio thread).
    virtual void sendParameterCC();
    virtual void sendParameterCC(int set, int entry);
    // One control change to the host, at the start of the block.
    virtual void sendParameterCCCore(int channel, int controller, int value);
    // True makes the output of the entry send 1 - value.
    virtual bool isInvMIDICC(int) { return false; }  // hook
    // The limits of the parameter behind an entry; 0 when it does not resolve.
    int getParaHighValue(int entry);
    int getParaLowValue(int entry);
    // Fills the factory assignments (ECS2_c::setFactory); run before the
    // assignments are recalled at every resume.
    virtual void initECS() {}  // hook
    ECS2_c& getECS() { return ecs; }

    // ---- Programs and edited instrument (SynthProgram.cpp) ----
    // Host program interface: setProgram queues the change for the editor
    // side, which carries it out through setProgramCore.
    void setProgram(VstInt32 program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
    // Ignored within 1000 ms after a state restore (and, in FL Studio,
    // within 1500 ms after open); otherwise a program other than the
    // current one is the host's choice (hostChoseProgram).
    virtual void setProgramCore(int program);
    // The host chose a program: by default the edited instrument loads the
    // entry of its program list (setInsPrg). An engine that keeps one
    // program per instrument (its program lists off) overrides it.
    virtual void hostChoseProgram(int program);
    virtual void setInsPrg(int instrument, int program);
    virtual void setInsBnk(int instrument, int bank, bool load);
    virtual void setInsPrgName(int instrument, const char* name);
    virtual void setEditIns(int instrument);
    int getEditIns() const { return editIns.load(); }
    int getCurPrgIdx(int instrument);
    int getCurProgramIdx(bool multi);
    virtual void nextPatchFile(int instrument, bool up);
    virtual void startPresetSelection(int instrument);
    virtual void cancelPresetSelection(int instrument);
    virtual void initPresetSelection(int instrument);
    // Program handling after a change of the instrument's (send unit's)
    // program: value copies, controller echo, every module re-reads.
    virtual void handlePrgChanged(int instrument);
    virtual void handlePrgChangedFxs(int unit);
    virtual void handlePrgChangedUni(int index, ModuleRegistry_c::Group_t group);
    // Per-instrument program lists: a list of bank folders and a list of the
    // program files of the selected bank. A derived engine may switch them
    // off (restores and loads then leave them alone).
    virtual void refreshPrgList(int instrument, const Tool::Disk::Path_c& path);
    void setProgramListsOff(bool off) { programListsOff = off; }
    bool areProgramListsOff() const { return programListsOff; }
    // Start-up programs and remembered default paths.
    virtual void loadStartupPatches();
    virtual void loadStartupPatchesFrom(const Tool::Disk::Path_c& path, bool keep);
    virtual void loadStartupPatchesPerInst(const Tool::Disk::Path_c& path, bool keep);
    virtual void loadStartupKitFrom(const Tool::Disk::Path_c& path);
    virtual int importKit(const Tool::Disk::Path_c&) { return 0; }  // hook
    const Tool::Disk::Path_c& getLastLoadedPreset(int instrument);
    void ForceLibPath(Tool::Disk::Path_c& path);
    void getLibPath(Tool::Disk::Path_c* path);
    void setDefPreset(const Tool::Disk::Path_c& path);
    const Tool::Disk::Path_c& getDefPreset(const Tool::Disk::Path_c& path, bool keep);
    // The maker's folder in the user's data folder (Disk_c::getPlugDir),
    // looked for once; empty when it cannot be had, and then
    // getMyPathFailure() says which folder and why.
    const Tool::Disk::Path_c& getMyPath();
    const Tool::Disk::FolderFailure_t& getMyPathFailure();
    bool isStateLoaded() const { return stateLoaded; }

    // ---- State chunk and program memories (SynthChunk.cpp) ----
    // The chunk is a chain of blocks (id, size, order, body); see
    // ChunkChain.h. Every reader checks the whole chain before it changes
    // anything: a chain that does not hold together is refused (0), the
    // user is told (with the title of the form: BankLoadErrorTitle or
    // ProgramLoadErrorTitle) and the engine stays as it was.
    // The chunk buffer holds a chain of up to MaxChainBytes; a longer one (a
    // bank of every loop cut into 64 slices and pads of many layers behind
    // long paths comes to 4.5 MB) is written into a buffer of its own
    // length, so a host is never answered with no bytes.
    static constexpr int ChunkBufferBytes = 4000000;
    static constexpr int MaxChainBytes = ChunkBufferBytes - 1;
    // The longest state a reader takes: far above the longest chain the
    // writer can make (every text of every set at its longest comes to
    // about 19 MB).
    static constexpr int MaxStateBytes = 1 << 25;
    static constexpr const char* BankLoadErrorTitle = "Bank Load Error";
    static constexpr const char* ProgramLoadErrorTitle = "Kelvara Load Error";
    VstInt32 getChunk(void** data, bool isPreset) override;
    VstInt32 setChunk(void* data, VstInt32 size, bool isPreset) override;
    // Writes the blocks of instruments first..last and send units
    // firstSend..lastSend (with or without the global blocks) into the chunk
    // buffer, or a longer chain into a buffer of its own, valid until the
    // next write; its length, 0 on failure.
    virtual int getBlockChunk(void** out, int first, int last, int firstSend, int lastSend, bool system,
                              bool modules, bool tuning);
    virtual int getChunkPreset(int instrument, void** out);
    virtual int getChunkPresetFxs(int unit, void** out);
    virtual int setChunkBank(const void* data, int size, int instrumentOffset, int sendOffset, bool skipGlobals);
    virtual int setChunkPreset(int instrument, const void* data, int size, const Tool::Disk::Path_c* path);
    virtual int setChunkPresetFxs(int unit, const void* data, int size);
    // The "Uni" operations work on the instrument program memories (group
    // PerInstrument) or on the send-unit program memories (PerSendUnit).
    virtual int setChunkPresetUni(int index, ModuleRegistry_c::Group_t group, const void* data, int size,
                                  const Tool::Disk::Path_c* path);
    virtual void setPrgFromPara(int instrument);
    virtual void setPrgFromParaFxs(int unit);
    virtual void setPrgFromParaUni(int index, ModuleRegistry_c::Group_t group);
    // setPrgFromParaUni; with `evenUnsaved`, an instrument the state does
    // not keep (needToSave says no: an empty pad) gets its memory too.
    void buildProgramMemory(int index, ModuleRegistry_c::Group_t group, bool evenUnsaved);
    // The program state a host asks for: the instrument's program memory,
    // built even where the bank keeps none, so the host always gets bytes
    // that load back; its length, 0 only when no memory can be built.
    int getProgramState(int instrument, void** out);
    // The host hands a program state back: it loads into the instrument it
    // was saved from (programOwner), or into the edited instrument when it
    // does not say, which then is the edited one (showChangedInstrument);
    // refused and told when no instrument takes it or the engine refuses it
    // there (programRefusal).
    int setProgramState(const void* data, int size);
    virtual void setParaFromPrg(int instrument);
    virtual void setParaFromPrgFxs(int unit);
    virtual void setParaFromPrgUni(int index, ModuleRegistry_c::Group_t group);
    virtual void initPresetUni(int index, ModuleRegistry_c::Group_t group);
    // The values part of initPresetUni: no program memory, every module's
    // row at its start-up values, and no follow-up yet.
    void resetPresetUni(int index, ModuleRegistry_c::Group_t group);
    // Dry runs of setChunkBank and of taking a program memory: true when
    // every block they would read holds whole records. They change nothing,
    // so a restore can refuse damaged data before the first value moves.
    // On false, `refusedAt` (when given) receives the block refused: of a
    // bank, the block at its top (a program block for a value inside it).
    bool checkChunkBank(const void* data, int size, int instrumentOffset, int sendOffset, bool skipGlobals,
                        ChunkBlock_t* refusedAt = nullptr);
    bool checkProgram(int index, ModuleRegistry_c::Group_t group, const void* data, int size,
                      ChunkBlock_t* refusedAt = nullptr);
    // A file is refused whole rather than read up to a block no part
    // takes: the readers' message (title and text) for the first such block
    // of a bank chain (the programs inside it included) or of a program
    // memory of `group`; false when every block is taken.
    bool findUnknownBankBlock(const void* data, int size, std::string& title, std::string& text);
    bool findUnknownProgramBlock(ModuleRegistry_c::Group_t group, const void* data, int size, std::string& title,
                                 std::string& text);
    // What a block at the top of a bank chain is to the bank's readers: the
    // one list of kinds that the read, its check, the search for a block no
    // part takes and the kit and loop files' checks all go by. A module's
    // block belongs there only when the module is engine-wide: the blocks of
    // a pad's or send unit's modules live inside its program ("PROG",
    // "FXPG"), so a program memory handed over as a bank holds no block a
    // bank takes.
    enum BankBlock_t : int {
        BankInstrumentSettings,  // "SYG1": one instrument's settings row
        BankTuning,              // "TUN0"
        BankControllers,         // "ECS1": the controller assignments
        BankGroove,              // "MID1": passed over
        BankInstrumentProgram,   // "PROG"
        BankSendProgram,         // "FXPG"
        BankGlobalModule,        // an engine-wide module's block ("SYG0" among them)
        BankUnknown,             // a block no part of the bank takes
    };
    BankBlock_t bankBlockKind(const ChunkBlock_t& b) const;
    // The program memory of an instrument or send unit; null when it has
    // none.
    const MemC_c* getProgramMemory(int index, ModuleRegistry_c::Group_t group) const;
    virtual bool needToSave(int) { return true; }                       // hook
    // A program memory is about to be built for the instrument: an engine
    // may note in its values which instrument it is (hook).
    virtual void markProgramOwner(int) {}
    // The instrument a program memory says it was built for; -1 when it
    // does not say (hook: never).
    virtual int programOwner(const void*, int) { return -1; }
    // Why the instrument cannot take the host's program state now, in the
    // user's words; empty when it can (hook: always).
    virtual std::string programRefusal(int, const void*, int) { return {}; }
    // The host's program state, checked, into its instrument (hook: the
    // program reader, setChunkPreset); its result.
    virtual int takeProgramState(int instrument, const void* data, int size) {
        return setChunkPreset(instrument, data, size, nullptr);
    }
    // A host's program state changed an instrument other than the edited
    // one: it becomes the edited one (hook), as the editor shows it.
    virtual void showChangedInstrument(int instrument) { setEditIns(instrument); }
    // The block of a program memory that `set` takes, as the reader finds
    // it (by id or compatible id, and order); false when none.
    bool findProgramBlock(ModuleRegistry_c::Group_t group, const void* data, int size, const ParaSet_c* set,
                          ChunkBlock_t& out);
    virtual int getCompatibleChunkId(int id) { return id; }             // hook
    virtual bool shouldWeIgnore(int, int) { return false; }             // hook
    // Sets the state chunk stores besides the registered modules; null when
    // the engine has none (their blocks are then neither written nor read).
    virtual ParaSet_c* getTuningParaSet() { return tuningTable.getParaSet(); }
    virtual ParaSet_c* getECSParaSet() { return ecsSet; }
    // The derived engine's product-global part, told of every program change.
    virtual Part_c* getProductGlobalPart() { return nullptr; }          // hook
    // Milliseconds of the last state restore (0: none yet).
    int64_t getRestoreTime() const { return restoreTime; }

    // ---- A state the host hands over and the engine refuses (SynthRefusedState.cpp) ----
    // A refused state of the bank form is no state lost: its bytes (up to
    // MaxStateBytes) are kept as they came, and the host's saves get them
    // back while what the instance would save is what it was when it
    // refused, the editor's view (ParaSpec_c::ViewOnly) left out. Once that
    // differs (an edit, a kit, pad, loop, sample or program loaded, a set
    // change, a value moved by the host or a controller, another state
    // restored) the instance's own state is saved and the kept bytes go.
    // Notes, and choosing what the editor shows, change nothing it saves.
    // Why a state was refused:
    enum class Refusal_t {
        Damaged,   // its blocks do not hold together, or hold values no part takes
        Unknown,   // it holds a block no part of this version takes (a later version's)
        TooLarge,  // more bytes than a state holds: not kept
        NoBytes,   // no bytes at all to keep (a host's state without them)
    };
    static constexpr const char* RefusedStateTitle = "Saved Sound Load Error";
    // Refuses a state of the bank form: keeps it when it can (forgetting
    // one kept before), and tells the user what happened in words they can
    // act on; `detail` (the readers' own words) ends the message, for the
    // host's log and for support.
    void refuseHostState(const void* data, int64_t size, Refusal_t why, const std::string& detail);
    // The name of what the instance plays (a kit's), for the user; empty
    // when it has none.
    virtual std::string playingSoundName() { return {}; }  // hook

    // ---- Parameter follow-up and editor refresh ----
    // Forwarded to the module registry: every instance of part's module
    // that serves `set` recomputes; the part's route follows its parameter.
    // A changed parameter inside a window edit marks the state as edited
    // (noteWindowChange).
    virtual void cachePara(CacheReason_t reason, int set, Part_c* part, int parameter);
    // Inside a window edit of the calling thread, marks the state as edited
    // unless part's parameter (-1: all of the set) is the editor's view alone.
    void noteWindowChange(Part_c* part, int set, int parameter);
    virtual void setRoute(Part_c* part, int set);
    // Framework reactions to a parameter change (SynthDirectory.cpp);
    // parameter -1 stands for all parameters (after loads).
    virtual void postprocessParaChange(int set, Part_c* part, int parameter);
    // The engine's own reactions to a change of its global settings parts
    // (part and parameter as above); false when the follow-up was handed to
    // the editor side instead.
    bool followUpGlobalRows(int set, Part_c* part, int parameter);
    // Every callback of the directory, as a follow-up of all parameters.
    void runDirectoryCallbacks();
    // The callbacks apply values of the whole engine from its engine-wide
    // settings: where an engine resets many instruments one after another
    // and none of those settings moves meanwhile, it holds them back and
    // they run once when it releases them (if any came due), leaving what a
    // run after each instrument would have left.
    void holdDirectoryCallbacks();
    void releaseDirectoryCallbacks();
    // Nothing is held back: every follow-up runs where it falls, the plain
    // way, kept as the reference the tests hold the engine's loads to.
    void setPlainFollowUps(bool on) { plainFollowUps = on; }
    bool getPlainFollowUps() const { return plainFollowUps; }
    // The instrument whose program change is following it up whole and
    // routes it at its end (-1: none), so its engine's own follow-up need
    // not route it first.
    int getRoutedAtEnd() const { return routedAtEnd; }
    virtual void postprocessParaChangeFxs(int, Part_c*, int) {}  // hook
    virtual void postprocessWaveDisplay(int, Part_c*, int) {}    // hook
    // Editor refresh: the control of id and its associates; every entry
    // naming part and parameter for set; the whole editor. Nothing while
    // editor updates are off or without an editor.
    virtual void updateEditor();
    virtual void updateEditor(int id, bool flag);
    virtual void updateEditor(Part_c* part, int parameter, int set, bool flag);
    virtual void updateActiveStep(int step);
    void setEditorUpdates(bool on) { editorUpdates.store(on); }
    // Asks the host to redraw its parameter display, once a state or the
    // start-up programs have been loaded.
    virtual bool updateHostDisplay();
    virtual void updateVersionInfo();
    // The machine-wide settings as the preferences file holds them now, on
    // the user-interface thread: when the file changed since this instance
    // last looked (another instance, in this process or another, changed a
    // setting), every setting that differs is taken, followed up as a change
    // of it is (the pan law reaches every pan stage, the notes show as names
    // or numbers), and shown by the editor. Nothing is stored, and the
    // audio thread reads no file. True when a setting was taken.
    bool followMachineSettings();
    virtual void tweakParameter(int first, int end);
    virtual void tweakParameterFxs(int first, int end);
    // Every module of the group derives the values it keeps from its own
    // settings for one instrument (send unit): the follow-up a program load
    // runs, so fresh settings hold what a load of them would give.
    void followUpModuleRows(int index, ModuleRegistry_c::Group_t group);
    virtual void makeSure(int first, int end);
    virtual void makeSureFxs(int first, int end);
    virtual void makeSure(int) {}     // hook
    virtual void makeSureFxs(int) {}  // hook
    virtual void initProcess() {}     // hook

    // ---- Parameter directory (SynthDirectory.cpp) ----
    // Ids name directory entries; a host index is block x id stride + entry.
    // Reads answer a neutral value, and writes do nothing, before open and
    // for ids that do not resolve.
    //
    // The part, parameter index and set an id stands for (set -1 of an
    // entry is the edited instrument; a layer selector shifts the parameter
    // index). False, with part null, parameter and set -1, when unresolved.
    bool getPartParaIdx(int id, Part_c** part, int* parameter, int* set);
    // The same for controller assignments; a derived engine may differ.
    virtual bool getECSPartParaIdx(int id, Part_c** part, int* parameter, int* set);
    Parameter_c* getParaPtr(int id);
    int getParaVal(int id);
    ParaType_t getParaType(int id);
    const char* getParaEnuValPtr(int id);
    int getParaPrecision(int id);
    float getParaDef(int id);
    // The real value of the target of a host index.
    float getParaFl(int index);
    void setParaVal(int id, int value);
    virtual void getParaString(int id, Kel::String_c* text);
    virtual void setParaString(int id, const Kel::String_c& text);
    virtual void getParaPath(int id, Tool::Disk::Path_c* path);
    virtual void setParaPath(int id, const Tool::Disk::Path_c& path);
    void setStringParaPost(int id, int id2, Part_c* part, int parameter, int set);

    // Host surface. Names, labels and displays are at most 23 characters
    // and a terminating zero.
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void setParameterAutomated(VstInt32 id, float value) override;
    void getParameterName(VstInt32 index, char* text) override;
    void getParameterLabel(VstInt32 index, char* text) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    // The host read, with set -1 entries reading the edited instrument.
    virtual float getParameterKx(int index);
    virtual void getParaDispStr(int index, Kel::String_c& text);
    virtual bool isParameterReadOnly(int id);
    virtual int getGroupType(int id);

    // Writes of a normalised value.
    virtual void setParameterIntern(int index, float value);
    virtual void stepParameterAutomated(int id, int steps);
    void setParameterCore(int id, Part_c* part, int set, int parameter, float value, bool refresh);
    virtual void CCsetParameterCore(int id, Part_c* part, int set, int parameter, float value, bool refresh);
    virtual void touchedParameter(int id, bool touched);
    // Hands a touched entry to controller learning, which decides whether
    // learning is active.
    virtual void learnControllerFor(int set, int id);

    // Side tables, filled by the derived engine while it opens.
    virtual void storeInEPASAdd(int id, int other);
    virtual void storeInEPASAdd(Part_c* part, int set, int parameter, int id);
    virtual void storeInEPASAddMut(int a, int b);
    virtual void storeInEPASAddMut3(int a, int b, int c);
    // A list ended by a negative value.
    virtual void storeInEPASAddMutX(const int* list);
    virtual void defineValCopy(int source, int target, bool bothWays);
    // Value copies of id (a host index); a negative id re-establishes all.
    void doValueCopy(int id, float value);
    virtual void defineGlobalDisplay(int id, int low, int high, int mode, int format);
    virtual void setGlobalDisplayTo(int id);
    virtual void setGlobalDisplayTo(int k, int id);
    virtual void gloDispSingle(int k, int id);
    virtual void gloDispMulti(int k, int id);
    // A global display shows a value, never a copy of one: each
    // instrument's display keeps the entry whose value it shows, and its
    // text is made from that value whenever it is read, so loads, controller
    // moves and group edits show in it as they play. The entry is stored
    // with the instrument's settings ("Global Display Entry"), so a state
    // read shows the same value and follows it; a state that stores none
    // (an older version's) shows the entry whose values read as its stored
    // text, else the engine's own choice (defaultGlobalDisplayEntry). False
    // when the instrument's display keeps no entry (a fresh instance before
    // any): it then shows the text stored with its state.
    bool globalDisplayTextOf(int set, Kel::String_c& out);
    // The entry a display of definition k shows when nothing else names
    // one (-1: none): what the engine's kit loads show.
    virtual int defaultGlobalDisplayEntry(int) { return -1; }  // hook
    EPASTable_c& getEPASTable() { return epasTable; }
    const EPASTable_c& getEPASTable() const { return epasTable; }
    int getIdStride() const { return idStride; }
    // Master tuning from "Glo Tune" (tenths of a hertz for the A at 440 Hz):
    // the frequency ratio value / 4400, and the same as a pitch offset in
    // the voices' unit of four octaves.
    float getMasterTune() const { return masterTune; }
    float getMasterTuneRatio() const { return masterTuneRatio; }

    // Program files: export writes the instrument's program to path; import
    // answers the loaded size, 0 on failure.
    virtual bool exportPatch(int instrument, const Tool::Disk::Path_c& path);
    // Tells the user a preset file could not be written.
    void tellPresetSaveFailed(const Tool::Disk::Path_c& path);
    virtual int importPatch(int instrument, const Tool::Disk::Path_c& path);
    // The id is one of the accepted plug-in identifiers, read either way round.
    bool ChunkIdValid(int id) const;
    // The id program files are written with: the first accepted identifier
    // (the product's own, whatever id a deliverable shows its host), else
    // the unique id.
    int programFileId() const;
    // Program file dialogs and program copy and paste of an instrument. The
    // values are those of the engine's file parameter.
    enum class FileIO_t : int { Load = 0, Save = 1, Copy = 2, Paste = 3, Refresh = 4 };
    virtual void handleInstFileIO(int instrument, FileIO_t mode, const char* name);
    // The kind of program the process-wide clipboard holds, as the copying
    // engine's copyKindOf named it when it copied (0 while it is empty).
    static int getClipboardKind();
    virtual void checkRegForModPath(const char* name);
    static void checkRegDefPath(const Kel::String_c& key, const Tool::Disk::Path_c& path);

    // ---- Tempo and transport ----
    virtual void notifyBPMChange();
    virtual void setSyncStepUp() {}  // hook
    virtual void PlaybackStarted();
    virtual void PlaybackStopped();
    // Position in the current bar in samples; true while the transport plays.
    virtual bool getPosInBar(int* barLength, int* position, int* numerator, int* denominator);
    virtual void getHostTempoInfo();
    // The host's time record for the piece being rendered (getBlockPiece),
    // asked with the filter, into the engine's copy.
    void takeHostTime(VstInt32 filter);

    // ---- Groove players ----
    // Slots 0 .. MaxMIDIPlayers - 1; other indexes are ignored (null).
    static constexpr int MaxMIDIPlayers = 8;
    virtual void setMIDIPlayerPtr(int index, MIDIPlayer_c* player);
    virtual MIDIPlayer_c* getMIDIPlayerPtr(int index);
    // Switches every registered player but the caller to flag; a switch
    // made while this runs (anywhere in the process) does not spread again.
    virtual bool syncMIDIPlayers(MIDIPlayer_c* caller, bool flag);

    // ---- Block rendering ----
    virtual void makeOptOut(float** outputs);
    virtual void clearOut(float** outputs, int frames);
    virtual void updateOutBuf() {}  // the derived engine binds its output buffers
    // The engine's shared voice stages for voices ahead of the turns
    // (setVoicesAhead): opened for a block of `frames` (false: nothing
    // renders ahead), rendered once every instrument has rendered its
    // voices, closed after the turns.
    virtual bool openVoicesAhead(int /*frames*/) { return false; }
    virtual void renderVoicesTogether() {}
    virtual void closeVoicesAhead() {}
    // A host block: the audio thread marks itself in process, takes the
    // inputs and renders it through renderBlock, unless the engine is not
    // ready or a hold (AudioHeld_c) is under way, when the block stays
    // silent.
    void processAll(float** inputs, float** outs, int frames);
    // The block's work, with the audio thread marked in process: every
    // buffer or table a hold may replace (the block size's among them) is
    // touched only inside it. A derived engine may render the block in
    // pieces, each through this one (beginPiece before each).
    virtual void renderBlock(float** outs, int frames);
    // Where the piece being rendered lies in its host block: a host block
    // longer than the host announced is rendered in pieces, and renders as
    // the same frames would in blocks of the announced size. The host's
    // events for later frames of the block wait in the instruments' queues
    // for their piece (each piece takes those before its end, the last
    // piece all that are left), and the host time a piece reads is the
    // host's for the block moved on by the frames before the piece. A block
    // rendered whole is one piece: start and after 0.
    struct BlockPiece_t {
        int start = 0;  // frames of the host block before the piece
        int after = 0;  // frames of the host block after the piece
    };
    const BlockPiece_t& getBlockPiece() const { return piece; }
    // The gate of the locks the audio thread tries in the instruments' part
    // of a block (their render, parameter and event-queue locks, the sample
    // layers'): entered once for that part (Lock_c).
    AudioGate_c& getRenderGate() { return renderGate; }
    // Voices ahead of the instruments' turns: in a block that passed the
    // gate free and in which no instrument to visit has events, each may
    // render its voices before the visit (Instrument_c::renderVoicesAhead),
    // in the visit's order; the engine's hooks open the voices' shared
    // stages for that and render them together once all have rendered
    // (between the voices and the turns), and close them after the turns.
    // The base has no such stages: nothing renders ahead. Tests switch it
    // off to compare.
    void setVoicesAhead(bool on) { voicesAhead = on; }
    // How many instrument blocks have rendered their voices ahead so far.
    int64_t getBlocksAhead() const { return blocksAhead; }
    // Puts instrument `index` on the list of instruments the block visits
    // (any thread; an index outside the instrument range is ignored). An
    // instrument leaves the list when a block finds it at rest.
    void wakeInstrument(int index);
    virtual void prepareInput(float** inputs, int frames);
    int getMaxHostBlockSize() const { return maxHostBlockSize; }
    // The derived engine's buffers of one host block follow a new block
    // size (hook): called by setBlockSize while the audio thread is held
    // out.
    virtual void resizeBlockBuffers(int) {}

    // ---- Command rings ----
    virtual bool processGUICmd(int command, int instrument, int value, void* data);
    virtual void processRTCmd(HoldData_c record);
    virtual void processGuiHoldBufferCmd(HoldData_c record);
    // Post a record to the audio thread / to the editor side; false when it
    // was not queued (full ring, or a controller echo before the first block).
    bool holdCmdtoRT(int code, int instrument, int value, uint64_t first = 0, uint64_t second = 0,
                     tHD_RemoveDouble mode = HD_Append);
    bool holdCmdtoGUI(int code, int instrument, int value, uint64_t first = 0, uint64_t second = 0,
                      tHD_RemoveDouble mode = HD_Append);
    // Queues a record on either ring; on the audio thread only when no other
    // producer is inserting at that moment (false then, nothing queued).
    bool holdRecord(CmdBuffer_c& ring, const HoldData_c& record, tHD_RemoveDouble mode);
    // Posts a message box for the editor side (a ToEditor::Text record). The text is
    // copied; when the record cannot be queued the copy is freed here. Not
    // for the audio thread (it allocates).
    bool postMessageToGUI(const char* title, const char* text);

    // ---- Update events ----
    // Typed reports of the sample memory, the editor and the library pages
    // (PSUData_i.h); the framework has none of its own and ignores them.
    void ProductSpecificUpdate(int, PSUData_i*) override {}
    // How many editor-side operations are inside the engine at the moment
    // (nested ones counted each).
    int64_t getGuiBusy() const { return guiBusy.load(); }

    // ---- Edits told to the host (SynthEdits.cpp) ----
    // What the user does in the editor window runs inside a window edit:
    // the window's events, the commands its buttons queue, the answers to
    // the panels and questions it asked. A change of a stored value made
    // inside one, on the thread that opened it, marks the state as edited,
    // unless the value is the editor's view alone (ParaSpec_c::ViewOnly);
    // so does a program loaded inside one. What the host did itself (a
    // state, a program, a rate), controllers and notes mark nothing. The
    // editor tells the host of the mark on the user-interface thread, at
    // most once per idle pass (SynthEditor_c::idle), never once per step of
    // a dragged control.
    //
    // A window edit for a scope; nothing without an engine.
    class WindowEdit_c {
    public:
        explicit WindowEdit_c(Synth* engine) : engine(engine) {
            if (engine != nullptr)
                engine->beginWindowEdit();
        }
        ~WindowEdit_c() {
            if (engine != nullptr)
                engine->endWindowEdit();
        }
        WindowEdit_c(const WindowEdit_c&) = delete;
        WindowEdit_c& operator=(const WindowEdit_c&) = delete;

    private:
        Synth* const engine;
    };
    // Opens and closes a window edit on the calling thread (nested ones
    // count); a close without an open does nothing.
    void beginWindowEdit();
    void endWindowEdit();
    // A window edit is open on the calling thread.
    bool inWindowEdit() const;
    // Marks the state as edited: lock-free, any thread.
    void markStateEdited() { stateEdited.store(true, std::memory_order_release); }
    bool isStateEdited() const { return stateEdited.load(std::memory_order_acquire); }
    // Takes the mark and tells the host (tellHostStateChanged); on the
    // user-interface thread. False, telling nothing, without a mark.
    bool tellHostOfEdits();
    // How the host learns that what it saves of this instance changed: the
    // VST 2 display notice (audioMasterUpdateDisplay), on which hosts mark
    // their project as modified. The Audio Unit shell announces its state
    // as changed instead.
    virtual void tellHostStateChanged();

    // ---- Editor glue ----
    virtual bool handleKey(int key);
    // Tells the user of this instance: shown now where a window of the
    // process is on the screen, otherwise kept for this instance's window
    // (OsLib_c::tellUserFor).
    virtual void tellUserSafe(const char* title, const char* text);
    // A box about this instance that may name its window
    // (MessageBox_t::namesInstance): shown now or kept for the instance's
    // window as tellUserSafe's.
    virtual void tellUserAbout(const MessageBox_t& box);
    virtual void mouseUpAllControls();
    // The pointer moved over an editor control that traces it (hook).
    virtual void tracedMouseOver(CControlKx*, VSTGUI::CPoint&) {}
    // Deletes the attached editor (it closes its window first) and ends
    // the file panels and questions this instance asked for that are still
    // up, their answers never taken. Every engine calls it first in its
    // destructor, so neither an editor nor an answer outlives the engine.
    void deleteEditor();
    // Shows a file panel without keeping the host waiting where the
    // responder can (an editor window on the screen) and runs `chosen`
    // with the chosen path (empty when the user cancelled): before this
    // returns where the responder waits, otherwise when the panel ends, at
    // a pump of the run loop on the user-interface thread, inside this
    // instance (its lock tried: while another thread holds it the answer
    // waits for a later pump) with the GUI-busy counter raised. `chosen`
    // never runs when the window the panel was shown for closed first, or
    // this instance's editor went (deleteEditor); it must keep copies of
    // what it needs, as the command that asked has long returned.
    void askForFile(FileDialog_c& dialog, std::function<void(const Tool::Disk::Path_c&)> chosen);
    // Asks a yes/no question (OsLib_c::askUser's box) the same way:
    // `answered` gets true for "Yes", false for "No" (and for a question
    // that cannot be shown), before this returns where the responder waits,
    // otherwise when the user answers, inside this instance with the
    // GUI-busy counter raised. It never runs when the question's window
    // closed first, or this instance's editor closed or went; what it
    // changes it checks again, as the state may have moved on meanwhile.
    void askQuestion(const char* title, const char* question, std::function<void(bool yes)> answered);

    // The instance lock: one recursive lock per plug-in instance that keeps
    // the user-interface side of the engine and its editor to one thread at
    // a time, as hosts may call from threads of their own. Every dispatcher
    // call but event delivery and audio-thread calls holds it; the editor's
    // idle, the kit's timer calls and the idle timer only try it and leave
    // their work to a later pump when another thread holds it, so nothing
    // that waits for a pump or a timer under it can deadlock. The audio
    // thread never takes it. While a thread holds it, this instance is the
    // one asking on that thread (Responder_c::asking): the messages and
    // questions its work brings up go with its own editor window.
    void enterInstance();
    bool tryEnterInstance();
    void leaveInstance();
    // The calling thread holds the instance lock.
    bool holdsInstance() const;
    // The instance lock held for a scope (nothing without an engine) and let
    // go however the scope ends: work that throws (memory that runs out in
    // a load, say) leaves no other thread of the host waiting for it for
    // good. Waits for the lock, or with Try only takes it when it is free.
    class InstanceHeld_c {
    public:
        enum Take_t { Wait, Try };
        explicit InstanceHeld_c(Synth* engine, Take_t take = Wait) : engine(taken(engine, take)) {}
        ~InstanceHeld_c() {
            if (engine != nullptr)
                engine->leaveInstance();
        }
        // Held: an engine was given and its lock taken.
        bool held() const { return engine != nullptr; }
        InstanceHeld_c(const InstanceHeld_c&) = delete;
        InstanceHeld_c& operator=(const InstanceHeld_c&) = delete;

    private:
        static Synth* taken(Synth* engine, Take_t take) {
            if (engine == nullptr)
                return nullptr;
            if (take == Try)
                return engine->tryEnterInstance() ? engine : nullptr;
            engine->enterInstance();
            return engine;
        }
        Synth* const engine;
    };

    // ---- Queries ----
    int getHost() const { return hostId; }
    Instrument_c* getInstPtr(int index) const;
    Instrument_c* getFxsPtr(int index) const;
    float getSynthSampleRate() const { return rate; }
    float getRecSampleRate() const { return recRate; }
    int getInstrumentCount() const { return instrumentCount; }
    int getSendCount() const { return sendCount; }
    int getVoiceCount() const { return voiceCount; }
    int getStereoOutputs() const { return stereoOutputs; }
    int getMonoOutputs() const { return monoOutputs; }
    int getOutputChannels() const { return outputChannels; }
    float* getHostOutput(int channel) const;
    const VstTimeInfo& getTimeInfoCopy() const { return timeInfo; }
    uint32_t getSampleCounter() const { return sampleCounter.load(std::memory_order_relaxed); }
    // Milliseconds of audio rendered, the running block's position included:
    // the clock controllers are timed by (NRPN addresses, step acceleration,
    // mono note order), so a render's result does not depend on how fast
    // the host calls.
    int64_t getAudioMilliseconds() const;
    bool isOpen() const { return openFlag; }
    bool isReady() const { return ready.load(); }
    bool isRateValid() const { return rateValid; }
    bool acceptsIOChanges() const { return acceptIOChanges; }
    bool isIdleSourceArranged() const { return idleSource; }
    bool isIdleTimerRunning() const { return idleTimer.running.load(); }
    int getHostVendorVersionSeen() const { return hostVendorVersion; }
    SynGlo_c& getSynGlo() { return synGlo; }
    SynGloIns_c& getSynGloIns() { return synGloIns; }
    SysGlo_c& getSysGlo() { return sysGlo; }
    CmdBuffer_c& getRingToRT() { return ringToRT; }
    CmdBuffer_c& getRingToGUI() { return ringToGUI; }
    int64_t getAudioThreadId() const { return audioThreadId.load(std::memory_order_relaxed); }
    // The calling thread is the one that last rendered a block.
    bool onAudioThread() const;
    // True when note work asked for on this thread, and work on the running
    // instances of the modules, must be done by the audio thread instead (it
    // may be rendering at this moment).
    bool handNoteWorkToAudio() const;
    // A parameter follow-up called here must be handed to the editor side
    // (ToEditor::FollowUp): the caller is the audio thread and is not
    // already carrying out a handed-over follow-up.
    bool handFollowUpToEditor() const;
    // Opens the engine for a host's text query; false (with the fallback
    // text written, when there is a buffer) when it cannot answer.
    bool openForHostText(char* text, const char* fallback);

    void setSynthEditor(SynthEditor_i* e) { synthEditor = e; }
    SynthEditor_i* getSynthEditor() const { return synthEditor; }

    // Module registry records: the framework's global parts are records 0
    // and 1.
    int getRegModCount() const { return regModCount; }
    const RegMod_t* getRegMod(int index) const;
    ModuleRegistry_c& getRegistry() { return registry; }
    ModuleManager_c* getModuleManager() const { return moduleManager.get(); }
    int getRegModGroup(const ParaSet_c* set) const { return registry.getRegModGroup(set); }
    AudioPatchBay_c& getPatchBay() { return patchBay; }
    NoteFreqTable_c& getTuningTable() { return tuningTable; }

    // Raises a busy counter for a scope.
    class Busy_c {
    public:
        explicit Busy_c(std::atomic<int64_t>& c) : counter(c) { counter.fetch_add(1, std::memory_order_seq_cst); }
        ~Busy_c() { counter.fetch_sub(1, std::memory_order_seq_cst); }
        Busy_c(const Busy_c&) = delete;
        Busy_c& operator=(const Busy_c&) = delete;

    private:
        std::atomic<int64_t>& counter;
    };
    // Raises the GUI-busy counter of an engine (none: nothing) for a scope:
    // editor-side code holds one around its calls into the engine.
    class GuiBusy_c {
    public:
        explicit GuiBusy_c(Synth* engine) : counter(engine ? &engine->guiBusy : nullptr) {
            if (counter)
                counter->fetch_add(1, std::memory_order_seq_cst);
        }
        ~GuiBusy_c() {
            if (counter)
                counter->fetch_sub(1, std::memory_order_seq_cst);
        }
        GuiBusy_c(const GuiBusy_c&) = delete;
        GuiBusy_c& operator=(const GuiBusy_c&) = delete;

    private:
        std::atomic<int64_t>* counter;
    };

protected:
    // The piece of the host block the next renderBlock call renders: the
    // frames of the block before it and after it. Only on the audio thread,
    // inside its in-process mark.
    void beginPiece(int start, int after) { piece = {start, after}; }
    // While a restore or a rate change runs, the audio thread renders
    // silence: the engine is marked loading and not ready, and a block
    // already in progress is waited for on the calling thread (the audio
    // thread itself never waits: it finds the mark at its next block and
    // leaves). A mark that a caller further out holds stays the caller's.
    // The engine is ready again at the next checkSetFlagReady after the
    // mark goes, on either thread.
    class AudioHeld_c {
    public:
        explicit AudioHeld_c(Synth& engine);
        ~AudioHeld_c();
        AudioHeld_c(const AudioHeld_c&) = delete;
        AudioHeld_c& operator=(const AudioHeld_c&) = delete;

    private:
        static constexpr int WaitMs = 2;
        Synth& engine;
        const bool markedHere;
    };
    // What a suspend and a resume do to the parts, with the audio thread
    // held out: the memories of the send units', instruments' and voices'
    // parts cleared; every note and queued MIDI message ended, the
    // instruments' controllers reset and the parts resumed.
    void suspendParts();
    void resumeParts();
    static int parameterCountFor(bool publish, int instruments, int visible, int stride);
    // The machine-wide parts read again by followMachineSettings (the
    // engine's own, and a derived engine's); true when a setting was taken.
    virtual bool recallMachineParts();
    // Takes what changed in one machine-wide part: each setting taken is
    // followed up when `followedUp` says so, and shown by the editor.
    bool recallMachinePart(SysGloBase_c& part, const std::function<bool(int parameter)>& followedUp);
    // The engine's own loaders only: the caller has just checked a bank
    // whole with checkChunkBank and reads those same bytes, with the same
    // offsets, next: that read walks neither the bank nor its programs again
    // (a check changes nothing and depends on the bytes alone).
    void bankIsChecked() { bankChecked = true; }
    // A block of a program memory that a module of `group` reads, or one
    // the engine skips on purpose.
    bool programBlockTaken(ModuleRegistry_c::Group_t group, const ChunkBlock_t& b);
    // The kind of program a copy of the instrument puts on the clipboard,
    // kept with it for every engine of the process (hook: 0).
    virtual int copyKindOf(int) { return 0; }
    int addRegMod(Part_c** parts, int count, ModuleRegistry_c::Group_t group);
    // Makes the chunk buffer, the program memory tables, the program lists
    // and the module manager, and binds the registry (SynthChunk.cpp).
    bool makeChunkStore();
    void freeProgramMemories();
    void giveFirstChannel(int instrument, int selection);
    // The voice table's report that a note lost its voice.
    static void voiceVanished(void* user, Instrument_c* instrument, int voice, int note);
    // The clock the voice table ages notes by: frames rendered before this
    // block, plus the block position of the instrument whose events run
    // (0 outside the instruments' renders). Audio time, not the wall
    // clock: an offline render steals the same voices however fast or slow
    // the host calls. It wraps like the table's 32-bit stamps.
    static uint32_t renderedFrames(void* user);
    // getAudioMilliseconds as the controller parts' clock.
    static int64_t renderedMilliseconds(const void* user);
    const Instrument_c* clockInstrument = nullptr;  // audio thread only
    void showNotesOn(int instrument);
    // The note work handed over, done on the audio thread at the start of a
    // block before the ring's records; and its parts, done where they are
    // asked for when no audio thread can be rendering.
    void takeInstrumentMail();
    // The work on the modules' running instances handed over (re-caches and
    // routes, ModuleRegistry_c), done on the audio thread at the start of a
    // block, after the note work.
    void takeInstanceWork();
    void applySettingNow(int instrument, InstrumentSetting_t setting, int value);
    void applySyncNow(int instrument, int k, double step, bool restart);
    // Controller writes the audio thread could not make because the
    // instrument was busy; retried at the start of the next block, the
    // newest value of each parameter kept.
    struct DeferredWrite_t {
        int id;
        Part_c* part;
        int set;
        int parameter;
        float value;
    };
    static constexpr int MaxDeferredWrites = 64;
    DeferredWrite_t deferredWrites[MaxDeferredWrites] = {};
    int deferredWriteCount = 0;
    void deferWrite(const DeferredWrite_t& write);
    void retryDeferredWrites();
    // Editor notes whose instrument was having a parameter written: run
    // first at the start of the next block, in their order; a later note of
    // the same instrument waits behind them. A full list drops the note.
    static constexpr int MaxDeferredNotes = 32;
    HoldData_c deferredNotes[MaxDeferredNotes];
    int deferredNoteCount = 0;
    void retryDeferredNotes();
    // Parameter directory helpers (SynthDirectory.cpp): the edited
    // instrument clamped into the instrument range; the edited instrument
    // following a write to an entry that selects its instrument; the target
    // of an entry shown in a global display.
    int editedInstrument() const;
    void followEditedInstrument(const EPAS_c* entry, const Part_c* part);
    // The threads running value copies of this engine at the moment (0 for
    // a free place): a thread marked here is inside doValueCopy, and a copy's
    // own write does not copy again. Two threads writing at once each get
    // all their copies; more threads copying at once than there are places
    // make no copies.
    static constexpr int MaxCopyingThreads = 16;
    std::atomic<int64_t> copyingThreads[MaxCopyingThreads] = {};
    class ValueCopyMark_c {
    public:
        explicit ValueCopyMark_c(Synth& engine);
        ~ValueCopyMark_c();
        ValueCopyMark_c(const ValueCopyMark_c&) = delete;
        ValueCopyMark_c& operator=(const ValueCopyMark_c&) = delete;
        // This thread was not copying yet and has its place now.
        bool taken() const { return slot >= 0; }

    private:
        Synth& engine;
        int slot = -1;
    };
    // A refusal of the host's restore, told as its form is: a program's
    // with the readers' title and words, a bank's by refuseHostState.
    void refuseRestore(bool isPreset, const void* data, int size, Refusal_t why, const char* title,
                       const std::string& text);
    // The bank form the host's save gets: the refused state kept while the
    // instance has not changed since, else the instance's own.
    int bankChunkForHost(void** data);
    // Writes the instance's own bank chain once (into *data, its length in
    // `length`, 0 when it cannot be written) and gives the digest of what
    // it holds with the view left out (empty when it cannot be written).
    std::string ownBankChunk(void** data, int* length);
    // The start-up kit and loop of an instance whose host restored no state
    // (or one it refused, which the kit plays in place of).
    void loadStartupState();
    RefusedState_c refusedState;
    bool globalDisplayTarget(int k, int id, Part_c** part, int* parameter, int* set);
    // The display of `set` shows entry id (its parameter resolved as it
    // was shown).
    void keepGlobalDisplayShowing(int set, int id, int parameter);
    // A change of entry id reaches the displays that show its value.
    void followGlobalDisplays(int id, bool flag);
    // The stored texts of instruments first..last become what their
    // displays show, and their stored entries the ones they show, before a
    // state is written with them.
    void storeGlobalDisplayTexts(int first, int last);
    // Every display forgets what it showed: the values were all replaced.
    void forgetGlobalDisplays();
    // An entry kept as (id << 16) | parameter that a display of this engine
    // can show.
    bool isDisplayableEntry(int32_t shown);
    // The display of `set` shows the entry just read with its settings.
    void takeStoredGlobalDisplay(int set);
    // After a state read (or the values' reset): every display of the
    // instruments first..end - 1 without an entry takes the one its stored
    // text reads as, else the engine's own.
    void showGlobalDisplaysWithoutEntry(int first = 0, int end = MaxInstruments);
    // The entries whose values read as the stored texts of `sets` of
    // display d (`found` per set, none where none does); `together`: one
    // entry for all of them.
    void matchStoredGlobalDisplayTexts(const EPASTable_c::GlobalDisplay_t& d, const std::vector<int>& sets,
                                       const std::vector<Kel::String_c>& texts, bool together,
                                       std::vector<int32_t>& found);
    // After a program change of the instrument outside a state read: a
    // display without an entry shows the engine's own; without that, a text
    // stored with the old values is stale and goes.
    void showGlobalDisplayAfterProgram(int set);
    // The instrument or send unit whose locks guard the writes of row `set`
    // of a module of `group`; null for the engine-wide group and for a set
    // no instrument or send unit has.
    Instrument_c* rowOwner(int group, int set) const;
    // Holds, for a scope, the parameter lock of the owner of the part's row
    // `set` (nothing for an engine-wide part).
    class RowWrite_c {
    public:
        RowWrite_c(Synth& engine, const Part_c* part, int set);
        ~RowWrite_c();
        RowWrite_c(const RowWrite_c&) = delete;
        RowWrite_c& operator=(const RowWrite_c&) = delete;

    private:
        Lock_c* lock = nullptr;
    };

    // The preferences file as followMachineSettings last saw it.
    Tool::Disk::FileStamp_t machineSettingsSeen;
    bool machineSettingsLooked = false;

    // Owned members, in construction order.
    SysGlo_c sysGlo;
    SynGlo_c synGlo;
    SynGloIns_c synGloIns;
    ECS2_c ecs;
    ParaSet_c* ecsSet = nullptr;
    ParaSet_c* sysGloSet = nullptr;
    ParaSet_c* synGloSet = nullptr;
    ParaSet_c* synGloInsSet = nullptr;
    CmdBuffer_c ringToRT{RingCapacity};
    CmdBuffer_c ringToGUI{RingCapacity};
    InstrumentMailbox_c instrumentMail;
    static_assert(InstrumentMailbox_c::MaxInstruments == MaxInstruments, "a box for every instrument");
    RegMod_t regMod[RegModMax];
    int regModCount = 0;
    Part_c* globalPartList[1] = {nullptr};
    Part_c* globalInsPartList[1] = {nullptr};
    Lock_c idleLock;
    Timer_c idleTimer;
    Lock_c instanceLock;
    std::atomic<int64_t> instanceOwner{0};  // thread id holding it, 0: none
    int instanceDepth = 0;                  // written by the owner only
    EPASTable_c epasTable;
    // Per instrument, the entry its global display shows, as (id << 16) |
    // parameter; NoDisplayedEntry while it shows none. Written on the
    // user-interface side, read by every thread that marks the editor.
    static constexpr int32_t NoDisplayedEntry = -1;
    std::atomic<int32_t> displayedEntry[MaxInstruments];
    // Reads of a whole state (a bank, a kit) under way: their texts come
    // with their values.
    int stateReads = 0;
    // Modules, routes and tuning (the registry works on regMod and
    // regModCount), module files, the state chunk buffer and the program
    // memories (instrument program slots and send program slots entries).
    ModuleRegistry_c registry{regMod, &regModCount};
    AudioPatchBay_c patchBay{AudioPatchBay_c::DefaultCapacity, AudioPatchBay_c::DefaultCapacity, regMod};
    NoteFreqTable_c tuningTable;
    std::unique_ptr<ModuleManager_c> moduleManager;
    std::unique_ptr<uint8_t[]> chunkBuffer;
    std::unique_ptr<uint8_t[]> longChainBuffer;  // the last chain longer than chunkBuffer holds
    std::unique_ptr<std::unique_ptr<MemC_c>[]> instrumentMemories;
    std::unique_ptr<std::unique_ptr<MemC_c>[]> sendMemories;
    std::unique_ptr<ProgramListPair_c[]> programLists;  // instrument count entries
    bool programListsOff = false;
    bool restoreRunning = false;  // a bank is read: the directory callbacks wait for its end
    bool callbacksHeld = false;   // holdDirectoryCallbacks: ...and whether they came due
    bool callbacksDue = false;
    bool plainFollowUps = false;
    int routedAtEnd = -1;
    bool bankChecked = false;                // bankIsChecked: the next bank read is checked already
    const void* checkedProgram = nullptr;   // program bytes checked already, about to be read
    int64_t restoreTime = 0;
    int64_t openTime = 0;
    Tool::Disk::Path_c myPath;
    Tool::Disk::FolderFailure_t myPathFailure;
    bool myPathKnown = false;
    Tool::Disk::Path_c defaultPreset;

    // Engine state.
    SynthEditor_i* synthEditor = nullptr;
    Tone_c** voices = nullptr;  // voice count + 1, filled by the derived engine
    PolyNoteTable_c* noteTable = nullptr;  // voice count entries, made by the constructor
    int voiceCount = 0;
    VstTimeInfo timeInfo{};
    BlockPiece_t piece;  // the audio thread's
    std::atomic<int64_t> audioBusy{0};
    std::atomic<int64_t> guiBusy{0};
    // The thread whose window edit is open (0: none), how deeply it is
    // nested there, and the mark of an edit the host has not been told of.
    std::atomic<int64_t> windowEditThread{0};
    std::atomic<int> windowEditDepth{0};
    std::atomic<bool> stateEdited{false};
    bool opening = true;
    bool closing = false;
    bool countsValid = false;
    int idStride = 0;
    std::atomic<uint32_t> sampleCounter{0};
    std::atomic<uint64_t> audioFrames{0};  // as sampleCounter, never wrapping
    int soloCount[2] = {0, 0};
    int activityBase = -1;
    int activityStride = -1;
    float rate = -1.0f;
    bool rateGiven = false;  // setSampleRate has run: a resume keeps its rate, usable or not
    float recRate = -1.0f;
    const char* productName = "";
    int visibleEntries = 0;
    int directoryCapacity = 0;
    int instrumentPrograms = 0;
    int programCount = 0;
    std::atomic<int> maxHostBlockSize{MaxBlockSize};  // read by the audio thread
    int blockBuffersFor = 0;  // the block size setBlockSize last sized the open engine's buffers for
    // The mute states saved when the first solo came on, one array per
    // level (instruments, groups), each with a place per instrument, so a
    // solo of one level never overwrites what the other saved.
    int* savedMuteStates = nullptr;
    int* savedGroupMuteStates = nullptr;
    const char* acceptedIds = "";
    const char* versionText = "";
    std::atomic<int64_t> audioThreadId{0};
    // The thread carrying out a handed-over follow-up, 0 when none is.
    std::atomic<int64_t> followUpThread{0};
    Instrument_c** instruments = nullptr;      // instrument count + 1
    // The instruments a block visits, one bit each in index order: those
    // that may be active or have events. Set by wakeInstrument from any
    // thread, cleared by the audio thread when it finds an instrument at
    // rest; every instrument starts on it.
    static constexpr int WakeBits = 64;
    static constexpr int WakeWords = (MaxInstruments + WakeBits - 1) / WakeBits;
    std::atomic<uint64_t> awakeInstruments[WakeWords];
    void visitAwakeInstruments(int frames);
    // The voices ahead of the turns (setVoicesAhead): rendered before the
    // visit, and afterwards every instrument that rendered ahead has had
    // its turn.
    bool voicesAhead = true;
    AudioGate_c renderGate;
    Instrument_c* aheadInstruments[MaxInstruments] = {};
    int aheadCount = 0;
    bool aheadOpen = false;
    int64_t blocksAhead = 0;
    void renderVoicesAhead(int frames);
    void finishVoicesAhead(int frames);
    // The note and velocity zones and mute of every instrument, taken from
    // the instrument parameters at the first note start of a block that
    // needs them: every note start's cross-fade looks at all instruments.
    // Used only while the block renders its instruments.
    struct Zone_t {
        int muted, noteLo, noteHi, veloLo, veloHi;
    };
    std::unique_ptr<Zone_t[]> zoneTable;  // instrument count entries
    // The instruments of the table that take part in overlaps: unmuted, and
    // a note or velocity zone short of the full range.
    std::unique_ptr<int[]> zoneList;  // instrument count entries
    int zoneListCount = 0;
    bool zoneTableFresh = false;
    bool zoneTableInBlock = false;
    const Zone_t* blockZones();
    Instrument_c** sendInstruments = nullptr;  // send count + 1
    int instrumentCount = 0;
    int sendPrograms = 0;
    int sendCount = 0;
    int stereoOutputs = 0;
    int monoOutputs = 0;
    int outputChannels = 0;
    int audioInputs = 0;
    bool openFlag = false;
    bool tempoKnown = false;
    // Written once by the audio thread's first block, after the layout it
    // validated; read by the host's thread when it checks readiness after a
    // restore or resume.
    std::atomic<bool> outputsValidated{false};
    bool acceptIOChanges = false;
    // Written while the audio thread is held out (AudioHeld_c), read by its
    // readiness check before it marks itself in process.
    std::atomic<bool> rateValid{false};
    bool stateLoaded = false;
    bool playing = false;
    std::atomic<bool> ready{false};
    std::atomic<bool> inProcess{false};
    std::atomic<bool> loading{false};
    std::atomic<bool> idleSource{false};
    // Chosen on the user-interface side, read by the audio thread's
    // controller echo.
    std::atomic<int> editIns{0};
    std::atomic<int64_t> loadCounter{0};
    float** hostOutputs = nullptr;
    uint8_t* outputSame = nullptr;
    int hostId = HostOther;
    char hostProduct[HostTextBytes] = {};
    char hostVendor[HostTextBytes] = {};
    int hostVendorVersion = 0;
    std::atomic<uint32_t> lastIdleTime{0};
    // Parameter directory state.
    std::atomic<bool> editorUpdates{true};
    // Written by a follow-up on any thread, read by the audio thread's note
    // starts: each reaches it whole.
    Kel::SharedWord<float> masterTune = 0.0f;
    Kel::SharedWord<float> masterTuneRatio = 1.0f;
    int previousCCMode = 1;  // "receive+send", the default
    // Audio inputs: the read pointers and the two copies for hosts that
    // reuse their input memory.
    float* inputRead[2] = {nullptr, nullptr};
    float* inputCopy[2] = {nullptr, nullptr};
    MIDIPlayer_c* midiPlayers[MaxMIDIPlayers] = {};
    NRPN_c nrpn;
};
