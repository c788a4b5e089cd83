#pragma once
// The engine's hold on the REX Shared Library: one process loads it once.
// The first engine instance that starts loads it, later instances share it,
// and the last instance to go unloads it. When loading fails, the instance
// runs without REX and tells the user why, unless the user chose to
// suppress these reports for a number of starts (preference
// "QDV REX Error Suppress").
//
// Each engine instance owns one VandrelRex_c: acquire in its constructor,
// release in its destructor. Instances may be built and destroyed on
// different threads; RexLoaderLock guards the instance count and every load
// and unload. Messages and questions go through the base library's
// responder, on the calling (user-interface) thread.

#include "base/Lock_c.h"

#include <cstdint>

class WaveRAM2_c;

// How the library is loaded and unloaded: the REX binding's REXLoadDLL and
// REXUnloadDLL, unless a test hands others.
struct RexLoader_t {
    int32_t (*load)();
    void (*unload)();
    static RexLoader_t library();
};

class VandrelRex_c {
public:
    // Preference key of the number of starts whose load errors stay silent.
    static constexpr const char* SuppressKey = "QDV REX Error Suppress";
    // The number of starts a "Yes" to the suppression question silences.
    static constexpr int SuppressStarts = 100;
    // Load result that is reported by the question alone.
    static constexpr int32_t ResultWithoutMessage = 201;

    // Guards RexInstanceNum and every load and unload of the library.
    static Lock_c RexLoaderLock;
    // Live instances that hold the library.
    static int RexInstanceNum;

    explicit VandrelRex_c(RexLoader_t loader = RexLoader_t::library());
    // Gives back a reference still held, so an instance whose construction
    // failed after acquire does not keep the library loaded.
    ~VandrelRex_c();
    VandrelRex_c(const VandrelRex_c&) = delete;
    VandrelRex_c& operator=(const VandrelRex_c&) = delete;

    // Takes this instance's reference on the library, loading it when no
    // instance holds it. On success the sample memory is told that REX
    // decoding is available and the result is true; on failure the user is
    // told (or the report is suppressed) and REX stays off in the instance.
    // A second call while the reference is held changes nothing.
    bool acquire(WaveRAM2_c& sampleMemory);
    // Gives the reference back; the last instance unloads the library.
    void release();
    // The instance's REX reference flag.
    bool holdsReference() const { return referenced; }

    // RexInstanceNum, read under the lock.
    static int instanceCount();
    // The message shown for a failed load result; null for the result that
    // is reported by the question alone.
    static const char* loadErrorMessage(int32_t result);

private:
    // Reports a failed load, or counts down the suppressed starts.
    static void reportLoadError(int32_t result);

    RexLoader_t loader;
    bool referenced = false;
};
