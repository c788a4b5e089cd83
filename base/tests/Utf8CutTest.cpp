// Cuts of UTF-8 text to a byte limit: never inside a character; ill-formed
// sequences replaced, and the control characters of names escaped.
#include "base/Utf8Cut.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Kel::controlsEscaped;
using Kel::copyUtf8Bounded;
using Kel::utf8CutLength;
using Kel::wellFormedUtf8;

// A cut to a byte limit never splits a UTF-8 character: it falls before the
// character that does not fit. Text that is no UTF-8 is cut at the limit
// once three bytes back find no character's start.
TEST(Utf8Cut, FallsBetweenCharacters) {
    struct Case {
        const char* what;
        std::string text;
        size_t limit;
        size_t kept;
    } cases[] = {
        {"all fit", "Kick", 8, 4},
        {"ASCII cut at the limit", "Kick Drum", 4, 4},
        {"before a two-byte character", "ab\xC3\xA9", 3, 2},
        {"after a two-byte character", "ab\xC3\xA9z", 4, 4},
        {"inside the euro sign", "A\xE2\x82\xAC", 3, 1},
        {"inside a four-byte character", "A\xF0\x9D\x84\x9E", 4, 1},
        {"a four-byte character whole", "A\xF0\x9D\x84\x9Ez", 5, 5},
        {"no room", "\xD0\x96", 1, 0},
        {"continuation bytes only", "\x80\x80\x80\x80\x80\x80", 5, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8CutLength(c.text.c_str(), c.text.size(), c.limit), c.kept) << c.what;
        char buffer[16];
        copyUtf8Bounded(buffer, c.limit + 1, c.text.c_str());
        EXPECT_EQ(std::string(buffer), c.text.substr(0, c.kept)) << c.what;
    }
    char one[1] = {'x'};
    copyUtf8Bounded(one, 1, "abc");
    EXPECT_EQ(one[0], 0);
    copyUtf8Bounded(one, 1, nullptr);
    EXPECT_EQ(one[0], 0);
}

// Programs and libraries that read UTF-8 refuse more than the byte-pattern
// check finds: every ill-formed sequence (the longest start of a
// well-formed one, else one byte) becomes U+FFFD, a well-formed text stays.
TEST(Utf8Cut, IllFormedSequencesBecomeTheReplacementCharacter) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        const char* what;
        std::string text;
        std::string wellFormed;
    } cases[] = {
        {"ASCII", "Kick 01.wav", "Kick 01.wav"},
        {"every length", "\xC3\xA9\xE6\xBC\xA2\xF0\x9F\xA5\x81", "\xC3\xA9\xE6\xBC\xA2\xF0\x9F\xA5\x81"},
        {"noncharacters and C1 controls are characters", "\xEF\xBF\xBE\xC2\x85", "\xEF\xBF\xBE\xC2\x85"},
        {"a two-byte over-long slash", "a\xC0\xAF" "b", "a" + r + r + "b"},
        {"a three-byte over-long form", "\xE0\x80\xAF", r + r + r},
        {"a four-byte over-long form", "\xF0\x80\x80\xAF", r + r + r + r},
        {"a surrogate", "s\xED\xA0\x80", "s" + r + r + r},
        {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"a five-byte form", "\xF8\x88\x80\x80\x80", r + r + r + r + r},
        {"Latin-1", "Caf\xE9", "Caf" + r},
        {"a cut character at the end", "ab\xE2\x82", "ab" + r},
        {"a cut character inside", "\xE2\x82z", r + "z"},
        {"a lone continuation byte", "\x80x", r + "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wellFormedUtf8(c.text), c.wellFormed) << c.what;
}

// A name from a file as a message shows it: every C0 control, DEL and C1
// control spelt in UTF-8 as \xNN; letters of any script, a backslash and
// bytes that are no UTF-8 (left to the readers of Latin-1) as they are.
TEST(Utf8Cut, ControlCharactersOfANameAreEscaped) {
    const struct {
        const char* what;
        std::string text;
        std::string shown;
    } cases[] = {
        {"a plain name", "Kick 01.wav", "Kick 01.wav"},
        {"a NUL", std::string("kick\0.wav", 9), "kick\\x00.wav"},
        {"a line break and a tab", "a\nb\tc\r", "a\\x0Ab\\x09c\\x0D"},
        {"a terminal's escape", "\x1B[2Jkick", "\\x1B[2Jkick"},
        {"the last C0 control and DEL", "\x1F\x7F", "\\x1F\\x7F"},
        {"C1 controls in UTF-8", "\xC2\x80x\xC2\x9B", "\\x80x\\x9B"},
        {"letters beyond ASCII", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E \xC2\xA0", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E \xC2\xA0"},
        {"a backslash", "a\\x00", "a\\x00"},
        {"Latin-1 bytes", "caf\xE9 \x9B", "caf\xE9 \x9B"},
        {"empty", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(controlsEscaped(c.text), c.shown) << c.what;
}

} // namespace
