#pragma once
// The sine device opened in the test's own process, as a host opens it, and
// the buffers and time stamps a host renders it with.
#include "platform/au/AudioUnitCalls.h"
#include "platform/au/ComponentEntryPoint.h"
#include "platform/au/tests/SineDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace autest {

inline OSStatus sineEntry(ComponentParameters* params, void* storage) {
    return ComponentEntryPoint<SineDevice>::Dispatch(params, static_cast<SineDevice*>(storage));
}

inline AudioComponentDescription sineDescription() {
    return {kAudioUnitType_MusicDevice, fourCharCode("Sine"), fourCharCode("QDVt"), 0, 0};
}

// One open sine device; closed and freed when the holder goes.
class SineUnit {
public:
    SineUnit() { EXPECT_EQ(AudioComponentInstanceOpen(sineEntry, sineDescription(), &unit), noErr); }
    ~SineUnit() { AudioComponentInstanceFree(unit); }
    SineUnit(const SineUnit&) = delete;
    SineUnit& operator=(const SineUnit&) = delete;

    AudioUnit get() const { return unit; }
    SineDevice& device() const { return *static_cast<SineDevice*>(unit->storage); }

    template <class T>
    OSStatus set(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const T& value) {
        return AudioUnitSetProperty(unit, id, scope, element, &value, sizeof value);
    }
    template <class T>
    OSStatus get(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, T& value) {
        UInt32 size = sizeof value;
        return AudioUnitGetProperty(unit, id, scope, element, &value, &size);
    }

private:
    AudioUnit unit = nullptr;
};

// The buffers of one bus: planar channels and the list that points at them.
class BusBuffers {
public:
    BusBuffers(UInt32 channels, UInt32 frames)
        : samples(channels, std::vector<float>(frames, 0.0f)), bytes(AudioBufferListBytes(channels)) {}
    // The list at every buffer's whole size, as a host hands it to each render.
    AudioBufferList* list() {
        auto* l = reinterpret_cast<AudioBufferList*>(bytes.data());
        l->mNumberBuffers = static_cast<UInt32>(samples.size());
        for (size_t c = 0; c < samples.size(); ++c)
            l->mBuffers[c] = {1, static_cast<UInt32>(samples[c].size() * sizeof(float)), samples[c].data()};
        return l;
    }
    std::vector<std::vector<float>> samples;

private:
    std::vector<unsigned char> bytes;
};

inline AudioTimeStamp sampleStamp(double sampleTime) {
    AudioTimeStamp t{};
    t.mSampleTime = sampleTime;
    t.mFlags = kAudioTimeStampSampleTimeValid;
    return t;
}

// Renders every output bus at one stamp; the channels of all buses, bus
// after bus, appended to out (one vector per channel).
inline OSStatus renderAll(AudioUnit unit, const AudioTimeStamp& stamp, UInt32 frames,
                          std::vector<std::vector<float>>* out = nullptr) {
    UInt32 buses = 0;
    UInt32 size = sizeof buses;
    OSStatus status = AudioUnitGetProperty(unit, kAudioUnitProperty_ElementCount, kAudioUnitScope_Output, 0, &buses, &size);
    size_t channel = 0;
    for (UInt32 b = 0; status == noErr && b < buses; ++b) {
        AudioStreamBasicDescription f{};
        size = sizeof f;
        status = AudioUnitGetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, b, &f, &size);
        if (status != noErr)
            break;
        BusBuffers buffers(f.mChannelsPerFrame, frames);
        AudioUnitRenderActionFlags flags = 0;
        status = AudioUnitRender(unit, &flags, &stamp, b, frames, buffers.list());
        if (out == nullptr)
            continue;
        for (auto& samples : buffers.samples) {
            if (out->size() <= channel)
                out->emplace_back();
            (*out)[channel].insert((*out)[channel].end(), samples.begin(), samples.end());
            ++channel;
        }
    }
    return status;
}

// The frequency of a plain tone in [from, to) from the span between its
// first and last zero crossings (each placed between its two frames).
inline double toneFrequency(const std::vector<float>& ch, size_t from, size_t to, double rate) {
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t f = from + 1; f < to && f < ch.size(); ++f) {
        if ((ch[f - 1] < 0.0f) == (ch[f] < 0.0f))
            continue;
        const double at = double(f - 1) + ch[f - 1] / double(ch[f - 1] - ch[f]);
        if (first < 0)
            first = at;
        last = at;
        ++crossings;
    }
    return crossings < 2 ? 0.0 : (crossings - 1) / 2.0 / ((last - first) / rate);
}

} // namespace autest
