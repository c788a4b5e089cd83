#pragma once
// The report of one REX decode: the slot whose layer took the loop, the
// loop's slice table as running sums of the slice lengths (the end of each
// slice, in frames from the loop's start, one past its last frame) and the
// loop's tempo. The sample memory sends it to the engine as an update event
// after a successful decode; the receiver copies what it needs.

#include "Source/Synth/PSUData_i.h"

#include <cstdint>
#include <vector>

namespace Tool::Rex {

class Info_c : public PSUData_i {
public:
    Info_c() = default;
    explicit Info_c(int32_t slot) : instrument(slot) {}

    int32_t instrument = 0;
    // Per slice in order: its length plus the lengths of all slices before
    // it. Rising, every entry at least 1 and at most the layer's frames.
    std::vector<int32_t> sliceEnds;
    // Beats per minute.
    float tempo = 0.0f;
};

} // namespace Tool::Rex
