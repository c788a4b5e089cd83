// Run-time binding of the REX Shared Library: dlopen, the five entry points
// and the calls that go through them.
#include "samples/RexLibrary.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <unistd.h>

namespace {

// The resolved entry points of the open library.
struct EntryTable_t {
    void* library = nullptr;
    RexCreateEntry_t create = nullptr;
    RexGetInfoEntry_t getInfo = nullptr;
    RexGetSliceInfoEntry_t getSliceInfo = nullptr;
    RexRenderSliceEntry_t renderSlice = nullptr;
    RexDeleteEntry_t remove = nullptr;
};

// Loading and unloading take the mutex; the decoding calls read the
// published table without it.
std::mutex loaderMutex;
EntryTable_t table;
std::atomic<const EntryTable_t*> published{nullptr};

const char* libraryName() {
    const char* named = std::getenv(RexLibraryEnvironment);
    return named && *named ? named : RexLibraryFileName;
}

bool contains(const char* text, const char* part) { return text && std::strstr(text, part); }

// The result of a failed dlopen of name: a path that does not exist, or a
// name the search did not find, is a missing library; a missing dependency
// of the library is not (its message names the dependency).
int32_t openFailure(const char* name, const char* error) {
    if (contains(error, "Cannot allocate memory"))
        return RexCode::LoadOutOfMemory;
    if (std::strchr(name, '/'))
        return access(name, F_OK) == 0 ? RexCode::LoadFailed : RexCode::LibraryNotFound;
    const size_t length = std::strlen(name);
    const bool aboutName = error && std::strncmp(error, name, length) == 0 && error[length] == ':';
    return aboutName && contains(error, "No such file or directory") ? RexCode::LibraryNotFound
                                                                      : RexCode::LoadFailed;
}

template <typename Entry_t>
bool resolve(void* library, const char* name, Entry_t* entry) {
    *entry = reinterpret_cast<Entry_t>(dlsym(library, name));
    return *entry != nullptr;
}

const EntryTable_t* entries() { return published.load(std::memory_order_acquire); }

} // namespace

int32_t REXLoadDLL() {
    std::lock_guard<std::mutex> hold(loaderMutex);
    if (published.load(std::memory_order_relaxed))
        return RexCode::Ok;
    const char* name = libraryName();
    dlerror();
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return openFailure(name, dlerror());
    EntryTable_t loaded;
    loaded.library = library;
    const bool complete = resolve(library, RexEntryName::Create, &loaded.create) &&
                          resolve(library, RexEntryName::GetInfo, &loaded.getInfo) &&
                          resolve(library, RexEntryName::GetSliceInfo, &loaded.getSliceInfo) &&
                          resolve(library, RexEntryName::RenderSlice, &loaded.renderSlice) &&
                          resolve(library, RexEntryName::Delete, &loaded.remove);
    if (!complete) {
        dlclose(library);
        return RexCode::LibraryTooOld;
    }
    table = loaded;
    published.store(&table, std::memory_order_release);
    return RexCode::Ok;
}

void REXUnloadDLL() {
    std::lock_guard<std::mutex> hold(loaderMutex);
    if (!published.load(std::memory_order_relaxed))
        return;
    published.store(nullptr, std::memory_order_release);
    dlclose(table.library);
    table = EntryTable_t{};
}

bool REXIsLoaded() { return entries() != nullptr; }

int32_t REXCreate(RexHandle_t* handle, const char* fileImage, int32_t size, RexProgressCallback_t callback,
                  void* userData) {
    const EntryTable_t* e = entries();
    return e ? e->create(handle, fileImage, size, callback, userData) : RexCode::NotLoaded;
}

int32_t REXGetInfo(RexHandle_t handle, int32_t infoSize, RexInfo_t* info) {
    const EntryTable_t* e = entries();
    return e ? e->getInfo(handle, infoSize, info) : RexCode::NotLoaded;
}

int32_t REXGetSliceInfo(RexHandle_t handle, int32_t slice, int32_t infoSize, RexSliceInfo_t* info) {
    const EntryTable_t* e = entries();
    return e ? e->getSliceInfo(handle, slice, infoSize, info) : RexCode::NotLoaded;
}

int32_t REXRenderSlice(RexHandle_t handle, int32_t slice, int32_t frames, float* outputs[2]) {
    const EntryTable_t* e = entries();
    return e ? e->renderSlice(handle, slice, frames, outputs) : RexCode::NotLoaded;
}

int32_t REXDelete(RexHandle_t* handle) {
    const EntryTable_t* e = entries();
    return e ? e->remove(handle) : RexCode::NotLoaded;
}
