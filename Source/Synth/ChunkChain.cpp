/*
 * Walks a chain of blocks one header at a time and stops for good at the first header that does
 * not fit the bytes left. next keeps the offset and block count across calls. isWellFormed runs a
 * fresh walk over a whole buffer, optionally checking program block bodies one level deep.
 */
#include "Source/Synth/ChunkChain.h"

#include "Source/Synth/ParaSet_c.h"

bool ChunkChain_c::onlyPaddingLeft() const {
    // Zero bytes from the offset to the end count as padding, and so does an offset already at the
    // end.
    for (int i = offset; i < length; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

bool ChunkChain_c::next(ChunkBlock_t& block) {
    if (broken || bytes == nullptr)
        return false;
    const int remaining = length - offset;
    if (onlyPaddingLeft())
        return false;
    // Bytes that are not padding and not a whole header: a cut block.
    if (remaining < HeaderBytes || blocks >= MaxBlocks) {
        broken = true;
        return false;
    }
    const uint8_t* p = bytes + offset;
    const int id = readWord(p);
    int size = readWord(p + 4);
    int order = readWord(p + 8);
    const bool scrambled = order < 0;
    // Complementing a negative order gives the plain one, so -1 becomes 0. The size word is
    // decoded before it is checked.
    if (scrambled) {
        order = ~order;
        size = ParaSetMCFACT_c::decodeInt32(size);
    }
    // The size must cover the header and stay inside the buffer, so offset never passes length.
    if (size < HeaderBytes || size > remaining) {
        broken = true;
        return false;
    }
    block.id = id;
    block.size = size;
    block.order = order;
    block.scrambled = scrambled;
    block.start = p;
    // The step is rounded down to whole words: size 14 advances 12 bytes.
    ++blocks;
    // Blocks are whole words long; a reader steps by size / 4 words.
    offset += size & ~3;
    return true;
}

bool ChunkChain_c::isWellFormed(const void* data, int size, bool nested) {
    if (data == nullptr || size < 0)
        return false;
    ChunkChain_c chain(data, size);
    ChunkBlock_t block;
    int blocks = 0;
    while (chain.next(block)) {
        ++blocks;
        // Without nesting only the block count matters; the inner call passes false, so nesting
        // goes one level deep.
        if (!nested)
            continue;
        if (block.id == chunkFourCC('P', 'R', 'O', 'G') || block.id == chunkFourCC('F', 'X', 'P', 'G'))
            if (!isWellFormed(block.body(), block.bodySize(), false))
                return false;
    }
    // A chain without a single block carries nothing to restore.
    return blocks > 0 && !chain.isBroken();
}

void ChunkChain_c::idText(int id, char out[5]) {
    const auto u = static_cast<uint32_t>(id);
    for (int i = 0; i < 4; ++i) {
        // The first character comes from the most significant byte, and bytes outside printable
        // ASCII show as '?'.
        const char c = static_cast<char>((u >> (24 - 8 * i)) & 0xFF);
        out[i] = (c >= 32 && c < 127) ? c : '?';
    }
    out[4] = 0;
}
