#pragma once
// A small process-wide set of file paths (kept as 64-bit digests) that
// allocates nothing and has nothing to destroy: usable from the first
// moment a library is loaded to the last moment it is unloaded (the
// library's cache savers write while it ends), and it leaves nothing behind
// when a host loads and unloads the plug-in again and again. Made for the
// few files one process marks (those whose writes failed, the lock files
// held past their bound); when full, a new path is not kept.

#include "base/Utilities.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <type_traits>

class PathSet_t {
public:
    static constexpr size_t Capacity = 256;

    constexpr PathSet_t() = default;

    // True when the path was not in the set and is now.
    bool insert(const std::string& path) {
        const uint64_t digest = fnv1a(path);
        std::lock_guard<std::mutex> guard(lock);
        if (find(digest) < count || count == Capacity)
            return count == Capacity;  // full: the caller acts as for a new one
        digests[count++] = digest;
        return true;
    }
    bool contains(const std::string& path) {
        const uint64_t digest = fnv1a(path);
        std::lock_guard<std::mutex> guard(lock);
        return find(digest) < count;
    }
    void erase(const std::string& path) {
        const uint64_t digest = fnv1a(path);
        std::lock_guard<std::mutex> guard(lock);
        if (const size_t at = find(digest); at < count)
            digests[at] = digests[--count];
    }
    void clear() {
        std::lock_guard<std::mutex> guard(lock);
        count = 0;
    }

private:
    size_t find(uint64_t digest) const {
        size_t at = 0;
        while (at < count && digests[at] != digest)
            ++at;
        return at;
    }

    std::mutex lock;
    uint64_t digests[Capacity] = {};
    size_t count = 0;
};

static_assert(std::is_trivially_destructible_v<PathSet_t>, "a PathSet_t must outlive every static destructor");
