#pragma once
// Conversion of interleaved sample data as files store it (integers of 8 to
// 32 bits in either byte order, 32- and 64-bit floats) into planar 32-bit
// floats. Signed integers of b bits are divided by 2^(b - 1), so full scale
// maps to -1.0 .. just below 1.0 (32-bit values within 64 of the top round
// to 1.0 in float); unsigned 8-bit data is first shifted by
// -128; floats are taken as they are (64-bit narrowed to 32), except that a
// value that is not finite becomes 0, so no NaN or infinity ever reaches a
// voice. Nothing is resampled.

#include <cstddef>
#include <cstdint>

struct SampleFormat_c {
    int bytesPerSample = 2;     // 1, 2, 3, 4, or 8 (floats only)
    bool isFloat = false;       // IEEE floats of 4 or 8 bytes
    bool bigEndian = false;     // byte order of each sample
    bool unsignedBytes = false; // 8-bit data with 128 as zero
};

namespace SampleConverter {

// Whether the converter handles the format.
bool supports(const SampleFormat_c& format);

// Converts frames interleaved frames of 1 or 2 channels from src into left
// (and right for two channels). False, with nothing written, for a format
// it does not handle, another channel count or a missing buffer.
bool toPlanarFloat(const uint8_t* src, int frames, int channels, const SampleFormat_c& format, float* left,
                   float* right);

} // namespace SampleConverter
