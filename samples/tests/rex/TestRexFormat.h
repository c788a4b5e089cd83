#pragma once
// The loop file of the test REX decoder, and a writer for tests.
//
// Layout, all 32-bit little-endian: the tag "QRXT"; the nine fields of
// RexInfo_t in their order; then per slice its PPQ position, its length in
// frames, a flag word and the frames, channel after channel (float32).
// Flag bit 0 makes the decoder fail to render that slice.
//
// Unchecked loops (tag "QRXU") stand in for a library that answers
// anything: the decoder passes their header and slice words on as they are,
// without checking them against each other or the image. After the nine
// RexInfo_t fields come slice records of four words: PPQ position, length
// in frames, flag word and a float32 that every rendered frame of the
// slice takes (NaN and infinities included). The slice count need not match
// the records: a slice past the last record answers with the last record
// (with zeros when there is none). Flag bit 1 makes REXGetSliceInfo fail
// for that slice; bit 0 fails its rendering as above.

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
constexpr char UncheckedTag[4] = {'Q', 'R', 'X', 'U'};
constexpr int32_t FlagInfoFails = 2;
constexpr int UncheckedSliceBytes = 16;
// The decoder's exported count of loops created and not yet deleted.
constexpr const char* LiveLoopsEntry = "TestRexLiveLoops";
using LiveLoopsEntry_t = int32_t (*)();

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

struct UncheckedSlice_t {
    int32_t ppqPosition = 0;
    int32_t length = 0;
    int32_t flags = 0;
    float value = 0.0f;
};

// The file image of an unchecked loop: info exactly as given.
inline std::string writeUncheckedLoop(const RexInfo_t& info, const std::vector<UncheckedSlice_t>& slices) {
    std::string out(UncheckedTag, 4);
    auto put = [&out](const void* bytes, size_t count) { out.append(static_cast<const char*>(bytes), count); };
    put(&info, sizeof info);
    for (const UncheckedSlice_t& s : slices) {
        put(&s.ppqPosition, 4);
        put(&s.length, 4);
        put(&s.flags, 4);
        put(&s.value, 4);
    }
    return out;
}

} // namespace testrex
