#pragma once
// The kit's timer: it notifies its target with the message "timer fired"
// every fire time while it runs, on the thread that pumps the run loop. A
// start counts from its own moment: a 200 ms timer started at 0 fires at
// 200, 400, 600 ms, at the first pump at or after each of those times
// (missed periods are skipped, not made up). start on a running timer
// starts it anew; stop in the target's notify ends it at once; setFireTime
// while running counts the new time from that moment.
//
// Hosts pump the run loop from any of their user-interface calls, on any of
// their threads, so every notification runs inside the entry guard of the
// editor that shows the target (AEffGUIEditor::tryEnter and leave), taken
// when the timer starts. A notification the guard refuses comes at the next
// pump instead, and the schedule goes on from its own due times. A target
// that is destroyed is never notified again, nor is one whose editor went.

#include "base/Timer_c.h"
#include "platform/gui/CReferenceCounter.h"

#include <atomic>
#include <cstdint>

namespace VSTGUI {

class AEffGUIEditor;

class CVSTGUITimer : public CBaseObject {
public:
    // The message of every notification.
    static constexpr const char* kMsgTimer = "timer fired";
    // Whether a notification's message is the timer's (compared as text).
    static bool isTimerMessage(const char* message);

    CVSTGUITimer(CBaseObject* target, int fireTimeMs = 100);
    ~CVSTGUITimer() override;

    bool start();
    bool stop();
    // Milliseconds, at least 1.
    bool setFireTime(int ms);
    int getFireTime() const { return fireTime; }
    bool isRunning() const { return running.load(std::memory_order_acquire); }
    CBaseObject* getTarget() const { return target; }

    // The kit tells the timers: the object is being destroyed, the editor
    // is going away.
    static void targetGone(CBaseObject* object);
    static void editorGone(AEffGUIEditor* editor);

private:
    static void fired(void* self);
    // Fire at the first pump `delay` milliseconds from now (0: the next).
    void arm(int64_t delay);

    Timer_c timer;
    CBaseObject* target;
    AEffGUIEditor* guard = nullptr;
    int fireTime;
    std::atomic<bool> running{false};
    int64_t nextDue = 0;  // run-loop milliseconds of the next notification

    // The list of all timers, for targetGone and editorGone.
    CVSTGUITimer* previous = nullptr;
    CVSTGUITimer* next = nullptr;
};

} // namespace VSTGUI
