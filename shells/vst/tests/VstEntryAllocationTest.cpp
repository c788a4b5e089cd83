// A host that does not speak VST 2 (it answers 0 to the version request)
// gets no instance from either deliverable, and the entry allocates
// nothing for it: operator new and, outside the sanitizer builds, malloc
// are counted, the plug-in's own calls included.
#include "Source/Synth/tests/AllocCounter.h"
#include "platform/vst2/VstInterface.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QDV_COUNT_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QDV_COUNT_MALLOC 0
#endif
#endif
#ifndef QDV_COUNT_MALLOC
#define QDV_COUNT_MALLOC 1
#endif

#if QDV_COUNT_MALLOC
// The C library's allocator behind the counted entry points; the program's
// own definitions of these names serve the plug-in library too.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);

void* malloc(size_t size) {
    if (alloccount::watching.load(std::memory_order_relaxed))
        alloccount::count.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    if (alloccount::watching.load(std::memory_order_relaxed))
        alloccount::count.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
    if (alloccount::watching.load(std::memory_order_relaxed))
        alloccount::count.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
void free(void* p) { __libc_free(p); }
}
#endif

namespace {

using Entry_t = AEffect* (*)(audioMasterCallback);

// What the entry asked of the host.
int versionRequests = 0;
int otherRequests = 0;

VstIntPtr noVst2Host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    ++(opcode == audioMasterVersion ? versionRequests : otherRequests);
    return 0;
}

TEST(VstEntryAllocation, AHostWithoutVst2GetsNullAndNothingIsAllocated) {
    for (const char* file : {QDV_VST_PLUGIN, QDV_VST32_PLUGIN}) {
        SCOPED_TRACE(file);
        void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        for (const char* name : {"VSTPluginMain", "main"}) {
            SCOPED_TRACE(name);
            auto entry = reinterpret_cast<Entry_t>(dlsym(library, name));
            ASSERT_NE(entry, nullptr);
            versionRequests = otherRequests = 0;
            alloccount::Watch watch;
            AEffect* effect = entry(noVst2Host);
            EXPECT_EQ(watch.stop(), 0);
            EXPECT_EQ(effect, nullptr);
            EXPECT_EQ(versionRequests, 1);
            EXPECT_EQ(otherRequests, 0);
        }
        dlclose(library);
    }
}

} // namespace
