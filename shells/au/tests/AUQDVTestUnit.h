#pragma once
// The drum machine's unit opened in the test's own process as a host opens
// it, through the entry's dispatcher, as a probe that records what reaches
// the engine: the MIDI events of each hand-over, the frames of each block,
// the opens and the chunk restores. Hosts' callbacks for musical time with
// answers a test sets.
#include "platform/au/AudioUnitCalls.h"
#include "platform/au/ComponentEntryPoint.h"
#include "platform/au/tests/AUTestUnit.h"
#include "shells/au/AUQDV.h"
#include "shells/au/tests/AUQDVTestHost.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <vector>

namespace auqdvtest {

class ProbeUnit : public AUQDV {
public:
    explicit ProbeUnit(ComponentInstance instance) : AUQDV(instance) {
        events.reserve(4096);
        blocks.reserve(4096);
    }

    VstInt32 processEvents(VstEvents* list) override {
        if (recording) {
            for (VstInt32 i = 0; i < list->numEvents; ++i) {
                const auto* m = reinterpret_cast<const VstMidiEvent*>(vstEventEntries(list)[i]);
                events.push_back({static_cast<uint8_t>(m->midiData[0]), static_cast<uint8_t>(m->midiData[1]),
                                  static_cast<uint8_t>(m->midiData[2]), static_cast<uint8_t>(m->deltaFrames)});
            }
            ++handOvers;
            eventCount.fetch_add(list->numEvents);
        }
        return AUQDV::processEvents(list);
    }
    void process(float** inputs, float** outputs, VstInt32 frames) override {
        if (recording)
            blocks.push_back(frames);
        for (int c = 0; c < kvau::EngineChannels; ++c)
            missingChannels += outputs[c] == nullptr ? 1 : 0;
        AUQDV::process(inputs, outputs, frames);
    }
    void open() override {
        opens.fetch_add(1);
        AUQDV::open();
    }
    VstInt32 setChunk(void* data, VstInt32 size, bool isPreset) override {
        ++chunkRestores;
        return AUQDV::setChunk(data, size, isPreset);
    }

    bool recording = true;
    // Status, data 1, data 2 and the offset's low byte of each event.
    std::vector<std::array<uint8_t, 4>> events;
    int handOvers = 0;
    // The events handed over so far, for other threads.
    std::atomic<int> eventCount{0};
    std::vector<VstInt32> blocks;
    // Channels of the engine handed no memory to render into, over all blocks.
    int missingChannels = 0;
    std::atomic<int> opens{0};
    int chunkRestores = 0;
};

inline OSStatus probeEntry(ComponentParameters* params, void* storage) {
    return ComponentEntryPoint<ProbeUnit>::Dispatch(params, static_cast<ProbeUnit*>(storage));
}

inline AudioComponentDescription unitDescription() {
    return {kAudioUnitType_MusicDevice, fourCharCode("QdV5"), fourCharCode("Klvr"), 0, 0};
}

// The answers of the host's time callbacks, and how often each was asked.
struct HostTime {
    OSStatus status = noErr;
    double beat = 0.0, tempo = 120.0;
    uint32_t toNextBeat = 0;
    float numerator = 4.0f;
    uint32_t denominator = 4;
    double downBeat = 0.0;
    bool playing = true, changed = false, cycling = false;
    double sample = 0.0, cycleStart = 0.0, cycleEnd = 0.0;
    int asked[3] = {0, 0, 0};  // beat and tempo, musical time, transport

    static OSStatus beatAndTempo(void* user, Float64* beat, Float64* tempo) {
        auto* t = static_cast<HostTime*>(user);
        ++t->asked[0];
        if (beat)
            *beat = t->beat;
        if (tempo)
            *tempo = t->tempo;
        return t->status;
    }
    static OSStatus musicalTime(void* user, UInt32* next, Float32* numerator, UInt32* denominator,
                                Float64* downBeat) {
        auto* t = static_cast<HostTime*>(user);
        ++t->asked[1];
        if (next)
            *next = t->toNextBeat;
        if (numerator)
            *numerator = t->numerator;
        if (denominator)
            *denominator = t->denominator;
        if (downBeat)
            *downBeat = t->downBeat;
        return t->status;
    }
    static OSStatus transport(void* user, Boolean* playing, Boolean* changed, Float64* sample, Boolean* cycling,
                              Float64* cycleStart, Float64* cycleEnd) {
        auto* t = static_cast<HostTime*>(user);
        ++t->asked[2];
        if (playing)
            *playing = t->playing;
        if (changed)
            *changed = t->changed;
        if (sample)
            *sample = t->sample;
        if (cycling)
            *cycling = t->cycling;
        if (cycleStart)
            *cycleStart = t->cycleStart;
        if (cycleEnd)
            *cycleEnd = t->cycleEnd;
        return t->status;
    }
};

// One unit open in process under the given host identity (none: a host
// that tells neither); closed and freed when the holder goes.
class OpenUnit {
public:
    explicit OpenUnit(const char* identifier = nullptr, const char* version = nullptr) {
        setHostIdentity(identifier, version);
        EXPECT_EQ(AudioComponentInstanceOpen(probeEntry, unitDescription(), &instance), noErr);
    }
    ~OpenUnit() {
        AudioComponentInstanceFree(instance);
        setHostIdentity(nullptr, nullptr);
    }
    OpenUnit(const OpenUnit&) = delete;
    OpenUnit& operator=(const OpenUnit&) = delete;

    AudioUnit get() const { return instance; }
    ProbeUnit& unit() const { return *static_cast<ProbeUnit*>(instance->storage); }

    template <class T>
    OSStatus set(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const T& value) {
        return AudioUnitSetProperty(instance, id, scope, element, &value, sizeof value);
    }
    template <class T>
    OSStatus get(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, T& value) {
        UInt32 size = sizeof value;
        return AudioUnitGetProperty(instance, id, scope, element, &value, &size);
    }
    // Gives the unit the host's time callbacks (those asked for), answering
    // from time.
    OSStatus giveTime(HostTime& time, bool beat = true, bool musical = true, bool transport = true) {
        HostCallbackInfo info{&time, beat ? HostTime::beatAndTempo : nullptr,
                              musical ? HostTime::musicalTime : nullptr, transport ? HostTime::transport : nullptr};
        return set(kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, info);
    }
    OSStatus render(double sampleTime, UInt32 frames, std::vector<std::vector<float>>* out = nullptr) {
        return autest::renderAll(instance, autest::sampleStamp(sampleTime), frames, out);
    }

private:
    AudioUnit instance = nullptr;
};

} // namespace auqdvtest
