// Nothing on the audio path allocates: the engine is driven directly with a
// host callback that allocates nothing itself, and every operator new made
// on this thread while a render or event call runs is counted.

#include "Source/Synth/tests/plugin/ToneEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

thread_local bool counting = false;
std::atomic<int> allocations{0};

VstTimeInfo timeInfo{};

VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    switch (opcode) {
    case audioMasterVersion:
        return 2400;
    case audioMasterGetTime:
        return reinterpret_cast<VstIntPtr>(&timeInfo);
    default:
        return 0;
    }
}

} // namespace

void* operator new(std::size_t size) {
    if (counting)
        allocations.fetch_add(1);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (counting)
        allocations.fetch_add(1);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(AudioPathAllocation, RenderingAndEventsAllocateNothing) {
    timeInfo.tempo = 133.0;
    timeInfo.sampleRate = 44100.0;
    timeInfo.timeSigNumerator = 4;
    timeInfo.timeSigDenominator = 4;
    timeInfo.flags = kVstTempoValid | kVstTimeSigValid | kVstTransportPlaying | kVstPpqPosValid;

    ToneEngine engine(&quietHost);
    engine.open();
    engine.setSampleRate(44100.0f);
    engine.setBlockSize(512);
    engine.resume();

    std::vector<std::vector<float>> out(4, std::vector<float>(512));
    float* outs[4] = {out[0].data(), out[1].data(), out[2].data(), out[3].data()};

    VstMidiEvent ev[2]{};
    struct {
        VstInt32 numEvents;
        VstIntPtr reserved;
        VstEvent* events[2];
    } list{2, 0, {reinterpret_cast<VstEvent*>(&ev[0]), reinterpret_cast<VstEvent*>(&ev[1])}};
    for (VstMidiEvent& e : ev) {
        e.type = kVstMidiType;
        e.byteSize = sizeof e;
    }

    allocations = 0;
    for (int block = 0; block < 200; ++block) {
        ev[0].deltaFrames = block % 512;
        ev[0].midiData[0] = static_cast<char>(0x90 | (block % 16));
        ev[0].midiData[1] = static_cast<char>(40 + block % 40);
        ev[0].midiData[2] = 100;
        ev[1].deltaFrames = 600;  // beyond the block: clamped
        ev[1].midiData[0] = static_cast<char>(0x80 | ((block + 3) % 16));
        ev[1].midiData[1] = static_cast<char>(40 + (block + 3) % 40);
        ev[1].midiData[2] = 0;
        if (block % 50 == 25)
            timeInfo.tempo += 1.0;  // a tempo change on the way
        if (block == 100)
            timeInfo.flags &= ~kVstTransportPlaying;
        counting = true;
        engine.processEvents(reinterpret_cast<VstEvents*>(&list));
        engine.processReplacing(nullptr, outs, block % 3 == 0 ? 512 : 300);
        counting = false;
    }
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_GT(engine.getSampleCounter(), 0u);
    float peak = 0.0f;
    for (float s : out[0])
        peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.0f) << "the engine did render";
    engine.close();
}

} // namespace
