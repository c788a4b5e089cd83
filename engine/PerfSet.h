#pragma once
// The performance set: 128 kits, entry n the kit that MIDI program n loads;
// an entry with the empty path is an empty slot. Its file form is plain
// text, one entry per line in entry order, each line ended by a line feed.
//
// Threads: the user-interface thread only.

#include "base/Path_c.h"

#include <cstddef>
#include <string>
#include <vector>

namespace GUI {

class PerfSet {
public:
    static constexpr int Entries = 128;
    // The longest line a set file may hold, in bytes without its line feed;
    // a file with a longer line among its first 128 is refused.
    static constexpr size_t MaxLineBytes = 4095;
    // What is read of a set file at most: 128 lines of the longest kind.
    static constexpr size_t MaxReadBytes = Entries * (MaxLineBytes + 1);

    PerfSet();
    // 128 empty entries.
    void clear();
    // The entry; the empty path outside 0..127.
    const Tool::Disk::Path_c& entry(int n) const;
    // Entry n := path; false, and nothing changed, outside 0..127 or for a
    // path the file could not give back (one holding a line feed, or longer
    // than MaxLineBytes).
    bool setEntry(int n, const Tool::Disk::Path_c& path);
    // A path an entry can hold.
    static bool fitsALine(const Tool::Disk::Path_c& path);
    // Entry `from` is taken out and put back in front of the entry that
    // then has number `to` (at the end for 127); false, and nothing moved,
    // unless both lie in 0..127.
    bool move(int from, int to);

    // The file's text: 128 lines.
    std::string toText() const;
    // Takes the first 128 lines of a file's bytes (a last line without its
    // line feed counts); false, and the set unchanged, when there are fewer
    // or one of them is longer than MaxLineBytes; *why (where given) then
    // says which.
    bool fromText(const char* data, size_t size, const char** why = nullptr);
    static constexpr const char* FewLinesReason = "It holds fewer than 128 lines.";
    static constexpr const char* LongLineReason = "One of its lines is longer than 4095 bytes.";

private:
    std::vector<Tool::Disk::Path_c> entries;
};

} // namespace GUI
