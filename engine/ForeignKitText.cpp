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

namespace {

// The UTF-8 bytes of a Unicode scalar value; false for none (a surrogate,
// zero or past U+10FFFF).
bool appendUtf8(uint32_t code, std::string& out) {
    constexpr uint32_t LastCode = 0x10FFFF, FirstSurrogate = 0xD800, LastSurrogate = 0xDFFF;
    if (code == 0 || code > LastCode || (code >= FirstSurrogate && code <= LastSurrogate))
        return false;
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    return true;
}

// The character reference "#NNN" or "#xHHH" (without its "&" and ";"):
// its characters appended, or false.
bool appendReference(std::string_view name, std::string& out) {
    // Seven digits reach past the last code point in either base.
    constexpr size_t MaxDigits = 7;
    if (name.size() < 2 || name[0] != '#')
        return false;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > MaxDigits)
        return false;
    uint32_t code = 0;
    for (const char c : digits) {
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0)
            return false;
        code = code * (hex ? 16 : 10) + static_cast<uint32_t>(d);
    }
    return appendUtf8(code, out);
}

} // namespace

std::string xmlTextRead(std::string_view value) {
    // The longest entity name read: a reference of seven hex digits.
    constexpr size_t MaxEntityName = 9;
    static const struct {
        std::string_view name;
        char character;
    } Named[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    std::string out;
    out.reserve(value.size());
    size_t at = 0;
    while (at < value.size()) {
        const char c = value[at];
        // The ";" is looked for only as far as the longest name reaches, so
        // a value of ampersands is read once, not once for each of them.
        size_t end = std::string_view::npos;
        if (c == '&') {
            const size_t semicolon = value.substr(at + 1, MaxEntityName + 1).find(';');
            if (semicolon != std::string_view::npos)
                end = at + 1 + semicolon;
        }
        if (end == std::string_view::npos) {
            out.push_back(c);
            ++at;
            continue;
        }
        const std::string_view name = value.substr(at + 1, end - at - 1);
        bool read = appendReference(name, out);
        for (const auto& n : Named)
            if (!read && name == n.name) {
                out.push_back(n.character);
                read = true;
            }
        if (read) {
            at = end + 1;
        } else {
            out.push_back(c);
            ++at;
        }
    }
    return out;
}

Tool::Disk::Path_c firstOnDisk(std::initializer_list<Tool::Disk::Path_c> readings) {
    for (const Tool::Disk::Path_c& path : readings)
        if (!path.empty() && Tool::Disk::exists(path) == Tool::Disk::Exists)
            return path;
    return readings.size() > 0 ? *(readings.end() - 1) : Tool::Disk::Path_c();
}

} // namespace ForeignKit
