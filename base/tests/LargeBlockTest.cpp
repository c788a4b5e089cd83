// Large blocks: every size, small or huge-page backed, whole rest or not,
// gives memory that holds all its bytes and is given back. Untouched
// blocks read as zeros and become resident only where written.
#include "base/LargeBlock.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t HugePage = std::size_t{2} << 20;

TEST(LargeBlock, EverySizeHoldsItsBytesAndHugeOnesAreAligned) {
    // Small, just below and at the huge-page size, and rests from a few
    // bytes to nearly a whole huge page.
    const std::size_t sizes[] = {0,
                                 1,
                                 HugePage / 2,
                                 HugePage - HugePage / 16 - 1,
                                 HugePage - HugePage / 16,
                                 HugePage - 1,
                                 HugePage,
                                 2 * HugePage + 4096,
                                 3 * HugePage - 8,
                                 3 * HugePage + HugePage / 2};
    for (std::size_t bytes : sizes) {
        SCOPED_TRACE(bytes);
        auto* block = static_cast<unsigned char*>(Kel::allocateLargeBlock(bytes));
        ASSERT_NE(block, nullptr);
        if (bytes >= HugePage) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % HugePage, 0u);
        }
        if (bytes > 0) {
            std::memset(block, 0x5a, bytes);
            EXPECT_EQ(block[0], 0x5a);
            EXPECT_EQ(block[bytes - 1], 0x5a);
        }
        Kel::freeLargeBlock(block);
    }
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QDV_TEST_UNTOUCHED_FROM_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QDV_TEST_UNTOUCHED_FROM_HEAP 1
#endif

// Pages of [block, block + bytes) in memory, as the system counts them.
[[maybe_unused]] int residentPages(void* block, std::size_t bytes) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> in((bytes + page - 1) / page);
    if (::mincore(block, bytes, in.data()) != 0)
        return -1;
    int count = 0;
    for (unsigned char p : in)
        count += p & 1;
    return count;
}

TEST(LargeBlock, AnUntouchedBlockIsZeroAndResidentOnlyWhereWritten) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    for (std::size_t bytes : {std::size_t{1}, std::size_t{1548}, 64 * page + 12}) {
        SCOPED_TRACE(bytes);
        auto* block = static_cast<unsigned char*>(Kel::allocateUntouchedBlock(bytes));
        ASSERT_NE(block, nullptr);
#ifndef QDV_TEST_UNTOUCHED_FROM_HEAP
        // Fresh pages of its own: none in memory before a write, one after.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % page, 0u);
        EXPECT_EQ(residentPages(block, bytes), 0);
        block[bytes - 1] = 0x5a;
        EXPECT_EQ(residentPages(block, bytes), 1);
        block[bytes - 1] = 0;
#endif
        for (std::size_t i = 0; i < bytes; ++i)
            ASSERT_EQ(block[i], 0) << i;
        std::memset(block, 0x5a, bytes);
        EXPECT_EQ(block[0], 0x5a);
        EXPECT_EQ(block[bytes - 1], 0x5a);
        Kel::freeUntouchedBlock(block, bytes);
    }
}

} // namespace
