#pragma once
// Counts heap allocations made while a test watches (for checks that the
// audio path allocates nothing), and the bytes they ask for (for checks
// that a reader's work grows in proportion to its input); and fails one
// allocation on request, as when memory runs out. It replaces the global
// operator new, so include it in exactly one source file of a test binary.

#include <atomic>
#include <cstdlib>
#include <new>

namespace alloccount {
inline std::atomic<bool> watching{false};
inline std::atomic<long> count{0};
inline std::atomic<long long> bytes{0};
inline std::atomic<long> mayThrowCount{0};
// While set, every allocation asked for with std::nothrow fails (answers
// null), as when memory runs out; allocations that may throw go on.
inline std::atomic<bool> failNothrow{false};
// Above 0: the allocation that may throw that many from now throws
// std::bad_alloc, as when memory runs out in the middle of some work (the
// count goes down on every thread: set it while one thread works).
inline std::atomic<long> failIn{0};

// Counts the allocations made between construction and stop(), and the
// bytes they asked for.
class Watch {
public:
    Watch() {
        count.store(0);
        bytes.store(0);
        mayThrowCount.store(0);
        watching.store(true);
    }
    ~Watch() { watching.store(false); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    long stop() {
        watching.store(false);
        return count.load();
    }
    long long bytesAsked() const { return bytes.load(); }
    // Those of the allocations that may throw (FailIn counts them).
    long mayThrow() const { return mayThrowCount.load(); }
};

// Fails the n-th allocation that may throw from now (n >= 1) while it
// lives; none after it.
class FailIn {
public:
    explicit FailIn(long n) { failIn.store(n); }
    ~FailIn() { failIn.store(0); }
    FailIn(const FailIn&) = delete;
    FailIn& operator=(const FailIn&) = delete;
};
} // namespace alloccount

namespace alloccount {
// Out of line, so the compiler pairs the replaced operators with nothing it
// knows of.
[[gnu::noinline]] inline void counted(std::size_t size) {
    if (watching.load(std::memory_order_relaxed)) {
        count.fetch_add(1, std::memory_order_relaxed);
        bytes.fetch_add(static_cast<long long>(size), std::memory_order_relaxed);
    }
}
[[gnu::noinline]] inline void* take(std::size_t size) {
    counted(size);
    return std::malloc(size == 0 ? 1 : size);
}
// The allocations that may throw: the one failIn names does.
[[gnu::noinline]] inline bool failsNow() {
    if (watching.load(std::memory_order_relaxed))
        mayThrowCount.fetch_add(1, std::memory_order_relaxed);
    long left = failIn.load(std::memory_order_relaxed);
    while (left > 0 && !failIn.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
    }
    return left == 1;
}
// Over-aligned types (alignas beyond the default) come here: they count too.
[[gnu::noinline]] inline void* takeAligned(std::size_t size, std::align_val_t alignment) {
    counted(size);
    const auto a = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a whole number of alignments.
    const std::size_t rounded = ((size == 0 ? 1 : size) + a - 1) / a * a;
    return std::aligned_alloc(a, rounded);
}
[[gnu::noinline]] inline void give(void* p) { std::free(p); }
} // namespace alloccount

void* operator new(std::size_t size) {
    if (!alloccount::failsNow())
        if (void* p = alloccount::take(size))
            return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return alloccount::failNothrow.load() ? nullptr : alloccount::take(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return alloccount::failNothrow.load() ? nullptr : alloccount::take(size);
}
void operator delete(void* p) noexcept { alloccount::give(p); }
void operator delete[](void* p) noexcept { alloccount::give(p); }
void operator delete(void* p, std::size_t) noexcept { alloccount::give(p); }
void operator delete[](void* p, std::size_t) noexcept { alloccount::give(p); }

void* operator new(std::size_t size, std::align_val_t a) {
    if (!alloccount::failsNow())
        if (void* p = alloccount::takeAligned(size, a))
            return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t a) { return operator new(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return alloccount::takeAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return alloccount::takeAligned(size, a);
}
void operator delete(void* p, std::align_val_t) noexcept { alloccount::give(p); }
void operator delete[](void* p, std::align_val_t) noexcept { alloccount::give(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { alloccount::give(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { alloccount::give(p); }
