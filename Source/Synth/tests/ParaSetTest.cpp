// Parameter sets: the grid, resets, and the stored block format with its
// tolerance for older, newer and damaged blocks.

#include "Source/Synth/ParaSet_c.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Packs the four characters into one int, with the first character in the top byte; every set here
// uses it as its identifier, and it is the first word of each block.
constexpr int TestId = ('T' << 24) | ('E' << 16) | ('S' << 8) | 'T';
// Nine effect names, each padded to ten characters. An enum parameter built on this list stores
// the index, so "Flanger   " reads back as 2, "Reverb    " as 4, "WahWah    " as 6 and "Crusher
// " as 8.
const char* const EffectTypes =
    "Delay     PingPong  Flanger   Filter    Reverb    Gator     WahWah    CompressorCrusher   ";

using Words = std::vector<int32_t>;

// Appends a text record: length P (text + zero, rounded up to 4), then the
// text and zero bytes.
void appendText(Words& w, const std::string& text, int lengthWord = -1) {
    // Room for the text plus its zero byte, rounded up to whole words. A ten-character text gives
    // 10 + 1 + 3 = 14, which the mask brings down to 12, so three words follow the length word.
    const size_t padded = (text.size() + 1 + 3) & ~size_t{3};
    // A non-negative lengthWord replaces the computed length, so a record can claim a length that
    // disagrees with the bytes written after it.
    w.push_back(lengthWord >= 0 ? lengthWord : static_cast<int32_t>(padded));
    std::vector<char> bytes(padded, 0);
    std::memcpy(bytes.data(), text.data(), text.size());
    // Each word is copied through memcpy, so the text bytes land in the block in memory order
    // whatever the alignment of the char buffer.
    for (size_t i = 0; i < padded; i += 4) {
        int32_t word;
        std::memcpy(&word, bytes.data() + i, 4);
        w.push_back(word);
    }
}

// The size word stays 0. The reading tests pass the byte count to setChunk themselves, and reading
// works with this zero.
Words header(int order = 0) { return {TestId, 0, order}; }

int bytesOf(const Words& w) { return static_cast<int>(w.size() * 4); }

// Three parameters: a number 0..1000, a switch and an effect type.
void describeThree(Parameter_c* row) {
    row[0].createNum("Version", "", 0.0f, 0, 1000, 0, 200);
    row[1].createOnOff("Power", 0);
    row[2].createEnu("Type", "", 0, 8, 10, 1, EffectTypes);
}

// A set of just those three.
void defineThree(ParaSet_c& set) {
    describeThree(set.getParaPtr(0));
    set.spreadPara();
}

TEST(ParaSetBlock, WritesTheThirtySixByteExample) {
    ParaSet_c set(TestId, 1, 3);
    defineThree(set);
    set.setParaVal(0, 0, 300);
    set.setParaOn(0, 1, true);
    set.setParaCharPtr(0, 2, "Reverb    ");
    // A fresh set reports order -1, yet the expected block below carries 0 in its order word.
    ASSERT_EQ(set.getOrder(), -1);

    // 36 bytes is nine words: three header words, 300, 1 for the switch, the text length word 12
    // and three text words.
    ASSERT_EQ(set.getChunkSize(0), 36);
    // Filled with -1 so that any word the writer skips shows up in the comparison.
    Words block(9, -1);
    ASSERT_EQ(set.getChunk(block.data(), 0), 36);
    Words expected = {TestId, 36, 0, 300, 1};
    appendText(expected, "Reverb    ");
    EXPECT_EQ(block, expected);
    // The last record: 12, "Reverb    " and two zero bytes.
    const auto* tail = reinterpret_cast<const char*>(block.data() + 6);
    EXPECT_EQ(std::string(tail, 12), std::string("Reverb    \0\0", 12));
}

TEST(ParaSetBlock, ShorterBlockLeavesNewerParametersAlone) {
    ParaSet_c older(TestId, 1, 3);
    defineThree(older);
    older.setParaVal(0, 0, 400);
    older.setParaOn(0, 1, true);
    older.setParaCharPtr(0, 2, "Flanger   ");
    // getChunkSize counts bytes, while the buffer holds 32-bit words.
    Words block(older.getChunkSize(0) / 4);
    const int size = older.getChunk(block.data(), 0);

    // The same first three parameters plus a fourth, so the older block is shorter than this set.
    ParaSet_c newer(TestId, 1, 4);
    Parameter_c* row = newer.getParaPtr(0);
    describeThree(row);
    row[3].createNum("Extra", "", 0.0f, 0, 100, 0, 5);
    newer.spreadPara();
    newer.setParaVal(0, 3, 77);

    EXPECT_EQ(newer.setChunk(block.data(), size, 0), size);
    EXPECT_EQ(newer.getParaVal(0, 0), 400);
    EXPECT_TRUE(newer.getParaOn(0, 1));
    // The stored name "Flanger   " is matched against the list and read back as its index.
    EXPECT_EQ(newer.getParaVal(0, 2), 2);
    EXPECT_EQ(newer.getParaVal(0, 3), 77) << "no words left: the value is kept, not reset";
}

TEST(ParaSetBlock, LongerBlockLosesTheExtraRecords) {
    ParaSet_c set(TestId, 1, 2);
    set.getParaPtr(0)[0].createNum("A", "", 0.0f, 0, 1000, 0, 0);
    set.getParaPtr(0)[1].createNum("B", "", 0.0f, 0, 1000, 0, 0);
    set.spreadPara();
    Words block = header();
    // The first two words go to A and B in order; 33 and 44 find no parameter to go to.
    block.insert(block.end(), {11, 22, 33, 44});
    set.setChunk(block.data(), bytesOf(block), 0);
    EXPECT_EQ(set.getParaVal(0, 0), 11);
    EXPECT_EQ(set.getParaVal(0, 1), 22);
}

TEST(ParaSetBlock, UnknownNameFallsBackToDefaultAndReadingGoesOn) {
    ParaSet_c set(TestId, 1, 3);
    Parameter_c* row = set.getParaPtr(0);
    row[0].createEnu("Type", "", 0, 8, 10, 3, EffectTypes);
    row[1].createNum("A", "", 0.0f, 0, 1000, 0, 0);
    row[2].createEnu("Type 2", "", 0, 8, 10, 0, EffectTypes);
    set.spreadPara();
    Words block = header();
    // "Chorus    " is not in EffectTypes, so parameter 0 takes its default 3. The record is still
    // consumed, so 123 lands in A and "WahWah    " gives the third parameter 6.
    appendText(block, "Chorus    ");
    block.push_back(123);
    appendText(block, "WahWah    ");
    set.setChunk(block.data(), bytesOf(block), 0);
    EXPECT_EQ(set.getParaVal(0, 0), 3);
    EXPECT_EQ(set.getParaVal(0, 1), 123);
    EXPECT_EQ(set.getParaVal(0, 2), 6);
}

TEST(ParaSetBlock, ZeroLengthRecordStopsReading) {
    ParaSet_c set(TestId, 1, 3);
    Parameter_c* row = set.getParaPtr(0);
    row[0].createNum("A", "", 0.0f, 0, 1000, 0, 0);
    row[1].createEnu("Type", "", 0, 8, 10, 2, EffectTypes);
    row[2].createNum("B", "", 0.0f, 0, 1000, 0, 0);
    set.spreadPara();
    set.setParaVal(0, 1, 7);
    set.setParaVal(0, 2, 55);
    Words block = header();
    // 9 goes to A. The 0 is the enum's length word, which ends the read and sets the enum to its
    // default 2; B stays at 55, so 66 is never read.
    block.insert(block.end(), {9, 0, 66});
    set.setChunk(block.data(), bytesOf(block), 0);
    EXPECT_EQ(set.getParaVal(0, 0), 9);
    EXPECT_EQ(set.getParaVal(0, 1), 2) << "the stopping record is at its default";
    EXPECT_EQ(set.getParaVal(0, 2), 55) << "the records after it keep their values";
}

TEST(ParaSetBlock, ValuesAreClampedToTodaysLimits) {
    ParaSet_c set(TestId, 1, 1);
    set.getParaPtr(0)->createNum("A", "", 0.0f, 0, 1000, 0, 0);
    set.spreadPara();
    Words block = header();
    // 5000 exceeds the maximum 1000 given to createNum, so the read clamps it to 1000.
    block.push_back(5000);
    set.setChunk(block.data(), bytesOf(block), 0);
    EXPECT_EQ(set.getParaVal(0, 0), 1000);
}

TEST(ParaSetBlock, StringRecordsOneWordPerCharacter) {
    ParaSet_c set(TestId, 1, 1);
    set.getParaPtr(0)->createString("Path", false, false);
    set.spreadPara();
    set.setParaString(0, 0, Kel::String_c("ab\xe9"));
    // A 12-byte header, then a first word for the string, then one word for each of the three
    // characters.
    ASSERT_EQ(set.getChunkSize(0), 12 + 4 + 12);
    Words block(7);
    ASSERT_EQ(set.getChunk(block.data(), 0), 28);
    // The string record's first word here is 1000003 for three characters. The string damage case
    // below uses the same form with 1000010 but only two character words.
    EXPECT_EQ(block[3], 1000003);
    EXPECT_EQ(block[4], 97);
    EXPECT_EQ(block[5], 98);
    // 0xE9 read through a signed char is 233 - 256 = -23.
    EXPECT_EQ(block[6], -23) << "bytes are stored sign-extended";

    ParaSet_c other(TestId, 1, 1);
    other.getParaPtr(0)->createString("Path", false, false);
    other.spreadPara();
    // A fresh set reads the 28 bytes back and turns each character word into one byte again.
    other.setChunk(block.data(), 28, 0);
    Kel::String_c text;
    other.getParaString(0, 0, &text);
    EXPECT_EQ(text, "ab\xe9");
}

TEST(ParaSetBlock, OlderStringFormIsRead) {
    ParaSet_c set(TestId, 1, 2);
    set.getParaPtr(0)[0].createString("Path", false, false);
    set.getParaPtr(0)[1].createNum("A", "", 0.0f, 0, 1000, 0, 0);
    set.spreadPara();
    Words block = header();
    // A string parameter also accepts a plain text record: length 12 for "/x/y.wav" (8 + 1,
    // rounded up) and three text words. After it, 42 still reaches A.
    appendText(block, "/x/y.wav");
    block.push_back(42);
    set.setChunk(block.data(), bytesOf(block), 0);
    Kel::String_c text;
    set.getParaString(0, 0, &text);
    EXPECT_EQ(text, "/x/y.wav");
    EXPECT_EQ(set.getParaVal(0, 1), 42);
}

TEST(ParaSetBlock, TextsFloatArraysAndSelectorsRoundTrip) {
    auto define = [](ParaSet_c& set) {
        Parameter_c* row = set.getParaPtr(0);
        row[0].createCharPtr("Name", false, false, "Init");
        row[1].createSel("Page", 0, 9, 3);
        row[2].createFloatArray("Table", 5);
        row[3].createVolume("Volume", -60, 12, 0, true);
        row[4].createPan("Pan");
        set.spreadPara();
    };
    ParaSet_c a(TestId, 1, 5);
    define(a);
    // A 1000-character name pads to 1004 bytes with its zero, which gives the (4 + 1004) term
    // below.
    const std::string longName(1000, 'n');  // far beyond any fixed working buffer
    a.setParaCharPtr(0, 0, longName.c_str());
    a.setParaVal(0, 1, 7);
    for (int i = 0; i < 5; ++i)
        a.getParaPtr(0)[2].setFloatArray(i, 0.5f * i);
    a.setParaVal(0, 3, -301);
    a.setParaVal(0, 4, -40);

    const int room = a.getChunkSize(0);
    // Header 12, then the name's length word plus 1004 text bytes, 4 for the selector, the float
    // count word plus five floats, and 4 each for volume and pan.
    EXPECT_EQ(room, 12 + (4 + 1004) + 4 + (4 + 20) + 4 + 4);
    // Four spare words of a fill pattern past the computed room reveal any write beyond what
    // getChunk reports.
    Words block(static_cast<size_t>(room) / 4 + 4, 0x7f7f7f7f);
    const int size = a.getChunk(block.data(), 0);
    EXPECT_EQ(size, room - 4) << "the selector has room but writes nothing";
    EXPECT_EQ(block[static_cast<size_t>(size) / 4], 0x7f7f7f7f) << "nothing written past the block";

    ParaSet_c b(TestId, 1, 5);
    define(b);
    // The reader's selector is set to 8 first, so the check after reading can tell a kept value
    // from one read out of the block.
    b.setParaVal(0, 1, 8);
    b.setChunk(block.data(), size, 0);
    char name[1100];
    b.getParaCharPtr(0, 0, name, sizeof name);
    EXPECT_EQ(std::string(name), longName);
    EXPECT_EQ(b.getParaVal(0, 1), 8) << "selectors are not stored: a read keeps the reader's value";
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(b.getParaPtr(0)[2].getFloatArray(i), 0.5f * i);
    EXPECT_EQ(b.getParaVal(0, 3), -301);
    EXPECT_EQ(b.getParaVal(0, 4), -40);

    // A block known to be whole reads in one walk to the same values.
    ParaSet_c c(TestId, 1, 5);
    define(c);
    c.setParaVal(0, 1, 8);
    // c reads the same bytes through setCheckedChunk. Its values must match b's, which came
    // through setChunk, compared by displayed text for every parameter.
    EXPECT_EQ(c.setCheckedChunk(block.data(), size, 0), size);
    for (int p = 0; p < 5; ++p) {
        Kel::String_c fromChecked, fromWhole;
        c.getDisplay(0, p, fromChecked);
        b.getDisplay(0, p, fromWhole);
        EXPECT_EQ(fromChecked, fromWhole) << "parameter " << p;
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(c.getParaPtr(0)[2].getFloatArray(i), 0.5f * i);
}

TEST(ParaSetBlock, ScrambledVariantRoundTrips) {
    // This variant writes the same 36-byte layout, but the size word is encoded and the order word
    // is complemented, so a reader must decode word 1 before using it as a length.
    ParaSetMCFACT_c set(TestId, 1, 3);
    defineThree(set);
    set.setParaVal(0, 0, 321);
    set.setParaCharPtr(0, 2, "Crusher   ");
    Words block(9);
    const int size = set.getChunk(block.data(), 0);
    ASSERT_EQ(size, 36);
    EXPECT_EQ(block[2], -1) << "the complement of order 0";
    EXPECT_NE(block[1], 36);
    EXPECT_EQ(ParaSetMCFACT_c::decodeInt32(block[1]), 36);

    ParaSetMCFACT_c other(TestId, 1, 3);
    defineThree(other);
    // The byte count passed in comes from decoding word 1, which gives 36.
    other.setChunk(block.data(), ParaSetMCFACT_c::decodeInt32(block[1]), 0);
    EXPECT_EQ(other.getParaVal(0, 0), 321);
    // "Crusher   " is index 8 in EffectTypes.
    EXPECT_EQ(other.getParaVal(0, 2), 8);

    // Zero, small values, the 16-bit boundary, the largest int, negatives and a middle bit pattern
    // must each decode back unchanged.
    for (int v : {0, 1, 12, 36, 1234, 65535, 65536, 0x7fffffff, -1, -123456, 0x00ffff00})
        EXPECT_EQ(ParaSetMCFACT_c::decodeInt32(ParaSetMCFACT_c::encodeInt32(v)), v) << v;
    // Bits 11..13 and 19..31 keep their place apart from the mask.
    const int scrambled = ParaSetMCFACT_c::encodeInt32(0x7ff83800);
    // The mask keeps bits 19 to 31 only, so the encoded value must carry the same top thirteen
    // bits as the input.
    EXPECT_EQ(static_cast<uint32_t>(scrambled) & 0xfff80000u, 0x7ff80000u);
}

TEST(ParaSetBlock, OrderIsWrittenAsGiven) {
    ParaSet_c set(TestId, 1, 1);
    set.getParaPtr(0)->createNum("A", "", 0.0f, 0, 10, 0, 0);
    set.spreadPara();
    // One number parameter needs 16 bytes: three header words and its value.
    Words block(4);
    set.getChunk(block.data(), 0);
    EXPECT_EQ(block[2], 0);
    set.setOrder(5);
    set.getChunk(block.data(), 0);
    EXPECT_EQ(block[2], 5);
}

TEST(ParaSetBlock, LockedSetReadsNothing) {
    ParaSet_c set(TestId, 1, 1);
    set.getParaPtr(0)->createNum("A", "", 0.0f, 0, 1000, 0, 0);
    set.spreadPara();
    set.setParaVal(0, 0, 10);
    // While locked, setChunk still reports every byte as consumed but changes no value, and
    // resetAll leaves values alone too.
    set.lockPara(true);
    Words block = header();
    block.push_back(20);
    EXPECT_EQ(set.setChunk(block.data(), bytesOf(block), 0), bytesOf(block));
    EXPECT_EQ(set.getParaVal(0, 0), 10);
    set.resetAll();
    EXPECT_EQ(set.getParaVal(0, 0), 10);
    set.lockPara(false);
    set.setChunk(block.data(), bytesOf(block), 0);
    EXPECT_EQ(set.getParaVal(0, 0), 20);
}

TEST(ParaSetBlock, WriterRefusesTooSmallBuffers) {
    ParaSet_c set(TestId, 1, 3);
    defineThree(set);
    Words block(16, 0);
    // 35 is one byte short of the 36 the set needs. The writer returns 0 and leaves the buffer
    // untouched, as block[0] shows.
    EXPECT_EQ(set.writeChunk(block.data(), 35, 0), 0);
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(set.writeChunk(block.data(), 64, 0), 36);
}

// Damaged blocks: every record that does not fit stops reading cleanly. The
// set holds a number, a text, a float array, a string and a number; each case
// damages one record so that it no longer fits its block. The block is
// refused whole: nothing is read, not even the records before the damage.
struct DamageCase {
    // Printed with each failing expectation so the report names the case.
    const char* what;
    int damagedRecord;  // 1 text, 2 float array, 3 string
    Words tail;         // words from the damaged record on
};

// Runs once for each DamageCase in the instantiation below.
class ParaSetDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(ParaSetDamage, IsRefusedWholeAndChangesNothing) {
    const DamageCase& c = GetParam();
    ParaSet_c set(TestId, 2, 5);
    Parameter_c* row = set.getParaPtr(0);
    row[0].createNum("A", "", 0.0f, 0, 1000, 0, 0);
    row[1].createCharPtr("Name", false, false, "Init");
    row[2].createFloatArray("Table", 3);
    row[3].createString("Path", false, false);
    row[4].createNum("B", "", 0.0f, 0, 1000, 0, 0);
    set.spreadPara();
    // Every parameter gets a value unlike its default, so any partial read or reset would show.
    set.setParaVal(0, 0, 17);
    set.setParaCharPtr(0, 1, "Before");
    row[2].setFloatArray(0, 9.0f);
    set.setParaString(0, 3, Kel::String_c("old"));
    set.setParaVal(0, 4, 44);

    Words block = header();
    // A's record, 321, comes before the damage in every case; the refusal must still leave A at
    // 17.
    block.push_back(321);
    // Records before the damaged one are well-formed: a text record "Good" when the damage starts
    // at record 2 or later, and a float array of count 3 with three zero words when it is at
    // record 3.
    if (c.damagedRecord > 1)
        appendText(block, "Good");
    if (c.damagedRecord > 2)
        block.insert(block.end(), {3, 0, 0, 0});
    block.insert(block.end(), c.tail.begin(), c.tail.end());
    // checkChunk rejects the block; setChunk then returns 0 and changes nothing, not even A.
    EXPECT_FALSE(set.checkChunk(block.data(), bytesOf(block), 0)) << c.what;
    EXPECT_EQ(set.setChunk(block.data(), bytesOf(block), 0), 0) << c.what;

    EXPECT_EQ(set.getParaVal(0, 0), 17) << c.what;
    char text[64];
    set.getParaCharPtr(0, 1, text, sizeof text);
    EXPECT_STREQ(text, "Before") << c.what;
    EXPECT_EQ(row[2].getFloatArray(0), 9.0f) << c.what;
    Kel::String_c path;
    set.getParaString(0, 3, &path);
    EXPECT_EQ(path, "old") << c.what;
    EXPECT_EQ(set.getParaVal(0, 4), 44) << c.what;

    // Read as if it were whole, the block still ends the reading at its
    // damage: nothing is read beyond the block, nor the record after.
    EXPECT_EQ(set.setCheckedChunk(block.data(), bytesOf(block), 0), bytesOf(block)) << c.what;
    EXPECT_EQ(set.getParaVal(0, 0), 321) << c.what;
    EXPECT_EQ(set.getParaVal(0, 4), 44) << c.what;
}

// Numbered names are used because the case descriptions contain spaces, which gtest parameter
// names cannot hold.
std::string caseName(const ::testing::TestParamInfo<DamageCase>& param) {
    return "Case" + std::to_string(param.index);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, ParaSetDamage,
    ::testing::Values(DamageCase{"text length past the block", 1, {400, 0x41414141}},
                      DamageCase{"huge text length", 1, {0x7ffffff0, 0x41414141}},
                      DamageCase{"text without a terminating zero", 1, {8, 0x41414141, 0x41414141}},
                      DamageCase{"float count past the block", 2, {1000, 0, 0}},
                      DamageCase{"huge float count", 2, {0x7fffffff, 0}},
                      DamageCase{"string length past the block", 3, {1000010, 65, 66}},
                      DamageCase{"huge string length", 3, {0x7fffffff, 65}},
                      DamageCase{"old string form past the block", 3, {400, 0x41414141}},
                      DamageCase{"old string form unterminated", 3, {4, 0x41414141}}),
    caseName);

// A text length below one word is no damage: it is how a block ends early.
TEST(ParaSetBlock, NegativeTextLengthStopsReadingLikeAZeroOne) {
    ParaSet_c set(TestId, 1, 3);
    Parameter_c* row = set.getParaPtr(0);
    row[0].createNum("A", "", 0.0f, 0, 1000, 0, 0);
    row[1].createCharPtr("Name", false, false, "Init");
    row[2].createNum("B", "", 0.0f, 0, 1000, 0, 0);
    set.spreadPara();
    set.setParaCharPtr(0, 1, "Before");
    set.setParaVal(0, 2, 44);
    Words block = header();
    // 321 goes to A, then -8 as the text length ends the read. The text returns to its default
    // "Init" and B keeps 44, while the call still reports all 24 bytes.
    block.insert(block.end(), {321, -8, 0});
    EXPECT_EQ(set.setChunk(block.data(), bytesOf(block), 0), bytesOf(block));
    char text[64];
    set.getParaCharPtr(0, 1, text, sizeof text);
    EXPECT_EQ(set.getParaVal(0, 0), 321);
    EXPECT_STREQ(text, "Init");
    EXPECT_EQ(set.getParaVal(0, 2), 44);
}

TEST(ParaSetBlock, OddSizesAndTinyBlocks) {
    ParaSet_c set(TestId, 1, 2);
    // Defaults 1 and 2, so any reset would show against 500 and 99.
    set.getParaPtr(0)[0].createNum("A", "", 0.0f, 0, 1000, 0, 1);
    set.getParaPtr(0)[1].createNum("B", "", 0.0f, 0, 1000, 0, 2);
    set.spreadPara();
    set.setParaVal(0, 1, 99);
    Words block = header();
    block.insert(block.end(), {500, 600});
    // 18 bytes: one whole record word after the header, the half word is ignored.
    EXPECT_EQ(set.setChunk(block.data(), 18, 0), 18);
    EXPECT_EQ(set.getParaVal(0, 0), 500);
    EXPECT_EQ(set.getParaVal(0, 1), 99);
    // 8 bytes do not even hold the header. The call still reports 8 consumed, and A stays 500.
    EXPECT_EQ(set.setChunk(block.data(), 8, 0), 8);
    // A negative size or a null block is refused with 0 and changes nothing.
    EXPECT_EQ(set.setChunk(block.data(), -5, 0), 0);
    EXPECT_EQ(set.setChunk(nullptr, 20, 0), 0);
    EXPECT_EQ(set.getParaVal(0, 0), 500);
}

TEST(ParaSetGrid, ResetRangesAreClamped) {
    ParaSet_c set(TestId, 3, 1);
    set.getParaPtr(0)->createNum("A", "", 0.0f, 0, 100, 0, 1);
    set.spreadPara();
    // Sets all three rows to 50 so that each reset shows exactly which rows it touched.
    auto dirty = [&] {
        for (int s = 0; s < 3; ++s)
            set.setParaVal(s, 0, 50);
    };
    auto values = [&] { return std::vector<int>{set.getParaVal(0, 0), set.getParaVal(1, 0), set.getParaVal(2, 0)}; };
    dirty();
    // Out-of-range starts clamp into the three rows, and the end is excluded: (5, 3) resets only
    // row 2, and (-4, 1) only row 0.
    set.resetSE(5, 3);
    EXPECT_EQ(values(), (std::vector<int>{50, 50, 1}));
    dirty();
    set.resetSE(-4, 1);
    EXPECT_EQ(values(), (std::vector<int>{1, 50, 50}));
    dirty();
    set.reset(1);
    EXPECT_EQ(values(), (std::vector<int>{50, 1, 50}));
    dirty();
    set.resetAll();
    EXPECT_EQ(values(), (std::vector<int>{1, 1, 1}));
}

TEST(ParaSetGrid, SetAndParameterIndexesAreChecked) {
    ParaSet_c set(TestId, 2, 2);
    set.getParaPtr(0)[0].createNum("A", "", 0.0f, 0, 100, 0, 1);
    set.getParaPtr(0)[1].createNum("B", "", 0.0f, 0, 100, 0, 2);
    set.spreadPara();
    EXPECT_FALSE(set.isValidSet(-1));
    EXPECT_FALSE(set.isValidSet(2));
    EXPECT_TRUE(set.isValidSet(1));
    EXPECT_EQ(set.getParaPtr(-1), nullptr);
    EXPECT_EQ(set.getParaPtr(2), nullptr);
    // An out-of-range set index reads as 0, while an out-of-range parameter index is clamped to
    // the last parameter, whose default is 2.
    EXPECT_EQ(set.getParaVal(7, 0), 0);
    EXPECT_EQ(set.getParaVal(-1, 0), 0);
    EXPECT_EQ(set.getParaVal(1, 99), 2) << "the parameter index is clamped";
    set.setParaVal(9, 0, 40);  // no row: nothing happens
    char name[ParaSet_c::NameBufferSize];
    set.getParaName(1, 1, name);
    EXPECT_STREQ(name, "B");
    // A name request for a missing row yields an empty string.
    set.getParaName(5, 1, name);
    EXPECT_STREQ(name, "");

    // A set with zero rows is invalid and neither writes nor reads any bytes.
    ParaSet_c empty(TestId, 0, 3);
    EXPECT_FALSE(empty.isValid());
    Words block(8);
    EXPECT_EQ(empty.getChunk(block.data(), 0), 0);
    EXPECT_EQ(empty.setChunk(block.data(), 32, 0), 0);
}

TEST(ParaSetGrid, SpreadGivesEveryRowItsOwnStorage) {
    ParaSet_c set(TestId, 3, 3);
    Parameter_c* row = set.getParaPtr(0);
    row[0].createCharPtr("Name", false, false, "Kit");
    row[1].createString("Path", false, false);
    row[2].createFloatArray("Table", 2);
    // Values given to row 0 before spreadPara become the starting values of every row.
    set.setParaString(0, 1, Kel::String_c("/a"));
    row[2].setFloatArray(1, 4.0f);
    set.spreadPara();
    EXPECT_TRUE(set.getParaDefined());

    // After the spread, each row holds its own copy: these writes to rows 1 and 2 leave row 0, and
    // row 2's name, as they were.
    set.setParaCharPtr(1, 0, "Other");
    set.setParaString(2, 1, Kel::String_c("/b"));
    set.getParaPtr(1)[2].setFloatArray(1, 8.0f);

    char text[16];
    set.getParaCharPtr(0, 0, text, sizeof text);
    EXPECT_STREQ(text, "Kit");
    set.getParaCharPtr(2, 0, text, sizeof text);
    EXPECT_STREQ(text, "Kit");
    Kel::String_c path;
    set.getParaString(0, 1, &path);
    EXPECT_EQ(path, "/a");
    set.getParaString(1, 1, &path);
    EXPECT_EQ(path, "/a");
    EXPECT_EQ(set.getParaPtr(0)[2].getFloatArray(1), 4.0f);
    EXPECT_EQ(set.getParaPtr(2)[2].getFloatArray(1), 4.0f);
    // Destruction frees every row's storage once (checked under the sanitizers).
}

TEST(ParaSetGrid, ChunkSizeAgreesWithTheWriter) {
    ParaSet_c set(TestId, 1, 4);
    Parameter_c* row = set.getParaPtr(0);
    // Edge shapes: a text with a null default and a float array of zero entries.
    row[0].createCharPtr("Name", false, false, nullptr);
    row[1].createEnu("Type", "", 0, 8, 10, 0, EffectTypes);
    row[2].createString("Path", false, false);
    row[3].createFloatArray("Empty", 0);
    set.spreadPara();
    // Lengths 0, 1, 3, 4 and 8 fall on both sides of word boundaries. "abcd" needs two words
    // because of its zero byte: (4 + 1 + 3) & ~3 = 8.
    for (const char* text : {"", "a", "abc", "abcd", "abcdefgh", "x/y/z.wav"}) {
        set.setParaCharPtr(0, 0, text);
        set.setParaString(0, 2, Kel::String_c(text));
        const int room = set.getChunkSize(0);
        Words block(static_cast<size_t>(room) / 4);
        EXPECT_EQ(set.getChunk(block.data(), 0), room) << '"' << text << '"';
    }
}

} // namespace
