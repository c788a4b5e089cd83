// The lock-free random source of the drum models' per-note seeds.

#include "dsp/DrumBlocks.h"

#include <atomic>

namespace drum {
namespace {

static_assert(std::atomic<uint32_t>::is_always_lock_free, "the note seed must be lock-free");

constexpr uint32_t GoldenStep = 0x9E3779B9u;
std::atomic<uint32_t> noteRandomState{0x2545F491u};

} // namespace

int noteRandom() {
    // A Weyl sequence mixed by a 32-bit finaliser: every call takes its own
    // step, whatever thread it runs on.
    uint32_t z = noteRandomState.fetch_add(GoldenStep, std::memory_order_relaxed) + GoldenStep;
    z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
    z = (z ^ (z >> 13)) * 0xC2B2AE35u;
    z ^= z >> 16;
    return static_cast<int>(z & 0x7FFFFFFFu);
}

void seedNoteRandom(uint32_t seed) { noteRandomState.store(seed, std::memory_order_relaxed); }

} // namespace drum
