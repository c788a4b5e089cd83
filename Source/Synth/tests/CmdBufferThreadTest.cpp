// The ring under real threads: several producers (two that may wait for each
// other, one that never waits) against one consumer that drains as the audio
// thread does. Run under ThreadSanitizer too.
#include "Source/Synth/CmdBuffer_c.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr int kProducers = 3;  // producer 2 uses the never-waiting insert
constexpr int kSteps = 20000;
constexpr uint8_t kSeqCode = 84;

// A sequence record of producer p: every field is derived from the step, so
// a record read half-written shows.
HoldData_c seqRecord(int producer, int step) {
    HoldData_c r(kSeqCode, producer, step & 0x7fff);
    r.first = (static_cast<uint64_t>(step) << 20) | static_cast<uint64_t>(producer);
    r.second = ~r.first;
    r.midi[0] = 0x90;
    r.midi[1] = static_cast<uint8_t>(step & 0x7f);
    r.midi[2] = static_cast<uint8_t>(producer);
    return r;
}

bool wellFormed(const HoldData_c& r) {
    if (r.code == ToEditor::Meter)
        return r.value == 1 && r.first == 0 && r.midi[0] == 0;
    if (r.code != kSeqCode)
        return false;
    const int step = static_cast<int>(r.first >> 20);
    return r.second == ~r.first && static_cast<int>(r.first & 0xfffff) == r.instrument &&
           r.value == (step & 0x7fff) && r.midi[1] == (step & 0x7f) && r.midi[2] == r.instrument;
}

bool post(CmdBuffer_c& ring, const HoldData_c& r, tHD_RemoveDouble mode, bool realtime) {
    return realtime ? ring.holdEventRT(&r, mode) : ring.holdEvent(&r, mode);
}

struct ProducerView {
    int lastStep = -1;
    int seqSeen = 0;
    int meterSeen = 0;
};

TEST(CmdBufferThreadTest, ConsumerSeesEveryRecordWholeAndInEachProducersOrder) {
    CmdBuffer_c ring(640);
    std::atomic<int> running{kProducers};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&ring, &running, p] {
            const bool realtime = p == 2;
            const HoldData_c meter(ToEditor::Meter, p, 1);
            for (int step = 0; step < kSteps; ++step) {
                // The sequence record is retried until it is in; the meter
                // update after it is sent once and may be lost.
                while (!post(ring, seqRecord(p, step), HD_Append, realtime))
                    std::this_thread::yield();
                post(ring, meter, HD_RemoveDouble, realtime);
                post(ring, meter, HD_RemoveDouble, realtime);
                if (step % 97 == 0 && !realtime)
                    (void)ring.isThere(&meter);
            }
            running.fetch_sub(1, std::memory_order_release);
        });
    }

    std::vector<ProducerView> seen(kProducers);
    bool failed = false;
    HoldData_c r;
    for (;;) {
        const bool done = running.load(std::memory_order_acquire) == 0;
        bool any = false;
        while (ring.unholdEvent(&r)) {
            any = true;
            if (!wellFormed(r) || r.instrument < 0 || r.instrument >= kProducers) {
                ADD_FAILURE() << "malformed record, code " << int(r.code);
                failed = true;
                break;
            }
            ProducerView& v = seen[r.instrument];
            if (r.code == kSeqCode) {
                const int step = static_cast<int>(r.first >> 20);
                if (step != v.lastStep + 1) {
                    ADD_FAILURE() << "producer " << r.instrument << ": step " << step << " after "
                                  << v.lastStep;
                    failed = true;
                }
                v.lastStep = step;
                ++v.seqSeen;
            } else {
                ++v.meterSeen;
            }
            if (failed)
                break;
        }
        if (failed || (done && !any))
            break;
        if (!any)
            std::this_thread::yield();
    }
    for (std::thread& t : producers)
        t.join();
    ASSERT_FALSE(failed);
    for (int p = 0; p < kProducers; ++p) {
        EXPECT_EQ(seen[p].seqSeen, kSteps) << "producer " << p;
        EXPECT_GT(seen[p].meterSeen, 0) << "producer " << p;
        EXPECT_LE(seen[p].meterSeen, 2 * kSteps) << "producer " << p;
    }
}

// Notes from the editor are neutralised from another thread while the
// consumer drains: what comes out is whole, in order, and never a note that
// the reset had already cancelled before the consumer reached it.
TEST(CmdBufferThreadTest, ResetMidiWhileDraining) {
    CmdBuffer_c ring(64);
    std::atomic<bool> producing{true};
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        for (int step = 0; step < kSteps && !stop.load(); ++step) {
            HoldData_c note(ToAudio::EditorNote, 0, step & 0x7fff);
            note.first = static_cast<uint64_t>(step);
            note.second = ~note.first;
            while (!ring.holdEvent(&note, HD_Append) && !stop.load())
                std::this_thread::yield();
        }
        producing.store(false, std::memory_order_release);
    });
    std::thread resetter([&] {
        while (producing.load(std::memory_order_acquire)) {
            ring.resetMIDI();
            std::this_thread::yield();
        }
    });
    int last = -1;
    int taken = 0;
    bool bad = false;
    HoldData_c r;
    for (;;) {
        const bool done = !producing.load(std::memory_order_acquire);
        bool any = false;
        while (ring.unholdEvent(&r)) {
            any = true;
            if (r.code != ToAudio::EditorNote || r.second != ~r.first || static_cast<int>(r.first) <= last) {
                ADD_FAILURE() << "bad record after step " << last;
                bad = true;
                break;
            }
            last = static_cast<int>(r.first);
            ++taken;
        }
        if (bad || (done && !any))
            break;
    }
    stop.store(true);  // a failed check leaves early; let the helpers end
    producer.join();
    resetter.join();
    EXPECT_LE(taken, kSteps);
}

// A producer rewrites its queued program change again and again while the
// consumer drains: every record taken out is whole, values only grow, and the
// last value posted is the last one taken.
TEST(CmdBufferThreadTest, ModeZeroRewritesAgainstADrainingConsumer) {
    CmdBuffer_c ring(640);
    constexpr int kPosts = 50000;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int i = 1; i <= kPosts; ++i) {
            HoldData_c r(ToEditor::HostProgram, i & 0x7fff, i & 0x7fff);
            r.first = static_cast<uint64_t>(i);
            r.second = ~r.first;
            while (!ring.holdEvent(&r, HD_RemoveDouble))
                std::this_thread::yield();
        }
        done.store(true);
    });
    int last = 0;
    bool whole = true;
    bool growing = true;
    HoldData_c r;
    for (;;) {
        const bool finished = done.load();
        while (ring.unholdEvent(&r)) {
            const int v = static_cast<int>(r.first);
            whole = whole && r.second == ~r.first && r.value == (v & 0x7fff) && r.instrument == (v & 0x7fff);
            growing = growing && v > last;
            last = v;
        }
        if (finished)
            break;
    }
    producer.join();
    while (ring.unholdEvent(&r))
        last = static_cast<int>(r.first);
    EXPECT_TRUE(whole);
    EXPECT_TRUE(growing);
    EXPECT_EQ(last, kPosts);
}

// Mode 0 posts of two meters in turn move the records queued after them up
// while the consumer drains and a reset neutralises editor notes from a
// third thread: every sequence record arrives once and in order, every
// note that arrives is whole and in order, and the ring never fills with
// the meters' old slots.
TEST(CmdBufferThreadTest, ModeZeroRemovalAgainstADrainingConsumerAndAReset) {
    CmdBuffer_c ring(64);
    constexpr int kPosts = 20000;
    std::atomic<bool> producing{true};
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        for (int step = 0; step < kPosts && !stop.load(); ++step) {
            HoldData_c seq = seqRecord(0, step);
            while (!ring.holdEvent(&seq, HD_Append) && !stop.load())
                std::this_thread::yield();
            HoldData_c note(ToAudio::EditorNote, 1, step & 0x7fff);
            note.first = static_cast<uint64_t>(step);
            note.second = ~note.first;
            while (!ring.holdEvent(&note, HD_Append) && !stop.load())
                std::this_thread::yield();
            // Refused only while the ring is full and the consumer has
            // taken the meter's queued record: the next post goes in.
            for (int m = 0; m < 2; ++m) {
                const HoldData_c meter(ToEditor::Meter, 2 + m, 1);
                (void)ring.holdEvent(&meter, HD_RemoveDouble);
            }
        }
        producing.store(false, std::memory_order_release);
    });
    std::thread resetter([&] {
        while (producing.load(std::memory_order_acquire)) {
            ring.resetMIDI();
            std::this_thread::yield();
        }
    });
    int lastSeq = -1;
    int lastNote = -1;
    bool bad = false;
    HoldData_c r;
    for (;;) {
        const bool done = !producing.load(std::memory_order_acquire);
        bool any = false;
        while (ring.unholdEvent(&r)) {
            any = true;
            if (r.code == kSeqCode && r.instrument == 0 && wellFormed(r)) {
                const int step = static_cast<int>(r.first >> 20);
                bad = step != lastSeq + 1;
                lastSeq = step;
            } else if (r.code == ToAudio::EditorNote) {
                bad = r.second != ~r.first || static_cast<int>(r.first) <= lastNote;
                lastNote = static_cast<int>(r.first);
            } else {
                bad = r.code != ToEditor::Meter || r.value != 1 || r.instrument < 2 || r.instrument > 3;
            }
            if (bad) {
                ADD_FAILURE() << "bad record, code " << int(r.code) << " after step " << lastSeq;
                break;
            }
        }
        if (bad || (done && !any))
            break;
    }
    stop.store(true);
    producer.join();
    resetter.join();
    while (ring.unholdEvent(&r)) {
    }
    EXPECT_EQ(lastSeq, kPosts - 1);
    EXPECT_EQ(ring.getQueuedSlots(), 0) << "every slot comes free";
}

} // namespace
