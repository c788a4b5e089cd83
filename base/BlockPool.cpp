// The pool of construction blocks: first-fit carving from 2 MiB chunks
// mapped on their own and advised onto huge pages, each counting its live
// blocks in a header at its start.
#include "base/BlockPool.h"

#include "base/LargeBlock.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QDV_POOL_PER_BLOCK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QDV_POOL_PER_BLOCK 1
#endif

namespace Kel {

namespace {
constexpr std::size_t Alignment = 64;
std::size_t rounded(std::size_t bytes) {
    return std::max<std::size_t>(Alignment, (bytes + Alignment - 1) / Alignment * Alignment);
}
} // namespace

#ifndef QDV_POOL_PER_BLOCK
namespace {

constexpr std::size_t ChunkBytes = std::size_t{2} << 20;

// At the start of every chunk.
struct ChunkHeader_s {
    std::size_t used = 0;  // bytes carved, this header included
    std::size_t live = 0;  // blocks not given back
};
constexpr std::size_t HeaderBytes = (sizeof(ChunkHeader_s) + Alignment - 1) / Alignment * Alignment;
constexpr std::size_t LargestPooled = ChunkBytes - HeaderBytes;

struct Pool_s {
    std::mutex lock;
    std::vector<ChunkHeader_s*> chunks;
};

// Made in static storage and never destroyed, so blocks given back by static
// objects at exit still find it; it takes nothing from the heap while no
// chunk is held, so a library unloaded by its host leaves nothing behind.
Pool_s& pool() {
    alignas(Pool_s) static unsigned char room[sizeof(Pool_s)];
    static Pool_s* p = new (room) Pool_s;
    return *p;
}

// A chunk aligned to its size: twice its size mapped, the ends around the
// aligned chunk unmapped again.
ChunkHeader_s* mapChunk() {
    void* mapped = ::mmap(nullptr, 2 * ChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + ChunkBytes - 1) & ~(ChunkBytes - 1);
    if (aligned > start)
        ::munmap(mapped, aligned - start);
    const std::uintptr_t end = start + 2 * ChunkBytes;
    if (end > aligned + ChunkBytes)
        ::munmap(reinterpret_cast<void*>(aligned + ChunkBytes), end - aligned - ChunkBytes);
    auto* chunk = reinterpret_cast<void*>(aligned);
    // Only advice: without huge pages the chunk works on small pages.
    ::madvise(chunk, ChunkBytes, MADV_HUGEPAGE);
    return new (chunk) ChunkHeader_s {HeaderBytes, 0};
}

} // namespace
#endif

void* allocatePooledBlock(std::size_t bytes) {
    const std::size_t need = rounded(bytes);
#ifdef QDV_POOL_PER_BLOCK
    return ::operator new(need, std::align_val_t {Alignment});
#else
    if (need > LargestPooled)
        return allocateLargeBlockOrThrow(bytes);
    Pool_s& p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    auto fits = std::find_if(p.chunks.begin(), p.chunks.end(),
                             [need](const ChunkHeader_s* c) { return ChunkBytes - c->used >= need; });
    ChunkHeader_s* chunk = nullptr;
    if (fits != p.chunks.end()) {
        chunk = *fits;
    } else {
        p.chunks.reserve(p.chunks.size() + 1);
        chunk = mapChunk();
        if (chunk == nullptr)
            throw std::bad_alloc();
        p.chunks.push_back(chunk);
    }
    void* block = reinterpret_cast<unsigned char*>(chunk) + chunk->used;
    chunk->used += need;
    ++chunk->live;
    return block;
#endif
}

void freePooledBlock(void* block, std::size_t bytes) noexcept {
    if (block == nullptr)
        return;
    const std::size_t need = rounded(bytes);
#ifdef QDV_POOL_PER_BLOCK
    ::operator delete(block, std::align_val_t {Alignment});
    (void)need;
#else
    if (need > LargestPooled) {
        freeLargeBlock(block);
        return;
    }
    auto* chunk = reinterpret_cast<ChunkHeader_s*>(reinterpret_cast<std::uintptr_t>(block) & ~(ChunkBytes - 1));
    Pool_s& p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    if (--chunk->live > 0)
        return;
    p.chunks.erase(std::find(p.chunks.begin(), p.chunks.end(), chunk));
    if (p.chunks.empty())
        std::vector<ChunkHeader_s*>().swap(p.chunks);
    ::munmap(chunk, ChunkBytes);
#endif
}

std::size_t pooledChunkCount() {
#ifdef QDV_POOL_PER_BLOCK
    return 0;
#else
    Pool_s& p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    return p.chunks.size();
#endif
}

} // namespace Kel
