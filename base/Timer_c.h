#pragma once
// A repeating timer whose callback runs on the thread that pumps the run
// loop (RunLoop_c.h), the user-interface thread.
//
// startTimer and stopTimer may be called from any thread, the audio thread
// included: they only set atomic fields, never allocate and never wait. The
// run loop reads them at its next pump. A started timer fires at the next
// pump and then once every interval. When two threads start one timer at
// the same moment, one of the two starts takes effect.

#include <atomic>
#include <cstdint>

class RunLoop_c;

class Timer_c {
public:
    using Callback_t = void (*)(void* user);

    Timer_c();
    // Stops the timer and forgets the callback; waits while the run loop is
    // calling back on another thread.
    virtual ~Timer_c();
    Timer_c(const Timer_c&) = delete;
    Timer_c& operator=(const Timer_c&) = delete;

    // Stores callback, interval and user pointer and (re)arms the timer: it
    // fires at the next pump, then every milliseconds * 0.001f seconds
    // (single precision). A timer that is running is re-armed, never
    // doubled. True.
    bool startTimer(Callback_t callback, int milliseconds, void* user);
    // As startTimer, but the first call comes at the first pump at or after
    // delayMs whole milliseconds of the run loop's clock from now (0: at the
    // next pump); the later ones every interval after that first due time.
    bool startTimerAfter(Callback_t callback, int milliseconds, void* user, int delayMs);
    // Ends the calls; the callback and user pointer stay stored. Harmless
    // when the timer is not running.
    void stopTimer();
    // stopTimer, then waits while the run loop is calling back on another
    // thread, so the owner may free what the callback uses. Not for the
    // audio thread.
    void stopTimerAndWait();

    int getInterval() const { return interval.load(std::memory_order_relaxed); }

    // True while the timer is started; owners read it before they start it.
    std::atomic<bool> running{false};

private:
    friend class RunLoop_c;

    // What a start stored, read consistently by the run loop.
    struct Settings_t {
        Callback_t callback;
        void* user;
        int interval;
        int firstDelay;
        int64_t startTime;
        uint32_t version;
    };
    bool readSettings(Settings_t* out) const;

    // Written by start (sequence lock: version is odd while a start writes).
    std::atomic<Callback_t> callback{nullptr};
    std::atomic<void*> user{nullptr};
    std::atomic<int> interval{50};
    std::atomic<int> firstDelay{0};       // milliseconds; 0: at the next pump
    std::atomic<int64_t> startTime{0};    // the run loop's clock at the start
    std::atomic<uint32_t> version{0};

    // The run loop's bookkeeping, guarded by its lock.
    Timer_c* previous = nullptr;
    Timer_c* next = nullptr;
    uint32_t armedVersion = 0;  // the start the schedule belongs to
    double nextDue = 0.0;       // milliseconds of the run loop's clock
    bool firing = false;
};
