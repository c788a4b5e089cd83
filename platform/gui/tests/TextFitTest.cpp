// Texts fitted to narrow rectangles: numbers recognised and rounded to fewer
// decimals, names shortened with an ellipsis that never splits a character,
// and the order of the steps (narrow face, fewer decimals, smaller size,
// ellipsis), measured as the recording context measures.
#include "platform/gui/RecordingDrawContext.h"
#include "platform/gui/TextFit.h"

#include <gtest/gtest.h>

#include <string>

namespace guitest {
namespace {

using namespace VSTGUI;

const TextMeasure Fixed = [](const std::string& text, int size, bool narrow) {
    return RecordingDrawContext::fixedTextWidth(text.c_str(), size, narrow);
};

TEST(TextFit, NumbersAreToldFromOtherTexts) {
    const struct {
        const char* text;
        bool number;
        size_t decimals;
    } cases[] = {
        {"-0.0740", true, 4}, {"12.5 dB", true, 1}, {"100%", true, 0},  {"+3", true, 0},
        {" 42", true, 0},     {"1.5s", true, 1},    {"440 Hz", true, 0}, {"-oo", false, 0},
        {"C#1", false, 0},    {"S01", false, 0},    {"1/16", false, 0},  {"3.5.1", false, 0},
        {"12.", false, 0},    {"", false, 0},       {"Kick", false, 0},
    };
    for (const auto& c : cases) {
        const auto n = numberText(c.text);
        EXPECT_EQ(n.has_value(), c.number) << c.text;
        if (n && c.number) {
            EXPECT_EQ(n->decimals, c.decimals) << c.text;
        }
    }
}

TEST(TextFit, FewerDecimalsAreRoundedOnTheDigits) {
    const struct {
        const char* text;
        size_t decimals;
        const char* shown;
    } cases[] = {
        {"-0.0740", 3, "-0.074"}, {"-0.0745", 3, "-0.075"}, {"-1.0000", 3, "-1.000"}, {"9.96", 1, "10.0"},
        {"99.95%", 1, "100.0%"},  {"12.5 dB", 0, "13 dB"},  {"-0.04", 1, "0.0"},      {"-0.04", 0, "0"},
        {"-0.5", 0, "-1"},        {"1.0000", 4, "1.0000"},  {"1.0000", 9, "1.0000"},  {" 0.25", 1, " 0.3"},
    };
    for (const auto& c : cases) {
        const auto n = numberText(c.text);
        ASSERT_TRUE(n) << c.text;
        EXPECT_EQ(withDecimals(c.text, *n, c.decimals), c.shown) << c.text << " " << c.decimals;
    }
}

// Widths at 10 pixels: 6 a character, 5.4 in the narrow face (rounded).
TEST(TextFit, EachTextTakesTheFirstStepThatFits) {
    const struct {
        const char* text;
        int width, size;
        const char* drawn;
        int drawnSize;
        bool narrow, fits;
    } cases[] = {
        // Fits as it is; trailing blanks are let go before anything else.
        {"Kick", 52, 10, "Kick", 10, false, true},
        {"Cancel  ", 36, 10, "Cancel", 10, false, true},
        // The narrow face at the size asked for.
        {"Hand Clap", 52, 10, "Hand Clap", 10, true, true},
        // A number: fewer decimals before a smaller size.
        {"-1.0000", 36, 10, "-1.000", 10, true, true},
        {"-0.0745", 30, 10, "-0.07", 10, true, true},
        // A number without decimals: a smaller size.
        {"127", 15, 10, "127", 9, true, true},
        // Smaller, at most two pixels: a short name keeps every letter.
        {"Triangle", 40, 10, "Triangle", 9, true, true},
        // A name too long for that: cut at a character, blanks before the
        // ellipsis dropped.
        {"Acoustic Bass Drum", 52, 10, "Acoustic\xE2\x80\xA6", 10, true, true},
        {"Caf\xC3\xA9 Noir Brush", 30, 10, "Caf\xC3\xA9\xE2\x80\xA6", 10, true, true},
        // Not even one letter and the ellipsis at the size asked for.
        {"Edit in external editor", 12, 12, "E\xE2\x80\xA6", 11, true, true},
        // Not even that at the smallest size: the initial alone.
        {"Copy", 9, 11, "C", 11, true, true},
        {"Copy", 5, 11, "C", 10, true, true},
        {"\xC3\x89tude", 5, 11, "\xC3\x89", 10, true, true},
        // Nothing fits: the ellipsis alone; a number cut with no decimals.
        {"Copy", 3, 11, "\xE2\x80\xA6", 9, true, false},
        {"1234567.89", 25, 10, "1234568", 8, true, false},
        // Below the smallest size nothing shrinks.
        {"Snd21", 15, 7, "Snd\xE2\x80\xA6", 7, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const FittedText f = fitText(c.text, c.width, c.size, Fixed);
        EXPECT_EQ(f.look.text, c.drawn);
        EXPECT_EQ(f.look.size, c.drawnSize);
        EXPECT_EQ(f.look.narrow, c.narrow);
        EXPECT_EQ(f.fits, c.fits);
        if (c.fits) {
            EXPECT_LE(Fixed(f.look.text, f.look.size, f.look.narrow), c.width);
        }
    }
}

} // namespace
} // namespace guitest
