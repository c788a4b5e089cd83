// The work meter's own memchr, memcmp, memcpy and memmove (see
// WorkMeter.h): plain byte loops
// that count what they go over while a watch lives. No header of the C
// library's string functions is seen here, so these are the only
// declarations, and the build keeps the compiler from turning the loops
// back into calls of themselves.
#include "tests/support/WorkMeter.h"

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QDV_WORK_METER 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QDV_WORK_METER 0
#endif
#endif
#ifndef QDV_WORK_METER
#define QDV_WORK_METER 1
#endif

namespace {

std::atomic<int> watches{0};
std::atomic<long long> bytesGone{0};

[[maybe_unused]] void scanned(std::size_t n) {
    if (watches.load(std::memory_order_relaxed) > 0)
        bytesGone.fetch_add(static_cast<long long>(n), std::memory_order_relaxed);
}

} // namespace

namespace workmeter {

bool countsBytesGoneOver() { return QDV_WORK_METER != 0; }

Watch::Watch() {
    bytesGone.store(0);
    watches.fetch_add(1);
}

Watch::~Watch() { watches.fetch_sub(1); }

long long Watch::bytesGoneOver() const { return bytesGone.load(); }

} // namespace workmeter

#if QDV_WORK_METER
extern "C" {

void* memchr(const void* s, int c, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(s);
    const auto b = static_cast<unsigned char>(c);
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] == b) {
            scanned(i + 1);
            return const_cast<unsigned char*>(p + i);
        }
    scanned(n);
    return nullptr;
}

int memcmp(const void* a, const void* b, std::size_t n) {
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    for (std::size_t i = 0; i < n; ++i)
        if (x[i] != y[i]) {
            scanned(i + 1);
            return x[i] < y[i] ? -1 : 1;
        }
    scanned(n);
    return 0;
}

// What clang calls where only equality counts.
int bcmp(const void* a, const void* b, std::size_t n) { return memcmp(a, b, n); }

void* memcpy(void* to, const void* from, std::size_t n) {
    auto* d = static_cast<unsigned char*>(to);
    const auto* s = static_cast<const unsigned char*>(from);
    for (std::size_t i = 0; i < n; ++i)
        d[i] = s[i];
    scanned(n);
    return to;
}

void* memmove(void* to, const void* from, std::size_t n) {
    auto* d = static_cast<unsigned char*>(to);
    const auto* s = static_cast<const unsigned char*>(from);
    if (d < s)
        for (std::size_t i = 0; i < n; ++i)
            d[i] = s[i];
    else
        for (std::size_t i = n; i > 0; --i)
            d[i - 1] = s[i - 1];
    scanned(n);
    return to;
}

} // extern "C"
#endif
