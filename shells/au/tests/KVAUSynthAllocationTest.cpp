// What the Audio Unit allocates: nothing while it takes MIDI and renders,
// catch-ups of skipped host time included (every operator new and, outside
// the sanitizer builds, every malloc of the process is counted); and an
// Initialize that cannot make its tables fails and leaves the unit
// uninitialised.
#include "Source/Synth/tests/MallocCounter.h"
#include "shells/au/tests/AUQDVTestUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using auqdvtest::HostTime;
using auqdvtest::OpenUnit;

// The buffers of every bus, made before the renders.
struct AllBuses {
    explicit AllBuses(AudioUnit unit, UInt32 frames) {
        UInt32 count = 0;
        UInt32 size = sizeof count;
        EXPECT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_ElementCount, kAudioUnitScope_Output, 0, &count, &size),
                  noErr);
        for (UInt32 b = 0; b < count; ++b) {
            AudioStreamBasicDescription f{};
            size = sizeof f;
            EXPECT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, b, &f, &size),
                      noErr);
            buses.emplace_back(f.mChannelsPerFrame, frames);
        }
    }
    OSStatus render(AudioUnit unit, double sampleTime, UInt32 frames) {
        const AudioTimeStamp stamp = autest::sampleStamp(sampleTime);
        for (UInt32 b = 0; b < buses.size(); ++b) {
            AudioUnitRenderActionFlags flags = 0;
            if (const OSStatus s = AudioUnitRender(unit, &flags, &stamp, b, frames, buses[b].list()); s != noErr)
                return s;
        }
        return noErr;
    }
    float peak() const {
        float p = 0.0f;
        for (const auto& bus : buses)
            for (const auto& channel : bus.samples)
                for (float s : channel)
                    p = std::max(p, std::fabs(s));
        return p;
    }
    std::vector<autest::BusBuffers> buses;
};

TEST(KVAUSynthAllocation, MidiRendersAndCatchUpsAllocateNothing) {
    // The factory kit beside the unit: its pads sound.
    ::setenv("QDV_RESOURCES", QDV_AU_RESOURCES, 1);
    OpenUnit u("com.apple.garageband", "5.1");
    u.unit().recording = false;
    HostTime time;
    ASSERT_EQ(u.giveTime(time), noErr);
    constexpr UInt32 kFrames = 256;
    ASSERT_EQ(u.set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, kFrames), noErr);
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    ASSERT_FALSE(u.unit().quirks().hostTransportSamplePos) << "a host whose skipped time the unit renders";
    AllBuses buses(u.get(), kFrames);

    double at = 0.0;
    long allocations = 0;
    float peak = 0.0f;
    for (int block = 0; block < 200; ++block) {
        // Every fifth render skips time: less than a block, several blocks.
        if (block % 5 == 4)
            at += block % 10 == 4 ? 100.0 : 3 * kFrames + 17;
        alloccount::Watch watch;
        MusicDeviceMIDIEvent(u.get(), 0x90 | (block % 16), 36 + block % 16, 100, block % kFrames);
        MusicDeviceMIDIEvent(u.get(), 0x80 | ((block + 7) % 16), 36 + (block + 7) % 16, 0, (block * 3) % kFrames);
        const OSStatus status = buses.render(u.get(), at, kFrames);
        allocations += watch.stop();
        ASSERT_EQ(status, noErr);
        peak = std::max(peak, buses.peak());
        at += kFrames;
    }
    ::unsetenv("QDV_RESOURCES");
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(peak, 0.01f) << "the kit's pads sounded";
    EXPECT_GT(u.unit().getSampleCounter(), 200u * kFrames) << "the catch-ups rendered too";
}

TEST(KVAUSynthAllocation, AnInitializeThatCannotMakeItsTablesFails) {
    OpenUnit u;
    UInt32 buses = 0;
    ASSERT_EQ(u.get(kAudioUnitProperty_ElementCount, kAudioUnitScope_Output, 0, buses), noErr);
    alloccount::failNothrow.store(true);
    const OSStatus status = AudioUnitInitialize(u.get());
    alloccount::failNothrow.store(false);
    EXPECT_EQ(status, kAudioUnitErr_FailedInitialization);
    EXPECT_FALSE(u.unit().IsInitialized());
    EXPECT_EQ(u.unit().catchUpPieceFrames(), 0u);
    EXPECT_EQ(AudioUnitInitialize(u.get()), noErr) << "memory again: it initialises";
}

// An Initialize that runs out of memory at any one of its allocations:
// the entry answers it, and the unit is left to the host's other threads
// (its engine's instance lock free) and initialises once memory is there.
TEST(KVAUSynthAllocation, AnInitializeThatRunsOutOfMemoryAnywhereLeavesTheUnitToTheOtherThreads) {
    OpenUnit u;
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    ASSERT_EQ(AudioUnitUninitialize(u.get()), noErr);
    long allocations = 0;
    {
        alloccount::Watch watch;
        ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
        watch.stop();
        allocations = watch.mayThrow();
    }
    ASSERT_EQ(AudioUnitUninitialize(u.get()), noErr);
    ASSERT_GT(allocations, 0);
    int refused = 0;
    for (long n = 1; n <= allocations; ++n) {
        OSStatus status = noErr;
        {
            alloccount::FailIn fail(n);
            status = AudioUnitInitialize(u.get());
        }
        refused += status == noErr ? 0 : 1;
        bool free = false;
        std::thread other([&] {
            const Synth::InstanceHeld_c held(&u.unit(), Synth::InstanceHeld_c::Try);
            free = held.held();
        });
        other.join();
        EXPECT_TRUE(free) << "allocation " << n << " of " << allocations << " failed";
        EXPECT_EQ(AudioUnitUninitialize(u.get()), noErr);
    }
    EXPECT_GT(refused, 0);
    EXPECT_EQ(AudioUnitInitialize(u.get()), noErr) << "memory again: it initialises";
}

} // namespace
