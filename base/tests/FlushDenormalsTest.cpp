// The flush-to-zero guard: subnormal results and inputs count as zero while
// it stands, and the caller's whole floating-point mode (its rounding and
// an already set flush mode included) comes back when it ends.

#include "base/FlushDenormals.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>

namespace {

// Through volatile, so that nothing is folded at compile time.
volatile float smallNormal = 1e-37f;
volatile float subnormal = 1e-40f;
volatile float scale = 1e-3f;
volatile float one = 1.0f;

float product() { return smallNormal * scale; }
float passed() { return subnormal * one; }

TEST(FlushDenormals, SubnormalResultsAndInputsAreZeroOnlyWhileTheGuardStands) {
    ASSERT_EQ(std::fpclassify(product()), FP_SUBNORMAL);
    ASSERT_EQ(std::fpclassify(passed()), FP_SUBNORMAL);
    EXPECT_FALSE(FlushDenormals_c::active());
    {
        FlushDenormals_c guard;
        EXPECT_TRUE(FlushDenormals_c::active());
        EXPECT_EQ(product(), 0.0f);
        EXPECT_EQ(passed(), 0.0f);
        {
            FlushDenormals_c inner;
            EXPECT_EQ(product(), 0.0f);
        }
        EXPECT_TRUE(FlushDenormals_c::active()) << "an inner guard leaves the outer mode standing";
    }
    EXPECT_FALSE(FlushDenormals_c::active());
    EXPECT_EQ(std::fpclassify(product()), FP_SUBNORMAL);
}

TEST(FlushDenormals, TheCallersModeComesBackWhole) {
    const auto start = FlushDenormals_c::controlWord();
    ASSERT_EQ(std::fesetround(FE_TOWARDZERO), 0);
    const auto host = FlushDenormals_c::controlWord();
    {
        FlushDenormals_c guard;
        EXPECT_EQ(FlushDenormals_c::controlWord(), host | FlushDenormals_c::ModeBits)
            << "only the flush mode is added: the rounding stays the caller's";
        volatile float third = one / 3.0f;  // raises the inexact flag inside
        (void)third;
    }
    EXPECT_EQ(FlushDenormals_c::controlWord(), host);

    // A caller that flushes already keeps flushing after the guard.
    FlushDenormals_c::setControlWord(host | FlushDenormals_c::ModeBits);
    { FlushDenormals_c guard; }
    EXPECT_TRUE(FlushDenormals_c::active());
    FlushDenormals_c::setControlWord(start);
    std::fesetround(FE_TONEAREST);
}

} // namespace
