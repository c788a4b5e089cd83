// The host services of a test program that opens units in process.
#include "shells/au/tests/AUQDVTestHost.h"

#include "platform/au/AUHostServices.h"

namespace {

const char* gIdentifier = nullptr;
const char* gVersion = nullptr;
uintptr_t gViewParent = 0;

} // namespace

QDV_AU_HOST_SERVICE const char* QDVAUHostBundleIdentifier() { return gIdentifier; }
QDV_AU_HOST_SERVICE const char* QDVAUHostBundleShortVersion() { return gVersion; }
QDV_AU_HOST_SERVICE uintptr_t QDVAUHostViewParent() { return gViewParent; }

namespace auqdvtest {

void setHostIdentity(const char* identifier, const char* version) {
    gIdentifier = identifier;
    gVersion = version;
}

void setHostViewParent(uintptr_t window) { gViewParent = window; }

} // namespace auqdvtest
