#pragma once
// The loop file of the test REX decoder, and a writer for tests.
//
// Layout, all 32-bit little-endian: the tag "QRXT"; the nine fields of
// RexInfo_t in their order; then per slice its PPQ position, its length in
// frames, a flag word and the frames, channel after channel (float32).
// Flag bit 0 makes the decoder fail to render that slice.

#include "samples/RexInterface.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testrex {

constexpr char Tag[4] = {'Q', 'R', 'X', 'T'};
constexpr int32_t FlagRenderFails = 1;
constexpr int HeaderBytes = 4 + static_cast<int>(sizeof(RexInfo_t));
constexpr int SliceHeaderBytes = 12;

struct Slice_t {
    int32_t ppqPosition = 0;
    std::vector<float> left;
    std::vector<float> right;  // empty in a mono loop
    bool renderFails = false;
};

// The file image of a loop; info.sliceCount is taken from the slices.
inline std::string writeLoop(RexInfo_t info, const std::vector<Slice_t>& slices) {
    info.sliceCount = static_cast<int32_t>(slices.size());
    std::string out(Tag, 4);
    auto put = [&out](const void* bytes, size_t count) { out.append(static_cast<const char*>(bytes), count); };
    put(&info, sizeof info);
    for (const Slice_t& s : slices) {
        const int32_t words[3] = {s.ppqPosition, static_cast<int32_t>(s.left.size()),
                                  s.renderFails ? FlagRenderFails : 0};
        put(words, sizeof words);
        put(s.left.data(), s.left.size() * sizeof(float));
        if (info.channels == 2)
            put(s.right.data(), s.right.size() * sizeof(float));
    }
    return out;
}

} // namespace testrex
