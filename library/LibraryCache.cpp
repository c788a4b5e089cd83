// The library's cache files: whole-file reading with limits, lines, and
// all-or-nothing replacement.

#include "library/LibraryCache.h"

#include "Source/Synth/SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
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

bool readFile(const char* path, std::string& text, CacheReadReport_c& report) {
    text.clear();
    const SafeFile::File_t file = SafeFile::openRegular(path);
    if (!file) {
        // Why not: the path is looked at, never opened again.
        struct stat info {};
        if (path == nullptr || path[0] == 0 || ::stat(path, &info) != 0)
            report.reason = (path == nullptr || path[0] == 0 || errno == ENOENT || errno == ENOTDIR)
                                ? CacheReadReport_c::Missing
                                : CacheReadReport_c::Unreadable;
        else
            report.reason = S_ISREG(info.st_mode) ? CacheReadReport_c::Unreadable : CacheReadReport_c::NotRegular;
        return false;
    }
    struct stat info {};
    if (::fstat(fileno(file.get()), &info) != 0) {
        report.reason = CacheReadReport_c::Unreadable;
        return false;
    }
    if (static_cast<unsigned long long>(info.st_size) > MaxFileBytes) {
        report.reason = CacheReadReport_c::TooLarge;
        return false;
    }
    // Read to the end, not to the size seen: the file may be growing. One
    // byte beyond the limit tells a file that grew too large.
    text.resize(static_cast<size_t>(info.st_size) + 1);
    size_t got = 0;
    for (;;) {
        if (got == text.size()) {
            if (text.size() > MaxFileBytes)
                break;
            text.resize(std::min(text.size() * 2, MaxFileBytes + 1));
        }
        const size_t n = std::fread(text.data() + got, 1, text.size() - got, file.get());
        got += n;
        if (n == 0)
            break;
    }
    if (std::ferror(file.get())) {
        text.clear();
        report.reason = CacheReadReport_c::Unreadable;
        return false;
    }
    if (got > MaxFileBytes) {
        text.clear();
        report.reason = CacheReadReport_c::TooLarge;
        return false;
    }
    text.resize(got);
    report.reason = CacheReadReport_c::Read;
    return true;
}

bool LineSplitter_c::next(std::string_view& line) {
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view found = text.substr(at, end - at);
        at = end + 1;
        if (found.size() > MaxLineBytes) {
            ++report.linesTooLong;
            ++report.linesSkipped;
            continue;
        }
        line = found;
        return true;
    }
    return false;
}

bool replaceFile(const char* path, const std::string& text) {
    if (text.size() > MaxFileBytes)
        return false;
    return SafeFile::replace(path, text.data(), text.size());
}

} // namespace Cache

} // namespace Tool::Search
