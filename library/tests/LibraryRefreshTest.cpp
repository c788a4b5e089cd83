// The searches of an open instance on library folders that change beside
// it, as another plug-in file or process changes them: files added, saved
// over and removed are found, updated and dropped at the next search; the
// records of unchanged files are kept as they were; a folder that did not
// change is not listed again.
#include "library/ScanListing.h"
#include "library/tests/ScanTestSupport.h"

#include <chrono>
#include <thread>

using namespace scantest;

namespace {

// Each file of the tests is written by the maker, an engine with no editor
// (nothing posted to the journal of saves), as another process would.
class LibraryRefreshTest : public ScanFixture {
protected:
    std::string folderOf(ContentScan_c::Kind_t kind) const {
        return kind == ContentScan_c::Pads ? pads() : kind == ContentScan_c::Loops ? loops() : kits();
    }
    std::string make(ContentScan_c::Kind_t kind, const std::string& name, const std::string& text) {
        switch (kind) {
        case ContentScan_c::Pads: return maker.pad(name, described(text));
        case ContentScan_c::Loops: return maker.loop(name, described(text));
        default: return maker.kit(name, {}, text);
        }
    }
    // The kind's search of the instance's first slot, as the editor runs it.
    static void search(ScanRig& rig, ContentScan_c::Kind_t kind) {
        switch (kind) {
        case ContentScan_c::Pads: rig.editor->performPadSearch(0, true); break;
        case ContentScan_c::Loops: rig.editor->performLoopSearch(0, true); break;
        default: rig.editor->performKitSearch(); break;
        }
    }
    // The instance's records of the kind, each as "name: description" (a
    // kit's style), in name order, with the record objects.
    template <class Library>
    static std::map<std::string, const void*> recordsOf(const Library& library,
                                                        std::vector<std::string>* described) {
        std::map<std::string, const void*> records;
        for (const auto& item : library.getInput()) {
            records[std::string(item->name.c_str())] = item.get();
            if (described)
                described->push_back(std::string(item->name.c_str()) + ": " + textOf(*item));
        }
        if (described)
            std::sort(described->begin(), described->end());
        return records;
    }
    static std::map<std::string, const void*> records(ScanRig& rig, ContentScan_c::Kind_t kind,
                                                      std::vector<std::string>* described = nullptr) {
        switch (kind) {
        case ContentScan_c::Pads: return recordsOf(rig.editor->padEngine, described);
        case ContentScan_c::Loops: return recordsOf(rig.editor->loopEngine, described);
        default: return recordsOf(rig.editor->kitEngine, described);
        }
    }
    static std::string textOf(const LibrarianPadItem_c& item) { return item.description.c_str(); }
    static std::string textOf(const LibrarianLoopItem_c& item) { return item.description.c_str(); }
    static std::string textOf(const LibrarianKitItem_c& item) { return item.style.c_str(); }

    // Past the time steps within which a refresh cannot tell a file's
    // change from its listing: what was written before is older than any
    // listing after.
    static void waitPastTheListingMargin() {
        std::this_thread::sleep_for(std::chrono::nanoseconds(ContentScan_c::RacyMarginNs) + std::chrono::milliseconds(300));
    }

    Maker maker;
};

constexpr ContentScan_c::Kind_t Kinds[] = {ContentScan_c::Pads, ContentScan_c::Loops, ContentScan_c::Kits};

// Beside an open instance (and one opened later, which reads the caches),
// another writer adds a file, saves over one, removes one and replaces one
// by a name in other letter case: the next search of each instance lists
// the folder as it stands, with the new values, and keeps the very records
// of the files nobody touched. Searches with nothing changed since keep
// every record.
TEST_F(LibraryRefreshTest, TheNextSearchFindsAddedChangedAndRemovedFilesAndKeepsTheOthers) {
    for (ContentScan_c::Kind_t kind : Kinds) {
        make(kind, "kept", "as it was");
        make(kind, "changed", "before");
        make(kind, "removed", "soon gone");
        make(kind, "renamed", "lower case");
    }
    waitPastTheListingMargin();
    ScanRig first;
    ScanRig later;
    std::map<ContentScan_c::Kind_t, const void*> firstKept, laterKept;
    for (ContentScan_c::Kind_t kind : Kinds) {
        SCOPED_TRACE(ContentScan_c::KindWord[kind]);
        std::vector<std::string> listed;
        firstKept[kind] = records(first, kind, &listed).at("kept");
        EXPECT_EQ(listed, (std::vector<std::string>{"changed: before", "kept: as it was", "removed: soon gone",
                                                    "renamed: lower case"}));
        laterKept[kind] = records(later, kind).at("kept");

        const std::string folder = folderOf(kind);
        make(kind, "added", "new");
        make(kind, "changed", "after");
        ASSERT_TRUE(fs::remove(folder + "/removed." + ContentScan_c::Extension[kind]));
        ASSERT_TRUE(fs::remove(folder + "/renamed." + ContentScan_c::Extension[kind]));
        make(kind, std::string("RENAMED.") + ContentScan_c::Extension[kind], "upper case");
    }
    for (ContentScan_c::Kind_t kind : Kinds) {
        SCOPED_TRACE(ContentScan_c::KindWord[kind]);
        for (ScanRig* rig : {&first, &later}) {
            search(*rig, kind);
            std::vector<std::string> listed;
            const auto now = records(*rig, kind, &listed);
            EXPECT_EQ(listed, (std::vector<std::string>{"RENAMED: upper case", "added: new", "changed: after",
                                                        "kept: as it was"}));
            EXPECT_EQ(now.at("kept"), rig == &first ? firstKept[kind] : laterKept[kind]);
        }
    }
    // Once the changes are past the margin, a search settles what the
    // listing could not tell and the next keeps every record.
    waitPastTheListingMargin();
    for (ContentScan_c::Kind_t kind : Kinds) {
        SCOPED_TRACE(ContentScan_c::KindWord[kind]);
        search(first, kind);
        const auto settled = records(first, kind);
        search(first, kind);
        EXPECT_EQ(records(first, kind), settled);
    }
    // The searches tell nothing.
    EXPECT_TRUE(messages().empty());
}

// A folder whose stamp did not change is not listed again: a file written
// over in place (not renamed into the folder, which changes the folder's
// times) keeps its record until the folder changes.
TEST_F(LibraryRefreshTest, AFolderThatDidNotChangeIsNotListedAgain) {
    const std::string file = maker.kit("inplace", {}, "first");
    const std::string other = maker.kit("donor", {}, "second");
    std::string bytes;
    {
        std::ifstream in(other, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_TRUE(fs::remove(other));
    waitPastTheListingMargin();
    ScanRig rig;
    // The scan wrote its cache into the folder: the first search lists it
    // again, and one past the margin finds it settled.
    search(rig, ContentScan_c::Kits);
    waitPastTheListingMargin();
    search(rig, ContentScan_c::Kits);
    std::vector<std::string> listed;
    records(rig, ContentScan_c::Kits, &listed);
    EXPECT_EQ(listed, std::vector<std::string>{"inplace: first"});
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    search(rig, ContentScan_c::Kits);
    listed.clear();
    records(rig, ContentScan_c::Kits, &listed);
    EXPECT_EQ(listed, std::vector<std::string>{"inplace: first"});

    // Any file renamed into the folder changes it: the changed file is read.
    make(ContentScan_c::Kits, "nudge", "third");
    search(rig, ContentScan_c::Kits);
    listed.clear();
    records(rig, ContentScan_c::Kits, &listed);
    EXPECT_EQ(listed, (std::vector<std::string>{"inplace: second", "nudge: third"}));
}

// Hostile entries that appear beside an open instance get no record and
// cost no crash or wait: a damaged file, a FIFO and a folder of a library
// name, a link to a good file.
TEST_F(LibraryRefreshTest, HostileEntriesAppearingBesideAnInstanceGetNoRecord) {
    maker.kit("good", {}, "fine");
    waitPastTheListingMargin();
    ScanRig rig;
    const std::string folder = kits();
    {
        std::ofstream out(folder + "/damaged.QD_V_Kit", std::ios::binary);
        out << "QDV? not a kit at all";
    }
    ASSERT_EQ(::mkfifo((folder + "/fifo.QD_V_Kit").c_str(), 0600), 0);
    fs::create_directory(folder + "/folder.QD_V_Kit");
    fs::create_symlink(folder + "/good.QD_V_Kit", folder + "/link.QD_V_Kit");
    search(rig, ContentScan_c::Kits);
    std::vector<std::string> listed;
    records(rig, ContentScan_c::Kits, &listed);
    EXPECT_EQ(listed, std::vector<std::string>{"good: fine"});
    EXPECT_TRUE(messages().empty());
}

} // namespace
