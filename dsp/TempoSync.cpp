// The lengths of the tempo-sync divisions.

#include "dsp/TempoSync.h"

namespace {

// Quarter notes of divisions -12..26. The thirds are kept as these short
// decimals (42.6666, not 128 / 3): stored settings and timings depend on
// exactly these lengths.
constexpr float QuarterMultiples[TempoSync::Highest - TempoSync::Lowest + 1] = {
    96.0f,    64.0f,   42.6666f, // 16/1* 16/1 16/1T
    48.0f,    32.0f,   21.3333f, // 8/1*  8/1  8/1T
    24.0f,    16.0f,   10.6666f, // 4/1*  4/1  4/1T
    12.0f,    8.0f,    5.3333f,  // 2/1*  2/1  2/1T
    6.0f,     4.0f,    2.6666f,  // 1/1*  1/1  1/1T
    3.0f,     2.0f,    1.3333f,  // 1/2*  1/2  1/2T
    1.5f,     1.0f,    0.6666f,  // 1/4*  1/4  1/4T
    0.75f,    0.5f,    0.3333f,  // 1/8*  1/8  1/8T
    0.375f,   0.25f,   0.16666f, // 1/16* 1/16 1/16T
    0.1875f,  0.125f,  0.083333f, // 1/32* 1/32 1/32T
    0.0625f,                      // 1/64
    1.25f,    1.75f,   2.25f,    // 5/16 7/16 9/16
    2.5f,     2.75f,   3.25f,    // 5/8 11/16 13/16
    3.5f,     3.75f,              // 7/8 15/16
};

} // namespace

float FractToQuarterMultiple(int division) {
    if (division < TempoSync::Lowest || division > TempoSync::Highest)
        return 1.0f;
    return QuarterMultiples[division - TempoSync::Lowest];
}
