#pragma once
// Shared body of the sample reader fuzz targets: reads the input as an open
// file into a record that already holds a sample, then checks what the
// readers promise beyond the sanitizers: a failed read, or a file without
// frames, leaves the record empty; a successful one holds 1 or 2 channels of exactly the frames it
// reports, with a positive rate, finite samples and integer data within
// full scale.

#include "samples/WaveSample_c.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace samplefuzz {

inline void check(bool condition) {
    if (!condition)
        std::abort();
}

// floatData: the format holds floats whatever the record's flags say.
template <typename Read> void run(const uint8_t* data, size_t size, bool floatData, Read read) {
    if (size == 0)
        return;
    FILE* file = ::fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file)
        return;
    WaveSample_c sample;
    float* l = nullptr;
    float* r = nullptr;
    check(sample.getBufferFor(16, 2, &l, &r));
    const int result = read(sample, file);
    std::fclose(file);

    if (result <= 0) {
        check(sample.frames == 0 && !sample.left && !sample.right);
        return;
    }
    check(sample.frames == result);
    check(sample.channels == 1 || sample.channels == 2);
    check(sample.sampleRate > 0);
    check(sample.left != nullptr);
    check((sample.right != nullptr) == (sample.channels == 2));
    for (const float* channel : {sample.left, sample.right}) {
        if (!channel)
            continue;
        for (int i = 0; i < sample.frames; ++i) {
            check(std::isfinite(channel[i]));
            // 32-bit integers just below full scale round to 1.0 in float.
            if (!floatData && !sample.floatSource)
                check(channel[i] >= -1.0f && channel[i] <= 1.0f);
        }
        // The spare room behind the last frame is there and zero.
        for (int i = 0; i < 16; ++i)
            check(channel[sample.frames + i] == 0.0f);
    }
}

} // namespace samplefuzz
