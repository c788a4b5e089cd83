// Large blocks on huge pages where the system offers them on request.
#include "base/LargeBlock.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace Kel {

namespace {
constexpr std::size_t HugePage = std::size_t{2} << 20;
} // namespace

void* allocateLargeBlock(std::size_t bytes) {
    if (bytes < HugePage)
        return std::malloc(bytes == 0 ? 1 : bytes);
    const std::size_t rounded = (bytes + HugePage - 1) / HugePage * HugePage;
    void* block = std::aligned_alloc(HugePage, rounded);
    // Only advice: without huge pages the block works as any other.
    if (block != nullptr)
        ::madvise(block, rounded, MADV_HUGEPAGE);
    return block;
}

void* allocateLargeBlockOrThrow(std::size_t bytes) {
    void* block = allocateLargeBlock(bytes);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void freeLargeBlock(void* block) noexcept { std::free(block); }

} // namespace Kel
