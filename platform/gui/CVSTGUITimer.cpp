#include "platform/gui/CVSTGUITimer.h"

#include "base/RunLoop_c.h"
#include "base/ScopeExit.h"
#include "platform/gui/AEffGUIEditor.h"
#include "platform/gui/CView.h"

#include <cstring>
#include <mutex>
#include <new>

namespace VSTGUI {

namespace {

// Every timer of the process. The mutex also covers each timer's target and
// guard pointers, which other threads clear.
struct Registry {
    std::mutex mutex;
    CVSTGUITimer* head = nullptr;
};

Registry& registry() {
    // Timers of static storage may outlive statics: never destroyed, and in
    // the library's own storage rather than on the heap, so an unloaded
    // plug-in leaves nothing behind.
    alignas(Registry) static unsigned char storage[sizeof(Registry)];
    static Registry* r = new (storage) Registry;
    return *r;
}

} // namespace

bool CVSTGUITimer::isTimerMessage(const char* message) {
    return message && std::strcmp(message, kMsgTimer) == 0;
}

CVSTGUITimer::CVSTGUITimer(CBaseObject* object, int ms) : target(object), fireTime(ms < 1 ? 1 : ms) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    next = r.head;
    if (next)
        next->previous = this;
    r.head = this;
    if (target)
        target->timersAimedHere.fetch_add(1, std::memory_order_acq_rel);
}

CVSTGUITimer::~CVSTGUITimer() {
    // No call of this timer runs on another thread after this.
    timer.stopTimerAndWait();
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (previous)
        previous->next = next;
    else
        r.head = next;
    if (next)
        next->previous = previous;
    if (target)
        target->timersAimedHere.fetch_sub(1, std::memory_order_acq_rel);
}

void CVSTGUITimer::arm(int64_t delay) {
    timer.startTimerAfter(fired, fireTime, this, int(delay < 0 ? 0 : delay));
}

bool CVSTGUITimer::start() {
    // The guard is the editor that shows the target now.
    if (auto* view = dynamic_cast<CView*>(target)) {
        if (AEffGUIEditor* editor = view->getEditor()) {
            std::lock_guard<std::mutex> lock(registry().mutex);
            guard = editor;
        }
    }
    running.store(true, std::memory_order_release);
    nextDue = RunLoop_c::now() + fireTime;
    arm(fireTime);
    return true;
}

bool CVSTGUITimer::stop() {
    running.store(false, std::memory_order_release);
    timer.stopTimer();
    return true;
}

bool CVSTGUITimer::setFireTime(int ms) {
    fireTime = ms < 1 ? 1 : ms;
    if (running) {
        nextDue = RunLoop_c::now() + fireTime;
        arm(fireTime);
    }
    return true;
}

void CVSTGUITimer::fired(void* user) {
    auto* self = static_cast<CVSTGUITimer*>(user);
    // What the call holds is given back however it ends: a target's work
    // that throws leaves the editor free for its host's other threads, and
    // the objects counted as they were.
    AEffGUIEditor* entered = nullptr;
    const ScopeExit_c leave([&entered] {
        if (entered)
            entered->leave();
    });
    CBaseObject* object = nullptr;
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
        if (AEffGUIEditor* g = self->guard) {
            if (!g->tryEnter()) {
                // Refused: again at the next pump.
                self->timer.startTimerAfter(fired, 0, self, 0);
                return;
            }
            entered = g;
        }
        // Inside the guard the target stays: only the thread that holds
        // the editor destroys it.
        object = self->target;
    }
    if (!self->running.load(std::memory_order_acquire) || !object) {
        self->timer.stopTimer();
        return;
    }
    // The call stands for the earliest due time it makes up; the next is
    // the first due time after now.
    const int64_t now = RunLoop_c::now();
    if (self->nextDue <= now)
        self->nextDue += ((now - self->nextDue) / self->fireTime + 1) * self->fireTime;
    self->arm(self->nextDue - now);

    // Both may be forgotten by the notification; they go after it, and
    // before the editor is left.
    self->remember();
    const ScopeExit_c selfKept([self] { self->forget(); });
    object->remember();
    const ScopeExit_c objectKept([object] { object->forget(); });
    object->notify(self, kMsgTimer);
}

void CVSTGUITimer::targetGone(CBaseObject* object) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (CVSTGUITimer* t = r.head; t; t = t->next) {
        if (t->target != object)
            continue;
        t->target = nullptr;
        t->running.store(false, std::memory_order_release);
        t->timer.stopTimer();
        object->timersAimedHere.fetch_sub(1, std::memory_order_acq_rel);
    }
}

void CVSTGUITimer::editorGone(AEffGUIEditor* editor) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (CVSTGUITimer* t = r.head; t; t = t->next) {
        if (t->guard != editor)
            continue;
        t->guard = nullptr;
        t->running.store(false, std::memory_order_release);
        t->timer.stopTimer();
    }
}

} // namespace VSTGUI
