// A word-sized value that one thread writes while others read it (a
// parameter's value, the host's tempo): relaxed atomic loads and stores, so
// a reader sees the old or the new value whole, at the cost of a plain load
// or store and with no lock.
#pragma once

#include <atomic>

namespace Kel {

template <class T>
class SharedWord {
    static_assert(std::atomic<T>::is_always_lock_free, "a shared word must be lock-free");

public:
    constexpr SharedWord(T v = T{}) noexcept : word(v) {}
    SharedWord(const SharedWord& other) noexcept : word(other.load()) {}
    SharedWord& operator=(const SharedWord& other) noexcept {
        store(other.load());
        return *this;
    }
    SharedWord& operator=(T v) noexcept {
        store(v);
        return *this;
    }
    operator T() const noexcept { return load(); }

    T load() const noexcept { return word.load(std::memory_order_relaxed); }
    void store(T v) noexcept { word.store(v, std::memory_order_relaxed); }

private:
    std::atomic<T> word;
};

} // namespace Kel
