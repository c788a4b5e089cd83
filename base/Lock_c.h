#pragma once
// The one lock type of the system: a recursive mutex. Read and write
// permission take the same mutex; the immediate read permission only tries,
// for the audio thread, which skips the guarded work when it gets false.

#include <mutex>

class Lock_c {
public:
    Lock_c() = default;
    virtual ~Lock_c() = default;
    Lock_c(const Lock_c&) = delete;
    Lock_c& operator=(const Lock_c&) = delete;

    bool getReadPermission() { mutex.lock(); return true; }
    bool getWritePermission() { mutex.lock(); return true; }
    bool getImmediateReadPermission() { return mutex.try_lock(); }
    void releaseReadPermission() { mutex.unlock(); }
    void releaseWritePermission() { mutex.unlock(); }

private:
    std::recursive_mutex mutex;
};

// Holds a lock's write permission for a scope.
class LockGuard_c {
public:
    explicit LockGuard_c(Lock_c& lock) : lock(lock) { lock.getWritePermission(); }
    ~LockGuard_c() { lock.releaseWritePermission(); }
    LockGuard_c(const LockGuard_c&) = delete;
    LockGuard_c& operator=(const LockGuard_c&) = delete;

private:
    Lock_c& lock;
};
