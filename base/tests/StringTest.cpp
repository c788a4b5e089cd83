/*
 * Unit tests that check String_c's behaviour through its public calls: ordering, search, trimming,
 * splitting, truncation, substrings, byte access, replacement, the + operators, lower-casing and
 * the UTF-8 check. Most tests run a table of cases through one call and tag each failure with its
 * input, and no test shares state with another.
 */
#include "base/String_c.h"

#include <gtest/gtest.h>

using Kel::String_c;

namespace {

// Reduces compare's result to -1, 0 or 1, so the cases pin down only the order and not the size of
// the value compare returns.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(String, CompareOrdersBytesUnsignedAndShorterFirst) {
    struct Case { const char* a; const char* b; bool caseSensitive; int expected; };
    const Case cases[] = {
        {"Kick", "kick", false, 0},
        {"Kick", "kick", true, -1},   // 'K' 0x4B before 'k' 0x6B
        {"ab", "abc", true, -1},
        {"ab", "ABC", false, -1},
        {"\xC3", "z", true, 1},        // high bytes order after ASCII
        {"", "", true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sign(String_c(c.a).compare(String_c(c.b), c.caseSensitive)), c.expected) << c.a << " vs " << c.b;
}

// An empty needle is found in any string, even an empty one, whatever the case flag.
TEST(String, ContainsIgnoresCaseOnRequest) {
    EXPECT_TRUE(String_c("Snare Drum").contains("DRUM", false));
    EXPECT_FALSE(String_c("Snare Drum").contains("DRUM", true));
    EXPECT_TRUE(String_c("").contains("", true));
    EXPECT_TRUE(String_c("abc").contains("", false));
    EXPECT_FALSE(String_c("ab").contains("abc", false));
}

// Only spaces are stripped: the leading tab in "\tx " stays.
TEST(String, TrimRemovesBlanksOnly) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"  two words  ", "two words"}, {"\tx ", "\tx"}, {"   ", ""}, {"", ""}, {"a", "a"},
    };
    for (const Case& c : cases) {
        String_c s(c.in);
        EXPECT_EQ(s.trim(), c.out) << '[' << c.in << ']';
    }
}

TEST(String, TokenizeDropsEmptyFields) {
    struct Case { const char* in; char delimiter; std::vector<String_c> tokens; };
    const Case cases[] = {
        {"wav aif  aiff", ' ', {"wav", "aif", "aiff"}},
        {"a,,b,", ',', {"a", "b"}},
        {",,,", ',', {}},
        {"", ' ', {}},
        {"single", ' ', {"single"}},
    };
    for (const Case& c : cases) {
        // The vector starts with a stale entry, so the expected results, empty ones included, show
        // that tokenize replaces its contents rather than appending to them.
        std::vector<String_c> out{"stale"};
        String_c(c.in).tokenize(out, c.delimiter);
        EXPECT_EQ(out, c.tokens) << c.in;
    }
}

TEST(String, TruncateLeavesRoomForTheTerminator) {
    String_c s("abcdef");
    EXPECT_TRUE(s.truncateLength(4));
    EXPECT_EQ(s, "abc");
    String_c t("abcd");
    EXPECT_FALSE(t.truncateLength(4));
    EXPECT_EQ(t, "abcd");
}

TEST(String, LeftAndRight) {
    EXPECT_EQ(String_c("abc").left(10), "abc");
    EXPECT_EQ(String_c("abc").right(10), "abc");
    EXPECT_EQ(String_c("abc").right(2), "bc");
    EXPECT_EQ(String_c("abc").left(0), "");
}

// Reading byte 0xFF gives -1, so bytes are read as signed; 300 is 256 + 44, and only its low byte
// 0x2C is appended.
TEST(String, ByteRepresentation) {
    String_c s("\xFF");
    EXPECT_EQ(s.getIntRep(0), -1);
    s.appendIntRep(300);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(s[1]), 0x2Cu);
}

TEST(String, ReplaceTexts) {
    String_c a("a:b:c");
    EXPECT_EQ(a.replace(":", ""), "abc");
    String_c b("aba");
    EXPECT_EQ(b.replace("a", "aa"), "aabaa");  // the inserted text is never searched again
    String_c c("x.y.z");
    // With a third argument of 2, the first match in each string stays and only the later one is
    // replaced.
    EXPECT_EQ(c.replace('.', '/', 2), "x.y/z");
    String_c d("aXbX");
    EXPECT_EQ(d.replace("X", "-", 2), "aXb-");
}

TEST(String, Operators) {
    // Doubles are appended with six decimals, and ints with their sign.
    EXPECT_EQ(String_c("x") + 1.0, "x1.000000");
    EXPECT_EQ(String_c("x") + 2.5, "x2.500000");
    EXPECT_EQ(String_c("n") + -3, "n-3");
    EXPECT_EQ(String_c("a") + 'b' + "cd" + String_c("e"), "abcde");
}

// '@' sits just before 'A' and '[' just after 'Z', so these show that only the letter ranges are
// changed; the non-ASCII bytes stay as they are.
TEST(String, LowerCaseChangesOnlyAsciiLetters) {
    String_c s("AbZ\xC3\x89@[");
    EXPECT_EQ(s.toLower(), "abz\xC3\x89@[");
}

TEST(String, Utf8Check) {
    struct Case { const char* bytes; bool compliant; };
    // 0xC3 0xA9 is a complete two-byte sequence and 0xE2 0x82 0xAC a complete three-byte one;
    // these fail when cut short, or when 'A' follows a lead byte in place of a continuation byte.
    const Case cases[] = {
        {"", true}, {"abc", true}, {"\xC3\xA9\x41", true}, {"\xC3", false}, {"\xE2\x82", false},
        {"\xC3\x41", false}, {"\x80", true} /* a lone continuation byte stands alone */,
        {"\xE2\x82\xAC", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(String_c(c.bytes).isUTF8Compliant(), c.compliant) << c.bytes;
}

} // namespace
