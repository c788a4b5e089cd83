// The Audio Unit's threads as hosts use them: MIDI delivered on one thread
// and the MIDI output callback replaced on another while a third renders
// and sends MIDI out; two threads that both need the engine at once; the
// host's calling thread resetting the unit and changing its most frames,
// its rate and its callbacks while another thread renders, or setting the
// rate and most frames it has already, which keeps every render.
#include "shells/au/tests/AUQDVTestUnit.h"
#include "tests/support/SoundCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace {

using auqdvtest::HostTime;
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

// ---- Changes of the set-up while another thread renders ----------------------

// The factory kit's first pad struck at full velocity and rendered for four
// blocks at the unit's 44.1 kHz: its peak over every channel, and whether
// every sample was a number.
struct Strike {
    float peak = 0.0f;
    bool finite = true;
};

Strike strikeFirstPad(OpenUnit& u, double& sampleTime) {
    constexpr UInt32 Block = 256, Blocks = 4;
    Strike s;
    EXPECT_EQ(AudioUnitReset(u.get(), kAudioUnitScope_Global, 0), noErr);
    EXPECT_EQ(MusicDeviceMIDIEvent(u.get(), 0x90, 35, 127, 0), noErr);
    for (UInt32 b = 0; b < Blocks; ++b) {
        std::vector<std::vector<float>> channels;
        EXPECT_EQ(u.render(sampleTime, Block, &channels), noErr);
        sampleTime += Block;
        for (const auto& c : channels) {
            s.peak = std::max(s.peak, qdvtest::peakOf(c, 0, static_cast<int64_t>(c.size())));
            s.finite = s.finite && std::all_of(c.begin(), c.end(), [](float v) { return std::isfinite(v); });
        }
    }
    return s;
}

// A listener told of a change renders the unit from another thread while
// the change is still under way, as a render thread meets it.
struct RenderDuringChange {
    AudioUnit unit = nullptr;
    std::vector<OSStatus> answers;

    static void heard(void* user, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement) {
        auto* self = static_cast<RenderDuringChange*>(user);
        OSStatus answer = noErr;
        std::thread render([&] { answer = autest::renderAll(self->unit, autest::sampleStamp(1e6), 256); });
        render.join();
        self->answers.push_back(answer);
    }
};

// A render cycle that meets a change of the buffers, the rate or the most
// frames under way is refused at once, and renders go on as before once
// the change is done.
TEST(KVAUSynthThreads, ARenderThatMeetsAChangeOfTheSetUpIsRefusedAtOnce) {
    OpenUnit u;
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    RenderDuringChange during{u.get(), {}};
    for (AudioUnitPropertyID id : {kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitProperty_StreamFormat})
        ASSERT_EQ(AudioUnitAddPropertyListener(u.get(), id, RenderDuringChange::heard, &during), noErr);

    const struct {
        const char* what;
        std::function<OSStatus()> change;
    } changes[] = {
        {"the most frames", [&] { return u.set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, UInt32{512}); }},
        {"the unit's rate", [&] { return u.set(kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, Float64{48000.0}); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        during.answers.clear();
        EXPECT_EQ(c.change(), noErr);
        ASSERT_FALSE(during.answers.empty());
        for (OSStatus answer : during.answers)
            EXPECT_EQ(answer, kAudioUnitErr_CannotDoInCurrentContext);
        EXPECT_EQ(u.render(2e6, 256), noErr) << "a render after the change";
    }
}

// Resets, changes of the most frames, the rate and the host's callbacks on
// the calling thread while another thread renders and strikes a pad: each
// render either renders or is refused, and afterwards the pad sounds as
// loud as before, every sample a number. (The sanitizer builds catch the
// overlap of a render with a change itself.)
TEST(KVAUSynthThreads, ResetsAndChangesOfTheSetUpWhileAnotherThreadRenders) {
    OpenUnit u;
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    ASSERT_EQ(u.unit().importKit(Tool::Disk::Path_c(QDV_AU_FACTORY_KIT)), 1);
    double sampleTime = 0.0;
    const Strike before = strikeFirstPad(u, sampleTime);
    ASSERT_GT(before.peak, 0.1f) << "the factory kit's first pad sounds";

    constexpr UInt32 Block = 256;
    constexpr int kChanges = 60, kEnoughRenders = 200;
    std::atomic<bool> changing{true};
    std::atomic<int> rendered{0}, wrong{0};
    // The render thread pulls every bus with buffers of its own, as a host
    // that asked for the buses' formats before it started rendering.
    std::thread render([&] {
        std::vector<autest::BusBuffers> buses;
        for (UInt32 b = 0; b < kvau::OutputElements; ++b)
            buses.emplace_back(b < kvau::StereoOutputs ? 2 : 1, Block);
        double t = sampleTime;
        while (changing.load() || rendered.load() < kEnoughRenders) {
            MusicDeviceMIDIEvent(u.get(), 0x90, 35, 127, 0);
            const AudioTimeStamp stamp = autest::sampleStamp(t);
            t += Block;
            for (UInt32 b = 0; b < kvau::OutputElements; ++b) {
                AudioUnitRenderActionFlags flags = 0;
                const OSStatus answer = AudioUnitRender(u.get(), &flags, &stamp, b, Block, buses[b].list());
                if (answer == noErr && b == 0)
                    rendered.fetch_add(1);
                else if (answer != noErr && answer != kAudioUnitErr_CannotDoInCurrentContext)
                    wrong.fetch_add(1);
            }
        }
    });
    HostTime time;
    for (int n = 0; n < kChanges; ++n) {
        EXPECT_EQ(AudioUnitReset(u.get(), kAudioUnitScope_Global, 0), noErr);
        EXPECT_EQ(u.set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, UInt32(n % 2 ? 1024 : 512)),
                  noErr);
        EXPECT_EQ(u.set(kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, n % 2 ? 44100.0 : 48000.0), noErr);
        EXPECT_EQ(u.giveTime(time, n % 2 == 0), noErr);
    }
    changing.store(false);
    render.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GE(rendered.load(), kEnoughRenders);

    const Strike after = strikeFirstPad(u, sampleTime);
    EXPECT_TRUE(after.finite);
    EXPECT_GT(after.peak, before.peak * 0.89f) << "within a decibel of the strike before";
    EXPECT_LT(after.peak, before.peak * 1.12f);
}

// A render cycle and a set of the host's thread met in the host's beat
// callback, which the render asks while it renders: the callback waits
// there until the set has returned.
struct SetDuringRender {
    std::atomic<bool> armed{false};
    std::atomic<bool> rendering{false};
    std::atomic<bool> setReturned{false};
    std::atomic<bool> returnedDuringRender{false};

    // Far longer than a set takes on a busy machine: only a set that waits
    // for the render runs out.
    static constexpr auto Bound = std::chrono::seconds(5);

    static OSStatus beatAndTempo(void* user, Float64* beat, Float64* tempo) {
        auto* self = static_cast<SetDuringRender*>(user);
        if (self->armed.exchange(false)) {
            self->rendering.store(true);
            const auto deadline = std::chrono::steady_clock::now() + Bound;
            while (!self->setReturned.load() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            self->returnedDuringRender.store(self->setReturned.load());
        }
        *beat = 0.0;
        *tempo = 120.0;
        return noErr;
    }
};

// The rate and the most frames the unit has already, set again on the
// host's thread while a render cycle is under way on another, change
// nothing and return without waiting for it; and the render, refused
// nothing, sounds.
TEST(KVAUSynthThreads, TheSameRateOrMostFramesAgainReturnsWithoutWaitingForARender) {
    constexpr UInt32 Block = 512;
    OpenUnit u;
    ASSERT_EQ(u.set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, UInt32{Block}), noErr);
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    ASSERT_EQ(u.unit().importKit(Tool::Disk::Path_c(QDV_AU_FACTORY_KIT)), 1);
    Float64 rate = 0.0;
    ASSERT_EQ(u.get(kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, rate), noErr);
    SetDuringRender meeting;
    const HostCallbackInfo callbacks{&meeting, SetDuringRender::beatAndTempo, nullptr, nullptr};
    ASSERT_EQ(u.set(kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, callbacks), noErr);

    const struct {
        const char* what;
        std::function<OSStatus()> set;
    } sets[] = {
        {"the unit's rate", [&] { return u.set(kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, rate); }},
        {"the most frames", [&] { return u.set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, UInt32{Block}); }},
    };
    double sampleTime = 0.0;
    for (const auto& s : sets) {
        SCOPED_TRACE(s.what);
        meeting.rendering.store(false);
        meeting.setReturned.store(false);
        meeting.returnedDuringRender.store(false);
        meeting.armed.store(true);
        ASSERT_EQ(MusicDeviceMIDIEvent(u.get(), 0x90, 35, 127, 0), noErr);
        std::vector<std::vector<float>> channels;
        OSStatus answer = noErr;
        std::thread render([&] { answer = u.render(sampleTime, Block, &channels); });
        while (!meeting.rendering.load())
            std::this_thread::yield();
        EXPECT_EQ(s.set(), noErr);
        meeting.setReturned.store(true);
        render.join();
        sampleTime += Block;
        EXPECT_TRUE(meeting.returnedDuringRender.load()) << "the set waited for the render";
        ASSERT_EQ(answer, noErr);
        float peak = 0.0f;
        for (const auto& c : channels)
            peak = std::max(peak, qdvtest::peakOf(c, 0, static_cast<int64_t>(c.size())));
        EXPECT_GT(peak, 0.1f) << "the factory kit's first pad sounds";
    }
}

// ---- States restored while another thread renders -----------------------------

AURef<AUValue> savedState(OpenUnit& u) {
    AUValue* state = nullptr;
    EXPECT_EQ(u.get(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state), noErr);
    return AURef<AUValue>(state);
}

// The host restores states (the factory kit, a fresh unit's) on its thread
// while another thread renders and strikes the first pad in every block:
// every restore is taken, every render renders or is refused, every sample
// is a number, and afterwards the kit sounds as before. (The sanitizer
// builds catch a restore's follow-up overlapping a render.)
TEST(KVAUSynthThreads, StatesRestoredWhileAnotherThreadRendersAndStrikes) {
    OpenUnit u;
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    AURef<AUValue> fresh = savedState(u);
    ASSERT_EQ(u.unit().importKit(Tool::Disk::Path_c(QDV_AU_FACTORY_KIT)), 1);
    AURef<AUValue> kit = savedState(u);
    ASSERT_TRUE(fresh && kit);
    double sampleTime = 0.0;
    const Strike before = strikeFirstPad(u, sampleTime);
    ASSERT_GT(before.peak, 0.1f) << "the factory kit's first pad sounds";

    constexpr UInt32 Block = 64;
    constexpr int kRestores = 8, kEnoughRenders = 100;
    std::atomic<bool> restoring{true};
    std::atomic<int> rendered{0}, wrong{0};
    std::atomic<bool> finite{true};
    std::thread render([&] {
        std::vector<std::vector<float>> channels;
        double t = sampleTime;
        while (restoring.load() || rendered.load() < kEnoughRenders) {
            MusicDeviceMIDIEvent(u.get(), 0x90, 35, 127, static_cast<UInt32>(rendered.load()) % Block);
            const OSStatus answer = u.render(t, Block, &channels);
            t += Block;
            if (answer == noErr) {
                rendered.fetch_add(1);
                for (const auto& c : channels)
                    if (!std::all_of(c.begin(), c.end(), [](float v) { return std::isfinite(v); }))
                        finite.store(false);
            } else if (answer != kAudioUnitErr_CannotDoInCurrentContext) {
                wrong.fetch_add(1);
            }
        }
    });
    int refused = 0;
    for (int n = 0; n < kRestores; ++n) {
        AUValue* state = n % 2 == 0 ? fresh.get() : kit.get();
        refused += u.set(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state) == noErr ? 0 : 1;
    }
    restoring.store(false);
    render.join();
    sampleTime += 1e6;
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(finite.load());

    const Strike after = strikeFirstPad(u, sampleTime);
    EXPECT_TRUE(after.finite);
    EXPECT_GT(after.peak, before.peak * 0.89f) << "within a decibel of the strike before";
    EXPECT_LT(after.peak, before.peak * 1.12f);
}

// ---- The notes of a cycle refused while the set-up changes -------------------

// A listener told of a change delivers what the host delivers for its next
// cycle and renders that cycle from another thread while the change is
// still under way (so the render is refused), once.
struct CycleDuringChange {
    AudioUnit unit = nullptr;
    double sampleTime = 0.0;
    std::function<void()> deliver;
    std::vector<OSStatus> answers;

    static void heard(void* user, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement) {
        auto* self = static_cast<CycleDuringChange*>(user);
        if (!self->deliver)
            return;
        std::function<void()> deliver = std::move(self->deliver);
        self->deliver = nullptr;
        OSStatus answer = noErr;
        std::thread render([&] {
            deliver();
            answer = autest::renderAll(self->unit, autest::sampleStamp(self->sampleTime), 256);
        });
        render.join();
        self->answers.push_back(answer);
    }
};

// The kit's first pad struck in a cycle the unit refused while it changed
// its rate, then struck again for the next cycle, as a groove does: the
// next block sounds one strike, as loud as the groove's (its strike alone
// at that rate), not both at once (6 dB louder).
TEST(KVAUSynthThreads, ANoteOfACycleRefusedDuringARateChangeDoesNotSoundInTheNextBlock) {
    OpenUnit u;
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    ASSERT_EQ(u.unit().importKit(Tool::Disk::Path_c(QDV_AU_FACTORY_KIT)), 1);
    CycleDuringChange during{u.get(), 1e6, {}, {}};
    ASSERT_EQ(AudioUnitAddPropertyListener(u.get(), kAudioUnitProperty_StreamFormat, CycleDuringChange::heard, &during),
              noErr);
    during.deliver = [&] { EXPECT_EQ(MusicDeviceMIDIEvent(u.get(), 0x90, 35, 127, 0), noErr); };
    ASSERT_EQ(u.set(kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, Float64{48000.0}), noErr);
    ASSERT_EQ(during.answers, std::vector<OSStatus>{kAudioUnitErr_CannotDoInCurrentContext});

    // The next cycle's strike, four blocks of it.
    double sampleTime = 2e6;
    float next = 0.0f;
    ASSERT_EQ(MusicDeviceMIDIEvent(u.get(), 0x90, 35, 127, 0), noErr);
    for (int b = 0; b < 4; ++b) {
        std::vector<std::vector<float>> channels;
        ASSERT_EQ(u.render(sampleTime, 256, &channels), noErr);
        sampleTime += 256;
        for (const auto& c : channels)
            next = std::max(next, qdvtest::peakOf(c, 0, static_cast<int64_t>(c.size())));
    }
    const Strike groove = strikeFirstPad(u, sampleTime);
    ASSERT_GT(groove.peak, 0.1f) << "the factory kit's first pad sounds";
    // Strikes differ by a few tenths of a decibel (the pad's humaniser);
    // two at once are 6 dB louder.
    EXPECT_NEAR(20.0 * std::log10(next / groove.peak), 0.0, 1.0) << "the next block against the groove's strike";
}

// What a cycle refused while the most frames change (the engine is not
// reset then) was to play: its note-ons go; its note-off and controller
// reach the engine at the start of the next render, so the note it ends
// does not sound on; the next cycle's own messages keep their places. A
// refused cycle pulled again at its stamp (another bus, the change done)
// plays as it was.
TEST(KVAUSynthThreads, ACycleRefusedWholeLeavesItsNoteOnsAndHandsOnWhatEndsASound) {
    OpenUnit u;
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);
    CycleDuringChange during{u.get(), 256.0, {}, {}};
    ASSERT_EQ(AudioUnitAddPropertyListener(u.get(), kAudioUnitProperty_MaximumFramesPerSlice, CycleDuringChange::heard,
                                           &during),
              noErr);
    auqdvtest::ProbeUnit& probe = u.unit();
    ASSERT_EQ(MusicDeviceMIDIEvent(u.get(), 0x90, 40, 100, 0), noErr);
    ASSERT_EQ(u.render(0.0, 256), noErr);

    during.deliver = [&] {
        EXPECT_EQ(MusicDeviceMIDIEvent(u.get(), 0x91, 41, 100, 10), noErr);
        EXPECT_EQ(MusicDeviceMIDIEvent(u.get(), 0xB0, 7, 90, 50), noErr);
        EXPECT_EQ(MusicDeviceMIDIEvent(u.get(), 0x80, 40, 0, 100), noErr);
    };
    ASSERT_EQ(u.set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, UInt32{512}), noErr);
    ASSERT_EQ(during.answers, std::vector<OSStatus>{kAudioUnitErr_CannotDoInCurrentContext});
    probe.events.clear();
    ASSERT_EQ(MusicDeviceMIDIEvent(u.get(), 0x90, 42, 100, 20), noErr);
    ASSERT_EQ(u.render(512.0, 256), noErr);
    using Event = std::array<uint8_t, 4>;
    EXPECT_EQ(probe.events, (std::vector<Event>{{0xB0, 7, 90, 0}, {0x80, 40, 0, 0}, {0x90, 42, 100, 20}}));

    // Refused at its stamp, then pulled again at it.
    during.sampleTime = 768.0;
    during.deliver = [&] { EXPECT_EQ(MusicDeviceMIDIEvent(u.get(), 0x90, 43, 100, 30), noErr); };
    ASSERT_EQ(u.set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, UInt32{1024}), noErr);
    ASSERT_EQ(during.answers.size(), 2u);
    probe.events.clear();
    ASSERT_EQ(u.render(768.0, 256), noErr);
    EXPECT_EQ(probe.events, (std::vector<Event>{{0x90, 43, 100, 30}}));
}

} // namespace
