// The product editor's search fields on a real engine: criteria with every
// member set away from its default are written into the parameters of
// their kind, each member into the parameter of its name and index, and
// read back as the same criteria.
#include "editor/tests/ProductEditorRig.h"

#include <gtest/gtest.h>

#include <string>

namespace editortest {
namespace {

using namespace Tool::Search;

// A search field as the engine holds it: the parameter's index and name,
// and its text (text fields) or its value (the others).
struct Field {
    int parameter;
    const char* name;
    const char* text;  // null: a value
    int value = 0;
};

// Checks each expected field against the engine's parameter `parameter` of `set`: first the name
// the engine gives it, then either its text or its value, as `Field::text` picks.
void expectFields(Part_c& part, int set, std::initializer_list<Field> fields) {
    for (const Field& f : fields) {
        // Labels any failure inside this iteration with the field's name, so a wrong index or
        // value shows which field it belongs to.
        SCOPED_TRACE(f.name);
        // Zeroed, so a parameter whose name the engine leaves unwritten compares as an empty
        // string.
        char name[256] = {};
        part.getParaName(set, f.parameter, name);
        EXPECT_STREQ(name, f.name);
        // Text fields are compared as strings; fields with a null `text` go to the value branch
        // instead.
        if (f.text != nullptr) {
            Kel::String_c text;
            part.getParaString(set, f.parameter, &text);
            EXPECT_STREQ(text.c_str(), f.text);
        } else {
            // Enum conditions such as `StringEqual` and plain numbers both compare as the
            // parameter's integer value.
            EXPECT_EQ(part.getParaVal(set, f.parameter), f.value);
        }
    }
}

// Each test gets its own rig, so fields written by one test never reach another.
class SearchFields : public testing::Test {
protected:
    // Declared before `editor`, so the rig exists when the reference below is bound to its editor.
    ProductEditorRig rig;
    VandrelEditor_c& editor = *rig.editor;
};

TEST_F(SearchFields, PadCriteriaGoEachToTheirParameterAndComeBack) {
    // Pad 6 serves as the neighbour whose fields must stay as they were.
    constexpr int Pad = 5;
    LibrarianPadItem_c pattern;
    pattern.name = "Kick";
    pattern.description = "Deep";
    pattern.user1 = "one";
    pattern.user2 = "two";
    pattern.user3 = "three";
    pattern.user4 = "four";
    // 250.5 is exact in a float, so its text "250.500000" reads back as the same value and the
    // round trip can compare equal.
    pattern.soundLength = 250.5f;
    pattern.sampleRate = 44100;
    pattern.bitDepth = 24;
    pattern.rating = 7;
    pattern.type = 2;
    pattern.generator = 1;
    pattern.channels = 1;
    LibrarianPadCriteria_c criteria;
    criteria.setPattern(pattern);
    // Off the default, so the mode field is expected as 0 below.
    criteria.matchAll = false;
    criteria.nameCondition = StringEqual;
    criteria.user1Condition = StringBeginsWith;
    criteria.user2Condition = StringEqual;
    criteria.user3Condition = StringBeginsWith;
    criteria.user4Condition = StringEqual;
    criteria.descriptionCondition = StringBeginsWith;
    criteria.soundLengthComparison = NumberLess;
    criteria.sampleRateComparison = NumberGreater;
    criteria.bitDepthComparison = NumberEqual;
    criteria.channelsComparison = NumberLessOrEqual;
    criteria.ratingComparison = NumberLess;
    // Read before the write, so the comparison at the end shows that writing pad 5 left pad 6's
    // fields alone.
    const LibrarianPadCriteria_c neighbour = editor.fetchPadSearchData(Pad + 1);
    // Writes every member of the criteria into pad 5's search parameters of the instrument set.
    editor.setPadSearchData(Pad, criteria);
    // Pads share one instrument set, with the pad as the set number, and their search fields sit
    // at parameters 88 to 112. Text-held numbers are formatted there, as 250.5 becomes
    // "250.500000".
    expectFields(rig.engine().getInsSet(), Pad,
                 {{88, "SName", "Kick"},
                  {89, "SType", nullptr, 2},
                  {90, "SDescription", "Deep"},
                  {91, "SGenerator", nullptr, 1},
                  {92, "SSoundLength", "250.500000"},
                  {93, "SSampleRate", "44100"},
                  {94, "SBitDepth", "24"},
                  {95, "SChannels", nullptr, 1},
                  {96, "SRating", nullptr, 7},
                  {97, "SUser1", "one"},
                  {98, "SUser2", "two"},
                  {99, "SUser3", "three"},
                  {100, "SUser4", "four"},
                  {101, "Name Criteria", nullptr, StringEqual},
                  {102, "Sound Desc Criteria", nullptr, StringBeginsWith},
                  {103, "Sound Length Criteria", nullptr, NumberLess},
                  {104, "SampleRate Criteria", nullptr, NumberGreater},
                  {105, "BitDepth Criteria", nullptr, NumberEqual},
                  {106, "Channels Criteria", nullptr, NumberLessOrEqual},
                  {107, "Rating Criteria", nullptr, NumberLess},
                  {108, "User1 Criteria", nullptr, StringBeginsWith},
                  {109, "User2 Criteria", nullptr, StringEqual},
                  {110, "User3 Criteria", nullptr, StringBeginsWith},
                  {111, "User4 Criteria", nullptr, StringEqual},
                  {112, "Criteria Mode", nullptr, 0}});
    // Reading pad 5's fields back must rebuild criteria equal to those written, conditions and
    // mode included.
    EXPECT_TRUE(editor.fetchPadSearchData(Pad) == criteria);
    // Another pad's fields are its own.
    EXPECT_TRUE(editor.fetchPadSearchData(Pad + 1) == neighbour);
}

TEST_F(SearchFields, LoopCriteriaGoEachToTheirParameterAndComeBack) {
    // Loop 3 serves as the untouched neighbour.
    constexpr int Loop = 4;
    LibrarianLoopItem_c pattern;
    pattern.name = "Break";
    pattern.description = "Dusty";
    pattern.user1 = "one";
    pattern.user2 = "two";
    pattern.user3 = "three";
    pattern.user4 = "four";
    // Bars are written into the field named "SLength", as the text "4".
    pattern.bars = 4;
    // A whole tempo: it is written back as "96", and that text reads back equal. A fraction such
    // as 128.7 would come back as "128".
    pattern.tempo = 96.0f;
    pattern.slices = 16;
    pattern.sampleRate = 48000;
    pattern.bitDepth = 16;
    pattern.channels = 1;
    pattern.rating = 3;
    LibrarianLoopCriteria_c criteria;
    criteria.setPattern(pattern);
    // Off the default, so the mode field is expected as 0 below.
    criteria.matchAll = false;
    criteria.nameCondition = StringEqual;
    criteria.descriptionCondition = StringBeginsWith;
    criteria.user1Condition = StringBeginsWith;
    criteria.user2Condition = StringEqual;
    criteria.user3Condition = StringBeginsWith;
    criteria.user4Condition = StringEqual;
    criteria.barsComparison = NumberLess;
    criteria.slicesComparison = NumberGreater;
    criteria.tempoComparison = NumberEqual;
    criteria.sampleRateComparison = NumberLessOrEqual;
    criteria.bitDepthComparison = NumberLess;
    criteria.channelsComparison = NumberGreater;
    criteria.ratingComparison = NumberEqual;
    // Read before the write, for the same neighbour check as the pads.
    const LibrarianLoopCriteria_c neighbour = editor.fetchLoopSearchData(Loop - 1);
    editor.setLoopSearchData(Loop, criteria);
    // Each loop has its own slicer, whose search fields are set 0, parameters 19 to 45. The loop
    // number picks the slicer, not the set.
    expectFields(rig.engine().getSlicer(Loop), 0,
                 {{19, "SName", "Break"},
                  {20, "SLoop Description", "Dusty"},
                  {21, "SLength", "4"},
                  {22, "STempo", "96"},
                  {23, "SSlices", "16"},
                  {24, "SSampleRate", "48000"},
                  {25, "SBitDepth", "16"},
                  {26, "SChannels", nullptr, 1},
                  {27, "SRating", nullptr, 3},
                  {28, "SUser1", "one"},
                  {29, "SUser2", "two"},
                  {30, "SUser3", "three"},
                  {31, "SUser4", "four"},
                  {32, "Loop Name Criteria", nullptr, StringEqual},
                  {33, "Loop Desc Criteria", nullptr, StringBeginsWith},
                  {34, "Bars Criteria", nullptr, NumberLess},
                  {35, "Slices Criteria", nullptr, NumberGreater},
                  {36, "Tempo Criteria", nullptr, NumberEqual},
                  {37, "SampleRate Criteria", nullptr, NumberLessOrEqual},
                  {38, "BitDepth Criteria", nullptr, NumberLess},
                  {39, "Channels Criteria", nullptr, NumberGreater},
                  {40, "Rating Criteria", nullptr, NumberEqual},
                  {41, "User1 Criteria", nullptr, StringBeginsWith},
                  {42, "User2 Criteria", nullptr, StringEqual},
                  {43, "User3 Criteria", nullptr, StringBeginsWith},
                  {44, "User4 Criteria", nullptr, StringEqual},
                  {45, "Criteria Mode", nullptr, 0}});
    // Loop 4's fields rebuild the criteria that were written.
    EXPECT_TRUE(editor.fetchLoopSearchData(Loop) == criteria);
    // Loop 3's slicer still gives the criteria read before the write.
    EXPECT_TRUE(editor.fetchLoopSearchData(Loop - 1) == neighbour);
}

TEST_F(SearchFields, KitCriteriaGoEachToTheirParameterAndComeBack) {
    LibrarianKitItem_c pattern;
    pattern.name = "Studio";
    pattern.type = 1;
    pattern.multisampled = 1;
    pattern.rating = 5;
    pattern.style = "Funk";
    pattern.user1 = "one";
    pattern.user2 = "two";
    pattern.user3 = "three";
    pattern.user4 = "four";
    // The kit has a single search, so there is no neighbour to check.
    LibrarianKitCriteria_c criteria;
    criteria.setPattern(pattern);
    criteria.matchAll = false;
    criteria.nameCondition = StringEqual;
    criteria.ratingComparison = NumberLess;
    criteria.styleCondition = StringBeginsWith;
    criteria.user1Condition = StringBeginsWith;
    criteria.user2Condition = StringEqual;
    criteria.user3Condition = StringBeginsWith;
    criteria.user4Condition = StringEqual;
    // Writes into set 0 of the kit set, parameters 10 to 26.
    editor.setKitSearchData(criteria);
    expectFields(rig.engine().getKitSet(), 0,
                 {{10, "SName", "Studio"},
                  {11, "SType", nullptr, 1},
                  {12, "SMultisampled", nullptr, 1},
                  {13, "SRating", nullptr, 5},
                  // The search style, named like the kit's own (5).
                  {14, "Style", "Funk"},
                  {15, "SUser1", "one"},
                  {16, "SUser2", "two"},
                  {17, "SUser3", "three"},
                  {18, "SUser4", "four"},
                  {19, "Name Criteria", nullptr, StringEqual},
                  {20, "Rating Criteria", nullptr, NumberLess},
                  {21, "Style Criteria", nullptr, StringBeginsWith},
                  {22, "User1 Criteria", nullptr, StringBeginsWith},
                  {23, "User2 Criteria", nullptr, StringEqual},
                  {24, "User3 Criteria", nullptr, StringBeginsWith},
                  {25, "User4 Criteria", nullptr, StringEqual},
                  {26, "Criteria Mode", nullptr, 0}});
    // The kit's fields rebuild the same criteria, the style text and its condition included.
    EXPECT_TRUE(editor.fetchKitSearchData() == criteria);
}

TEST_F(SearchFields, GrooveCriteriaGoEachToTheirParameterAndComeBack) {
    LibrarianMidiItem_c pattern;
    pattern.name = "Shuffle";
    pattern.tempo = 120;
    // Without a MIDI library the style menu holds only "not set".
    pattern.style = -1;
    LibrarianMidiCriteria_c criteria;
    criteria.setPattern(pattern);
    // Off the default, so the mode field is expected as 0 below.
    criteria.matchAll = false;
    criteria.nameCondition = StringBeginsWith;
    criteria.tempoComparison = NumberLess;
    // Only name, tempo and style are searched for grooves, so only six fields are written, into
    // the groove player's set 0.
    editor.setMidiSearchData(criteria);
    // The tempo is a text field ("120"), while the style menu holds a value.
    expectFields(rig.engine().getGroovePlayer(), 0,
                 {{8, "SName", "Shuffle"},
                  {9, "STempo", "120"},
                  {10, "SStyle", nullptr, -1},
                  {11, "Name Criteria", nullptr, StringBeginsWith},
                  {12, "Tempo Criteria", nullptr, NumberLess},
                  {13, "Criteria Mode", nullptr, 0}});
    // The groove fields, style -1 included, rebuild the criteria that were written.
    EXPECT_TRUE(editor.fetchMidiSearchData() == criteria);
}

} // namespace
} // namespace editortest
