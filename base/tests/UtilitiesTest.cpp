/*
 * Checks the fixed-size memory chunk's word reads and copies, two flag sets, divisions guarded
 * against zero divisors, and that powOrSelf matches pow bit for bit. Each TEST stands alone and
 * shares no state.
 */
#include "base/Utilities.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

namespace {

TEST(MemC, WordAccessHonoursWholeWords) {
    MemC_c chunk(12, nullptr);
    const int words[3] = {0x11223344, -5, 7};
    ASSERT_TRUE(chunk.set(words, 12));
    int v = 99;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(chunk.getLong(i, &v));
        EXPECT_EQ(v, words[i]);
    }
    EXPECT_FALSE(chunk.getLong(3, &v));
    // A failed getLong zeroes its output, while the failed getChId and getPtr below leave theirs
    // as they were.
    EXPECT_EQ(v, 0);
    v = 42;
    EXPECT_FALSE(chunk.getChId(-1, &v));
    EXPECT_EQ(v, 42);
    void* p = nullptr;
    EXPECT_TRUE(chunk.getPtr(2, &p));
    // Word index 2 lies at byte 8, four bytes per word.
    EXPECT_EQ(p, chunk.getChunkPtr() + 8);
    EXPECT_FALSE(chunk.getPtr(3, &p));
    EXPECT_EQ(p, chunk.getChunkPtr() + 8);
}

TEST(MemC, PartialSetClearsTheRest) {
    MemC_c chunk(12, nullptr);
    const uint8_t ones[20] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    ASSERT_TRUE(chunk.set(ones, 20));  // clamped to the 12 bytes there are
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(chunk.getChunkPtr()[i], 1);
    const uint8_t four[4] = {9, 9, 9, 9};
    // Copying fewer bytes than the chunk holds zeroes the rest, so bytes 4 to 11 read 0 after the
    // earlier ones.
    ASSERT_TRUE(chunk.set(four, 4));
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(chunk.getChunkPtr()[i], i < 4 ? 9 : 0) << i;
    EXPECT_FALSE(chunk.set(nullptr, 4));
}

TEST(MemC, WrapsForeignMemoryWithoutOwningIt) {
    int words[2] = {1, 2};
    {
        MemC_c chunk(8, words);
        int v = 0;
        EXPECT_TRUE(chunk.getLong(1, &v));
        EXPECT_EQ(v, 2);
        EXPECT_EQ(chunk.getChunkSize(), 8);
    }
    EXPECT_EQ(words[0], 1);  // still ours, untouched
}

TEST(Flags, MaskOperations) {
    Flags_c f;
    f.set(1 | 16);
    f.clear(1);
    EXPECT_TRUE(f.isSet(16));
    EXPECT_FALSE(f.isSet(1));
    // Bit 1 is cleared, yet the mask 1 | 16 reads as set, so a mask counts as set when any one of
    // its bits is.
    EXPECT_TRUE(f.isSet(1 | 16));
}

TEST(Flags, Flags128IgnoresOutOfRange) {
    Flags128_c f;
    f.set(5);
    f.set(21);
    f.clear(5);
    EXPECT_TRUE(f.isSet(21));
    EXPECT_FALSE(f.isSet(5));
    // Only bits 0 to 127 exist: setting 128 or -1 changes nothing, and asking about them answers
    // false.
    f.set(128);
    f.set(-1);
    f.set(127);
    EXPECT_TRUE(f.isSet(127));
    EXPECT_FALSE(f.isSet(200));
    EXPECT_FALSE(f.isSet(-1));
    f.clearAll();
    EXPECT_FALSE(f.isSet(21));
    EXPECT_FALSE(f.isSet(127));
}

TEST(GuardedDivision, ZeroDivisorsGiveTheFixedValue) {
    EXPECT_EQ(so_fdiv(1.0f, 0.0f), 1e9f);
    EXPECT_EQ(so_fdiv(1.0f, -0.0f), 1e9f);
    EXPECT_EQ(so_ddiv(-5.0, 0.0), 999999999.9);
    EXPECT_EQ(so_idiv(7, 0), 999999999);
    EXPECT_EQ(so_idiv(7, -2), -3);
    EXPECT_EQ(so_fdiv(3.0f, 2.0f), 1.5f);
    EXPECT_TRUE(std::isnan(so_fdiv(1.0f, NAN)));
    // The smallest int divided by -1 wraps to itself instead of trapping.
    EXPECT_EQ(so_idiv(INT_MIN, -1), INT_MIN);
    EXPECT_EQ(so_idiv(5, -1), -5);
}

// The shortcut for exponent 1 must give what pow gives, bit for bit: the
// envelope curves and pan laws that take it decide rendered sound.
TEST(PowOrSelf, ExponentOneGivesExactlyWhatPowGives) {
    // A 64-bit linear congruential generator with a fixed seed gives the same 100000 inputs on
    // every run.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 100000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        double x;
        // Shifting right by one clears the sign bit, so the bits read as a non-negative double;
        // the infinities and NaNs this also yields are skipped below.
        const uint64_t bits = state >> 1;  // positive finite and subnormal values
        std::memcpy(&x, &bits, sizeof x);
        if (!std::isfinite(x))
            continue;
        // The top 53 bits times 2^-53 give an evenly spaced value in [0, 1).
        const double unit = static_cast<double>(state >> 11) * 0x1.0p-53;  // [0, 1) as the curves use
        for (double v : {x, unit, 1.0 - unit}) {
            const double expected = std::pow(v, 1.0);
            const double got = powOrSelf(v, 1.0);
            // memcmp compares the stored bits, so a differing zero sign or NaN payload fails where
            // == would pass.
            ASSERT_EQ(std::memcmp(&expected, &got, sizeof got), 0) << v;
        }
    }
    EXPECT_EQ(powOrSelf(2.0, 0.5), std::pow(2.0, 0.5));
    EXPECT_EQ(powOrSelf(0.25, 3.0), std::pow(0.25, 3.0));
}

} // namespace
