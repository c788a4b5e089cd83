#pragma once
// What a host program tells the units it loads, through functions it
// exports under these names (a program exports them by defining them with
// QDV_AU_HOST_SERVICE and linking with -Wl,--export-dynamic-symbol=QDVAUHost*).
// A unit finds them at run time; a function that is absent, or answers
// null, means the host does not say. Each may be called from any thread.
//
// And what a unit library exports for its host: QDVAUPumpRunLoop, the pump
// of the unit's main run loop (its timers), which the host calls from its
// user-interface thread.

#include <cstdint>

#define QDV_AU_HOST_SERVICE extern "C" __attribute__((visibility("default")))

extern "C" {
// The host application's bundle identifier ("com.example.host").
using QDVAUHostBundleIdentifier_t = const char* (*)();
// Its short version text ("7.0.1").
using QDVAUHostBundleShortVersion_t = const char* (*)();
// The window new views are shown in: an X11 window id, or 0 for none (a
// headless view).
using QDVAUHostViewParent_t = uintptr_t (*)();

// Exported by each unit library: fires the unit's due timers; answers the
// callbacks called and, in *msUntilNextTimer (when not null), the
// milliseconds until the next timer is due (-1: none runs).
using QDVAUPumpRunLoop_t = int (*)(int64_t* msUntilNextTimer);
}

inline constexpr const char* kQDVAUHostBundleIdentifierName = "QDVAUHostBundleIdentifier";
inline constexpr const char* kQDVAUHostBundleShortVersionName = "QDVAUHostBundleShortVersion";
inline constexpr const char* kQDVAUHostViewParentName = "QDVAUHostViewParent";
inline constexpr const char* kQDVAUPumpRunLoopName = "QDVAUPumpRunLoop";

// The host's service of that name, or null.
void* AUFindHostService(const char* name);
