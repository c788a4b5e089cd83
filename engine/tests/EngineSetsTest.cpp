// The engine-wide set "SYH2" and the kit set "SKG2": layout, the stored form
// of fresh blocks, the selectors a restore leaves alone, and labels.

#include "engine/KitGlo_c.h"
#include "engine/VandrelGlo_c.h"

#include "BlockWords.h"
#include "SetLayouts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace qdvtest;

namespace {

using G = VandrelGlo_c;
using K = KitGlo_c;

// One part of either kind with its set, as the engine registers it.
template <class PartT>
struct OneSet {
    // The part fills `shared` with its set for one row. `shared` is declared before `part`, so it
    // is already null when the constructor body runs.
    OneSet() { part.getParaSetPtr(&shared, 1); }
    ParaSet_c& set() { return *shared; }
    ParaSet_c* shared = nullptr;
    PartT part;
};
// VandrelGlo_c's set comes from allocPara and belongs to whoever holds it.
struct EngineSet : OneSet<VandrelGlo_c> {
    // Only the engine part's set is deleted here, since KitGlo_c keeps and frees its own.
    ~EngineSet() { delete shared; }
};
// KitGlo_c owns its set.
using KitSet = OneSet<KitGlo_c>;

// The parameter count must match the table exactly, and each table entry is looked up by its
// index, so one missing or extra parameter fails the whole check.
void expectLayout(ParaSet_c& set, const std::vector<ParaLayout_t>& layout) {
    ASSERT_EQ(static_cast<size_t>(set.getParameterCount()), layout.size());
    for (const ParaLayout_t& e : layout) {
        SCOPED_TRACE(e.index);
        const ParaSpec_c* declared = set.getParaSpec(e.index);
        ASSERT_NE(declared, nullptr);
        // A spec with a null name counts as an empty name.
        EXPECT_STREQ(declared->name ? declared->name : "", e.name);
        EXPECT_EQ(declared->type, e.type);
        EXPECT_EQ(declared->low, e.low);
        EXPECT_EQ(declared->high, e.high);
        EXPECT_EQ(declared->precision, e.precision);
        EXPECT_EQ(declared->defValue, e.def);
        if (declared->type == ParaType_t::Enu) {
            ASSERT_NE(declared->names, nullptr);
            // A list's names form one string of fixed-width labels, precision characters each. A
            // list from 0 to 2 with width 7 must therefore hold 21 characters.
            EXPECT_EQ(std::strlen(declared->names), static_cast<size_t>(e.precision * (e.high - e.low + 1)));
        }
    }
}

// Every value of every list, written by label and read back.
void expectListsRoundTrip(ParaSet_c& a, ParaSet_c& b, const std::vector<ParaLayout_t>& layout, bool scrambled) {
    // Only list parameters are tried, each value from low up to high inclusive.
    for (const ParaLayout_t& e : layout) {
        if (e.type != ParaType_t::Enu)
            continue;
        for (int v = e.low; v <= e.high; ++v) {
            a.setParaVal(0, e.index, v);
            Words block = writeRow(a, 0);
            // A written engine block must be passed through unscrambled before another set can
            // read it; kit blocks are read as written.
            if (scrambled)
                block = unscrambled(block);
            b.setChunk(block.data(), bytesOf(block), 0);
            EXPECT_EQ(b.getParaVal(0, e.index), v) << e.index;
        }
        // Restoring the default makes each later block differ from a fresh one only in the list
        // under test.
        a.setParaVal(0, e.index, e.def);
    }
}

// Padded with spaces to the list's label width, like the other labels of that list.
const std::string ExtEdit = "Edit in external editor       ";

// The records of a fresh "SYH2" block, in stored order. The trailing numbers are parameter
// indices; three parameters (46, 68, 70) have no record, so the indices skip them.
std::vector<Record_t> freshEngineRecords() {
    std::vector<Record_t> r = {num(200)};
    for (int first : {0, 16, 32, 51, 115, 179, 243, 307, 371})  // 1..9 last edited instruments
        r.push_back(num(first));
    r.push_back(num(0));  // 10 kit channel
    for (int l = 0; l < 6; ++l)
        r.push_back(num(10 + l));  // 11..16 loop channels
    for (int l = 0; l < 6; ++l)
        r.push_back(num(0));  // 17..22 edited slices
    for (int l = 0; l < 6; ++l)
        r.push_back(text(""));  // 23..28 loop paths
    // Indices 29 and 30 are lists, stored as their label text and not as a number.
    r.push_back(text("Fx1"));
    r.push_back(text("Fx1"));
    for (int k = 0; k < 7; ++k)
        r.push_back(num(0));  // 31..37 volumes
    for (int k = 0; k < 7; ++k)
        r.push_back(num(0));  // 38..44 tunings
    // Labels keep their padding, so "Edit " with its space is the stored form.
    r.push_back(text("Edit "));
    // 46 "Browser State" is not stored
    for (int k = 0; k < 15; ++k)
        r.push_back(num(0));  // 47 view state, 48..61 mute and solo
    for (int l = 0; l < 6; ++l)
        r.push_back(text(ExtEdit));  // 62..67
    // 68 "Edited Pad" is not stored
    r.push_back(num(0));  // 69
    // 70 "Pad Display State" is not stored
    for (int k = 0; k < 7; ++k)
        r.push_back(num(1));  // 71..77 start/stop with the host
    r.push_back(text("Cancel "));
    for (int l = 0; l < 6; ++l)
        r.push_back(text("Select "));  // 79..84
    for (int l = 0; l < 6; ++l)
        r.push_back(num(0));  // 85..90
    return r;
}

// The records of a "SKG2" block: first the undeclared word, then the kit name and type as text,
// followed by the user and search fields with their defaults.
std::vector<Record_t> kitRecords(const std::string& name, const std::string& type) {
    std::vector<Record_t> r = {num(0), text(name), text(type), num(0), num(0), text("")};
    for (int k = 0; k < 5; ++k)
        r.push_back(text(""));  // 6..9 user fields, 10 search name
    r.push_back(text("Not set    "));
    r.push_back(text("Not set     "));
    r.push_back(num(-1));
    for (int k = 0; k < 5; ++k)
        r.push_back(text(""));  // 14 search style, 15..18
    r.push_back(text("<*>"));
    r.push_back(text(">="));
    for (int k = 0; k < 5; ++k)
        r.push_back(text("<*>"));  // 21..25
    r.push_back(text("Match Any"));
    r.push_back(num(0));
    return r;
}

} // namespace

// ---------------------------------------------------------------------------
// "SYH2"

TEST(EngineSet, EveryParameterHasTheTablesNameTypeLimitsAndDefault) {
    EngineSet s;
    expectLayout(s.set(), engineSetLayout());
    // The kit volume admits an infinitely low end, which FreshDefaults shows as "-oo".
    EXPECT_TRUE(s.set().getParaSpec(G::pKitVolume)->flags.isSet(ParaSpec_c::InfiniteLow));
    EXPECT_TRUE(s.set().getParaSpec(G::importLoopPath(5))->flags.isSet(ParaSpec_c::FileNameOnly |
                                                                         ParaSpec_c::NoExtension));
    EXPECT_STREQ(s.set().getParaSpec(G::loopTuning(0))->unit, "semi");
    EXPECT_STREQ(s.set().getParaSpec(G::loopVolume(0))->unit, "dB");
}

TEST(EngineSet, AFreshBlockIsStoredExactlyAsTheTableMakesIt) {
    EngineSet s;
    const Words block = writeRow(s.set(), 0);
    EXPECT_EQ(block[0], Vandrel::fourCC("SYH2"));
    // The size word is stored encoded. Decoded, it must equal the block's own byte length.
    EXPECT_EQ(ParaSetMCFACT_c::decodeInt32(block[1]), bytesOf(block));
    // Unlike the kit set's plain header, this written word has every bit set.
    EXPECT_EQ(block[2], ~0);
    EXPECT_EQ(recordsOf(block), recordWords(freshEngineRecords()));
}

TEST(EngineSet, FreshDefaults) {
    EngineSet s;
    EXPECT_EQ(s.set().getParaVal(0, G::pMidiChannelKit), 0);
    for (int l = 0; l < G::Loops; ++l) {
        EXPECT_EQ(s.set().getParaVal(0, G::midiChannelLoop(l)), 10 + l);
        // A volume of 0 dB reads as a linear gain of exactly 1.
        EXPECT_EQ(s.set().getParaVol(0, G::loopVolume(l)), 1.0f) << "0 dB";
        EXPECT_EQ(s.set().getParaFl(0, G::loopTuning(l)), 0.0f);
        EXPECT_TRUE(s.set().getParaOn(0, G::startStopLoop(l)));
    }
    EXPECT_EQ(s.set().getParaVol(0, G::pKitVolume), 1.0f);
    EXPECT_TRUE(s.set().getParaOn(0, G::pStartStopKit));
    Kel::String_c shown;
    // Setting -181 gives the display "-oo" and a gain of exactly zero.
    s.set().setParaVal(0, G::pKitVolume, -181);
    s.set().getDisplay(0, G::pKitVolume, shown);
    EXPECT_EQ(shown, "-oo");
    EXPECT_EQ(s.set().getParaVol(0, G::pKitVolume), 0.0f);
}

TEST(EngineSet, ARestoreLeavesTheSelectorsAndReadsEverythingElse) {
    EngineSet a;
    a.set().setParaVal(0, G::midiChannelLoop(3), 16);
    a.set().setParaCharPtr(0, G::importLoopPath(2), "/Loops/Funk/Break 1.wav");
    a.set().setParaVal(0, G::loopVolume(4), -181);
    a.set().setParaVal(0, G::pKitTuning, -120);
    a.set().setParaVal(0, G::extEditor(5), G::ExtEditorReload);
    a.set().setParaVal(0, G::sliceSelectorMode(1), G::SliceGroupX);
    a.set().setParaVal(0, G::pAutoVelSetting, G::AutoVelDownLog2);
    a.set().setParaVal(0, G::lastEditedIns(8), 435);
    const Words block = writeRow(a.set(), 0);

    EngineSet b;
    // These three selectors have no record, so the values set here must outlast the restore.
    b.set().setParaVal(0, G::pBrowserState, G::BrowserMidi);
    b.set().setParaVal(0, G::pEditedPad, 17);
    b.set().setParaVal(0, G::pPadDisplayState, 2);
    // Kit mute does have a record, so a's stored "off" must replace this 1.
    b.set().setParaVal(0, G::pKitMute, 1);  // stored: the block's value wins
    const Words readable = unscrambled(block);
    b.set().setChunk(readable.data(), bytesOf(readable), 0);
    EXPECT_EQ(b.set().getParaVal(0, G::pBrowserState), G::BrowserMidi);
    EXPECT_EQ(b.set().getParaVal(0, G::pEditedPad), 17);
    EXPECT_EQ(b.set().getParaVal(0, G::pPadDisplayState), 2);
    EXPECT_FALSE(b.set().getParaOn(0, G::pKitMute));
    // Writing b again gives a's records, so every stored field was read back.
    EXPECT_EQ(recordsOf(writeRow(b.set(), 0)), recordsOf(block));
    EXPECT_EQ(b.set().getParaVal(0, G::lastEditedIns(8)), 435) << "a page range admits its upper bound";
}

TEST(EngineSet, EveryListValueIsStoredByLabelAndReadBack) {
    EngineSet a;
    EngineSet b;
    expectListsRoundTrip(a.set(), b.set(), engineSetLayout(), true);
}

TEST(EngineSet, LabelsOfTheLongerLists) {
    EngineSet s;
    struct Case {
        int index;
        int value;
        const char* label;
    } cases[] = {
        {G::extEditor(0), G::ExtEditorCopyEdit, "Copy & edit in external editor"},
        {G::extEditor(1), G::ExtEditorReload, "Reload                        "},
        {G::pAutoVelSetting, G::AutoVelUpLog2, "Up Log2"},
        {G::pAutoVelSetting, G::AutoVelDownLog, "Dw Log "},
        {G::sliceSelectorMode(2), 9, "Group 9"},
        {G::sliceSelectorMode(2), G::SliceGroupX, "Group X"},
        {G::pLoopInsFxSelector, 2, "Fx3"},
        {G::pEditMode, G::EditModeSndFx, "SndFx"},
    };
    for (const Case& c : cases) {
        s.set().setParaVal(0, c.index, c.value);
        Kel::String_c shown;
        s.set().getDisplay(0, c.index, shown);
        EXPECT_EQ(shown, c.label);
    }
}

// ---------------------------------------------------------------------------
// "SKG2"

TEST(KitSet, EveryParameterHasTheTablesNameTypeLimitsAndDefault) {
    KitSet s;
    EXPECT_EQ(s.set().getSetCount(), 1);
    expectLayout(s.set(), kitSetLayout());
}

// This block is compared word for word against a plain one, so both the header and every record
// must match.
TEST(KitSet, ABlockStartsWithTheUndeclaredWordThenTheKitName) {
    KitSet s;
    s.set().setParaCharPtr(0, K::pKitName, "Dusty Kit");
    const Words block = writeRow(s.set(), 0);
    const Words expected = plainBlock("SKG2", kitRecords("Dusty Kit", "Sampled    "));
    // A kit set writes its block plain: the header carries the real size and order 0, with no
    // scrambling.
    EXPECT_EQ(block, expected) << "plain header: the real size and order 0";
    EXPECT_EQ(block[3], 0);
    // The name takes 12 bytes: its 9 characters and zero bytes up to a whole number of words, with
    // 12 stored ahead of them.
    EXPECT_EQ(block[4], 12);
    EXPECT_EQ(std::memcmp(&block[5], "Dusty Kit\0\0\0", 12), 0);
}

TEST(KitSet, AFreshKitSetIsAlwaysOneRow) {
    ParaSet_c* shared = nullptr;
    KitGlo_c part;
    // Asking for 40 rows still gives a set of one row.
    part.getParaSetPtr(&shared, 40);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->getSetCount(), 1);
    EXPECT_EQ(writeRow(*shared, 0), plainBlock("SKG2", kitRecords("", "Sampled    ")));
}

// Types are matched by their stored text: trailing padding may be there or not, and an unknown
// name such as "Drum Machine" gives the default, KitSampled.
TEST(KitSet, TypesAreReadByName) {
    struct Case {
        const char* stored;
        int type;
    } cases[] = {{"Synthesized", K::KitSynthesized},
                 {"Sampled    ", K::KitSampled},
                 {"Sampled", K::KitSampled},
                 {"Drum Machine", K::KitSampled}};  // unknown: the default
    for (const Case& c : cases) {
        KitSet s;
        // Each set starts on the other type, so a passing case shows that the block set the value.
        // In the unknown case it shows that the default was applied rather than the old value
        // kept.
        s.set().setParaVal(0, K::pType, K::KitSynthesized == c.type ? K::KitSampled : K::KitSynthesized);
        const Words block = plainBlock("SKG2", kitRecords("Name", c.stored));
        s.set().setChunk(block.data(), bytesOf(block), 0);
        EXPECT_EQ(s.set().getParaVal(0, K::pType), c.type) << c.stored;
    }
}

TEST(KitSet, EveryListValueIsStoredByLabelAndReadBack) {
    KitSet a;
    KitSet b;
    expectListsRoundTrip(a.set(), b.set(), kitSetLayout(), false);
}

// Search and library fields away from their defaults must survive a write and read: writing b
// again gives a's block unchanged.
TEST(KitSet, ASearchBlockRoundTrips) {
    KitSet a;
    a.set().setParaCharPtr(0, K::pStyle, "Hip Hop");
    a.set().setParaCharPtr(0, K::pSStyle, "Hop");
    a.set().setParaVal(0, K::pSType, K::KitSynthesized);
    a.set().setParaVal(0, K::pSMultisampled, 1);
    a.set().setParaVal(0, K::pSRating, 7);
    a.set().setParaVal(0, K::pRatingCriteria, 3);
    a.set().setParaVal(0, K::userCriteria(3), 1);
    a.set().setParaOn(0, K::pSavedToLibrary, true);
    const Words block = writeRow(a.set(), 0);
    KitSet b;
    b.set().setChunk(block.data(), bytesOf(block), 0);
    EXPECT_EQ(writeRow(b.set(), 0), block);
    // The buffer's size is passed so the read text cannot run past its 16 bytes.
    char style[16];
    b.set().getParaCharPtr(0, K::pSStyle, style, sizeof style);
    EXPECT_STREQ(style, "Hop");
    EXPECT_TRUE(b.set().getParaOn(0, K::pSavedToLibrary));
}
