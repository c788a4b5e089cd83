// The per-instrument set "SYG2": its layout, the stored form of a fresh
// row, defaults, labels with their older forms, displays, and the label
// tables of the modulation matrix.

#include "engine/VandrelGloIns_c.h"

#include "BlockWords.h"
#include "SetLayouts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

using namespace qdvtest;

namespace {

// The row count handed to getParaSetPtr: every loop over rows runs 0..434, and the defaults test
// takes row 434 as the last row.
constexpr int Instruments = 435;
using I = VandrelGloIns_c;

// The engine's one instrument part with its shared set of 435 rows.
struct InstrumentSet {
    // `shared` is still null when getParaSetPtr gets its address, so this part makes the set and
    // writes the pointer back; that is why madeParaSet is true for it. A second part handed the
    // same non-null pointer joins the set instead.
    InstrumentSet() { part.getParaSetPtr(&shared, Instruments); }
    // The fixture owns the set and deletes it here in the destructor body, which runs before
    // `part` itself is destroyed.
    ~InstrumentSet() { delete shared; }
    ParaSet_c& set() { return *shared; }
    // getPara's result is used without a null check, so row and index must both lie inside the
    // set.
    Parameter_c& para(int row, int index) { return *set().getPara(row, index); }

    ParaSet_c* shared = nullptr;
    VandrelGloIns_c part;
};

// Sixteen characters, five spaces, "- - -" and six spaces, the label width of the matrix tables:
// it is source label 0, as the first 32 characters of the source table show.
const std::string NoModulation = "     - - -      ";

// The records of a fresh row, written out from the parameter table.
std::vector<Record_t> freshRow() {
    // One record per stored parameter, in index order. Numbers and texts are kept apart because
    // list parameters are stored by their padded label, not by their value. The trailing comments
    // give parameter indices; after 72 the vector position runs one below the index.
    std::vector<Record_t> r = {
        num(200), text(""), num(0), num(0), num(-15),                         // 0..4
        text(""), text(""), text(""), text(""), text(""), text(""),           // 5..10 paths
        num(0), num(1), num(0), text("LP12"), num(50),                        // 11..15
        num(0), num(0), num(0), num(1), num(1), text(""), num(0),             // 16..22
        text("Sampler   "), text("Table  "), num(10), num(10), text("  32"),  // 23..27
        num(0), num(1000), num(0),                                            // 28..30
    };
    // Twelve source labels for parameters 31..42, one per matrix row.
    for (int row = 0; row < 12; ++row)
        r.push_back(text(NoModulation));
    // Twelve amounts, 43..54, all zero in a fresh row.
    for (int row = 0; row < 12; ++row)
        r.push_back(num(0));
    // Twelve destination labels, 55..66, so the record after them is parameter 67.
    for (int row = 0; row < 12; ++row)
        r.push_back(text(NoModulation));
    const std::vector<Record_t> rest = {
        text("full"), num(1), num(0), text("FILE"), text("Copy  "),       // 67..71
        /* 72 "LFO Page" is not stored */
        num(0), num(0), num(0), num(0),                                   // 73..76
        text("Other            "), text(""), num(100), num(44100), num(32), text("Mono  "), num(0),  // 77..83
        text(""), text(""), text(""), text(""),                           // 84..87
        text(""), text("Not set          "), text(""), text("Not set   "),  // 88..91
        text(""), text(""), text(""), text("Not set"), num(-1),           // 92..96
        text(""), text(""), text(""), text(""),                           // 97..100
        text("<*>"), text("<*>"),                                         // 101, 102
        text(">="), text(">="), text(">="), text(">="), text(">="),       // 103..107
        text("<*>"), text("<*>"), text("<*>"), text("<*>"),               // 108..111
        text("Match Any"),                                                // 112
        /* 113 "Matrix Screen" is not stored */
        text("Compressor"), num(0), text("Reverb    "), num(0), text("Filter    "), num(0),  // 114..119
        text("Fx 2"), text("Fx 3"), text("Snd1"), text("Snd2"),           // 120..123
        num(0),                                                           // 124, no program written yet
        num(0),                                                           // 125
    };
    // Records 67..125 follow the matrix. Leaving out 72 and 113 puts parameter 125 at position
    // 123, so a fresh row holds 124 records.
    r.insert(r.end(), rest.begin(), rest.end());
    return r;
}

// A fresh row's block with the record of one stored parameter replaced.
// `position` counts stored records (the selectors 72 and 113 have none).
Words freshBlockWith(int position, const Record_t& record) {
    // Always the fresh row, so a read of this block changes only the one parameter under test.
    std::vector<Record_t> records = freshRow();
    // operator[] does no bounds check, so `position` must be a stored position (0..123), not a
    // parameter index; recordPosition converts it.
    records[static_cast<size_t>(position)] = record;
    // plainBlock gives the unscrambled block that setChunk reads, unlike writeRow's output.
    return plainBlock("SYG2", records);
}

// Stored records before parameter index p: the selectors take no record.
int recordPosition(int p) { return p - (p > I::pLFOPage ? 1 : 0) - (p > I::pMatrixScreen ? 1 : 0); }

} // namespace

// ---------------------------------------------------------------------------
// Layout

TEST(InstrumentSet, EveryParameterHasTheTablesNameTypeLimitsAndDefault) {
    InstrumentSet s;
    ASSERT_EQ(s.set().getSetCount(), Instruments);
    ASSERT_EQ(s.set().getParameterCount(), I::ParameterCount);
    // The layout table has exactly one entry per parameter, so the loop checks every parameter and
    // none twice.
    ASSERT_EQ(instrumentSetLayout().size(), size_t{I::ParameterCount});
    for (const ParaLayout_t& e : instrumentSetLayout()) {
        SCOPED_TRACE(e.index);
        const ParaSpec_c* declared = s.set().getParaSpec(e.index);
        ASSERT_NE(declared, nullptr);
        // A parameter without a name is compared as the empty string, so the table writes its name
        // as "".
        EXPECT_STREQ(declared->name ? declared->name : "", e.name);
        EXPECT_EQ(declared->type, e.type);
        EXPECT_EQ(declared->low, e.low);
        EXPECT_EQ(declared->high, e.high);
        EXPECT_EQ(declared->precision, e.precision);
        EXPECT_EQ(declared->defValue, e.def);
        // No parameter of the set uses a logarithmic scale.
        EXPECT_EQ(declared->logFactor, 0.0f);
        if (declared->type == ParaType_t::Enu) {
            ASSERT_NE(declared->names, nullptr);
            // For a list, `names` is one run of labels and `precision` is the label width.
            // pSGenerator, whose labels run from -1 to 12 at ten characters each, needs 14 * 10 =
            // 140 characters.
            EXPECT_EQ(std::strlen(declared->names), static_cast<size_t>(e.precision * (e.high - e.low + 1)))
                << "one label of the given width per value";
        }
    }
}

TEST(InstrumentSet, UnitsAndDisplayFlags) {
    InstrumentSet s;
    struct Case {
        int index;
        const char* unit;
    } cases[] = {{I::pCoarseTune, "semi"}, {I::pMainVol, "dB"},       {I::pHuman1, "%"},
                 {I::pHuman2, "%"},        {I::pSDSlider, "pm"},      {I::pSDSliderSize, "pm"},
                 {I::pSoundLength, "ms"},  {I::pVersion, ""}};
    for (const Case& c : cases)
        EXPECT_STREQ(s.set().getParaSpec(c.index)->unit, c.unit) << c.index;
    // This flag is what lets the top voice count, 9, be shown as "oo" in the display test.
    EXPECT_TRUE(s.set().getParaSpec(I::pVoices)->flags.isSet(ParaSpec_c::InfiniteHigh));
    // Likewise the bottom step of main volume, -241, is shown as "-oo" and gives zero gain.
    EXPECT_TRUE(s.set().getParaSpec(I::pMainVol)->flags.isSet(ParaSpec_c::InfiniteLow));
    const uint32_t pathFlags = ParaSpec_c::FileNameOnly | ParaSpec_c::NoExtension;
    // The import path's flags are checked against both bits together, while the export path must
    // not be limited to the bare file name.
    EXPECT_TRUE(s.set().getParaSpec(I::pImportKitPath)->flags.isSet(pathFlags));
    EXPECT_FALSE(s.set().getParaSpec(I::pExportKitPath)->flags.isSet(ParaSpec_c::FileNameOnly));
}

TEST(InstrumentSet, ListsHoldTheirFirstAndLastLabels) {
    InstrumentSet s;
    struct Case {
        int index;
        int value;
        const char* label;
    } cases[] = {
        {I::pGen0Type, 0, "Sampler   "},          {I::pGen0Type, 7, "Closed Hat"},
        {I::pGen0Type, 12, "Diro Raver"},         {I::pSGenerator, -1, "Not set   "},
        {I::pSGenerator, 12, "Diro Raver"},       {I::pType, 0, "Other            "},
        {I::pType, 14, "Plop/Bleep/Glitch"},      {I::pSType, -1, "Not set          "},
        {I::pSType, 10, "Rimshot/Click    "},     {I::pSDZoom, 0, "   1"},
        {I::pSDZoom, 9, " 512"},                  {I::pSDZoom, 13, "8192"},
        {I::pVoices, 1, "mono"},                  {I::pVoices, 2, "  2 "},
        {I::pFilterType, 8, "BR24"},              {I::pFileIO, 3, "Paste "},
        {I::pSChannels, 1, "Stereo "},            {I::pCriteriaMode, 1, "Match All"},
        {I::pEff0Type, 8, "Crusher   "},          {I::pEff2Type, 0, "Delay     "},
        {I::pSFx1Route, 2, "Snd3"},               {I::modSource(0), 8, "Amp Anvelope    "},
        {I::modSource(11), 14, "ExpressionContr "}, {I::modSource(3), 22, "Const           "},
        {I::modDest(0), 25, "Crusher         "},  {I::modDest(11), 13, "Pitch Time 2 [S]"},
    };
    for (const Case& c : cases) {
        // Row 3 is arbitrary; each case sets the value and then reads its label on the same
        // parameter.
        Parameter_c& p = s.para(3, c.index);
        p.setVal(c.value);
        char label[Parameter_c::EnuBufferSize];
        // Labels come back at full width with their padding spaces, so the expected strings keep
        // their trailing blanks.
        p.getEnuVal(label, sizeof label);
        EXPECT_STREQ(label, c.label) << c.index << " " << c.value;
    }
}

// ---------------------------------------------------------------------------
// Stored form

TEST(InstrumentSet, EveryFreshRowIsStoredExactlyAsTheTableMakesIt) {
    InstrumentSet s;
    const Words expected = recordWords(freshRow());
    for (int row = 0; row < Instruments; ++row) {
        const Words block = writeRow(s.set(), row);
        // Three header words come before the records: the chunk id, the size word and the order
        // word.
        ASSERT_EQ(block.size(), expected.size() + 3) << "row " << row;
        EXPECT_EQ(block[0], Vandrel::fourCC("SYG2"));
        // Only the size word is scrambled. Decoded, it equals the byte count that bytesOf gives
        // for the whole block.
        EXPECT_EQ(ParaSetMCFACT_c::decodeInt32(block[1]), bytesOf(block)) << "the size word is scrambled";
        // The order word is stored with every bit set.
        EXPECT_EQ(block[2], ~0) << "the order word is complemented";
        // All 435 rows must come out alike, so the shared set has no row that differs before any
        // edit.
        ASSERT_EQ(recordsOf(block), expected) << "row " << row;
    }
}

TEST(InstrumentSet, AnEditedRowRoundTripsIntoAnotherRowWithoutTouchingTheSelectors) {
    InstrumentSet a;
    const int from = 7;
    // The edits cover a name, negative numbers, list values, one complete matrix row, a text
    // longer than one word, and list values at their upper ends.
    a.set().setParaCharPtr(from, I::pPrgName, "Big Kick");
    a.set().setParaVal(from, I::pPanorama, -100);
    // -241 is the bottom step of main volume, the one displayed as silence.
    a.set().setParaVal(from, I::pMainVol, -241);
    a.set().setParaVal(from, I::pGen0Type, I::GenDiroRaver);
    a.set().setParaVal(from, I::modSource(4), I::SrcAmpEnvelope);
    a.set().setParaVal(from, I::modAmount(4), -10000);
    a.set().setParaVal(from, I::modDest(4), I::DstPan);
    a.set().setParaVal(from, I::pVoices, 1);
    a.set().setParaCharPtr(from, I::pDescription, "a text of some length, past one word");
    a.set().setParaVal(from, I::pEff1Type, I::EffCrusher);
    a.set().setParaVal(from, I::pSFx1Route, 2);
    a.set().setParaVal(from, I::pFileIO, 3);
    const Words block = writeRow(a.set(), from);

    InstrumentSet b;
    const int to = 300;
    // The selectors are set in the target first, so the checks below show that a read leaves
    // parameters without a record alone.
    b.set().setParaVal(to, I::pLFOPage, 2);
    b.set().setParaVal(to, I::pMatrixScreen, 1);
    // setChunk is given the block with its size word unscrambled, the form plainBlock makes.
    const Words readable = unscrambled(block);
    // setChunk returns the bytes it consumed, and here that must be the whole block.
    ASSERT_EQ(b.set().setChunk(readable.data(), bytesOf(readable), to), bytesOf(readable));
    EXPECT_EQ(recordsOf(writeRow(b.set(), to)), recordsOf(block));
    EXPECT_EQ(b.set().getParaVal(to, I::pLFOPage), 2) << "not stored, so a read leaves it";
    EXPECT_EQ(b.set().getParaVal(to, I::pMatrixScreen), 1);
    EXPECT_EQ(b.set().getParaVal(to, I::modDest(4)), I::DstPan);
    // The neighbouring row 299 must still write out as a fresh row.
    EXPECT_EQ(recordsOf(writeRow(b.set(), to - 1)), recordWords(freshRow())) << "other rows untouched";
}

TEST(InstrumentSet, EveryListValueIsStoredByLabelAndReadBack) {
    InstrumentSet a;
    InstrumentSet b;
    for (const ParaLayout_t& e : instrumentSetLayout()) {
        if (e.type != ParaType_t::Enu)
            continue;
        // Every value of every list from low to high, stored as its label and parsed back.
        for (int v = e.low; v <= e.high; ++v) {
            a.set().setParaVal(0, e.index, v);
            // b is first given a different value, high when v is low and low otherwise, so a stale
            // value cannot pass. For a list with a single value the two coincide.
            b.set().setParaVal(0, e.index, e.low == v ? e.high : e.low);
            const Words block = unscrambled(writeRow(a.set(), 0));
            // The whole row is read, so b's other parameters take a's values as well.
            b.set().setChunk(block.data(), bytesOf(block), 0);
            EXPECT_EQ(b.set().getParaVal(0, e.index), v) << e.index;
        }
        // a is put back to its default before the next list, so each parameter's sweep starts from
        // a fresh row.
        a.set().setParaVal(0, e.index, e.def);
    }
}

// ---------------------------------------------------------------------------
// Defaults and displays

TEST(InstrumentSet, FreshRowsHoldTheDefaultsOfAPlayablePad) {
    InstrumentSet s;
    for (int row : {0, 47, 50, 51, 434}) {
        SCOPED_TRACE(row);
        Kel::String_c shown;
        s.set().getDisplay(row, I::pGen0Type, shown);
        EXPECT_EQ(shown, "Sampler   ");
        s.set().getDisplay(row, I::pMainVol, shown);
        // Main volume is shown as the stored value divided by five: -15 appears as "-3.0", -240 as
        // "-48" and 30 as "6.0".
        EXPECT_EQ(shown, "-3.0");
        // Gain doubles every 30 steps: 2^(-15/30) = 2^-0.5, about 0.7071.
        EXPECT_NEAR(s.set().getParaVol(row, I::pMainVol), std::pow(2.0, -15.0 / 30.0), 1e-4);
        EXPECT_TRUE(s.set().getParaOn(row, I::pHumanOnOff));
        EXPECT_FLOAT_EQ(s.set().getParaFl(row, I::pHuman1), 0.10f);
        EXPECT_FLOAT_EQ(s.set().getParaFl(row, I::pHuman2), 0.10f);
        // Nine voices is the top step, displayed as "oo".
        EXPECT_EQ(s.set().getParaVal(row, I::pVoices), 9);
        EXPECT_EQ(s.set().getParaVal(row, I::pEff0Type), I::EffCompressor);
        EXPECT_EQ(s.set().getParaVal(row, I::pEff1Type), I::EffReverb);
        EXPECT_EQ(s.set().getParaVal(row, I::pEff2Type), I::EffFilter);
        for (int slot = 0; slot < I::InsertSlots; ++slot)
            EXPECT_FALSE(s.set().getParaOn(row, I::effOn(slot)));
        s.set().getDisplay(row, I::pSFx0Route, shown);
        EXPECT_EQ(shown, "Snd1");
        s.set().getDisplay(row, I::pSFx1Route, shown);
        EXPECT_EQ(shown, "Snd2");
        for (int r = 0; r < I::ModRows; ++r) {
            EXPECT_EQ(s.set().getParaVal(row, I::modSource(r)), I::SrcNone);
            EXPECT_EQ(s.set().getParaVal(row, I::modDest(r)), I::DstNone);
        }
    }
}

TEST(InstrumentSet, Displays) {
    InstrumentSet s;
    // The stored integers are scaled for display: matrix amounts by 10000, coarse tune by 10,
    // panorama by 100 with a side letter, slider size by 1000.
    struct Case {
        int index;
        int value;
        const char* shown;
    } cases[] = {
        {I::modAmount(0), 10000, "1.000"},   // cut to five characters
        {I::modAmount(1), -2500, "-0.250"},
        {I::modAmount(2), 2500, "0.250"},
        {I::pMainVol, -241, "-oo"},          // the bottom step is silence
        {I::pMainVol, -240, "-48"},
        {I::pMainVol, 30, "6.0"},
        {I::pCoarseTune, -125, "-12.5"},
        {I::pPanorama, -100, "L 1.00"},
        {I::pSDSliderSize, 1000, "1.000"},
        {I::pVoices, 9, "oo"},               // all voices
        {I::pVoices, 1, "mono"},
    };
    // All cases share row 1, and each one sets its value before reading the display text.
    for (const Case& c : cases) {
        s.set().setParaVal(1, c.index, c.value);
        Kel::String_c shown;
        s.set().getDisplay(1, c.index, shown);
        EXPECT_EQ(shown, c.shown) << c.index << " at " << c.value;
    }
    // The last case left main volume at 30, and 2^(30/30) = 2.0.
    EXPECT_NEAR(s.set().getParaVol(1, I::pMainVol), 2.0f, 1e-4f) << "6.0 dB";
    s.set().setParaVal(1, I::pMainVol, -241);
    // The bottom step is exact silence rather than 2^(-241/30).
    EXPECT_EQ(s.set().getParaVol(1, I::pMainVol), 0.0f);
}

// ---------------------------------------------------------------------------
// Matrix labels and their older forms

TEST(InstrumentSet, StoredMatrixLabelsReadByTodaysOrOlderNames) {
    struct Case {
        bool destination;
        const char* label;
        int expected;
    } cases[] = {
        {true, "Compression     ", I::DstNone},   // removed destinations
        {true, "Compress. Ratio ", I::DstNone},
        {true, "Filter Resonance", I::DstResonance},
        {true, "Pitch [S]       ", I::DstPitch},
        {true, "Pitch [c][S]    ", I::DstPitchC},
        {true, "Filter Cutoff   ", I::DstCutoff},
        {true, "Pan (Stereo Out)", I::DstPan},
        {true, "Crusher         ", I::DstCrusher},
        {true, "Amp. Hold [S]   ", I::DstAmpHold},
        {true, "Nothing we know ", I::DstNone},   // unknown: the default
        {false, "Amp Anvelope    ", I::SrcAmpEnvelope},
        {false, "ExpressionContr ", I::SrcExpression},
        {false, "Const           ", I::SrcConst},
        {false, "Amp Envelope    ", I::SrcNone},   // not a source label
        {false, "Compression     ", I::SrcNone},   // older names are the destinations'
    };
    // Matrix row 2 is used, read into set row 5.
    const int row = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const int index = c.destination ? I::modDest(row) : I::modSource(row);
        // A new set for each case, so one case's read cannot leave a value for the next.
        InstrumentSet s;
        // The value 3 must be replaced even when the expected result is SrcNone or DstNone. An
        // unknown label therefore sets the default and does not keep the old value.
        s.set().setParaVal(5, index, 3);  // the value before the read must not survive
        // recordPosition turns the parameter index into the record slot, skipping the two
        // selectors that have no record.
        const Words block = freshBlockWith(recordPosition(index), text(c.label));
        // Destination labels are matched against today's labels and the compatibility columns.
        // Source labels are matched only against today's, so a label found only among the
        // destinations' compatibility labels gives SrcNone.
        s.set().setChunk(block.data(), bytesOf(block), 5);
        EXPECT_EQ(s.set().getParaVal(5, index), c.expected);
    }
}

TEST(MatrixTables, LabelTextsAndCompatibilityColumns) {
    InstrumentSet s;
    CodedEnuData_c& src = s.part.getSourceTable();
    CodedEnuData_c& dst = s.part.getDestinationTable();
    EXPECT_EQ(src.getElements(), I::ModSourceCount);
    EXPECT_EQ(src.getWidth(), I::LabelWidth);
    // The source table has no compatibility columns, so every source label has a single form.
    EXPECT_EQ(src.getCompatib(), nullptr);
    // getValues is a single string of all labels back to back at a fixed width.
    EXPECT_EQ(std::strlen(src.getValues()), size_t{I::ModSourceCount * I::LabelWidth});
    EXPECT_EQ(std::string(src.getValues(), 32), NoModulation + "Note played Exp ");

    EXPECT_EQ(dst.getElements(), I::ModDestCount);
    ASSERT_NE(dst.getCompatib(), nullptr);
    EXPECT_EQ(dst.getCompatibilityColumns(), 2);
    const char* const* older = dst.getCompatib();
    // The column array ends with a null pointer after its two columns.
    EXPECT_EQ(older[2], nullptr);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(std::strlen(older[c]), size_t{I::ModDestCount * I::LabelWidth});
    // Column 0 holds the compatibility labels of destinations 0 and 1, each 16 characters wide.
    EXPECT_EQ(std::string(older[0], 32), "Compress. Ratio Pitch [S]       ");
    // Entry e of a column starts at e * 16; entry 5 of column 1 is the compatibility label that
    // maps to DstResonance.
    EXPECT_EQ(std::string(older[1] + 5 * 16, 16), "Filter Resonance");
    // Rows that kept their label repeat it in both columns.
    EXPECT_EQ(std::string(older[1] + 26 * 16, 16), "Crusher         ");
}

TEST(MatrixTables, RawTablesAreCountedAndCutToTheFirstLabelsWidth) {
    // Each element is its current label followed by its compatibility labels and a null pointer; a
    // second null in a row ends the table.
    const char* const twoColumns[] = {"abcd", "old1", "old2", nullptr,  //
                                      "ef", "x", nullptr, nullptr,       //
                                      "ghijkl", "y", "z", nullptr,       //
                                      nullptr};
    // Two elements with no compatibility labels, so no columns at all.
    const char* const noColumns[] = {"ab", nullptr, "cd", nullptr, nullptr};
    const char* const empty[] = {"", nullptr, nullptr};
    CodedEnuData_c t;
    EXPECT_EQ(t.getAmountCompatib(twoColumns), 2);
    EXPECT_EQ(t.getAmountElements(twoColumns), 3);
    EXPECT_EQ(t.getAmountCompatib(noColumns), 0);
    EXPECT_EQ(t.getAmountElements(noColumns), 2);

    t.set(twoColumns);
    // The width is the length of the first element's label, "abcd". Later labels are padded or cut
    // to it.
    EXPECT_EQ(t.getWidth(), 4);
    EXPECT_EQ(t.getElements(), 3);
    // Short labels are filled with zero bytes, long ones cut.
    EXPECT_EQ(std::memcmp(t.getValues(), "abcdef\0\0ghij", 13), 0);
    ASSERT_NE(t.getCompatib(), nullptr);
    // Element 1 has only "x", so column 1 gets zeros for it; a missing compatibility label is
    // stored as zero bytes.
    EXPECT_EQ(std::memcmp(t.getCompatib()[0], "old1x\0\0\0y\0\0\0", 13), 0);
    EXPECT_EQ(std::memcmp(t.getCompatib()[1], "old2\0\0\0\0z\0\0\0", 13), 0);
    EXPECT_EQ(t.getCompatib()[2], nullptr);

    // A table whose first label is empty is ignored, as is a null table, so width and count stay
    // as before.
    t.set(empty);  // ignored: the texts built before stay
    EXPECT_EQ(t.getElements(), 3);
    t.set(nullptr);
    EXPECT_EQ(t.getWidth(), 4);
    // A valid table replaces everything: "ab" and "cd" at width 2 give "abcd", and no
    // compatibility columns remain.
    t.set(noColumns);
    EXPECT_EQ(t.getElements(), 2);
    EXPECT_EQ(t.getCompatib(), nullptr);
    EXPECT_STREQ(t.getValues(), "abcd");
}

// ---------------------------------------------------------------------------
// Sharing

TEST(InstrumentSet, ASecondPartJoinsTheSetWithoutDefiningItAgain) {
    InstrumentSet s;
    // The first part is the one that makes the set.
    EXPECT_TRUE(s.part.madeParaSet());
    s.set().setParaVal(9, I::pGroupID, 4);
    VandrelGloIns_c second;
    // A copy of the pointer is passed, so any rewrite of it by getParaSetPtr would show in the
    // check below.
    ParaSet_c* shared = s.shared;
    second.getParaSetPtr(&shared, Instruments);
    EXPECT_FALSE(second.madeParaSet());
    EXPECT_EQ(shared, s.shared);
    // The second part reads row 9 through the same set, so a value set through either part is seen
    // by both.
    EXPECT_EQ(second.getParaVal(9, I::pGroupID), 4);
    EXPECT_EQ(second.getChunkId(), Vandrel::fourCC("SYG2"));
}
