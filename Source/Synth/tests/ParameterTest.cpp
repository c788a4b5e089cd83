// Parameters: derived values, the 0..1 mapping, display texts, enumeration
// lookups and limit changes.

#include "Source/Synth/ParaSet_c.h"
#include "Source/Synth/Parameter_c.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The send unit's effect types: width 10, 0..8.
const char* const EffectTypes =
    "Delay     PingPong  Flanger   Filter    Reverb    Gator     WahWah    CompressorCrusher   ";

// Fixture that points the parameter under test at a description of its own before any test runs.
// Every create call then has a description to fill. A parameter without one stays neutral, as
// WithoutDescriptionEverythingIsNeutral shows.
class ParameterTest : public ::testing::Test {
protected:
    // The description has to be attached before the first create call, so each test can define the
    // parameter straight away.
    ParameterTest() { para.setParaSpecPtr(&desc); }

    // Wraps getDisplay and returns the text as std::string, so each check compares the shown text
    // with a plain literal.
    std::string display() {
        Kel::String_c text;
        para.getDisplay(text);
        return text;
    }

    ParaSpec_c desc;
    Parameter_c para;
};

// With limits 0..100 and value 25, the normalised value is (25 - 0) / (100 - 0) = 0.25. At
// precision 0 the real value equals the stored 25. A plain number reports no gain.
TEST_F(ParameterTest, NumberDerivesNormalisedAndRealValues) {
    para.createNum("Level", "", 0.0f, 0, 100, 0, 25);
    EXPECT_FLOAT_EQ(para.getNormalised(), 0.25f);
    EXPECT_FLOAT_EQ(para.getReal(), 25.0f);
    EXPECT_EQ(para.getGain(), 0.0f);

    // Precision 2 divides by 10^2 for both the real value and the text: the same stored 25 reads
    // as 0.25.
    para.createNum("Level", "", 0.0f, 0, 100, 2, 25);
    EXPECT_FLOAT_EQ(para.getReal(), 0.25f);
    EXPECT_EQ(display(), "0.25");
}

// A default of 500 above the high limit of 100 is clamped when the parameter is created, and the
// value starts at that clamped default.
TEST_F(ParameterTest, FactoryClampsTheDefault) {
    para.createNum("Level", "", 0.0f, 0, 100, 0, 500);
    EXPECT_EQ(para.getDefValue(), 100);
    EXPECT_EQ(para.getVal(), 100);
}

// One row of the setFl01 table: the limits, the 0..1 position given and the integer value expected
// back.
struct Fl01Case {
    int low, high;
    float x;
    int expected;
};

TEST_F(ParameterTest, SetFl01MapsPositionsWithTheSmallBias) {
    // At 0..10, position 0.49 gives 4.9 and must become 5, while 0.48 gives 4.8 and must stay 4.
    // Plain truncation would fail the first and round-to-nearest the second, hence the small bias.
    // Positions outside 0..1 (-3 and 7) land on the limits. Equal limits 5..5 give 5 for any
    // position.
    const Fl01Case cases[] = {
        {0, 10, 0.5f, 5},  {0, 10, 0.49f, 5}, {0, 10, 0.48f, 4}, {-10, 10, 0.0f, -10},
        {-10, 10, 1.0f, 10}, {0, 10, -3.0f, 0}, {0, 10, 7.0f, 10}, {5, 5, 0.7f, 5},
    };
    for (const Fl01Case& c : cases) {
        // Re-creating the parameter at its low value resets it for each row, so no row depends on
        // the one before.
        para.createNum("N", "", 0.0f, c.low, c.high, 0, c.low);
        para.setFl01(c.x);
        EXPECT_EQ(para.getVal(), c.expected) << c.low << ".." << c.high << " at " << c.x;
    }
}

TEST_F(ParameterTest, LogMappingIsInvertedBySetFl01) {
    // The third createNum argument is 4.0f here, against 0.0f in the linear cases, and the test
    // reads it as the log curve.
    para.createNum("Cutoff", "Hz", 4.0f, 0, 10000, 0, 0);
    for (float x : {0.1f, 0.3f, 0.5f, 0.8f}) {
        para.setFl01(x);
        // Within one value step of where the control was put.
        EXPECT_NEAR(para.getNormalised(), x, 2.0f * std::fabs(para.getStepChangeFl(1))) << x;
    }
    // The log mapping bends the curve: the middle position is far below the
    // middle value.
    para.setFl01(0.5f);
    // A linear mapping would put position 0.5 at 5000 of 10000. The log mapping must land strictly
    // between 0 and 2000.
    EXPECT_LT(para.getVal(), 2000);
    EXPECT_GT(para.getVal(), 0);
}

TEST_F(ParameterTest, StepChangeIsMeasuredAndLeavesTheValue) {
    // One step of 0..100 is 1/100 = 0.01. The measured step is 0.01001, about 0.1 % larger, the
    // same factor the thread test expects.
    para.createNum("N", "", 0.0f, 0, 100, 0, 50);
    EXPECT_NEAR(para.getStepChangeFl(-1), -0.01001f, 1e-7f);
    EXPECT_NEAR(para.getStepChangeFl(1), 0.01001f, 1e-7f);
    // Querying the step must leave both the stored value and the normalised position untouched.
    EXPECT_EQ(para.getVal(), 50);
    EXPECT_FLOAT_EQ(para.getNormalised(), 0.5f);
    para.setVal(0);
    // At the lowest value a step down would leave the range, yet the step up still measures
    // 0.01001 and the value stays 0.
    EXPECT_NEAR(para.getStepChangeFl(1), 0.01001f, 1e-7f);
    EXPECT_EQ(para.getVal(), 0);
}

TEST_F(ParameterTest, VolumeLimitsTextsAndGains) {
    // Decibel limits -60..12 map to steps of 0.2 dB: -60 dB is -300 and 12 dB is 60. The extra low
    // of -301 is one step below -300.
    para.createVolume("Volume", -60, 12, -301, true);
    EXPECT_EQ(para.getLowValue(), -301);
    EXPECT_EQ(para.getHighValue(), 60);
    struct Case {
        int steps;
        const char* text;
    };
    // -301 shows as -oo. At -54 (-10.8 dB) the text is -10 with no decimal, while -49 reads -9.8.
    // Values from -0.2 up to 12.0 keep one decimal.
    const Case cases[] = {
        {-301, "-oo"}, {-300, "-60"}, {-54, "-10"}, {-49, "-9.8"},
        {-1, "-0.2"},  {0, "0.0"},    {7, "1.4"},   {60, "12.0"},
    };
    for (const Case& c : cases) {
        para.setVal(c.steps);
        EXPECT_EQ(display(), c.text) << c.steps;
        // About 30 steps double the gain (the base is 2^(1/30) rounded to
        // float); the lowest step is silence.
        const double base = static_cast<float>(std::pow(2.0, 1.0 / 30.0));
        // The silent step expects exactly zero, because the relative tolerance expected * 1e-6 is
        // zero there too.
        const double expected = c.steps == -301 ? 0.0 : std::pow(base, c.steps);
        EXPECT_NEAR(para.getGain(), expected, expected * 1e-6) << c.steps;
        if (c.steps != -301) {
            // A second check against the exact 2^(steps/30) with an absolute tolerance of 2e-5,
            // since the float-rounded base drifts from it as steps grow.
            EXPECT_NEAR(para.getGain(), std::pow(2.0, c.steps / 30.0), 2e-5) << c.steps;
        }
    }
    para.setVal(60);
    EXPECT_NEAR(para.getGain(), 3.99999f, 5e-6f);  // to five decimals
    para.setVal(-300);
    // -300 steps is ten halvings, so the gain is 2^-10.
    EXPECT_NEAR(para.getGain(), std::pow(2.0, -10.0), 1e-6);

    // A wide volume: the same formula on both sides of the steps whose
    // gains are worked out once for the process.
    para.createVolume("Wide", -300, 300, 0, false);
    // At five steps per dB, -300..300 dB spans -1500..1500 steps. The list checks both ends and
    // the values on each side of 1023/1024 and -1024/-1023.
    const double base = static_cast<float>(std::pow(2.0, 1.0 / 30.0));
    for (int steps : {-1500, -1025, -1024, -1023, -1, 0, 1, 1022, 1023, 1024, 1500}) {
        para.setVal(steps);
        const double expected = std::pow(base, steps);
        // Gains near 2^±50 make an absolute tolerance useless, so the check is relative.
        EXPECT_NEAR(para.getGain(), expected, expected * 1e-6) << steps;
    }
}

TEST_F(ParameterTest, ChannelNoteAndPanTexts) {
    // Channel 0..16: value 0 shows as the two-digit "01", one above the stored value, and the top
    // value 16 shows "all".
    para.createChannel("Channel", 0, 16, 0);
    EXPECT_EQ(display(), "01");
    para.setVal(16);
    EXPECT_EQ(display(), "all");

    // Key 60 shows C3, so 0 is five octaves lower (C-2) and 61 is C#3. The top value 128 shows
    // "all", like the channel's.
    para.createNote("Key", 0, 128, 0, 60);
    EXPECT_EQ(display(), "C3");
    para.setVal(0);
    EXPECT_EQ(display(), "C-2");
    para.setVal(61);
    EXPECT_EQ(display(), "C#3");
    para.setVal(128);
    EXPECT_EQ(display(), "all");
    // With note display switched off, the same 61 shows as a plain number.
    para.setFlagDisplayNote(false);
    para.setVal(61);
    EXPECT_EQ(display(), "61");

    // At precision 2, 6025 is note 60 plus 25 hundredths, shown as the note name and cents: C3
    // 25c.
    para.createNote("Tune", 0, 12700, 2, 6025);
    EXPECT_EQ(display(), "C3 25c");

    para.createPan("Pan");
    // Pan -50 shows as left 0.50 and 25 as right 0.25. The centre has its own padded marker text.
    para.setVal(-50);
    EXPECT_EQ(display(), "L 0.50");
    para.setVal(25);
    EXPECT_EQ(display(), "  0.25 R");
    para.setVal(0);
    EXPECT_EQ(display(), "  < C >  ");
}

TEST_F(ParameterTest, NumberTexts) {
    struct Case {
        int precision;
        const char* unit;
        int displayLength;
        int value;
        const char* text;
    };
    // At precision 0, 20000 and 1500 show a dot after the thousands, but 1000 and -2000 do not. At
    // precision 2 with unit %, 50 shows as 50. A display length of 4 cuts 12.345 to 12.3, and the
    // minus sign of -12.3 comes on top of those four characters.
    const Case cases[] = {
        {0, "", 0, 20000, "20.000"}, {0, "", 0, -2000, "-2000"}, {0, "", 0, 1500, "1.500"},
        {0, "", 0, 1000, "1000"},    {2, "", 0, -50, "-0.50"},   {2, "", 0, -150, "-1.50"},
        {2, "%", 0, 50, "50"},       {3, "", 4, 12345, "12.3"},  {3, "", 4, -12345, "-12.3"},
        {2, "", 0, 200, "2.00"},
    };
    for (const Case& c : cases) {
        // Limits of ±100000 hold every value in the table, so setVal keeps each value unchanged.
        para.createNum("N", c.unit, 0.0f, -100000, 100000, c.precision, 0, c.displayLength);
        para.setVal(c.value);
        EXPECT_EQ(display(), c.text) << c.value << " precision " << c.precision;
    }
    para.createNum("Time", "ms", 0.0f, 0, 1000, 0, 1000);
    // At the high limit with setInfiniteHi on, the text is oo and getInfinite reports true.
    para.setInfiniteHi(true);
    EXPECT_EQ(display(), "oo");
    EXPECT_TRUE(para.getInfinite());
}

TEST_F(ParameterTest, WithoutDescriptionEverythingIsNeutral) {
    // blank has no description: setVal and setFl01 leave the value 0, the default reads 0.5, a
    // step is 0 and the text is Error!.
    Parameter_c blank;
    blank.setVal(5);
    blank.setFl01(0.5f);
    EXPECT_EQ(blank.getVal(), 0);
    EXPECT_EQ(blank.getDef(), 0.5f);
    EXPECT_EQ(blank.getStepChangeFl(1), 0.0f);
    Kel::String_c text;
    blank.getDisplay(text);
    EXPECT_EQ(text, "Error!");
}

TEST_F(ParameterTest, EnumerationNamesAndFallbacks) {
    // EffectTypes has nine 10-character names for 0..8, with default 2. Names are compared as
    // whole fields, trailing spaces included.
    ASSERT_TRUE(para.createEnu("Type", "", 0, 8, 10, 2, EffectTypes));
    para.setEnuVal("Reverb    ");
    EXPECT_EQ(para.getVal(), 4);
    char name[Parameter_c::EnuBufferSize];
    para.getEnuVal(name);
    EXPECT_STREQ(name, "Reverb    ");
    EXPECT_EQ(para.getEnuIdx("Crusher   "), 8);
    // Chorus is in no list, so the value falls back to the default 2.
    para.setEnuVal("Chorus    ");
    EXPECT_EQ(para.getVal(), 2) << "a name in no list gives the default";
    // A name straddling two entries is not found.
    para.setVal(0);
    // This text starts three characters into Delay and runs into PingPong. It matches no field, so
    // even from value 0 the value falls to the default 2.
    para.setEnuVal("ay     Pin");
    EXPECT_EQ(para.getVal(), 2);
}

TEST_F(ParameterTest, AlternativeNameListsFindRenamedEntries) {
    static const char* const altLists[] = {"Old0      Old1      ", nullptr};
    // altLists ends at nullptr. Its second field Old1 stands for index 1 of the main list (Slow).
    ASSERT_TRUE(para.createEnu("Mode", "", 0, 2, 10, 0, "Fast      Slow      Off       ", altLists));
    para.setVal(2);
    para.setEnuVal("Old1      ");
    EXPECT_EQ(para.getVal(), 1);
    // With alternative lists an unknown name keeps the current value 1, not the default 0 as in
    // the test before.
    para.setEnuVal("Nowhere   ");
    EXPECT_EQ(para.getVal(), 1) << "with alternative lists an unknown name keeps the value";
}

TEST_F(ParameterTest, EnumerationRefusesBadDefinitions) {
    // A width of 32, a width of 0 and a null list are each refused. A refused create leaves the
    // fixture's fresh parameter with type None.
    EXPECT_FALSE(para.createEnu("X", "", 0, 1, 32, 0, "ab"));
    EXPECT_FALSE(para.createEnu("X", "", 0, 1, 0, 0, "ab"));
    EXPECT_FALSE(para.createEnu("X", "", 0, 1, 3, 0, nullptr));
    EXPECT_EQ(para.getType(), ParaType_t::None);
}

TEST_F(ParameterTest, EnumerationIndexIsClampedWhereverNamesAreRead) {
    ASSERT_TRUE(para.createEnu("Type", "", 0, 8, 10, 0, EffectTypes));
    // setValue stores 50 and -7 unclamped. Each name reader clamps into 0..8, so 50 reads Crusher
    // (8) and -7 reads Delay (0).
    para.setValue(50);  // stored without clamping
    char name[Parameter_c::EnuBufferSize];
    para.getEnuVal(name);
    EXPECT_STREQ(name, "Crusher   ");
    Kel::String_c text;
    para.getString(text);
    EXPECT_EQ(text, "Crusher   ");
    EXPECT_EQ(display(), "Crusher   ");
    EXPECT_EQ(para.getVal(), 8) << "getDisplay stores the clamped value back";
    para.setValue(-7);
    para.getEnuVal(name);
    EXPECT_STREQ(name, "Delay     ");

    // Limits wider than the list: the index stops at the last name.
    ASSERT_TRUE(para.createEnu("Short", "", 0, 20, 3, 0, "OneTwo"));
    // OneTwo at width 3 holds two names. Limits 0..20 reach past them, so 15 reads the last name,
    // Two.
    para.setValue(15);
    para.getEnuVal(name);
    EXPECT_STREQ(name, "Two");
    // A small buffer is never overrun.
    char small[4];
    // The default 4 is Reverb. A 4-byte buffer takes three characters plus the terminator.
    ASSERT_TRUE(para.createEnu("Type", "", 0, 8, 10, 4, EffectTypes));
    para.getEnuVal(small, sizeof small);
    EXPECT_STREQ(small, "Rev");
}

TEST_F(ParameterTest, OnOffSwitch) {
    // The default 5 is nonzero, so the switch starts on and getVal reads 1. On is padded to three
    // characters like Off.
    para.createOnOff("Power", 5);
    EXPECT_EQ(para.getVal(), 1);
    EXPECT_EQ(display(), "On ");
    para.setSwOn(false);
    EXPECT_EQ(display(), "Off");
    EXPECT_FALSE(para.getSwOn());
}

TEST_F(ParameterTest, TextDisplayFollowsPathFlags) {
    struct Case {
        bool leaf, noExt;
        const char* text;
    };
    const Case cases[] = {
        {false, false, "/kits/acoustic/Snare 1.wav"},
        {true, false, "Snare 1.wav"},
        {false, true, "/kits/acoustic/Snare 1"},
        {true, true, "Snare 1"},
    };
    for (const Case& c : cases) {
        // The leaf flag keeps what follows the last slash and the other flag drops the .wav
        // extension. Each row redefines the parameter, so the flags never carry over.
        para.createCharPtr("File", c.leaf, c.noExt, nullptr);
        para.setCharPtr("/kits/acoustic/Snare 1.wav");
        EXPECT_EQ(display(), c.text);
    }
}

TEST_F(ParameterTest, LongTextsAreNeitherCutNorOverrun) {
    // 5000 characters must come back whole from both getDisplay and getCharPtr. The bounded
    // getCharPtr copies seven x's plus the terminator into 8 bytes.
    const std::string longText(5000, 'x');
    para.createCharPtr("Name", false, false, "init");
    para.setCharPtr(longText.c_str());
    EXPECT_EQ(display(), longText);
    EXPECT_EQ(std::string(para.getCharPtr()), longText);
    char small[8];
    para.getCharPtr(small, sizeof small);
    EXPECT_STREQ(small, "xxxxxxx");
    para.reset();
    EXPECT_STREQ(para.getCharPtr(), "init");
    para.setCharPtr("");
    EXPECT_STREQ(para.getCharPtr(), "");
    para.reset();
    EXPECT_STREQ(para.getCharPtr(), "init") << "reset restores the initial text even after it was emptied";
}

TEST_F(ParameterTest, NamesAndUnitsAreCopiedBounded) {
    // A 6-byte buffer receives five characters plus the terminator, for the name and the unit
    // alike.
    para.createNum("A rather long parameter name", "percent", 0.0f, 0, 1, 0, 0);
    char buffer[6];
    para.getName(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "A rat");
    para.getUnit(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "perce");
}

TEST_F(ParameterTest, FloatArrayStartsZeroedAndClampsIndexes) {
    // Four floats start at zero. Writes at 99 and -5 go to the last (3) and first (0) slot, and
    // reading 1000 returns slot 3. reset zeroes the array.
    para.createFloatArray("Table", 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(para.getFloatArray(i), 0.0f);
    para.setFloatArray(2, 1.5f);
    para.setFloatArray(99, 7.0f);
    para.setFloatArray(-5, 3.0f);
    EXPECT_EQ(para.getFloatArray(2), 1.5f);
    EXPECT_EQ(para.getFloatArray(3), 7.0f);
    EXPECT_EQ(para.getFloatArray(0), 3.0f);
    EXPECT_EQ(para.getFloatArray(1000), 7.0f);
    para.reset();
    EXPECT_EQ(para.getFloatArray(3), 0.0f);
    // Redefining the parameter as another type frees the array cleanly.
    para.createNum("N", "", 0.0f, 0, 10, 0, 3);
    EXPECT_EQ(para.getFloatArray(0), 0.0f);
}

TEST_F(ParameterTest, StringParameterHoldsPaths) {
    // A string parameter starts empty. An absolute path set through setPath reads back unchanged
    // and is shown whole, since both path flags are off. reset empties it again.
    para.createString("Folder", false, false);
    Kel::String_c text;
    para.getString(text);
    EXPECT_TRUE(text.empty());
    para.setPath(Tool::Disk::Path_c("/samples/kick.wav"));
    Tool::Disk::Path_c path;
    para.getPath(path);
    EXPECT_EQ(path, "/samples/kick.wav");
    EXPECT_TRUE(path.isAbsolute());
    EXPECT_EQ(display(), "/samples/kick.wav");
    para.reset();
    para.getString(text);
    EXPECT_TRUE(text.empty());
}

// Limit changes go into a private description: the other sets keep theirs.
TEST(ParameterLimits, RaisingAnEnumerationLowKeepsNamesAndOtherSets) {
    // Two sets of one parameter. Only set 0 is defined, and spreadPara gives set 1 the same
    // enumeration, as its Delay lookup shows.
    ParaSet_c set(0x54455354, 2, 1);
    Parameter_c* first = set.getParaPtr(0);
    ASSERT_TRUE(first->createEnu("Type", "", 0, 8, 10, 0, EffectTypes));
    set.spreadPara();
    Parameter_c* second = set.getParaPtr(1);

    // -1 is below the list's first index 0, so the low stays at 0.
    first->setLoVal(-1);
    EXPECT_EQ(first->getLowValue(), 0) << "an enumeration's low only rises";

    first->setVal(4);
    // Raising the low to 3 leaves names indexed from the list start: 4 still reads Reverb and 3
    // reads Filter. The old default 2, now below the low, becomes 3.
    first->setLoVal(3);
    EXPECT_EQ(first->getLowValue(), 3);
    char name[Parameter_c::EnuBufferSize];
    first->getEnuVal(name);
    EXPECT_STREQ(name, "Reverb    ");
    first->setVal(3);
    first->getEnuVal(name);
    EXPECT_STREQ(name, "Filter    ");
    EXPECT_EQ(first->getDefValue(), 3);

    EXPECT_EQ(second->getLowValue(), 0);
    second->setVal(0);
    second->getEnuVal(name);
    EXPECT_STREQ(name, "Delay     ");
}

TEST(ParameterLimits, HighAndDefaultChangesStayPrivate) {
    ParaSet_c set(0x54455354, 2, 1);
    set.getParaPtr(0)->createNum("N", "", 0.0f, 0, 100, 0, 80);
    set.spreadPara();
    Parameter_c* first = set.getParaPtr(0);
    // Lowering the high to 50 pulls both the value and the default of 80 down to 50.
    first->setHiVal(50);
    EXPECT_EQ(first->getVal(), 50);
    EXPECT_EQ(first->getDefValue(), 50);
    first->setDefVal(10);
    // After setDefVal(10), 70 lies above the new high of 50 and is refused, so the default stays
    // 10.
    first->setDefVal(70);  // outside the limits: refused
    EXPECT_EQ(first->getDefValue(), 10);
    EXPECT_EQ(set.getParaPtr(1)->getHighValue(), 100);
    EXPECT_EQ(set.getParaPtr(1)->getDefValue(), 80);
}

// copyFrom between every pairing of a plain number, a text that owns its
// storage and a number with a private description: the copy equals the
// source, owns its own text and description, and frees what the target held
// (the sanitiser build reports a leak or a double free).
TEST(ParameterCopy, EveryPairingOfOwnedAndPlainParameters) {
    // The source always uses shared[0] and the target shared[1]. A copy that keeps a shared
    // description therefore points at shared[0]. Three kinds give nine pairings.
    enum Kind { Plain, Text, Private };
    ParaSpec_c shared[3];
    auto make = [&](Parameter_c& p, Kind kind, int slot) {
        p.setParaSpecPtr(&shared[slot]);
        if (kind == Text) {
            p.createCharPtr("File", false, false, nullptr);
            p.setCharPtr(slot == 0 ? "kick.wav" : "snare.wav");
        } else {
            // Slot 0 gives default 20, value 30 and, when private, high 60. The later checks rely
            // on these numbers.
            p.createNum("N", "", 0.0f, 0, 100, 0, 20 + slot);
            p.setVal(30 + slot);
            if (kind == Private)
                p.setHiVal(60 + slot);  // makes the description private
        }
    };
    for (Kind from : {Plain, Text, Private})
        for (Kind to : {Plain, Text, Private}) {
            SCOPED_TRACE(testing::Message() << "from " << from << " to " << to);
            Parameter_c source;
            Parameter_c target;
            make(source, from, 0);
            make(target, to, 1);
            target.copyFrom(source);
            EXPECT_EQ(target.getType(), source.getType());
            EXPECT_EQ(target.getVal(), source.getVal());
            EXPECT_EQ(target.getHighValue(), source.getHighValue());
            EXPECT_FLOAT_EQ(target.getReal(), source.getReal());
            EXPECT_FLOAT_EQ(target.getNormalised(), source.getNormalised());
            // For number kinds the text comparison expects both sides to read the same, so
            // getCharPtr never returns null here.
            EXPECT_STREQ(target.getCharPtr(), source.getCharPtr());
            if (from == Private)
                EXPECT_NE(target.getParaSpecPtr(), source.getParaSpecPtr()) << "a private description is copied";
            else
                EXPECT_EQ(target.getParaSpecPtr(), &shared[0]);
            if (from == Text) {
                EXPECT_NE(target.getCharPtr(), source.getCharPtr()) << "the text is the copy's own";
                source.setCharPtr("other.wav");
                // After the source's text changes, the copy still reads kick.wav, the slot 0 text.
                EXPECT_STREQ(target.getCharPtr(), "kick.wav");
            }
            if (from == Private) {
                // The source lowers its private high to 40, and the copy keeps 60 from slot 0.
                source.setHiVal(40);
                EXPECT_EQ(target.getHighValue(), 60);
            }
        }
}

// The description and the owned storage share one word while storage is
// held: each must follow its own changes through every kind of storage.
TEST(ParameterStorage, DescriptionAndStorageChangeApart) {
    ParaSpec_c textSpec;
    ParaSpec_c numberSpec;
    Parameter_c p;
    p.setParaSpecPtr(&textSpec);
    // Defining a text keeps the description pointer already set.
    p.createCharPtr("File", false, false, "kick.wav");
    EXPECT_EQ(p.getParaSpecPtr(), &textSpec);

    // A new description leaves the text where it is.
    p.setParaSpecPtr(&numberSpec);
    EXPECT_EQ(p.getParaSpecPtr(), &numberSpec);
    EXPECT_STREQ(p.getCharPtr(), "kick.wav");

    // Redefined as a number: the text goes, the description stays.
    p.createNum("N", "", 0.0f, 0, 100, 0, 40);
    EXPECT_EQ(p.getParaSpecPtr(), &numberSpec);
    // After redefinition as a number the text reads as an empty string, not null.
    EXPECT_STREQ(p.getCharPtr(), "");
    EXPECT_EQ(p.getVal(), 40);
    p.setHiVal(60);  // a private description of its own
    ParaSpec_c* const own = p.getParaSpecPtr();
    EXPECT_NE(own, &numberSpec);
    EXPECT_EQ(p.getHighValue(), 60);

    // Redefined as a float array on its private description: the array is
    // held beside it, and the description is still the parameter's own.
    p.createFloatArray("Curve", 4);
    // The float array is added without replacing the private description taken by setHiVal.
    EXPECT_EQ(p.getParaSpecPtr(), own);
    p.setFloatArray(2, 0.5f);
    EXPECT_FLOAT_EQ(p.getFloatArray(2), 0.5f);
    EXPECT_EQ(p.getFloatCount(), 4);

    // Without a description the storage stays readable, and the parameter
    // frees both when it goes (the sanitizer build sees any leak).
    p.setParaSpecPtr(nullptr);
    EXPECT_EQ(p.getParaSpecPtr(), nullptr);
    // With no description a switch reads off, while the float array pointer stays non-null.
    EXPECT_FALSE(p.getSwOn());
    EXPECT_NE(p.getFloatArrayPtr(), nullptr);
}

} // namespace
