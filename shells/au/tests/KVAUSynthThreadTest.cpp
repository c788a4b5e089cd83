// The Audio Unit's threads as hosts use them: MIDI delivered on one thread
// and the MIDI output callback replaced on another while a third renders
// and sends MIDI out; two threads that both need the engine at once.
#include "shells/au/tests/AUQDVTestUnit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using auqdvtest::OpenUnit;

// Two callbacks, each with its own user data: a callback that meets the
// other one's user data was handed half of an old pair.
struct Receiver {
    std::atomic<int> calls{0};
};
Receiver first, second;
std::atomic<int> mismatched{0};

OSStatus toFirst(void* user, const AudioTimeStamp*, UInt32, const MIDIPacketList*) {
    if (user != &first)
        mismatched.fetch_add(1);
    first.calls.fetch_add(1);
    return noErr;
}
OSStatus toSecond(void* user, const AudioTimeStamp*, UInt32, const MIDIPacketList*) {
    if (user != &second)
        mismatched.fetch_add(1);
    second.calls.fetch_add(1);
    return noErr;
}

TEST(KVAUSynthThreads, MidiAndTheOutputCallbackChangeOnOtherThreadsWhileTheUnitRenders) {
    OpenUnit u;
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    // The renders go on until both other threads have done their share,
    // however the machine schedules them.
    constexpr int kRenders = 300;
    constexpr int kEnoughEvents = 4000, kEnoughSwaps = 100;
    constexpr UInt32 kFrames = 128;
    std::atomic<bool> rendering{true};
    std::atomic<int> rendered{0}, swaps{0};
    // Key pressures whose bytes count up (channel, key and pressure hold
    // the count's digits), a ringful at most between two renders, sent as
    // fast as they go: the sender writes into slots the moment they are
    // handed back, and into full rings, which drop the message.
    constexpr UInt32 kCounts = 16 * 128 * 128;
    constexpr int kRingful = 1023;
    std::thread midi([&] {
        int batch = 0, since = 0;
        for (UInt32 n = 0; rendering.load(); ++n) {
            if (++batch > kRingful) {
                while (rendering.load() && rendered.load() == since)
                    std::this_thread::yield();
                since = rendered.load();
                batch = 1;
            }
            const UInt32 count = n % kCounts;
            EXPECT_EQ(MusicDeviceMIDIEvent(u.get(), 0xA0 | (count >> 14), (count >> 7) & 0x7F, count & 0x7F,
                                           n % kFrames),
                      noErr);
        }
    });
    std::thread callbacks([&] {
        for (int n = 0; rendering.load(); ++n) {
            const AUMIDIOutputCallbackStruct pair = n % 2 ? AUMIDIOutputCallbackStruct{toFirst, &first}
                                                          : AUMIDIOutputCallbackStruct{toSecond, &second};
            u.set(kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Global, 0, pair);
            swaps.fetch_add(1);
            std::this_thread::yield();
        }
    });

    VstMidiEvent out{};
    out.type = kVstMidiType;
    out.midiData[0] = static_cast<char>(0xB1);
    alignas(VstEvents) unsigned char bytes[vstEventsSize(1)] = {};
    auto* list = reinterpret_cast<VstEvents*>(bytes);
    list->numEvents = 1;
    vstEventEntries(list)[0] = reinterpret_cast<VstEvent*>(&out);
    std::thread render([&] {
        for (int r = 0; r < kRenders || u.unit().eventCount.load() < kEnoughEvents || swaps.load() < kEnoughSwaps;
             ++r) {
            EXPECT_EQ(u.render(static_cast<double>(r) * kFrames, kFrames), noErr);
            u.unit().sendVstEventsToHost(list);
            rendered.fetch_add(1);
        }
        rendering.store(false);
    });
    render.join();
    midi.join();
    callbacks.join();

    EXPECT_EQ(mismatched.load(), 0);
    EXPECT_GT(first.calls.load() + second.calls.load(), 0);
    // What reached the engine came in the order it was sent, none twice.
    const auto& events = u.unit().events;
    EXPECT_GE(events.size(), static_cast<size_t>(kEnoughEvents));
    auto countOf = [](const std::array<uint8_t, 4>& e) {
        return (UInt32{e[0] & 0x0Fu} << 14) | (UInt32{e[1]} << 7) | e[2];
    };
    for (size_t i = 1; i < events.size(); ++i) {
        const UInt32 step = (countOf(events[i]) + kCounts - countOf(events[i - 1])) % kCounts;
        ASSERT_TRUE(step >= 1 && step < kCounts / 2) << "event " << i << " after " << countOf(events[i - 1]);
    }
}

// The pair alone, changed as fast as it goes while another thread reads it
// as fast as it goes: every read that succeeds gives a callback with its
// own user data, never one half of the old pair and one of the new. The
// writer goes on until the reader has read often enough, however the
// machine schedules the two.
TEST(KVAUSynthThreads, TheOutputPairIsNeverReadHalfWritten) {
    KVAUMidiOutput pair;
    constexpr int kStores = 300000, kEnoughReads = 100000;
    const AUMIDIOutputCallbackStruct one{toFirst, &first}, other{toSecond, &second};
    std::atomic<bool> writing{true};
    std::atomic<int> reads{0};
    int torn = 0;
    std::thread reader([&] {
        AUMIDIOutputCallbackStruct seen{};
        while (writing.load(std::memory_order_relaxed)) {
            if (!pair.tryLoad(seen))
                continue;
            reads.fetch_add(1, std::memory_order_relaxed);
            if (seen.midiOutputCallback != nullptr &&
                !(seen.midiOutputCallback == toFirst ? seen.userData == &first : seen.userData == &second))
                ++torn;
        }
    });
    for (int n = 0; n < kStores || reads.load(std::memory_order_relaxed) < kEnoughReads; ++n)
        pair.store(n % 2 ? one : other);
    writing.store(false);
    reader.join();
    EXPECT_EQ(torn, 0) << "of " << reads.load() << " reads";
}

TEST(KVAUSynthThreads, TwoThreadsThatNeedTheEngineAtOnceOpenItOnce) {
    for (int round = 0; round < 2; ++round) {
        OpenUnit u;
        std::atomic<int> ready{0};
        auto needEngine = [&](AudioUnitPropertyID id) {
            ready.fetch_add(1);
            while (ready.load() < 2)
                std::this_thread::yield();
            UInt32 size = 0;
            Boolean writable = 0;
            EXPECT_EQ(AudioUnitGetPropertyInfo(u.get(), id, kAudioUnitScope_Global, 0, &size, &writable), noErr);
        };
        std::thread a(needEngine, kAudioUnitProperty_ParameterList);
        std::thread b(needEngine, kAudioUnitProperty_ParameterList);
        a.join();
        b.join();
        EXPECT_EQ(u.unit().opens.load(), 1);
        EXPECT_TRUE(u.unit().isOpen());
    }
}

} // namespace
