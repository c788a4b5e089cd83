#pragma once
// Counts the C library's allocations alongside operator new (AllocCounter.h):
// the program's own malloc, calloc and realloc serve every library of the
// process, a plug-in opened with dlopen and the dynamic loader included.
// Include it in one source file of a test program only. Under the
// sanitizers, which bring their own allocator, only operator new is counted
// (QDV_COUNT_MALLOC is 0).

#include "Source/Synth/tests/AllocCounter.h"

#include <cstddef>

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
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);

void* malloc(size_t size) {
    alloccount::counted(size);
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    alloccount::counted(count * size);
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
    alloccount::counted(size);
    return __libc_realloc(p, size);
}
void free(void* p) { __libc_free(p); }
}
#endif
