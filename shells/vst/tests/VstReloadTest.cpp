// A host's scanner loads a plug-in library, makes an instance, opens it,
// asks what it is, closes it and unloads the library again, once for every
// scan. A hundred such cycles in one process leave nothing behind: what a
// load took is given back when its last instance goes. The optimised
// build counts the bytes the C library's allocator has handed out and not
// had back (this program's own allocation functions stand in front of it,
// for every library of the process); the sanitizer build, which brings its
// own allocator, has LeakSanitizer look.
#include "platform/vst2/VstInterface.h"
#include "tests/support/Sanitized.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QDV_LEAKS_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QDV_LEAKS_CHECKED 1
#endif
#ifdef QDV_LEAKS_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

#ifndef QDV_LEAKS_CHECKED
namespace {
std::atomic<int64_t> liveBytes{0};
int64_t sizeOf(void* p) { return p != nullptr ? static_cast<int64_t>(malloc_usable_size(p)) : 0; }
void* counted(void* p) {
    liveBytes.fetch_add(sizeOf(p), std::memory_order_relaxed);
    return p;
}
} // namespace

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);

void* malloc(size_t size) { return counted(__libc_malloc(size)); }
void* calloc(size_t count, size_t size) { return counted(__libc_calloc(count, size)); }
void* realloc(void* p, size_t size) {
    const int64_t before = sizeOf(p);
    void* moved = __libc_realloc(p, size);
    if (moved != nullptr || size == 0)
        liveBytes.fetch_add(sizeOf(moved) - before, std::memory_order_relaxed);
    return moved;
}
void free(void* p) {
    liveBytes.fetch_sub(sizeOf(p), std::memory_order_relaxed);
    __libc_free(p);
}
void* memalign(size_t alignment, size_t size) { return counted(__libc_memalign(alignment, size)); }
void* aligned_alloc(size_t alignment, size_t size) { return counted(__libc_memalign(alignment, size)); }
int posix_memalign(void** out, size_t alignment, size_t size) {
    void* p = counted(__libc_memalign(alignment, size));
    if (p == nullptr)
        return 12;  // ENOMEM
    *out = p;
    return 0;
}
}
#endif

namespace {

using Entry_t = AEffect* (*)(audioMasterCallback);

VstIntPtr scanningHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// One scan: load, instance, open, the questions a scanner asks, close,
// unload. The answer is the effect's name, empty when a step failed.
std::string scanOnce(const char* file) {
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return {};
    std::string name;
    if (auto entry = reinterpret_cast<Entry_t>(dlsym(library, "VSTPluginMain"))) {
        if (AEffect* effect = entry(scanningHost)) {
            effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
            char text[kVstMaxEffectNameLen + 1] = {};
            if (effect->dispatcher(effect, effGetEffectName, 0, 0, text, 0.0f) != 0)
                name = text;
            char vendor[kVstMaxVendorStrLen + 1] = {};
            effect->dispatcher(effect, effGetVendorString, 0, 0, vendor, 0.0f);
            effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
        }
    }
    dlclose(library);
    return name;
}

// Bytes the C library's allocator has handed out and not had back.
int64_t heapInUse() {
#ifdef QDV_LEAKS_CHECKED
    return 0;
#else
    return liveBytes.load();
#endif
}

TEST(VstReload, AHundredScansInOneProcessLeaveNothingBehind) {
    // QDV-VST32 is the same library in another layout: fewer scans of it
    // where every one takes a second.
    const struct {
        const char* file;
        int scans;
    } cases[] = {{QDV_VST_PLUGIN, 100}, {QDV_VST32_PLUGIN, qdvtest::kSanitized ? 10 : 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The first scans take what stays for the process whatever is
        // loaded (the drawing libraries the plug-in keeps, the loader's own
        // tables).
        for (int i = 0; i < 2; ++i)
            ASSERT_FALSE(scanOnce(c.file).empty());
        const int64_t before = heapInUse();
        for (int i = 0; i < c.scans; ++i)
            ASSERT_FALSE(scanOnce(c.file).empty()) << "scan " << i;
        if (!qdvtest::kSanitized) {
            EXPECT_EQ(heapInUse() - before, 0) << "bytes left by " << c.scans << " scans";
        }
    }
#ifdef QDV_LEAKS_CHECKED
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "what the scans left is reported above";
#endif
}

} // namespace
