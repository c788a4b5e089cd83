#include "base/RunLoop_c.h"

#include "base/OsLib_c.h"
#include "base/ScopeExit.h"
#include "base/Timer_c.h"

#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>

namespace {

// The place of one pump in the timer list. A timer destroyed by a callback
// moves every active cursor past it, so pumps (nested ones included) never
// touch a timer that is gone.
struct Cursor_t {
    Timer_c* current = nullptr;
    Timer_c* next = nullptr;
    Cursor_t* outer = nullptr;
};

struct State_t {
    std::recursive_mutex mutex;
    Timer_c* head = nullptr;
    Cursor_t* cursors = nullptr;
    std::atomic<RunLoop_c::Clock_t> clock{nullptr};
};

State_t& state() {
    // Made by the first timer, so it is destroyed after every timer, static
    // timers included; a plug-in library that is unloaded takes it along.
    static State_t s;
    return s;
}

// The repeat interval in milliseconds: the milliseconds times 0.001 in
// single precision, as seconds.
double intervalMs(int milliseconds) {
    const float seconds = float(milliseconds) * 0.001f;
    return double(seconds) * 1000.0;
}

} // namespace

double RunLoop_c::firstDue(const Timer_c::Settings_t& settings, double moment) {
    if (settings.firstDelay > 0)
        return double(settings.startTime + settings.firstDelay);
    return moment;
}

int64_t RunLoop_c::now() {
    const Clock_t clock = state().clock.load(std::memory_order_acquire);
    return clock ? clock() : OsLib_c::getMilliseconds();
}

void RunLoop_c::setClock(Clock_t clock) { state().clock.store(clock, std::memory_order_release); }

void RunLoop_c::add(Timer_c* timer) {
    State_t& s = state();
    std::lock_guard<std::recursive_mutex> guard(s.mutex);
    timer->previous = nullptr;
    timer->next = s.head;
    if (s.head)
        s.head->previous = timer;
    s.head = timer;
}

void RunLoop_c::waitForCallbacks() {
    // A pump holds the lock while it calls back.
    std::lock_guard<std::recursive_mutex> guard(state().mutex);
}

void RunLoop_c::remove(Timer_c* timer) {
    State_t& s = state();
    std::lock_guard<std::recursive_mutex> guard(s.mutex);
    for (Cursor_t* c = s.cursors; c; c = c->outer) {
        if (c->current == timer)
            c->current = nullptr;
        if (c->next == timer)
            c->next = timer->next;
    }
    if (timer->previous)
        timer->previous->next = timer->next;
    else
        s.head = timer->next;
    if (timer->next)
        timer->next->previous = timer->previous;
    timer->previous = timer->next = nullptr;
}

int RunLoop_c::pump() {
    State_t& s = state();
    std::lock_guard<std::recursive_mutex> guard(s.mutex);
    const int64_t time = now();
    const double moment = double(time);

    // Linked in for the pump and out again however it ends: a cursor left
    // behind would be written through by every later remove.
    Cursor_t cursor;
    cursor.next = s.head;
    cursor.outer = s.cursors;
    s.cursors = &cursor;
    const ScopeExit_c unlinked([&s, &cursor] { s.cursors = cursor.outer; });

    // What a callback throws (a failed allocation, say) is handed on once
    // every due timer has had its call: one failing timer keeps none of the
    // others from firing, at this pump or any later one.
    std::exception_ptr thrown;
    int calls = 0;
    while (cursor.next) {
        Timer_c* timer = cursor.next;
        cursor.current = timer;
        cursor.next = timer->next;

        if (!timer->running.load(std::memory_order_acquire) || timer->firing)
            continue;
        Timer_c::Settings_t settings;
        if (!timer->readSettings(&settings))
            continue;
        if (settings.version != timer->armedVersion) {
            // Started (again) since the last pump: due at once, or after
            // its first delay.
            timer->armedVersion = settings.version;
            timer->nextDue = firstDue(settings, moment);
        }
        if (moment < timer->nextDue)
            continue;

        timer->firing = true;
        if (settings.callback) {
            try {
                settings.callback(settings.user);
            } catch (...) {
                if (!thrown)
                    thrown = std::current_exception();
            }
            ++calls;
        }
        if (cursor.current != timer)
            continue;  // the callback destroyed it
        timer->firing = false;

        // Schedule the next firing, unless the callback stopped or restarted
        // the timer. Missed periods are skipped, not made up.
        if (timer->running.load(std::memory_order_acquire) &&
            timer->version.load(std::memory_order_acquire) == settings.version) {
            const double step = intervalMs(settings.interval);
            if (step > 0.0) {
                timer->nextDue += step;
                if (timer->nextDue <= moment)
                    timer->nextDue += (std::floor((moment - timer->nextDue) / step) + 1.0) * step;
            } else {
                timer->nextDue = moment;  // no interval: fires at every pump
            }
        }
    }
    if (thrown)
        std::rethrow_exception(thrown);
    return calls;
}

int64_t RunLoop_c::msUntilNextTimer() {
    State_t& s = state();
    std::lock_guard<std::recursive_mutex> guard(s.mutex);
    const double moment = double(now());
    int64_t best = -1;
    for (Timer_c* timer = s.head; timer; timer = timer->next) {
        if (!timer->running.load(std::memory_order_acquire))
            continue;
        Timer_c::Settings_t settings;
        if (!timer->readSettings(&settings))
            return 0;  // a start is being written: look again at once
        const double due =
            settings.version == timer->armedVersion ? timer->nextDue : firstDue(settings, moment);
        const int64_t wait = due > moment ? int64_t(std::ceil(due - moment)) : 0;
        if (best < 0 || wait < best)
            best = wait;
    }
    return best;
}
