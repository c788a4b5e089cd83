#pragma once
// The library's cache files ("Cache.q5cf", one in each of the pad, loop and
// kit folders): one record line per file of the folder. Here the file work
// shared by the record kinds: reading a cache whole with its limits, taking
// it apart into lines, and replacing it all at once.

#include <cstddef>
#include <string>
#include <string_view>

namespace Tool::Search {

// What reading a cache file came to, for the content scan to tell.
class CacheReadReport_c {
public:
    enum Reason_t : int {
        Read = 0,        // the file was read
        Missing = 1,     // there is no such file
        NotRegular = 2,  // a folder, FIFO, device or socket: never opened for reading
        TooLarge = 3,    // over Cache::MaxFileBytes
        Unreadable = 4,  // it exists but could not be opened or read
    };

    Reason_t reason = Missing;
    unsigned linesTaken = 0;
    // Every line not taken: the three counts below and lines whose record
    // was rejected (too few fields, an empty name or path, a path leaving
    // the folder).
    unsigned linesSkipped = 0;
    unsigned linesTooLong = 0;  // over Cache::MaxLineBytes
    unsigned duplicates = 0;    // a path (case ignored) that an earlier line holds

    // The reason in words ("read", "missing", ...).
    const char* describeReason() const;
};

namespace Cache {

constexpr const char* FileName = "Cache.q5cf";
// A cache of 16,000 pads takes about 2 MiB: beyond these sizes the file is
// no cache of ours.
constexpr size_t MaxFileBytes = size_t{64} << 20;
constexpr size_t MaxLineBytes = size_t{64} << 10;

// Reads the regular file at `path` whole into `text`. False, with the
// reason in `report`, when the file is missing, no regular file, larger than
// MaxFileBytes or unreadable; a FIFO or device is never waited on.
bool readFile(const char* path, std::string& text, CacheReadReport_c& report);

// Hands out the lines of a file's text in order: every "\n" ends one, and a
// last line without it counts. Lines over MaxLineBytes are passed over and
// counted in the report.
class LineSplitter_c {
public:
    LineSplitter_c(std::string_view text, CacheReadReport_c& report) : text(text), report(report) {}
    // False when no line is left.
    bool next(std::string_view& line);

private:
    std::string_view text;
    size_t at = 0;
    CacheReadReport_c& report;
};

// Replaces the file at `path` with `text` all at once: a failed or killed
// write leaves the file that was there, and a link of that name is
// replaced, its target never written. False when the text is larger than
// MaxFileBytes (it could never be read back) or the write fails.
bool replaceFile(const char* path, const std::string& text);

} // namespace Cache

} // namespace Tool::Search
