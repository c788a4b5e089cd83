// The tempo-sync division table: every division's length, the values that
// fall outside it, and the name texts byte for byte.

#include "dsp/TempoSync.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// EXPECT_EQ compares floats with ==, so this test passes only when FractToQuarterMultiple returns
// exactly these truncated literals (42.6666f, 0.083333f and so on), not the nearest float to a
// true third.
TEST(TempoSync, LengthsInQuarterNotes) {
    struct Case {
        int division;
        float quarters;
    };
    // Divisions -12 to 18 come in threes of one note value: dotted, plain, then triplet. For
    // example, -12 is 1.5 x 64 = 96 and -10 is 64 x 2/3 = 42.67. Divisions 19 to 26 are sixteenths
    // of a whole note counted in quarters, so 19 is 5/16 x 4 = 1.25. The int extremes are spelled
    // out so that both ends of the range are checked.
    const Case cases[] = {
        {-12, 96.0f},    {-11, 64.0f},   {-10, 42.6666f}, {-9, 48.0f},      {-8, 32.0f},   {-7, 21.3333f},
        {-6, 24.0f},     {-5, 16.0f},    {-4, 10.6666f},  {-3, 12.0f},      {-2, 8.0f},    {-1, 5.3333f},
        {0, 6.0f},       {1, 4.0f},      {2, 2.6666f},    {3, 3.0f},        {4, 2.0f},     {5, 1.3333f},
        {6, 1.5f},       {7, 1.0f},      {8, 0.6666f},    {9, 0.75f},       {10, 0.5f},    {11, 0.3333f},
        {12, 0.375f},    {13, 0.25f},    {14, 0.16666f},  {15, 0.1875f},    {16, 0.125f},  {17, 0.083333f},
        {18, 0.0625f},   {19, 1.25f},    {20, 1.75f},     {21, 2.25f},      {22, 2.5f},    {23, 2.75f},
        {24, 3.25f},     {25, 3.5f},     {26, 3.75f},
        // Off and everything outside the table: one quarter.
        {-13, 1.0f},     {-14, 1.0f},    {27, 1.0f},      {-2147483647 - 1, 1.0f}, {2147483647, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FractToQuarterMultiple(c.division), c.quarters) << "division " << c.division;
}

// The two full texts: 40 names of 5 characters, differing only in the first.
TEST(TempoSync, FullNameTexts) {
    // Each name fills exactly NameWidth characters with no separator, so neighbours run together,
    // as in "1/8T1/16*". Slot 0 is Off, and slots 1 onward hold divisions -12 upward.
    const char* lfo =
        "Off  16/1*16/1 16/1T 8/1* 8/1  8/1T 4/1* 4/1  4/1T 2/1* 2/1  2/1T 1/1* 1/1  1/1T 1/2* 1/2  1/2T 1/4* 1/4  1/4T "
        "1/8* 1/8  1/8T1/16*1/16 1/16T1/32*1/32 1/32T 1/64 5/16 7/16 9/16 5/8 11/1613/16 7/8 15/16";
    EXPECT_STREQ(TempoSync::NamesLFO, lfo);
    EXPECT_EQ(std::strlen(TempoSync::NamesLFO), static_cast<size_t>(TempoSync::Count * TempoSync::NameWidth));
    // Skipping NameWidth bytes drops the LFO text's first slot, so the Fx text must be " Off "
    // followed by the same 39 names.
    EXPECT_EQ(std::string(TempoSync::NamesFx), " Off " + std::string(lfo + TempoSync::NameWidth));

    struct Name {
        int division;
        const char* name;
    };
    // The byte offset is (division - Off) x NameWidth. Division -12 must land in slot 1, right
    // after Off, which holds only if Off is -13. Division 7 then lands in slot 20, at byte 100.
    const Name names[] = {{-12, "16/1*"}, {-10, "16/1T"}, {-9, " 8/1*"}, {7, " 1/4 "},   {12, "1/16*"},
                          {14, "1/16T"},  {18, " 1/64"},  {22, " 5/8 "}, {23, "11/16"}, {26, "15/16"}};
    for (const Name& n : names)
        EXPECT_EQ(std::string(TempoSync::NamesLFO + (n.division - TempoSync::Off) * TempoSync::NameWidth,
                              TempoSync::NameWidth),
                  n.name);
}

// The windows single parameters show: their lowest value named " Off " (the
// gate's window has no off), then the full list's names in order.
TEST(TempoSync, WindowTexts) {
    struct Case {
        const char* text;
        const char* expected;
        int low, high;
        bool offFirst;
    };
    // Here low and high are divisions. Each window covers high - low + 1 slots; for the delay time
    // that is 17 - 3 + 1 = 15 names. When offFirst is set, the name at low is replaced by " Off ".
    const Case cases[] = {
        {TempoSync::NamesDelayTime,
         " Off  1/2  1/2T 1/4* 1/4  1/4T 1/8* 1/8  1/8T1/16*1/16 1/16T1/32*1/32 1/32T", 3, 17, true},
        {TempoSync::NamesPingPong,
         " Off  1/2  1/2T 1/4* 1/4  1/4T 1/8* 1/8  1/8T1/16*1/16 1/16T1/32*1/32 1/32T 1/64 5/16 7/16 9/16 5/8 ", 3, 22,
         true},
        {TempoSync::NamesGate, " 1/1  1/1T 1/2* 1/2  1/2T 1/4* 1/4  1/4T 1/8* 1/8  1/8T1/16*1/16 1/16T1/32*1/32 1/32T",
         1, 17, false},
        {TempoSync::NamesReverb,
         " Off  1/8  1/8T1/16*1/16 1/16T1/32*1/32 1/32T 1/64 5/16 7/16 9/16 5/8 11/1613/16 7/8 15/16", 9, 26, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_STREQ(c.text, c.expected);
        const int w = TempoSync::NameWidth;
        // Asserting the length first stops this case before the rebuild reads a miscounted range
        // of the full text.
        ASSERT_EQ(std::strlen(c.text), static_cast<size_t>((c.high - c.low + 1) * w));
        const int from = c.low + (c.offFirst ? 1 : 0);
        std::string rebuilt = c.offFirst ? " Off " : "";
        // For the reverb window, from is 10. Copying starts at slot 10 - Off and takes 26 - 10 + 1
        // = 17 names, one slot for each division through high.
        rebuilt.append(TempoSync::NamesLFO + (from - TempoSync::Off) * w, static_cast<size_t>((c.high - from + 1) * w));
        EXPECT_EQ(rebuilt, c.text);
    }
}

} // namespace
