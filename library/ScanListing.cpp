// The content scan's folder listing.

#include "library/ScanListing.h"

#include "base/Disk.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <iterator>
#include <sys/stat.h>

namespace Tool::Disk {

namespace {

// Joins a time's seconds and nanoseconds into one count; 2 s and 5 ns give 2000000005, and a
// signed 64-bit count holds about 292 years of them.
template <typename Time>
int64_t nanoseconds(const Time& t) {
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

bool hasExtension(const std::string& name, const Extension_c& extensions) {
    // The extension as FileList_c takes it: after the last ".".
    const size_t dot = name.rfind('.');
    // A name without a dot, or ending in one (such as "take."), has no extension and never
    // matches.
    if (dot == std::string::npos || dot + 1 >= name.size())
        return false;
    // Each listed extension is compared with the text after the last dot; the first one that
    // compares equal ends the search.
    const Kel::String_c extension(name.substr(dot + 1));
    for (const Kel::String_c& e : extensions.entries())
        if (extension.compare(e, false) == 0)
            return true;
    return false;
}

bool isKeepableName(const std::string& name) {
    // A "|" or a line end anywhere rejects the name before its stem is looked at.
    if (name.find_first_of(UnkeepableCharacters) != std::string::npos)
        return false;
    // The record's name: the text before the extension, trimmed of blanks.
    const size_t dot = name.rfind('.');
    // A name without a dot is all stem. For "  .wav" the stem is two blanks, which holds no other
    // character, so the name cannot be kept.
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    return stem.find_first_not_of(' ') != std::string::npos;
}

ScanListing_t listFilesWithExt4Scan(const Path_c& folder, const Extension_c& extensions,
                                    Tool::Search::ScanSet_t& set, int limit) {
    set.clear();
    ScanListing_t listing;
    // Below 1 nothing is visited: the set stays empty and the folder counts as opened without
    // being read.
    if (limit < 1) {
        listing.opened = true;
        return listing;
    }
    const size_t most = static_cast<size_t>(limit);
    listing.opened = visitEntries(folder, [&](const char* name, EntryKind kind) {
        const std::string text(name);
        if (!hasExtension(text, extensions))
            return true;
        if (kind != EntryKind::RegularFile) {
            // Only the names stop at the limit; the count goes on for every such entry.
            if (listing.notRegular.size() < most)
                listing.notRegular.push_back(text);
            ++listing.notRegularCount;
            return true;
        }
        if (!isKeepableName(text)) {
            if (listing.unusable.size() < most)
                listing.unusable.push_back(text);
            ++listing.unusableCount;
            return true;
        }
        // The set holds the first names by key seen so far: one past the
        // limit pushes out the last.
        const Path4Scan_c entry{Path_c(text)};
        const auto [at, inserted] = set.insert(entry);
        // A name the set already holds under the same key is swapped in only when it comes first
        // in byte order: "B.wav" (0x42) replaces "b.wav" (0x62).
        if (!inserted) {
            if (text < static_cast<const std::string&>(*at)) {
                set.erase(at);
                set.insert(entry);
            }
        } else if (set.size() > most) {
            set.erase(std::prev(set.end()));
            ++listing.leftOut;
        }
        return true;
    });
    if (!listing.opened)
        listing.error = errno;
    return listing;
}

FolderStamp_t folderStamp(const Path_c& folder) {
    FolderStamp_t stamp;
    struct stat info {};
    // stat follows links, so a link to a folder stamps that folder; an empty path, a failed stat
    // or anything else leaves the stamp invalid.
    if (folder.empty() || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return stamp;
    stamp.valid = true;
    stamp.device = static_cast<uint64_t>(info.st_dev);
    stamp.inode = static_cast<uint64_t>(info.st_ino);
    stamp.modifiedNs = nanoseconds(info.st_mtim);
    stamp.changedNs = nanoseconds(info.st_ctim);
    return stamp;
}

int64_t fileChangedNs(const Path_c& file) {
    struct stat info {};
    // lstat does not follow a link, so a link to a regular file still gives -1.
    if (file.empty() || ::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return std::max(nanoseconds(info.st_mtim), nanoseconds(info.st_ctim));
}

int64_t wallClockNs() {
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

} // namespace Tool::Disk
