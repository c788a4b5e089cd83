// The library search engine: slots, result sharing, sorting, the journal
// between the engines of one kind, and the cache saver's list.
#include "library/tests/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Tool::Search;
using namespace librarytest;

namespace {

// Builds a criteria of the given type whose pattern has only its name set, so two calls with the
// same text give equal criteria; every other pattern field keeps the value a default
// LibrarianPadItem_c has.
template <class Criteria>
Criteria named(const char* text) {
    Criteria c;
    LibrarianPadItem_c p;
    p.name = text;
    c.setPattern(p);
    return c;
}

// The names of an engine's input with their ratings, in input order.
template <class Engine>
std::vector<std::string> contents(const Engine& engine) {
    // The rating after "@" shows which of two records with one name is left, for example "Kick@3"
    // rather than "Kick@1" after two saves.
    std::vector<std::string> out;
    for (const auto& item : engine.getInput())
        out.push_back(std::string(item->name) + "@" + std::to_string(item->rating));
    return out;
}

// Counts the record tests and sorts, to see a result taken from another slot.
struct CountingCriteria : LibrarianPadCriteria_c {
    // Inline static, so every copy of the criteria counts into one total, including the copies the
    // engine keeps in its slots; tests set it to 0 just before the searches they measure.
    inline static int checks = 0;
    // Counts each record test and then gives the base class's answer, so the matching itself is
    // unchanged.
    bool checkItem(const LibrarianPadItem_c& item) const override {
        ++checks;
        return LibrarianPadCriteria_c::checkItem(item);
    }
};
struct CountingEngine : Engine_c<LibrarianPadItem_c, CountingCriteria> {
    using Engine_c::Engine_c;
    // Counted per engine: sorting a result for one slot adds 1, and a result taken from another
    // slot adds nothing.
    int sorts = 0;
    void sortResults(int slot) override {
        ++sorts;
        Engine_c::sortResults(slot);
    }
};

TEST(SearchEngine, AnEmptyLibraryThenOneAddition) {
    // Three slots and no records: a search gives an empty result and leaves slot 0 valid.
    PadEngine<1> engine(3);
    EXPECT_EQ(engine.getSlotCount(), 3u);
    EXPECT_TRUE(engine.performSearch(0).empty());
    EXPECT_TRUE(engine.getSlot(0).valid);
    // The second argument true adds the record without posting it to the journal; the addition
    // still marks slot 0 invalid, so the next search runs again.
    engine.addInputItem(pad("Kick"), true);
    EXPECT_FALSE(engine.getSlot(0).valid);
    EXPECT_EQ(names(engine.performSearch(0)), std::vector<std::string>{"Kick"});
    EXPECT_TRUE(PadEngine<1>::NewInputItems.empty()) << "a quiet addition is not posted";
}

TEST(SearchEngine, EqualCriteriaInAnotherSlotShareItsResultWithoutSearching) {
    // 51 slots, so both slot 0 and slot 7 exist.
    CountingEngine engine(51);
    for (const char* n : {"snare b", "kick", "snare a", "hat"})
        engine.addInputItem(pad(n), true);
    const auto criteria = named<CountingCriteria>("snare");
    engine.setSearchCriteria(0, criteria);
    engine.setSearchCriteria(7, criteria);
    // Reset after the criteria are set, so only the searches below are counted.
    CountingCriteria::checks = 0;
    const auto first = engine.performSearch(0);
    // Sorted, not in input order: "snare a" comes first although "snare b" was added first.
    EXPECT_EQ(names(first), (std::vector<std::string>{"snare a", "snare b"}));
    // 4 is one test for each of the four records, and the result was sorted once.
    EXPECT_EQ(CountingCriteria::checks, 4);
    EXPECT_EQ(engine.sorts, 1);

    // Slot 7 has criteria equal to slot 0's valid result, so it takes that result: no record is
    // tested and nothing is sorted.
    const auto& second = engine.performSearch(7);
    EXPECT_EQ(second, first) << "the same records in the same order";
    EXPECT_EQ(CountingCriteria::checks, 4);
    EXPECT_EQ(engine.sorts, 1);

    // Equal criteria set again keep the slot's result; other criteria do not.
    engine.setSearchCriteria(7, named<CountingCriteria>("snare"));
    EXPECT_TRUE(engine.getSlot(7).valid);
    engine.performSearch(7);
    EXPECT_EQ(CountingCriteria::checks, 4);
    engine.setSearchCriteria(7, named<CountingCriteria>("kick"));
    EXPECT_FALSE(engine.getSlot(7).valid);
    EXPECT_EQ(names(engine.performSearch(7)), std::vector<std::string>{"kick"});
    // 8 is 4 + 4: the new "kick" criteria tested all four records once more.
    EXPECT_EQ(CountingCriteria::checks, 8);

    // An empty pattern lists every record without testing one.
    engine.setSearchCriteria(9, CountingCriteria());
    EXPECT_EQ(engine.performSearch(9).size(), 4u);
    EXPECT_EQ(CountingCriteria::checks, 8);
}

// Names are lower-cased and then compared byte by byte as unsigned values; a shorter name that is
// a prefix comes first ("a" before "ab"), and "b1" sorts before "b_" because '1' (0x31) is below
// '_' (0x5F).
TEST(SearchEngine, ResultsSortByLowerCasedNameBytes) {
    struct Case { std::vector<std::string> in; std::vector<std::string> out; };
    const Case cases[] = {
        {{"ab", "a"}, {"a", "ab"}},
        {{"zebra", "Zap"}, {"Zap", "zebra"}},
        {{"\xC3\xA9t\xC3\xA9", "zoo", "Abc"}, {"Abc", "zoo", "\xC3\xA9t\xC3\xA9"}},  // bytes unsigned
        {{"b_", "B1", "b"}, {"b", "B1", "b_"}},
    };
    for (const Case& c : cases) {
        // A new engine for each case, so records from one case never reach the next.
        PadEngine<2> engine(1);
        for (const std::string& n : c.in)
            engine.addInputItem(pad(n), true);
        EXPECT_EQ(names(engine.performSearch(0)), c.out);
    }
    PadEngine<2> engine(1);
    for (const char* n : {"Kick 2", "KICK", "kick"})
        engine.addInputItem(pad(n), true);
    const auto sorted = names(engine.performSearch(0));
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[2], "Kick 2");
    // "kick" and "KICK" lower-case to the same bytes, so either order passes; "kick 2" is longer
    // and sorts last.
    EXPECT_TRUE((sorted[0] == "kick" && sorted[1] == "KICK") || (sorted[0] == "KICK" && sorted[1] == "kick"));
}

TEST(SearchEngine, ARemovalTakesTheFirstRecordOfItsNameOnly) {
    PadEngine<3> engine(1);
    engine.addInputItem(pad("Snare", 1), true);
    engine.addInputItem(pad("kick", 2), true);
    engine.addInputItem(pad("SNARE", 3), true);
    // The engine searches once before the removals are posted, and the search below is the one
    // that applies them.
    engine.performSearch(0);
    // Names are matched without regard to case, and only the first match in input order goes:
    // "Snare"@1 is removed and "SNARE"@3 stays. A name that matches no record changes nothing.
    PadEngine<3>::postRemoval("snare");
    PadEngine<3>::postRemoval("nothing of that name");
    EXPECT_EQ(names(engine.performSearch(0)), (std::vector<std::string>{"kick", "SNARE"}));
    EXPECT_EQ(contents(engine), (std::vector<std::string>{"kick@2", "SNARE@3"}));
}

TEST(SearchEngine, APostWhileAnotherEnginesPostIsPending) {
    PadEngine<4> a(1), b(1);
    // false posts the addition to the journal, so the other engine of the same kind gets it at its
    // next search.
    b.addInputItem(pad("from b"), false);
    a.addInputItem(pad("from a"), false);  // b's is still pending for a
    a.performSearch(0);
    b.performSearch(0);
    // Each engine lists its own record first and the one from the journal after it; 5 is the
    // rating pad() gives when none is passed.
    EXPECT_EQ(contents(a), (std::vector<std::string>{"from a@5", "from b@5"}));
    EXPECT_EQ(contents(b), (std::vector<std::string>{"from b@5", "from a@5"}));
    // The journal entries this engine has already applied are not applied again.
    a.performSearch(0);
    EXPECT_EQ(a.getInput().size(), 2u) << "nothing is applied twice";
}

TEST(SearchEngine, ASaveOverAFileIsSeenOnceByEveryEngine) {
    // Each engine adds the same two records from its cache, and the save then reaches every
    // engine, including a, which made the save.
    PadEngine<5> a(51), b(51), c(1);
    for (auto* e : {&a, &b, &c}) {
        e->addInputItem(pad("Hat", 1), true);
        e->addInputItem(pad("Kick", 1), true);
    }
    saveOver(a, "kick", 9);
    for (auto* e : {&a, &b, &c}) {
        // "Hat" sorts before "kick" because 'h' is below 'k'; the saved record keeps the
        // lower-case name it was saved under.
        EXPECT_EQ(names(e->performSearch(0)), (std::vector<std::string>{"Hat", "kick"}));
        EXPECT_EQ(contents(*e), (std::vector<std::string>{"Hat@1", "kick@9"}));
    }
}

TEST(SearchEngine, SavesOverOneNameLeaveOneRecordInEveryEngineLateOrIdle) {
    // b does not search between the saves; d is made after them with the
    // old record from its cache. Each applies the journal in posting order,
    // so the removal of each save takes the record before it.
    PadEngine<6> a(1), b(1);
    for (auto* e : {&a, &b})
        e->addInputItem(pad("Kick", 1), true);
    // Each save posts the removal of the old record followed by the new one, so two saves leave
    // four entries in the journal.
    saveOver(a, "Kick", 2);
    saveOver(a, "Kick", 3);
    // d begins with Kick@1 from its cache: the first removal takes it, Kick@2 is added and then
    // removed, and Kick@3 is what is left.
    PadEngine<6> d(1);
    d.addInputItem(pad("Kick", 1), true);
    for (auto* e : {&a, &b, &d}) {
        e->performSearch(0);
        EXPECT_EQ(contents(*e), std::vector<std::string>{"Kick@3"});
    }
}

TEST(SearchEngine, ALateEngineAppliesTheWholeJournal) {
    PadEngine<7> a(1);
    a.addInputItem(pad("Old", 1), true);
    a.addInputItem(pad("Posted"), false);
    // The journal now holds, in order: "Posted", the removal of "Old", and Old@2.
    saveOver(a, "Old", 2);
    PadEngine<7> late(1);
    late.addInputItem(pad("Old", 1), true);  // from the cache
    EXPECT_EQ(names(late.performSearch(0)), (std::vector<std::string>{"Old", "Posted"}));
    // Applying the journal in order: Posted@5 is appended, Old@1 is removed, and Old@2 is
    // appended, which gives this input order; the search result is sorted by name.
    EXPECT_EQ(contents(late), (std::vector<std::string>{"Posted@5", "Old@2"}));
}

TEST(SearchEngine, TheSaverHoldsTheListOfTheLastEngineDestroyed) {
    using E = PadEngine<8>;
    auto a = std::make_unique<E>(1), b = std::make_unique<E>(1), c = std::make_unique<E>(1);
    a->addInputItem(pad("shared"), false);
    b->addInputItem(pad("only b"), true);
    c->addInputItem(pad("only c"), true);
    // The saver holds the list of the engine destroyed most recently; a's list holds only its own
    // posted record.
    a.reset();
    EXPECT_EQ(names(E::CacheSaver.items), std::vector<std::string>{"shared"});
    c.reset();
    EXPECT_EQ(names(E::CacheSaver.items), (std::vector<std::string>{"only c", "shared"}))
        << "the journal is taken in before the hand-over";
    b.reset();
    // b, the last engine destroyed, leaves its own record followed by the "shared" record it took
    // from the journal.
    EXPECT_EQ(names(E::CacheSaver.items), (std::vector<std::string>{"only b", "shared"}));
    EXPECT_TRUE(E::CacheSaver.cachePath.empty()) << "nothing read a cache: nothing is written at unload";
}

TEST(SearchEngine, HeldResultsStayReadableAfterAdditionsAndRemovals) {
    PadEngine<9> engine(1);
    engine.addInputItem(pad("Keep"), true);
    engine.addInputItem(pad("Gone"), true);
    // A list view keeps a copy of a result.
    const PadEngine<9>::Results held = engine.performSearch(0);
    ASSERT_EQ(held.size(), 2u);
    for (int i = 0; i < 1000; ++i)  // the input grows and moves
        engine.addInputItem(pad("filler " + std::to_string(i)), true);
    PadEngine<9>::postRemoval("gone");
    const auto& now = engine.performSearch(0);
    // 1001 is the 1000 fillers plus "Keep"; "Gone" matches the removal of "gone" and is taken out.
    EXPECT_EQ(now.size(), 1001u);
    EXPECT_TRUE(std::none_of(now.begin(), now.end(), [](const auto& i) { return i->name == "Gone"; }));
    // The removed record is still whole for its holder.
    EXPECT_EQ(names(held), (std::vector<std::string>{"Gone", "Keep"}));
    // pad() gives the record the path name + ".QD_V_Pad".
    EXPECT_EQ(held[0]->path, "Gone.QD_V_Pad");
}

TEST(SearchEngine, ASlotIndexBeyondTheSlotsDoesNothing) {
    PadEngine<10> engine(2);
    engine.addInputItem(pad("Kick"), true);
    // Index 2 is one past the two slots, and ~0u is the largest unsigned index; setting criteria
    // there and sorting there change nothing.
    engine.setSearchCriteria(2, named<PadCriteria<10>>("kick"));
    engine.setSearchCriteria(~0u, named<PadCriteria<10>>("kick"));
    EXPECT_TRUE(engine.performSearch(2).empty());
    EXPECT_TRUE(engine.performSearch(~0u).empty());
    engine.sortResults(2);
    engine.sortResults(-1);
    // getSlot past the end still gives a slot, here with no results and not valid.
    EXPECT_TRUE(engine.getSlot(2).results.empty());
    EXPECT_FALSE(engine.getSlot(2).valid);
    // Slot 1 has the default empty pattern, so it lists the one record.
    EXPECT_EQ(engine.performSearch(1).size(), 1u);
    // An engine with no slots answers every search with an empty result.
    PadEngine<10> none(0);
    EXPECT_EQ(none.getSlotCount(), 0u);
    EXPECT_TRUE(none.performSearch(0).empty());
}

TEST(SearchEngine, EmptyingResetsSlotsAndDoesNotReapplyTheJournal) {
    PadEngine<11> engine(2), other(1);
    other.addInputItem(pad("posted"), false);
    engine.setSearchCriteria(1, named<PadCriteria<11>>("post"));
    // The "posted" record reaches this engine from the journal during this search.
    EXPECT_EQ(engine.performSearch(1).size(), 1u);
    engine.emptyEngine();
    EXPECT_TRUE(engine.getInput().empty());
    EXPECT_FALSE(engine.getSlot(1).valid);
    EXPECT_TRUE(engine.getSlot(1).results.empty());
    // Emptying also gives each slot back an empty pattern, which is why slot 1 then lists every
    // record.
    EXPECT_TRUE(engine.getSlot(1).criteria.isPatternEmpty());
    engine.addInputItem(pad("scanned"), true);
    // Only "scanned": the "posted" entry applied before emptying is not applied again.
    EXPECT_EQ(names(engine.performSearch(1)), std::vector<std::string>{"scanned"});
}

TEST(SearchEngine, CompareUpdateDropsGoneFilesAndCollectsNewOnes) {
    PadEngine<12> engine(1);
    for (const char* n : {"Alpha", "Gone", "beta", "Gone too"})
        engine.addInputItem(pad(n), true);
    engine.performSearch(0);
    ScanSet_t disk, fresh;
    // A record is kept when a disk file matches its name + ".QD_V_Pad" without regard to case, so
    // "ALPHA.qd_v_pad" keeps "Alpha"; "Gone" and "Gone too" have no file and are removed.
    for (const char* f : {"ALPHA.qd_v_pad", "Beta.QD_V_Pad", "New.QD_V_Pad", "another.QD_V_Pad"})
        disk.insert(Tool::Disk::Path4Scan_c(Tool::Disk::Path_c(f)));
    fresh.insert(Tool::Disk::Path4Scan_c(Tool::Disk::Path_c("stale")));
    // The new files are only collected into fresh; they are not added to the input, which ends up
    // holding just the two kept records.
    const CompareResult_c result = engine.compareUpdate(disk, fresh);
    EXPECT_EQ(result.removed, 2u);
    EXPECT_EQ(result.added, 2u);
    EXPECT_EQ(contents(engine), (std::vector<std::string>{"Alpha@5", "beta@5"}));
    std::vector<std::string> added;
    for (const auto& f : fresh)
        added.push_back(f);
    // fresh holds only the two new files; the "stale" entry it held before the call is gone.
    EXPECT_EQ(added, (std::vector<std::string>{"another.QD_V_Pad", "New.QD_V_Pad"}));
    // Records were removed, so the slot must search again.
    EXPECT_FALSE(engine.getSlot(0).valid);
}

} // namespace
