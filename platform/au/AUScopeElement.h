#pragma once
// The elements of a unit, by scope. Every element holds parameters and a
// name; an input or output element (AUIOElement) also holds its stream
// format and, while the unit is initialised, a buffer list of one buffer
// per channel for the most frames a render may ask. The global scope has
// one element; its stream format is output element 0's.

#include "platform/au/AUTypes.h"
#include "platform/au/AUValues.h"

#include <map>
#include <memory>
#include <vector>

class AUBase;
class AUIOElement;

class AUElement {
public:
    explicit AUElement(AUBase& owner);
    virtual ~AUElement();
    AUElement(const AUElement&) = delete;
    AUElement& operator=(const AUElement&) = delete;

    AUBase& GetAudioUnit() const { return owner; }
    // The element as a bus; null for an element of another kind. (A render
    // asks for every bus, so this is a virtual call, not a dynamic cast.)
    virtual AUIOElement* AsIOElement() { return nullptr; }

    // Parameters, by id, in id order.
    bool HasParameter(AudioUnitParameterID id) const { return parameters.count(id) != 0; }
    // The value; throws kAudioUnitErr_InvalidParameter for an id the element
    // does not hold.
    AudioUnitParameterValue GetParameter(AudioUnitParameterID id) const;
    // Makes the parameter when it is new (allocates: not on the render thread).
    void SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value);
    // Changes a parameter the element holds; false for any other id. Never
    // allocates.
    bool ChangeParameter(AudioUnitParameterID id, AudioUnitParameterValue value);
    UInt32 GetNumberOfParameters() const { return static_cast<UInt32>(parameters.size()); }
    const std::map<AudioUnitParameterID, AudioUnitParameterValue>& Parameters() const { return parameters; }

    // The element's name: borrowed, null when it has none.
    AUText* GetName() const { return name.get(); }
    bool HasName() const { return static_cast<bool>(name); }
    // Holds the text (null: no name).
    void SetName(AUText* text);

private:
    AUBase& owner;
    std::map<AudioUnitParameterID, AudioUnitParameterValue> parameters;
    AURef<AUText> name;
};

class AUIOElement : public AUElement {
public:
    explicit AUIOElement(AUBase& owner);
    ~AUIOElement() override;
    AUIOElement* AsIOElement() override { return this; }

    const AudioStreamBasicDescription& GetStreamFormat() const { return format; }
    // Takes the format; an allocated buffer follows the new channel count.
    virtual OSStatus SetStreamFormat(const AudioStreamBasicDescription& newFormat);
    UInt32 NumberChannels() const { return format.mChannelsPerFrame; }

    // Buffers for maxFrames frames of every channel (the unit's Initialize
    // and maximum-frames changes call it). Allocates.
    void AllocateBuffer(UInt32 maxFrames);
    void DeallocateBuffer();
    bool BufferIsAllocated() const { return static_cast<bool>(bufferList); }
    UInt32 BufferFrames() const { return allocatedFrames; }

    // The buffer list for a render of frames frames: every buffer at its own
    // memory with frames x 4 bytes. Throws kAudioUnitErr_InvalidPropertyValue
    // when the element has no buffer or frames exceeds it.
    AudioBufferList& PrepareBuffer(UInt32 frames);
    // The list as the last PrepareBuffer left it.
    AudioBufferList& GetBufferList() const;
    // Channel c's samples (frames of the last PrepareBuffer).
    float* GetChannelData(UInt32 channel) const;

private:
    AudioStreamBasicDescription format;
    std::vector<float> samples;                // channel after channel, allocatedFrames each
    std::unique_ptr<unsigned char[]> listBytes;
    AudioBufferList* bufferList = nullptr;     // in listBytes
    UInt32 allocatedFrames = 0;
};

using AUInputElement = AUIOElement;
using AUOutputElement = AUIOElement;

class AUScope {
public:
    AUScope(AUBase& owner, AudioUnitScope scope);
    ~AUScope();
    AUScope(const AUScope&) = delete;
    AUScope& operator=(const AUScope&) = delete;

    AudioUnitScope GetScope() const { return scope; }
    UInt32 GetNumberOfElements() const { return static_cast<UInt32>(elements.size()); }
    // Makes or drops elements at the end (new ones through the unit's
    // CreateElement).
    void SetNumberOfElements(UInt32 count);
    // Null when there is no such element.
    AUElement* GetElement(AudioUnitElement element) const;
    AUIOElement* GetIOElement(AudioUnitElement element) const;
    // Throws kAudioUnitErr_InvalidElement when there is no such element.
    AUElement& SafeGetElement(AudioUnitElement element) const;

private:
    AUBase& owner;
    AudioUnitScope scope;
    std::vector<std::unique_ptr<AUElement>> elements;
};
