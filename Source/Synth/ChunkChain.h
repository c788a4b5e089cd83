#pragma once
// Chains of blocks: the state chunk, a program memory, a kit or loop file.
// A block is three 32-bit words in host byte order and a body:
//
//   id     four characters, the first in the most significant byte
//   size   length of the whole block in bytes, header included
//   order  which instance of the id the block is
//
// A negative order marks a block written by ParaSetMCFACT_c: its order is
// the complement of the word and its size word is scrambled.
//
// The data is hostile until checked: ChunkChain_c::isWellFormed walks the
// whole chain first, and readers change nothing unless it holds together.
// Every block's size (decoded when scrambled) must lie between the header
// size and the bytes that remain, a chain has at least one block and at
// most MaxBlocks (the engine writes about a thousand at most, so a chain of
// thousands of tiny blocks is damage, refused at once rather than walked),
// and what follows the last block may only be zero bytes (padding).

#include <cstdint>
#include <cstring>

struct ChunkBlock_t {
    int id = 0;
    int size = 0;   // plain size, header included
    int order = 0;  // plain order
    bool scrambled = false;
    const uint8_t* start = nullptr;  // the block's first byte (its header)

    const uint8_t* body() const { return start + HeaderBytes; }
    int bodySize() const { return size - HeaderBytes; }
    static constexpr int HeaderBytes = 12;
};

class ChunkChain_c {
public:
    static constexpr int HeaderBytes = ChunkBlock_t::HeaderBytes;
    static constexpr int MaxBlocks = 8192;

    ChunkChain_c(const void* data, int size)
        : bytes(static_cast<const uint8_t*>(data)), length(data != nullptr && size > 0 ? size : 0) {}

    // The next block; false at the end of the chain or at a block that
    // breaks it (isBroken then tells which).
    bool next(ChunkBlock_t& block);
    bool isBroken() const { return broken; }
    int getOffset() const { return offset; }

    // The whole chain holds together (and has a block); with `nested` set, the bodies of the
    // program blocks ("PROG", "FXPG") must be well-formed chains too.
    static bool isWellFormed(const void* data, int size, bool nested);

    // Four characters of an id for messages, first character first.
    static void idText(int id, char out[5]);
    static int readWord(const uint8_t* p) {
        int32_t w;
        std::memcpy(&w, p, 4);
        return w;
    }
    static void writeWord(uint8_t* p, int value) {
        const int32_t w = value;
        std::memcpy(p, &w, 4);
    }

private:
    bool onlyPaddingLeft() const;

    const uint8_t* bytes;
    int length;
    int offset = 0;
    int blocks = 0;
    bool broken = false;
};

constexpr int chunkFourCC(char a, char b, char c, char d) {
    return static_cast<int>((static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
                            (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
                            (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) |
                            static_cast<uint32_t>(static_cast<uint8_t>(d)));
}
