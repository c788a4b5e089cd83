// Instruments: the time-ordered event queue, stretches cut at events and
// sixteenth boundaries, and the MIDI dispatch down to the engine's notes.

#include "Source/Synth/tests/SynthTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cmath>
#include <future>
#include <thread>
#include <vector>

using namespace synthtest;

namespace {

// Fixture that drives instrument 0 of a TestEngine directly. SetUp readies the engine at 44100 Hz
// with 512-sample host blocks and then clears the instrument's records, so each test sees only its
// own executed events, stretches and notes.
struct Instruments : ::testing::Test {
    FakeHost host;
    TestEngine engine;
    RecordingInstrument* ins = nullptr;
    void SetUp() override {
        host.canDo["supplyIdle"] = 1;
        engine.setSampleRate(44100.0f);
        engine.setBlockSize(512);
        engine.resume();
        ins = engine.ins(0);
        ins->clearRecords();
    }
    // Queues three MIDI bytes at a frame time within the next block through remindEvent, the same
    // entry point the engine uses.
    void queue(int time, uint8_t s, uint8_t d1, uint8_t d2) {
        const uint8_t bytes[3] = {s, d1, d2};
        ins->remindEvent(time, bytes);
    }
};

// Holds a lock on a thread of its own, as the user-interface thread or a
// loader would, until the object goes.
class HeldElsewhere {
public:
    // The thread takes the write permission, signals held, then blocks until release is set. The
    // constructor waits on held, so once the object exists the lock is certainly owned by the
    // other thread. The destructor sets release and joins, so the lock is free again when the
    // scope ends.
    explicit HeldElsewhere(Lock_c& lock) : holder([this, &lock] {
        lock.getWritePermission();
        held.set_value();
        release.get_future().wait();
        lock.releaseWritePermission();
    }) {
        held.get_future().wait();
    }
    ~HeldElsewhere() {
        release.set_value();
        holder.join();
    }

private:
    // Declared before holder so that both promises are built before the thread that uses them
    // starts; moving holder above them would let the thread touch unbuilt promises.
    std::promise<void> held, release;
    std::thread holder;
};

// Queued as 60@10, 61@5, 62@5. Expected run order is 61, then 62, both at 5 in arrival order, then
// 60 at 10. The whole 64-frame block is still rendered.
TEST_F(Instruments, EventsRunInTimeOrderKeepingArrivalOrderAmongEquals) {
    queue(10, 0x90, 60, 1);
    queue(5, 0x90, 61, 2);
    queue(5, 0x90, 62, 3);
    ins->processAll(64);
    ASSERT_EQ(ins->executed.size(), 3u);
    EXPECT_EQ(ins->executed[0].position, 5);
    EXPECT_EQ(ins->executed[0].bytes[1], 61);
    EXPECT_EQ(ins->executed[1].position, 5);
    EXPECT_EQ(ins->executed[1].bytes[1], 62);
    EXPECT_EQ(ins->executed[2].position, 10);
    EXPECT_EQ(ins->executed[2].bytes[1], 60);
    EXPECT_EQ(ins->renderedFrames, 64);
    EXPECT_EQ(ins->getEventCount(), 0) << "the queue is emptied by the block";
}

// The first stretch is the whole 32 frames, so an event at frame 0 adds no empty stretch before
// it.
TEST_F(Instruments, AnEventAtZeroRunsBeforeAnySample) {
    queue(0, 0x90, 60, 100);
    ins->processAll(32);
    ASSERT_EQ(ins->executed.size(), 1u);
    EXPECT_EQ(ins->executed[0].position, 0);
    EXPECT_EQ(ins->subBlocks.front(), 32);
}

// The loop rebuilds the expected cuts. With a sixteenth of, say, 459.19 samples and the counter at
// 2, the first stretch is floor(457.19)+1 = 458, split as 256 and 202. The counter, now 460,
// passes the boundary and drops to 0.81. The last 142 frames fit, giving {256, 202, 142} and one
// boundary.
TEST_F(Instruments, StretchesAreCutAtSixteenthsAndAtMostMaxBlockSize) {
    // A short sixteenth makes a boundary fall inside a 600-sample block.
    ins->setResolution16th(0.0833);
    const double per16th = 44100.0 * 15.0 / Synth::Bpm * 0.0833;
    ASSERT_NEAR(ins->getSamplesPer16th(), per16th, 1e-9);
    // Expected cuts from the grid rule: a stretch ends on the first sample
    // past the boundary; the counter starts at 2 samples.
    std::vector<int> want;
    double counter = 2.0;
    int left = 600;
    int boundaries = 0;
    while (left > 0) {
        // A boundary is counted at the start of the stretch after the one that crossed it, so the
        // counter keeps only the fraction past the sixteenth.
        if (counter >= per16th) {
            counter -= per16th;
            ++boundaries;
        }
        int n = left;
        // Cut only when the rest of the block would pass the boundary. The max with 1 keeps a
        // stretch from being empty when the counter sits just below the boundary.
        if (n + counter > per16th)
            n = std::max(static_cast<int>(std::floor(per16th - counter)) + 1, 1);
        counter += n;
        left -= n;
        // Each stretch is rendered in pieces of at most 256 samples, so a long stretch adds extra
        // cuts that are not boundaries.
        for (int m = n; m > 0; m -= 256)
            want.push_back(std::min(m, 256));
    }
    ins->processAll(600);
    EXPECT_EQ(ins->subBlocks, want);
    EXPECT_EQ(ins->sixteenths, boundaries);
    for (int n : ins->subBlocks)
        EXPECT_LE(n, Synth::MaxBlockSize);
    EXPECT_EQ(ins->renderedFrames, 600);
    EXPECT_EQ(boundaries, 1);
    // The plain 256-limit split of 600 frames is what a block with no boundary inside it would
    // get.
    EXPECT_NE(want, (std::vector<int>{256, 256, 88})) << "the boundary cut the block, not only the 256 limit";
}

// The time -7 is clamped to 0 when queued, so it sorts first. The time 5000 is stored as given and
// only clamped, to frame 255, when it runs.
TEST_F(Instruments, EventsPastTheBlockRunOnItsLastSample) {
    queue(5000, 0x90, 60, 100);  // the host's largest block is 512
    queue(-7, 0x90, 61, 100);
    EXPECT_EQ(ins->getEvent(0).time, 0) << "an event before the block runs at its start";
    EXPECT_EQ(ins->getEvent(1).time, 5000) << "a host block may be longer than announced";
    ins->processAll(256);  // the late event runs on the block's last sample
    ASSERT_EQ(ins->executed.size(), 2u);
    EXPECT_EQ(ins->executed[1].position, 255);
    EXPECT_EQ(ins->renderedFrames, 256) << "nothing is rendered past the block";
    EXPECT_EQ(ins->getEventCount(), 0);
}

// The ten events past capacity are refused, not made to replace older ones.
TEST_F(Instruments, AFullQueueDropsNewEvents) {
    for (int i = 0; i < Instrument_c::MaxEvents + 10; ++i)
        queue(i % 100, 0x90, static_cast<uint8_t>(i % 128), 1);
    EXPECT_EQ(ins->getEventCount(), Instrument_c::MaxEvents);
}

// Offset plus key is 134, -5, 60, 132 and -21. Most sums out of range come back as the played key,
// but -5 comes out as 7, an octave up.
TEST_F(Instruments, NoteOffsetsFoldIntoRange) {
    struct Case {
        int offset, key, want;
    };
    for (const Case c : {Case{24, 110, 110}, Case{-10, 5, 7}, Case{0, 60, 60}, Case{12, 120, 120},
                         Case{-24, 3, 3}}) {
        engine.notesOn.clear();
        ins->setNoteOffs(c.offset);
        const uint8_t on[3] = {0x90, static_cast<uint8_t>(c.key), 100};
        ins->processMidi(on, true);
        ASSERT_EQ(engine.notesOn.size(), 1u);
        EXPECT_EQ(engine.notesOn[0].key, c.want) << c.offset << " + " << c.key;
    }
}

// The low nibble of 0x93 gives channel 3. With engine.wants false, a note-on is dropped when the
// second argument asks the engine to filter, and played when it does not.
TEST_F(Instruments, VelocityZeroIsANoteOffAndFilteringAsksTheEngine) {
    const uint8_t off[3] = {0x93, 64, 0};
    ins->processMidi(off, true);
    ASSERT_EQ(engine.notesOff.size(), 1u);
    EXPECT_EQ(engine.notesOff[0].key, 64);
    EXPECT_EQ(engine.notesOff[0].channel, 3);
    engine.wants = false;
    const uint8_t on[3] = {0x90, 64, 90};
    ins->processMidi(on, true);
    EXPECT_TRUE(engine.notesOn.empty());
    ins->processMidi(on, false);
    EXPECT_EQ(engine.notesOn.size(), 1u);
}

// Note-ons of keys the engine says no instrument plays are not executed,
// but the block is still cut at their times; a controller may change which
// keys play, so the engine is asked again after one.
TEST_F(Instruments, NoteOnsForOtherKeysAreSkippedButStillCutTheBlock) {
    // Queues note 61@5, controller 3=62@10, note 62@12 and note 61@20. Only which events execute
    // changes between runs, never the stretches.
    auto run = [&](int onlyKey) {
        engine.onlyKey = onlyKey;
        engine.notesOn.clear();
        ins->clearRecords();
        queue(5, 0x90, 61, 100);
        queue(10, 0xB0, 3, 62);
        queue(12, 0x90, 62, 100);
        queue(20, 0x90, 61, 100);
        ins->processAll(64);
    };
    run(-1);  // every key plays: every note is executed
    const std::vector<int> cuts = ins->subBlocks;
    ASSERT_EQ(engine.notesOn.size(), 3u);
    ASSERT_EQ(ins->executed.size(), 4u);

    // Here only the controller at 10 and the note at 12 execute; both notes of key 61 are skipped.
    run(60);  // key 60 plays until the controller moves it to 62
    EXPECT_EQ(ins->subBlocks, cuts);
    ASSERT_EQ(engine.notesOn.size(), 1u);
    EXPECT_EQ(engine.notesOn[0].key, 62);
    // Both notes of key 61 are for another key: the first while no queued
    // key plays, the last while key 62 does.
    ASSERT_EQ(ins->executed.size(), 2u);
    EXPECT_EQ(ins->executed[0].position, 10);
    EXPECT_EQ(ins->executed[0].bytes[0], 0xB0);
    EXPECT_EQ(ins->executed[1].position, 12);

    // The next block starts from a clean set of keys.
    engine.onlyKey = 70;
    queue(3, 0x90, 70, 100);
    ins->processAll(64);
    // notesOn was not cleared after run(60), so key 70 lands second, after the earlier 62.
    ASSERT_EQ(engine.notesOn.size(), 2u);
    EXPECT_EQ(engine.notesOn[1].key, 70);
}

// The 14-bit wheel value is lsb | msb<<7, centred at 8192. For example, 4096 sent as lsb 0 and msb
// 32 gives -0.5, while 16383 reaches the full +1.
TEST_F(Instruments, PitchWheelSetsTheTarget) {
    struct Case {
        int value;
        float want;
    };
    for (const Case c : {Case{8192, 0.0f}, Case{0, -1.0f}, Case{16383, 1.0f}, Case{4096, -0.5f}}) {
        const uint8_t bend[3] = {0xE0, static_cast<uint8_t>(c.value & 127), static_cast<uint8_t>(c.value >> 7)};
        ins->processMidi(bend, true);
        EXPECT_NEAR(ins->getPitchBendTarget(), c.want, 1e-4f) << c.value;
    }
}

// Turning reception off empties the queue and records one hard-off with value 0. Until it is
// turned on again, both remindEvent and processMidi ignore messages.
TEST_F(Instruments, ReceiveMidiOffDropsTheQueueAndStopsVoices) {
    queue(3, 0x90, 60, 100);
    ins->ReceiveMIDI(false);
    EXPECT_EQ(ins->getEventCount(), 0);
    EXPECT_EQ(engine.hardOffs, (std::vector<int>{0}));
    queue(3, 0x90, 60, 100);
    EXPECT_EQ(ins->getEventCount(), 0);
    const uint8_t on[3] = {0x90, 60, 100};
    ins->processMidi(on, false);
    EXPECT_TRUE(engine.notesOn.empty());
    ins->ReceiveMIDI(true);
    queue(3, 0x90, 60, 100);
    EXPECT_EQ(ins->getEventCount(), 1);
}

// A held event lock makes processAll return at once with nothing rendered and the queue kept. A
// held render lock still lets queued events run at their times, but no frames are rendered.
TEST_F(Instruments, BusyLocksSkipWithoutWaiting) {
    queue(3, 0x90, 60, 100);
    {
        HeldElsewhere ui(ins->getEventLock());
        ins->processAll(64);
        EXPECT_EQ(ins->renderedFrames, 0) << "the queue is busy: the block is skipped";
        EXPECT_EQ(ins->getEventCount(), 1) << "and its events stay";
    }
    {
        HeldElsewhere loader(ins->getRenderLock());
        ins->processAll(64);
        EXPECT_EQ(ins->renderedFrames, 0) << "a program load holds the render lock: silent";
        EXPECT_EQ(ins->executed.size(), 1u) << "events still run at their time";
        EXPECT_EQ(ins->executed[0].position, 3);
    }
}

// The queued event is passed to remindEvent from another thread while the event lock is held. It
// must return promptly and drop that event, leaving only the note at 3.
TEST_F(Instruments, QueueingWhileTheQueueIsBeingEmptiedDropsWithoutWaiting) {
    queue(3, 0x90, 60, 100);
    std::future<void> queued;
    bool returned = false;
    {
        HeldElsewhere ui(ins->getEventLock());
        // Queued from another thread, so that a queue that waited for the
        // lock shows as a call that has not come back, not as a hung test.
        queued = std::async(std::launch::async, [&] { queue(7, 0x90, 62, 100); });
        // This wait happens while the lock is still held, so a remindEvent that waited for the
        // lock leaves the future unready and returned false. Ending the scope frees the lock, so
        // queued.wait() below cannot hang.
        returned = queued.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    }
    queued.wait();
    EXPECT_TRUE(returned) << "the audio thread waited for the event-queue lock";
    EXPECT_EQ(ins->getEventCount(), 1) << "the event arriving while the queue was held is dropped";
    EXPECT_EQ(ins->getEvent(0).bytes[1], 60);
}

// Controller 123 gives one all-notes-off with value 0. MidiReset adds a second, empties the queue
// and sets the keyboard position to 60/127.
TEST_F(Instruments, AllNotesOffControllersAndReset) {
    engine.allNotesOff.clear();
    const uint8_t allOff[3] = {0xB0, 123, 0};
    ins->processMidi(allOff, true);
    EXPECT_EQ(engine.allNotesOff, (std::vector<int>{0}));
    ins->MidiReset();
    EXPECT_EQ(engine.allNotesOff.size(), 2u);
    EXPECT_EQ(ins->getEventCount(), 0);
    EXPECT_FLOAT_EQ(ins->getKeyboardPos(), 60.0f / 127.0f);
}

// A host list handed over at once leaves every instrument's queue as the
// same messages given one by one: lists longer than the engine's batch, on
// several channels, with system messages, in time order or not, with times
// past the block, and past the queue's capacity.
TEST(InstrumentQueues, HostListsQueueAsMessagesGivenOneByOne) {
    FakeHost host;
    // Three engine batches plus a full queue, so the lists cross batch edges and overflow every
    // queue that takes them all.
    constexpr int Count = 3 * Synth::EventBatch + Instrument_c::MaxEvents;
    static_assert(Count > Instrument_c::MaxEvents);
    struct Case {
        const char* name;
        int count;
        bool inTimeOrder;
        bool oneChannel;
    };
    for (const Case c : {Case{"as a host may send them", Count, false, false},
                         Case{"in time order", Count, true, false},
                         Case{"in time order on one channel", Instrument_c::MaxEvents - 1, true, true}}) {
        std::vector<VstMidiEvent> storage(static_cast<size_t>(c.count));
        uint32_t noise = 7;
        for (VstMidiEvent& ev : storage) {
            // A fixed linear congruential step seeded at 7, so each run builds the same lists.
            noise = noise * 1664525u + 1013904223u;
            ev.type = kVstMidiType;
            ev.byteSize = sizeof ev;
            // Times run from 0 to 599, so some fall past the 512-sample host block.
            ev.deltaFrames = static_cast<VstInt32>((noise >> 8) % 600);  // some past the block
            const int kind = static_cast<int>(noise >> 28);
            // kind is the top four bits. Kind 0 gives a system message; otherwise the status is
            // note-off, note-on, poly pressure or controller on channels 0 to 5. For example, kind
            // 7 gives 0x80 | 0x30 | 1 = 0xB1.
            const int status = c.oneChannel ? 0x92 : (kind == 0 ? 0xF8 : (0x80 | ((kind & 3) << 4) | (kind % 6)));
            ev.midiData[0] = static_cast<char>(status);
            ev.midiData[1] = static_cast<char>((noise >> 16) & 127);
            ev.midiData[2] = static_cast<char>((noise >> 4) & 127);
        }
        const auto earlier = [](const VstMidiEvent& a, const VstMidiEvent& b) {
            return a.deltaFrames < b.deltaFrames;
        };
        // Stable sort keeps arrival order among equal times, as the queue itself does.
        if (c.inTimeOrder)
            std::stable_sort(storage.begin(), storage.end(), earlier);
        // VstEvents holds a fixed-size entry array, so the list is laid out in a byte buffer sized
        // for the header plus count entries and filled through vstEventEntries.
        std::vector<uint8_t> list(vstEventsSize(storage.size()));
        auto* events = reinterpret_cast<VstEvents*>(list.data());
        events->numEvents = c.count;
        for (size_t k = 0; k < storage.size(); ++k)
            vstEventEntries(events)[k] = reinterpret_cast<VstEvent*>(&storage[k]);

        TestEngine together, single;
        for (TestEngine* e : {&together, &single}) {
            e->setSampleRate(44100.0f);
            e->setBlockSize(512);
            e->resume();
            // Instrument 1 listens on channel index 2 and instrument 2 on index 5, so the three
            // instruments take different subsets.
            e->getSynGloIns().setParaVal(1, SynGloIns_c::pInsChIdx, 2);
            e->getSynGloIns().setParaVal(2, SynGloIns_c::pInsChIdx, 5);
            Block block(24, 64);
            e->processReplacing(nullptr, block.outs(), 64);  // ready
        }
        together.processEvents(events);
        for (const VstMidiEvent& ev : storage) {
            const uint8_t bytes[3] = {static_cast<uint8_t>(ev.midiData[0]), static_cast<uint8_t>(ev.midiData[1]),
                                      static_cast<uint8_t>(ev.midiData[2])};
            // The reference path gives each message to the engine's remindEvent one at a time, in
            // list order.
            single.remindEvent(ev.deltaFrames, bytes);
        }
        for (int i = 0; i < 3; ++i) {
            const RecordingInstrument& a = *together.ins(i);
            const RecordingInstrument& b = *single.ins(i);
            ASSERT_EQ(a.getEventCount(), b.getEventCount()) << c.name << ", instrument " << i;
            // On one channel every message is 0x92, which only instruments 0 and 1 take; otherwise
            // all three get some.
            EXPECT_EQ(a.getEventCount() > 0, !c.oneChannel || i < 2) << c.name << ", instrument " << i;
            for (int k = 0; k < a.getEventCount(); ++k) {
                ASSERT_EQ(a.getEvent(k).time, b.getEvent(k).time) << c.name << ", instrument " << i << " event " << k;
                ASSERT_EQ(std::memcmp(a.getEvent(k).bytes, b.getEvent(k).bytes, 3), 0)
                    << c.name << ", instrument " << i << " event " << k;
            }
        }
        if (c.count > Instrument_c::MaxEvents) {
            EXPECT_EQ(together.ins(0)->getEventCount(), Instrument_c::MaxEvents) << "a full queue drops the rest";
        }
    }
}

// Instrument 1 is set to channel index 2, so it takes 0x92 but not 0x93. Instrument 0 takes both,
// and they run in the next block, the first at frame 17.
TEST_F(Instruments, EngineRoutesHostEventsByChannel) {
    engine.getSynGloIns().setParaVal(1, SynGloIns_c::pInsChIdx, 2);
    VstMidiEvent ev{};
    ev.type = kVstMidiType;
    ev.byteSize = sizeof ev;
    ev.deltaFrames = 17;
    ev.midiData[0] = static_cast<char>(0x92);
    ev.midiData[1] = 60;
    ev.midiData[2] = 100;
    // A local struct laid out like VstEvents, with room for two entries, is cast to VstEvents*.
    // processEvents returns 1 for it.
    struct {
        VstInt32 numEvents;
        VstIntPtr reserved;
        VstEvent* events[2];
    } list{1, 0, {reinterpret_cast<VstEvent*>(&ev), nullptr}};
    Block block(24, 64);
    engine.processReplacing(nullptr, block.outs(), 64);  // ready
    EXPECT_EQ(engine.processEvents(reinterpret_cast<VstEvents*>(&list)), 1);
    EXPECT_EQ(engine.ins(0)->getEventCount(), 1) << "channel 16 listens on every channel";
    EXPECT_EQ(engine.ins(1)->getEventCount(), 1);
    ev.midiData[0] = static_cast<char>(0x93);
    engine.processEvents(reinterpret_cast<VstEvents*>(&list));
    EXPECT_EQ(engine.ins(1)->getEventCount(), 1) << "instrument 1 listens on channel 3 only";
    engine.ins(0)->clearRecords();
    engine.processReplacing(nullptr, block.outs(), 64);
    ASSERT_EQ(engine.ins(0)->executed.size(), 2u);
    EXPECT_EQ(engine.ins(0)->executed[0].position, 17);
}

} // namespace
