#pragma once
// A block of an id no part of the engine takes ("ZZZZ", 16 bytes), put into
// the chain of a kit, loop or pad file as a newer version might write one:
// before the chain's first block, after half its blocks or after its last,
// and the length words that count the chain grown to match.

#include "Source/Synth/ChunkChain.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace enginetest {

enum class BlockPlace { First, Middle, Last };

inline const char* placeName(BlockPlace where) {
    return where == BlockPlace::First ? "first" : where == BlockPlace::Middle ? "middle" : "last";
}

// The block, in host byte order: id, size 16, order 0, one word of zeros.
inline std::string unknownBlock() {
    std::string block(16, '\0');
    ChunkChain_c::writeWord(reinterpret_cast<uint8_t*>(block.data()), chunkFourCC('Z', 'Z', 'Z', 'Z'));
    ChunkChain_c::writeWord(reinterpret_cast<uint8_t*>(block.data()) + 4, 16);
    return block;
}

// `file` with the block put into the chain that starts at `chainAt` and
// runs to the file's end; the word at `lengthAt` (little-endian as kit and
// loop files have it, or big-endian as program files) counts the chain and
// grows by the block's size.
inline std::string withUnknownBlock(const std::string& file, size_t chainAt, BlockPlace where, size_t lengthAt = 0,
                                    bool bigEndian = false) {
    std::vector<size_t> starts;
    ChunkChain_c chain(file.data() + chainAt, static_cast<int>(file.size() - chainAt));
    ChunkBlock_t b;
    while (chain.next(b))
        starts.push_back(chainAt + static_cast<size_t>(b.start - reinterpret_cast<const uint8_t*>(file.data() + chainAt)));
    const size_t at = where == BlockPlace::First  ? chainAt
                      : where == BlockPlace::Last ? file.size()
                                                  : starts.at(starts.size() / 2);
    std::string out = file.substr(0, at) + unknownBlock() + file.substr(at);
    auto* length = reinterpret_cast<uint8_t*>(out.data() + lengthAt);
    if (bigEndian) {
        uint32_t v = (uint32_t{length[0]} << 24 | uint32_t{length[1]} << 16 | uint32_t{length[2]} << 8 | length[3]) + 16;
        for (int i = 3; i >= 0; --i, v >>= 8)
            length[i] = static_cast<uint8_t>(v);
    } else {
        ChunkChain_c::writeWord(length, ChunkChain_c::readWord(length) + 16);
    }
    return out;
}

// `file` with the block put first into the body of the chain's first
// program block ("PROG"), whose size grows with the length word's.
inline std::string withUnknownBlockInProgram(const std::string& file, size_t chainAt, size_t lengthAt = 0) {
    ChunkChain_c chain(file.data() + chainAt, static_cast<int>(file.size() - chainAt));
    ChunkBlock_t b;
    while (chain.next(b) && b.id != chunkFourCC('P', 'R', 'O', 'G')) {
    }
    if (b.id != chunkFourCC('P', 'R', 'O', 'G') || b.scrambled)
        return {};
    const size_t program = static_cast<size_t>(reinterpret_cast<const char*>(b.start) - file.data());
    std::string out = file.substr(0, program + ChunkBlock_t::HeaderBytes) + unknownBlock() +
                      file.substr(program + ChunkBlock_t::HeaderBytes);
    for (const size_t at : {lengthAt, program + 4}) {
        auto* word = reinterpret_cast<uint8_t*>(out.data() + at);
        ChunkChain_c::writeWord(word, ChunkChain_c::readWord(word) + 16);
    }
    return out;
}

} // namespace enginetest
