#pragma once
// The library content scan: brings an editor's pad, loop and kit libraries
// up to date with the library folders. The first scan in the process lists
// each folder, compares the listing with the folder's cache file, reads the
// metadata of every new file by loading it into the engine (a pad into
// auxiliary instrument 48, a loop into loop 0, a kit into the kit), drops
// the records of files that are gone and rewrites the caches that changed.
// Every later scan in the process only reads the caches.
//
// A search brings an instance's library of a kind up to date with its
// folder (refresh): when the folder's stamp shows that files were added,
// renamed into it or removed since it was last listed, it is listed again,
// the records of files gone or changed since are dropped and the new and
// changed files read, in an engine of the refresh's own, so that whatever
// any instance, plug-in file or process saved is found. A folder that did
// not change costs one status read.
//
// The engine's open runs it with sample loading switched off and its
// library-scan flag up, so the loads read no sample file and the engine's
// own messages about refused files come to the scan, which tells them once
// with everything else it has to tell (ScanReport_c).
//
// Threads: the thread that opens the engine. ScanLock serialises the scans
// of all instances of the process; the save flags are read by the saves
// without it.

#include "base/Lock_c.h"
#include "base/Path_c.h"
#include "library/ScanListing.h"
#include "library/ScanReport.h"
#include "library/SearchEngine.h"

#include <atomic>
#include <cstdint>
#include <functional>

class Vandrel_c;

namespace Tool::Search {

// The editor's libraries that the scan fills, and their cache files.
struct ScanLibraries_t {
    PadEngine_c& pads;
    LoopEngine_c& loops;
    KitEngine_c& kits;
    Tool::Disk::Path_c padCachePath;
    Tool::Disk::Path_c loopCachePath;
    Tool::Disk::Path_c kitCachePath;
};

// Where an instance's library of one kind stands with its folder: the
// folder's stamp and the wall clock, both taken just before the folder was
// last listed for it (by the first scan of the process, or a refresh).
struct FolderListing_t {
    bool known = false;  // the folder was listed
    Tool::Disk::FolderStamp_t stamp;
    int64_t listedAtNs = 0;
};

// What one scan did, kind by kind (pads, loops, kits).
struct ScanSummary_t {
    bool diskScan = false;  // this scan listed the folders (the first in the process)
    CompareResult_c compared[3];
    uint32_t fetched[3] = {0, 0, 0};  // new files read and added
    uint32_t refused[3] = {0, 0, 0};  // new files the engine refused
    bool cacheWritten[3] = {false, false, false};
    // Where the libraries filled stand with their folders.
    FolderListing_t listings[3];
};

class ContentScan_c {
public:
    enum Kind_t : int { Pads = 0, Loops = 1, Kits = 2, Kinds = 3 };
    // Of each kind: the word of its messages, its files' extension, the
    // most files of its folder the scan takes.
    static constexpr const char* KindWord[Kinds] = {"Pad", "Loop", "Kit"};
    static constexpr const char* Extension[Kinds] = {"QD_V_Pad", "QD_V_Loop", "QD_V_Kit"};
    static constexpr int ListingLimit[Kinds] = {16000, 3200, 640};
    // Where a pad's metadata is loaded.
    static constexpr int MetadataInstrument = 48;
    static constexpr int MetadataLoop = 0;

    // Process-wide: ScanLock guards ScanAlreadyDone, the disk scan and the
    // cache reads. The save flags are written under it and read without:
    // true when the kind's folder exists (or was created) at the first
    // scan; the library saves of a kind whose flag is false do nothing.
    static Lock_c ScanLock;
    static bool ScanAlreadyDone;
    // Where the first scan listed each folder: the later scans' libraries,
    // read from the caches it left, stand there.
    static FolderListing_t FirstListings[Kinds];
    static std::atomic<bool> CanSavePads;
    static std::atomic<bool> CanSaveLoops;
    static std::atomic<bool> CanSaveKits;
    static bool canSave(Kind_t kind);

    // The editor's whole content scan: the scan below, then the search
    // helpers are filled (fillHelpers), then the MIDI library is scanned;
    // at the end everything to tell is told in one message box.
    static ScanSummary_t contentScan(Vandrel_c& engine, ScanLibraries_t& libraries, MidiEngine_c& midi,
                                     const std::function<void()>& fillHelpers);

    // Empties the three libraries and fills them: from the disk in the
    // first scan of the process, from the caches in every later one.
    // Everything to tell goes into `report`; nothing is shown here.
    static ScanSummary_t scan(Vandrel_c& engine, ScanLibraries_t& libraries, ScanReport_c& report);

    // Brings the kind's library up to date with its folder when the folder
    // changed since `listing` (updated here) was taken; the journal of saves
    // is taken in first. Of the folder's files the listing's limit and order
    // apply; a record of a file past the limit stays while the file is
    // there. Records of unchanged files are kept; new and changed files are
    // read as the scan reads them, in an engine made for it; files the
    // engine refuses get no record, without a word (the next start's scan
    // tells them). True when the library changed. The editor's thread; the
    // folder is the live engine's folder of the kind.
    static bool refresh(Kind_t kind, ScanLibraries_t& libraries, FolderListing_t& listing,
                        const Tool::Disk::Path_c& folder);
    // How close to a listing a folder's or file's time must be for it not
    // to be told from the listing's: such a folder is listed again at the
    // next refresh, such a file read again.
    static constexpr int64_t RacyMarginNs = 2000000000;

    // Read the metadata of a file (its path relative to the kind's folder)
    // by loading it into the engine: true, the record filled, when the
    // record is to be added; false, the record to be dropped, when the
    // engine refused the file (a loop also when it holds nothing).
    static bool fetchPadMetadata(Vandrel_c& engine, const Tool::Disk::Path_c& relative, LibrarianPadItem_c& item);
    static bool fetchLoopMetadata(Vandrel_c& engine, const Tool::Disk::Path_c& relative, LibrarianLoopItem_c& item);
    static bool fetchKitMetadata(Vandrel_c& engine, const Tool::Disk::Path_c& relative, LibrarianKitItem_c& item);

    // A record's fields but its name and path from what the engine holds:
    // instrument `instrument`'s pad parameters, loop `loop`'s slicer, the
    // kit (the metadata a scan reads, and what a save records).
    static void readPadRecord(Vandrel_c& engine, int instrument, LibrarianPadItem_c& item);
    static void readLoopRecord(Vandrel_c& engine, int loop, LibrarianLoopItem_c& item);
    static void readKitRecord(Vandrel_c& engine, LibrarianKitItem_c& item);

    // True when the folder exists as a folder or could be created; else the
    // folder message goes into the report (kind word "Pad", "Loop", "Kit").
    static bool checkPathExistenceOrCreate(const char* kindWord, const Tool::Disk::Path_c& folder,
                                           ScanReport_c& report);
    // The folder message's text.
    static std::string folderMessage(const char* kindWord, const Tool::Disk::Path_c& folder);
    // The failed cache write's text, under the heading of every failed cache
    // write: the file and why it failed (the system's reason: a file or
    // folder the user may not write, a full disk, a lock another program
    // holds).
    static std::string cacheWriteMessage(const Tool::Disk::Path_c& cachePath, const std::string& why);
    // True when the kind's folder holds more files than the scan lists and
    // `leaf` (a file directly in it) is among those the next start leaves
    // out; the folder is listed as the scan lists it.
    static bool leftOutAtNextStart(Kind_t kind, const Tool::Disk::Path_c& folder, const Tool::Disk::Path_c& leaf);
    // A save's text for such a file: it is kept, but not listed after the
    // next start.
    static std::string leftOutSaveMessage(Kind_t kind, const Tool::Disk::Path_c& folder,
                                          const Tool::Disk::Path_c& leaf);

    // Tests only: the process as freshly loaded (no scan done, no saves).
    static void resetProcessStateForTests();
};

} // namespace Tool::Search
