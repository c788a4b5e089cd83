// Cuts of UTF-8 text to a byte limit: never inside a character.
#include "base/Utf8Cut.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Kel::copyUtf8Bounded;
using Kel::utf8CutLength;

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

} // namespace
