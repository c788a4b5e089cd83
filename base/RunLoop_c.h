#pragma once
// The process-wide run loop of the user-interface thread. It has no thread
// of its own: the host's user-interface calls (editor idle, idle, dispatcher
// calls) and tests pump it, and every pump calls back the timers that are
// due, on the pumping thread. A callback may start, stop, create or destroy
// timers, and may pump again (a modal loop).

#include "base/Timer_c.h"

#include <cstdint>

class RunLoop_c {
public:
    using Clock_t = int64_t (*)();

    // Fires every due timer once; a timer that missed periods fires once and
    // skips them. Gives the number of callbacks called. What a callback
    // throws comes out of the pump after every other due timer has fired,
    // and leaves the loop as after a call that returned.
    static int pump();
    // Milliseconds until the next timer is due (0: due now), -1 when no
    // timer runs.
    static int64_t msUntilNextTimer();

    // The clock the timers run on; null puts back OsLib_c::getMilliseconds.
    static void setClock(Clock_t clock);
    static int64_t now();

private:
    friend class Timer_c;
    static void add(Timer_c* timer);
    static void remove(Timer_c* timer);
    // Returns once no other thread is inside a pump's callbacks.
    static void waitForCallbacks();
    // When a timer that was (re)started is first due.
    static double firstDue(const Timer_c::Settings_t& settings, double moment);
};
