// Large blocks on huge pages where the system offers them on request;
// blocks of fresh small pages that stay unwritten until used.
#include "base/LargeBlock.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QDV_UNTOUCHED_FROM_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QDV_UNTOUCHED_FROM_HEAP 1
#endif

namespace Kel {

namespace {
constexpr std::size_t HugePage = std::size_t{2} << 20;
// A block whose last part falls short of a whole huge page by no more than
// this takes that page whole: the few bytes it adds to the memory resident
// cost less than the hundreds of small-page faults of the last part.
constexpr std::size_t RoundUpSlack = HugePage / 16;
} // namespace

void* allocateLargeBlock(std::size_t bytes) {
    if (bytes + RoundUpSlack < HugePage)
        return std::malloc(bytes == 0 ? 1 : bytes);
    // Only the whole huge pages are advised: the rest of the block stays on
    // small pages, so the memory resident is the block's own size and not
    // that size rounded up to the next 2 MiB; a rest that nearly fills a
    // huge page is allocated and advised whole. Only advice: without huge
    // pages the block works as any other.
    const std::size_t rest = bytes % HugePage;
    const std::size_t taken = rest + RoundUpSlack >= HugePage ? bytes - rest + HugePage : bytes;
    void* block = nullptr;
    if (::posix_memalign(&block, HugePage, taken) != 0)
        return nullptr;
    ::madvise(block, taken / HugePage * HugePage, MADV_HUGEPAGE);
    return block;
}

void* allocateLargeBlockOrThrow(std::size_t bytes) {
    void* block = allocateLargeBlock(bytes);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void freeLargeBlock(void* block) noexcept { std::free(block); }

// Under AddressSanitizer an untouched block is a zeroed allocation of its
// own, so that overruns past its end are still found.
#ifdef QDV_UNTOUCHED_FROM_HEAP
void* allocateUntouchedBlock(std::size_t bytes) noexcept { return std::calloc(bytes == 0 ? 1 : bytes, 1); }

void freeUntouchedBlock(void* block, std::size_t) noexcept { std::free(block); }
#else
void* allocateUntouchedBlock(std::size_t bytes) noexcept {
    void* block = ::mmap(nullptr, bytes == 0 ? 1 : bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

void freeUntouchedBlock(void* block, std::size_t bytes) noexcept {
    if (block != nullptr)
        ::munmap(block, bytes == 0 ? 1 : bytes);
}
#endif

} // namespace Kel
