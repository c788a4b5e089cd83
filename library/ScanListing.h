#pragma once
// The content scan's listing of one library folder: the names of the
// regular files directly in it whose extension is one of a list, one
// element for names that differ only in letter case.
//
// Names are taken as the folder holds them, byte for byte. A name that
// holds "|" (which parts the fields of a cache file's line) or a line end,
// or that has nothing but blanks before its extension, could not be stored
// as a line of a cache file and read back as the same file: such files are
// listed apart, for the scan to tell, and get no element. So are
// entries of a matching name that are no regular files (links, folders,
// FIFOs, sockets, devices): they are never opened.

#include "base/Path_c.h"
#include "library/SearchEngine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Tool::Disk {

// What listing a folder came to.
struct ScanListing_t {
    bool opened = false;  // the folder could be read
    int error = 0;        // why not (errno), when it could not
    // Matching files past the limit, left out of the set.
    size_t leftOut = 0;
    // Matching regular files the library cannot keep: how many, and the
    // names (as on disk) of the first of them, no more than the limit.
    size_t unusableCount = 0;
    std::vector<std::string> unusable;
    // Entries of a matching name that are no regular files: how many, and
    // the names of the first of them, no more than the listing's limit (a
    // folder may hold any number of them).
    size_t notRegularCount = 0;
    std::vector<std::string> notRegular;
};

// True when the name's extension (after its last ".") is one of the
// extensions, case ignored.
bool hasExtension(const std::string& name, const Extension_c& extensions);
// The characters no library file name may hold: see above.
inline constexpr const char* UnkeepableCharacters = "|\n\r";
// True when a file of this name can have a library record: see above.
bool isKeepableName(const std::string& name);

// Replaces the set's contents with the names (not joined with the folder)
// of the folder's regular files (no folders, no links, no FIFOs, sockets or
// devices) whose extension equals one of the extensions without regard to
// case. At most `limit` files are taken: the first in name order, letter
// case ignored, so the same files are taken whatever order the directory
// reading returns them in; the others are counted as left out. Of names
// that differ only in case, the first in byte order is taken. Unusable
// names and entries that are no regular files do not count toward the
// limit: they are all counted, and the names of at most `limit` of each
// kept. No file is opened.
ScanListing_t listFilesWithExt4Scan(const Path_c& folder, const Extension_c& extensions,
                                    Tool::Search::ScanSet_t& set, int limit);

// What a folder's status says of its entries: a file renamed into it,
// created or removed changes its times (and a folder put in its place its
// device and number).
struct FolderStamp_t {
    bool valid = false;  // the path is a folder whose status was read
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;
    friend bool operator==(const FolderStamp_t&, const FolderStamp_t&) = default;
};
// The folder's stamp (links followed); not valid for anything but a folder.
FolderStamp_t folderStamp(const Path_c& folder);
// The latest of the regular file's modification and status change times
// (a file renamed into a folder changes the latter), in nanoseconds since
// 1970; -1 for anything but a regular file (a link is not followed).
int64_t fileChangedNs(const Path_c& file);
// The wall clock, in nanoseconds since 1970: the clock of the times above.
int64_t wallClockNs();

} // namespace Tool::Disk
