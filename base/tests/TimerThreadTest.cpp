// Timers on the run loop: when they fire on a clock the test controls, how
// they stop, restart and go away, and that starting from another thread
// calls back on the thread that pumps.
#include "base/OsLib_c.h"
#include "base/RunLoop_c.h"
#include "base/Timer_c.h"
#include "tests/support/ThreadWaits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace {

std::atomic<int64_t> fakeNow{0};
int64_t fakeClock() { return fakeNow.load(); }

// Collects the clock times of its calls.
struct Recorder {
    std::vector<int64_t> times;
    static void call(void* user) { static_cast<Recorder*>(user)->times.push_back(fakeNow.load()); }
};

class TimerTest : public testing::Test {
protected:
    static constexpr int64_t Start = 1000;
    void SetUp() override {
        fakeNow = Start;
        RunLoop_c::setClock(fakeClock);
    }
    void TearDown() override { RunLoop_c::setClock(nullptr); }

    // Pumps once at every millisecond after now, up to `until`.
    static void pumpEveryMsUntil(int64_t until) {
        while (fakeNow < until) {
            ++fakeNow;
            RunLoop_c::pump();
        }
    }
    // The times a timer started at `start` fires when pumped every
    // millisecond: the interval is the milliseconds times 0.001 in single
    // precision, so 25 ms repeat every 0.025000000372529 s, and a firing
    // happens at the first whole millisecond at or after each due time.
    static std::vector<int64_t> expectedTimes(int ms, int64_t start, int64_t until) {
        const double step = double(float(ms) * 0.001f) * 1000.0;
        std::vector<int64_t> times;
        for (int k = 0;; ++k) {
            const auto t = start + int64_t(std::ceil(k * step));
            if (t > until)
                return times;
            times.push_back(t);
        }
    }
};

TEST_F(TimerTest, ANewTimerIsIdleWithInterval50) {
    Timer_c timer;
    EXPECT_FALSE(timer.running);
    EXPECT_EQ(timer.getInterval(), 50);
    EXPECT_EQ(RunLoop_c::msUntilNextTimer(), -1);
}

TEST_F(TimerTest, FiresAtTheNextPumpThenEveryInterval) {
    for (int ms : {25, 50, 7, 1000}) {
        Recorder calls;
        Timer_c timer;
        EXPECT_TRUE(timer.startTimer(Recorder::call, ms, &calls));
        EXPECT_TRUE(timer.running);
        EXPECT_EQ(timer.getInterval(), ms);
        EXPECT_EQ(RunLoop_c::pump(), 1);  // at once, at the start time
        pumpEveryMsUntil(Start + 3000);
        EXPECT_EQ(calls.times, expectedTimes(ms, Start, Start + 3000)) << ms;
        fakeNow = Start;
    }
}

TEST_F(TimerTest, TheSinglePrecisionIntervalIsSlightlyLongerThan25Ms) {
    Recorder calls;
    Timer_c timer;
    timer.startTimer(Recorder::call, 25, &calls);
    RunLoop_c::pump();
    fakeNow = Start + 25;
    EXPECT_EQ(RunLoop_c::pump(), 0);
    EXPECT_EQ(RunLoop_c::msUntilNextTimer(), 1);
    fakeNow = Start + 26;
    EXPECT_EQ(RunLoop_c::pump(), 1);
}

TEST_F(TimerTest, MissedPeriodsAreSkippedNotMadeUp) {
    Recorder calls;
    Timer_c timer;
    timer.startTimer(Recorder::call, 25, &calls);
    RunLoop_c::pump();
    fakeNow = Start + 310;  // more than twelve periods late
    EXPECT_EQ(RunLoop_c::pump(), 1);
    EXPECT_EQ(RunLoop_c::pump(), 0);
    pumpEveryMsUntil(Start + 330);
    // The schedule keeps its grid: after 310 the next due time is 13 periods in.
    EXPECT_EQ(calls.times, (std::vector<int64_t>{Start, Start + 310, Start + 326}));
}

TEST_F(TimerTest, StopEndsTheCallsAndASecondStopDoesNothing) {
    Recorder calls;
    Timer_c timer;
    timer.startTimer(Recorder::call, 25, &calls);
    pumpEveryMsUntil(Start + 60);
    const size_t before = calls.times.size();
    timer.stopTimer();
    EXPECT_FALSE(timer.running);
    timer.stopTimer();
    EXPECT_FALSE(timer.running);
    pumpEveryMsUntil(Start + 500);
    EXPECT_EQ(calls.times.size(), before);
    EXPECT_EQ(timer.getInterval(), 25);  // the settings stay

    // Started again, it fires at the next pump.
    timer.startTimer(Recorder::call, 25, &calls);
    ++fakeNow;
    EXPECT_EQ(RunLoop_c::pump(), 1);
    EXPECT_EQ(calls.times.back(), Start + 501);
}

TEST_F(TimerTest, ATimerDestroyedWhileRunningStops) {
    Recorder calls;
    auto timer = std::make_unique<Timer_c>();
    timer->startTimer(Recorder::call, 10, &calls);
    RunLoop_c::pump();
    timer.reset();
    pumpEveryMsUntil(Start + 100);
    EXPECT_EQ(calls.times.size(), 1u);
    EXPECT_EQ(RunLoop_c::msUntilNextTimer(), -1);
}

TEST_F(TimerTest, StartingARunningTimerReArmsTheOneTimer) {
    Recorder first, second;
    Timer_c timer;
    timer.startTimer(Recorder::call, 25, &first);
    pumpEveryMsUntil(Start + 40);
    ASSERT_EQ(first.times.size(), 2u);

    timer.startTimer(Recorder::call, 25, &second);
    EXPECT_TRUE(timer.running);
    pumpEveryMsUntil(Start + 140);
    EXPECT_EQ(first.times.size(), 2u);  // the first start no longer fires
    EXPECT_EQ(second.times, expectedTimes(25, Start + 41, Start + 140));
}

TEST_F(TimerTest, AFirstDelayPutsTheFirstCallThatLongAfterTheStart) {
    Recorder calls;
    Timer_c timer;
    timer.startTimerAfter(Recorder::call, 25, &calls, 40);
    EXPECT_EQ(RunLoop_c::msUntilNextTimer(), 40);
    EXPECT_EQ(RunLoop_c::pump(), 0);  // not at the next pump
    fakeNow = Start + 39;
    EXPECT_EQ(RunLoop_c::pump(), 0);
    EXPECT_EQ(RunLoop_c::msUntilNextTimer(), 1);
    pumpEveryMsUntil(Start + 140);
    // Exact whole milliseconds to the first call, the interval after it.
    EXPECT_EQ(calls.times, expectedTimes(25, Start + 40, Start + 140));

    // A first delay of 0 is the plain start: due at the next pump.
    Recorder again;
    timer.startTimerAfter(Recorder::call, 25, &again, 0);
    EXPECT_EQ(RunLoop_c::pump(), 1);
    EXPECT_EQ(again.times, std::vector<int64_t>{Start + 140});
}

TEST_F(TimerTest, ATimerWithoutCallbackDoesNothing) {
    Timer_c timer;
    EXPECT_TRUE(timer.startTimer(nullptr, 25, nullptr));
    EXPECT_TRUE(timer.running);
    EXPECT_EQ(RunLoop_c::pump(), 0);
    pumpEveryMsUntil(Start + 100);
}

// ---------------------------------------------------------------- callbacks that change the timers

struct Scene {
    std::unique_ptr<Timer_c> self;
    std::unique_ptr<Timer_c> other;
    std::unique_ptr<Timer_c> created;
    Recorder otherCalls, createdCalls;
    int calls = 0;
};

TEST_F(TimerTest, ACallbackMayStopItself) {
    Scene scene;
    scene.self = std::make_unique<Timer_c>();
    scene.self->startTimer([](void* u) {
        auto* s = static_cast<Scene*>(u);
        ++s->calls;
        s->self->stopTimer();
    }, 5, &scene);
    pumpEveryMsUntil(Start + 50);
    EXPECT_EQ(scene.calls, 1);
    EXPECT_FALSE(scene.self->running);
}

TEST_F(TimerTest, ACallbackMayRestartItself) {
    Scene scene;
    scene.self = std::make_unique<Timer_c>();
    scene.self->startTimer([](void* u) {
        auto* s = static_cast<Scene*>(u);
        if (++s->calls == 1)
            s->self->startTimer(Recorder::call, 100, &s->otherCalls);
    }, 5, &scene);
    RunLoop_c::pump();
    pumpEveryMsUntil(Start + 250);
    EXPECT_EQ(scene.calls, 1);
    EXPECT_EQ(scene.otherCalls.times, expectedTimes(100, Start + 1, Start + 250));
}

TEST_F(TimerTest, ACallbackMayDestroyItselfOrAnotherTimer) {
    // Created in both orders, so the destroyed timer is once ahead of and
    // once behind the firing one in the run loop's list.
    for (bool otherFirst : {true, false}) {
        Scene scene;
        if (otherFirst)
            scene.other = std::make_unique<Timer_c>();
        scene.self = std::make_unique<Timer_c>();
        if (!otherFirst)
            scene.other = std::make_unique<Timer_c>();
        scene.other->startTimer(Recorder::call, 5, &scene.otherCalls);
        scene.self->startTimer([](void* u) {
            auto* s = static_cast<Scene*>(u);
            ++s->calls;
            s->other.reset();
            s->self.reset();
        }, 5, &scene);
        RunLoop_c::pump();
        pumpEveryMsUntil(fakeNow + 30);
        EXPECT_EQ(scene.calls, 1);
        EXPECT_LE(scene.otherCalls.times.size(), 1u);
        EXPECT_FALSE(scene.self);
        EXPECT_FALSE(scene.other);
        EXPECT_EQ(RunLoop_c::msUntilNextTimer(), -1);
    }
}

TEST_F(TimerTest, ACallbackMayCreateAndStartATimer) {
    Scene scene;
    scene.self = std::make_unique<Timer_c>();
    scene.self->startTimer([](void* u) {
        auto* s = static_cast<Scene*>(u);
        if (s->created)
            return;
        s->created = std::make_unique<Timer_c>();
        s->created->startTimer(Recorder::call, 10, &s->createdCalls);
    }, 5, &scene);
    RunLoop_c::pump();
    ASSERT_TRUE(scene.created);
    pumpEveryMsUntil(Start + 30);
    EXPECT_EQ(scene.createdCalls.times, expectedTimes(10, Start + 1, Start + 30));
}

TEST_F(TimerTest, ACallbackMayPumpAgainAndEveryTimerStillFiresOnce) {
    Scene scene;
    scene.other = std::make_unique<Timer_c>();  // created first: visited after self
    scene.self = std::make_unique<Timer_c>();
    scene.other->startTimer(Recorder::call, 10, &scene.otherCalls);
    scene.self->startTimer([](void* u) {
        ++static_cast<Scene*>(u)->calls;
        RunLoop_c::pump();  // a modal loop inside the callback
    }, 10, &scene);
    EXPECT_EQ(RunLoop_c::pump(), 1);  // the nested pump counts its own call
    EXPECT_EQ(scene.calls, 1);
    EXPECT_EQ(scene.otherCalls.times.size(), 1u);
}

// A callback that throws (memory ran out inside it, say): the pump hands
// the exception on only after the other due timers have fired, and the
// loop goes on as after a call that returned: the timer fires again at
// its next period, not at once, and a timer destroyed afterwards (as an
// editor's at its close) goes quietly.
TEST_F(TimerTest, ACallbackThatThrowsLeavesTheLoopAsACallThatReturned) {
    Recorder otherCalls, throwerCalls;
    Timer_c other;  // created first: visited after the thrower
    other.startTimer(Recorder::call, 10, &otherCalls);
    auto thrower = std::make_unique<Timer_c>();
    thrower->startTimer([](void* user) {
        Recorder::call(user);
        throw std::bad_alloc();
    }, 10, &throwerCalls);

    // Pumped every millisecond: each firing of the thrower comes out of
    // its pump, and both timers keep their times.
    constexpr int64_t Until = Start + 45;
    int thrown = 0;
    for (; fakeNow <= Until; ++fakeNow) {
        try {
            RunLoop_c::pump();
        } catch (const std::bad_alloc&) {
            ++thrown;
        }
    }
    const std::vector<int64_t> times = expectedTimes(10, Start, Until);
    EXPECT_EQ(throwerCalls.times, times);
    EXPECT_EQ(otherCalls.times, times) << "the other timer fires at the thrower's pumps too";
    EXPECT_EQ(thrown, static_cast<int>(times.size()));

    thrower.reset();
    fakeNow += 20;
    EXPECT_EQ(RunLoop_c::pump(), 1);
    EXPECT_EQ(otherCalls.times.size(), times.size() + 1);
}

// ---------------------------------------------------------------- threads

TEST(TimerThread, AStartFromAnotherThreadFiresOnThePumpingThread) {
    struct Seen {
        std::atomic<int64_t> thread{0};
        std::atomic<int> calls{0};
    } seen;
    Timer_c timer;
    std::atomic<int64_t> pumper{0};
    std::atomic<bool> started{false};
    std::thread pumping([&] {
        pumper = OsLib_c::getCurrentThreadID();
        while (!started)
            std::this_thread::yield();
        while (seen.calls == 0) {
            RunLoop_c::pump();
            std::this_thread::yield();
        }
    });
    timer.startTimer([](void* u) {
        auto* s = static_cast<Seen*>(u);
        s->thread = OsLib_c::getCurrentThreadID();
        ++s->calls;
    }, 25, &seen);
    started = true;
    pumping.join();
    timer.stopTimer();
    EXPECT_EQ(seen.thread.load(), pumper.load());
    EXPECT_NE(seen.thread.load(), OsLib_c::getCurrentThreadID());
}

TEST(TimerThread, StopAndWaitReturnsOnlyAfterACallbackInProgressEnds) {
    // The callback ends once the stopping thread is seen waiting for it,
    // or once the stop has returned without waiting.
    struct Work {
        std::atomic<bool> inside{false};
        std::atomic<bool> finished{false};
        std::atomic<bool> stopReturned{false};
        pid_t stopper = qdvtest::threadId();
    } work;
    Timer_c timer;
    timer.startTimer([](void* u) {
        auto* w = static_cast<Work*>(u);
        w->inside = true;
        while (!w->stopReturned && !qdvtest::waitsInTheKernel(w->stopper))
            std::this_thread::yield();
        w->finished = true;
    }, 25, &work);
    std::thread pumping([] { RunLoop_c::pump(); });
    while (!work.inside)
        std::this_thread::yield();
    timer.stopTimerAndWait();
    // The owner may now free what the callback uses.
    const bool finishedWhenStopped = work.finished.load();
    work.stopReturned = true;
    EXPECT_TRUE(finishedWhenStopped);
    EXPECT_FALSE(timer.running.load());
    pumping.join();
}

TEST(TimerThread, StartsRacingWithPumpsCallBackWithMatchingUserPointers) {
    // The starting threads alternate between two callbacks, each with its own
    // user pointer; a pump must never pair one start's callback with the
    // other start's pointer.
    struct Pair {
        std::atomic<int> calls{0};
        std::atomic<int> mismatches{0};
    };
    static Pair a, b;
    const Timer_c::Callback_t callA = [](void* u) {
        ++a.calls;
        if (u != &a)
            ++a.mismatches;
    };
    const Timer_c::Callback_t callB = [](void* u) {
        ++b.calls;
        if (u != &b)
            ++b.mismatches;
    };
    fakeNow = 0;
    RunLoop_c::setClock(fakeClock);
    Timer_c timer;
    std::atomic<int> done{0};
    std::atomic<int> pumps{0};
    // Two starters (as the audio thread and the user-interface thread may
    // be), each going on until the pumps have overlapped with many starts.
    auto starting = [&](int phase) {
        for (int i = phase; i < 20000 || pumps < 5000; ++i) {
            if (i % 7 == 6)
                timer.stopTimer();
            else if (i % 2)
                timer.startTimer(callA, 1 + i % 5, &a);
            else
                timer.startTimer(callB, 1 + i % 5, &b);
        }
        ++done;
    };
    std::thread first(starting, 0), second(starting, 1);
    while (done < 2) {
        ++fakeNow;
        RunLoop_c::pump();
        ++pumps;
    }
    first.join();
    second.join();
    timer.startTimer(callA, 1, &a);
    RunLoop_c::pump();
    RunLoop_c::setClock(nullptr);
    EXPECT_EQ(a.mismatches.load() + b.mismatches.load(), 0);
    EXPECT_GT(a.calls.load() + b.calls.load(), 0);
}

} // namespace
