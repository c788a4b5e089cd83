#pragma once
// Host states (bank-form chunks) and program chunks with a block no part
// takes, as a project from a foreign or damaged source hands them over: a
// block "ZZZZ" of 16 bytes first, after the first block, just before the
// first pad program, inside that program, and last; and each form handed
// over as the other (a pad's program holds only blocks that a bank keeps
// inside its program blocks).
#include "Source/Synth/ChunkChain.h"

#include <cstdint>
#include <vector>

namespace qdvtest {

inline constexpr int UnknownBlockBytes = 16;
inline constexpr int ProgramBlockId = chunkFourCC('P', 'R', 'O', 'G');

// The chain with the block put in at a byte offset.
inline std::vector<uint8_t> withUnknownBlockAt(const std::vector<uint8_t>& chain, size_t offset) {
    std::vector<uint8_t> out = chain;
    uint8_t block[UnknownBlockBytes] = {};
    ChunkChain_c::writeWord(block, chunkFourCC('Z', 'Z', 'Z', 'Z'));
    ChunkChain_c::writeWord(block + 4, UnknownBlockBytes);
    ChunkChain_c::writeWord(block + 8, 0);
    out.insert(out.begin() + static_cast<long>(offset), block, block + UnknownBlockBytes);
    return out;
}

// Byte offsets of the chain's blocks, and of the first block with an id
// (the chain's size when there is none).
inline std::vector<size_t> blockOffsets(const std::vector<uint8_t>& chain) {
    std::vector<size_t> out;
    ChunkChain_c walk(chain.data(), static_cast<int>(chain.size()));
    ChunkBlock_t b;
    while (walk.next(b))
        out.push_back(static_cast<size_t>(b.start - chain.data()));
    return out;
}
inline size_t firstBlockOf(const std::vector<uint8_t>& chain, int id) {
    ChunkChain_c walk(chain.data(), static_cast<int>(chain.size()));
    ChunkBlock_t b;
    while (walk.next(b))
        if (b.id == id)
            return static_cast<size_t>(b.start - chain.data());
    return chain.size();
}

// Where the block goes in a state, or in a program chunk.
struct UnknownBlockPlace {
    const char* name;
    bool program;  // handed over as the program form (effSetChunk index 1)
    std::vector<uint8_t> (*make)(const std::vector<uint8_t>& bank, const std::vector<uint8_t>& program);
};

inline const std::vector<UnknownBlockPlace>& unknownBlockPlaces() {
    static const std::vector<UnknownBlockPlace> places = {
        {"bank, first", false, [](const auto& bank, const auto&) { return withUnknownBlockAt(bank, 0); }},
        {"bank, after the first block", false,
         [](const auto& bank, const auto&) { return withUnknownBlockAt(bank, blockOffsets(bank).at(1)); }},
        {"bank, before the first pad program", false,
         [](const auto& bank, const auto&) { return withUnknownBlockAt(bank, firstBlockOf(bank, ProgramBlockId)); }},
        {"bank, inside the first pad program", false,
         [](const auto& bank, const auto&) {
             const size_t program = firstBlockOf(bank, ProgramBlockId);
             std::vector<uint8_t> out = withUnknownBlockAt(bank, program + ChunkBlock_t::HeaderBytes);
             // Program blocks carry their size plain.
             ChunkChain_c::writeWord(out.data() + program + 4,
                                     ChunkChain_c::readWord(out.data() + program + 4) + UnknownBlockBytes);
             return out;
         }},
        {"bank, last", false, [](const auto& bank, const auto&) { return withUnknownBlockAt(bank, bank.size()); }},
        {"program, first", true, [](const auto&, const auto& program) { return withUnknownBlockAt(program, 0); }},
        {"program, last", true,
         [](const auto&, const auto& program) { return withUnknownBlockAt(program, program.size()); }},
        {"program, the bank handed over as one", true, [](const auto& bank, const auto&) { return bank; }},
        {"bank, a program handed over as one", false, [](const auto&, const auto& program) { return program; }},
    };
    return places;
}

} // namespace qdvtest
