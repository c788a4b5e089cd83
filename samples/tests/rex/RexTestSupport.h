#pragma once
// Helpers of the REX tests: naming the library the binding loads, and
// asking the system whether a library is mapped into the process.

#include "samples/RexLibrary.h"

#include <cstdlib>
#include <dlfcn.h>
#include <optional>
#include <string>

namespace testrex {

// Sets QDV_REX_LIBRARY for a scope (unset for nullopt) and puts the
// previous value back after.
class ScopedRexLibrary {
public:
    explicit ScopedRexLibrary(std::optional<std::string> file) {
        if (const char* before = std::getenv(RexLibraryEnvironment))
            previous = before;
        apply(file);
    }
    ~ScopedRexLibrary() { apply(previous); }
    ScopedRexLibrary(const ScopedRexLibrary&) = delete;
    ScopedRexLibrary& operator=(const ScopedRexLibrary&) = delete;

private:
    static void apply(const std::optional<std::string>& file) {
        if (file)
            setenv(RexLibraryEnvironment, file->c_str(), 1);
        else
            unsetenv(RexLibraryEnvironment);
    }
    std::optional<std::string> previous;
};

// Whether the library file is mapped into the process now; looking does
// not load it.
inline bool isMapped(const std::string& file) {
    void* handle = dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

} // namespace testrex
