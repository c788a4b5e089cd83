/*
 * Tests the table that maps note numbers to frequencies. The areas covered are its built-in equal
 * and tonewheel tunings, lookups at fractional and out-of-range notes, the reverse search from a
 * frequency to a note, and the semitone scale it derives. They also cover reading tuning texts
 * line by line and in pieces through TunReader_c, loading and reloading tuning files, repairing
 * implausible restored data, and using the table as a parameter part. Expected values come from
 * equalHz and centsHz, which compute pitches from F0 on their own, so a test never checks the
 * table against itself. Tests that must show a load changed something first switch to the
 * tonewheel tuning with init(true).
 */
#include "Source/Synth/NoteFreqTable_c.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Frequency of note 0 when note 69 is 440 Hz in equal temperament, that is 440 * 2^(-69/12); cents
// in tuning texts count upward from this value.
constexpr double F0 = 8.175798915643707;

// Equal temperament from its definition, independent of the table.
double equalHz(double note) { return F0 * std::pow(2.0, note / 12.0); }

// A value in cents above note 0 as a tuning text defines it.
float centsHz(double cents) { return static_cast<float>(F0 * std::pow(2.0, cents / 1200.0)); }

// Copies every entry through getFrequencies, which reads whichever storage is bound, so a whole
// table can be compared before and after an operation.
std::vector<float> snapshot(const NoteFreqTable_c& table) {
    return std::vector<float>(table.getFrequencies(), table.getFrequencies() + NoteFreqTable_c::NumNotes);
}

// A tuning text giving every note 0 to 127 `stepCents` above the one below.
std::string evenScale(double stepCents) {
    // Line n gives n * stepCents above note 0, so with 1200/19 cents per step note 19 is exactly
    // one octave up. Only notes 0 to 127 get a line, so note 128 keeps whatever it held.
    std::string text = "[Tuning]\n";
    char line[64];
    for (int n = 0; n < 128; ++n) {
        std::snprintf(line, sizeof line, "note %d=%.6f\n", n, n * stepCents);
        text += line;
    }
    return text;
}

// Each test gets a fresh table in its default equal tuning; f reads a stored entry through at(),
// without the interpolation that get() applies.
class NoteFreqTableTest : public ::testing::Test {
protected:
    NoteFreqTable_c table;
    float f(int n) const { return table.at(n); }
};

// --- built-in tunings ------------------------------------------------------

TEST_F(NoteFreqTableTest, StartsEqualTemperedAtA440) {
    EXPECT_TRUE(table.isReady());
    EXPECT_EQ(table.getTuningSource(), "12 Tone Equal");
    EXPECT_FLOAT_EQ(f(69), 440.0f);
    // Note 60 is five octaves above note 0: 8.175799 * 32 = 261.6256 Hz.
    EXPECT_NEAR(f(60), 261.6256f, 1e-4f);
    EXPECT_NEAR(f(0), 8.175799f, 1e-6f);
    for (int n = 0; n < NoteFreqTable_c::NumNotes; ++n)
        EXPECT_FLOAT_EQ(f(n), static_cast<float>(equalHz(n))) << "note " << n;
    // Equal temperament has one table step per semitone, so the scale is exactly 1.
    EXPECT_FLOAT_EQ(table.getSemiScale(), 1.0f);
}

TEST_F(NoteFreqTableTest, TonewheelAddsCentOffsetsPerPitchClass) {
    // Offsets in cents per pitch class, starting at C; equalHz takes semitones, so they are
    // divided by 100 below. For example, note 61 (class 1) is expected 0.883 cents sharp.
    const double cents[12] = {0.0, 0.883, 0.595, 0.288, 0.003, 0.71, 0.704, -0.023, 0.684, 0.399, 0.091, 0.107};
    table.init(true);
    EXPECT_EQ(table.getTuningSource(), "Tonewheel");
    for (int n = 0; n < NoteFreqTable_c::NumNotes; ++n)
        EXPECT_FLOAT_EQ(f(n), static_cast<float>(equalHz(n + cents[n % 12] / 100.0))) << "note " << n;
    // G (offset below zero) lies under its equal-tempered pitch, C# above.
    EXPECT_LT(f(67), static_cast<float>(equalHz(67)));
    EXPECT_GT(f(61), static_cast<float>(equalHz(61)));

    // init(false) must restore both the equal values and the source name after a tonewheel tuning.
    table.init(false);
    EXPECT_FLOAT_EQ(f(61), static_cast<float>(equalHz(61)));
    EXPECT_EQ(table.getTuningSource(), "12 Tone Equal");
    EXPECT_FLOAT_EQ(table.getSemiScale(), 1.0f);
}

TEST_F(NoteFreqTableTest, ChunkIdIsTUN0) {
    // Same value as packing the characters 'T','U','N','0' high byte first, as the part test does.
    EXPECT_EQ(table.getChunkId(), 0x54554E30u);
}

TEST_F(NoteFreqTableTest, BindsExternalStorage) {
    // Binding writes the current table into the caller's zeroed array, so 440 appears there
    // without the test setting it.
    float values[NoteFreqTable_c::NumNotes] = {};
    table.bindFrequencies(values);
    EXPECT_EQ(table.getFrequencies(), values);
    EXPECT_FLOAT_EQ(values[69], 440.0f);
    values[69] = 123.0f;
    // Lookups now read the bound array, so writing into it changes the answer directly.
    EXPECT_FLOAT_EQ(table.get(69.0f), 123.0f);
    // Switching back shows that the internal storage was never touched by the write into the
    // external array.
    table.bindOwnStorage();
    EXPECT_FLOAT_EQ(table.get(69.0f), 440.0f);
}

TEST(NoteFreqTableNoTable, AnswersDefaults) {
    NoteFreqTable_c table;
    // With no storage bound, every call must still return without touching memory: get answers 0,
    // getNoteNr answers 60 whatever the frequency, loads report failure and the scale stays 1.
    table.bindFrequencies(nullptr);
    EXPECT_FALSE(table.hasTable());
    EXPECT_EQ(table.get(60.0f), 0.0f);
    EXPECT_EQ(table.getNoteNr(440.0f), 60);
    EXPECT_FALSE(table.loadTunText("note 69 = 6900\n"));
    EXPECT_FALSE(table.loadTunFile("/tmp/whatever.tun"));
    table.fixSongLoad();
    table.determineSemiScale();
    EXPECT_FLOAT_EQ(table.getSemiScale(), 1.0f);
}

// --- lookups ---------------------------------------------------------------

TEST_F(NoteFreqTableTest, FractionalNotes) {
    // Ratio of one octave down (0.5 in equal temperament). Below note 0, get folds the note into
    // notes 0 to 11 and applies this ratio once per octave.
    const float r = f(48) / f(60);
    struct Case {
        float note;
        float expected;
    };
    // Worked cases. At -13, note 11 is taken two octaves down. At -0.5 the integer part truncates
    // toward zero, so note 0 is extrapolated downward using the slope from note 0 to 1. At -1.5
    // the same happens around note 11, and the result is then scaled down one octave. From 128
    // upward the answer stays at f(128).
    const Case cases[] = {
        {60.0f, f(60)},
        {60.5f, (f(60) + f(61)) / 2.0f},
        {69.25f, f(69) + (f(70) - f(69)) * 0.25f},
        {0.0f, f(0)},
        {-1.0f, f(11) * r},
        {-0.5f, f(0) - (f(1) - f(0)) * 0.5f},  // truncation keeps note 0
        {-1.5f, (f(11) - (f(12) - f(11)) * 0.5f) * r},
        {-12.0f, f(0) * r},
        {-13.0f, f(11) * r * r},
        {-25.0f, f(11) * r * r * r},
        {126.5f, (f(126) + f(127)) / 2.0f},
        {127.0f, f(127)},
        {127.5f, (f(127) + f(128)) / 2.0f},
        {128.0f, f(128)},
        {300.0f, f(128)},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(table.get(c.note), c.expected) << "note " << c.note;
    // Below note 0 equal temperament goes on halving per octave.
    EXPECT_NEAR(table.get(-1.0f), equalHz(-1.0), 1e-5);
    EXPECT_NEAR(table.get(-24.0f), equalHz(-24.0), 1e-5);
}

TEST_F(NoteFreqTableTest, ExtremeNotesStayFinite) {
    // Huge, infinite and NaN notes must all give a finite, non-negative frequency; the tests fix
    // no particular value.
    for (float note : {-1.0e30f, -100000.0f, 1.0e30f, std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        const float hz = table.get(note);
        EXPECT_TRUE(std::isfinite(hz)) << note;
        EXPECT_GE(hz, 0.0f) << note;
    }
}

TEST_F(NoteFreqTableTest, NoteNumberOfFrequency) {
    // Anything above f(126), even by 0.01 %, counts as note 127; otherwise the answer is the
    // highest note at or below the frequency, so 445 Hz (between 440 and about 466 Hz) gives 69,
    // and anything below f(1), including 0 and negative values, gives 0.
    EXPECT_EQ(table.getNoteNr(20000.0f), 127);
    EXPECT_EQ(table.getNoteNr(f(126) * 1.0001f), 127);
    EXPECT_EQ(table.getNoteNr(f(126)), 126);
    EXPECT_EQ(table.getNoteNr(440.0f), 69);
    EXPECT_EQ(table.getNoteNr(445.0f), 69);
    EXPECT_EQ(table.getNoteNr(1.0f), 0);
    EXPECT_EQ(table.getNoteNr(0.0f), 0);
    EXPECT_EQ(table.getNoteNr(-5.0f), 0);
    // For NaN only a note in range is required.
    const int nan = table.getNoteNr(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(nan >= 0 && nan <= 127);
}

// For tables that rise, the search finds the note at or below the frequency,
// the same as a plain scan.
TEST(NoteFreqTableSearch, AgreesWithScanOverRisingTables) {
    NoteFreqTable_c table;
    // Three rising tables in turn: equal, tonewheel and an even 19-step scale.
    for (int tuning = 0; tuning < 3; ++tuning) {
        if (tuning == 1)
            table.init(true);
        if (tuning == 2) {
            ASSERT_TRUE(table.loadTunText(evenScale(1200.0 / 19.0)));
        }
        // Steps of 0.31 % from 1 Hz to 30 kHz, so several probes fall between each pair of
        // neighbouring notes, and the range runs past both ends of the table.
        for (double hz = 1.0; hz < 30000.0; hz *= 1.0031) {
            const float freq = static_cast<float>(hz);
            int expected = 0;
            for (int n = 0; n <= 126; ++n)
                if (table.at(n) <= freq)
                    expected = n;
            // Mirrors the rule that anything above note 126 answers 127, whatever f(127) holds.
            if (freq > table.at(126))
                expected = 127;
            ASSERT_EQ(table.getNoteNr(freq), expected) << "tuning " << tuning << ", " << hz << " Hz";
        }
        // Each stored entry must map back to its own note, the boundary case of "at or below".
        for (int n = 0; n <= 126; ++n)
            ASSERT_EQ(table.getNoteNr(table.at(n)), n) << "tuning " << tuning;
    }
}

// --- semitone scale ----------------------------------------------------------

TEST_F(NoteFreqTableTest, SemitoneScaleFollowsEvenSteps) {
    table.determineSemiScale();
    EXPECT_NEAR(table.getSemiScale(), 1.0f, 1e-5f);

    // A 19-step scale moves 1200/19 cents per note, which is 12/19 of a semitone.
    ASSERT_TRUE(table.loadTunText(evenScale(1200.0 / 19.0)));
    table.determineSemiScale();
    EXPECT_NEAR(table.getSemiScale(), 12.0f / 19.0f, 1e-5f);

    ASSERT_TRUE(table.loadTunText(evenScale(50.0))); // quarter tones
    table.determineSemiScale();
    EXPECT_NEAR(table.getSemiScale(), 0.5f, 1e-5f);
}

TEST_F(NoteFreqTableTest, SemitoneScaleFallsBackForUnevenSteps) {
    // The second text is applied on top of the 19-step scale and moves only note 60, by 60 cents,
    // so its steps to the neighbours disagree with the first step.
    ASSERT_TRUE(table.loadTunText(evenScale(1200.0 / 19.0)));
    // One step inside 43..78 more than 3 % off the first step.
    ASSERT_TRUE(table.loadTunText("note 60 = " + std::to_string(60 * 1200.0 / 19.0 + 60.0) + "\n"));
    table.determineSemiScale();
    EXPECT_FLOAT_EQ(table.getSemiScale(), 1.0f);

    // Outside notes 42 to 78 nothing counts.
    ASSERT_TRUE(table.loadTunText(evenScale(1200.0 / 19.0) + "note 10 = 0\nnote 100 = 0\n"));
    table.determineSemiScale();
    EXPECT_NEAR(table.getSemiScale(), 12.0f / 19.0f, 1e-5f);
}

TEST_F(NoteFreqTableTest, TonewheelSemitoneScaleFromItsFirstStep) {
    table.init(true);
    // 17.3123... is 12 / ln 2, so this turns the ratio of the first step (note 42 to 43) into
    // semitones; for the tonewheel that step is just under one semitone.
    EXPECT_NEAR(table.getSemiScale(), std::log(f(43) / f(42)) * 17.312339782714844f, 1e-6f);
    EXPECT_NEAR(table.getSemiScale(), 1.0f - (0.71 + 0.023) / 100.0, 1e-4);
}

// --- single lines ----------------------------------------------------------

TEST(TunLine, ParsesAndRefuses) {
    using L = TunReader_c::Line_t;
    struct Case {
        const char* line;
        L kind;
        int note;
        double cents;
    };
    // Parsing rules shown by the cases. The keyword is matched without regard to case, and blanks
    // may stand anywhere except inside it. Comma or dot both mark decimals, and a line ending at
    // the note number means 0 cents. Notes run from 0 to 127 and values from 0 to 24000. Minus
    // signs, exponents and trailing comments refuse the line. A line that does not begin with
    // "note" is ignored, while "notes ..." begins with it and is refused.
    const Case cases[] = {
        {"note 69 = 6900.0", L::Valid, 69, 6900.0},
        {"NOTE69=6900,0", L::Valid, 69, 6900.0},
        {"NoTe 69 = 6900,5", L::Valid, 69, 6900.5},
        {"\t  note\t69\t=\t6900", L::Valid, 69, 6900.0},
        {"note 6 9 = 69 00", L::Valid, 69, 6900.0},  // blanks stand anywhere
        {"note 69 = 6900.", L::Valid, 69, 6900.0},
        {"note 69 = .5", L::Valid, 69, 0.5},
        {"note 69 = 6900.0 \r", L::Valid, 69, 6900.0},
        {"note 5", L::Valid, 5, 0.0},                // ends at the number: 0 cents
        {"note 5   ", L::Valid, 5, 0.0},
        {"note 0 = 0", L::Valid, 0, 0.0},
        {"note 127 = 12700", L::Valid, 127, 12700.0},
        {"note 007 = 700", L::Valid, 7, 700.0},
        {"note 1 = 24000", L::Valid, 1, 24000.0},
        {"note 1 = 0.00000000000000000000000000001", L::Valid, 1, 1e-29},
        {"", L::Ignored, 0, 0},
        {"; note 69 = 0", L::Ignored, 0, 0},
        {"[Tuning]", L::Ignored, 0, 0},
        {"BaseFreq = 8.1757989156", L::Ignored, 0, 0},
        {"no", L::Ignored, 0, 0},
        {"n o t e 1 = 1", L::Ignored, 0, 0},
        {"note 69 = -100", L::Refused, 0, 0},        // no minus sign
        {"note -1 = 100", L::Refused, 0, 0},
        {"note 69 : 6900", L::Refused, 0, 0},        // not an equals sign
        {"note", L::Refused, 0, 0},                  // no note number
        {"note = 100", L::Refused, 0, 0},
        {"notes about this tuning", L::Refused, 0, 0},
        {"note 5 =", L::Refused, 0, 0},               // no value after "="
        {"note 5 = .", L::Refused, 0, 0},
        {"note 5 = 1.2.3", L::Refused, 0, 0},         // two decimal marks
        {"note 5 = 1,2.3", L::Refused, 0, 0},
        {"note 5 = 500 ; comment", L::Refused, 0, 0},
        {"note 5 = 1e3", L::Refused, 0, 0},
        {"note 128 = 0", L::Refused, 0, 0},           // beyond the last note
        {"note 99999999999999999999999999 = 0", L::Refused, 0, 0},
        {"note 1 = 24000.001", L::Refused, 0, 0},     // beyond the largest value
        {"note 1 = 99999999999999999999999999999999999999999999", L::Refused, 0, 0},
    };
    for (const Case& c : cases) {
        // Outputs start at -7 to show that parseLine writes them only for a Valid line.
        int note = -7;
        double cents = -7.0;
        EXPECT_EQ(TunReader_c::parseLine(c.line, note, cents), c.kind) << '"' << c.line << '"';
        if (c.kind == L::Valid) {
            EXPECT_EQ(note, c.note) << c.line;
            EXPECT_NEAR(cents, c.cents, 1e-9) << c.line;
        } else {
            EXPECT_EQ(note, -7) << c.line;
            EXPECT_EQ(cents, -7.0) << c.line;
        }
    }
}

TEST(TunLine, ZeroBytesAreNoBlanks) {
    int note = -1;
    double cents = -1;
    using L = TunReader_c::Line_t;
    // The explicit length of 11 keeps the NUL inside the view. A NUL is not a blank, so inside or
    // at the end it refuses the line, and at the start the line no longer begins with "note" and
    // is ignored.
    EXPECT_EQ(TunReader_c::parseLine(std::string_view("note\0 1 = 1", 11), note, cents), L::Refused);
    EXPECT_EQ(TunReader_c::parseLine(std::string_view("note 1 = 1\0", 11), note, cents), L::Refused);
    EXPECT_EQ(TunReader_c::parseLine(std::string_view("\0note 1 = 1", 11), note, cents), L::Ignored);
}

// --- tuning texts ----------------------------------------------------------

TEST_F(NoteFreqTableTest, A4AtSixtyNineHundredCents) {
    // Start away from equal temperament, so the line is seen to set it.
    for (const char* text : {"NOTE69=6900,0", "note 69 = 6900.0\n", "  note 69=6900\r\n"}) {
        table.init(true);
        EXPECT_TRUE(table.loadTunText(text)) << text;
        EXPECT_FLOAT_EQ(f(69), 440.0f) << text;
        // Note 68 (class 8) must keep its tonewheel offset, showing that only the named note
        // changes.
        EXPECT_FLOAT_EQ(f(68), static_cast<float>(equalHz(68 + 0.684 / 100.0))) << "other notes stay";
    }
}

TEST_F(NoteFreqTableTest, LineEndingAtNumberSetsReferenceFrequency) {
    EXPECT_TRUE(table.loadTunText("note 5\n"));
    // "note 5" alone means 0 cents, which is F0, since values are measured from note 0 and not
    // from the note's own pitch.
    EXPECT_FLOAT_EQ(f(5), static_cast<float>(F0));
}

TEST_F(NoteFreqTableTest, RefusedLineKeepsValidLinesAndReportsFalse) {
    table.init(true);
    const auto before = snapshot(table);
    // Refused lines leave their notes unchanged, while the valid lines among them are still
    // applied; the false result only reports that something was refused.
    EXPECT_FALSE(table.loadTunText("note 69 = -100\n"
                                   "note 60 = 6000\n"
                                   "note 61 = 61 00 x\n"
                                   "note 62 = 6200\n"));
    EXPECT_FLOAT_EQ(f(69), before[69]);
    EXPECT_FLOAT_EQ(f(61), before[61]);
    EXPECT_FLOAT_EQ(f(60), centsHz(6000));
    EXPECT_FLOAT_EQ(f(62), centsHz(6200));
    for (int n : {0, 59, 63, 128})
        EXPECT_FLOAT_EQ(f(n), before[n]);
}

TEST_F(NoteFreqTableTest, TextWithoutNoteLinesChangesNothing) {
    table.init(true);
    const auto before = snapshot(table);
    EXPECT_TRUE(table.loadTunText(""));
    // Texts with no note lines load successfully and change nothing.
    EXPECT_TRUE(table.loadTunText("[Scale Begin]\n; nothing\n[Scale End]\n"));
    EXPECT_EQ(snapshot(table), before);
}

TEST_F(NoteFreqTableTest, LaterLineForSameNoteWins) {
    // Section headers carry no meaning; the last line for a note decides its value.
    EXPECT_TRUE(table.loadTunText("[Tuning]\nnote 1=100\n[Exact Tuning]\nnote 1=150.5\n"));
    EXPECT_FLOAT_EQ(f(1), centsHz(150.5));
}

TEST_F(NoteFreqTableTest, AllLineEndsReadAlike) {
    // LF, CRLF, a lone CR, mixed endings and empty lines all split lines the same way.
    const char* texts[] = {
        "note 1 = 110\nnote 2 = 220\nnote 3 = 330\n",
        "note 1 = 110\r\nnote 2 = 220\r\nnote 3 = 330\r\n",
        "note 1 = 110\rnote 2 = 220\rnote 3 = 330\r",
        "note 1 = 110\r\nnote 2 = 220\rnote 3 = 330",
        "note 1 = 110\n\n\r\n\rnote 2 = 220\n\r\nnote 3 = 330",
    };
    for (const char* text : texts) {
        NoteFreqTable_c t;
        EXPECT_TRUE(t.loadTunText(text)) << text;
        EXPECT_FLOAT_EQ(t.at(1), centsHz(110));
        EXPECT_FLOAT_EQ(t.at(2), centsHz(220));
        EXPECT_FLOAT_EQ(t.at(3), centsHz(330));
    }
}

TEST_F(NoteFreqTableTest, LinesUpToTheLimitAreRead) {
    std::string fits = "note 69 = 6900";
    // A line exactly MaxLineLength long is still read. One byte more refuses that line and makes
    // the load return false, but the reading carries on.
    fits.resize(TunReader_c::MaxLineLength, ' ');
    EXPECT_TRUE(table.loadTunText(fits + "\n"));
    EXPECT_FLOAT_EQ(f(69), 440.0f);

    table.init(false);
    std::string tooLong = "note 70 = 6900";
    tooLong.resize(TunReader_c::MaxLineLength + 1, ' ');
    EXPECT_FALSE(table.loadTunText(tooLong + "\nnote 71 = 7100\n"));
    EXPECT_FLOAT_EQ(f(70), static_cast<float>(equalHz(70)));
    EXPECT_FLOAT_EQ(f(71), centsHz(7100)); // reading goes on after it
}

// The rest of a long line is part of that line, never a line of its own.
TEST_F(NoteFreqTableTest, TailOfLongLineIsNoNewLine) {
    const auto before = snapshot(table);
    const std::string comment(TunReader_c::MaxLineLength, ';');
    // Each line exceeds the limit but starts as a comment. Its tail containing "note" is never
    // parsed as a line of its own, and the load still reports success.
    EXPECT_TRUE(table.loadTunText(comment + "note 9 = 0\n" + comment + comment + "note 10 = 0"));
    EXPECT_EQ(snapshot(table), before);
    // A "note" line whose value runs past the limit is refused whole.
    EXPECT_FALSE(table.loadTunText("note 9 = " + std::string(400, '1') + "\n"));
    EXPECT_EQ(snapshot(table), before);
}

TEST_F(NoteFreqTableTest, PiecewiseFeedingReadsAsWhole) {
    // The text has four valid note lines (1, 2, 3, 5), one refused line (-4) and a 500-byte line
    // that is ignored.
    const std::string text = "; header line\r\nnote 1 = 100.5\r\nNOTE 2=250,25\rnote 3\n" +
                             std::string(500, 'x') + "\nnote 4 = -4\nnote 5 = 555";
    NoteFreqTable_c whole;
    const bool wholeResult = whole.loadTunText(text);
    EXPECT_FALSE(wholeResult);
    // Piece sizes run from single bytes to several hundred, so CR/LF pairs, numbers and the long
    // line get split at many different points. The reader must carry partial lines across feed
    // calls.
    for (size_t piece : {1u, 2u, 3u, 7u, 64u, 319u, 320u, 321u}) {
        TunReader_c reader(NoteFreqTable_c().getFrequencies());
        for (size_t at = 0; at < text.size(); at += piece)
            reader.feed(text.data() + at, std::min(piece, text.size() - at));
        reader.finish();
        EXPECT_EQ(reader.allLinesValid(), wholeResult) << piece;
        EXPECT_EQ(reader.getValidLines(), 4) << piece;
        EXPECT_EQ(reader.getRefusedLines(), 1) << piece;
        for (int n = 0; n < NoteFreqTable_c::NumNotes; ++n)
            ASSERT_EQ(reader.getValues()[n], whole.at(n)) << "piece " << piece << ", note " << n;
    }
}

TEST_F(NoteFreqTableTest, HugeAndTinyValuesStayInRange) {
    // A 310-digit value exceeds 24000 and a 300-digit note exceeds 127, so both lines are refused.
    // A long fraction of nines is accepted and rounds to about 1 cent.
    EXPECT_FALSE(table.loadTunText("note 1 = " + std::string(310, '9') + "\n"));
    EXPECT_FALSE(table.loadTunText("note " + std::string(300, '9') + " = 1\n"));
    EXPECT_TRUE(table.loadTunText("note 2 = 0." + std::string(300, '9') + "\n"));
    EXPECT_NEAR(f(2), centsHz(1.0), 1e-4);
    EXPECT_TRUE(table.loadTunText("note 3 = 24000\n"));
    EXPECT_FLOAT_EQ(f(3), centsHz(24000));
    for (int n = 0; n < NoteFreqTable_c::NumNotes; ++n)
        EXPECT_TRUE(std::isfinite(f(n)) && f(n) > 0.0f);
}

// --- tuning files ----------------------------------------------------------

class TunFileTest : public NoteFreqTableTest {
protected:
    // A directory for the test's own files, with write and file helpers.
    qdvtest::TempDir dir;
};

TEST_F(TunFileTest, LoadsNineteenToneScale) {
    dir.write("19.tun", evenScale(1200.0 / 19.0));
    const std::string path = dir.file("19.tun");
    // Loading through the command records the path as the source and derives the semitone scale
    // from the new steps.
    EXPECT_TRUE(table.runLoadCommand(path));
    EXPECT_EQ(table.getTuningSource(), path);
    EXPECT_NEAR(table.getSemiScale(), 12.0f / 19.0f, 1e-5f);
    EXPECT_FLOAT_EQ(f(0), static_cast<float>(F0));
    EXPECT_NEAR(f(19) / f(0), 2.0f, 1e-5f);
    EXPECT_NEAR(f(38) / f(19), 2.0f, 1e-5f);
    EXPECT_NEAR(f(127), centsHz(127 * 1200.0 / 19.0), 1e-2f);
    EXPECT_FLOAT_EQ(f(128), static_cast<float>(equalHz(128))); // no line sets it
    EXPECT_NEAR(table.get(19.5f), (f(19) + f(20)) / 2.0f, 1e-4f);
}

TEST_F(TunFileTest, ReadsSectionedFileWithCrLf) {
    // Only the note lines count. The quoted format line, the section headers and the BaseFreq line
    // all have to be passed over.
    std::string text = "; A tuning\r\n[Scale Begin]\r\nFormat= \"AnaMark-TUN\"\r\n[Tuning]\r\n";
    for (int n = 0; n < 128; ++n)
        text += "note " + std::to_string(n) + "=" + std::to_string(n * 100 + (n == 69 ? 0 : 3)) + "\r\n";
    text += "[Exact Tuning]\r\nBaseFreq= 8.1757989156\r\n[Scale End]\r\n";
    dir.write("crlf.tun", text);
    EXPECT_TRUE(table.loadTunFile(dir.file("crlf.tun")));
    EXPECT_FLOAT_EQ(f(69), 440.0f);
    EXPECT_FLOAT_EQ(f(70), centsHz(7003));
}

TEST_F(TunFileTest, FailedFilesLeaveTableAlone) {
    table.init(true);
    const auto before = snapshot(table);
    // The file is just over 1 MiB, so it is refused before its note line is read. The other paths
    // are empty, missing, a directory and /dev/null, and each one must fail without touching the
    // table.
    dir.write("big.tun", std::string((1 << 20) + 1, '\n') + "note 69 = 6900\n");
    ::mkdir(dir.file("folder.tun").c_str(), 0700);
    for (const std::string& path :
         {std::string(), dir.file("missing.tun"), dir.file("folder.tun"), dir.file("big.tun"), std::string("/dev/null")}) {
        EXPECT_FALSE(table.loadTunFile(path)) << path;
        EXPECT_EQ(snapshot(table), before) << path;
    }
}

TEST_F(TunFileTest, LargeFileWithinLimitIsRead) {
    // Half a million blank lines stay under the size limit, so the note line at the end is still
    // reached.
    dir.write("long.tun", std::string(500000, '\n') + "note 69 = 6900.0\n");
    table.init(true);
    EXPECT_TRUE(table.loadTunFile(dir.file("long.tun")));
    EXPECT_FLOAT_EQ(f(69), 440.0f);
}

TEST_F(TunFileTest, ReloadOfSource) {
    // Built-in names load nothing and keep the table.
    table.init(true);
    const auto tonewheel = snapshot(table);
    // A built-in source name or an empty one reloads nothing, keeps the table and reports success.
    EXPECT_TRUE(table.reloadTuningSource());
    EXPECT_EQ(snapshot(table), tonewheel);
    table.setTuningSource("");
    EXPECT_TRUE(table.reloadTuningSource());
    EXPECT_EQ(snapshot(table), tonewheel);

    // A missing file keeps the table and the source.
    EXPECT_FALSE(table.runLoadCommand(dir.file("gone.tun")));
    EXPECT_EQ(table.getTuningSource(), dir.file("gone.tun"));
    EXPECT_EQ(snapshot(table), tonewheel);

    // A file changed since it was loaded is read again.
    dir.write("t.tun", "note 69 = 6900\n");
    EXPECT_TRUE(table.runLoadCommand(dir.file("t.tun")));
    EXPECT_FLOAT_EQ(f(69), 440.0f);
    dir.write("t.tun", "note 69 = 7000\n");
    // A reload reads the file as it is now, not as it was first loaded.
    EXPECT_TRUE(table.reloadTuningSource());
    EXPECT_FLOAT_EQ(f(69), centsHz(7000));
}

// --- state restore ---------------------------------------------------------

TEST(NoteFreqTableRestore, ImplausibleTablesFallBackToEqual) {
    struct Case {
        int note;
        float value;
        bool kept;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Note 0 is accepted from 0.01 to 20000 Hz, but the upper limit is not the same for every
    // note: 30000 Hz passes at note 100. Any zero, negative, NaN or infinite entry makes the whole
    // table equal-tempered again and renames the source.
    const Case cases[] = {
        {0, 0.01f, true},   {0, 20000.0f, true}, {0, 0.009f, false}, {0, 20001.0f, false}, {0, 0.0f, false},
        {0, nan, false},    {0, -8.0f, false},   {64, inf, false},   {100, 0.0f, false},   {128, nan, false},
        {128, -1.0f, false}, {100, 30000.0f, true},
    };
    for (const Case& c : cases) {
        float values[NoteFreqTable_c::NumNotes];
        NoteFreqTable_c table;
        table.bindFrequencies(values);
        // The tonewheel values fill the bound array, and then one entry is overwritten as restored
        // data might hold it.
        table.init(true);
        values[c.note] = c.value; // as a restored block might hold
        table.fixSongLoad();
        if (c.kept) {
            EXPECT_EQ(table.getTuningSource(), "Tonewheel") << c.note << " " << c.value;
            EXPECT_EQ(values[c.note], c.value);
        } else {
            EXPECT_EQ(table.getTuningSource(), "12 Tone Equal") << c.note << " " << c.value;
            for (int n = 0; n < NoteFreqTable_c::NumNotes; ++n)
                ASSERT_FLOAT_EQ(values[n], static_cast<float>(equalHz(n)));
        }
    }
}

} // namespace

namespace {

// The table as a part: its five parameters in one row, "Frequencies" being
// the table itself, and the load command followed up through the file path.
TEST(NoteFreqTablePart, ParametersAndTheLoadCommand) {
    NoteFreqTable_c table;
    // A null shared pointer with one set makes the part create its own parameter set with one row.
    table.getParaSetPtr(nullptr, 1);
    ParaSet_c* set = table.getParaSet();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(table.getChunkId(), static_cast<int>(('T' << 24) | ('U' << 16) | ('N' << 8) | '0'));
    // The trailing blank in "Load Command " is part of the name the table reports.
    const char* names[] = {"Version", "On/Off", "Frequencies", "TUN-File Path", "Load Command "};
    ASSERT_EQ(set->getParameterCount(), 5);
    for (int p = 0; p < 5; ++p) {
        char name[ParaSet_c::NameBufferSize];
        set->getParaName(0, p, name);
        EXPECT_STREQ(name, names[p]);
    }
    EXPECT_EQ(set->getParaVal(0, NoteFreqTable_c::pVersion), 200);
    char text[256];
    set->getParaCharPtr(0, NoteFreqTable_c::pTunFilePath, text, sizeof text);
    EXPECT_STREQ(text, "12 Tone Equal");
    // The Frequencies parameter is a float array over the live table, so it reflects every load.
    Parameter_c* frequencies = set->getPara(0, NoteFreqTable_c::pFrequencies);
    ASSERT_EQ(frequencies->getFloatCount(), NoteFreqTable_c::NumNotes);
    EXPECT_FLOAT_EQ(frequencies->getFloatArray(69), 440.0f) << "the parameter holds the table";

    qdvtest::TempDir dir;
    dir.write("up.tun", "note 69 = 7000\n");
    // Writing a path into the load command loads that file, copies the path into the path
    // parameter, and changes the table together with the parameter's array.
    table.setParaCharPtr(0, NoteFreqTable_c::pLoadCommand, dir.file("up.tun").c_str());
    set->getParaCharPtr(0, NoteFreqTable_c::pTunFilePath, text, sizeof text);
    EXPECT_EQ(std::string(text), dir.file("up.tun"));
    EXPECT_FLOAT_EQ(table.at(69), centsHz(7000.0));
    EXPECT_FLOAT_EQ(frequencies->getFloatArray(69), centsHz(7000.0));
}

} // namespace
