#pragma once
// Where two state chunks of the engine differ, for tests that expect them
// equal: the differing blocks by name, so a failure says what differs.

#include "Source/Synth/ChunkChain.h"

#include <string>
#include <utility>
#include <vector>

namespace statediff {

// The blocks in which two chains differ, as "id order" (program blocks
// opened), or their counts when they hold different numbers of blocks.
inline std::vector<std::string> differingBlocks(const std::string& a, const std::string& b) {
    auto blocks = [](const std::string& bytes) {
        std::vector<std::pair<std::string, std::string>> out;
        ChunkChain_c chain(bytes.data(), static_cast<int>(bytes.size()));
        ChunkBlock_t block;
        while (chain.next(block)) {
            char id[5];
            ChunkChain_c::idText(block.id, id);
            const std::string name = std::string(id) + " " + std::to_string(block.order);
            if (block.id == chunkFourCC('P', 'R', 'O', 'G')) {
                ChunkChain_c inner(block.body(), block.bodySize());
                ChunkBlock_t module;
                while (inner.next(module)) {
                    char innerId[5];
                    ChunkChain_c::idText(module.id, innerId);
                    out.emplace_back(name + "/" + innerId + " " + std::to_string(module.order),
                                     std::string(reinterpret_cast<const char*>(module.start),
                                                 static_cast<size_t>(module.size)));
                }
            } else {
                out.emplace_back(name, std::string(reinterpret_cast<const char*>(block.start), static_cast<size_t>(block.size)));
            }
        }
        return out;
    };
    const auto x = blocks(a);
    const auto y = blocks(b);
    std::vector<std::string> out;
    if (x.size() != y.size())
        out.push_back(std::to_string(x.size()) + " blocks against " + std::to_string(y.size()));
    for (size_t i = 0; i < x.size() && i < y.size(); ++i)
        if (x[i] != y[i])
            out.push_back(x[i].first == y[i].first ? x[i].first : x[i].first + " against " + y[i].first);
    return out;
}

} // namespace statediff
