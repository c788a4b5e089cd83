#pragma once
// Access to the file system: free functions for streams, existence tests,
// deletion, copying, comparison and folder trees, and Disk_c, one open file
// with line reading, temporary files and stepping through a folder's files.
//
// Streams returned by createOFStream and createIFStream belong to the caller,
// who closes and deletes them. No function here tells the user about a
// failure: each reports it in its result and the caller decides.

#include "base/Path_c.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace Tool::Disk {

// A new output stream (truncating an existing file), binary or text. Never
// null; the caller tests whether it opened.
std::ofstream* createOFStream(const Path_c& path, bool binary);
// A new input stream, binary or text. Never null; the caller tests whether
// it opened.
std::ifstream* createIFStream(const Path_c& path, bool binary);

// What a file is at one moment, to notice that it changed since: whether
// it is there, its device and inode, its size and the times of its last
// write and last change (links followed). A file replaced (written beside
// and renamed) or written in place has another stamp.
struct FileStamp_t {
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;
    bool operator==(const FileStamp_t&) const = default;
};
FileStamp_t stampOf(const Path_c& path);

// The path exists and is a folder (links followed).
bool isDirectory(const Path_c& path);
// Removes the path when it is a regular file; true when it was removed.
// Folders, links and other kinds are left alone.
bool deleteFile(const Path_c& path);

// Result codes of exists().
enum ExistsResult : int { Exists = 1, DoesNotExist = 0, PermissionDenied = -1, OtherError = -2 };
// 1 the path exists (any kind, links followed), 0 no such file or folder,
// -1 permission denied, -2 any other error.
int exists(const Path_c& path);

// True when the path cannot name a file: its last component is longer than
// the file system of its folder allows (255 bytes where it cannot be
// asked), or the whole path is too long for the system.
bool nameTooLong(const Path_c& path);

// True when both are regular files of the same size whose MD5 digests,
// read in 1024-byte blocks, agree.
bool compare(const Path_c& a, const Path_c& b);
// True when both paths lead to one file (links followed): the same device
// and the same inode. False when either cannot be looked at.
bool isSameFile(const Path_c& a, const Path_c& b);

// A descriptor of the regular file opened for reading (never waiting on a
// FIFO or a device), or -1. The caller closes it.
int openRegularForReading(const Path_c& path);
// Copies every byte of the regular file `from` into a new file `to`. Does
// nothing when `to` exists (or cannot be tested) or `from` cannot be read.
// The copy is made beside `to` as a new file (NewFile_c) and takes the
// name `to` only once whole, never in place of a file that appeared there
// meanwhile: `to` never holds part of the source, even to another process
// looking while the copy is made. A copy that fails halfway, or whose
// writer is killed, leaves nothing. True when `to` is there afterwards;
// false, with errno set, when the copy could not be made or `to` cannot be
// tested.
bool copy(const Path_c& from, const Path_c& to);

// Creates every missing folder of the path with the permissions 0775. False
// for the root, the empty path, a path below "/Volumes" whose volume is not
// mounted, a component that exists but is no folder (errno ENOTDIR), or a
// folder that cannot be created (errno says why; later components are then
// not tried).
bool createDirTree(const Path_c& path);

// What a folder entry is; links are not followed.
enum class EntryKind { Folder, RegularFile, Other };
// Calls take(name, kind) for each entry of the folder ("." and ".."
// included) in the order the system returns them, until take returns
// false. The names are as the folder holds them, not cleaned. False, with
// errno telling why, when the folder cannot be opened.
bool visitEntries(const Path_c& folder, const std::function<bool(const char* name, EntryKind kind)>& take);

// The full paths of the folder's sub-folders whose names do not begin with
// ".", at most `maximum` of them (the first the system returns), sorted.
// Always true; a folder that cannot be read gives an empty list.
bool listDirectories(const Path_c& folder, std::vector<Path_c>& out, int maximum);
// The same for the regular files (not hidden) whose extension is in the list;
// an empty list admits every file.
bool listFilesWithExt(const Path_c& folder, const Extension_c& extensions, std::vector<Path_c>& out,
                      int maximum);

// The folder and the final name of a path as the system reads it: the
// folder is "." for a bare name and "/" for a name in the root; the name is
// empty for a path that ends in "/".
struct PathParts_t {
    std::string folder;
    std::string leaf;
};
PathParts_t splitPath(const std::string& path);
// The folder of a path as splitPath reads it.
inline Path_c folderOf(const Path_c& path) { return Path_c(splitPath(path).folder); }

// The file that a write replacing `path` is to replace, so that a symbolic
// link the user put there stays: `path` itself when it is no link (or does
// not exist), else the file its links lead to, each relative link target
// taken from its link's folder (a target not yet made included). False,
// with errno set, when a link cannot be read or the links go round (more
// than MaxLinksFollowed).
constexpr int MaxLinksFollowed = 40;
bool followLinks(const std::string& path, std::string& target);
// The file that a write replacing `path` through a new file and a rename
// takes the place of: where followLinks leads when that is a regular file
// or a name not yet made, else `path` itself (a link to a folder, a device
// or the like is replaced, nothing written into what it leads to). False,
// with errno set, as followLinks.
bool replacedByWrite(const std::string& path, std::string& target);

// The user's home folder: $HOME when it is an absolute path, else the
// account's home folder from the password database; empty when neither
// names one.
std::string homeFolder();

// Why a per-user folder could not be had: the folder that was wanted
// (written below "~" when there is no home folder), the folder that could
// not be made on the way, and the system's error number for it (0 when
// there is no home folder to look in).
struct FolderFailure_t {
    std::string wanted;
    std::string unmade;
    int error = 0;
};

// The per-user data folder ($XDG_DATA_HOME, by default ~/.local/share
// below homeFolder()), created when missing. The empty path when it cannot
// be found or created; `failure`, where given, then says why.
Path_c getApplicationSupportDir(FolderFailure_t* failure = nullptr);

// Writes all `count` bytes, going on after short writes and interruptions.
// False with errno set when a write fails.
bool writeAll(int fd, const void* data, size_t count);

} // namespace Tool::Disk

class FileList_c;

// One open file of the C library, and folder stepping helpers that need no
// open file.
class Disk_c {
public:
    Disk_c() = default;
    ~Disk_c() { close(); }
    Disk_c(const Disk_c&) = delete;
    Disk_c& operator=(const Disk_c&) = delete;

    // Opens the file for reading or writing (writing creates or truncates),
    // binary or text. A file still open from before is closed first. False
    // for an empty path or when the file cannot be opened.
    bool open(const Tool::Disk::Path_c& path, bool read, bool binary);
    // Reads one line of at most size - 1 bytes into buffer and strips a
    // trailing line feed, then a trailing carriage return. Returns the length
    // left, -1 when no file is open, -2 at the end of the file, on a read
    // error or when the buffer cannot hold a byte and its terminating zero.
    int readLine(char* buffer, int size);
    // Closes the open file and returns fclose's result; 0 when none was open.
    int close();
    bool isOpen() const { return file != nullptr; }
    FILE* getFile() const { return file; }

    // Writes count bytes into a new temporary file in $TMPDIR (or "/tmp/").
    // `path` holds a name pattern whose last six characters before its
    // extension are "X" (such as "midiXXXXXX.mid"); on success it becomes the
    // created file's full path. Returns the bytes written, or -1 (path left
    // as it was, no file left behind).
    static int writeTemp(const void* data, int count, Tool::Disk::Path_c& path);

    // The full path of the first file of the folder's sorted listing; false
    // (out empty) for an empty folder text or no matching file.
    static bool getFirstFile(const Tool::Disk::Path_c& folder, Tool::Disk::Path_c& out,
                             const Tool::Disk::Extension_c& extensions, int maximum);
    // getFirstFile with the kit extensions.
    static bool getFirstKit(const Tool::Disk::Path_c& folder, Tool::Disk::Path_c& out, int maximum);
    // The full path of the file after (forward) or before `current` in its
    // folder's sorted listing. True whenever the listing has entries, also
    // when there is no neighbour (out is then empty).
    static bool getNextFile(bool forward, const Tool::Disk::Path_c& current, Tool::Disk::Path_c& out,
                            const Tool::Disk::Extension_c& extensions, int maximum);
    // Appends the folder's entries to list in the order the system returns
    // them: folders not beginning with "." when foldersOnly, otherwise regular
    // files that ExtensionMatches accepts. At most `maximum` entries; links
    // and other kinds are never taken.
    static void fillFileList(std::vector<Tool::Disk::Path_c>& list, const Tool::Disk::Path_c& folder,
                             bool foldersOnly, const Tool::Disk::Extension_c& extensions, int maximum);
    // False for an empty path; true for an empty list; otherwise whether the
    // path's extension equals one entry, ignoring case.
    static bool ExtensionMatches(const Tool::Disk::Extension_c& extensions, const Tool::Disk::Path_c& path);
    // Joins folder and path when both are non-empty and path holds no "/".
    static void MakeFullPath(const Tool::Disk::Path_c& folder, Tool::Disk::Path_c& path);
    // The maker's folder "Kelvara" in the data folder, created with 0775
    // when missing; the empty path on failure, and `failure`, where given,
    // then says which folder could not be had and why (the caller tells the
    // user; a maker folder that cannot be made is noted on standard error).
    static Tool::Disk::Path_c getPlugDir(Tool::Disk::FolderFailure_t* failure = nullptr);
    static char getMainDirDelimiter() { return '/'; }

    static constexpr const char* KitExtensions = "DS3 ZE4 DSC QD_V_Kit";
    static constexpr const char* MakerFolderName = "Kelvara";

private:
    FILE* file = nullptr;
};
