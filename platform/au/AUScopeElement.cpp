// Elements and scopes of a unit: parameters, names, stream formats, buffers.
#include "platform/au/AUScopeElement.h"

#include "platform/au/AUBase.h"

#include <cstring>

AUElement::AUElement(AUBase& unit) : owner(unit) {}

AUElement::~AUElement() = default;

AudioUnitParameterValue AUElement::GetParameter(AudioUnitParameterID id) const {
    // find, unlike the operator[] that SetParameter uses, never inserts, so reading an unknown id
    // leaves the map unchanged.
    const auto at = parameters.find(id);
    if (at == parameters.end())
        throw OSStatus(kAudioUnitErr_InvalidParameter);
    return at->second;
}

// operator[] creates the entry when the id is new and overwrites it otherwise.
void AUElement::SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value) { parameters[id] = value; }

bool AUElement::ChangeParameter(AudioUnitParameterID id, AudioUnitParameterValue value) {
    const auto at = parameters.find(id);
    if (at == parameters.end())
        return false;
    at->second = value;
    return true;
}

// A null text leaves the element nameless, and HasName then answers false.
void AUElement::SetName(AUText* text) { name = AURef<AUText>::retained(text); }

AUIOElement::AUIOElement(AUBase& unit)
    : AUElement(unit), format(CanonicalStreamFormat(AUBase::kDefaultSampleRate, AUBase::kDefaultChannels)) {}

AUIOElement::~AUIOElement() = default;

OSStatus AUIOElement::SetStreamFormat(const AudioStreamBasicDescription& newFormat) {
    // The buffer's size depends only on the channel count, so this compares against the old format
    // before it is overwritten; a rate-only change keeps the buffer, while 2 to 1 channels at 512
    // frames reallocates for 512 frames.
    const bool reallocate = BufferIsAllocated() && newFormat.mChannelsPerFrame != format.mChannelsPerFrame;
    format = newFormat;
    if (reallocate)
        AllocateBuffer(allocatedFrames);
    return noErr;
}

void AUIOElement::AllocateBuffer(UInt32 maxFrames) {
    const UInt32 channels = format.mChannelsPerFrame;
    // All channels share one zero-filled block, so 2 channels of 512 frames give 1024 floats, with
    // channel 1 starting at index 512.
    std::vector<float> newSamples(static_cast<size_t>(channels) * maxFrames, 0.0f);
    // AudioBufferListBytes reserves room for at least one buffer even when there are 0 channels.
    std::unique_ptr<unsigned char[]> newList(new unsigned char[AudioBufferListBytes(channels)]());
    // Both new blocks are made before either swap, so a failed allocation leaves the old buffers
    // in place.
    samples.swap(newSamples);
    listBytes.swap(newList);
    bufferList = reinterpret_cast<AudioBufferList*>(listBytes.get());
    bufferList->mNumberBuffers = channels;
    allocatedFrames = maxFrames;
    // Filling the list for full capacity makes GetBufferList usable right after allocation.
    PrepareBuffer(maxFrames);
}

void AUIOElement::DeallocateBuffer() {
    bufferList = nullptr;
    listBytes.reset();
    // Swapping with an empty vector releases the capacity, which clear would keep.
    std::vector<float>().swap(samples);
    allocatedFrames = 0;
}

AudioBufferList& AUIOElement::PrepareBuffer(UInt32 frames) {
    if (bufferList == nullptr || frames > allocatedFrames)
        throw OSStatus(kAudioUnitErr_InvalidPropertyValue);
    for (UInt32 c = 0; c < bufferList->mNumberBuffers; ++c) {
        AudioBuffer& b = bufferList->mBuffers[c];
        b.mNumberChannels = 1;
        // Only the byte size follows frames, while the stride stays allocatedFrames; with 512
        // allocated and a 256-frame render, channel 1 still starts at index 512, sized 1024 bytes.
        b.mDataByteSize = frames * static_cast<UInt32>(sizeof(float));
        b.mData = samples.data() + static_cast<size_t>(c) * allocatedFrames;
    }
    return *bufferList;
}

AudioBufferList& AUIOElement::GetBufferList() const {
    if (bufferList == nullptr)
        throw OSStatus(kAudioUnitErr_InvalidPropertyValue);
    return *bufferList;
}

float* AUIOElement::GetChannelData(UInt32 channel) const {
    // A missing buffer or an out-of-range channel answers null instead of throwing.
    if (bufferList == nullptr || channel >= bufferList->mNumberBuffers)
        return nullptr;
    return static_cast<float*>(bufferList->mBuffers[channel].mData);
}

AUScope::AUScope(AUBase& unit, AudioUnitScope s) : owner(unit), scope(s) {}

AUScope::~AUScope() = default;

void AUScope::SetNumberOfElements(UInt32 count) {
    elements.reserve(count);
    while (elements.size() < count)
        elements.emplace_back(owner.CreateElement(scope, static_cast<AudioUnitElement>(elements.size())));
    // Growing passes each new element its future index; shrinking, for example from 3 to 1,
    // destroys elements 1 and 2 here.
    elements.resize(count);
}

AUElement* AUScope::GetElement(AudioUnitElement element) const {
    return element < elements.size() ? elements[element].get() : nullptr;
}

AUIOElement* AUScope::GetIOElement(AudioUnitElement element) const {
    AUElement* e = GetElement(element);
    return e != nullptr ? e->AsIOElement() : nullptr;
}

AUElement& AUScope::SafeGetElement(AudioUnitElement element) const {
    AUElement* e = GetElement(element);
    if (e == nullptr)
        throw OSStatus(kAudioUnitErr_InvalidElement);
    return *e;
}
