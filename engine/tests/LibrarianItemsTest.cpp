// The library's records: their cleared state, equality and cache lines.
#include "engine/LibrarianItems.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>

using namespace Tool::Search;

namespace {

LibrarianLoopItem_c groove95() {
    LibrarianLoopItem_c loop;
    loop.path = "Groove 95.QD_V_Loop";
    loop.name = "Groove 95";
    loop.bars = 2;
    loop.rating = 5;
    loop.sampleRate = 44100;
    loop.bitDepth = 24;
    loop.tempo = 95.0f;
    loop.slices = 16;
    loop.channels = 1;
    loop.description = "dry funk";
    return loop;
}

// Builds a pad record with all 14 written fields set, user texts included. Each call returns a
// fresh record, so a test can change one field and compare it with an untouched kick().
LibrarianPadItem_c kick() {
    LibrarianPadItem_c pad;
    pad.path = "Kicks/Deep Kick.QD_V_Pad";
    pad.name = "Deep Kick";
    pad.soundLength = 412.5f;
    pad.sampleRate = 48000;
    pad.bitDepth = 24;
    pad.rating = 7;
    pad.type = 1;
    pad.generator = 0;
    pad.channels = 1;
    pad.description = "round";
    pad.user1 = "a";
    pad.user2 = "b";
    pad.user3 = "c";
    pad.user4 = "d";
    return pad;
}

// Every field, the path too, and the line it writes.
template <class Item>
void expectSame(const Item& a, const Item& b) {
    // Equality alone is not enough here, because `==` ignores the path and letter case. Comparing
    // the path, its absoluteness and the written line also catches a lost path or a changed case.
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.path, b.path);
    EXPECT_EQ(a.path.isAbsolute(), b.path.isAbsolute());
    EXPECT_EQ(a.dumpToString(), b.dumpToString());
}

// A cleared record has empty texts and -1 in every number, and a default-built record starts the
// same way. An empty kit writes nothing for its empty path and name, -1 for type, multisampled and
// rating, and a single blank for each of its five empty texts. Every field, the last one too, ends
// with a bar.
TEST(LibrarianItems, ClearedStateIsUnsetEverywhere) {
    LibrarianPadItem_c pad = kick();
    pad.clear();
    EXPECT_TRUE(pad.name.empty() && pad.description.empty() && pad.user4.empty() && pad.path.empty());
    EXPECT_FALSE(pad.path.isAbsolute());
    EXPECT_EQ(pad.soundLength, -1.0f);
    for (int v : {pad.sampleRate, pad.bitDepth, pad.rating, pad.type, pad.generator, pad.channels})
        EXPECT_EQ(v, -1);
    LibrarianMidiItem_c midi;
    EXPECT_EQ(midi.style, -1);
    EXPECT_EQ(midi.tempo, -1);
    LibrarianKitItem_c kit;
    EXPECT_EQ(kit.dumpToString(), "||-1|-1|-1| | | | | |");
}

// Tempo is written with six decimals, and the line ends with a bar after the last user text.
TEST(LibrarianItems, TheLoopExampleLineIsByteExactBothWays) {
    const char* line = "Groove 95.QD_V_Loop|Groove 95|2|5|44100|24|95.000000|16|1|dry funk| | | | |";
    EXPECT_EQ(groove95().dumpToString(), line);
    LibrarianLoopItem_c read;
    ASSERT_TRUE(read.restoreFromString(line));
    expectSame(read, groove95());
    EXPECT_TRUE(read.user1.empty()) << "a single blank stands for an empty text";
}

// On writing, a bar or a line end inside a text becomes a blank. On reading, blanks at either end
// are trimmed, so "|" reads back as empty, while a tab is kept. Checking user4 proves that no
// field shifted.
TEST(LibrarianItems, TextsComeBackWithBarsAndLineEndsAsBlanksAndTrimmed) {
    struct Case { const char* text; const char* readBack; };
    const Case cases[] = {
        {"dry|funk", "dry funk"},
        {"two\nlines", "two lines"},
        {"  padded  ", "padded"},
        {"", ""},
        {"|", ""},
        {"tab\tkept", "tab\tkept"},
    };
    for (const Case& c : cases) {
        LibrarianPadItem_c pad = kick();
        pad.description = c.text;
        pad.user3 = c.text;
        const Kel::String_c line = pad.dumpToString();
        // A written record must stay on one line, or the cache could no longer be read line by
        // line.
        EXPECT_EQ(line.find('\n'), Kel::String_c::npos) << c.text;
        LibrarianPadItem_c read;
        ASSERT_TRUE(read.restoreFromString(line)) << c.text;
        EXPECT_EQ(read.description, c.readBack);
        EXPECT_EQ(read.user3, c.readBack);
        EXPECT_EQ(read.name, "Deep Kick");
        EXPECT_EQ(read.user4, "d") << "no field moved";
    }
    // The name's bar becomes a blank too, and a name with a line end stays one line.
    LibrarianKitItem_c kit;
    kit.path = "k.QD_V_Kit";
    kit.name = "A|B\nC";
    LibrarianKitItem_c read;
    ASSERT_TRUE(read.restoreFromString(kit.dumpToString()));
    EXPECT_EQ(read.name, "A B C");
}

TEST(LibrarianItems, FloatsComeBackWithSixDecimals) {
    // Tempo and length are 32-bit floats: a line's 95.1234567 is held as the
    // nearest float, 95.12345886..., whose six decimals are 95.123459.
    struct Case { const char* field; const char* written; float readBack; };
    const Case cases[] = {
        {"95.1234567", "|95.123459|", 95.123459f},
        {"95.1256789", "|95.125679|", 95.125679f},
        {"120.5", "|120.500000|", 120.5f},
    };
    for (const Case& c : cases) {
        LibrarianLoopItem_c loop;
        // The tempo field is taken from the case, and every other field is fixed.
        ASSERT_TRUE(loop.restoreFromString(Kel::String_c("L.QD_V_Loop|L|2|5|44100|24|") + c.field + "|16|1| | | | | |"));
        const Kel::String_c line = loop.dumpToString();
        EXPECT_NE(line.find(c.written), Kel::String_c::npos) << line;
        LibrarianLoopItem_c read;
        ASSERT_TRUE(read.restoreFromString(line));
        EXPECT_EQ(read.tempo, c.readBack) << c.field;
        // Reading and writing again must give the same text, so a value that has been through six
        // decimals once no longer drifts.
        EXPECT_EQ(read.dumpToString(), line) << "six decimals are a fixed point";
    }
    // The largest float is written whole and read back.
    LibrarianPadItem_c pad = kick();
    // Written with six decimals, FLT_MAX is a long whole number, and it still reads back as
    // exactly FLT_MAX.
    pad.soundLength = FLT_MAX;
    LibrarianPadItem_c big;
    ASSERT_TRUE(big.restoreFromString(pad.dumpToString()));
    EXPECT_EQ(big.soundLength, FLT_MAX);
}

TEST(LibrarianItems, FieldCounts) {
    const Kel::String_c full = kick().dumpToString();  // 14 fields
    // Searching from size-2 skips the closing bar and finds the bar before the last field. Keeping
    // the text up to and including that bar leaves 13 complete fields.
    const Kel::String_c thirteen = full.substr(0, full.rfind('|', full.size() - 2) + 1);
    LibrarianPadItem_c read = kick();
    EXPECT_FALSE(read.restoreFromString(thirteen)) << thirteen;
    // A failed read clears the record rather than keeping kick()'s old values.
    EXPECT_TRUE(read.name.empty() && read.path.empty()) << "a rejected line leaves the record cleared";

    // Fields beyond the expected count are ignored, so the record reads as if the extra field were
    // not there.
    ASSERT_TRUE(read.restoreFromString(full + "extra|"));
    expectSame(read, kick());

    // An empty name or path drops its field, so the line is one short.
    LibrarianPadItem_c noName = kick();
    noName.name.clear();
    EXPECT_FALSE(read.restoreFromString(noName.dumpToString()));
    LibrarianPadItem_c noPath = kick();
    noPath.path = Tool::Disk::Path_c();
    EXPECT_FALSE(read.restoreFromString(noPath.dumpToString()));
}

TEST(LibrarianItems, ATrailingCarriageReturnStaysInTheLastText) {
    LibrarianKitItem_c kit;
    // The last user text is not trimmed of a carriage return, so a line with a CR-LF ending keeps
    // the \r in user4.
    ASSERT_TRUE(kit.restoreFromString("Rock.QD_V_Kit|Rock|0|1|5|Rock|u1|u2|u3|u4\r"));
    EXPECT_EQ(kit.user4, "u4\r");
    EXPECT_EQ(kit.style, "Rock");
}

// readInt skips leading blanks, takes a sign, and stops at the first non-digit. No digits reads as
// 0, and a value beyond the int range clamps to INT_MAX or INT_MIN. It reads no exponent, so
// "1e30" gives 1. readFloat clamps overflow to ±FLT_MAX and reads NaN and infinity as 0, and an
// underflow such as 1e-50 becomes 0.
TEST(LibrarianItems, NumberFieldsSaturateAndNonNumbersReadZero) {
    struct Case { const char* field; int asInt; float asFloat; };
    const Case cases[] = {
        {"42", 42, 42.0f},
        {"  -7", -7, -7.0f},
        {"+3", 3, 3.0f},
        {"12abc", 12, 12.0f},
        {"abc", 0, 0.0f},
        {"99999999999", INT_MAX, 99999999999.0f},
        {"-99999999999", INT_MIN, -99999999999.0f},
        {"2147483648", INT_MAX, 2147483648.0f},
        {"-2147483648", INT_MIN, -2147483648.0f},
        {"1e30", 1, 1e30f},
        {"1e39", 1, FLT_MAX},
        {"-1e39", -1, -FLT_MAX},
        {"nan", 0, 0.0f},
        {"inf", 0, 0.0f},
        {"-infinity", 0, 0.0f},
        {"1e-50", 1, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Line::readInt(c.field), c.asInt) << c.field;
        EXPECT_EQ(Line::readFloat(c.field), c.asFloat) << c.field;
    }
}

// A relative path is taken as written, odd characters included. An absolute path or any ".."
// component makes the whole line rejected and leaves the path empty.
TEST(LibrarianItems, ACachePathMustStayInsideItsFolder) {
    struct Case { const char* path; bool taken; const char* as; };
    const Case cases[] = {
        {"Kick.QD_V_Pad", true, "Kick.QD_V_Pad"},
        {"Kicks/Deep.QD_V_Pad", true, "Kicks/Deep.QD_V_Pad"},
        {"a..b.QD_V_Pad", true, "a..b.QD_V_Pad"},
        {"Kick?.QD_V_Pad", true, "Kick?.QD_V_Pad"},
        {"C:Kick.QD_V_Pad", true, "C:Kick.QD_V_Pad"},
        {"say \"hi\" *.QD_V_Pad", true, "say \"hi\" *.QD_V_Pad"},
        {"/etc/passwd", false, ""},
        {"/", false, ""},
        {"../Kick.QD_V_Pad", false, ""},
        {"Kicks/../../x", false, ""},
        {"Kicks/..", false, ""},
        {"..", false, ""},
        // A backslash separates nothing here: these are names in the folder.
        {"..\\x", true, "..\\x"},
        {"\\etc\\x", true, "\\etc\\x"},
    };
    for (const Case& c : cases) {
        LibrarianPadItem_c pad = kick();
        // The path is followed by the 13 other pad fields, so only the path decides whether the
        // line is accepted.
        const Kel::String_c line = Kel::String_c(c.path) + "|Kick|1.0|1|1|1|1|1|1| | | | | |";
        LibrarianPadItem_c read;
        EXPECT_EQ(read.restoreFromString(line), c.taken) << c.path;
        EXPECT_EQ(read.path, c.as) << c.path;
    }
    // A NUL inside the path field makes the line rejected.
    Kel::String_c withNul("Ki");
    withNul.push_back('\0');
    withNul += "/../../x|Kick|1.0|1|1|1|1|1|1| | | | | |";
    LibrarianPadItem_c read;
    EXPECT_FALSE(read.restoreFromString(withNul));
    EXPECT_FALSE(read.restoreFromString("Kick.QD_V_Pad|   |1.0|1|1|1|1|1|1| | | | | |"))
        << "a name of blanks would be written back as a line that cannot be read";
}

// Texts are compared without regard to case, and lengths are compared by their floor in
// thousandths. Both 100.0001 and 100.0005 give 100000, while 100.0011 gives 100001.
TEST(LibrarianItems, EqualityIgnoresPathAndCaseAndCountsFloatsToTheThousandth) {
    LibrarianPadItem_c a = kick(), b = kick();
    b.path = "elsewhere/Other.QD_V_Pad";
    b.name = "DEEP kick";
    b.user2 = "B";
    EXPECT_TRUE(a == b);
    a.soundLength = 100.0001f;
    b.soundLength = 100.0005f;
    EXPECT_TRUE(a == b) << "same thousandth";
    b.soundLength = 100.0011f;
    EXPECT_FALSE(a == b);
    b = kick();
    b.user4 = "d ";
    EXPECT_FALSE(a == b) << "equality does not trim";
    // Lengths beyond 32-bit thousandths stay apart.
    a.soundLength = 3.0e6f;
    b = kick();
    b.soundLength = 4.0e6f;
    EXPECT_FALSE(a == b);
    b.soundLength = NAN;
    a.soundLength = -1.0f;
    // scaledFloor maps NaN to -1000, the same value that -1 gives, so a NaN length counts as
    // unset.
    EXPECT_TRUE(a == b) << "NaN is unset";

    // MIDI records compare name (ignoring case), style and tempo. A different path, even an
    // absolute one, does not matter.
    LibrarianMidiItem_c m1, m2;
    m1.name = "Funk";
    m2.name = "FUNK";
    m1.style = m2.style = 2;
    m1.tempo = m2.tempo = 96;
    m2.path = "/elsewhere/x.mid";
    EXPECT_TRUE(m1 == m2);
    m2.tempo = 97;
    EXPECT_FALSE(m1 == m2);
}

TEST(LibrarianItems, EveryKindReadsBackWhatItWrites) {
    LibrarianKitItem_c kit;
    kit.path = "Rock Kit.QD_V_Kit";
    kit.name = "Rock Kit";
    kit.type = 1;
    kit.multisampled = 0;
    kit.rating = 9;
    kit.style = "Rock";
    kit.user2 = "live";
    LibrarianKitItem_c kitRead;
    ASSERT_TRUE(kitRead.restoreFromString(kit.dumpToString()));
    expectSame(kitRead, kit);

    LibrarianPadItem_c padRead;
    ASSERT_TRUE(padRead.restoreFromString(kick().dumpToString()));
    expectSame(padRead, kick());

    // A groove's path is a full path.
    LibrarianMidiItem_c midi;
    midi.path = "/home/u/QD V MIDI/Funk/Groove (96).mid";
    midi.name = "Groove (96)";
    midi.style = 3;
    midi.tempo = 96;
    // A MIDI record writes four fields: its full path, name, style and tempo.
    EXPECT_EQ(midi.dumpToString(), "/home/u/QD V MIDI/Funk/Groove (96).mid|Groove (96)|3|96|");
    LibrarianMidiItem_c midiRead;
    ASSERT_TRUE(midiRead.restoreFromString(midi.dumpToString()));
    expectSame(midiRead, midi);
    // A line with only three fields is rejected.
    EXPECT_FALSE(midiRead.restoreFromString("/x.mid|Groove|3|"));
}

TEST(LibrarianItems, ScaledFloorSaturatesInsteadOfOverflowing) {
    // 240000 × 10000 = 2.4e9 fits in 64 bits even though it would overflow a 32-bit int. Products
    // beyond the int64 range, and infinity, saturate instead of overflowing.
    EXPECT_EQ(scaledFloor(240000.0f, 10000.0f), 2400000000LL);
    EXPECT_EQ(scaledFloor(1e30f, 10000.0f), INT64_MAX);
    EXPECT_EQ(scaledFloor(-1e30f, 10000.0f), INT64_MIN);
    EXPECT_EQ(scaledFloor(INFINITY, 1000.0f), INT64_MAX);
    EXPECT_EQ(scaledFloor(NAN, 1000.0f), -1000);
    // -0.00001 × 1000 = -0.01, and flooring it gives -1, not 0.
    EXPECT_EQ(scaledFloor(-0.00001f, 1000.0f), -1);
}

} // namespace
