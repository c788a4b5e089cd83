#pragma once
// A fixed queue of edit indices that any thread may add to and one thread
// takes from: the dirty marks the engine makes outside the editor's
// instance lock (the audio thread, host parameter calls). Adding never
// allocates and never waits; it fails when the queue is full, and the
// editor then refreshes everything. A bounded ring with one sequence number
// per cell (the producers reserve a cell by compare-and-swap, the consumer
// frees it by publishing the next round's number).

#include <atomic>
#include <cstdint>

template <int Capacity>
class MarkQueue_c {
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "a power of two");

public:
    MarkQueue_c() {
        for (uint32_t i = 0; i < uint32_t(Capacity); ++i)
            cells[i].sequence.store(i, std::memory_order_relaxed);
    }
    MarkQueue_c(const MarkQueue_c&) = delete;
    MarkQueue_c& operator=(const MarkQueue_c&) = delete;

    // False when the queue is full (the value is not stored).
    bool push(int32_t value) {
        uint32_t pos = tail.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = cells[pos & Mask];
            const uint32_t seq = cell.sequence.load(std::memory_order_acquire);
            const int32_t diff = int32_t(seq - pos);
            if (diff == 0) {
                if (tail.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                    cell.value = value;
                    cell.sequence.store(pos + 1, std::memory_order_release);
                    return true;
                }
            } else if (diff < 0) {
                return false;
            } else {
                pos = tail.load(std::memory_order_relaxed);
            }
        }
    }

    // The oldest value; false when none is waiting. One consumer at a time.
    bool pop(int32_t* value) {
        const uint32_t pos = head.load(std::memory_order_relaxed);
        Cell& cell = cells[pos & Mask];
        const uint32_t seq = cell.sequence.load(std::memory_order_acquire);
        if (int32_t(seq - (pos + 1)) < 0)
            return false;
        *value = cell.value;
        head.store(pos + 1, std::memory_order_relaxed);
        cell.sequence.store(pos + uint32_t(Capacity), std::memory_order_release);
        return true;
    }

private:
    static constexpr uint32_t Mask = uint32_t(Capacity) - 1;
    struct Cell {
        std::atomic<uint32_t> sequence{0};
        int32_t value = 0;
    };
    Cell cells[Capacity];
    alignas(64) std::atomic<uint32_t> tail{0};
    alignas(64) std::atomic<uint32_t> head{0};
};
