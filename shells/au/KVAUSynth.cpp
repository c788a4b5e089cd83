// The Audio Unit bridge: construction, host detection, buses and formats,
// the empty parameter surface, the life cycle, the state, the unit's own
// properties and the destructor.
#include "shells/au/KVAUSynth.h"

#include "platform/au/AUBundle.h"
#include "shells/au/KVAUEditor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A scope of the unit's streams.
bool isOutputOrGlobal(AudioUnitScope scope) {
    return scope == kAudioUnitScope_Output || scope == kAudioUnitScope_Global;
}

// The icon resource of the unit's bundle.
constexpr const char* IconName = "Icon";
constexpr const char* IconType = "icns";

} // namespace

// ---------------------------------------------------------------------------
// The MIDI output callback pair

bool KVAUMidiOutput::tryLoad(AUMIDIOutputCallbackStruct& out) const {
    // An odd sequence means a store is halfway through, so the pair is not read. The pair is
    // loaded, then the sequence is read again; if it moved, the pair may mix old and new halves
    // and false comes back. The reader never takes the mutex and never waits.
    const uint32_t before = sequence.load(std::memory_order_acquire);
    if (before & 1u)
        return false;
    const AUMIDIOutputCallbackStruct read{callback.load(std::memory_order_relaxed),
                                          userData.load(std::memory_order_relaxed)};
    // Keeps the relaxed loads of the pair ahead of the second sequence load.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (sequence.load(std::memory_order_relaxed) != before)
        return false;
    out = read;
    return true;
}

// Writers are serialized by the mutex. An unchanged pair returns false without touching the
// sequence, so callers post no change notice.
bool KVAUMidiOutput::store(const AUMIDIOutputCallbackStruct& given) {
    std::lock_guard<std::mutex> guard(writers);
    if (given.midiOutputCallback == callback.load(std::memory_order_relaxed) &&
        given.userData == userData.load(std::memory_order_relaxed))
        return false;
    const uint32_t s = sequence.load(std::memory_order_relaxed);
    // The odd value marks the write for readers. The release fence keeps that store ahead of the
    // pair stores, and the final s + 2 makes the sequence even again and publishes the pair.
    // Wrapping past the top keeps the parity, because 2^32 is even.
    sequence.store(s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    callback.store(given.midiOutputCallback, std::memory_order_relaxed);
    userData.store(given.userData, std::memory_order_relaxed);
    sequence.store(s + 2, std::memory_order_release);
    return true;
}

// Takes the writers' lock instead of the sequence, so it never fails, but it can wait on a store
// in progress.
AUMIDIOutputCallbackStruct KVAUMidiOutput::current() const {
    std::lock_guard<std::mutex> guard(writers);
    return {callback.load(std::memory_order_relaxed), userData.load(std::memory_order_relaxed)};
}

// ---------------------------------------------------------------------------
// Construction and host detection

KVAUSynth::KVAUSynth(ComponentInstance instance)
    : MusicDeviceBase(instance, 0, kvau::OutputElements), Vandrel_c(KVAUAudioMasterCallback, VandrelLayoutAU) {
    // The quirks still hold their default name here. "%.*s" bounds the copy by the view's size,
    // since a string_view need not end in a terminator; snprintf cuts anything longer to the
    // buffer.
    std::snprintf(hostName, sizeof hostName, "%.*s", static_cast<int>(hostQuirks.hostName.size()),
                  hostQuirks.hostName.data());
    // The raw midiList storage is used as a VstEvents header and starts empty.
    auto* list = reinterpret_cast<VstEvents*>(midiList);
    list->numEvents = 0;
    // The editor is made at construction, so the unit's reference to it exists for the whole life
    // of the unit.
    GetAUEditor();
}

KVAUSynth::~KVAUSynth() {
    {
        const InstanceHeld_c held(this);
        close();
    }
    synthOpened.store(false, std::memory_order_release);
    // The pointer is cleared before the unit's reference is dropped. A view still holding the
    // editor keeps it alive past this release.
    if (auEditor != nullptr) {
        KVAUEditor* editor = auEditor;
        auEditor = nullptr;
        editor->release();
    }
    // The engine forgets the editor, so that its own end leaves it alone;
    // the views still showing it let go of it now.
    setVandrelEditor(nullptr);
    setEditor(nullptr);
    // Posted after the engine and base have forgotten the editor, so anything listening hears of
    // the closing with the editor already detached.
    PropertyChanged(kKVAUProperty_PlugClosing, kAudioUnitScope_Global, 0);
    // The render tables go last; Cleanup may already have freed them, and resetting them again is
    // harmless.
    freeRenderTables();
}

// Makes the editor once. The retain here is the unit's reference, which the destructor releases.
// Both the base and the engine are handed the same editor.
KVAUEditor* KVAUSynth::GetAUEditor() {
    if (auEditor != nullptr)
        return auEditor;
    auEditor = new KVAUEditor(this);
    auEditor->retain();
    setEditor(auEditor);
    setVandrelEditor(auEditor);
    return auEditor;
}

// Answers 0 to every request the engine makes of its host.
VstIntPtr KVAUSynth::KVAUAudioMasterCallback(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) { return 0; }

// A host that gives no identifier or no short version keeps the quirks and host name as they are.
// This runs at construction and again in Initialize; the repeat gives the same result.
void KVAUSynth::CheckHostAbilities() {
    const AUBundle host = AUBundle::Main();
    const std::string* identifier = host.Identifier();
    const std::string* version = host.ShortVersion();
    if (identifier == nullptr || version == nullptr)
        return;
    const std::string_view id(*identifier), v(*version);
    kvau::applyHostRules(&id, &v, hostQuirks);
    std::snprintf(hostName, sizeof hostName, "%.*s", static_cast<int>(hostQuirks.hostName.size()),
                  hostQuirks.hostName.data());
}

// Twelve buses win when both flags are set. Otherwise a single bus gives 1 element, and no quirk
// gives OutputElements.
UInt32 KVAUSynth::outputElementsFor(const kvau::HostQuirks_t& quirks) {
    if (quirks.hostTwelveBuses)
        return kvau::TwelveOutputElements;
    return quirks.hostSingleBus ? 1 : kvau::OutputElements;
}

// Double-checked opening: the fast acquire load skips the lock once the engine is open. The second
// check under the lock makes effOpen go out at most once when callers race. The release store
// comes after the open, so a thread that sees true also sees what the open did.
void KVAUSynth::VerifySynthOpened() {
    if (synthOpened.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> guard(openLock);
    if (synthOpened.load(std::memory_order_relaxed))
        return;
    engineCall(effOpen);
    synthOpened.store(true, std::memory_order_release);
}

VstIntPtr KVAUSynth::engineCall(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* pointer, float option) {
    return dispatcher(opcode, index, value, pointer, option);
}

// ---------------------------------------------------------------------------
// Buses and formats

bool KVAUSynth::BusCountWritable(AudioUnitScope) { return false; }

// The bus count is fixed once the unit is initialized.
OSStatus KVAUSynth::SetBusCount(AudioUnitScope scope, UInt32 count) {
    if (IsInitialized())
        return kAudioUnitErr_Initialized;
    return MusicDeviceBase::SetBusCount(scope, count);
}

bool KVAUSynth::StreamFormatWritable(AudioUnitScope scope, AudioUnitElement element) {
    // Only the output and global scopes have writable formats, and only on elements below
    // OutputElements.
    return isOutputOrGlobal(scope) && element < kvau::OutputElements;
}

UInt32 KVAUSynth::SupportedNumChannels(const AUChannelInfo**) { return 0; }

bool KVAUSynth::ValidFormat(AudioUnitScope scope, AudioUnitElement element,
                            const AudioStreamBasicDescription& format) {
    if (!isOutputOrGlobal(scope) || !IsCanonicalStreamFormat(format))
        return false;
    // A rate the engine would render silence at is never taken; a bus runs
    // at the unit's rate, which only the unit's own format changes.
    if (!Synth::isRateUsable(format.mSampleRate))
        return false;
    // Other output buses must run at element 0's rate: element 3 at 48000 while element 0 is at
    // 44100 is refused.
    if (scope == kAudioUnitScope_Output && element != 0 &&
        format.mSampleRate != GetStreamFormat(kAudioUnitScope_Output, 0).mSampleRate)
        return false;
    const UInt32 channels = format.mChannelsPerFrame;
    const auto stereo = static_cast<UInt32>(getStereoOutputs());
    // In single-bus mode element 0 carries every channel. If the engine had 8 pairs and 8 monos,
    // it would take 2 to 24 channels.
    if (hostQuirks.hostSingleBus)
        return element == 0 && channels >= 2 && channels <= 2 * stereo + static_cast<UInt32>(getMonoOutputs());
    // Pair elements take exactly 2 channels; later elements take 1 or 2.
    if (element < stereo)
        return channels == 2;
    return element < kvau::OutputElements && (channels == 1 || channels == 2);
}

OSStatus KVAUSynth::ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                       const AudioStreamBasicDescription& previous,
                                       const AudioStreamBasicDescription& format) {
    // The engine renders at the rate of output element 0, the unit's rate.
    const bool unitRate = element == 0 && (scope == kAudioUnitScope_Global || scope == kAudioUnitScope_Output);
    // The engine is told only when the unit's rate really changes on an initialized unit.
    const bool engineFollows = unitRate && IsInitialized() && format.mSampleRate != previous.mSampleRate;
    // The engine takes its rate as a float. A rate whose value a float cannot hold exactly is
    // refused before any bus changes; 44100 passes.
    if (engineFollows && static_cast<Float64>(static_cast<float>(format.mSampleRate)) != format.mSampleRate)
        return kAudioUnitErr_FormatNotSupported;
    // The buses follow the unit's rate.
    if (unitRate && format.mSampleRate != previous.mSampleRate) {
        // Starts at 1, since element 0 gets its new format from the base call below.
        for (UInt32 e = 1; e < Outputs().GetNumberOfElements(); ++e) {
            AUIOElement& output = Output(e);
            AudioStreamBasicDescription own = output.GetStreamFormat();
            own.mSampleRate = format.mSampleRate;
            output.SetStreamFormat(own);
            PropertyChanged(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, e);
        }
    }
    const OSStatus status = MusicDeviceBase::ChangeStreamFormat(scope, element, previous, format);
    if (status == noErr && engineFollows) {
        // The engine gets the new rate while switched off, and is switched back on afterwards.
        engineCall(effMainsChanged, 0, 0);
        engineCall(effSetSampleRate, 0, 0, nullptr, static_cast<float>(format.mSampleRate));
        engineCall(effMainsChanged, 0, 1);
        // Sample times at the old rate say nothing of the new one.
        nextSampleTime.store(0.0, std::memory_order_relaxed);
    }
    return status;
}

// Counts channels over every output element, but only over input elements 0 and 1. GetInput may
// return null, and a null input adds nothing.
void KVAUSynth::countAndNameBuses() {
    AUScope& outputs = Outputs();
    numOutputBuses = outputs.GetNumberOfElements();
    numOutputChannels = 0;
    for (UInt32 e = 0; e < numOutputBuses; ++e)
        numOutputChannels += outputs.GetIOElement(e)->NumberChannels();
    numInputChannels = 0;
    for (UInt32 e = 0; e < 2; ++e)
        if (const AUIOElement* input = GetInput(e))
            numInputChannels += input->NumberChannels();
    // The numbering runs on from the pairs: the first mono bus is 9.
    const auto stereo = static_cast<UInt32>(getStereoOutputs());
    const UInt32 named = stereo + static_cast<UInt32>(getMonoOutputs());
    // Elements past the engine's pairs and monos keep whatever names they had.
    for (UInt32 e = 0; e < numOutputBuses && e < named; ++e) {
        char name[32];
        std::snprintf(name, sizeof name, e < stereo ? "%u:Stereo" : "%u:Mono", e + 1);
        AURef<AUText> text(AUText::Create(name));
        outputs.GetElement(e)->SetName(text.get());
    }
}

// ---------------------------------------------------------------------------
// Parameters: none

OSStatus KVAUSynth::GetParameterList(AudioUnitScope, AudioUnitParameterID*, UInt32& outCount) {
    VerifySynthOpened();
    // The unit publishes no parameters. The engine is still opened first, as on every host query.
    outCount = 0;
    return noErr;
}

OSStatus KVAUSynth::GetParameterInfo(AudioUnitScope, AudioUnitParameterID, AudioUnitParameterInfo&) {
    VerifySynthOpened();
    return noErr;
}

bool KVAUSynth::CheckParameterID(AudioUnitParameterID) { return false; }

void KVAUSynth::SetupParameterNames() {}

OSStatus KVAUSynth::SetParameter(AudioUnitParameterID, AudioUnitScope scope, AudioUnitElement element,
                                 AudioUnitParameterValue, UInt32) {
    // A call outside global element 0 succeeds doing nothing. Every global parameter ID is
    // unknown.
    if (scope != kAudioUnitScope_Global || element != 0)
        return noErr;
    return kAudioUnitErr_InvalidParameter;
}

OSStatus KVAUSynth::GetParameter(AudioUnitParameterID, AudioUnitScope scope, AudioUnitElement element,
                                 AudioUnitParameterValue&) {
    if (scope != kAudioUnitScope_Global || element != 0)
        return noErr;
    return kAudioUnitErr_InvalidParameter;
}

OSStatus KVAUSynth::GetParameterValueStrings(AudioUnitScope scope, AudioUnitParameterID id, AUArray** outStrings) {
    VerifySynthOpened();
    // Non-global scopes are refused here before the base sees them.
    if (scope != kAudioUnitScope_Global)
        return kAudioUnitErr_InvalidScope;
    return MusicDeviceBase::GetParameterValueStrings(scope, id, outStrings);
}

UInt32 KVAUSynth::GetNumCustomUIComponents() { return 0; }

// The icon comes from the unit's own bundle, found by identifier. Without that bundle the result
// is null.
AUURL* KVAUSynth::CopyIconLocation() {
    AUBundle bundle;
    if (!AUBundle::WithIdentifier(kvau::BundleIdentifier, bundle))
        return nullptr;
    return bundle.CopyResourceURL(IconName, IconType);
}

// The instrument and note calls are accepted and do nothing.
OSStatus KVAUSynth::PrepareInstrument(MusicDeviceInstrumentID) { return noErr; }

OSStatus KVAUSynth::ReleaseInstrument(MusicDeviceInstrumentID) { return noErr; }

OSStatus KVAUSynth::StartNote(MusicDeviceInstrumentID, MusicDeviceGroupID, NoteInstanceID*, UInt32,
                              const MusicDeviceNoteParams&) {
    return noErr;
}

OSStatus KVAUSynth::StopNote(MusicDeviceGroupID, NoteInstanceID, UInt32) { return noErr; }

// ---------------------------------------------------------------------------
// Life cycle

bool KVAUSynth::makeRenderTables(UInt32 frames) {
    // At least one frame, so a zero slice still allocates: frames 0 gives run 1, four scratch
    // floats and one spare float.
    const size_t run = std::max<UInt32>(frames, 1);
    // nothrow allocations, kept all or nothing: the members change only when all four succeed, so
    // a failure leaves the old tables in place.
    auto in = std::unique_ptr<float*[]>(new (std::nothrow) float*[kvau::InputPointers]());
    auto out = std::unique_ptr<float*[]>(new (std::nothrow) float*[kvau::EngineChannels]());
    auto work = std::unique_ptr<float[]>(new (std::nothrow) float[4 * run]());
    auto spare = std::unique_ptr<float[]>(new (std::nothrow) float[run]());
    if (!in || !out || !work || !spare)
        return false;
    inputPointers = std::move(in);
    outputPointers = std::move(out);
    scratch = std::move(work);
    scrap = std::move(spare);
    scratchFrames = static_cast<UInt32>(run);
    return true;
}

void KVAUSynth::freeRenderTables() {
    inputPointers.reset();
    outputPointers.reset();
    scratch.reset();
    scrap.reset();
    scratchFrames = 0;
}

OSStatus KVAUSynth::Initialize() {
    // The render thread is recorded as the thread that initializes.
    SetRenderThreadID(std::this_thread::get_id());
    VerifySynthOpened();
    // The quirks are checked again here, because the host can be told apart only from its own
    // bundle.
    CheckHostAbilities();

    countAndNameBuses();
    // A unit with no output buses or no channels cannot render.
    if (numOutputBuses == 0 || numOutputChannels == 0)
        return kAudioUnitErr_FailedInitialization;
    if (!makeRenderTables(GetMaxFramesPerSlice()))
        return kAudioUnitErr_FailedInitialization;

    const Float64 rate = GetStreamFormat(kAudioUnitScope_Global, 0).mSampleRate;
    // A rate the engine cannot use fails initialization and frees the tables just made.
    if (!Synth::isRateUsable(rate)) {
        freeRenderTables();
        return kAudioUnitErr_FailedInitialization;
    }
    engineCall(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    // The engine may not take the rate as given. The value it reports must equal the unit's rate
    // exactly, or initialization fails.
    if (static_cast<Float64>(getSampleRate()) != rate) {
        freeRenderTables();
        return kAudioUnitErr_FailedInitialization;
    }
    // The block size is sent only when the engine's differs from the largest slice.
    if (static_cast<int>(GetMaxFramesPerSlice()) != getMaxHostBlockSize())
        engineCall(effSetBlockSize, 0, static_cast<VstIntPtr>(GetMaxFramesPerSlice()));

    // Switched on last, after the rate and the block size. Cleanup switches it off again.
    engineCall(effMainsChanged, 0, 1);
    // The catch-up and the next expected sample time start over.
    catchingUp = false;
    nextSampleTime.store(0.0, std::memory_order_relaxed);
    {
        const InstanceHeld_c held(this);
        validateOutputs();
        updateVersionInfo();
    }
    return noErr;
}

void KVAUSynth::Cleanup() {
    // Switched off before the tables go.
    engineCall(effMainsChanged, 0, 0);
    freeRenderTables();
}

// The engine's off-and-on cycle clears its running state; the sample clock restarts as in
// Initialize.
OSStatus KVAUSynth::Reset(AudioUnitScope scope, AudioUnitElement element) {
    catchingUp = false;
    nextSampleTime.store(0.0, std::memory_order_relaxed);
    engineCall(effMainsChanged, 0, 0);
    engineCall(effMainsChanged, 0, 1);
    return MusicDeviceBase::Reset(scope, element);
}

void KVAUSynth::SetMaxFramesPerSlice(UInt32 frames) {
    MusicDeviceBase::SetMaxFramesPerSlice(frames);
    // The engine hears of every new slice size. The tables are rebuilt only while initialized,
    // because Initialize builds them otherwise. A failed rebuild keeps the old tables and throws
    // the memory error.
    engineCall(effSetBlockSize, 0, static_cast<VstIntPtr>(frames));
    // The catch-up's pieces and the spare channel follow the new largest
    // render.
    if (IsInitialized() && !makeRenderTables(frames))
        throw OSStatus(kAudio_MemFullError);
}

// ---------------------------------------------------------------------------
// State

OSStatus KVAUSynth::SaveState(AUValue** outData) {
    // The base's state dictionary is the container; the engine's chunk goes into it.
    VerifySynthOpened();
    if (outData == nullptr)
        return kAudioUnitErr_InvalidPropertyValue;
    AUValue* base = nullptr;
    const OSStatus status = MusicDeviceBase::SaveState(&base);
    if (status != noErr)
        return status;
    AURef<AUValue> state(base);
    AUDictionary* dictionary = AUValueAs<AUDictionary>(state.get());
    void* chunk = nullptr;
    // The engine points chunk at its own bytes; the size it returns is cut to VstInt32.
    const auto size = static_cast<VstInt32>(engineCall(effGetChunk, 0, 0, &chunk));
    // On failure the base's state is released by its holder and the caller gets null.
    if (dictionary == nullptr || size <= 0 || chunk == nullptr) {
        *outData = nullptr;
        return kAudioUnitErr_InvalidPropertyValue;
    }
    // The base's parameter entry is replaced by the engine's chunk under its own key.
    dictionary->remove(kvau::BaseParameterKey);
    AURef<AUData> data(AUData::Create(chunk, static_cast<size_t>(size)));
    dictionary->set(kvau::StateChunkKey, data.get());
    *outData = state.release();
    return noErr;
}

OSStatus KVAUSynth::RestoreState(AUValue* data) {
    VerifySynthOpened();
    const AUDictionary* given = AUValueAs<AUDictionary>(data);
    // Any step that finds the wrong type gives null, so a non-dictionary or a missing key ends in
    // the refusal below.
    const AUValue* stored = given ? given->get(kvau::StateChunkKey) : nullptr;
    const AUData* chunk = AUValueAs<AUData>(stored);
    // A chunk the engine could never take is refused before anything
    // changes; the user is told of a chunk of ours that is damaged, as the
    // engine tells of one it refuses (it cannot be kept for the next save).
    if (chunk == nullptr || chunk->size() > static_cast<size_t>(Synth::MaxStateBytes)) {
        // A state without the key is refused silently; only a key that is present but holds the
        // wrong thing, or too many bytes, is reported.
        if (stored != nullptr) {
            char text[128];
            if (chunk == nullptr)
                std::snprintf(text, sizeof text, "damaged chunk: the state's \"%s\" holds no bytes",
                              kvau::StateChunkKey);
            else
                std::snprintf(text, sizeof text, "damaged chunk: %zu bytes, more than a state holds", chunk->size());
            refuseHostState(nullptr, 0, chunk == nullptr ? Refusal_t::NoBytes : Refusal_t::TooLarge, text);
        }
        return kAudioUnitErr_InvalidPropertyValue;
    }

    // The base's part goes first: it checks everything before it changes
    // anything. What it held is kept, so a chunk the engine then refuses
    // leaves the whole unit as it was.
    AUValue* before = nullptr;
    // A snapshot of the base's current state, for the rollback below.
    if (const OSStatus saved = MusicDeviceBase::SaveState(&before); saved != noErr)
        return saved;
    AURef<AUValue> previous(before);
    // The element-name entry is dropped from both the snapshot and the copy, so neither the
    // restore nor the rollback carries bus names.
    AUValueAs<AUDictionary>(previous.get())->remove(kvau::ElementNameKey);
    // Works on a copy, so the host's dictionary is left as it was given.
    AURef<AUValue> copied(given->copy());
    AUValueAs<AUDictionary>(copied.get())->remove(kvau::ElementNameKey);
    if (const OSStatus restored = MusicDeviceBase::RestoreState(copied.get()); restored != noErr)
        return restored;
    // An empty chunk restores only the base's part and leaves the engine untouched.
    if (chunk->size() > 0) {
        // The engine reads the bytes in place; its restore does not write them.
        void* bytes = const_cast<uint8_t*>(chunk->bytes());
        // The engine's result of 0 or less is a refusal; the base goes back to its snapshot.
        if (engineCall(effSetChunk, 0, static_cast<VstIntPtr>(chunk->size()), bytes) <= 0) {
            MusicDeviceBase::RestoreState(previous.get());
            return kAudioUnitErr_InvalidPropertyValue;
        }
    }
    return noErr;
}

// ---------------------------------------------------------------------------
// Properties

OSStatus KVAUSynth::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                    UInt32& outSize, bool& outWritable) {
    // All the unit's own properties are read-only, except the MIDI output callback.
    outWritable = false;
    switch (id) {
    case kAudioUnitProperty_CocoaUI:
        outSize = sizeof(AudioUnitCocoaViewInfo);
        return noErr;
    case kAudioUnitProperty_ParameterStringFromValue:
        outSize = sizeof(AudioUnitParameterStringFromValue);
        return noErr;
    case kAudioUnitProperty_ParameterClumpName:
        outSize = sizeof(AudioUnitParameterNameInfo);
        return noErr;
    case kAudioUnitProperty_MIDIOutputCallbackInfo:
        outSize = sizeof(AUArray*);
        return noErr;
    case kAudioUnitProperty_MIDIOutputCallback:
        outSize = sizeof(AUMIDIOutputCallbackStruct);
        outWritable = true;
        return noErr;
    case kKVAUProperty_Plug:
        // The property is the unit's own address, as GetProperty copies it.
        outSize = sizeof(KVAUSynth*);
        return noErr;
    default:
        return MusicDeviceBase::GetPropertyInfo(id, scope, element, outSize, outWritable);
    }
}

OSStatus KVAUSynth::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data) {
    switch (id) {
    case kAudioUnitProperty_CocoaUI: {
        AUBundle bundle;
        if (!AUBundle::WithIdentifier(kvau::BundleIdentifier, bundle))
            return kAudioUnitErr_InvalidPropertyValue;
        AURef<AUURL> location(bundle.CopyBundleURL());
        if (!location)
            return kAudioUnitErr_InvalidPropertyValue;
        auto* info = static_cast<AudioUnitCocoaViewInfo*>(data);
        // The bundle location and the class name are new objects handed to the host in the info
        // struct.
        info->mCocoaAUViewBundleLocation = location.release();
        info->mCocoaAUViewClass[0] = AUText::Create(kvau::ViewFactoryClass);
        return noErr;
    }
    case kAudioUnitProperty_ParameterStringFromValue: {
        auto* request = static_cast<AudioUnitParameterStringFromValue*>(data);
        request->outString = nullptr;
        // With no parameters there is nothing to format: a null value is an invalid parameter, and
        // any value gets not-in-use.
        return request->inValue == nullptr ? kAudioUnitErr_InvalidParameter : kAudioUnitErr_PropertyNotInUse;
    }
    case kAudioUnitProperty_MIDIOutputCallbackInfo: {
        AURef<AUArray> names(AUArray::Create());
        AURef<AUText> name(AUText::Create(kvau::MidiOutputName));
        names->append(name.get());
        *static_cast<AUArray**>(data) = names.release();
        return noErr;
    }
    case kAudioUnitProperty_MIDIOutputCallback: {
        // Read under the writers' lock, so the pair is never mixed.
        const AUMIDIOutputCallbackStruct stored = midiOutputCallback.current();
        std::memcpy(data, &stored, sizeof stored);
        return noErr;
    }
    case kKVAUProperty_Plug: {
        KVAUSynth* self = this;
        // The caller's buffer receives the pointer value itself.
        std::memcpy(data, &self, sizeof self);
        return noErr;
    }
    default:
        return MusicDeviceBase::GetProperty(id, scope, element, data);
    }
}

OSStatus KVAUSynth::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                const void* data, UInt32 size) {
    VerifySynthOpened();
    if (id != kAudioUnitProperty_MIDIOutputCallback)
        return MusicDeviceBase::SetProperty(id, scope, element, data, size);
    if (scope != kAudioUnitScope_Global)
        return kAudioUnitErr_InvalidScope;
    // Only a buffer of exactly the struct's size is taken.
    if (size != sizeof(AUMIDIOutputCallbackStruct))
        return kAudioUnitErr_InvalidPropertyValue;
    AUMIDIOutputCallbackStruct given;
    std::memcpy(&given, data, sizeof given);
    // A change notice goes out only when the stored pair actually changed.
    if (midiOutputCallback.store(given))
        PropertyChanged(kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Global, 0);
    return noErr;
}

OSStatus KVAUSynth::RemovePropertyValue(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element) {
    if (id != kAudioUnitProperty_MIDIOutputCallback)
        return MusicDeviceBase::RemovePropertyValue(id, scope, element);
    if (scope != kAudioUnitScope_Global)
        return kAudioUnitErr_InvalidScope;
    // Only when a callback is set: storing the empty pair clears both the callback and its user
    // data, and posts the notice.
    if (midiOutputCallback.current().midiOutputCallback != nullptr && midiOutputCallback.store({}))
        PropertyChanged(kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Global, 0);
    return noErr;
}
