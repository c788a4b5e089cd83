// The library content scan: listing, comparing with the caches, reading
// the metadata of new files through the engine, writing the caches.

#include "library/ContentScan.h"

#include "base/Disk.h"
#include "base/WriteFailure.h"
#include "engine/KitGlo_c.h"
#include "engine/VandrelGloIns_c.h"
#include "engine/Vandrel_c.h"
#include "library/MidiScan.h"
#include "library/ScanListing.h"
#include "samples/WaveSlicer_c.h"

#include <cerrno>
#include <memory>
#include <new>

namespace Tool::Search {

using Tool::Disk::Path_c;

Lock_c ContentScan_c::ScanLock;
bool ContentScan_c::ScanAlreadyDone = false;
FolderListing_t ContentScan_c::FirstListings[ContentScan_c::Kinds];
std::atomic<bool> ContentScan_c::CanSavePads{false};
std::atomic<bool> ContentScan_c::CanSaveLoops{false};
std::atomic<bool> ContentScan_c::CanSaveKits{false};

namespace {

std::atomic<bool>& saveFlag(ContentScan_c::Kind_t kind) {
    switch (kind) {
    case ContentScan_c::Loops: return ContentScan_c::CanSaveLoops;
    case ContentScan_c::Kits: return ContentScan_c::CanSaveKits;
    default: return ContentScan_c::CanSavePads;
    }
}

// One kind's part of a disk scan.
struct KindScan_t {
    ScanSet_t disk;
    ScanSet_t fresh;
    Tool::Disk::ScanListing_t listing;
    CacheReadReport_c cacheRead;
    bool folderUsable = false;  // the folder exists as a folder (or was made)
    bool listed = false;        // and its listing is what it holds
    FolderListing_t where;      // taken before the listing
};

// The host of a refresh's engine: it tells its version and answers
// nothing else, so the engine asks the real host for nothing.
VstIntPtr readerHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    constexpr VstIntPtr HostVersion = 2400;
    return opcode == audioMasterVersion ? HostVersion : 0;
}

// An engine of a refresh's own, opened as the scan runs the loads: no
// sample loaded, its messages kept (and dropped), no program lists, no
// factory kits installed. Its folders are the live engine's.
class MetadataReader_c {
public:
    MetadataReader_c() : engine(new (std::nothrow) Vandrel_c(&readerHost, VandrelLayoutVST)) {
        if (!engine)
            return;
        engine->loadFlags().metadataOnly = true;
        engine->open();
        engine->getSampleMemory().setFlagLoadEnabled(false);
        engine->loadFlags().libraryScan = true;
        engine->setProgramListsOff(true);
    }
    ~MetadataReader_c() {
        if (engine)
            engine->close();
    }
    MetadataReader_c(const MetadataReader_c&) = delete;
    MetadataReader_c& operator=(const MetadataReader_c&) = delete;

    // The engine, when it was made and its kind's folder is `folder`.
    Vandrel_c* readerFor(ContentScan_c::Kind_t kind, const Path_c& folder) {
        if (!engine)
            return nullptr;
        const Path_c own = kind == ContentScan_c::Pads    ? engine->getPadFolder()
                           : kind == ContentScan_c::Loops ? engine->getLoopFolder()
                                                          : engine->getKitFolder();
        return Tool::Disk::isSameFile(own, folder) ? engine.get() : nullptr;
    }

private:
    std::unique_ptr<Vandrel_c> engine;
};

// The time from which a change may not be told from the listing: a folder
// or file changed since may have changed after it was listed.
int64_t racySince(const FolderListing_t& listing) { return listing.listedAtNs - ContentScan_c::RacyMarginNs; }

// True when the listing taken at `listing` may not tell a change made
// within the file system's time steps of it.
bool racy(const FolderListing_t& listing) {
    const int64_t since = racySince(listing);
    return listing.stamp.modifiedNs >= since || listing.stamp.changedNs >= since;
}

// One kind's refresh (ContentScan_c::refresh).
template <class Item, class Engine, class Fetch>
bool refreshKind(Engine& library, ContentScan_c::Kind_t kind, FolderListing_t& listing, const Path_c& folder,
                 Fetch fetch) {
    library.updateInputData();
    const Tool::Disk::FolderStamp_t stamp = Tool::Disk::folderStamp(folder);
    // Without a folder the library stays as it is: saves have nowhere to go.
    if (!stamp.valid || (listing.known && stamp == listing.stamp && !racy(listing)))
        return false;
    const int64_t listedAt = Tool::Disk::wallClockNs();
    ScanSet_t disk;
    const Tool::Disk::ScanListing_t listed = Tool::Disk::listFilesWithExt4Scan(
        folder, Tool::Disk::Extension_c(ContentScan_c::Extension[kind]), disk, ContentScan_c::ListingLimit[kind]);
    if (!listed.opened)
        return false;
    // Files changed since the last listing (a file saved over another is
    // renamed into the folder: its status change time is the save's).
    ScanSet_t stale;
    if (listing.known) {
        const int64_t since = racySince(listing);
        for (const Tool::Disk::Path4Scan_c& file : disk)
            if (Tool::Disk::fileChangedNs(folder / file) >= since)
                stale.insert(file);
    }
    // A record of a file directly in the folder that the limit left out.
    const auto stillThere = [&](const Path_c& path) {
        return listed.leftOut != 0 && !path.empty() && path.getLeaf() == path &&
               Tool::Disk::fileChangedNs(folder / path) >= 0;
    };
    ScanSet_t fresh;
    const CompareResult_c compared = library.refreshInput(disk, stale, stillThere, fresh);
    bool added = false;
    if (!fresh.empty()) {
        MetadataReader_c reader;
        Vandrel_c* engine = reader.readerFor(kind, folder);
        // Without an engine to read them the new files wait for the next
        // refresh: the listing is not taken as done.
        if (engine == nullptr)
            return compared.removed != 0;
        Item item;
        for (const Tool::Disk::Path4Scan_c& file : fresh) {
            if (fetch(*engine, file, item)) {
                library.addInputItem(item, true);
                added = true;
            }
            engine->takeScanMessages();
        }
    }
    listing.known = true;
    listing.stamp = stamp;
    listing.listedAtNs = listedAt;
    return compared.removed != 0 || added;
}

// The first thing the engine said since it was last asked.
std::string firstTold(Vandrel_c& engine) {
    const std::vector<Vandrel_c::ToldMessage_t> told = engine.takeScanMessages();
    if (told.empty())
        return {};
    return told.front().title + ": " + told.front().text;
}

// Reads each new file of one kind and adds the records the engine gave.
template <class Item, class Engine, class Fetch>
void addNewFiles(Vandrel_c& engine, Engine& library, ContentScan_c::Kind_t kind, const ScanSet_t& fresh, Fetch fetch,
                 ScanSummary_t& summary, ScanReport_c& report) {
    Item item;
    for (const Tool::Disk::Path4Scan_c& file : fresh) {
        const bool taken = fetch(engine, file, item);
        const std::string told = firstTold(engine);
        if (taken) {
            library.addInputItem(item, true);
            ++summary.fetched[kind];
            if (!told.empty())
                report.addRemark(ContentScan_c::KindWord[kind], file, told);
        } else {
            ++summary.refused[kind];
            report.addRefusedFile(ContentScan_c::KindWord[kind], file, told);
        }
    }
}

// A record emptied and given its file: the path relative to the kind's
// folder, the name the file name without its extension.
template <class Item>
void startRecord(Item& item, const Path_c& relative) {
    item.clear();
    item.path = relative;
    item.name = relative.getLeaf().getExtStripped();
}

// A record's texts "User1" to "User4": parameters firstUser to firstUser
// + 3 of the part's set.
template <class Item>
void readUserTexts(Part_c& part, int set, int firstUser, Item& item) {
    Kel::String_c* users[] = {&item.user1, &item.user2, &item.user3, &item.user4};
    for (int k = 0; k < 4; ++k)
        part.getParaString(set, firstUser + k, users[k]);
}

} // namespace

bool ContentScan_c::canSave(Kind_t kind) { return saveFlag(kind).load(); }

void ContentScan_c::resetProcessStateForTests() {
    LockGuard_c guard(ScanLock);
    ScanAlreadyDone = false;
    for (int k = 0; k < Kinds; ++k) {
        saveFlag(static_cast<Kind_t>(k)).store(false);
        FirstListings[k] = FolderListing_t();
    }
}

bool ContentScan_c::refresh(Kind_t kind, ScanLibraries_t& libraries, FolderListing_t& listing, const Path_c& folder) {
    switch (kind) {
    case Pads:
        return refreshKind<LibrarianPadItem_c>(libraries.pads, Pads, listing, folder, fetchPadMetadata);
    case Loops:
        return refreshKind<LibrarianLoopItem_c>(libraries.loops, Loops, listing, folder, fetchLoopMetadata);
    case Kits:
        return refreshKind<LibrarianKitItem_c>(libraries.kits, Kits, listing, folder, fetchKitMetadata);
    default:
        return false;
    }
}

std::string ContentScan_c::folderMessage(const char* kindWord, const Path_c& folder) {
    return std::string("Librarian ") + kindWord + " Directory:\n" + folder.c_str() + "\ndoes not exist, and QDV can't create one.\n" +
           kindWord + " saving functionality will be disabled!\n";
}

std::string ContentScan_c::cacheWriteMessage(const Path_c& cachePath, const std::string& why) {
    return std::string(Cache::NotSavedTitle) + "\n" + WriteFailure::textOf(std::string(cachePath), why) + "\n";
}

bool ContentScan_c::leftOutAtNextStart(Kind_t kind, const Path_c& folder, const Path_c& leaf) {
    ScanSet_t listed;
    const Tool::Disk::ScanListing_t listing = Tool::Disk::listFilesWithExt4Scan(
        folder, Tool::Disk::Extension_c(Extension[kind]), listed, ListingLimit[kind]);
    return listing.opened && listing.leftOut != 0 && listed.count(Tool::Disk::Path4Scan_c(leaf)) == 0;
}

std::string ContentScan_c::leftOutSaveMessage(Kind_t kind, const Path_c& folder, const Path_c& leaf) {
    return std::string("The library lists at most ") + std::to_string(ListingLimit[kind]) + " " + KindWord[kind] +
           " files, the first by name (letter case ignored). The Librarian " + KindWord[kind] + " Directory:\n" +
           folder.c_str() + "\nholds more. The file\n" + leaf.c_str() +
           "\nis saved and kept, but it will not be listed after the next start.\n";
}

bool ContentScan_c::checkPathExistenceOrCreate(const char* kindWord, const Path_c& folder, ScanReport_c& report) {
    // Only a folder will do: a file of the folder's name would let every
    // save into the library fail.
    if (Tool::Disk::isDirectory(folder))
        return true;
    if (Tool::Disk::exists(folder) != Tool::Disk::Exists && Tool::Disk::createDirTree(folder))
        return true;
    report.addParagraph(folderMessage(kindWord, folder));
    return false;
}

void ContentScan_c::readPadRecord(Vandrel_c& engine, int instrument, LibrarianPadItem_c& item) {
    using P = VandrelGloIns_c;
    VandrelGloIns_c& set = engine.getInsSet();
    const int i = instrument;
    set.getParaString(i, P::pDescription, &item.description);
    readUserTexts(set, i, P::pUser1, item);
    item.soundLength = set.getParaFl(i, P::pSoundLength);
    item.type = set.getParaVal(i, P::pType);
    item.sampleRate = set.getParaVal(i, P::pSampleRate);
    item.bitDepth = set.getParaVal(i, P::pBitDepth);
    item.rating = set.getParaVal(i, P::pRating);
    item.generator = set.getParaVal(i, P::pGen0Type);
    item.channels = set.getParaVal(i, P::pChannels);
}

void ContentScan_c::readLoopRecord(Vandrel_c& engine, int loop, LibrarianLoopItem_c& item) {
    using S = WaveSlicer_c;
    WaveSlicer_c& slicer = engine.getSlicer(loop);
    slicer.getParaString(0, S::pLoopDescription, &item.description);
    readUserTexts(slicer, 0, S::pUser1, item);
    item.bars = slicer.getParaVal(0, S::pLength);
    item.rating = slicer.getParaVal(0, S::pRating);
    item.sampleRate = slicer.getParaVal(0, S::pSampleRate);
    item.bitDepth = slicer.getParaVal(0, S::pBitDepth);
    item.slices = slicer.getParaVal(0, S::pSlices);
    item.channels = slicer.getParaVal(0, S::pChannels);
    item.tempo = static_cast<float>(slicer.getParaVal(0, S::pTempo) / 100.0);
}

void ContentScan_c::readKitRecord(Vandrel_c& engine, LibrarianKitItem_c& item) {
    using K = KitGlo_c;
    KitGlo_c& kit = engine.getKitSet();
    kit.getParaString(0, K::pStyle, &item.style);
    readUserTexts(kit, 0, K::pUser1, item);
    item.rating = kit.getParaVal(0, K::pRating);
    item.type = kit.getParaVal(0, K::pType);
    item.multisampled = kit.getParaVal(0, K::pMultisampled);
}

bool ContentScan_c::fetchPadMetadata(Vandrel_c& engine, const Path_c& relative, LibrarianPadItem_c& item) {
    if (engine.importPatch(MetadataInstrument, engine.getPadFolder() / relative) <= 0)
        return false;
    startRecord(item, relative);
    readPadRecord(engine, MetadataInstrument, item);
    return true;
}

bool ContentScan_c::fetchLoopMetadata(Vandrel_c& engine, const Path_c& relative, LibrarianLoopItem_c& item) {
    startRecord(item, relative);
    // A refused file leaves the loop as the previous file made it: its
    // values are not this file's.
    if (!engine.importLoop(MetadataLoop, engine.getLoopFolder() / relative))
        return false;
    readLoopRecord(engine, MetadataLoop, item);
    return !(item == LibrarianLoopItem_c());
}

bool ContentScan_c::fetchKitMetadata(Vandrel_c& engine, const Path_c& relative, LibrarianKitItem_c& item) {
    // A refused file leaves the kit as it was: its values are not this
    // file's.
    if (engine.importKit(engine.getKitFolder() / relative) <= 0)
        return false;
    startRecord(item, relative);
    readKitRecord(engine, item);
    return true;
}

ScanSummary_t ContentScan_c::contentScan(Vandrel_c& engine, ScanLibraries_t& libraries, MidiEngine_c& midi,
                                         const std::function<void()>& fillHelpers) {
    ScanReport_c report;
    const ScanSummary_t summary = scan(engine, libraries, report);
    if (fillHelpers)
        fillHelpers();
    MidiScan_c::midiFilesScan(engine, midi, report);
    // Told with no lock held: a box that waits for the user holds up no
    // other instance's scan.
    report.tell();
    return summary;
}

ScanSummary_t ContentScan_c::scan(Vandrel_c& engine, ScanLibraries_t& libraries, ScanReport_c& report) {
    ScanSummary_t summary;
    libraries.pads.emptyEngine();
    libraries.loops.emptyEngine();
    libraries.kits.emptyEngine();

    LockGuard_c guard(ScanLock);
    // Without a library there is nothing to list, read or write: the
    // library's own telling says why, and nothing can be saved into it.
    if (!engine.hasLibrary()) {
        for (int k = 0; k < Kinds; ++k)
            saveFlag(static_cast<Kind_t>(k)).store(false);
        return summary;
    }
    if (ScanAlreadyDone) {
        // The first scan told what was wrong with the caches it left.
        libraries.pads.readInputFromDisk(libraries.padCachePath);
        libraries.loops.readInputFromDisk(libraries.loopCachePath);
        libraries.kits.readInputFromDisk(libraries.kitCachePath);
        for (int k = 0; k < Kinds; ++k)
            summary.listings[k] = FirstListings[k];
        return summary;
    }
    summary.diskScan = true;

    const Path_c folders[Kinds] = {engine.getPadFolder(), engine.getLoopFolder(), engine.getKitFolder()};
    const Path_c* caches[Kinds] = {&libraries.padCachePath, &libraries.loopCachePath, &libraries.kitCachePath};
    KindScan_t kinds[Kinds];
    // Listed before the folder check: a folder the check makes lists empty.
    for (int k = 0; k < Kinds; ++k) {
        kinds[k].where.stamp = Tool::Disk::folderStamp(folders[k]);
        kinds[k].where.listedAtNs = Tool::Disk::wallClockNs();
        kinds[k].listing = Tool::Disk::listFilesWithExt4Scan(folders[k], Tool::Disk::Extension_c(Extension[k]),
                                                             kinds[k].disk, ListingLimit[k]);
    }
    for (int k = 0; k < Kinds; ++k) {
        KindScan_t& kind = kinds[k];
        kind.folderUsable = checkPathExistenceOrCreate(KindWord[k], folders[k], report);
        saveFlag(static_cast<Kind_t>(k)).store(kind.folderUsable);
        kind.listed = kind.folderUsable && (kind.listing.opened || kind.listing.error == ENOENT);
        if (kind.folderUsable && !kind.listed)
            report.addUnreadableFolder(KindWord[k], folders[k], kind.listing.error);
    }
    // A folder that is missing and cannot be made has no library; one that
    // cannot be listed keeps what its cache holds.
    libraries.pads.readInputFromDisk(kinds[Pads].folderUsable ? *caches[Pads] : Path_c(), &kinds[Pads].cacheRead);
    libraries.loops.readInputFromDisk(kinds[Loops].folderUsable ? *caches[Loops] : Path_c(), &kinds[Loops].cacheRead);
    libraries.kits.readInputFromDisk(kinds[Kits].folderUsable ? *caches[Kits] : Path_c(), &kinds[Kits].cacheRead);
    for (int k = 0; k < Kinds; ++k) {
        if (!kinds[k].listed)
            continue;
        report.addCacheRead(KindWord[k], *caches[k], kinds[k].cacheRead);
        report.addLeftOut(KindWord[k], folders[k].c_str(), kinds[k].listing.leftOut, ListingLimit[k]);
        for (const std::string& name : kinds[k].listing.unusable)
            report.addUnusableName(KindWord[k], name);
        report.addUnnamedUnusable(kinds[k].listing.unusableCount - kinds[k].listing.unusable.size());
        for (const std::string& name : kinds[k].listing.notRegular)
            report.addNotRegular(KindWord[k], name);
        report.addUnnamedNotRegular(kinds[k].listing.notRegularCount - kinds[k].listing.notRegular.size());
    }
    if (kinds[Pads].listed)
        summary.compared[Pads] = libraries.pads.compareUpdate(kinds[Pads].disk, kinds[Pads].fresh);
    if (kinds[Loops].listed)
        summary.compared[Loops] = libraries.loops.compareUpdate(kinds[Loops].disk, kinds[Loops].fresh);
    if (kinds[Kits].listed)
        summary.compared[Kits] = libraries.kits.compareUpdate(kinds[Kits].disk, kinds[Kits].fresh);

    // Anything the engine said before the first file is nobody's.
    for (const Vandrel_c::ToldMessage_t& told : engine.takeScanMessages())
        report.addParagraph(told.title + ": " + told.text + "\n");
    // The loads leave the program lists alone: each would list the loaded
    // file's folder (thousands of files) for a list nobody sees.
    const bool listsWereOff = engine.areProgramListsOff();
    engine.setProgramListsOff(true);
    addNewFiles<LibrarianPadItem_c>(engine, libraries.pads, Pads, kinds[Pads].fresh, fetchPadMetadata, summary,
                                    report);
    addNewFiles<LibrarianLoopItem_c>(engine, libraries.loops, Loops, kinds[Loops].fresh, fetchLoopMetadata, summary,
                                     report);
    if (!kinds[Loops].fresh.empty())
        engine.getSlicer(MetadataLoop).freeLoop();
    addNewFiles<LibrarianKitItem_c>(engine, libraries.kits, Kits, kinds[Kits].fresh, fetchKitMetadata, summary,
                                    report);
    engine.setProgramListsOff(listsWereOff);

    // A cache is written when its library changed (a record gone or added)
    // or lines of it were left out: every later read would leave them out
    // again.
    const auto write = [&](auto& library, int k) {
        if (!kinds[k].listed || !canSave(static_cast<Kind_t>(k)) ||
            (summary.compared[k].removed == 0 && summary.fetched[k] == 0 && kinds[k].cacheRead.linesSkipped == 0))
            return;
        std::string why;
        summary.cacheWritten[k] =
            library.mergeInputIntoDisk(*caches[k], kinds[k].cacheRead.linesSkipped != 0, &why);
        // Told in the scan's report, once: the file counts as told.
        if (!summary.cacheWritten[k] && WriteFailure::markTold(caches[k]->c_str()))
            report.addParagraph(cacheWriteMessage(*caches[k], why));
    };
    write(libraries.pads, Pads);
    write(libraries.loops, Loops);
    write(libraries.kits, Kits);
    // A folder the scan could not list is listed by the first refresh.
    for (int k = 0; k < Kinds; ++k) {
        kinds[k].where.known = kinds[k].listed && kinds[k].listing.opened;
        FirstListings[k] = kinds[k].where;
        summary.listings[k] = kinds[k].where;
    }
    ScanAlreadyDone = true;
    return summary;
}

} // namespace Tool::Search
