#pragma once
// The base of an Audio Unit: scopes of elements with their formats, names
// and parameters; the life cycle (Initialize, Cleanup, Reset); the most
// frames a render may ask; the render of a time stamp, run once for the
// first output bus pulled at that stamp and copied out bus by bus; the
// property surface with its listeners; the state as a class-information
// dictionary; the host's callbacks for musical time.
//
// The entry's calls arrive through ComponentEntryDispatch. Each property
// call reaches the unit's virtual GetPropertyInfo, GetProperty, SetProperty
// or RemovePropertyValue first; the base's own versions answer the standard
// properties, so a unit handles its properties and hands every other one to
// AUBase::. A failure deep inside may be thrown as an OSStatus: the entry
// answers it as the call's result.
//
// Threads: property, state and life-cycle calls come from the host's
// calling thread; Render, MIDI and the host's time callbacks run on its
// render thread. Listeners are called on the thread that made the change.
// A render cycle and the calls that change what it works on (Initialize,
// Uninitialize, Reset, formats, bus counts, the most frames, the host's
// callbacks) never overlap: a render that meets one under way answers
// kAudioUnitErr_CannotDoInCurrentContext at once and never waits.

#include "platform/au/AUScopeElement.h"
#include "platform/au/AUTypes.h"
#include "platform/au/AUValues.h"
#include "platform/au/ComponentBase.h"

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class AUBase : public ComponentBase {
public:
    static constexpr Float64 kDefaultSampleRate = 44100.0;
    static constexpr UInt32 kDefaultChannels = 2;
    static constexpr UInt32 kDefaultMaxFramesPerSlice = 1024;
    // The largest maximum-frames setting taken (about 6 seconds at 44.1 kHz).
    static constexpr UInt32 kLargestMaxFramesPerSlice = 1u << 18;
    // The version of the state dictionary this base writes and reads.
    static constexpr int64_t kStateVersion = 0;

    // Elements are made by PostConstructor (CreateElements): inputs and
    // outputs with the default format (44.1 kHz, 2 channels), groups.
    AUBase(ComponentInstance instance, UInt32 numInputElements, UInt32 numOutputElements,
           UInt32 numGroupElements = 0);
    ~AUBase() override;

    void PostConstructor() override;
    void PreDestructor() override;
    OSStatus ComponentEntryDispatch(ComponentParameters* params) override;
    bool CanDo(int32_t selector) const override;

    // ---- Hooks a unit overrides -------------------------------------------

    // Makes the elements of every scope (once, from PostConstructor).
    virtual void CreateElements();
    // A new element of a scope: AUIOElement for inputs and outputs.
    virtual AUElement* CreateElement(AudioUnitScope scope, AudioUnitElement element);

    // The unit gets ready to render; the base has nothing to do. A failure
    // leaves the unit uninitialised.
    virtual OSStatus Initialize();
    // Undoes Initialize.
    virtual void Cleanup();
    // Forgets the state of rendering (tails, voices).
    virtual OSStatus Reset(AudioUnitScope scope, AudioUnitElement element);
    // Takes the most frames a render may ask; while initialised the output
    // buffers follow.
    virtual void SetMaxFramesPerSlice(UInt32 frames);
    // Renders one time stamp into every output element's buffer (PrepareBuffer).
    virtual OSStatus Render(AudioUnitRenderActionFlags& ioFlags, const AudioTimeStamp& timeStamp, UInt32 frames);
    // A pull of a render cycle refused as a whole, on the render thread: the
    // set-up changing on another thread (which holds what Render uses:
    // only what the render thread alone touches may be used here), the unit
    // not initialised, or more frames than the most. Nothing here; a unit
    // that queues what a cycle is to play decides what becomes of it.
    virtual void RenderRefused(const AudioTimeStamp& timeStamp, UInt32 frames);
    // Whether two stamps are of one render cycle (NeedsToRender).
    static bool SameCycle(const AudioTimeStamp& a, const AudioTimeStamp& b);

    virtual bool BusCountWritable(AudioUnitScope scope);
    // Makes or drops elements of the input, output or group scope; refused
    // with kAudioUnitErr_Initialized while the unit is initialised.
    virtual OSStatus SetBusCount(AudioUnitScope scope, UInt32 count);
    // Default: input, output and global scope while the unit is uninitialised.
    virtual bool StreamFormatWritable(AudioUnitScope scope, AudioUnitElement element);
    // The channel configurations offered; 0: none (the property is then absent).
    virtual UInt32 SupportedNumChannels(const AUChannelInfo** outInfo);
    // Default: the canonical format on the input, output or global scope.
    virtual bool ValidFormat(AudioUnitScope scope, AudioUnitElement element,
                             const AudioStreamBasicDescription& format);
    // Gives the element the format (global element 0: output element 0).
    // Throws kAudioUnitErr_InvalidElement for a missing element.
    virtual OSStatus ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                        const AudioStreamBasicDescription& previous,
                                        const AudioStreamBasicDescription& format);

    // Parameters: the ids of a scope (null list: only the count).
    virtual OSStatus GetParameterList(AudioUnitScope scope, AudioUnitParameterID* outList, UInt32& outCount);
    // The record of a parameter; the base knows none (kAudioUnitErr_InvalidParameter).
    virtual OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& info);
    // Whether a global parameter id is the unit's; default: the global
    // element holds it.
    virtual bool CheckParameterID(AudioUnitParameterID id);
    // Names the parameters before each Initialize; the base has nothing to name.
    virtual void SetupParameterNames();
    virtual OSStatus GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                  AudioUnitParameterValue& outValue);
    virtual OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                  AudioUnitParameterValue value, UInt32 offsetFrames);
    // A new array of texts naming an indexed parameter's values; the base
    // has none (kAudioUnitErr_InvalidProperty). Null outStrings: only whether.
    virtual OSStatus GetParameterValueStrings(AudioUnitScope scope, AudioUnitParameterID id, AUArray** outStrings);
    // A new text naming a clump of parameters; the base has none
    // (kAudioUnitErr_InvalidPropertyValue).
    virtual OSStatus CopyClumpName(AudioUnitScope scope, UInt32 clumpID, SInt32 desiredLength, AUText** outName);

    // Properties. size: the property's bytes; the data of GetProperty and
    // SetProperty has that size (SetProperty gets the caller's size too).
    virtual OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     UInt32& outSize, bool& outWritable);
    virtual OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data);
    virtual OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 const void* data, UInt32 size);
    virtual OSStatus RemovePropertyValue(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element);

    // The state: a new class-information dictionary ("version", "type",
    // "subtype", "manufacturer", "data" with every element's parameters,
    // "name", "element-name" when any element is named).
    virtual OSStatus SaveState(AUValue** outData);
    // Takes a state dictionary back. Every value is checked first: a wrong
    // one is refused with kAudioUnitErr_InvalidPropertyValue and nothing
    // changes.
    virtual OSStatus RestoreState(AUValue* data);

    // Views that are not Cocoa views; the base offers none.
    virtual UInt32 GetNumCustomUIComponents();
    virtual void GetUIComponentDescs(AudioComponentDescription* outDescriptions);
    // A new URL of the unit's icon; null: none.
    virtual AUURL* CopyIconLocation();

    // ---- Services ---------------------------------------------------------

    // Calls the listeners of the property (with the property, scope and
    // element), on this thread.
    void PropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element);

    bool IsInitialized() const { return initialized; }
    UInt32 GetMaxFramesPerSlice() const { return maxFramesPerSlice; }

    // Throws kAudioUnitErr_InvalidScope for a scope the unit does not have.
    AUScope& GetScope(AudioUnitScope scope);
    AUScope& Inputs() { return *scopes[kAudioUnitScope_Input]; }
    AUScope& Outputs() { return *scopes[kAudioUnitScope_Output]; }
    AUScope& Groups() { return *scopes[kAudioUnitScope_Group]; }
    AUElement* Globals() { return scopes[kAudioUnitScope_Global]->GetElement(0); }
    // Null when there is no such element (or scope).
    AUElement* GetElement(AudioUnitScope scope, AudioUnitElement element);
    AUIOElement* GetOutput(AudioUnitElement element) { return Outputs().GetIOElement(element); }
    AUIOElement* GetInput(AudioUnitElement element) { return Inputs().GetIOElement(element); }
    // Throw kAudioUnitErr_InvalidElement when there is no such element.
    AUIOElement& Output(AudioUnitElement element);
    AUIOElement& Input(AudioUnitElement element);
    // The format of an input or output element, or of the unit (global
    // element 0: output element 0). Throws for a missing scope or element.
    const AudioStreamBasicDescription& GetStreamFormat(AudioUnitScope scope, AudioUnitElement element);
    // The sample rate of the unit's format.
    Float64 GetSampleRate();

    // The host's musical time. Each answers the host callback's result, or
    // kAudioUnitErr_CannotDoInCurrentContext when the host gave none; any
    // out-pointer may be null.
    OSStatus CallHostBeatAndTempo(Float64* outCurrentBeat, Float64* outCurrentTempo);
    OSStatus CallHostMusicalTimeLocation(UInt32* outDeltaSampleOffsetToNextBeat, Float32* outTimeSigNumerator,
                                         UInt32* outTimeSigDenominator, Float64* outCurrentMeasureDownBeat);
    OSStatus CallHostTransportState(Boolean* outIsPlaying, Boolean* outTransportStateChanged,
                                    Float64* outCurrentSampleInTimeLine, Boolean* outIsCycling,
                                    Float64* outCycleStartBeat, Float64* outCycleEndBeat);
    // The callbacks the host set (all null when it set none).
    const HostCallbackInfo& GetHostCallbackInfo() const { return hostCallbacks; }

    // The render thread, as the unit records it (Initialize); renders from
    // another thread are not refused.
    void SetRenderThreadID(std::thread::id id) { renderThread = id; }
    bool InRenderThread() const { return std::this_thread::get_id() == renderThread; }

    // The preset name of the state ("Untitled" until a state names one).
    AUText* GetPresetName() const { return presetName.get(); }

    // ---- The entry's calls ------------------------------------------------

    OSStatus DoInitialize();
    void DoCleanup();
    OSStatus DoReset(AudioUnitScope scope, AudioUnitElement element);
    // One bus of one render cycle: checks the frames against the maximum
    // (kAudioUnitErr_TooManyFramesToProcess), runs Render when the stamp is
    // new, then hands the bus's buffers out. While another thread changes
    // the unit's set-up it answers kAudioUnitErr_CannotDoInCurrentContext.
    // A pull refused for the whole cycle is told to RenderRefused.
    OSStatus DoRender(AudioUnitRenderActionFlags& ioFlags, const AudioTimeStamp& timeStamp, UInt32 bus,
                      UInt32 frames, AudioBufferList& ioData);
    // Whether the stamp starts a new cycle (any of its valid times, or its
    // flags, differ from the last rendered stamp's); records it.
    bool NeedsToRender(const AudioTimeStamp& timeStamp);
    OSStatus DispatchGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     UInt32* outSize, Boolean* outWritable);
    OSStatus DispatchGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 void* data, UInt32* ioSize);
    OSStatus DispatchSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 const void* data, UInt32 size);
    OSStatus AddPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData);
    OSStatus RemovePropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData,
                                    bool matchUserData);

private:
    struct Listener {
        AudioUnitPropertyID id;
        AudioUnitPropertyListenerProc proc;
        void* userData;
    };

    void ReallocateBuffers();
    void CheckScope(AudioUnitScope scope) const;
    OSStatus SetStreamFormatProperty(AudioUnitScope scope, AudioUnitElement element,
                                     const AudioStreamBasicDescription& format);

    UInt32 initialInputs, initialOutputs, initialGroups;
    std::unique_ptr<AUScope> scopes[kAudioUnitScopeCount];
    bool initialized = false;
    bool elementsCreated = false;
    UInt32 maxFramesPerSlice = kDefaultMaxFramesPerSlice;
    HostCallbackInfo hostCallbacks{};
    AudioTimeStamp lastStamp{};
    bool lastStampValid = false;
    std::thread::id renderThread;
    AURef<AUText> presetName;

    std::mutex listenerLock;
    std::vector<Listener> listeners;
    // Held by a render cycle (tried, never waited for) and by each change of
    // its set-up (waited for); a listener told of a change may make another.
    std::recursive_mutex renderGuard;
    // Held by each change of the set-up, and taken before renderGuard: the
    // host's threads change it one at a time, and a change found to change
    // nothing is answered under this alone, the render cycle untouched.
    std::recursive_mutex setupGuard;
};
