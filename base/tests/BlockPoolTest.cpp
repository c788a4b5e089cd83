// The pool of construction blocks: blocks of every size hold their bytes
// apart from each other, and the chunks go back when their blocks do.
#include "base/BlockPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t ChunkBytes = std::size_t{2} << 20;

struct Block_t {
    unsigned char* data;
    std::size_t bytes;
};

TEST(BlockPool, BlocksStayApartAlignedAndTheirChunksGoBack) {
    const std::size_t before = Kel::pooledChunkCount();
    // Tiny, odd, near a chunk's room and beyond it; many of them, so several
    // chunks are filled and their ends passed over.
    const std::size_t sizes[] = {0, 1, 63, 64, 65, 4096, 100000, 876968, ChunkBytes - 64, ChunkBytes, 3 * ChunkBytes};
    std::vector<Block_t> blocks;
    for (int round = 0; round < 3; ++round)
        for (std::size_t bytes : sizes) {
            auto* data = static_cast<unsigned char*>(Kel::allocatePooledBlock(bytes));
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data) % 64, 0u) << bytes;
            blocks.push_back({data, bytes});
            std::memset(data, static_cast<int>(blocks.size()), bytes);
        }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto mark = static_cast<unsigned char>(i + 1);
        if (blocks[i].bytes == 0)
            continue;
        for (std::size_t at : {std::size_t {0}, blocks[i].bytes / 2, blocks[i].bytes - 1})
            EXPECT_EQ(blocks[i].data[at], mark) << "block " << i << " of " << blocks[i].bytes << " bytes";
    }
    // Given back out of order: the first block of each chunk last.
    for (std::size_t i = blocks.size(); i-- > 0;)
        Kel::freePooledBlock(blocks[i].data, blocks[i].bytes);
    EXPECT_EQ(Kel::pooledChunkCount(), before);
}

// Objects made in place as new T[] makes them, and ended.
TEST(BlockPool, ArraysConstructAndDestroyTheirElements) {
    static int alive = 0;
    struct Counted_t {
        int value = 7;
        Counted_t() { ++alive; }
        ~Counted_t() { --alive; }
    };
    Counted_t* array = Kel::makePooledArray<Counted_t>(1000);
    EXPECT_EQ(alive, 1000);
    EXPECT_EQ(array[999].value, 7);
    Kel::destroyPooledArray(array, 1000);
    EXPECT_EQ(alive, 0);
}

} // namespace
