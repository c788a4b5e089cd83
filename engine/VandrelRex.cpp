// The once-per-process load of the REX Shared Library, its instance count
// and the reports of a failed load.
#include "engine/VandrelRex.h"

#include "base/OsLib_c.h"
#include "samples/RexLibrary.h"
#include "samples/WaveRAM2_c.h"

Lock_c VandrelRex_c::RexLoaderLock;
int VandrelRex_c::RexInstanceNum = 0;

namespace {

constexpr const char* ErrorTitle = "Error!";
constexpr const char* QuestionTitle = "REX Load Error";
constexpr const char* SuppressQuestion = "Shall QDV suppress further REX load Errors ?";
constexpr const char* SuppressConfirmation = "QDV will suppress further REX load Errors for the next 100 Starts.";

int32_t loadLibrary() { return REXLoadDLL(); }
void unloadLibrary() { REXUnloadDLL(); }

} // namespace

RexLoader_t RexLoader_t::library() { return RexLoader_t{loadLibrary, unloadLibrary}; }

VandrelRex_c::VandrelRex_c(RexLoader_t loader) : loader(loader) {}

VandrelRex_c::~VandrelRex_c() { release(); }

bool VandrelRex_c::acquire(WaveRAM2_c& sampleMemory) {
    LockGuard_c hold(RexLoaderLock);
    if (referenced)
        return true;
    if (RexInstanceNum <= 0) {
        const int32_t result = loader.load();
        if (result != RexCode::Ok) {
            // The count stays as it is, so the next instance tries again.
            reportLoadError(result);
            return false;
        }
    }
    referenced = true;
    sampleMemory.setFlagRexAvailable(true);
    ++RexInstanceNum;
    return true;
}

void VandrelRex_c::release() {
    LockGuard_c hold(RexLoaderLock);
    if (!referenced)
        return;
    --RexInstanceNum;
    if (RexInstanceNum <= 0)
        loader.unload();
    referenced = false;
}

int VandrelRex_c::instanceCount() {
    LockGuard_c hold(RexLoaderLock);
    return RexInstanceNum;
}

const char* VandrelRex_c::loadErrorMessage(int32_t result) {
    switch (result) {
    case RexCode::LoadOutOfMemory:
        return "Not enough memory to load REX shared library. REX support will be disabled";
    case RexCode::LoadFailed:
        return "REX shared library could not be loaded for unknown reason. REX support will be disabled!";
    case RexCode::LibraryTooOld:
        return "Installed REX shared library file is too old to be used with QD V. REX support will be disabled!";
    case RexCode::LibraryNotFound:
        return "Can't find REX shared library file! REX support will be disabled!";
    case RexCode::LibraryTooNew:
        return "Your system has newer REX shared library, that QD V cannot handle. REX support will be disabled!";
    case RexCode::LibraryOutOfMemory:
        return "REX shared library reported OutOfMemory condition. REX support will be disabled!";
    case RexCode::SystemNotSupported:
        return "REX handling isn't supported on your operating system, therefore REX functionality won't be "
               "available!";
    case ResultWithoutMessage:
        return nullptr;
    default:
        return "A serious error occured while loading REX shared library. REX support will be disabled!";
    }
}

void VandrelRex_c::reportLoadError(int32_t result) {
    // Counted down in the file as it is now: instances starting at once in
    // other processes (or in the other plug-in of this one) each take one
    // start off the count, none puts back a count another took from.
    bool suppressed = false;
    const bool counted = OsLib_c::updateLong(
        SuppressKey,
        [&suppressed](const int* now, int* next) {
            suppressed = now != nullptr && *now > 0;
            if (suppressed)
                *next = *now - 1;
            return suppressed;
        },
        true);
    // A count that cannot be taken down (the preferences cannot be written,
    // which is told) still suppresses as the file holds it.
    if (!counted) {
        int left = 0;
        suppressed = OsLib_c::recallLong(SuppressKey, &left) && left > 0;
    }
    if (suppressed)
        return;
    // The library is the machine's: told once in all, whatever instance,
    // plug-in library or process loads it first.
    if (const char* message = loadErrorMessage(result))
        OsLib_c::tellMachineWide(ErrorTitle, message);
    // Asked without keeping the host waiting where another instance's
    // editor window is open; the answer touches the preferences alone, so
    // it needs no instance.
    OsLib_c::askUserThen(QuestionTitle, SuppressQuestion, nullptr, [](bool yes) {
        if (yes && OsLib_c::remindLong(SuppressKey, SuppressStarts))
            OsLib_c::tellMachineWide(QuestionTitle, SuppressConfirmation);
        return true;
    });
}
