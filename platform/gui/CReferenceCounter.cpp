#include "platform/gui/CReferenceCounter.h"

#include "platform/gui/CVSTGUITimer.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <set>

namespace VSTGUI {

#ifndef NDEBUG
namespace {

struct LiveObjects {
    std::mutex mutex;
    // A tree holds no memory once empty, so nothing is left on the heap
    // when a plug-in library holding the kit is unloaded.
    std::set<const CReferenceCounter*> objects;
};

LiveObjects& live() {
    // Never destroyed (objects of static storage may go after it), and kept
    // in the library's own storage rather than on the heap.
    alignas(LiveObjects) static unsigned char storage[sizeof(LiveObjects)];
    static LiveObjects* registry = new (storage) LiveObjects;
    return *registry;
}

void enter(const CReferenceCounter* object) {
    std::lock_guard<std::mutex> guard(live().mutex);
    live().objects.insert(object);
}

void leave(const CReferenceCounter* object) {
    std::lock_guard<std::mutex> guard(live().mutex);
    live().objects.erase(object);
}

// Only the address is used: the object may be gone.
void requireAlive(const CReferenceCounter* object, const char* what) {
    if (CReferenceCounter::isAlive(object))
        return;
    std::fprintf(stderr, "GUI kit: %s of a dead object at %p\n", what, static_cast<const void*>(object));
    std::abort();
}

} // namespace
#endif

CReferenceCounter::CReferenceCounter() {
#ifndef NDEBUG
    enter(this);
#endif
}

CReferenceCounter::CReferenceCounter(Permanent_t) : permanent(true) {
#ifndef NDEBUG
    enter(this);
#endif
}

CReferenceCounter::~CReferenceCounter() {
#ifndef NDEBUG
    leave(this);
#endif
}

bool CReferenceCounter::isAlive(const CReferenceCounter* object) {
#ifndef NDEBUG
    std::lock_guard<std::mutex> guard(live().mutex);
    return live().objects.count(object) != 0;
#else
    (void)object;
    return true;
#endif
}

void CReferenceCounter::remember() {
#ifndef NDEBUG
    requireAlive(this, "remember");
#endif
    nbReference.fetch_add(1, std::memory_order_relaxed);
}

void CReferenceCounter::forget() {
#ifndef NDEBUG
    // Checked before any field is read: a dead object's fields are gone.
    requireAlive(this, "forget");
#endif
    if (nbReference.fetch_sub(1, std::memory_order_acq_rel) == 1 && !permanent)
        delete this;
}

CBaseObject::~CBaseObject() {
    if (timersAimedHere.load(std::memory_order_acquire) > 0)
        CVSTGUITimer::targetGone(this);
}

CMessageResult CBaseObject::notify(CBaseObject*, const char*) { return kMessageUnknown; }

} // namespace VSTGUI
