#pragma once
// Host states (bank-form chunks) and program chunks damaged as a project
// file can be: cut at each eighth of its length, or with its eighths out of
// order (the first two swapped; all eight reversed). A cut that would fall
// on a block boundary (a whole, shorter chain, which a restore takes) falls
// a word earlier, inside the block.
#include "Source/Synth/ChunkChain.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace qdvtest {

struct DamagedState {
    std::string name;
    std::vector<uint8_t> bytes;
};

inline std::vector<DamagedState> damagedStates(const std::vector<uint8_t>& chain) {
    constexpr size_t Eighths = 8;
    std::vector<size_t> ends;
    ChunkChain_c walk(chain.data(), static_cast<int>(chain.size()));
    ChunkBlock_t b;
    while (walk.next(b))
        ends.push_back(static_cast<size_t>(b.start - chain.data() + b.size));
    auto at = [&](size_t eighth) { return chain.begin() + static_cast<long>(chain.size() * eighth / Eighths); };
    std::vector<DamagedState> out;
    for (size_t eighth = 1; eighth < Eighths; ++eighth) {
        size_t cut = chain.size() * eighth / Eighths;
        if (std::find(ends.begin(), ends.end(), cut) != ends.end())
            cut -= 4;
        out.push_back({"cut at " + std::to_string(eighth) + "/8 (byte " + std::to_string(cut) + ")",
                       std::vector<uint8_t>(chain.begin(), chain.begin() + static_cast<long>(cut))});
    }
    std::vector<uint8_t> swapped(at(1), at(2));
    swapped.insert(swapped.end(), at(0), at(1));
    swapped.insert(swapped.end(), at(2), chain.end());
    out.push_back({"first two eighths swapped", swapped});
    std::vector<uint8_t> reversed;
    for (size_t eighth = Eighths; eighth > 0; --eighth)
        reversed.insert(reversed.end(), at(eighth - 1), at(eighth));
    out.push_back({"eighths in reverse order", reversed});
    return out;
}

} // namespace qdvtest
