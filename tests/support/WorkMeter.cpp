// The work meter's own memchr, memcmp, memcpy and memmove (see
// WorkMeter.h): plain byte loops
// that count what they go over while a watch lives. No header of the C
// library's string functions is seen here, so these are the only
// declarations, and the build keeps the compiler from turning the loops
// back into calls of themselves. Its own open() and open64() count the
// opens of the file an Opens names and open through the system call.
#include "tests/support/WorkMeter.h"

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <sys/syscall.h>
#include <unistd.h>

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

// The file whose opens are counted, while an Opens lives.
std::atomic<bool> countingOpens{false};
char openedPath[workmeter::Opens::MaxPathBytes + 1] = {};
std::atomic<long long> opens{0};

[[maybe_unused]] bool isCountedPath(const char* path) {
    if (path == nullptr || !countingOpens.load(std::memory_order_acquire))
        return false;
    std::size_t i = 0;
    for (; openedPath[i] != 0 && path[i] == openedPath[i]; ++i) {
    }
    return openedPath[i] == 0 && path[i] == 0;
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

bool countsOpens() { return QDV_WORK_METER != 0; }

Opens::Opens(const char* path) {
    std::size_t n = 0;
    for (; path != nullptr && path[n] != 0 && n < MaxPathBytes; ++n)
        openedPath[n] = path[n];
    openedPath[n] = 0;
    opens.store(0);
    countingOpens.store(true, std::memory_order_release);
}

Opens::~Opens() { countingOpens.store(false, std::memory_order_release); }

long long Opens::count() const { return opens.load(); }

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

// open() and open64() take a mode only where they may make a file (the
// flags of Linux).
constexpr int OpenCreate = 0100;
constexpr int OpenTmpFile = 020000000 | 0200000;
constexpr int CurrentFolder = -100;  // AT_FDCWD

static int countedOpen(const char* path, int flags, unsigned mode) {
    if (isCountedPath(path))
        opens.fetch_add(1, std::memory_order_relaxed);
    return static_cast<int>(::syscall(SYS_openat, CurrentFolder, path, flags, mode));
}

int open(const char* path, int flags, ...) {
    unsigned mode = 0;
    if ((flags & OpenCreate) != 0 || (flags & OpenTmpFile) == OpenTmpFile) {
        va_list more;
        va_start(more, flags);
        mode = va_arg(more, unsigned);
        va_end(more);
    }
    return countedOpen(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    unsigned mode = 0;
    if ((flags & OpenCreate) != 0 || (flags & OpenTmpFile) == OpenTmpFile) {
        va_list more;
        va_start(more, flags);
        mode = va_arg(more, unsigned);
        va_end(more);
    }
    return countedOpen(path, flags, mode);
}

} // extern "C"
#endif
