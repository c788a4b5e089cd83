#include "base/Timer_c.h"

#include "base/RunLoop_c.h"

Timer_c::Timer_c() { RunLoop_c::add(this); }

Timer_c::~Timer_c() {
    stopTimer();
    callback.store(nullptr, std::memory_order_relaxed);
    RunLoop_c::remove(this);
}

static_assert(std::atomic<Timer_c::Callback_t>::is_always_lock_free && std::atomic<void*>::is_always_lock_free &&
                  std::atomic<int>::is_always_lock_free && std::atomic<uint32_t>::is_always_lock_free &&
                  std::atomic<int64_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the audio thread starts timers: their fields must be lock-free");

bool Timer_c::startTimer(Callback_t newCallback, int milliseconds, void* newUser) {
    return startTimerAfter(newCallback, milliseconds, newUser, 0);
}

bool Timer_c::startTimerAfter(Callback_t newCallback, int milliseconds, void* newUser, int delayMs) {
    // The clock is read before the write begins: a fake clock of a test may
    // take its own lock.
    const int64_t begin = delayMs > 0 ? RunLoop_c::now() : 0;
    // Take the writer's side of the sequence lock. When another thread is
    // starting this timer at this very moment, its start stands for ours:
    // nothing here ever waits.
    uint32_t v = version.load(std::memory_order_relaxed);
    do {
        if (v & 1) {
            running.store(true, std::memory_order_release);
            return true;
        }
    } while (!version.compare_exchange_weak(v, v + 1, std::memory_order_relaxed));
    std::atomic_thread_fence(std::memory_order_release);
    callback.store(newCallback, std::memory_order_relaxed);
    user.store(newUser, std::memory_order_relaxed);
    interval.store(milliseconds, std::memory_order_relaxed);
    firstDelay.store(delayMs > 0 ? delayMs : 0, std::memory_order_relaxed);
    startTime.store(begin, std::memory_order_relaxed);
    version.store(v + 2, std::memory_order_release);
    running.store(true, std::memory_order_release);
    return true;
}

void Timer_c::stopTimer() { running.store(false, std::memory_order_release); }

void Timer_c::stopTimerAndWait() {
    stopTimer();
    RunLoop_c::waitForCallbacks();
}

bool Timer_c::readSettings(Settings_t* out) const {
    const uint32_t before = version.load(std::memory_order_acquire);
    if (before & 1)
        return false;  // a start is writing; the next pump sees it
    out->callback = callback.load(std::memory_order_relaxed);
    out->user = user.load(std::memory_order_relaxed);
    out->interval = interval.load(std::memory_order_relaxed);
    out->firstDelay = firstDelay.load(std::memory_order_relaxed);
    out->startTime = startTime.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    out->version = before;
    return version.load(std::memory_order_relaxed) == before;
}
