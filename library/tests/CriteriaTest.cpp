// Library search criteria: the text, number and choice tests, the two
// modes, equality and the text form.
#include "library/LibrarianCriteria.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace Tool::Search;

namespace {

// Builds a pad item whose path is the name plus the pad extension, with the given length (default
// 100) and rating (default 5). Every pad shares the same fixed sample rate, bit depth, channels,
// type 2 and generator 0, so the type and generator cases depend on these values.
LibrarianPadItem_c pad(const char* name, float length = 100.0f, int rating = 5) {
    LibrarianPadItem_c p;
    p.path = Kel::String_c(name) + ".QD_V_Pad";
    p.name = name;
    p.soundLength = length;
    p.rating = rating;
    p.sampleRate = 44100;
    p.bitDepth = 16;
    p.channels = 0;
    p.type = 2;
    p.generator = 0;
    return p;
}

// Only the name and tempo are set; every other loop field keeps its default, so a search on those
// fields sees them as unset.
LibrarianLoopItem_c loop(const char* name, float tempo) {
    LibrarianLoopItem_c l;
    l.name = name;
    l.tempo = tempo;
    return l;
}

// Tests pass -1 as the style or tempo when that field must not take part in the match.
LibrarianMidiItem_c groove(const char* name, int style, int tempo) {
    LibrarianMidiItem_c g;
    g.name = name;
    g.style = style;
    g.tempo = tempo;
    return g;
}

// A pad search built from a pattern and the settings changed from the
// defaults.
LibrarianPadCriteria_c padSearch(const std::function<void(LibrarianPadItem_c&, LibrarianPadCriteria_c&)>& set) {
    LibrarianPadCriteria_c c;
    LibrarianPadItem_c p;
    set(p, c);
    // setPattern runs after the callback, so it trims the texts the callback typed. The conditions
    // the callback changed on the criteria stay in place, because setPattern leaves the settings
    // alone.
    c.setPattern(p);
    return c;
}

// A fresh criteria object has an empty pattern, so no test is set. Under Match All that passes
// every item, and under Match Any it passes none.
TEST(Criteria, NewCriteriaSearchForNothingWithContainsAndGreaterOrEqual) {
    LibrarianLoopCriteria_c c;
    EXPECT_TRUE(c.matchAll);
    EXPECT_TRUE(c.isPatternEmpty());
    EXPECT_EQ(c.nameCondition, StringContains);
    EXPECT_EQ(c.descriptionCondition, StringContains);
    EXPECT_EQ(c.tempoComparison, NumberGreaterOrEqual);
    EXPECT_EQ(c.bitDepthComparison, NumberGreaterOrEqual);
    // With no test set, Match All has nothing to fail, so any loop is accepted.
    EXPECT_TRUE(c.checkItem(loop("any", 90.0f)));
    c.matchAll = false;
    EXPECT_FALSE(c.checkItem(loop("any", 90.0f))) << "Match Any with nothing set matches nothing";
}

// Each case sets a pattern and settings, then checks one item. Several cases share a name pattern,
// so only the field under test decides the result. Out-of-range conditions (3) and comparisons (5,
// -1) restrict nothing under Match All. Under Match Any they count as unset, so they cannot make
// an item match. A NaN search length is unset. A NaN item length fails a set comparison. Item
// rating -1 compares as a number: it is less than 5 but not at least 0.
TEST(Criteria, PadSearches) {
    struct Case {
        const char* what;
        std::function<void(LibrarianPadItem_c&, LibrarianPadCriteria_c&)> set;
        LibrarianPadItem_c item;
        bool matches;
    };
    // Lengths are compared to the ten-thousandth. 100.0001 and 100.0005 differ in that digit, so
    // they are not equal. 100.00011 and 100.00014 share it, so they are equal. Large values such
    // as 240,000 and 1e30 still compare in order.
    const Case cases[] = {
        {"typed name is trimmed", [](auto& p, auto&) { p.name = "  kick  "; }, pad(" Big Kick 2 "), true},
        {"equal ignores case", [](auto& p, auto& c) { p.name = "kick"; c.nameCondition = StringEqual; },
         pad("KICK"), true},
        {"equal is whole", [](auto& p, auto& c) { p.name = "kick"; c.nameCondition = StringEqual; },
         pad("Kick 2"), false},
        {"begins with ignores case", [](auto& p, auto& c) { p.name = "kick"; c.nameCondition = StringBeginsWith; },
         pad("KICK"), true},
        {"begins with a longer pattern", [](auto& p, auto& c) { p.name = "kicker"; c.nameCondition = StringBeginsWith; },
         pad("kick"), false},
        {"begins with, not contains", [](auto& p, auto& c) { p.name = "ick"; c.nameCondition = StringBeginsWith; },
         pad("kick"), false},
        {"contains in the middle", [](auto& p, auto&) { p.name = "ICK"; }, pad("kick"), true},
        {"contains folds A to Z only", [](auto& p, auto&) { p.name = "\xC3\x84"; }, pad("\xC3\xA4"), false},
        {"condition 3 restricts nothing", [](auto& p, auto& c) { p.name = "snare"; c.nameCondition = StringCondition(3); },
         pad("kick"), true},
        {"unset rating, Match All", [](auto& p, auto&) { p.name = "kick"; }, pad("kick", 100.0f, -1), true},
        {"unset rating, Match Any", [](auto& p, auto& c) { p.name = "snare"; c.matchAll = false; },
         pad("kick", 100.0f, 7), false},
        {"rating -1 under less", [](auto& p, auto& c) { p.rating = 5; c.ratingComparison = NumberLess; },
         pad("kick", 100.0f, -1), true},
        {"rating -1 under less or equal", [](auto& p, auto& c) { p.rating = 5; c.ratingComparison = NumberLessOrEqual; },
         pad("kick", 100.0f, -1), true},
        {"rating -1 under greater or equal 0", [](auto& p, auto&) { p.rating = 0; }, pad("kick", 100.0f, -1), false},
        {"rating 0 under greater or equal 0", [](auto& p, auto&) { p.rating = 0; }, pad("kick", 100.0f, 0), true},
        {"comparison 5 restricts nothing", [](auto& p, auto& c) { p.rating = 9; c.ratingComparison = NumberComparison(5); },
         pad("kick", 100.0f, 1), true},
        {"comparison -1 restricts nothing", [](auto& p, auto& c) { p.rating = 9; c.ratingComparison = NumberComparison(-1); },
         pad("kick", 100.0f, 1), true},
        {"comparison 5 is unset under Match Any",
         [](auto& p, auto& c) { p.rating = 1; c.ratingComparison = NumberComparison(5); c.matchAll = false; },
         pad("kick", 100.0f, 1), false},
        {"0.0004 ms apart, equal", [](auto& p, auto& c) { p.soundLength = 100.0001f; c.soundLengthComparison = NumberEqual; },
         pad("kick", 100.0005f), false},
        {"same ten-thousandth, equal", [](auto& p, auto& c) { p.soundLength = 100.00011f; c.soundLengthComparison = NumberEqual; },
         pad("kick", 100.00014f), true},
        {"240,000 ms equal", [](auto& p, auto& c) { p.soundLength = 240000.0f; c.soundLengthComparison = NumberEqual; },
         pad("kick", 240000.0f), true},
        {"240,000 ms is not 300,000 ms", [](auto& p, auto& c) { p.soundLength = 300000.0f; c.soundLengthComparison = NumberEqual; },
         pad("kick", 240000.0f), false},
        {"240,000 ms at least 100 ms", [](auto& p, auto&) { p.soundLength = 100.0f; }, pad("kick", 240000.0f), true},
        {"240,000 ms at most 239,999 ms",
         [](auto& p, auto& c) { p.soundLength = 239999.0f; c.soundLengthComparison = NumberLessOrEqual; },
         pad("kick", 240000.0f), false},
        {"1e30 ms at least 100 ms", [](auto& p, auto&) { p.soundLength = 100.0f; }, pad("kick", 1e30f), true},
        {"NaN search is unset", [](auto& p, auto& c) { p.soundLength = NAN; c.soundLengthComparison = NumberLessOrEqual; },
         pad("kick", 5.0f), true},
        {"NaN length is unset", [](auto& p, auto& c) { p.soundLength = 0.0f; c.soundLengthComparison = NumberGreaterOrEqual; },
         pad("kick", NAN), false},
        {"type equal", [](auto& p, auto&) { p.type = 2; }, pad("kick"), true},
        {"type differs", [](auto& p, auto&) { p.type = 3; }, pad("kick"), false},
        {"generator 0 is a value", [](auto& p, auto&) { p.generator = 0; }, pad("kick"), true},
        {"any: one set test is enough", [](auto& p, auto& c) { p.name = "snare"; p.type = 2; c.matchAll = false; },
         pad("kick"), true},
        {"all: one failing test is enough", [](auto& p, auto&) { p.name = "kick"; p.type = 3; }, pad("kick"), false},
        {"description trimmed before the test",
         [](auto& p, auto& c) { p.description = "round"; c.descriptionCondition = StringEqual; },
         [] { auto p = pad("kick"); p.description = "  ROUND "; return p; }(), true},
    };
    // The case's label goes into the failure message, so a mismatch names which rule broke.
    for (const Case& c : cases) {
        const LibrarianPadCriteria_c search = padSearch(c.set);
        EXPECT_EQ(search.checkItem(c.item), c.matches) << c.what;
    }
}

// The pattern tempo is 120. 120.00004 passes Equal, GreaterOrEqual and LessOrEqual as a tenth of a
// ten-thousandth off, yet also passes Greater and fails Less. 120.0002 is far enough off to fail
// Equal. 119.99 passes Less.
TEST(Criteria, LoopTempoToTheTenThousandth) {
    struct Case { NumberComparison comparison; float tempo; bool matches; };
    const Case cases[] = {
        {NumberEqual, 120.00004f, true},
        {NumberGreater, 120.00004f, true},
        {NumberGreaterOrEqual, 120.00004f, true},
        {NumberLessOrEqual, 120.00004f, true},
        {NumberLess, 120.00004f, false},
        {NumberEqual, 120.0002f, false},
        {NumberLess, 119.99f, true},
    };
    for (const Case& c : cases) {
        LibrarianLoopCriteria_c search;
        // The empty name leaves the tempo as the only set test.
        search.setPattern(loop("", 120.0f));
        search.tempoComparison = c.comparison;
        EXPECT_EQ(search.checkItem(loop("x", c.tempo)), c.matches) << c.comparison << " " << c.tempo;
    }
}

// Under Match Any, only the name test is set, so the name alone decides the result until a style
// is added.
TEST(Criteria, MidiMatchAnyByNameOnly) {
    LibrarianMidiCriteria_c search;
    search.matchAll = false;
    // Style and tempo of -1 leave those tests unset. The name is trimmed to "funk" before
    // matching.
    search.setPattern(groove(" funk ", -1, -1));
    EXPECT_EQ(search.pattern.name, "funk");
    EXPECT_TRUE(search.checkItem(groove("Funky Drummer", 0, 100)));
    EXPECT_TRUE(search.checkItem(groove("FUNK", 7, 0)));
    EXPECT_FALSE(search.checkItem(groove("Rock", 0, 100)));
    // Style and tempo of -1 on the item cannot satisfy anything, and the name does not contain
    // "funk", so nothing passes.
    EXPECT_FALSE(search.checkItem(groove("Rock", -1, -1)));
    // A style set too widens the match under Match Any.
    search.pattern.style = 3;
    EXPECT_TRUE(search.checkItem(groove("Rock", 3, 100)));
}

// The style text is trimmed, then matched by Contains ignoring case, so "ROCK" is found in "Hard
// Rock". The multisampled choice must equal the pattern's value, and under Match All it alone can
// reject the kit.
TEST(Criteria, KitTextsStyleAndChoices) {
    LibrarianKitCriteria_c search;
    LibrarianKitItem_c p;
    p.style = " ROCK ";
    p.multisampled = 1;
    search.setPattern(p);
    EXPECT_EQ(search.pattern.style, "ROCK");
    LibrarianKitItem_c kit;
    kit.name = "Live";
    kit.style = "Hard Rock";
    kit.multisampled = 1;
    EXPECT_TRUE(search.checkItem(kit));
    kit.multisampled = 0;
    EXPECT_FALSE(search.checkItem(kit));
}

// setPattern trims every text field except the path and keeps the match mode, conditions and
// comparisons. reset empties only the pattern.
TEST(Criteria, SetPatternTrimsTextsAndKeepsSettingsResetClearsOnlyThePattern) {
    LibrarianLoopCriteria_c c;
    c.matchAll = false;
    c.nameCondition = StringEqual;
    c.tempoComparison = NumberLess;
    LibrarianLoopItem_c p;
    p.name = " a ";
    p.description = " b";
    p.user1 = "c ";
    // An all-blank text trims to empty, which counts as unset.
    p.user4 = "  ";
    p.path = " p ";
    c.setPattern(p);
    EXPECT_EQ(c.pattern.name, "a");
    EXPECT_EQ(c.pattern.description, "b");
    EXPECT_EQ(c.pattern.user1, "c");
    EXPECT_EQ(c.pattern.user4, "");
    EXPECT_EQ(c.pattern.path, " p ") << "the path is copied unchanged";
    EXPECT_EQ(c.getPattern().name, "a");
    EXPECT_FALSE(c.isPatternEmpty());
    c.reset();
    EXPECT_TRUE(c.isPatternEmpty());
    EXPECT_FALSE(c.matchAll);
    EXPECT_EQ(c.nameCondition, StringEqual);
    EXPECT_EQ(c.tempoComparison, NumberLess);
}

// isPatternEmpty does not look at the path. A zero rating, zero length or zero tempo counts as
// set, while a NaN length counts as unset.
TEST(Criteria, EmptyPatternIgnoresPathAndCountsZeroAsSet) {
    LibrarianPadCriteria_c c;
    c.pattern.path = "x.QD_V_Pad";
    EXPECT_TRUE(c.isPatternEmpty());
    c.pattern.rating = 0;
    EXPECT_FALSE(c.isPatternEmpty());
    c.reset();
    c.pattern.soundLength = 0.0f;
    EXPECT_FALSE(c.isPatternEmpty());
    c.pattern.soundLength = NAN;
    EXPECT_TRUE(c.isPatternEmpty());
    LibrarianMidiCriteria_c m;
    m.pattern.tempo = 0;
    EXPECT_FALSE(m.isPatternEmpty());
}

// Pattern equality ignores case, the path, and a 0.0004 difference in tempo. Every mode, condition
// and comparison must match exactly.
TEST(Criteria, Equality) {
    LibrarianLoopCriteria_c a, b;
    EXPECT_TRUE(a == b);
    a.setPattern(loop("Funk", 96.0f));
    b.setPattern(loop("FUNK", 96.0004f));
    b.pattern.path = "other";
    EXPECT_TRUE(a == b) << "pattern equality: case, path and the thousandth ignored";
    b.slicesComparison = NumberLess;
    EXPECT_FALSE(a == b);
    b = a;
    EXPECT_TRUE(a == b) << "assignment copies every setting";
    b.matchAll = false;
    EXPECT_FALSE(a == b);

    LibrarianPadCriteria_c p, q;
    q.channelsComparison = NumberEqual;
    EXPECT_FALSE(p == q);
    LibrarianKitCriteria_c k, l;
    l.styleCondition = StringEqual;
    EXPECT_FALSE(k == l);
    LibrarianMidiCriteria_c m, n;
    // A default groove pattern differs from one whose style is 0, since 0 counts as a set value.
    n.pattern.style = 0;
    EXPECT_FALSE(m == n);
}

// dumpToString followed by restoreFromString must reproduce a criteria object equal to the source.
// This includes Match Any, a non-default condition, the out-of-range comparison 7, trimmed texts
// and a fractional length.
TEST(Criteria, TextFormReadsBackEverySetting) {
    LibrarianPadCriteria_c pads;
    pads.matchAll = false;
    pads.user3Condition = StringBeginsWith;
    pads.channelsComparison = NumberComparison(7);
    LibrarianPadItem_c p = pad(" Kick Deep");
    p.user2 = "two";
    p.soundLength = 12.25f;
    pads.setPattern(p);
    LibrarianPadCriteria_c padsRead;
    ASSERT_TRUE(padsRead.restoreFromString(pads.dumpToString()));
    EXPECT_TRUE(padsRead == pads);
    EXPECT_EQ(padsRead.pattern.name, "Kick Deep");
    EXPECT_EQ(padsRead.channelsComparison, 7);

    // Empty texts and unset numbers come back as they were.
    LibrarianLoopCriteria_c loops;
    loops.tempoComparison = NumberLess;
    LibrarianLoopCriteria_c loopsRead;
    // The stale pattern must be overwritten by the restored empty one, so restore replaces fields
    // rather than merging.
    loopsRead.setPattern(loop("stale", 1.0f));
    ASSERT_TRUE(loopsRead.restoreFromString(loops.dumpToString()));
    EXPECT_TRUE(loopsRead == loops);
    EXPECT_TRUE(loopsRead.isPatternEmpty());
    EXPECT_TRUE(loopsRead.pattern.path.empty());

    LibrarianKitCriteria_c kits;
    kits.pattern.style = "Rock";
    LibrarianKitCriteria_c kitsRead;
    ASSERT_TRUE(kitsRead.restoreFromString(kits.dumpToString()));
    EXPECT_TRUE(kitsRead == kits);

    LibrarianMidiCriteria_c grooves;
    grooves.setPattern(groove("Funk", 2, 96));
    const Kel::String_c form = grooves.dumpToString();
    LibrarianMidiCriteria_c groovesRead;
    ASSERT_TRUE(groovesRead.restoreFromString(form));
    EXPECT_TRUE(groovesRead == grooves);
    // A short form changes nothing.
    EXPECT_FALSE(groovesRead.restoreFromString(form.substr(0, form.size() - 3)));
    EXPECT_TRUE(groovesRead == grooves);
}

} // namespace
