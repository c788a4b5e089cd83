#pragma once
// The bridge that carries the drum engine inside an Audio Unit music device:
// one object that is a MusicDeviceBase (the unit the host talks to) and a
// Vandrel_c (the engine, in the 8 stereo + 8 mono layout). The engine still
// believes it talks to a VST 2 host: its host callback answers nothing, and
// every host service it asks of its VST 2 base is answered here from the
// Audio Unit side (time, MIDI out, abilities, host names, connections,
// automation).
//
// The unit publishes no Audio Unit parameters. Its buses are 16 output
// elements (0 to 7 stereo, 8 to 15 mono), or 12 or 1 for the hosts that
// want it (KVAUHostQuirks.h). Host MIDI reaches the engine through a
// lock-free ring of 1024 slots, drained at the start of every render. A
// host that gives no sample position has the time it skipped between
// renders rendered into scratch (at most one second of it; a longer jump is
// a relocation). The state is the base's dictionary with the engine's whole
// chunk under "vstdata". The editor is made here, one per unit, and shared
// with the unit's views by reference count (KVAUEditor, KVAUView).
//
// Threads: property, state and life-cycle calls come from the host's calling
// thread; Render, the MIDI drain, getTimeInfo and sendVstEventsToHost from
// its render thread; HandleMidiEvent from whichever one thread delivers MIDI.
// The engine is opened once, under a lock, by the first call that needs it;
// the parameter calls (which hosts make on the render thread) never open it.

#include "engine/Vandrel_c.h"
#include "platform/au/MusicDeviceBase.h"
#include "shells/au/KVAUHostQuirks.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class KVAUEditor;

// The unit's own properties (outside Apple's range), between the unit and
// its views, global scope, element 0.
enum : AudioUnitPropertyID {
    // Read-only, 8 bytes: the KVAUSynth object's address.
    kKVAUProperty_Plug = 0x267134,
    // Never read: announced as changed by the destructor.
    kKVAUProperty_PlugClosing = 0x267135,
};

namespace kvau {

inline constexpr OSStatus UnitVersion = 0x00050105;  // 5.1.5
inline constexpr const char* BundleIdentifier = "com.kelvara.audiounit.QDV";
inline constexpr const char* ViewFactoryClass = "KVAUCocoaViewFactory_QDV";
inline constexpr const char* MidiOutputName = "Kelvara: QD V";
inline constexpr const char* HostVendor = "Kelvara";
inline constexpr VstInt32 HostVendorVersion = 1;
// The state dictionary's key of the engine's chunk, and the base's keys the
// unit drops from it.
inline constexpr const char* StateChunkKey = "vstdata";
inline constexpr const char* BaseParameterKey = "data";
inline constexpr const char* ElementNameKey = "element-name";

inline constexpr UInt32 OutputElements = 16;
inline constexpr UInt32 TwelveOutputElements = 12;
inline constexpr UInt32 StereoOutputs = static_cast<UInt32>(VandrelLayoutAU.stereo);
// Channels the engine renders: 8 pairs and 8 monos.
inline constexpr int EngineChannels = 2 * VandrelLayoutAU.stereo + VandrelLayoutAU.mono;
inline constexpr int InputPointers = 2;
inline constexpr UInt32 MidiRingSlots = 1024;  // a power of two
inline constexpr int HostNameBytes = 32;
// A skipped stretch of host time longer than this many seconds is a
// relocation: the engine is not made to render it.
inline constexpr double LongestCatchUpSeconds = 1.0;

} // namespace kvau

// The host's MIDI output callback and its user pointer as one pair: written
// on the host's calling thread, read on the render thread. A sequence lock
// over atomic fields; the reader never waits: a read that meets a write in
// progress fails and the reader keeps the pair it read last.
class KVAUMidiOutput {
public:
    // The pair, when no write came in between; false otherwise.
    bool tryLoad(AUMIDIOutputCallbackStruct& out) const;
    // Stores the pair; true when it differs from the one stored.
    bool store(const AUMIDIOutputCallbackStruct& given);
    // The pair as the writers see it.
    AUMIDIOutputCallbackStruct current() const;

private:
    std::atomic<AUMIDIOutputCallback> callback{nullptr};
    std::atomic<void*> userData{nullptr};
    std::atomic<uint32_t> sequence{0};  // odd while a write is under way
    mutable std::mutex writers;
};

class KVAUSynth : public MusicDeviceBase, public Vandrel_c {
public:
    explicit KVAUSynth(ComponentInstance instance);
    ~KVAUSynth() override;
    KVAUSynth(const KVAUSynth&) = delete;
    KVAUSynth& operator=(const KVAUSynth&) = delete;

    // ---- Entry, host detection, buses and formats ----
    // Reads the host's bundle identifier and short version and sets the
    // quirk flags and the host name by them.
    void CheckHostAbilities();
    // Opens the engine when it is not open yet; once, under a lock, whichever
    // thread asks first.
    void VerifySynthOpened();
    // The unit's editor, made (with the unit's reference) and registered
    // with the engine on first use; the views borrow it.
    KVAUEditor* GetAUEditor();
    bool BusCountWritable(AudioUnitScope scope) override;
    OSStatus SetBusCount(AudioUnitScope scope, UInt32 count) override;
    bool StreamFormatWritable(AudioUnitScope scope, AudioUnitElement element) override;
    UInt32 SupportedNumChannels(const AUChannelInfo** outInfo) override;
    bool ValidFormat(AudioUnitScope scope, AudioUnitElement element, const AudioStreamBasicDescription& format) override;
    // A global change gives every other output element the new rate (one
    // notice each) before the base takes the change. A new rate of the
    // unit (output element 0) while initialised reaches the engine as a
    // host's does: off, rate, on; one the engine cannot hold exactly is
    // refused then, and nothing changes.
    OSStatus ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                const AudioStreamBasicDescription& previous,
                                const AudioStreamBasicDescription& format) override;
    OSStatus GetParameterList(AudioUnitScope scope, AudioUnitParameterID* outList, UInt32& outCount) override;
    OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& info) override;
    bool CheckParameterID(AudioUnitParameterID id) override;
    void SetupParameterNames() override;
    // Every id is refused (the scope and element are checked first); the
    // engine is never opened here.
    OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue value, UInt32 offsetFrames) override;
    OSStatus GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue& outValue) override;
    OSStatus GetParameterValueStrings(AudioUnitScope scope, AudioUnitParameterID id, AUArray** outStrings) override;
    UInt32 GetNumCustomUIComponents() override;
    AUURL* CopyIconLocation() override;
    OSStatus Version() override { return kvau::UnitVersion; }
    // Notes reach the engine as MIDI only.
    OSStatus PrepareInstrument(MusicDeviceInstrumentID instrument) override;
    OSStatus ReleaseInstrument(MusicDeviceInstrumentID instrument) override;
    OSStatus StartNote(MusicDeviceInstrumentID instrument, MusicDeviceGroupID group, NoteInstanceID* outNote,
                       UInt32 offsetFrames, const MusicDeviceNoteParams& params) override;
    OSStatus StopNote(MusicDeviceGroupID group, NoteInstanceID note, UInt32 offsetFrames) override;

    // ---- Life cycle, render, MIDI ----
    OSStatus Initialize() override;
    void Cleanup() override;
    OSStatus Reset(AudioUnitScope scope, AudioUnitElement element) override;
    void SetMaxFramesPerSlice(UInt32 frames) override;
    OSStatus Render(AudioUnitRenderActionFlags& ioFlags, const AudioTimeStamp& timeStamp, UInt32 frames) override;
    // A cycle refused whole: the messages queued so far were the refused
    // cycle's (or earlier ones'). Unless the cycle renders after all (a
    // later pull of its stamp), the next render plays none of their
    // note-ons, as the VST engine drops the notes of a block it cannot
    // render, rather than all of them at once, and takes the rest (note-offs,
    // controllers, program changes) at its start, so nothing sounds on for
    // want of its end.
    void RenderRefused(const AudioTimeStamp& timeStamp, UInt32 frames) override;
    // Every channel message goes into the ring (a full ring drops it).
    OSStatus HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 offsetFrames) override;
    // Hands the ring's messages to the engine (render thread).
    void ProcessMIDIEvents();

    // ---- State and properties ----
    OSStatus SaveState(AUValue** outData) override;
    OSStatus RestoreState(AUValue* data) override;
    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             UInt32& outSize, bool& outWritable) override;
    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data) override;
    OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const void* data,
                         UInt32 size) override;
    OSStatus RemovePropertyValue(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element) override;

    // ---- Host services the engine asks of its VST 2 base ----
    // The engine's host callback: 0 to everything.
    static VstIntPtr KVAUAudioMasterCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                             void* pointer, float option);
    bool isInputConnected(VstInt32 index) override;
    bool isOutputConnected(VstInt32 index) override;
    // The time record built from the host's callbacks and the last render's
    // time stamp; null without a valid sample time and during a catch-up.
    VstTimeInfo* getTimeInfo(VstInt32 filter) override;
    // MIDI events to the host's MIDI output callback, one packet list each.
    bool sendVstEventsToHost(VstEvents* events) override;
    VstInt32 canHostDo(char* text) override;
    bool getHostVendorString(char* text) override;
    bool getHostProductString(char* text) override;
    VstInt32 getHostVendorVersion() override;
    void setParameterAutomated(VstInt32 index, float value) override;
    bool beginEdit(VstInt32 index) override;
    bool endEdit(VstInt32 index) override;
    // An edit in the editor changed what the unit saves: announced as a
    // change of its state (kAudioUnitProperty_ClassInfo, global scope,
    // element 0), on which hosts mark their document as modified. On the
    // user-interface thread, where the editor tells it.
    void tellHostStateChanged() override;

    // ---- What tests and the views read ----
    const kvau::HostQuirks_t& quirks() const { return hostQuirks; }
    bool isSynthOpened() const { return synthOpened.load(std::memory_order_acquire); }
    UInt32 getNumOutputBuses() const { return numOutputBuses; }
    UInt32 getNumOutputChannels() const { return numOutputChannels; }
    double getNextSampleTime() const { return nextSampleTime.load(std::memory_order_relaxed); }
    // The frames a catch-up renders at most in one piece (0 while no
    // scratch is held).
    UInt32 catchUpPieceFrames() const { return scratchFrames; }

protected:
    // The output elements a host of these quirks gets.
    static UInt32 outputElementsFor(const kvau::HostQuirks_t& quirks);

private:
    // The pointer tables, the catch-up scratch and the scrap buffer, for
    // renders of at most frames frames; false when they cannot be made.
    bool makeRenderTables(UInt32 frames);
    void freeRenderTables();
    // Renders the skipped host time into scratch (render thread).
    void catchUp(double sampleTime);
    // The engine's dispatcher, on the calling thread (mains, rate, block
    // size, chunks go this way: it holds the engine's instance lock).
    VstIntPtr engineCall(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* pointer = nullptr,
                         float option = 0.0f);
    // Counts the buses and channels and names the output elements.
    void countAndNameBuses();

    AudioTimeStamp lastTimeStamp{};
    VstTimeInfo auTimeInfo{};
    // Owned tables, built by Initialize: the engine's input and output
    // channel pointers; scratch of four runs for a catch-up; one run for
    // the channels no bus reaches.
    std::unique_ptr<float*[]> inputPointers;
    std::unique_ptr<float*[]> outputPointers;
    std::unique_ptr<float[]> scratch;
    std::unique_ptr<float[]> scrap;
    UInt32 scratchFrames = 0;
    kvau::HostQuirks_t hostQuirks;
    // The MIDI ring: one writer (HandleMidiEvent), one reader (the render).
    std::atomic<uint32_t> midiReadIndex{0};
    std::atomic<uint32_t> midiWriteIndex{0};
    const uint32_t midiIndexMask = kvau::MidiRingSlots - 1;
    VstMidiEvent midiRing[kvau::MidiRingSlots] = {};
    // The engine's event list over the ring's slots.
    alignas(VstEvents) unsigned char midiList[vstEventsSize(kvau::MidiRingSlots)] = {};
    // Render thread only: the last cycle refused whole, the ring's write
    // place when it was, and how many of the ring's next messages the
    // coming drain takes as late (RenderRefused).
    bool cycleRefused = false;
    AudioTimeStamp refusedStamp{};
    uint32_t refusedUpTo = 0;
    uint32_t lateMessages = 0;
    UInt32 numOutputBuses = 0;
    UInt32 numOutputChannels = 0;
    UInt32 numInputChannels = 0;
    KVAUEditor* auEditor = nullptr;
    std::atomic<bool> synthOpened{false};
    std::mutex openLock;
    bool catchingUp = false;
    KVAUMidiOutput midiOutputCallback;
    // The pair the render thread sends with (its last good read).
    AUMIDIOutputCallbackStruct renderMidiOutput{};
    std::atomic<double> nextSampleTime{0.0};
    char hostName[kvau::HostNameBytes] = {};
};
