// The ring under real threads: several producers (two that may wait for each
// other, one that never waits) against one consumer that drains as the audio
// thread does. The producers keep the ring from filling (each waits while
// too many of its records are queued), so every result the ring promises is
// checked: an append or a mode-0 post to a ring that is not full goes in
// at the first try, and the never-waiting insert is refused only while
// another producer is inserting. Run under ThreadSanitizer too.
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
    constexpr int kProducerSteps = kSteps / 4;
    // At most this many sequence records of a producer are queued, and one
    // meter: the ring (639 records) never fills. Every eighth round the
    // consumer waits until every producer has its window full before it
    // drains, so the ring comes within a few records of full again and
    // again; the other rounds drain as the records come.
    constexpr int kWindow = 208;
    static_assert(kProducers * (kWindow + 1) + kProducers < 640, "the producers never fill the ring");
    std::atomic<int> taken[kProducers] = {};
    std::atomic<int> posted[kProducers] = {};
    std::atomic<bool> finished[kProducers] = {};
    std::atomic<int> waitingRunning{kProducers - 1};
    std::atomic<int> retrying{0};  // never-waiting posts being tried again
    std::atomic<int> running{kProducers};
    std::atomic<int> refused[kProducers] = {};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            const bool realtime = p == 2;
            const HoldData_c meter(ToEditor::Meter, p, 1);
            // A refusal of the never-waiting insert while a producer that
            // waits may be inserting is allowed, and the post is tried again;
            // every other refusal breaks a promise.
            auto send = [&](const HoldData_c& r, tHD_RemoveDouble mode) {
                for (bool again = false;; again = true) {
                    const bool othersMayInsert = realtime && waitingRunning.load(std::memory_order_acquire) > 0;
                    const bool queued = post(ring, r, mode, realtime);
                    if (queued || !othersMayInsert) {
                        if (!queued)
                            refused[p].fetch_add(1);
                        if (again)
                            retrying.fetch_sub(1);
                        return;
                    }
                    if (!again)
                        retrying.fetch_add(1);
                    std::this_thread::yield();
                }
            };
            for (int step = 0; step < kProducerSteps; ++step) {
                while (step - taken[p].load(std::memory_order_acquire) >= kWindow)
                    std::this_thread::yield();
                send(seqRecord(p, step), HD_Append);
                send(meter, HD_RemoveDouble);
                send(meter, HD_RemoveDouble);
                posted[p].store(step + 1, std::memory_order_release);
                if (step % 97 == 0 && !realtime)
                    (void)ring.isThere(&meter);
            }
            if (!realtime)
                waitingRunning.fetch_sub(1, std::memory_order_release);
            finished[p].store(true, std::memory_order_release);
            running.fetch_sub(1, std::memory_order_release);
        });
    }

    // (A post being tried again may wait for room: the consumer drains.)
    auto windowsFull = [&] {
        if (retrying.load(std::memory_order_acquire) > 0)
            return true;
        for (int p = 0; p < kProducers; ++p)
            if (!finished[p].load(std::memory_order_acquire) &&
                posted[p].load(std::memory_order_acquire) - taken[p].load(std::memory_order_acquire) < kWindow)
                return false;
        return true;
    };
    std::vector<ProducerView> seen(kProducers);
    bool failed = false;
    HoldData_c r;
    for (int round = 0;; ++round) {
        while (round % 8 == 0 && !windowsFull())
            std::this_thread::yield();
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
                taken[r.instrument].store(step + 1, std::memory_order_release);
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
    if (failed)  // let the producers end
        for (std::atomic<int>& t : taken)
            t.store(kProducerSteps);
    for (std::thread& t : producers)
        t.join();
    ASSERT_FALSE(failed);
    for (int p = 0; p < kProducers; ++p) {
        EXPECT_EQ(refused[p].load(), 0) << "producer " << p << ": posts refused by a ring that was not full";
        EXPECT_EQ(seen[p].seqSeen, kProducerSteps) << "producer " << p;
        EXPECT_GT(seen[p].meterSeen, 0) << "producer " << p;
        EXPECT_LE(seen[p].meterSeen, 2 * kProducerSteps) << "producer " << p;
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
// consumer drains: at most one is ever queued, so every post goes in at the
// first try; every record taken out is whole, values only grow, and the
// last value posted is the last one taken.
TEST(CmdBufferThreadTest, ModeZeroRewritesAgainstADrainingConsumer) {
    CmdBuffer_c ring(640);
    constexpr int kPosts = 50000;
    std::atomic<bool> done{false};
    int refused = 0;
    std::thread producer([&] {
        for (int i = 1; i <= kPosts; ++i) {
            HoldData_c r(ToEditor::HostProgram, i & 0x7fff, i & 0x7fff);
            r.first = static_cast<uint64_t>(i);
            r.second = ~r.first;
            if (!ring.holdEvent(&r, HD_RemoveDouble))
                ++refused;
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
    EXPECT_EQ(refused, 0) << "posts refused by a ring that held one record";
    EXPECT_TRUE(whole);
    EXPECT_TRUE(growing);
    EXPECT_EQ(last, kPosts);
}

// Mode 0 posts of two meters in turn move the records queued after them up
// while the consumer drains and a reset neutralises editor notes from a
// third thread: every sequence record arrives once and in order, every
// note that arrives is whole and in order, and the ring never fills with
// the meters' old slots: the producer keeps at most a window of its steps
// queued, so every post goes in at the first try.
TEST(CmdBufferThreadTest, ModeZeroRemovalAgainstADrainingConsumerAndAReset) {
    CmdBuffer_c ring(64);
    constexpr int kPosts = 20000;
    // Steps whose sequence record is not yet taken: each holds at most a
    // sequence record and a note, and the meters two slots more. The
    // consumer drains once the window is full, so the ring comes within a
    // few records of full again and again.
    constexpr int kWindow = 29;
    static_assert(2 * (kWindow + 1) + 2 < 64, "the producer never fills the ring");
    std::atomic<int> taken{0};
    std::atomic<int> posted{0};
    std::atomic<bool> producing{true};
    std::atomic<bool> stop{false};
    int refused = 0;
    std::thread producer([&] {
        for (int step = 0; step < kPosts && !stop.load(); ++step) {
            while (step - taken.load(std::memory_order_acquire) >= kWindow && !stop.load())
                std::this_thread::yield();
            HoldData_c seq = seqRecord(0, step);
            refused += !ring.holdEvent(&seq, HD_Append);
            HoldData_c note(ToAudio::EditorNote, 1, step & 0x7fff);
            note.first = static_cast<uint64_t>(step);
            note.second = ~note.first;
            refused += !ring.holdEvent(&note, HD_Append);
            for (int m = 0; m < 2; ++m) {
                const HoldData_c meter(ToEditor::Meter, 2 + m, 1);
                refused += !ring.holdEvent(&meter, HD_RemoveDouble);
            }
            posted.store(step + 1, std::memory_order_release);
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
        while (producing.load(std::memory_order_acquire) &&
               posted.load(std::memory_order_acquire) - taken.load(std::memory_order_acquire) < kWindow)
            std::this_thread::yield();
        const bool done = !producing.load(std::memory_order_acquire);
        bool any = false;
        while (ring.unholdEvent(&r)) {
            any = true;
            if (r.code == kSeqCode && r.instrument == 0 && wellFormed(r)) {
                const int step = static_cast<int>(r.first >> 20);
                bad = step != lastSeq + 1;
                lastSeq = step;
                taken.store(step + 1, std::memory_order_release);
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
    EXPECT_EQ(refused, 0) << "posts refused by a ring that was not full";
    EXPECT_EQ(lastSeq, kPosts - 1);
    EXPECT_EQ(ring.getQueuedSlots(), 0) << "every slot comes free";
}

} // namespace
