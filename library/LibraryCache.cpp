// The library's cache files: line reading within limits, and
// all-or-nothing replacement.

#include "library/LibraryCache.h"

#include "Source/Synth/SafeFile.h"
#include "base/WriteFailure.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace Tool::Search {

const char* CacheReadReport_c::describeReason() const {
    switch (reason) {
    case Read: return "read";
    case Missing: return "missing";
    case NotRegular: return "not a regular file";
    case TooLarge: return "too large";
    case Unreadable: return "unreadable";
    }
    return "unreadable";
}

namespace Cache {

namespace {

// Bytes read at a time; the buffer holds one piece behind the longest line
// taken.
constexpr size_t PieceBytes = size_t{256} << 10;

bool isBlank(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

} // namespace

LineReader_c::LineReader_c(const char* path, CacheReadReport_c& report) : report(report) {
    SafeFile::File_t opened = SafeFile::openRegular(path);
    if (!opened) {
        // Why not: the path is looked at, never opened again.
        struct stat info {};
        if (path == nullptr || path[0] == 0 || ::stat(path, &info) != 0)
            report.reason = (path == nullptr || path[0] == 0 || errno == ENOENT || errno == ENOTDIR)
                                ? CacheReadReport_c::Missing
                                : CacheReadReport_c::Unreadable;
        else
            report.reason = S_ISREG(info.st_mode) ? CacheReadReport_c::Unreadable : CacheReadReport_c::NotRegular;
        return;
    }
    struct stat info {};
    if (::fstat(fileno(opened.get()), &info) != 0) {
        report.reason = CacheReadReport_c::Unreadable;
        return;
    }
    if (static_cast<unsigned long long>(info.st_size) > MaxFileBytes) {
        report.reason = CacheReadReport_c::TooLarge;
        return;
    }
    file = opened.release();
    buffer.resize(MaxLineBytes + 1 + PieceBytes);
    report.reason = CacheReadReport_c::Read;
}

LineReader_c::~LineReader_c() {
    if (file != nullptr)
        std::fclose(file);
}

bool LineReader_c::fill() {
    if (atEnd || file == nullptr)
        return false;
    // What is held moves to the front, so a piece fits behind it.
    if (begin > 0) {
        std::memmove(buffer.data(), buffer.data() + begin, end - begin);
        end -= begin;
        begin = 0;
    }
    const size_t n = std::fread(buffer.data() + end, 1, buffer.size() - end, file);
    end += n;
    total += n;
    // Read to the end, not to the size seen: the file may be growing.
    if (total > MaxFileBytes) {
        report.reason = CacheReadReport_c::TooLarge;
        atEnd = true;
        return false;
    }
    if (n == 0) {
        if (std::ferror(file))
            report.reason = CacheReadReport_c::Unreadable;
        atEnd = true;
        return false;
    }
    return true;
}

bool LineReader_c::next(std::string_view& line) {
    while (report.reason == CacheReadReport_c::Read) {
        // Runs of empty lines (a file padded with line feeds) go at once.
        for (; begin < end && buffer[begin] == '\n'; ++begin) {
            if (overlong) {
                overlong = false;
                continue;
            }
            ++report.blankLines;
            ++report.linesSkipped;
        }
        const char* held = buffer.data() + begin;
        const char* stop = begin < end ? static_cast<const char*>(std::memchr(held, '\n', end - begin)) : nullptr;
        if (stop == nullptr && !atEnd) {
            // The line goes on past what is held. One longer than any
            // record is counted once and passed over to its end.
            if (overlong || end - begin > MaxLineBytes) {
                if (!overlong) {
                    ++report.linesTooLong;
                    ++report.linesSkipped;
                }
                overlong = true;
                begin = end;
            }
            fill();
            continue;
        }
        // A line, or at the end of the file the last one without its line
        // feed.
        if (stop == nullptr && begin == end)
            return false;
        const size_t length = stop != nullptr ? static_cast<size_t>(stop - held) : end - begin;
        begin += length + (stop != nullptr ? 1 : 0);
        if (overlong) {
            overlong = false;
            continue;
        }
        const std::string_view taken(held, length);
        if (length > MaxLineBytes) {
            ++report.linesTooLong;
            ++report.linesSkipped;
        } else if (isBlank(taken)) {
            ++report.blankLines;
            ++report.linesSkipped;
        } else {
            line = taken;
            return true;
        }
    }
    return false;
}

bool replaceFile(const char* path, const std::string& text, std::string* why) {
    if (text.size() > MaxFileBytes) {
        if (why != nullptr)
            *why = "It would be larger than a cache file can be (" + std::to_string(MaxFileBytes) + " bytes).";
        return false;
    }
    int error = 0;
    if (SafeFile::replaceThroughLinks(path, text.data(), text.size(), &error))
        return true;
    if (why != nullptr)
        *why = WriteFailure::reasonOf(error != 0 ? error : EIO);
    return false;
}

} // namespace Cache

} // namespace Tool::Search
