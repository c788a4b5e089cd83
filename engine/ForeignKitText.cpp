// The foreign kit importers' file reading and number readings.
#include "engine/ForeignKitText.h"

#include "Source/Synth/SafeFile.h"
#include "base/Disk.h"

#include <algorithm>
#include <cstdint>
#include <sys/stat.h>

namespace ForeignKit {

namespace {

constexpr double NumberLimit = 1e9;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Skips the blanks and one sign at the start; true for a minus.
bool takeSign(std::string_view text, size_t& at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        return text[at++] == '-';
    return false;
}

} // namespace

bool readWhole(const Tool::Disk::Path_c& path, std::string& out) {
    out.clear();
    if (path.empty())
        return false;
    SafeFile::File_t file = SafeFile::openRegular(path.c_str());
    if (!file)
        return false;
    struct stat info {};
    if (::fstat(::fileno(file.get()), &info) != 0 || info.st_size < 0 ||
        static_cast<uint64_t>(info.st_size) > MaxTextBytes)
        return false;
    out.resize(static_cast<size_t>(info.st_size));
    const size_t got = out.empty() ? 0 : std::fread(out.data(), 1, out.size(), file.get());
    // A file that grew meanwhile is read to its size at the check.
    if (got != out.size()) {
        out.clear();
        return false;
    }
    return true;
}

int readInt(std::string_view text, int lo, int hi) {
    size_t at = 0;
    const bool minus = takeSign(text, at);
    // Accumulated up to one past the larger bound's magnitude, then held.
    const int64_t cap = int64_t{1} << 32;
    int64_t magnitude = 0;
    for (; at < text.size() && isDigit(text[at]); ++at)
        magnitude = std::min(cap, magnitude * 10 + (text[at] - '0'));
    const int64_t v = minus ? -magnitude : magnitude;
    return static_cast<int>(std::clamp<int64_t>(v, lo, hi));
}

double readNumber(std::string_view text) {
    size_t at = 0;
    const bool minus = takeSign(text, at);
    double v = 0.0;
    for (; at < text.size() && isDigit(text[at]); ++at)
        v = std::min(NumberLimit, v * 10.0 + (text[at] - '0'));
    if (at < text.size() && text[at] == '.') {
        double scale = 0.1;
        for (++at; at < text.size() && isDigit(text[at]); ++at, scale *= 0.1)
            v += (text[at] - '0') * scale;
        v = std::min(NumberLimit, v);
    }
    return minus ? -v : v;
}

int countLines(std::string_view text) {
    int lines = 0;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        ++lines;
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return lines;
}

Tool::Disk::Path_c separatorsRead(const std::string& text) {
    std::string read;
    read.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '*': case '|': case '"': case '?': read.push_back('_'); break;
        case ':': break;
        case '\\': read.push_back('/'); break;
        default: read.push_back(c); break;
        }
    }
    return Tool::Disk::Path_c(read);
}

Tool::Disk::Path_c firstOnDisk(std::initializer_list<Tool::Disk::Path_c> readings) {
    for (const Tool::Disk::Path_c& path : readings)
        if (!path.empty() && Tool::Disk::exists(path) == Tool::Disk::Exists)
            return path;
    return readings.size() > 0 ? *(readings.end() - 1) : Tool::Disk::Path_c();
}

} // namespace ForeignKit
