#pragma once
// Cache hints: asking the memory system for lines the code reads soon, so
// that they arrive while other work goes on. Hints only; they change no
// value and never fault.

#include <cstddef>

inline constexpr std::size_t CacheLineBytes = 64;

// Asks for every cache line that holds a byte of [from, to). Always inlined:
// g++ finds a function of hints alone free of effects and drops its calls.
[[gnu::always_inline]] inline void prefetchRange(const void* from, const void* to) {
    const char* const first = static_cast<const char*>(from);
    const char* const end = static_cast<const char*>(to);
    if (first >= end)
        return;
    const auto bytes = static_cast<std::size_t>(end - first);
    std::size_t k = 0;
    // Four lines a turn while four remain: the hints are then most of the
    // instructions, not the loop's count and test.
    for (; k + 3 * CacheLineBytes < bytes; k += 4 * CacheLineBytes) {
        __builtin_prefetch(first + k);
        __builtin_prefetch(first + k + CacheLineBytes);
        __builtin_prefetch(first + k + 2 * CacheLineBytes);
        __builtin_prefetch(first + k + 3 * CacheLineBytes);
    }
    for (; k < bytes; k += CacheLineBytes)
        __builtin_prefetch(first + k);
    // The steps above start inside a line, so the last byte's line may lie
    // one beyond the last step's.
    __builtin_prefetch(end - 1);
}
