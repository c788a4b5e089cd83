// The unit base: elements, life cycle, render cycles, properties,
// listeners, state and the host's time callbacks.
#include "platform/au/AUBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using ComponentArgs::arg;

namespace {

// The keys of the class-information dictionary.
constexpr const char* kKeyVersion = "version";
constexpr const char* kKeyType = "type";
constexpr const char* kKeySubtype = "subtype";
constexpr const char* kKeyManufacturer = "manufacturer";
constexpr const char* kKeyData = "data";
// Holds the packed parameter records that SaveState writes and RestoreState reads.
constexpr const char* kKeyName = "name";
// A dictionary keyed by scope index as decimal text; each value is a dictionary keyed by element
// index as decimal text, with the element's name as the value.
constexpr const char* kKeyElementName = "element-name";
// The preset name from construction until a restored state brings a name.
constexpr const char* kUntitled = "Untitled";

// One parameter in "data": scope, element, id and the value's bits, each 4
// bytes, most significant first.
constexpr size_t kParameterRecordBytes = 16;

// Writes w most significant byte first, so 0x01020304 becomes the bytes 01 02 03 04 on any host.
void putWord(std::string& out, uint32_t w) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((w >> shift) & 0xFF));
}

// Reads back four bytes written by putWord, most significant first.
uint32_t getWord(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// A decimal number of at most 10 digits that fits 32 bits, nothing else.
bool parseIndex(std::string_view text, uint32_t& out) {
    // Empty text and text longer than 10 characters are rejected; 10 digits always fit in 64 bits,
    // so v cannot overflow. "4294967296" passes the digit loop but is above UINT32_MAX and is
    // rejected. Leading zeros are accepted ("007" gives 7), and a sign or a space fails.
    if (text.empty() || text.size() > 10)
        return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > UINT32_MAX)
        return false;
    out = static_cast<uint32_t>(v);
    return true;
}

// False when the cast gives null, which covers a missing key, or when the number is not an
// integer.
bool integerEquals(const AUValue* value, int64_t expected) {
    const AUNumber* n = AUValueAs<AUNumber>(value);
    return n != nullptr && n->isInteger() && n->integerValue() == expected;
}

// Flags must match exactly, and then only the fields those flags mark valid are compared; two
// stamps with equal sample times and different host times are the same when neither sets the
// host-time flag.
bool sameStamp(const AudioTimeStamp& a, const AudioTimeStamp& b) {
    if (a.mFlags != b.mFlags)
        return false;
    if ((a.mFlags & kAudioTimeStampSampleTimeValid) && a.mSampleTime != b.mSampleTime)
        return false;
    if ((a.mFlags & kAudioTimeStampHostTimeValid) && a.mHostTime != b.mHostTime)
        return false;
    if ((a.mFlags & kAudioTimeStampWordClockTimeValid) && a.mWordClockTime != b.mWordClockTime)
        return false;
    return true;
}

} // namespace

// Stores the starting bus counts only; PostConstructor creates the elements once the object is
// fully built.
AUBase::AUBase(ComponentInstance instance, UInt32 numInputElements, UInt32 numOutputElements,
               UInt32 numGroupElements)
    : ComponentBase(instance),
      initialInputs(numInputElements),
      initialOutputs(numOutputElements),
      initialGroups(numGroupElements),
      presetName(AUText::Create(kUntitled)) {
    // One scope object for each scope index, owned here through unique_ptr.
    for (AudioUnitScope s = 0; s < kAudioUnitScopeCount; ++s)
        scopes[s] = std::make_unique<AUScope>(*this, s);
}

AUBase::~AUBase() = default;

void AUBase::PostConstructor() { CreateElements(); }

void AUBase::PreDestructor() { DoCleanup(); }

void AUBase::CreateElements() {
    // A second call returns at once, so the elements are never created twice.
    if (elementsCreated)
        return;
    elementsCreated = true;
    // The global scope always has exactly one element.
    scopes[kAudioUnitScope_Global]->SetNumberOfElements(1);
    Inputs().SetNumberOfElements(initialInputs);
    Outputs().SetNumberOfElements(initialOutputs);
    Groups().SetNumberOfElements(initialGroups);
}

// Input and output scopes get AUIOElement, which carries the stream format and buffers; every
// other scope gets a plain AUElement. The element index is not used.
AUElement* AUBase::CreateElement(AudioUnitScope scope, AudioUnitElement) {
    if (scope == kAudioUnitScope_Input || scope == kAudioUnitScope_Output)
        return new AUIOElement(*this);
    return new AUElement(*this);
}

// ---- Life cycle ---------------------------------------------------------------

OSStatus AUBase::Initialize() { return noErr; }

void AUBase::Cleanup() {}

OSStatus AUBase::Reset(AudioUnitScope, AudioUnitElement) { return noErr; }

// Takes setupGuard and then renderGuard, the order every set-up change here uses; while
// renderGuard is held, DoRender on another thread fails its try-lock and refuses the cycle. A unit
// that is already initialized returns noErr without calling Initialize again.
OSStatus AUBase::DoInitialize() {
    std::lock_guard<std::recursive_mutex> setup(setupGuard);
    std::lock_guard<std::recursive_mutex> held(renderGuard);
    if (initialized)
        return noErr;
    SetupParameterNames();
    const OSStatus status = Initialize();
    // A failed Initialize leaves initialized false, so a later call tries again.
    if (status != noErr)
        return status;
    initialized = true;
    // Forgets the last stamp, so the first pull after initializing renders even at a stamp equal
    // to one rendered before.
    lastStampValid = false;
    try {
        ReallocateBuffers();
    } catch (...) {
        DoCleanup();
        throw;
    }
    return noErr;
}

void AUBase::DoCleanup() {
    std::lock_guard<std::recursive_mutex> setup(setupGuard);
    std::lock_guard<std::recursive_mutex> held(renderGuard);
    // Does nothing for a unit that is not initialized, so calling it twice, or from PreDestructor
    // after an uninitialize, is harmless.
    if (!initialized)
        return;
    Cleanup();
    initialized = false;
    // Cleanup runs before the input and output buffers are freed.
    for (AudioUnitScope s : {kAudioUnitScope_Input, kAudioUnitScope_Output}) {
        AUScope& scope = *scopes[s];
        for (UInt32 e = 0; e < scope.GetNumberOfElements(); ++e)
            scope.GetIOElement(e)->DeallocateBuffer();
    }
}

// Forgets the last stamp, so the next pull renders even at the same stamp; Reset is called whether
// or not the unit is initialized.
OSStatus AUBase::DoReset(AudioUnitScope scope, AudioUnitElement element) {
    std::lock_guard<std::recursive_mutex> setup(setupGuard);
    std::lock_guard<std::recursive_mutex> held(renderGuard);
    lastStampValid = false;
    return Reset(scope, element);
}

// Gives each output element a buffer for maxFramesPerSlice frames.
void AUBase::ReallocateBuffers() {
    AUScope& outputs = Outputs();
    for (UInt32 e = 0; e < outputs.GetNumberOfElements(); ++e)
        outputs.GetIOElement(e)->AllocateBuffer(maxFramesPerSlice);
}

// Before initializing, only the value is stored, and DoInitialize later allocates with it; after
// initializing, the buffers are sized again at once.
void AUBase::SetMaxFramesPerSlice(UInt32 frames) {
    maxFramesPerSlice = frames;
    if (initialized)
        ReallocateBuffers();
}

// ---- Render -----------------------------------------------------------------

void AUBase::RenderRefused(const AudioTimeStamp&, UInt32) {}

bool AUBase::SameCycle(const AudioTimeStamp& a, const AudioTimeStamp& b) { return sameStamp(a, b); }

// The default renders silence: each output buffer is prepared for frames and all its bytes are
// zeroed.
OSStatus AUBase::Render(AudioUnitRenderActionFlags&, const AudioTimeStamp&, UInt32 frames) {
    AUScope& outputs = Outputs();
    for (UInt32 e = 0; e < outputs.GetNumberOfElements(); ++e) {
        AudioBufferList& list = outputs.GetIOElement(e)->PrepareBuffer(frames);
        for (UInt32 b = 0; b < list.mNumberBuffers; ++b)
            std::memset(list.mBuffers[b].mData, 0, list.mBuffers[b].mDataByteSize);
    }
    return noErr;
}

// Records the stamp it accepts, so a second pull with the same stamp gets false; a unit with
// several output buses renders once per cycle, and the other buses only copy from buffers already
// rendered.
bool AUBase::NeedsToRender(const AudioTimeStamp& timeStamp) {
    if (lastStampValid && sameStamp(timeStamp, lastStamp))
        return false;
    lastStamp = timeStamp;
    lastStampValid = true;
    return true;
}

OSStatus AUBase::DoRender(AudioUnitRenderActionFlags& ioFlags, const AudioTimeStamp& timeStamp, UInt32 bus,
                          UInt32 frames, AudioBufferList& ioData) {
    // The render thread never waits: a change of the set-up under way on
    // another thread has this cycle refused.
    std::unique_lock<std::recursive_mutex> held(renderGuard, std::try_to_lock);
    if (!held.owns_lock()) {
        RenderRefused(timeStamp, frames);
        return kAudioUnitErr_CannotDoInCurrentContext;
    }
    // Only the three refusals of this set-up check call RenderRefused; the argument errors below
    // return without it.
    if (!initialized) {
        RenderRefused(timeStamp, frames);
        return kAudioUnitErr_Uninitialized;
    }
    // A pull larger than the buffers were sized for would overrun them.
    if (frames > maxFramesPerSlice) {
        RenderRefused(timeStamp, frames);
        return kAudioUnitErr_TooManyFramesToProcess;
    }
    AUIOElement* output = GetOutput(bus);
    if (output == nullptr)
        return kAudioUnitErr_InvalidElement;
    // One buffer per channel: ioData must have as many buffers as the output element has channels.
    if (ioData.mNumberBuffers != output->NumberChannels())
        return kAudio_ParamError;
    for (UInt32 b = 0; b < ioData.mNumberBuffers; ++b) {
        const AudioBuffer& given = ioData.mBuffers[b];
        // A given buffer must hold frames floats; for 512 frames that is 2048 bytes. A buffer with
        // null data passes, because it is filled below with a pointer to the unit's own memory.
        if (given.mData != nullptr && given.mDataByteSize < frames * sizeof(float))
            return kAudio_ParamError;
    }
    // A pull of no frames renders nothing and so marks no stamp as done: the
    // next pull at that stamp renders.
    if (frames > 0 && NeedsToRender(timeStamp)) {
        OSStatus status = noErr;
        try {
            status = Render(ioFlags, timeStamp, frames);
        } catch (...) {
            // Forgetting the stamp lets the next pull at this stamp try to render again rather
            // than copy a buffer that was never rendered.
            lastStampValid = false;
            throw;
        }
        if (status != noErr) {
            lastStampValid = false;
            return status;
        }
    }
    // For each buffer: null data is pointed at the unit's own buffer, a buffer that already is the
    // unit's own is left alone, and any other buffer gets a copy.
    const AudioBufferList& own = output->GetBufferList();
    // For example, 256 frames give 1024 bytes; frames is at most maxFramesPerSlice at this point.
    const UInt32 bytes = frames * static_cast<UInt32>(sizeof(float));
    for (UInt32 b = 0; b < ioData.mNumberBuffers; ++b) {
        AudioBuffer& out = ioData.mBuffers[b];
        out.mNumberChannels = 1;
        if (out.mData == nullptr)
            out.mData = own.mBuffers[b].mData;
        else if (out.mData != own.mBuffers[b].mData)
            std::memcpy(out.mData, own.mBuffers[b].mData, bytes);
        out.mDataByteSize = bytes;
    }
    return noErr;
}

// ---- Elements and formats ---------------------------------------------------

void AUBase::CheckScope(AudioUnitScope scope) const {
    // Reports the error by throwing the status as an OSStatus, not by returning it.
    if (scope >= kAudioUnitScopeCount)
        throw OSStatus(kAudioUnitErr_InvalidScope);
}

AUScope& AUBase::GetScope(AudioUnitScope scope) {
    CheckScope(scope);
    return *scopes[scope];
}

// An out-of-range scope gives null rather than a throw; RestoreState relies on this to skip
// records whose scope index is out of range.
AUElement* AUBase::GetElement(AudioUnitScope scope, AudioUnitElement element) {
    return scope < kAudioUnitScopeCount ? scopes[scope]->GetElement(element) : nullptr;
}

// The throwing form of GetOutput, for callers that cannot go on without the element.
AUIOElement& AUBase::Output(AudioUnitElement element) {
    AUIOElement* e = GetOutput(element);
    if (e == nullptr)
        throw OSStatus(kAudioUnitErr_InvalidElement);
    return *e;
}

AUIOElement& AUBase::Input(AudioUnitElement element) {
    AUIOElement* e = GetInput(element);
    if (e == nullptr)
        throw OSStatus(kAudioUnitErr_InvalidElement);
    return *e;
}

// The global scope stands for output 0, and only element 0 is accepted for it.
const AudioStreamBasicDescription& AUBase::GetStreamFormat(AudioUnitScope scope, AudioUnitElement element) {
    switch (scope) {
    case kAudioUnitScope_Global:
        if (element != 0)
            throw OSStatus(kAudioUnitErr_InvalidElement);
        return Output(0).GetStreamFormat();
    case kAudioUnitScope_Input:
        return Input(element).GetStreamFormat();
    case kAudioUnitScope_Output:
        return Output(element).GetStreamFormat();
    default:
        throw OSStatus(kAudioUnitErr_InvalidScope);
    }
}

Float64 AUBase::GetSampleRate() {
    const AUIOElement* out = GetOutput(0);
    // Without an output 0, kDefaultSampleRate is returned.
    return out ? out->GetStreamFormat().mSampleRate : kDefaultSampleRate;
}

// With false, GetPropertyInfo reports the element count as read-only, so DispatchSetProperty never
// reaches SetBusCount unless a subclass returns true.
bool AUBase::BusCountWritable(AudioUnitScope) { return false; }

// Only input, output and group scopes can change their count, and only while the unit is not
// initialized.
OSStatus AUBase::SetBusCount(AudioUnitScope scope, UInt32 count) {
    if (scope != kAudioUnitScope_Input && scope != kAudioUnitScope_Output && scope != kAudioUnitScope_Group)
        return kAudioUnitErr_InvalidScope;
    if (initialized)
        return kAudioUnitErr_Initialized;
    scopes[scope]->SetNumberOfElements(count);
    return noErr;
}

// Formats can change only while the unit is not initialized, and only in the global, input and
// output scopes.
bool AUBase::StreamFormatWritable(AudioUnitScope scope, AudioUnitElement) {
    return !initialized && (scope == kAudioUnitScope_Input || scope == kAudioUnitScope_Output ||
                            scope == kAudioUnitScope_Global);
}

// 0 means no channel list; GetPropertyInfo then answers that the property does not exist.
UInt32 AUBase::SupportedNumChannels(const AUChannelInfo**) { return 0; }

bool AUBase::ValidFormat(AudioUnitScope scope, AudioUnitElement, const AudioStreamBasicDescription& format) {
    return (scope == kAudioUnitScope_Input || scope == kAudioUnitScope_Output || scope == kAudioUnitScope_Global) &&
           IsCanonicalStreamFormat(format);
}

// The previous format is not used here; an unknown scope gives a returned status, while a missing
// element throws from Input or Output.
OSStatus AUBase::ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                    const AudioStreamBasicDescription&, const AudioStreamBasicDescription& format) {
    AUIOElement* target = nullptr;
    switch (scope) {
    case kAudioUnitScope_Global:
        if (element != 0)
            throw OSStatus(kAudioUnitErr_InvalidElement);
        target = &Output(0);
        break;
    case kAudioUnitScope_Input:
        target = &Input(element);
        break;
    case kAudioUnitScope_Output:
        target = &Output(element);
        break;
    default:
        return kAudioUnitErr_InvalidScope;
    }
    return target->SetStreamFormat(format);
}

OSStatus AUBase::SetStreamFormatProperty(AudioUnitScope scope, AudioUnitElement element,
                                         const AudioStreamBasicDescription& format) {
    // A format the element has already changes nothing: answered without
    // keeping a render cycle out.
    std::lock_guard<std::recursive_mutex> setup(setupGuard);
    // Read first, so a bad scope or element throws before anything else is checked.
    const AudioStreamBasicDescription previous = GetStreamFormat(scope, element);
    if (!ValidFormat(scope, element, format))
        return kAudioUnitErr_FormatNotSupported;
    // Equal to the current format: returns before taking renderGuard, and listeners are not told.
    if (previous == format)
        return noErr;
    std::lock_guard<std::recursive_mutex> held(renderGuard);
    const OSStatus status = ChangeStreamFormat(scope, element, previous, format);
    // Listeners hear of the change only when it took effect, and they are called while both guards
    // are held.
    if (status == noErr)
        PropertyChanged(kAudioUnitProperty_StreamFormat, scope, element);
    return status;
}

// ---- Parameters -------------------------------------------------------------

OSStatus AUBase::GetParameterList(AudioUnitScope scope, AudioUnitParameterID* outList, UInt32& outCount) {
    // Only element 0 of the scope is listed; with outList null the ids are only counted, which is
    // how GetPropertyInfo finds the size. A caller passing a list needs room for the full count.
    outCount = 0;
    CheckScope(scope);
    AUElement* e = GetElement(scope, 0);
    if (e == nullptr)
        return noErr;
    for (const auto& [id, value] : e->Parameters()) {
        if (outList)
            outList[outCount] = id;
        ++outCount;
    }
    return noErr;
}

// By default no parameter has information.
OSStatus AUBase::GetParameterInfo(AudioUnitScope, AudioUnitParameterID, AudioUnitParameterInfo&) {
    return kAudioUnitErr_InvalidParameter;
}

// Only the global element's parameters count as known ids.
bool AUBase::CheckParameterID(AudioUnitParameterID id) { return Globals()->HasParameter(id); }

void AUBase::SetupParameterNames() {}

OSStatus AUBase::GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                              AudioUnitParameterValue& outValue) {
    // The id check applies to the global scope only; other scopes go straight to the element.
    if (scope == kAudioUnitScope_Global && !CheckParameterID(id))
        return kAudioUnitErr_InvalidParameter;
    AUElement& e = GetScope(scope).SafeGetElement(element);
    outValue = e.GetParameter(id);
    return noErr;
}

OSStatus AUBase::SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                              AudioUnitParameterValue value, UInt32) {
    if (scope == kAudioUnitScope_Global && !CheckParameterID(id))
        return kAudioUnitErr_InvalidParameter;
    AUElement& e = GetScope(scope).SafeGetElement(element);
    // The buffer-offset argument is ignored, so a value applies at once.
    if (!e.ChangeParameter(id, value))
        return kAudioUnitErr_InvalidParameter;
    return noErr;
}

OSStatus AUBase::GetParameterValueStrings(AudioUnitScope, AudioUnitParameterID, AUArray**) {
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::CopyClumpName(AudioUnitScope, UInt32, SInt32, AUText**) {
    return kAudioUnitErr_InvalidPropertyValue;
}

UInt32 AUBase::GetNumCustomUIComponents() { return 0; }

void AUBase::GetUIComponentDescs(AudioComponentDescription*) {}

AUURL* AUBase::CopyIconLocation() { return nullptr; }

// ---- Host callbacks ---------------------------------------------------------

OSStatus AUBase::CallHostBeatAndTempo(Float64* outCurrentBeat, Float64* outCurrentTempo) {
    // With no procedure set, the call fails with this status; the host's user data is passed back
    // unchanged. The three callers below follow the same pattern.
    if (hostCallbacks.beatAndTempoProc == nullptr)
        return kAudioUnitErr_CannotDoInCurrentContext;
    return hostCallbacks.beatAndTempoProc(hostCallbacks.hostUserData, outCurrentBeat, outCurrentTempo);
}

OSStatus AUBase::CallHostMusicalTimeLocation(UInt32* outDeltaSampleOffsetToNextBeat, Float32* outTimeSigNumerator,
                                             UInt32* outTimeSigDenominator, Float64* outCurrentMeasureDownBeat) {
    if (hostCallbacks.musicalTimeLocationProc == nullptr)
        return kAudioUnitErr_CannotDoInCurrentContext;
    return hostCallbacks.musicalTimeLocationProc(hostCallbacks.hostUserData, outDeltaSampleOffsetToNextBeat,
                                                 outTimeSigNumerator, outTimeSigDenominator,
                                                 outCurrentMeasureDownBeat);
}

OSStatus AUBase::CallHostTransportState(Boolean* outIsPlaying, Boolean* outTransportStateChanged,
                                        Float64* outCurrentSampleInTimeLine, Boolean* outIsCycling,
                                        Float64* outCycleStartBeat, Float64* outCycleEndBeat) {
    if (hostCallbacks.transportStateProc == nullptr)
        return kAudioUnitErr_CannotDoInCurrentContext;
    return hostCallbacks.transportStateProc(hostCallbacks.hostUserData, outIsPlaying, outTransportStateChanged,
                                            outCurrentSampleInTimeLine, outIsCycling, outCycleStartBeat,
                                            outCycleEndBeat);
}

// ---- Listeners --------------------------------------------------------------

OSStatus AUBase::AddPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData) {
    // The same id, procedure and user data may be added more than once, and each entry is then
    // called on its own.
    if (proc == nullptr)
        return kAudio_ParamError;
    std::lock_guard<std::mutex> guard(listenerLock);
    listeners.push_back({id, proc, userData});
    return noErr;
}

OSStatus AUBase::RemovePropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData,
                                        bool matchUserData) {
    std::lock_guard<std::mutex> guard(listenerLock);
    // Removes every matching entry, not just the first; with matchUserData false, any user data
    // matches. It returns noErr even when nothing matched.
    listeners.erase(std::remove_if(listeners.begin(), listeners.end(),
                                   [&](const Listener& l) {
                                       return l.id == id && l.proc == proc &&
                                              (!matchUserData || l.userData == userData);
                                   }),
                    listeners.end());
    return noErr;
}

// Listeners are called in the order they were added; one removed while the calls are running may
// still be called this time, since the copy was taken first.
void AUBase::PropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element) {
    // Called outside the lock, so a listener may add or remove listeners.
    std::vector<Listener> called;
    {
        std::lock_guard<std::mutex> guard(listenerLock);
        for (const Listener& l : listeners)
            if (l.id == id)
                called.push_back(l);
    }
    for (const Listener& l : called)
        l.proc(l.userData, GetComponentInstance(), id, scope, element);
}

// ---- Properties -------------------------------------------------------------

OSStatus AUBase::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 UInt32& outSize, bool& outWritable) {
    // outSize is set only on success; some cases end by throwing from CheckScope, GetStreamFormat
    // or SafeGetElement.
    outWritable = false;
    switch (id) {
    case kAudioUnitProperty_ClassInfo:
        if (scope != kAudioUnitScope_Global)
            return kAudioUnitErr_InvalidScope;
        outSize = sizeof(AUValue*);
        outWritable = true;
        return noErr;
    case kAudioUnitProperty_SampleRate:
    case kAudioUnitProperty_StreamFormat:
        if (scope != kAudioUnitScope_Global && scope != kAudioUnitScope_Input && scope != kAudioUnitScope_Output)
            return kAudioUnitErr_InvalidScope;
        // Called only to throw for an element that does not exist; the format itself is not needed
        // here.
        GetStreamFormat(scope, element);
        outSize = id == kAudioUnitProperty_SampleRate ? sizeof(Float64) : sizeof(AudioStreamBasicDescription);
        outWritable = StreamFormatWritable(scope, element);
        return noErr;
    case kAudioUnitProperty_ParameterList: {
        UInt32 count = 0;
        const OSStatus status = GetParameterList(scope, nullptr, count);
        if (status != noErr)
            return status;
        // For example, 3 parameters give 12 bytes.
        outSize = count * sizeof(AudioUnitParameterID);
        return noErr;
    }
    case kAudioUnitProperty_ParameterInfo: {
        CheckScope(scope);
        AudioUnitParameterInfo info{};
        // The element argument is passed on as the parameter id; the info is filled only to learn
        // whether the call succeeds.
        const OSStatus status = GetParameterInfo(scope, element, info);
        // Only whether: texts the unit made for the record go again.
        AURef<AUText> unitName(info.unitName), name(info.cfNameString);
        if (status != noErr)
            return status;
        outSize = sizeof(AudioUnitParameterInfo);
        return noErr;
    }
    case kAudioUnitProperty_ElementCount:
        CheckScope(scope);
        outSize = sizeof(UInt32);
        // Writable only when the subclass lets this scope's bus count change.
        outWritable = BusCountWritable(scope);
        return noErr;
    case kAudioUnitProperty_SupportedNumChannels: {
        if (scope != kAudioUnitScope_Global)
            return kAudioUnitErr_InvalidScope;
        const AUChannelInfo* info = nullptr;
        const UInt32 count = SupportedNumChannels(&info);
        if (count == 0)
            return kAudioUnitErr_InvalidProperty;
        // For example, two channel configurations give twice sizeof(AUChannelInfo).
        outSize = count * sizeof(AUChannelInfo);
        return noErr;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice:
        if (scope != kAudioUnitScope_Global)
            return kAudioUnitErr_InvalidScope;
        outSize = sizeof(UInt32);
        outWritable = true;
        return noErr;
    case kAudioUnitProperty_ParameterValueStrings: {
        CheckScope(scope);
        // Called with a null output only to learn whether the values exist.
        const OSStatus status = GetParameterValueStrings(scope, element, nullptr);
        if (status != noErr)
            return status;
        outSize = sizeof(AUArray*);
        return noErr;
    }
    case kAudioUnitProperty_GetUIComponentList: {
        if (scope != kAudioUnitScope_Global)
            return kAudioUnitErr_InvalidScope;
        const UInt32 count = GetNumCustomUIComponents();
        if (count == 0)
            return kAudioUnitErr_InvalidProperty;
        outSize = count * sizeof(AudioComponentDescription);
        return noErr;
    }
    case kAudioUnitProperty_HostCallbacks:
        if (scope != kAudioUnitScope_Global)
            return kAudioUnitErr_InvalidScope;
        outSize = sizeof(HostCallbackInfo);
        outWritable = true;
        return noErr;
    case kAudioUnitProperty_ElementName:
        // Used only to throw for a missing element.
        GetScope(scope).SafeGetElement(element);
        outSize = sizeof(AUText*);
        outWritable = true;
        return noErr;
    case kAudioUnitProperty_ParameterClumpName:
        CheckScope(scope);
        outSize = sizeof(AudioUnitParameterNameInfo);
        return noErr;
    case kAudioUnitProperty_IconLocation: {
        if (scope != kAudioUnitScope_Global)
            return kAudioUnitErr_InvalidScope;
        // The copy made for the check is released when icon goes out of scope.
        AURef<AUURL> icon(CopyIconLocation());
        if (!icon)
            return kAudioUnitErr_InvalidProperty;
        outSize = sizeof(AUURL*);
        return noErr;
    }
    default:
        return kAudioUnitErr_InvalidProperty;
    }
}

// DispatchGetProperty calls this only after checking that data has room for the size
// GetPropertyInfo gave.
OSStatus AUBase::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data) {
    switch (id) {
    case kAudioUnitProperty_ClassInfo:
        // SaveState stores a new dictionary in the caller's pointer.
        return SaveState(static_cast<AUValue**>(data));
    case kAudioUnitProperty_SampleRate: {
        const Float64 rate = GetStreamFormat(scope, element).mSampleRate;
        std::memcpy(data, &rate, sizeof rate);
        return noErr;
    }
    case kAudioUnitProperty_StreamFormat:
        std::memcpy(data, &GetStreamFormat(scope, element), sizeof(AudioStreamBasicDescription));
        return noErr;
    case kAudioUnitProperty_ParameterList: {
        UInt32 count = 0;
        // The count is not used: the buffer size was checked beforehand.
        return GetParameterList(scope, static_cast<AudioUnitParameterID*>(data), count);
    }
    case kAudioUnitProperty_ParameterInfo: {
        auto* info = static_cast<AudioUnitParameterInfo*>(data);
        return GetParameterInfo(scope, element, *info);
    }
    case kAudioUnitProperty_ElementCount: {
        const UInt32 count = GetScope(scope).GetNumberOfElements();
        std::memcpy(data, &count, sizeof count);
        return noErr;
    }
    case kAudioUnitProperty_SupportedNumChannels: {
        const AUChannelInfo* info = nullptr;
        const UInt32 count = SupportedNumChannels(&info);
        if (count > 0 && info != nullptr)
            std::memcpy(data, info, count * sizeof(AUChannelInfo));
        return noErr;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice:
        std::memcpy(data, &maxFramesPerSlice, sizeof maxFramesPerSlice);
        return noErr;
    case kAudioUnitProperty_ParameterValueStrings:
        return GetParameterValueStrings(scope, element, static_cast<AUArray**>(data));
    case kAudioUnitProperty_GetUIComponentList:
        GetUIComponentDescs(static_cast<AudioComponentDescription*>(data));
        return noErr;
    case kAudioUnitProperty_HostCallbacks:
        std::memcpy(data, &hostCallbacks, sizeof hostCallbacks);
        return noErr;
    case kAudioUnitProperty_ElementName: {
        AUText* name = GetScope(scope).SafeGetElement(element).GetName();
        if (name == nullptr)
            return kAudioUnitErr_PropertyNotInUse;
        // Retained before it is handed out, so the caller gets a reference of its own.
        name->retain();
        *static_cast<AUText**>(data) = name;
        return noErr;
    }
    case kAudioUnitProperty_ParameterClumpName: {
        auto* info = static_cast<AudioUnitParameterNameInfo*>(data);
        // Cleared first, so outName stays null when CopyClumpName does not set it.
        info->outName = nullptr;
        return CopyClumpName(scope, info->inID, info->inDesiredLength, &info->outName);
    }
    case kAudioUnitProperty_IconLocation: {
        AUURL* icon = CopyIconLocation();
        if (icon == nullptr)
            return kAudioUnitErr_InvalidProperty;
        *static_cast<AUURL**>(data) = icon;
        return noErr;
    }
    default:
        return kAudioUnitErr_InvalidProperty;
    }
}

// Each case needs an exact size, except host callbacks, which accept a shorter block.
OSStatus AUBase::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             const void* data, UInt32 size) {
    switch (id) {
    case kAudioUnitProperty_ClassInfo:
        if (size != sizeof(AUValue*))
            return kAudioUnitErr_InvalidPropertyValue;
        return RestoreState(*static_cast<AUValue* const*>(data));
    case kAudioUnitProperty_SampleRate: {
        if (size != sizeof(Float64))
            return kAudioUnitErr_InvalidPropertyValue;
        Float64 rate = 0;
        std::memcpy(&rate, data, sizeof rate);
        // Changes only the rate of the current format and sends the result through the same checks
        // as a full format: 48000 set on an output running at 44100 keeps its channels and layout.
        AudioStreamBasicDescription format = GetStreamFormat(scope, element);
        format.mSampleRate = rate;
        return SetStreamFormatProperty(scope, element, format);
    }
    case kAudioUnitProperty_StreamFormat: {
        if (size != sizeof(AudioStreamBasicDescription))
            return kAudioUnitErr_InvalidPropertyValue;
        AudioStreamBasicDescription format;
        std::memcpy(&format, data, sizeof format);
        return SetStreamFormatProperty(scope, element, format);
    }
    case kAudioUnitProperty_ElementCount: {
        if (size != sizeof(UInt32))
            return kAudioUnitErr_InvalidPropertyValue;
        UInt32 count = 0;
        std::memcpy(&count, data, sizeof count);
        // Reached only when BusCountWritable says yes for this scope.
        std::lock_guard<std::recursive_mutex> setup(setupGuard);
        std::lock_guard<std::recursive_mutex> held(renderGuard);
        const OSStatus status = SetBusCount(scope, count);
        if (status == noErr)
            PropertyChanged(kAudioUnitProperty_ElementCount, scope, element);
        return status;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice: {
        if (size != sizeof(UInt32))
            return kAudioUnitErr_InvalidPropertyValue;
        UInt32 frames = 0;
        std::memcpy(&frames, data, sizeof frames);
        // 0 frames and counts above kLargestMaxFramesPerSlice are rejected before anything
        // changes.
        if (frames == 0 || frames > kLargestMaxFramesPerSlice)
            return kAudioUnitErr_InvalidPropertyValue;
        // The most frames the unit has already change nothing: answered
        // without keeping a render cycle out.
        std::lock_guard<std::recursive_mutex> setup(setupGuard);
        if (frames != maxFramesPerSlice) {
            std::lock_guard<std::recursive_mutex> held(renderGuard);
            SetMaxFramesPerSlice(frames);
            PropertyChanged(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0);
        }
        return noErr;
    }
    case kAudioUnitProperty_HostCallbacks: {
        if (size > sizeof(HostCallbackInfo))
            return kAudioUnitErr_InvalidPropertyValue;
        // Zeroed first, so fields past a shorter block that a host passes stay zero, and those
        // callbacks read as not set.
        HostCallbackInfo given{};
        std::memcpy(&given, data, size);
        std::lock_guard<std::recursive_mutex> setup(setupGuard);
        std::lock_guard<std::recursive_mutex> held(renderGuard);
        hostCallbacks = given;
        return noErr;
    }
    case kAudioUnitProperty_ElementName: {
        if (size != sizeof(AUText*))
            return kAudioUnitErr_InvalidPropertyValue;
        AUText* name = *static_cast<AUText* const*>(data);
        // A non-null pointer must be a text value; null is accepted and clears the name.
        if (name != nullptr && AUValueAs<AUText>(name) == nullptr)
            return kAudioUnitErr_InvalidPropertyValue;
        GetScope(scope).SafeGetElement(element).SetName(name);
        // Listeners are told even when the new name equals the old one.
        PropertyChanged(kAudioUnitProperty_ElementName, scope, element);
        return noErr;
    }
    default:
        return kAudioUnitErr_InvalidProperty;
    }
}

// Reached through DispatchSetProperty with null data.
OSStatus AUBase::RemovePropertyValue(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element) {
    switch (id) {
    case kAudioUnitProperty_HostCallbacks: {
        std::lock_guard<std::recursive_mutex> setup(setupGuard);
        std::lock_guard<std::recursive_mutex> held(renderGuard);
        hostCallbacks = HostCallbackInfo{};
        return noErr;
    }
    case kAudioUnitProperty_ElementName: {
        AUElement& e = GetScope(scope).SafeGetElement(element);
        // Listeners are told only when a name was really removed.
        if (e.HasName()) {
            e.SetName(nullptr);
            PropertyChanged(kAudioUnitProperty_ElementName, scope, element);
        }
        return noErr;
    }
    default:
        return kAudioUnitErr_InvalidProperty;
    }
}

OSStatus AUBase::DispatchGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                         UInt32* outSize, Boolean* outWritable) {
    UInt32 size = 0;
    bool writable = false;
    const OSStatus status = GetPropertyInfo(id, scope, element, size, writable);
    if (status != noErr)
        return status;
    // Either out pointer may be null, and it is then skipped.
    if (outSize)
        *outSize = size;
    if (outWritable)
        *outWritable = writable ? 1 : 0;
    return noErr;
}

OSStatus AUBase::DispatchGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     void* data, UInt32* ioSize) {
    // With data null, *ioSize must be 0, and then any property whose size is not 0 fails the size
    // check below.
    if (ioSize == nullptr || (data == nullptr && *ioSize != 0))
        return kAudio_ParamError;
    UInt32 size = 0;
    bool writable = false;
    OSStatus status = GetPropertyInfo(id, scope, element, size, writable);
    if (status != noErr)
        return status;
    // A larger buffer is accepted, and *ioSize is then cut down to the exact size written.
    if (*ioSize < size)
        return kAudioUnitErr_InvalidPropertyValue;
    if (size == 0) {
        *ioSize = 0;
        return noErr;
    }
    status = GetProperty(id, scope, element, data);
    if (status == noErr)
        *ioSize = size;
    return status;
}

// Null data means removal; otherwise the property must be writable, and the size is checked by
// SetProperty, not against expected.
OSStatus AUBase::DispatchSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     const void* data, UInt32 size) {
    if (data == nullptr)
        return RemovePropertyValue(id, scope, element);
    UInt32 expected = 0;
    bool writable = false;
    const OSStatus status = GetPropertyInfo(id, scope, element, expected, writable);
    if (status != noErr)
        return status;
    if (!writable)
        return kAudioUnitErr_PropertyNotWritable;
    return SetProperty(id, scope, element, data, size);
}

// ---- State ------------------------------------------------------------------

OSStatus AUBase::SaveState(AUValue** outData) {
    // Builds a dictionary with version, type, subtype and manufacturer as integers, the packed
    // parameters, the preset name and, when any element has a name, the element names.
    if (outData == nullptr)
        return kAudio_ParamError;
    const AudioComponentDescription& d = GetComponentDescription();
    AURef<AUDictionary> state(AUDictionary::Create());
    auto setNumber = [&](const char* key, int64_t value) {
        AURef<AUNumber> n(AUNumber::CreateInteger(value));
        state->set(key, n.get());
    };
    setNumber(kKeyVersion, kStateVersion);
    setNumber(kKeyType, d.componentType);
    setNumber(kKeySubtype, d.componentSubType);
    setNumber(kKeyManufacturer, d.componentManufacturer);

    std::string records;
    AURef<AUDictionary> names(AUDictionary::Create());
    for (AudioUnitScope s = 0; s < kAudioUnitScopeCount; ++s) {
        AUScope& scope = *scopes[s];
        AURef<AUDictionary> scopeNames(AUDictionary::Create());
        for (UInt32 e = 0; e < scope.GetNumberOfElements(); ++e) {
            const AUElement& element = *scope.GetElement(e);
            for (const auto& [id, value] : element.Parameters()) {
                uint32_t bits = 0;
                // The float's bits are copied rather than converted: scope 0, element 0, id 5 and
                // value 1.0 become the words 0, 0, 5 and 0x3F800000.
                std::memcpy(&bits, &value, sizeof bits);
                putWord(records, s);
                putWord(records, e);
                putWord(records, id);
                putWord(records, bits);
            }
            // Only named elements are stored, keyed by decimal index; a scope with none is left
            // out, and so is the whole element-name key when no scope has one.
            if (element.HasName())
                scopeNames->set(std::to_string(e), element.GetName());
        }
        if (scopeNames->count() > 0)
            names->set(std::to_string(s), scopeNames.get());
    }
    AURef<AUData> data(AUData::Create(records.data(), records.size()));
    state->set(kKeyData, data.get());
    state->set(kKeyName, presetName.get());
    if (names->count() > 0)
        state->set(kKeyElementName, names.get());
    *outData = state.release();
    return noErr;
}

OSStatus AUBase::RestoreState(AUValue* data) {
    const AUDictionary* state = AUValueAs<AUDictionary>(data);
    if (state == nullptr)
        return kAudioUnitErr_InvalidPropertyValue;
    const AudioComponentDescription& d = GetComponentDescription();
    // The version and all three parts of the component description must match as integers, or the
    // state is refused before anything changes.
    if (!integerEquals(state->get(kKeyVersion), kStateVersion) ||
        !integerEquals(state->get(kKeyType), d.componentType) ||
        !integerEquals(state->get(kKeySubtype), d.componentSubType) ||
        !integerEquals(state->get(kKeyManufacturer), d.componentManufacturer))
        return kAudioUnitErr_InvalidPropertyValue;

    // Everything is checked before anything changes.
    const AUValue* parameterValue = state->get(kKeyData);
    const AUData* parameters = AUValueAs<AUData>(parameterValue);
    // A missing "data" key is allowed; one that is not data, or whose size is not a whole number
    // of 16-byte records (33 bytes, for example), refuses the state.
    if (parameterValue != nullptr &&
        (parameters == nullptr || parameters->size() % kParameterRecordBytes != 0))
        return kAudioUnitErr_InvalidPropertyValue;
    if (parameters != nullptr) {
        for (size_t at = 0; at < parameters->size(); at += kParameterRecordBytes) {
            const uint32_t bits = getWord(parameters->bytes() + at + 12);
            float value = 0.0f;
            std::memcpy(&value, &bits, sizeof value);
            // A single infinite or NaN value refuses the whole state before any parameter is set.
            if (!std::isfinite(value))
                return kAudioUnitErr_InvalidPropertyValue;
        }
    }
    const AUValue* nameValue = state->get(kKeyName);
    AUText* name = AUValueAs<AUText>(nameValue);
    // A missing name is allowed and keeps the current one; a name that is not text refuses the
    // state.
    if (nameValue != nullptr && name == nullptr)
        return kAudioUnitErr_InvalidPropertyValue;
    struct Naming {
        AudioUnitScope scope;
        AudioUnitElement element;
        AUText* name;
    };
    std::vector<Naming> namings;
    if (const AUValue* namesValue = state->get(kKeyElementName)) {
        const AUDictionary* names = AUValueAs<AUDictionary>(namesValue);
        if (names == nullptr)
            return kAudioUnitErr_InvalidPropertyValue;
        for (size_t i = 0; i < names->count(); ++i) {
            uint32_t scope = 0;
            const AUDictionary* scopeNames = AUValueAs<AUDictionary>(names->valueAt(i));
            // A scope key must be decimal text below kAudioUnitScopeCount; element keys are
            // checked only as numbers, and missing elements are skipped later.
            if (!parseIndex(names->keyAt(i), scope) || scope >= kAudioUnitScopeCount || scopeNames == nullptr)
                return kAudioUnitErr_InvalidPropertyValue;
            for (size_t j = 0; j < scopeNames->count(); ++j) {
                uint32_t element = 0;
                AUText* text = AUValueAs<AUText>(scopeNames->valueAt(j));
                if (!parseIndex(scopeNames->keyAt(j), element) || text == nullptr)
                    return kAudioUnitErr_InvalidPropertyValue;
                namings.push_back({scope, element, text});
            }
        }
    }

    if (parameters != nullptr) {
        for (size_t at = 0; at < parameters->size(); at += kParameterRecordBytes) {
            // Records for elements that do not exist are skipped, and the result of
            // ChangeParameter is not checked.
            const uint8_t* r = parameters->bytes() + at;
            const uint32_t bits = getWord(r + 12);
            float value = 0.0f;
            std::memcpy(&value, &bits, sizeof value);
            const uint32_t scope = getWord(r);
            if (AUElement* e = GetElement(scope, getWord(r + 4)))
                e->ChangeParameter(getWord(r + 8), value);
        }
    }
    if (name != nullptr)
        presetName = AURef<AUText>::retained(name);
    for (const Naming& n : namings) {
        if (AUElement* e = GetElement(n.scope, n.element)) {
            // Listeners are told about each element name that is restored.
            e->SetName(n.name);
            PropertyChanged(kAudioUnitProperty_ElementName, n.scope, n.element);
        }
    }
    return noErr;
}

// ---- The entry --------------------------------------------------------------

bool AUBase::CanDo(int32_t selector) const {
    // The selectors answered here; every other one goes to ComponentBase.
    switch (selector) {
    case kAudioUnitInitializeSelect:
    case kAudioUnitUninitializeSelect:
    case kAudioUnitGetPropertyInfoSelect:
    case kAudioUnitGetPropertySelect:
    case kAudioUnitSetPropertySelect:
    case kAudioUnitAddPropertyListenerSelect:
    case kAudioUnitRemovePropertyListenerSelect:
    case kAudioUnitRemovePropertyListenerWithUserDataSelect:
    case kAudioUnitGetParameterSelect:
    case kAudioUnitSetParameterSelect:
    case kAudioUnitResetSelect:
    case kAudioUnitRenderSelect:
        return true;
    default:
        return ComponentBase::CanDo(selector);
    }
}

OSStatus AUBase::ComponentEntryDispatch(ComponentParameters* p) {
    switch (p->what) {
    case kAudioUnitInitializeSelect:
        return DoInitialize();
    case kAudioUnitUninitializeSelect:
        // Always reports success, even for a unit that was never initialized.
        DoCleanup();
        return noErr;
    case kAudioUnitGetPropertyInfoSelect:
        return DispatchGetPropertyInfo(arg<AudioUnitPropertyID>(p, 0), arg<AudioUnitScope>(p, 1),
                                       arg<AudioUnitElement>(p, 2), arg<UInt32*>(p, 3), arg<Boolean*>(p, 4));
    case kAudioUnitGetPropertySelect:
        return DispatchGetProperty(arg<AudioUnitPropertyID>(p, 0), arg<AudioUnitScope>(p, 1),
                                   arg<AudioUnitElement>(p, 2), arg<void*>(p, 3), arg<UInt32*>(p, 4));
    case kAudioUnitSetPropertySelect:
        return DispatchSetProperty(arg<AudioUnitPropertyID>(p, 0), arg<AudioUnitScope>(p, 1),
                                   arg<AudioUnitElement>(p, 2), arg<const void*>(p, 3), arg<UInt32>(p, 4));
    case kAudioUnitAddPropertyListenerSelect:
        return AddPropertyListener(arg<AudioUnitPropertyID>(p, 0), arg<AudioUnitPropertyListenerProc>(p, 1),
                                   arg<void*>(p, 2));
    case kAudioUnitRemovePropertyListenerSelect:
        return RemovePropertyListener(arg<AudioUnitPropertyID>(p, 0), arg<AudioUnitPropertyListenerProc>(p, 1),
                                      nullptr, false);
    case kAudioUnitRemovePropertyListenerWithUserDataSelect:
        return RemovePropertyListener(arg<AudioUnitPropertyID>(p, 0), arg<AudioUnitPropertyListenerProc>(p, 1),
                                      arg<void*>(p, 2), true);
    case kAudioUnitGetParameterSelect: {
        auto* out = arg<AudioUnitParameterValue*>(p, 3);
        // A null output pointer is refused before GetParameter could write through it.
        if (out == nullptr)
            return kAudio_ParamError;
        return GetParameter(arg<AudioUnitParameterID>(p, 0), arg<AudioUnitScope>(p, 1), arg<AudioUnitElement>(p, 2),
                            *out);
    }
    case kAudioUnitSetParameterSelect:
        return SetParameter(arg<AudioUnitParameterID>(p, 0), arg<AudioUnitScope>(p, 1), arg<AudioUnitElement>(p, 2),
                            arg<float>(p, 3), arg<UInt32>(p, 4));
    case kAudioUnitResetSelect:
        return DoReset(arg<AudioUnitScope>(p, 0), arg<AudioUnitElement>(p, 1));
    case kAudioUnitRenderSelect: {
        auto* flags = arg<AudioUnitRenderActionFlags*>(p, 0);
        const auto* stamp = arg<const AudioTimeStamp*>(p, 1);
        auto* data = arg<AudioBufferList*>(p, 4);
        if (stamp == nullptr || data == nullptr)
            return kAudio_ParamError;
        AudioUnitRenderActionFlags noFlags = 0;
        // The flags may be null and a local zero is used in their place; the stamp and the buffer
        // list are required. Argument 2 is the bus and argument 3 the frame count.
        return DoRender(flags ? *flags : noFlags, *stamp, arg<UInt32>(p, 2), arg<UInt32>(p, 3), *data);
    }
    default:
        return ComponentBase::ComponentEntryDispatch(p);
    }
}
