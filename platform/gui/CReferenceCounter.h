#pragma once
// Reference counting of the kit's shared objects (views, bitmaps, fonts,
// timers): an object starts with one reference, remember adds one, forget
// drops one and deletes the object at none. The counts are atomic, since
// editors of several plug-in instances share bitmaps and fonts across the
// host's threads. CBaseObject adds notifications, the way timers reach
// their targets.
//
// A debug build (NDEBUG not defined) keeps the set of living counted
// objects and stops the program when a dead one is remembered or forgotten,
// so a forget too many shows where it happens, not where the memory is
// used next.

#include "platform/gui/GuiTypes.h"

#include <atomic>

namespace VSTGUI {

class CReferenceCounter {
public:
    CReferenceCounter();
    virtual ~CReferenceCounter();
    CReferenceCounter(const CReferenceCounter&) = delete;
    CReferenceCounter& operator=(const CReferenceCounter&) = delete;

    void remember();
    void forget();
    int getNbReference() const { return nbReference.load(std::memory_order_relaxed); }

    // Debug builds: whether the object is alive (always true otherwise).
    static bool isAlive(const CReferenceCounter* object);

protected:
    // Objects of static storage that live as long as the process: no count
    // ever frees them.
    struct Permanent_t {};
    explicit CReferenceCounter(Permanent_t);

private:
    std::atomic<int> nbReference{1};
    const bool permanent = false;
};

class CBaseObject : public CReferenceCounter {
public:
    CBaseObject() = default;
    // Timers aimed at the object stop reaching it.
    ~CBaseObject() override;

    // A message from another object, as the timer's "timer fired".
    virtual CMessageResult notify(CBaseObject* sender, const char* message);

private:
    friend class CVSTGUITimer;
    std::atomic<int> timersAimedHere{0};
};

} // namespace VSTGUI
