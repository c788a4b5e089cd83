#pragma once
// The pseudo-random generator of the sound modules. The system's random()
// takes a lock, which the audio thread must never wait for; this one is a
// single process-wide atomic counter advanced by a fixed odd step and mixed
// into 31 bits (the splitmix64 finaliser), so every call is one lock-free
// atomic addition. Like random() it is never seeded: a process draws the
// same sequence every run, and draws from several threads never repeat one
// another.

#include <atomic>
#include <cstdint>

class Random_c {
public:
    // The next draw, 0..2^31 - 1.
    static uint32_t next() { return mix(state.fetch_add(Step, std::memory_order_relaxed) + Step); }

    // The low bytes of the next `count` draws, taken in one atomic step: the
    // bytes `count` calls of next() give when no other thread draws meanwhile.
    static void fillBytes(uint8_t* bytes, int count) {
        if (count <= 0)
            return;
        uint64_t z = state.fetch_add(Step * static_cast<uint64_t>(count), std::memory_order_relaxed);
        for (int i = 0; i < count; ++i) {
            z += Step;
            bytes[i] = static_cast<uint8_t>(mix(z) & 0xff);
        }
    }

    // The generator's position, and a return to it: a test that renders the
    // same notes twice draws the same numbers both times.
    static uint64_t position() { return state.load(std::memory_order_relaxed); }
    static void rewind(uint64_t to) { state.store(to, std::memory_order_relaxed); }

private:
    static uint32_t mix(uint64_t z) {
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        return static_cast<uint32_t>(z >> 33);
    }

    static constexpr uint64_t Step = 0x9e3779b97f4a7c15ull;  // 2^64 / golden ratio, odd
    static_assert(std::atomic<uint64_t>::is_always_lock_free, "the audio thread needs a lock-free counter");
    static inline std::atomic<uint64_t> state{0};
};
