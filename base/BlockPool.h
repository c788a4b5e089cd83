#pragma once
// Memory for the blocks an engine makes at construction and keeps for its
// life, most of them far smaller than a huge page (the parameter grids, their
// descriptions and rows): they are carved from shared 2 MiB chunks that the
// system is asked to back with huge pages, so that first touching them costs
// a page fault per chunk instead of one per 4 KiB. A chunk is given back when
// its last block is; the room of a block given back earlier is not reused.
// Blocks larger than a chunk's room are large blocks of their own.
// Thread-safe; not for the audio thread. Under AddressSanitizer each block
// is an allocation of its own, so overruns between blocks are still found.

#include <cstddef>
#include <memory>
#include <new>

namespace Kel {

// At least `bytes`, aligned to 64 bytes; throws std::bad_alloc when there is
// no memory. Given back with freePooledBlock and the same size.
void* allocatePooledBlock(std::size_t bytes);
void freePooledBlock(void* block, std::size_t bytes) noexcept;

// Chunks the pool holds in the process.
std::size_t pooledChunkCount();

// An array of `count` default-initialised objects from the pool (as new T[]
// makes them), and its end.
template <class T>
T* makePooledArray(std::size_t count) {
    static_assert(alignof(T) <= 64);
    auto* array = static_cast<T*>(allocatePooledBlock(count * sizeof(T)));
    std::uninitialized_default_construct_n(array, count);
    return array;
}

template <class T>
void destroyPooledArray(T* array, std::size_t count) noexcept {
    if (array == nullptr)
        return;
    std::destroy_n(array, count);
    freePooledBlock(array, count * sizeof(T));
}

} // namespace Kel
