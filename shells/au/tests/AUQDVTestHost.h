#pragma once
// The identity a test program gives the units it opens in process, as a
// host program exports it (AUHostServices.h): the bundle identifier and
// short version the units read when they are made and initialised, and the
// window new views show in. The program links AUQDVTestHost.cpp and exports
// its services.

#include <cstdint>

namespace auqdvtest {

// Null for either: the host does not tell it.
void setHostIdentity(const char* identifier, const char* version);
// An X11 window id; 0: views are headless.
void setHostViewParent(uintptr_t window);

} // namespace auqdvtest
