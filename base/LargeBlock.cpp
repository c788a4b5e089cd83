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
    void* block = nullptr;
    if (::posix_memalign(&block, HugePage, bytes) != 0)
        return nullptr;
    // Only the whole huge pages are advised: the rest of the block stays on
    // small pages, so the memory resident is the block's own size and not
    // that size rounded up to the next 2 MiB. Only advice: without huge
    // pages the block works as any other.
    ::madvise(block, bytes / HugePage * HugePage, MADV_HUGEPAGE);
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
