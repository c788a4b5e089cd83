#pragma once
// The one lock type of the system: a recursive mutex. Read and write
// permission take the same mutex; the immediate read permission only tries,
// for the audio thread, which skips the guarded work when it gets false.
//
// Locks that the audio thread tries many times a block (a sample layer's, an
// instrument's render and parameter locks) share an AudioGate_c: while no
// other thread holds or waits for any of them, the audio thread enters the
// gate once for its block and reads what they guard without trying each
// mutex (one atomic check instead of a try and a release per lock and
// piece); a thread that takes one of them meanwhile waits until the audio
// thread has left the gate, and while it holds it the audio thread tries
// the mutexes as ever.

#include <atomic>
#include <mutex>
#include <thread>

class AudioGate_c {
public:
    // Audio thread, around the work of a block: true when no other thread
    // holds or waits for a gated lock. The audio thread's reads through
    // tryAudioRead then pass without the mutexes until leaveAudio.
    bool enterAudio() {
        audioThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
        inside.store(true);
        free = writers.load() == 0;
        if (!free)
            inside.store(false, std::memory_order_release);
        return free;
    }
    void leaveAudio() {
        if (!free)
            return;
        free = false;
        inside.store(false, std::memory_order_release);
    }
    // Audio thread only: whether its reads pass without the mutexes now.
    bool audioFree() const { return free; }

    // Any other thread, before it takes a gated lock: counts itself in and
    // waits until the audio thread is out of the gate (the rest of a block
    // at most: the audio thread never waits inside it).
    void enterWriter() {
        writers.fetch_add(1);
        // The audio thread itself (which never takes a gated lock waiting,
        // but may) does not wait for its own leaving.
        while (inside.load() && std::this_thread::get_id() != audioThread.load(std::memory_order_relaxed))
            std::this_thread::yield();
    }
    void leaveWriter() { writers.fetch_sub(1, std::memory_order_release); }
    int getWriters() const { return writers.load(); }

private:
    std::atomic<int> writers{0};
    std::atomic<bool> inside{false};
    // The thread inside: written by it before `inside`, read by a writer
    // only while `inside` holds.
    std::atomic<std::thread::id> audioThread{};
    bool free = false;  // audio thread only
};

class Lock_c {
public:
    Lock_c() = default;
    virtual ~Lock_c() = default;
    Lock_c(const Lock_c&) = delete;
    Lock_c& operator=(const Lock_c&) = delete;

    // Puts the lock behind a gate (null: none); before any thread uses it.
    void setGate(AudioGate_c* g) { gate = g; }

    bool getReadPermission() {
        lockWaiting();
        return true;
    }
    bool getWritePermission() {
        lockWaiting();
        return true;
    }
    bool getImmediateReadPermission() {
        if (!mutex.try_lock())
            return false;
        ++holds;
        return true;
    }
    void releaseReadPermission() { release(); }
    void releaseWritePermission() { release(); }

    // Audio thread: a try of the read permission that passes at once while
    // the audio thread is inside the lock's gate with no writer; release it
    // with releaseAudioRead in the same block.
    bool tryAudioRead() { return (gate != nullptr && gate->audioFree()) || getImmediateReadPermission(); }
    void releaseAudioRead() {
        if (gate == nullptr || !gate->audioFree())
            releaseReadPermission();
    }

private:
    void lockWaiting() {
        if (gate != nullptr)
            gate->enterWriter();
        mutex.lock();
        ++holds;
        if (gate != nullptr)
            ++gatedHolds;
    }
    void release() {
        // The holder's counts: the gate is left when the mutex is let go for
        // good, whatever order the nested holds are given back in.
        int leave = 0;
        if (--holds == 0) {
            leave = gatedHolds;
            gatedHolds = 0;
        }
        AudioGate_c* const g = gate;
        mutex.unlock();
        for (; leave > 0; --leave)
            g->leaveWriter();
    }

    std::recursive_mutex mutex;
    AudioGate_c* gate = nullptr;
    // Holds of the mutex, and those that entered the gate: changed only by
    // the thread holding the mutex.
    int holds = 0;
    int gatedHolds = 0;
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
