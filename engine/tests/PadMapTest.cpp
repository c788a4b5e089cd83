// The machine-wide parts of note handling: the options and the pad maps
// kept in the preferences, the steps that place a kit's pads by the active
// map, and the General MIDI drum-note substitution.

#include "engine/GMMap_c.h"
#include "engine/PadMapper_c.h"
#include "engine/SysGloVandrel_c.h"

#include "BlockWords.h"

#include "Source/Synth/SynGlo_c.h"
#include "base/OsLib_c.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

using namespace qdvtest;

namespace {

using M = PadMapper_c;
// The tests take pad p's default trigger as 35 + p and note 82 as the top of the pad range, so a
// pad index is also a map position.
constexpr int Pads = M::Pads;

// A preference key prefix of this test's own, so tests never share values.
std::string testPrefix() {
    // The running test's name goes into the key, so a value one test stores is never recalled by
    // another. Cases within one test append a further suffix of their own.
    return std::string("T") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// The framework's instrument set, whose "Trigger" of row p is the note of
// pad p in the kit.
struct Kit {
    // The set is fetched before any trigger is written, since setTrigger writes through it.
    // Afterwards pad p sits on LowestTrigger + p, one note per pad, which is what the default maps
    // expect.
    Kit() : part(128, 8, 8) {
        part.getParaSetPtr(&set, 51);
        for (int pad = 0; pad < Pads; ++pad)
            setTrigger(pad, M::LowestTrigger + pad);
    }
    // Writes row pad's trigger in the set that the mapper reads through isTriggerInKit and
    // getPadIdx.
    void setTrigger(int pad, int note) { set->setParaVal(pad, SynGloIns_c::pTrigger, note); }

    ParaSet_c* set = nullptr;
    SynGloIns_c part;
};

// A pad mapper as the engine builds it: on the kit's trigger parameter,
// with its set declared.
struct Mapper {
    // The mapper reads the kit's trigger column and keeps its maps under the given prefix. Its
    // set, fetched after construction, is the single row of map entries that the tests write and
    // compare as a block.
    explicit Mapper(Kit& kit, const std::string& prefix)
        : part(&kit.part, SynGloIns_c::pTrigger, prefix.c_str()) {
        part.getParaSetPtr(&set, 1);
    }
    ParaSet_c* set = nullptr;
    PadMapper_c part;
};

// The machine-wide options (version, pMap35To84, pNoteSelectsPad) under the given prefix, with the
// set fetched the same way as the mapper's.
struct Options {
    explicit Options(const std::string& prefix) : part(prefix.c_str()) { part.getParaSetPtr(&set, 1); }
    ParaSet_c* set = nullptr;
    SysGloVandrel_c part;
};

// Stores a pad-map block under the key as a user's earlier session left it.
void storeMaps(const std::string& prefix, const std::vector<std::array<int, 3>>& padMapNote, int activeMap = -1) {
    Kit kit;
    Mapper writer(kit, prefix + "Writer");
    for (const auto& e : padMapNote)
        writer.set->setParaVal(0, M::padTrigger(e[0], e[1]), e[2]);
    writer.set->setParaVal(0, M::pActiveMap, activeMap);
    const Words block = writeRow(*writer.set, 0);
    // An ASSERT failure here only returns from this helper. The calling test runs on and fails
    // later on what it recalls.
    ASSERT_TRUE(OsLib_c::remindChunk(prefix + M::KeySuffix, block.data(), bytesOf(block)));
}

// The trigger of a pad in a map as the preferences hold it now.
int storedTrigger(const std::string& prefix, int pad, int map) {
    void* data = nullptr;
    int size = 0;
    // -1000 is no note, so a missing block is never mistaken for a stored trigger.
    if (!OsLib_c::recallChunk(prefix + M::KeySuffix, &data, &size))
        return -1000;
    Kit kit;
    Mapper reader(kit, prefix + "Reader");
    // The block goes into the set by setChunk, not by recall, so no clamping or repair touches it:
    // the result is the raw stored entry.
    reader.set->setChunk(data, size, 0);
    // recallChunk hands over memory that the caller frees with std::free once the set has read it.
    std::free(data);
    return reader.set->getParaVal(0, M::padTrigger(pad, map));
}

} // namespace

// ---------------------------------------------------------------------------
// Stored sets

TEST(MachineWide, FreshPreferencesGiveTheDefaults) {
    const std::string prefix = testPrefix();
    Options options(prefix);
    // recall reports false when nothing is stored under the key, and the defaults stay.
    EXPECT_FALSE(options.part.recall());
    EXPECT_FALSE(options.part.getParaOn(0, SysGloVandrel_c::pMap35To84));
    EXPECT_FALSE(options.part.getParaOn(0, SysGloVandrel_c::pNoteSelectsPad));

    Kit kit;
    Mapper mapper(kit, prefix);
    EXPECT_FALSE(mapper.part.recall());
    // With no stored block the active map is NoMap, so shouldMap is false and the getters below
    // answer as if there were no map.
    EXPECT_EQ(mapper.part.getParaVal(0, M::pActiveMap), M::NoMap);
    EXPECT_FALSE(mapper.part.shouldMap());
    for (int map = 0; map < M::Maps; ++map)
        for (int pad = 0; pad < Pads; ++pad)
            ASSERT_EQ(mapper.part.getParaVal(0, M::padTrigger(pad, map)), 35 + pad) << pad << " in map " << map;
    for (int pad = 0; pad < Pads; ++pad) {
        EXPECT_EQ(mapper.part.getNewTrigger(pad, 70), 70) << "no map: the trigger stays";
        EXPECT_EQ(mapper.part.getMapTrigger(pad), M::None);
    }
    void* data = nullptr;
    int size = 0;
    EXPECT_FALSE(OsLib_c::recallChunk(prefix + M::KeySuffix, &data, &size)) << "a recall writes nothing";
}

TEST(MachineWide, StoredBlocksOfBothParts) {
    Kit kit;
    Mapper mapper(kit, testPrefix());
    // The expected mapper row is version 200, active map -1, four empty user map names and two -1
    // entries. Then come the triggers, pad by pad with the maps inside, so pad p of map m is
    // record 8 + 4 p + m, and each pad's four records are 35 + pad.
    std::vector<Record_t> records = {num(200), num(-1), text(""), text(""), text(""), text(""), num(-1), num(-1)};
    for (int pad = 0; pad < Pads; ++pad)
        for (int map = 0; map < M::Maps; ++map)
            records.push_back(num(35 + pad));
    EXPECT_EQ(writeRow(*mapper.set, 0), plainBlock("SYPP", records));
    // The mapper's chunk id is the same "SYPP" as the options block checked below.
    EXPECT_EQ(mapper.part.getChunkId(), Vandrel::fourCC("SYPP"));

    char name[ParaSet_c::NameBufferSize];
    // Parameter names come from the set. The map number appears in a pad trigger's name and in a
    // user map name, and pUnnamed7 has an empty name.
    mapper.set->getParaName(0, M::padTrigger(5, 2), name);
    EXPECT_STREQ(name, "Pad Trigger Assigned 2");
    mapper.set->getParaName(0, M::userMapName(3), name);
    EXPECT_STREQ(name, "User Map 3 Name");
    mapper.set->getParaName(0, M::pUnnamed7, name);
    EXPECT_STREQ(name, "");

    Options options(testPrefix());
    // The options row is version 200, then pMap35To84 and pNoteSelectsPad, both off.
    EXPECT_EQ(writeRow(*options.set, 0), plainBlock("SYPP", {num(200), num(0), num(0)}));
    options.set->getParaName(0, SysGloVandrel_c::pMap35To84, name);
    EXPECT_STREQ(name, "Map 35 to 84");
    options.set->getParaName(0, SysGloVandrel_c::pNoteSelectsPad, name);
    EXPECT_STREQ(name, "Note Selects Pad");
}

TEST(MachineWide, AChangeIsStoredAtOnceAndRecalledByASecondInstance) {
    const std::string prefix = testPrefix();
    Kit kit;
    {
        // Inside this scope each change goes through a part, which stores it at once. Both
        // instances are gone before the second recall, so the values below come only from the
        // preferences.
        Options options(prefix);
        options.part.recall();
        options.part.setParaOn(0, SysGloVandrel_c::pNoteSelectsPad, true);
        Mapper mapper(kit, prefix);
        mapper.part.recall();
        mapper.part.setParaVal(0, M::pActiveMap, 2);
        mapper.part.setParaVal(0, M::padTrigger(7, 2), 90);  // stored as set; the repair is a recall's
        mapper.part.setParaCharPtr(0, M::userMapName(2), "Left-handed");
    }
    Options options(prefix);
    EXPECT_TRUE(options.part.recall());
    EXPECT_TRUE(options.part.getParaOn(0, SysGloVandrel_c::pNoteSelectsPad));
    EXPECT_FALSE(options.part.getParaOn(0, SysGloVandrel_c::pMap35To84));

    Mapper mapper(kit, prefix);
    EXPECT_TRUE(mapper.part.recall());
    EXPECT_TRUE(mapper.part.shouldMap());
    EXPECT_EQ(mapper.part.getParaVal(0, M::pActiveMap), 2);
    EXPECT_EQ(mapper.part.getParaVal(0, M::padTrigger(7, 2)), 82) << "clamped on recall";
    char name[32];
    mapper.part.getParaCharPtr(0, M::userMapName(2), name, sizeof name);
    EXPECT_STREQ(name, "Left-handed");
    // Pad 7 of map 1 still holds its default, 35 + 7.
    EXPECT_EQ(mapper.part.getParaVal(0, M::padTrigger(7, 1)), 42) << "other maps untouched";
}

// Traced for the second case, in map 3. Pads 0 and 1 keep 35 and 36, pad 2 keeps 82, and pads 3 to
// 8 keep 38 to 43. Pad 9's 40 repeats pad 5's, so it takes the highest note no earlier pad holds,
// 81. Pads 10 to 45 keep 45 to 80. Pad 46's 81 is now taken, leaving 37 and 44 free, so it gets
// 44. Pad 47's 82 then gets 37.
TEST(MachineWide, RecallRepairsEachMapIntoDistinctTriggers) {
    struct Case {
        const char* what;
        std::vector<std::array<int, 3>> stored;  // pad, map, note
        std::vector<std::array<int, 3>> expected;
    } cases[] = {
        {"pads 5 and 9 on 40: the later pad gets the highest free note",
         {{5, 0, 40}, {9, 0, 40}},
         {{5, 0, 40}, {9, 0, 82}, {47, 0, 44}}},
        {"in the last map with 82 taken before: the next free note below, and so on",
         {{2, 3, 82}, {9, 3, 40}},
         {{2, 3, 82}, {9, 3, 81}, {46, 3, 44}, {47, 3, 37}}},
        {"below the range is raised to 35", {{0, 1, 20}}, {{0, 1, 35}, {1, 1, 36}}},
        {"above the range is lowered to 82, then made distinct",
         {{5, 2, 100}},
         {{5, 2, 82}, {47, 2, 40}}},
        {"every map is repaired", {{3, 0, 0}, {3, 1, 127}}, {{3, 0, 82}, {3, 1, 82}, {47, 0, 38}, {47, 1, 38}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case's index in the array extends the key, so each case recalls only its own stored
        // block.
        const std::string prefix = testPrefix() + std::to_string(&c - cases);
        storeMaps(prefix, c.stored);
        Kit kit;
        Mapper mapper(kit, prefix);
        EXPECT_TRUE(mapper.part.recall());
        for (const auto& e : c.expected)
            EXPECT_EQ(mapper.part.getParaVal(0, M::padTrigger(e[0], e[1])), e[2]) << "pad " << e[0] << " map " << e[1];
        // Beyond the listed entries, every map must end with each trigger inside 35..82 and no
        // note on two pads.
        for (int map = 0; map < M::Maps; ++map) {
            std::vector<bool> seen(128, false);
            for (int pad = 0; pad < Pads; ++pad) {
                const int t = mapper.part.getParaVal(0, M::padTrigger(pad, map));
                EXPECT_TRUE(t >= 35 && t <= 82) << t;
                EXPECT_FALSE(seen[static_cast<size_t>(t)]) << "map " << map << " repeats " << t;
                seen[static_cast<size_t>(t)] = true;
            }
        }
    }
}

// A repair is no change of the user's: a change stores only its own entry,
// so the repair stays in memory (every recall makes it again) and never
// puts back an entry another instance changed.
TEST(MachineWide, ARepairStaysInMemoryAndAChangeStoresItsOwnEntry) {
    const std::string prefix = testPrefix();
    storeMaps(prefix, {{5, 0, 40}, {9, 0, 40}});
    Kit kit;
    Mapper mapper(kit, prefix);
    // The recall repairs pad 9 of map 0 from the duplicate 40 to 82 in memory, as in the first
    // repair case.
    ASSERT_TRUE(mapper.part.recall());
    ASSERT_EQ(mapper.part.getParaVal(0, M::padTrigger(9, 0)), 82);
    EXPECT_EQ(storedTrigger(prefix, 9, 0), 40) << "the repair is in memory only";

    // Changing the active map stores that entry alone: the stored pads 5 and 9 of map 0 are still
    // both 40, not the repaired values.
    mapper.part.setParaVal(0, M::pActiveMap, 1);
    EXPECT_EQ(storedTrigger(prefix, 9, 0), 40);
    EXPECT_EQ(storedTrigger(prefix, 5, 0), 40);
    // A second instance recalls the new active map and makes the same repair again from the
    // unrepaired block.
    Mapper again(kit, prefix);
    ASSERT_TRUE(again.part.recall());
    EXPECT_EQ(again.part.getParaVal(0, M::pActiveMap), 1);
    EXPECT_EQ(again.part.getParaVal(0, M::padTrigger(9, 0)), 82) << "repaired again";
}

// Two instances each change the options and maps: both changes are kept.
TEST(MachineWide, TwoInstancesKeepEachOthersOptionsAndMaps) {
    const std::string prefix = testPrefix();
    Kit kit;
    {
        // What an earlier session stored: both instances recall it.
        Options earlier(prefix);
        // Set through the part, the version is stored under the key. storeMaps({}) then stores a
        // mapper block of defaults with active map -1, so each instance below has something to
        // recall.
        earlier.part.setParaVal(0, SysGloVandrel_c::pVersion, 200);
        storeMaps(prefix, {});
    }
    Options firstOptions(prefix), secondOptions(prefix);
    Mapper firstMapper(kit, prefix), secondMapper(kit, prefix);
    // All four instances recall before any change, so each holds the earlier values in memory.
    for (SysGloBase_c* part : std::initializer_list<SysGloBase_c*>{&firstOptions.part, &secondOptions.part,
                                                                   &firstMapper.part, &secondMapper.part})
        ASSERT_TRUE(part->recall());
    // Each change goes to a different entry. The final recall sees all of them, so no instance's
    // store writes back the other instance's older copies.
    firstOptions.part.setParaOn(0, SysGloVandrel_c::pMap35To84, true);
    secondOptions.part.setParaOn(0, SysGloVandrel_c::pNoteSelectsPad, true);
    firstMapper.part.setParaVal(0, M::pActiveMap, 3);
    secondMapper.part.setParaCharPtr(0, M::userMapName(1), "Brushes");
    secondMapper.part.setParaVal(0, M::padTrigger(4, 1), 70);

    Options options(prefix);
    ASSERT_TRUE(options.part.recall());
    EXPECT_TRUE(options.part.getParaOn(0, SysGloVandrel_c::pMap35To84));
    EXPECT_TRUE(options.part.getParaOn(0, SysGloVandrel_c::pNoteSelectsPad));
    Mapper mapper(kit, prefix);
    ASSERT_TRUE(mapper.part.recall());
    EXPECT_EQ(mapper.part.getParaVal(0, M::pActiveMap), 3);
    char name[32];
    mapper.part.getParaCharPtr(0, M::userMapName(1), name, sizeof name);
    EXPECT_STREQ(name, "Brushes");
    // Read from the raw block, so the check sees the stored 70 itself, whatever a recall's repair
    // of map 1 would make of it.
    EXPECT_EQ(storedTrigger(prefix, 4, 1), 70);
}

// ---------------------------------------------------------------------------
// Placing a kit by the active map

TEST(PadMapper, GetPadIdxTakesTheMapThenClaimsThenAFreePositionThenGivesUp) {
    Kit kit;
    Mapper m(kit, testPrefix());
    m.set->setParaVal(0, M::pActiveMap, 0);  // map 0: pad p on 35 + p
    // The kit plays 35, 36 and 37 but not 38: position 3 counts as free.
    kit.setTrigger(3, 90);
    for (int pad = 4; pad < Pads; ++pad)
        kit.setTrigger(pad, 35 + pad);
    // start empties the claims. It runs after the kit and the map are set, and before the first
    // getPadIdx.
    m.part.start();

    EXPECT_EQ(m.part.getPadIdx(20, 40), 5) << "1: the position whose map trigger it is";
    EXPECT_EQ(m.part.getPadIdx(21, 40), 5) << "1 again: the map wins before any claim";
    // Position 3 is the one free position: its map trigger 38 is played by no pad, while every
    // other position's map trigger is played by some pad.
    EXPECT_EQ(m.part.getPadIdx(22, 100), 3) << "3: no map position, nothing claimed: the first free position";
    EXPECT_EQ(m.part.getPadIdx(23, 100), 3) << "2: the position that claimed it";
    EXPECT_EQ(m.part.getNewTrigger(3, 38), 100) << "a claimed position gives its claim";
    EXPECT_EQ(m.part.getNewTrigger(4, 77), 39) << "else its map trigger";
    EXPECT_EQ(m.part.getPadIdx(24, 101), M::None) << "4: every other position's trigger is in the kit";
    for (int p = 0; p < Pads; ++p) {
        // Position 3 holds the claim for 100. Every other position must still give its map
        // trigger, which shows the failed search for 101 left nothing behind.
        if (p != 3 && p != 5) {
            EXPECT_EQ(m.part.getNewTrigger(p, 0), 35 + p) << "a failed search claims nothing";
        }
    }

    m.part.start();
    EXPECT_EQ(m.part.getNewTrigger(3, 38), 38) << "start empties the claims";
    // With NoMap active, getPadIdx returns its first argument and getNewTrigger the trigger it is
    // given.
    m.set->setParaVal(0, M::pActiveMap, M::NoMap);
    EXPECT_EQ(m.part.getPadIdx(11, 100), 11) << "no map: the pad itself";
    EXPECT_EQ(m.part.getNewTrigger(11, 61), 61);
}

TEST(PadMapper, IsTriggerInKitReadsThePadsTriggers) {
    Kit kit;
    Mapper m(kit, testPrefix());
    // Pad 47 moves from 82 to 20, so 20 is now in the kit and 82 no longer is. Row 48 lies past
    // the pads and is not read.
    kit.setTrigger(47, 20);
    kit.setTrigger(48, 90);  // not a pad
    EXPECT_TRUE(m.part.isTriggerInKit(35));
    EXPECT_TRUE(m.part.isTriggerInKit(20));
    EXPECT_FALSE(m.part.isTriggerInKit(82));
    EXPECT_FALSE(m.part.isTriggerInKit(90));
}

TEST(PadMapper, FindUnusedTriggerGivesTheHighestFreeNote) {
    Kit kit;
    Mapper m(kit, testPrefix());
    // Value-initialised, so every note starts unused.
    M::NoteTable_t used{};
    // The search runs from 82 down to 35 and returns the first unused note. That gives 82 on an
    // empty table and 80 once 82 and 81 are taken, while 90 lies outside the range and changes
    // nothing.
    EXPECT_EQ(m.part.findUnusedTrigger(used), 82);
    used[82] = used[81] = used[90] = true;
    EXPECT_EQ(m.part.findUnusedTrigger(used), 80);
    for (int n = 35; n <= 82; ++n)
        used[static_cast<size_t>(n)] = n != 35;
    EXPECT_EQ(m.part.findUnusedTrigger(used), 35);
    used[35] = true;
    EXPECT_EQ(m.part.findUnusedTrigger(used), 82) << "all used";
}

TEST(PadMapper, TwoPassesAndTheExchangesPutEverySoundWhereTheMapWantsIt) {
    Kit kit;
    Mapper m(kit, testPrefix());
    // Map 1 swaps the notes of positions 0 and 3.
    m.set->setParaVal(0, M::pActiveMap, 1);
    m.set->setParaVal(0, M::padTrigger(0, 1), 38);
    m.set->setParaVal(0, M::padTrigger(3, 1), 35);
    // The kit: pad 0 on 35, pads 1 and 2 both on 36, pad 3 on a note no
    // map position has; the rest on 35 + pad.
    std::vector<int> trigger(Pads);
    // trigger[] is the kit as the two passes are told it; the Kit's own triggers stay as
    // constructed.
    std::iota(trigger.begin(), trigger.end(), 35);
    trigger[2] = 36;
    trigger[3] = 90;
    ASSERT_TRUE(m.part.shouldMap());

    // The first pass puts each pad whose note is some position's map trigger on that position,
    // unless an earlier pad has it. Pad 0's 35 takes position 3 and pad 1's 36 takes position 1.
    // Pad 2's 36 finds position 1 taken, and pad 3's 90 matches nothing.
    m.part.start();
    for (int pad = 0; pad < Pads; ++pad)
        m.part.KitIs1(pad, trigger[static_cast<size_t>(pad)]);
    EXPECT_EQ(m.part.getSourcePadIdx(3), 0) << "pad 0's note 35 is position 3's";
    EXPECT_EQ(m.part.getSourcePadIdx(1), 1);
    EXPECT_EQ(m.part.getSourcePadIdx(0), M::None) << "no pad plays 38";
    EXPECT_EQ(m.part.getSourcePadIdx(2), M::None) << "pad 2 lost 36 to pad 1, its own position is not meant for it";
    // The second pass puts the pads still unplaced, in pad order, on the positions still empty, in
    // position order. Pad 2 goes on position 0 and pad 3 on position 2, giving the sources 2, 1,
    // 3, 0.
    for (int pad = 0; pad < Pads; ++pad)
        m.part.KitIs2(pad, trigger[static_cast<size_t>(pad)]);
    const std::vector<int> sources = {2, 1, 3, 0};
    for (int p = 0; p < Pads; ++p)
        EXPECT_EQ(m.part.getSourcePadIdx(p), p < 4 ? sources[static_cast<size_t>(p)] : p) << p;

    // The engine's loop: exchange the sounds, then tell the mapper.
    std::vector<int> sound(Pads);
    std::iota(sound.begin(), sound.end(), 0);
    // sound[p] is the sound pad p holds. exchange(0, 2) swaps pads 0 and 2 wherever the record
    // names them, so position 0 names 0 and position 3 names 2. Position 2 still names 3, so
    // sounds 2 and 3 swap next. After exchange(2, 3) every position names itself, and sound reads
    // 2, 1, 3, 0.
    for (int p = 0; p < Pads; ++p) {
        const int s = m.part.getSourcePadIdx(p);
        if (s != p && s != M::None) {
            std::swap(sound[static_cast<size_t>(p)], sound[static_cast<size_t>(s)]);
            m.part.exchange(p, s);
        }
    }
    for (int p = 0; p < Pads; ++p) {
        EXPECT_EQ(m.part.getSourcePadIdx(p), p) << "the record follows the swaps";
        EXPECT_EQ(sound[static_cast<size_t>(p)], p < 4 ? sources[static_cast<size_t>(p)] : p) << p;
    }
    // Positions outside 0..Pads-1 have no source.
    EXPECT_EQ(m.part.getSourcePadIdx(Pads), M::None);
    EXPECT_EQ(m.part.getSourcePadIdx(-1), M::None);
}

TEST(PadMapper, ExchangeNeedsBothPads) {
    Kit kit;
    Mapper m(kit, testPrefix());
    m.set->setParaVal(0, M::pActiveMap, 0);
    m.part.start();
    // Only the first pass runs, so just pads 4 and 6 are placed, each on its own position.
    m.part.KitIs1(4, 39);
    m.part.KitIs1(6, 41);
    m.part.exchange(4, 9);          // pad 9 has no position
    m.part.exchange(4, M::None);    // an empty position is no pad
    EXPECT_EQ(m.part.getSourcePadIdx(4), 4);
    EXPECT_EQ(m.part.getSourcePadIdx(0), M::None);
    // Both pads are placed, so their entries swap.
    m.part.exchange(4, 6);
    EXPECT_EQ(m.part.getSourcePadIdx(4), 6);
    EXPECT_EQ(m.part.getSourcePadIdx(6), 4);
}

TEST(PadMapper, WithoutAMapEveryPadKeepsItsOwnPosition) {
    Kit kit;
    Mapper m(kit, testPrefix());
    // With no active map both passes keep each pad on its own position, even with every pad on
    // note 36.
    m.part.start();
    for (int pad = 0; pad < Pads; ++pad)
        m.part.KitIs1(pad, 36);  // all on one note
    for (int pad = 0; pad < Pads; ++pad)
        m.part.KitIs2(pad, 36);
    for (int p = 0; p < Pads; ++p)
        EXPECT_EQ(m.part.getSourcePadIdx(p), p);
}

TEST(PadMapper, WithNoActiveMapNoPadsTriggerIsReadOrWrittenForAnother) {
    // Pad p's entry in map m is 8 + 4 p + m: "map -1" would be pad p - 1's
    // entry of map 3. Give those entries notes that would show.
    Kit kit;
    Mapper m(kit, testPrefix());
    // Each map-3 entry is a note ten pads along from the pad's own, distinct within the map, so
    // any stray read would hand a pad another pad's note.
    for (int pad = 0; pad < Pads; ++pad)
        m.set->setParaVal(0, M::padTrigger(pad, 3), 35 + (pad + 10) % Pads);
    const Words before = writeRow(*m.set, 0);
    ASSERT_EQ(m.part.getParaVal(0, M::pActiveMap), M::NoMap);

    m.part.start();
    for (int pad = 0; pad < Pads; ++pad) {
        const int otherPadsEntry = 35 + (pad + 10) % Pads;  // pad's own map-3 entry, read as "pad + 1, map -1"
        EXPECT_EQ(m.part.getMapTrigger(pad), M::None);
        EXPECT_EQ(m.part.getPadIdx(pad, otherPadsEntry), pad);
        EXPECT_EQ(m.part.getNewTrigger(pad, 50), 50);
        m.part.KitIs1(pad, otherPadsEntry);
    }
    for (int pad = 0; pad < Pads; ++pad)
        m.part.KitIs2(pad, 35 + (pad + 10) % Pads);
    for (int p = 0; p < Pads; ++p)
        EXPECT_EQ(m.part.getSourcePadIdx(p), p);
    EXPECT_EQ(writeRow(*m.set, 0), before) << "nothing written into the maps";
}

// ---------------------------------------------------------------------------
// General MIDI substitution

TEST(GMMap, UsePrefersAnAvailableNoteTheGrooveDoesNotUse) {
    // One GMMap_c serves all cases. newRun before each resets what is available and required, so
    // no case sees another's notes.
    GMMap_c map;
    struct Case {
        const char* what;
        int note;
        std::vector<int> available;
        std::vector<int> required;
        int expected;
    } cases[] = {
        {"44 with 42 required: 46", 44, {42, 46}, {42}, 46},
        {"44 with 42 free: 42", 44, {42, 46}, {}, 42},
        {"44 with both required: the first available", 44, {42, 46}, {42, 46}, 42},
        {"available itself: no substitute", 44, {44, 42}, {}, 44},
        {"38 with nothing available", 38, {}, {}, 38},
        {"38 with only an unlisted note available", 38, {39}, {}, 38},
        {"90 is no table note", 90, {}, {}, 90},
        {"34 is no table note", 34, {36}, {}, 34},
        {"60 to 81 have no alternatives", 70, {60, 71, 35}, {}, 70},
        {"below 0 counts as 0", -5, {}, {}, 0},
        {"above 127 counts as 127", 300, {}, {}, 127},
        {"37 reaches its last alternative", 37, {40}, {}, 40},
        {"51's repeated 59 changes nothing", 51, {59, 52}, {59}, 52},
    };
    for (const Case& c : cases) {
        map.newRun();
        for (int n : c.available)
            map.setAvailable(n);
        for (int n : c.required)
            map.setRequired(n);
        // The note is first clamped to 0..127. use returns the note itself when it is available.
        // Otherwise it takes the first alternative in the note's row that is available and not
        // required, then the first available alternative, and failing both the note itself. For 44
        // with 42 and 46 available and 42 required, 42 is passed over and 46 is chosen.
        EXPECT_EQ(map.use(c.note), c.expected) << c.what;
    }
    map.newRun();
    map.setAvailable(200);  // clamped to 127
    map.setRequired(-3);    // clamped to 0
    // 127 has no table row, so use returns it unchanged.
    EXPECT_EQ(map.use(127), 127);
}

TEST(GMMap, EveryRowOffersItsAlternativesInOrder) {
    // The General MIDI drum notes 35 to 59 and their substitutes by
    // preference; a repeated entry is left out, as it never decides.
    const std::vector<std::vector<int>> rows = {
        {36},                          // 35
        {35},                          // 36
        {76, 60, 64, 77, 56, 42, 40},  // 37
        {40},                          // 38
        {40, 38},                      // 39
        {38},                          // 40
        {43, 45, 47, 48, 50},          // 41
        {44, 46, 51, 59, 53},          // 42
        {41, 45, 47, 48, 50},          // 43
        {42, 46, 51, 59, 53},          // 44
        {43, 41, 47, 48, 50},          // 45
        {44, 51, 59, 53, 42},          // 46
        {48, 45, 43, 50, 41},          // 47
        {47, 50, 45, 43, 41},          // 48
        {57, 55, 52, 51, 59},          // 49
        {48, 47, 45, 43, 41},          // 50
        {59, 53, 55, 46, 49, 52},      // 51
        {49, 57, 55, 51, 59, 53},      // 52
        {51, 59, 49, 57, 55, 52},      // 53
        {56, 58},                      // 54
        {49, 57, 52, 51, 59, 53},      // 55
        {54, 58},                      // 56
        {49, 55, 52, 51, 59, 53},      // 57
        {54, 56},                      // 58
        {51, 53, 55, 52, 49, 57},      // 59
    };
    GMMap_c map;
    for (size_t r = 0; r < rows.size(); ++r) {
        const int note = 35 + static_cast<int>(r);
        const std::vector<int>& alt = rows[r];
        // With alternatives k onwards available, alternative k is chosen.
        for (size_t k = 0; k < alt.size(); ++k) {
            map.newRun();
            // Alternatives before k are left unavailable, so choosing alternative k shows it ranks
            // above every later one.
            for (size_t j = k; j < alt.size(); ++j)
                map.setAvailable(alt[j]);
            EXPECT_EQ(map.use(note), alt[k]) << "note " << note << " step " << k;
        }
        // Nothing else of the kit stands in.
        map.newRun();
        // Every note outside the row is made available and the note itself is not. No unlisted
        // note stands in, so use gives the note back.
        for (int n = 0; n < 128; ++n)
            if (n != note && std::find(alt.begin(), alt.end(), n) == alt.end())
                map.setAvailable(n);
        EXPECT_EQ(map.use(note), note) << "note " << note;
    }
    // Notes 60 to 81 have no alternatives: even with every other note available, use returns the
    // note.
    for (int note = 60; note <= 81; ++note) {
        map.newRun();
        for (int n = 0; n < 128; ++n)
            if (n != note)
                map.setAvailable(n);
        EXPECT_EQ(map.use(note), note);
    }
}
