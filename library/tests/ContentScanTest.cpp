// The content scan on library folders of our own: what the first scan of
// the process lists, compares, reads and writes; what a later instance
// reads; what the engine holds afterwards; the folder check; the listing
// limit; no library at all.
#include "library/ScanListing.h"
#include "library/tests/ScanTestSupport.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

using namespace scantest;

namespace {

// A cache line of a pad record whose description tells where it came from.
std::string cachedPad(const std::string& name, const std::string& description) {
    LibrarianPadItem_c p;
    p.name = name;
    p.path = name + ".QD_V_Pad";
    p.description = description;
    p.rating = 3;
    return std::string(p.dumpToString()) + "\n";
}

class ContentScanTest : public ScanFixture {};

// The record of a library named `name`; null when it has none.
template <class Library>
auto recordNamed(const Library& library, const std::string& name) -> decltype(library.getInput()[0].get()) {
    for (const auto& item : library.getInput())
        if (std::string(item->name) == name)
            return item.get();
    return nullptr;
}

TEST_F(ContentScanTest, EmptyFoldersWriteNoCacheAndTheScanCountsAsDone) {
    ScanRig rig;
    const ScanSummary_t& s = rig.editor->lastScan;
    EXPECT_TRUE(s.diskScan);
    for (int k = 0; k < ContentScan_c::Kinds; ++k) {
        EXPECT_EQ(s.compared[k].removed + s.compared[k].added, 0u) << k;
        EXPECT_FALSE(s.cacheWritten[k]) << k;
    }
    for (const std::string& folder : {pads(), loops(), kits()})
        EXPECT_FALSE(fs::exists(folder + "/Cache.q5cf")) << folder;
    EXPECT_TRUE(ContentScan_c::ScanAlreadyDone);
    EXPECT_TRUE(ContentScan_c::CanSavePads && ContentScan_c::CanSaveLoops && ContentScan_c::CanSaveKits);
    EXPECT_TRUE(messages().empty()) << (messages().empty() ? "" : messages()[0].heading + "|" + messages()[0].text);
    EXPECT_TRUE(rig.editor->padEngine.getInput().empty());
}

TEST_F(ContentScanTest, MissingFoldersAreCreatedAndListEmpty) {
    ScanRig rig(false);
    for (const std::string& folder : {pads(), loops(), kits()})
        fs::remove_all(folder);
    rig.engine->open();
    for (const std::string& folder : {pads(), loops(), kits(), midi()})
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
    EXPECT_EQ(rig.editor->lastScan.compared[ContentScan_c::Pads].added, 0u);
    EXPECT_TRUE(ContentScan_c::CanSavePads && ContentScan_c::CanSaveLoops && ContentScan_c::CanSaveKits);
    EXPECT_TRUE(messages().empty());
}

TEST_F(ContentScanTest, AnUncreatablePadFolderIsToldOnceAndPadSavesStayOff) {
    ScanRig rig(false);
    fs::remove_all(pads());
    // A link to nowhere: not there, and nothing can be made in its place.
    fs::create_symlink(dir.path() + "/nowhere/at/all", pads());
    Maker().loop("Groove");  // the other kinds go on
    rig.engine->open();
    const auto shown = messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].heading, "Kelvara QDV Error!");
    EXPECT_EQ(shown[0].text, "Librarian Pad Directory:\n" + pads() +
                                 "\ndoes not exist, and QDV can't create one.\nPad saving functionality will be "
                                 "disabled!\n");
    EXPECT_FALSE(ContentScan_c::CanSavePads);
    EXPECT_TRUE(ContentScan_c::CanSaveLoops && ContentScan_c::CanSaveKits);
    EXPECT_EQ(namesOf(rig.editor->loopEngine), std::vector<std::string>{"Groove"});

    // The flags belong to the process: a later instance checks nothing.
    fs::remove(pads());
    ScanRig later;
    EXPECT_FALSE(ContentScan_c::CanSavePads);
    EXPECT_EQ(messages().size(), 1u);
}

// Without a library (its folder cannot be made below the data root) the
// scan lists, reads and writes nothing and tells nothing of its own: the
// engine told why once. Saves of every kind are refused with that telling,
// and nothing lands in the folder the host runs in, no cache at its end
// either.
TEST_F(ContentScanTest, WithoutALibraryNothingIsScannedOrWrittenAndSavesAreRefused) {
    std::ofstream(main()) << "a file where the library folder belongs";
    qdvtest::TempDir here;
    char was[4096];
    ASSERT_NE(::getcwd(was, sizeof was), nullptr);
    ASSERT_EQ(::chdir(here.path().c_str()), 0);
    const std::string why = main() + "\nThe folder " + main() + " cannot be made: Not a directory.\n";
    {
        ScanRig rig;
        EXPECT_FALSE(rig.engine->hasLibrary());
        EXPECT_FALSE(rig.editor->lastScan.diskScan);
        EXPECT_FALSE(ContentScan_c::CanSavePads || ContentScan_c::CanSaveLoops || ContentScan_c::CanSaveKits);
        for (const Path* cache : {&rig.editor->padCachePath, &rig.editor->loopCachePath, &rig.editor->kitCachePath})
            EXPECT_TRUE(cache->empty()) << *cache;
        rig.editor->savePad(0, Path("pad.QD_V_Pad"));
        rig.editor->saveLoop(0, Path("loop.QD_V_Loop"));
        rig.editor->saveKit(Path("kit.QD_V_Kit"));
        ScanRig later;
        EXPECT_FALSE(later.editor->lastScan.diskScan);
    }
    const auto shown = messages();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].heading + "\n" + shown[0].text.substr(0, why.size()), Vandrel_c::NoLibraryTitle + ("\n" + why));
    const char* refusals[] = {Vandrel_c::PadNotSavedText, Vandrel_c::LoopNotSavedText, Vandrel_c::KitNotSavedText};
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(shown[k + 1].heading + "\n" + shown[k + 1].text, Vandrel_c::NoLibraryTitle + ("\n" + why) + refusals[k]);
    EXPECT_TRUE(fs::is_empty(here.path())) << fs::begin(fs::directory_iterator(here.path()))->path();
    ASSERT_EQ(::chdir(was), 0);
}

// Looks, from another thread, whether the scan locks are free while a
// message is shown.
class LockProbe : public ScriptedResponder_c {
public:
    int showMessage(const MessageBox_t& box) override {
        std::thread([this] {
            for (Lock_c* lock : {&ContentScan_c::ScanLock, &MidiScan_c::MidiScanLock}) {
                const bool free = lock->getImmediateReadPermission();
                if (free)
                    lock->releaseReadPermission();
                locksFree = locksFree && free;
            }
        }).join();
        return ScriptedResponder_c::showMessage(box);
    }
    bool locksFree = true;
};

TEST_F(ContentScanTest, TheMessageIsToldWithNoScanLockHeld) {
    ScanRig rig(false);
    fs::remove_all(pads());
    fs::create_symlink(dir.path() + "/nowhere", pads());
    LockProbe probe;
    ScopedResponder_c use(probe);
    rig.engine->open();
    ASSERT_EQ(probe.messages().size(), 1u);
    EXPECT_TRUE(probe.locksFree) << "a box waiting for the user holds up no other instance's scan";
}

TEST_F(ContentScanTest, ANewFileAndAGoneOneGiveOneRemovalOneNewRecordAndACacheOfTwo) {
    {
        Maker make;
        make.pad("Snare", described("from the file"));
        make.pad("Kick", described("a new kick"));
    }
    std::ofstream(pads() + "/Cache.q5cf", std::ios::binary)
        << cachedPad("Snare", "from the cache") << cachedPad("Gone", "from the cache");
    ScanRig rig;
    const ScanSummary_t& s = rig.editor->lastScan;
    EXPECT_EQ(s.compared[ContentScan_c::Pads].removed, 1u);
    EXPECT_EQ(s.compared[ContentScan_c::Pads].added, 1u);
    EXPECT_EQ(s.fetched[ContentScan_c::Pads], 1u);
    const auto& input = rig.editor->padEngine.getInput();
    ASSERT_EQ(namesOf(rig.editor->padEngine), (std::vector<std::string>{"Snare", "Kick"}));
    EXPECT_EQ(input[0]->description, "from the cache") << "a file still there keeps its cached record";
    EXPECT_EQ(input[1]->description, "a new kick");
    EXPECT_EQ(input[1]->path, "Kick.QD_V_Pad");
    const auto lines = linesOf(pads() + "/Cache.q5cf");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0] + "\n", cachedPad("Snare", "from the cache"));
    EXPECT_EQ(lines[1], std::string(input[1]->dumpToString()));
    EXPECT_TRUE(messages().empty());
}

TEST_F(ContentScanTest, ACacheThatCannotBeWrittenIsToldAndTheScanStillCountsAsDone) {
    Maker().pad("Kick", described("kick"));
    // A folder where the cache file should be: neither read nor replaced.
    fs::create_directory(pads() + "/Cache.q5cf");
    ScanRig first;
    EXPECT_FALSE(first.editor->lastScan.cacheWritten[ContentScan_c::Pads]);
    EXPECT_EQ(namesOf(first.editor->padEngine), std::vector<std::string>{"Kick"}) << "the record stays in memory";
    const auto shown = messages();
    ASSERT_EQ(shown.size(), 1u);
    // The file, and why.
    EXPECT_NE(shown[0].text.find("Could not save QDV library cache file!\n" + pads() + "/Cache.q5cf\nIs a directory.\n"),
              std::string::npos)
        << shown[0].text;
    EXPECT_NE(shown[0].text.find("could not be read (not a regular file)"), std::string::npos) << shown[0].text;
    EXPECT_TRUE(ContentScan_c::ScanAlreadyDone);
    EXPECT_TRUE(fs::is_directory(pads() + "/Cache.q5cf"));
    ScanRig later;
    EXPECT_TRUE(later.editor->padEngine.getInput().empty()) << "a later instance reads the cache as it is";
    EXPECT_EQ(messages().size(), 1u);
}

TEST_F(ContentScanTest, NamesThatDifferOnlyInCaseAreOneRecord) {
    {
        Maker make;
        make.pad("Snare.QD_V_Pad", described("one"));
        make.pad("SNARE.qd_v_pad", described("two"));
    }
    ScanRig rig;
    ASSERT_EQ(rig.editor->padEngine.getInput().size(), 1u);
    EXPECT_TRUE(equalNoCase(rig.editor->padEngine.getInput()[0]->name, "snare"));
    EXPECT_EQ(linesOf(pads() + "/Cache.q5cf").size(), 1u);
}

TEST_F(ContentScanTest, AChangedFileKeepsItsRecordUntilItsNameChanges) {
    Maker make;
    make.pad("Kick", described("first"));
    { ScanRig first; }
    make.pad("Kick", described("second"));
    make.pad("Tom", described("tom"));
    ContentScan_c::resetProcessStateForTests();  // the next host process
    {
        ScanRig next;
        ASSERT_EQ(namesOf(next.editor->padEngine), (std::vector<std::string>{"Kick", "Tom"}));
        EXPECT_EQ(next.editor->padEngine.getInput()[0]->description, "first");
    }
    // A rename is a removal and a new file.
    fs::rename(pads() + "/Kick.QD_V_Pad", pads() + "/Bass Kick.QD_V_Pad");
    ContentScan_c::resetProcessStateForTests();
    ScanRig renamed;
    EXPECT_EQ(renamed.editor->lastScan.compared[ContentScan_c::Pads].removed, 1u);
    EXPECT_EQ(renamed.editor->lastScan.compared[ContentScan_c::Pads].added, 1u);
    ASSERT_EQ(namesOf(renamed.editor->padEngine), (std::vector<std::string>{"Tom", "Bass Kick"}));
    EXPECT_EQ(renamed.editor->padEngine.getInput()[1]->description, "second");
}

TEST_F(ContentScanTest, ALaterInstanceListsAndLoadsNothingAndHoldsWhatTheCachesHold) {
    Maker make;
    make.pad("Kick", described("kick"));
    make.loop("Groove", described("groove"));
    make.kit("Rock Kit", {}, "Rock");
    ScanRig first;
    make.pad("Added Later");
    ScanRig later;
    EXPECT_FALSE(later.editor->lastScan.diskScan);
    EXPECT_EQ(namesOf(later.editor->padEngine), std::vector<std::string>{"Kick"});
    EXPECT_EQ(namesOf(later.editor->loopEngine), std::vector<std::string>{"Groove"});
    EXPECT_EQ(namesOf(later.editor->kitEngine), std::vector<std::string>{"Rock Kit"});
    for (const auto* cache : {&later.editor->padCachePath, &later.editor->loopCachePath, &later.editor->kitCachePath}) {
        std::string text;
        for (const std::string& line : linesOf(*cache))
            text += line + "\n";
        const std::string held = cache == &later.editor->padCachePath    ? PadEngine_c::cacheText(later.editor->padEngine.getInput())
                                 : cache == &later.editor->loopCachePath ? LoopEngine_c::cacheText(later.editor->loopEngine.getInput())
                                                                          : KitEngine_c::cacheText(later.editor->kitEngine.getInput());
        EXPECT_EQ(text, held) << *cache;
    }
    // The first engine read the pad into instrument 48, the later one
    // read nothing.
    Kel::String_c firstRead, laterRead;
    first.engine->getInsSet().getParaString(ContentScan_c::MetadataInstrument, VandrelGloIns_c::pDescription, &firstRead);
    later.engine->getInsSet().getParaString(ContentScan_c::MetadataInstrument, VandrelGloIns_c::pDescription, &laterRead);
    EXPECT_EQ(firstRead, "kick");
    EXPECT_EQ(laterRead, "");
    EXPECT_TRUE(messages().empty());
}

// Library files whose names hold what other systems keep out of theirs
// (":", "?", "*", '"', "\\") are read, listed by their names, cached, and
// listed again from the caches by a later process: only "|" and line ends,
// which a cache line cannot hold, keep a file out (ContentScanHostileTest).
TEST_F(ContentScanTest, NamesOfEveryByteButTheCacheLinesOwnAreReadListedAndCached) {
    const std::vector<std::string> names = {"Kit 12:30", "say \"hi\"", "take*2", "what?", "back\\slash"};
    {
        Maker make;
        for (const std::string& name : names) {
            make.pad(name, described("pad " + name));
            make.loop(name, described("loop " + name));
            make.kit(name, withUser1("kit " + name));
        }
    }
    const auto expectAll = [&names](ScanRig& rig, const char* when) {
        SCOPED_TRACE(when);
        for (const std::string& name : names) {
            const auto* pad = recordNamed(rig.editor->padEngine, name);
            const auto* loop = recordNamed(rig.editor->loopEngine, name);
            const auto* kit = recordNamed(rig.editor->kitEngine, name);
            ASSERT_TRUE(pad != nullptr && loop != nullptr && kit != nullptr) << name;
            EXPECT_EQ(std::string(pad->path), name + ".QD_V_Pad");
            EXPECT_EQ(std::string(pad->description), "pad " + name) << "read from its file";
            EXPECT_EQ(std::string(loop->path), name + ".QD_V_Loop");
            EXPECT_EQ(std::string(loop->description), "loop " + name);
            EXPECT_EQ(std::string(kit->path), name + ".QD_V_Kit");
            EXPECT_EQ(std::string(kit->user1), "kit " + name);
        }
        EXPECT_EQ(rig.editor->padEngine.getInput().size(), names.size());
    };
    {
        ScanRig first;
        EXPECT_TRUE(first.editor->lastScan.diskScan);
        expectAll(first, "the scan that read the files");
        EXPECT_TRUE(messages().empty()) << (messages().empty() ? "" : messages()[0].text);
    }
    for (const std::string& line : linesOf(kits() + "/Cache.q5cf"))
        EXPECT_NE(line.find(".QD_V_Kit|"), std::string::npos) << line;
    ContentScan_c::resetProcessStateForTests();  // the next host process
    ScanRig next;
    EXPECT_EQ(next.editor->lastScan.fetched[ContentScan_c::Pads], 0u) << "no file read again";
    expectAll(next, "a later process, from the caches");
}

TEST_F(ContentScanTest, TheScanLeavesLoopZeroEmptyAndTheKitAsTheLastKitRead) {
    Maker make;
    make.loop("Groove", described("groove"));
    make.kit("A Kit", withUser1("first"), "Funk");
    make.kit("B Kit", withUser1("last"), "Rock");
    ScanRig rig;
    ASSERT_EQ(namesOf(rig.editor->loopEngine), std::vector<std::string>{"Groove"});
    Kel::String_c text;
    rig.engine->getSlicer(0).getParaString(0, WaveSlicer_c::pLoopDescription, &text);
    EXPECT_EQ(text, "");
    rig.engine->getKitSet().getParaString(0, KitGlo_c::pUser1, &text);
    EXPECT_EQ(text, "last");
    const auto& kitsRead = rig.editor->kitEngine.getInput();
    ASSERT_EQ(kitsRead.size(), 2u);
    EXPECT_EQ(kitsRead[0]->style, "Funk");
    EXPECT_EQ(kitsRead[1]->style, "Rock");
    EXPECT_EQ(kitsRead[1]->path, "B Kit.QD_V_Kit");
}

TEST_F(ContentScanTest, ADamagedLoopOrKitGetsNoRecordAndItsNeighboursKeepTheirOwn) {
    Maker make;
    make.loop("A Loop", described("loop a", 2));
    make.loop("C Loop", described("loop c", 7));
    make.kit("A Kit", withUser1("kit a"), "Funk");
    make.kit("C Kit", withUser1("kit c"), "Rock");
    // The damaged files sort between the good ones, so the loop and the kit
    // still hold the first good file's values when each is tried.
    for (const auto& [good, bad] : {std::pair{loops() + "/A Loop.QD_V_Loop", loops() + "/B Loop.QD_V_Loop"},
                                    std::pair{kits() + "/A Kit.QD_V_Kit", kits() + "/B Kit.QD_V_Kit"}}) {
        std::ifstream in(good, std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(in), {});
        std::ofstream(bad, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    ScanRig rig;
    const auto& loopsRead = rig.editor->loopEngine.getInput();
    ASSERT_EQ(namesOf(rig.editor->loopEngine), (std::vector<std::string>{"A Loop", "C Loop"}));
    EXPECT_EQ(loopsRead[0]->description, "loop a");
    EXPECT_EQ(loopsRead[1]->description, "loop c");
    EXPECT_EQ(loopsRead[1]->rating, 7);
    const auto& kitsRead = rig.editor->kitEngine.getInput();
    ASSERT_EQ(namesOf(rig.editor->kitEngine), (std::vector<std::string>{"A Kit", "C Kit"}));
    EXPECT_EQ(kitsRead[1]->user1, "kit c");
    EXPECT_EQ(rig.editor->lastScan.refused[ContentScan_c::Loops], 1u);
    EXPECT_EQ(rig.editor->lastScan.refused[ContentScan_c::Kits], 1u);

    // One message for both, naming them; nothing of them in the caches, so
    // the next process tries them again.
    const auto shown = messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find("could not read 2 files"), std::string::npos) << shown[0].text;
    EXPECT_NE(shown[0].text.find("Loop: B Loop.QD_V_Loop"), std::string::npos) << shown[0].text;
    EXPECT_NE(shown[0].text.find("Kit: B Kit.QD_V_Kit"), std::string::npos) << shown[0].text;
    EXPECT_EQ(linesOf(loops() + "/Cache.q5cf").size(), 2u);
    ContentScan_c::resetProcessStateForTests();
    ScanRig next;
    EXPECT_EQ(next.editor->lastScan.refused[ContentScan_c::Loops], 1u);
    EXPECT_EQ(messages().size(), 2u);
}

// A cache line of a kit record.
std::string cachedKit(const std::string& name) {
    LibrarianKitItem_c k;
    k.name = name;
    k.path = name + ".QD_V_Kit";
    k.rating = 2;
    return std::string(k.dumpToString()) + "\n";
}

// Past its limit a listing takes the first files by name, letter case
// ignored, whatever order the folder returns them in; the others are
// counted. Of two names that differ only in case, the first in byte order.
TEST_F(ContentScanTest, AListingPastItsLimitTakesTheFirstNamesByKey) {
    const std::vector<std::string> names = {"delta", "Alpha", "echo", "CHARLIE", "bravo", "Foxtrot", "golf"};
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "made in reverse" : "made in order");
        fs::remove_all(kits());
        fs::create_directories(kits());
        std::vector<std::string> made = names;
        made.push_back("ALPHA");  // "Alpha" in other case
        if (reversed)
            std::reverse(made.begin(), made.end());
        for (const std::string& name : made)
            std::ofstream(kits() + "/" + name + ".QD_V_Kit") << "x";
        for (const int limit : {3, 7, 100}) {
            ScanSet_t set;
            const Tool::Disk::ScanListing_t listing =
                Tool::Disk::listFilesWithExt4Scan(Path(kits()), Tool::Disk::Extension_c("QD_V_Kit"), set, limit);
            std::vector<std::string> listed;
            for (const auto& entry : set)
                listed.push_back(std::string(entry.getLeaf().getExtStripped()));
            std::vector<std::string> first = {"ALPHA", "bravo", "CHARLIE", "delta", "echo", "Foxtrot", "golf"};
            first.resize(std::min<size_t>(first.size(), size_t(limit)));
            EXPECT_EQ(listed, first) << limit;
            EXPECT_EQ(listing.leftOut, names.size() - first.size()) << limit;
        }
    }
}

// A library past the limits lists the same files at every start, the
// first by name, and says per kind how many it left out; the caches keep
// the records of the files listed.
TEST_F(ContentScanTest, PastItsLimitsALibraryListsTheSameFilesAtEveryStart) {
    constexpr int PadLimit = ContentScan_c::ListingLimit[ContentScan_c::Pads];
    constexpr int KitLimit = ContentScan_c::ListingLimit[ContentScan_c::Kits];
    constexpr int PadFiles = PadLimit + 37, KitFiles = KitLimit + 60;
    // Names in mixed case, numbered so their order by key is their number.
    const auto nameOf = [](const char* word, int i) {
        char number[16];
        std::snprintf(number, sizeof number, " %05d", i);
        std::string name = std::string(word) + number;
        if (i % 3 == 0)
            for (char& c : name)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        else if (i % 3 == 1)
            name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
        return name;
    };
    std::string padSource, kitSource;
    {
        Maker make;
        padSource = make.pad("source");
        kitSource = make.kit("source");
    }
    fs::rename(padSource, dir.file("pad source"));
    fs::rename(kitSource, dir.file("kit source"));
    // Each start makes the folders afresh, in another order (scrambled by
    // a prime stride, then reversed), with caches of every file: nothing
    // is read but the listing.
    const auto makeLibrary = [&](bool reversed) {
        const auto nth = [reversed](int n, int count) {
            return reversed ? count - 1 - n : int((int64_t{n} * 7919) % count);
        };
        fs::remove_all(pads());
        fs::remove_all(kits());
        fs::create_directories(pads());
        fs::create_directories(kits());
        std::string padCache, kitCache;
        for (int n = 0; n < PadFiles; ++n) {
            const int i = nth(n, PadFiles);
            const std::string name = nameOf("Pad", i);
            ASSERT_EQ(::link(dir.file("pad source").c_str(), (pads() + "/" + name + ".QD_V_Pad").c_str()), 0);
            padCache += cachedPad(name, "cached");
        }
        for (int n = 0; n < KitFiles; ++n) {
            const int i = nth(n, KitFiles);
            const std::string name = nameOf("Kit", i);
            ASSERT_EQ(::link(dir.file("kit source").c_str(), (kits() + "/" + name + ".QD_V_Kit").c_str()), 0);
            kitCache += cachedKit(name);
        }
        std::ofstream(pads() + "/Cache.q5cf", std::ios::binary) << padCache;
        std::ofstream(kits() + "/Cache.q5cf", std::ios::binary) << kitCache;
    };
    const auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end(), [](const std::string& a, const std::string& b) {
            return Kel::String_c(a).toLower() < Kel::String_c(b).toLower();
        });
        return v;
    };
    std::vector<std::string> expectedPads, expectedKits;
    for (int i = 0; i < PadLimit; ++i)
        expectedPads.push_back(nameOf("Pad", i));
    for (int i = 0; i < KitLimit; ++i)
        expectedKits.push_back(nameOf("Kit", i));

    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "made in reverse" : "made scrambled");
        makeLibrary(reversed);
        responder.clear();
        ContentScan_c::resetProcessStateForTests();
        ScanRig rig;
        const ScanSummary_t& s = rig.editor->lastScan;
        EXPECT_EQ(s.compared[ContentScan_c::Pads].removed, 37u);
        EXPECT_EQ(s.compared[ContentScan_c::Kits].removed, 60u);
        EXPECT_EQ(s.fetched[ContentScan_c::Pads] + s.fetched[ContentScan_c::Kits], 0u);
        EXPECT_EQ(sorted(namesOf(rig.editor->padEngine)), expectedPads);
        EXPECT_EQ(sorted(namesOf(rig.editor->kitEngine)), expectedKits);
        EXPECT_EQ(linesOf(pads() + "/Cache.q5cf").size(), size_t(PadLimit));
        EXPECT_EQ(linesOf(kits() + "/Cache.q5cf").size(), size_t(KitLimit));
        ASSERT_EQ(messages().size(), 1u);
        const std::string text = messages()[0].text;
        EXPECT_EQ(text, "The library lists at most 16000 Pad files, the first by name (letter case ignored). The "
                        "Librarian Pad Directory:\n" +
                            pads() +
                            "\nholds more: 37 files are left out.\n\nThe library lists at most 640 Kit files, the "
                            "first by name (letter case ignored). The Librarian Kit Directory:\n" +
                            kits() + "\nholds more: 60 files are left out.\n");
    }
}

// Lines a cache read leaves out would be left out at every later read:
// the scan writes the cache again at once, and its message tells damaged
// or repeated lines (whose files are read again) apart from blank ones.
TEST_F(ContentScanTest, ACacheWithLinesLeftOutIsWrittenAgainAtThatScan) {
    Maker().pad("Kick");
    const std::string kept = cachedPad("Kick", "cached");
    const std::string cachePath = pads() + "/Cache.q5cf";
    struct Case {
        const char* what;
        std::string cache;
        const char* told;
    } const cases[] = {
        {"blank lines", "\n\n" + kept + " \r\n\t\n",
         "4 blank lines of the Librarian Pad cache file:\n%s\nwere left out.\n"},
        {"a repeated line", kept + cachedPad("KICK", "again"),
         "1 line of the Librarian Pad cache file:\n%s\nwas damaged or repeated and left out. Their files are read "
         "again.\n"},
        {"both", kept + "\n" + cachedPad("kick", "again"),
         "1 line of the Librarian Pad cache file:\n%s\nwas damaged or repeated and left out. Their files are read "
         "again.\n\n1 blank line of the Librarian Pad cache file:\n%s\nwas left out.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(cachePath, std::ios::binary) << c.cache;
        responder.clear();
        ContentScan_c::resetProcessStateForTests();
        ScanRig rig;
        EXPECT_EQ(namesOf(rig.editor->padEngine), std::vector<std::string>{"Kick"});
        EXPECT_EQ(rig.editor->lastScan.fetched[ContentScan_c::Pads], 0u);
        EXPECT_TRUE(rig.editor->lastScan.cacheWritten[ContentScan_c::Pads]);
        std::ifstream in(cachePath, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kept);
        std::string told = c.told;
        for (size_t at; (at = told.find("%s")) != std::string::npos;)
            told.replace(at, 2, cachePath);
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].text, told);
    }
}

TEST_F(ContentScanTest, EntriesThatAreNoFilesAreAllCountedButOnlyAsManyNamedAsTheLimit) {
    // Folders named like kits, past the kit listing's limit.
    constexpr int Limit = ContentScan_c::ListingLimit[ContentScan_c::Kits];
    constexpr int Entries = Limit + 7;
    fs::create_directories(kits());
    for (int i = 0; i < Entries; ++i)
        fs::create_directory(kits() + "/Folder " + std::to_string(i) + ".QD_V_Kit");

    // The listing keeps the names of the first `limit` of them and counts
    // them all, whatever the limit.
    for (const int limit : {3, Limit}) {
        SCOPED_TRACE(limit);
        ScanSet_t set;
        const Tool::Disk::ScanListing_t listing =
            Tool::Disk::listFilesWithExt4Scan(Path(kits()), Tool::Disk::Extension_c("QD_V_Kit"), set, limit);
        EXPECT_TRUE(listing.opened);
        EXPECT_TRUE(set.empty());
        EXPECT_EQ(listing.notRegularCount, size_t(Entries));
        EXPECT_EQ(listing.notRegular.size(), size_t(limit));
    }

    // The scan's message tells them all.
    ScanRig rig;
    ASSERT_EQ(messages().size(), 1u);
    const std::string text = messages()[0].text;
    EXPECT_NE(text.find("leaves out " + std::to_string(Entries) + " entries named like a library file"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  ... and " + std::to_string(Entries - int(ScanReport_c::NamesShown)) + " more\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(rig.editor->kitEngine.getInput().empty());
}

} // namespace
