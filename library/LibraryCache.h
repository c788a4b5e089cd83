#pragma once
// The library's cache files ("Cache.q5cf", one in each of the pad, loop and
// kit folders): one record line per file of the folder. Here the file work
// shared by the record kinds: reading a cache's lines within its limits,
// and replacing it all at once.

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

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
    unsigned blankLines = 0;    // nothing but blanks, tabs and carriage returns: no record, no file

    // The reason in words ("read", "missing", ...).
    const char* describeReason() const;
};

namespace Cache {

constexpr const char* FileName = "Cache.q5cf";
// A cache of 16,000 pads takes about 2 MiB: beyond these sizes the file is
// no cache of ours.
constexpr size_t MaxFileBytes = size_t{64} << 20;
constexpr size_t MaxLineBytes = size_t{64} << 10;

// Reads a cache file's lines in order, a piece at a time: memory holds
// one piece and one line, whatever the file's size. Every "\n" ends a
// line, and a last line without it counts. Blank lines and lines over
// MaxLineBytes are passed over and counted in the report. A file that is
// missing, no regular file (never opened for reading, so a FIFO or device
// is never waited on), larger than MaxFileBytes or unreadable gives no
// line, with the reason in the report; so does one that grows past
// MaxFileBytes or fails while it is read, after the lines before: the
// caller then drops what it took.
class LineReader_c {
public:
    LineReader_c(const char* path, CacheReadReport_c& report);
    LineReader_c(const LineReader_c&) = delete;
    LineReader_c& operator=(const LineReader_c&) = delete;
    ~LineReader_c();
    // False when no line is left, or the reading failed (the report's
    // reason is then no longer Read). The line stays valid up to the next
    // call.
    bool next(std::string_view& line);

private:
    // Reads the next piece behind what is held; false at the end of the
    // file or on a failure.
    bool fill();

    std::FILE* file = nullptr;
    CacheReadReport_c& report;
    std::vector<char> buffer;
    size_t begin = 0, end = 0;  // the bytes held, not yet handed out
    size_t total = 0;           // bytes read from the file
    bool atEnd = false;
    bool overlong = false;      // passing over the rest of a line over MaxLineBytes
};

// The heading of a cache file that could not be written.
inline constexpr const char* NotSavedTitle = "Could not save QDV library cache file!";

// Replaces the file at `path` with `text` all at once: a failed or killed
// write leaves the file that was there, and a link of that name stays, the
// regular file it leads to replaced (SafeFile::replaceThroughLinks). False when the text is larger than
// MaxFileBytes (it could never be read back) or the write fails, and `why`
// (where given) says which, as the user is told (WriteFailure).
bool replaceFile(const char* path, const std::string& text, std::string* why = nullptr);

} // namespace Cache

} // namespace Tool::Search
