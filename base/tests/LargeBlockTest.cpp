// Large blocks: every size, small or huge-page backed, whole rest or not,
// gives memory that holds all its bytes and is given back.
#include "base/LargeBlock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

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

} // namespace
