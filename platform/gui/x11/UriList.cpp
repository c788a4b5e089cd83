// Reading and writing file URIs.
#include "platform/gui/x11/UriList.h"

namespace VSTGUI {

namespace {

constexpr std::string_view FileScheme = "file://";
constexpr std::string_view LocalHost = "localhost";

// ASCII-only equality that ignores case: only A to Z fold to lower case, so bytes above 127 must
// match exactly, and strings of different lengths never match.
bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = (a[i] >= 'A' && a[i] <= 'Z') ? char(a[i] - 'A' + 'a') : a[i];
        const char y = (b[i] >= 'A' && b[i] <= 'Z') ? char(b[i] - 'A' + 'a') : b[i];
        if (x != y)
            return false;
    }
    return true;
}

// The value of one hex digit in either case, or -1, which filePathOfUri takes as a bad escape.
int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Leading spaces and tabs go, and so do trailing ones along with CR, so a CR LF line split at its
// LF loses its CR.
std::string_view trimmed(std::string_view line) {
    while (!line.empty() && (isBlank(line.front())))
        line.remove_prefix(1);
    while (!line.empty() && (isBlank(line.back()) || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

} // namespace

bool filePathOfUri(std::string_view uri, std::string& path) {
    if (uri.size() < FileScheme.size() || !sameLetters(uri.substr(0, FileScheme.size()), FileScheme))
        return false;
    uri.remove_prefix(FileScheme.size());
    // The host runs to the path's first "/".
    const size_t slash = uri.find('/');
    if (slash == std::string_view::npos)
        return false;
    const std::string_view host = uri.substr(0, slash);
    // An empty host or "localhost" in any case means this machine; any other host rejects the URI.
    if (!host.empty() && !sameLetters(host, LocalHost))
        return false;
    const std::string_view encoded = uri.substr(slash);
    // The path is built aside and moved into path only at the end, so a rejected URI leaves path
    // as it was.
    std::string decoded;
    decoded.reserve(encoded.size());
    for (size_t i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        // Raw control bytes, DEL, "?" and "#" reject the whole URI; their escaped forms other than
        // "%00" pass and are decoded.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '?' || c == '#')
            return false;
        if (c != '%') {
            decoded += c;
            continue;
        }
        // Two digits must follow the "%": "%4" at the end fails, while "%41" with i = size - 3
        // reads up to the last byte.
        if (i + 2 >= encoded.size())
            return false;
        const int high = hexDigit(encoded[i + 1]);
        const int low = hexDigit(encoded[i + 2]);
        // "%20" gives high 2 and low 0, a space; "%00" rejects the URI.
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return false;
        decoded += char(high * 16 + low);
        // Skips the two digits just read; the loop's ++i then moves past the last one.
        i += 2;
    }
    path = std::move(decoded);
    return true;
}

std::vector<std::string> filePathsOfUriList(std::string_view list) {
    std::vector<std::string> paths;
    while (!list.empty()) {
        const size_t end = list.find('\n');
        const std::string_view line = trimmed(list.substr(0, end));
        // A last line without an LF is taken whole and empties the list; otherwise the LF goes
        // with its line.
        list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
        // Blank lines and "#" comment lines are skipped.
        if (line.empty() || line.front() == '#')
            continue;
        std::string path;
        if (filePathOfUri(line, path))
            paths.push_back(std::move(path));
    }
    return paths;
}

std::string fileUriOfPath(std::string_view path) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string uri(FileScheme);
    for (const char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri += c;
        } else {
            // Unsigned, so a byte such as 0xE9 splits into nibbles 14 and 9 and is written as
            // "%E9".
            const auto byte = static_cast<unsigned char>(c);
            uri += '%';
            uri += Hex[byte >> 4];
            uri += Hex[byte & 0x0F];
        }
    }
    return uri;
}

} // namespace VSTGUI
