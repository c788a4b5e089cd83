// Bundles: info files, the host's identity, loaded units' folders.
#include "platform/au/AUBundle.h"

#include "base/Disk.h"
#include "platform/au/AUHostServices.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace {

// Stores the message only when a destination is given and always returns false, so callers can
// write "return fail(error, ...)" in one step.
bool fail(std::string* error, const std::string& text) {
    if (error)
        *error = text;
    return false;
}

// Spaces and tabs are stripped from both ends, and a carriage return only from the end, so a line
// ending in "\r\n" reads the same as one ending in "\n".
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Takes exactly four printable ASCII characters (0x20 to 0x7E): "aumu" passes, while "aum" or a
// text holding a tab fails. The copy is null-terminated before it goes to fourCharCode.
bool fourChars(std::string_view text, OSType& out) {
    if (text.size() != 4)
        return false;
    char code[5] = {text[0], text[1], text[2], text[3], 0};
    for (int i = 0; i < 4; ++i)
        if (code[i] < 0x20 || code[i] > 0x7E)
            return false;
    out = fourCharCode(code);
    return true;
}

// A plain file name: no folder part, not "." or "..".
bool plainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// stat follows symbolic links, so a link to a regular file also counts.
bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Callback for dl_iterate_phdr that skips objects with an empty name. Returning 0 keeps the
// iteration going over every loaded object.
int collectObject(dl_phdr_info* info, size_t, void* data) {
    if (info->dlpi_name != nullptr && info->dlpi_name[0] != 0)
        static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
    return 0;
}

} // namespace

// RTLD_DEFAULT searches the global symbol scope, so this returns null when nothing loaded exports
// the name.
void* AUFindHostService(const char* name) { return ::dlsym(RTLD_DEFAULT, name); }

// Fills a local AUBundleInfo and assigns out only after every line and required key has passed, so
// a failed parse leaves out unchanged.
bool AUParseBundleInfo(std::string_view text, AUBundleInfo& out, std::string* error) {
    AUBundleInfo info;
    // Every key seen is kept, known or not, for both the duplicate check and the required-key
    // check at the end.
    std::set<std::string, std::less<>> seen;
    size_t number = 0;
    while (!text.empty()) {
        ++number;
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline is still read, and a trailing newline ends the loop
        // without adding an empty line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::string where = "line " + std::to_string(number) + ": ";
        // Control characters are checked before trimming. Tab, carriage return and bytes of 0x80
        // and above pass, and DEL (0x7F) fails.
        for (char c : line)
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r') || c == 0x7F)
                return fail(error, where + "a control character");
        line = trim(line);
        // Blank and comment lines still advance the line number used in error messages.
        if (line.empty() || line.front() == '#')
            continue;
        // Only the first colon splits the line, so "name: Example: Sine" gives the value "Example:
        // Sine".
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return fail(error, where + "no \"key: value\"");
        const std::string_view key = trim(line.substr(0, colon));
        const std::string_view value = trim(line.substr(colon + 1));
        // The duplicate check comes before the key is matched, so an unknown key given twice is
        // reported as "given twice" and not as unknown.
        if (!seen.insert(std::string(key)).second)
            return fail(error, where + "\"" + std::string(key) + "\" given twice");
        if (value.empty())
            return fail(error, where + "\"" + std::string(key) + "\" has no value");
        if (key == "identifier") {
            info.identifier = value;
        } else if (key == "short-version") {
            info.shortVersion = value;
        } else if (key == "executable" || key == "entry") {
            // plainName rejects any '/', so the executable and entry values cannot name a path
            // outside the bundle folder.
            if (!plainName(value))
                return fail(error, where + "\"" + std::string(key) + "\" must be a plain name");
            (key == "entry" ? info.entry : info.executable) = value;
        } else if (key == "name") {
            info.name = value;
        } else if (key == "type" || key == "subtype" || key == "manufacturer") {
            OSType code = 0;
            if (!fourChars(value, code))
                return fail(error, where + "\"" + std::string(key) + "\" takes four characters");
            (key == "type" ? info.description.componentType
                           : key == "subtype" ? info.description.componentSubType
                                              : info.description.componentManufacturer) = code;
        } else {
            return fail(error, where + "unknown key \"" + std::string(key) + "\"");
        }
    }
    // Required keys are checked only after the whole text is read; short-version and name are
    // optional.
    for (const char* required : {"identifier", "executable", "entry", "type", "subtype", "manufacturer"})
        if (seen.count(required) == 0)
            return fail(error, std::string("no \"") + required + "\"");
    out = std::move(info);
    return true;
}

bool AUReadBundleInfo(const std::string& folder, AUBundleInfo& out, std::string* error) {
    const std::string path = folder + "/" + kAUBundleInfoFile;
    // O_NONBLOCK stops the open from waiting on a FIFO, which fstat then rejects as not a regular
    // file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return fail(error, path + ": " + std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(error, path + ": not a regular file");
    }
    // The size limit is checked before the buffer is allocated.
    if (info.st_size > static_cast<off_t>(kAUBundleInfoMaxBytes)) {
        ::close(fd);
        return fail(error, path + ": larger than " + std::to_string(kAUBundleInfoMaxBytes) + " bytes");
    }
    std::string text(static_cast<size_t>(info.st_size), '\0');
    size_t got = 0;
    // Repeats short reads and reads interrupted by EINTR, and stops at end of file or on an error.
    // The resize then keeps only the bytes actually read.
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    text.resize(got);
    std::string why;
    if (!AUParseBundleInfo(text, out, &why))
        return fail(error, path + ": " + why);
    return true;
}

AUBundle AUBundle::Main() {
    AUBundle b;
    char exe[PATH_MAX];
    // readlink does not null-terminate, so one byte is held back for the terminator.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = 0;
        b.folder = Tool::Disk::splitPath(exe).folder;
    }
    const auto identifier = reinterpret_cast<QDVAUHostBundleIdentifier_t>(AUFindHostService(kQDVAUHostBundleIdentifierName));
    const auto version = reinterpret_cast<QDVAUHostBundleShortVersion_t>(AUFindHostService(kQDVAUHostBundleShortVersionName));
    // A missing host service, or one that returns null, leaves the matching has-flag false.
    if (const char* id = identifier ? identifier() : nullptr) {
        b.info.identifier = id;
        b.hasIdentifier = true;
    }
    if (const char* v = version ? version() : nullptr) {
        b.info.shortVersion = v;
        b.hasShortVersion = true;
    }
    return b;
}

bool AUBundle::AtFolder(const std::string& folder, AUBundle& out, std::string* error) {
    AUBundle b;
    if (!AUReadBundleInfo(folder, b.info, error))
        return false;
    b.folder = folder;
    // The parser requires an identifier, so it is always present here. The short version counts
    // only when it is non-empty.
    b.hasIdentifier = true;
    b.hasShortVersion = !b.info.shortVersion.empty();
    out = std::move(b);
    return true;
}

bool AUBundle::WithIdentifier(std::string_view identifier, AUBundle& out) {
    std::vector<std::string> objects;
    ::dl_iterate_phdr(collectObject, &objects);
    std::set<std::string> folders;
    for (const std::string& object : objects) {
        char resolved[PATH_MAX];
        // realpath resolves symbolic links, so the real folder of each library is the one
        // searched.
        if (::realpath(object.c_str(), resolved) == nullptr)
            continue;
        const std::string folder = Tool::Disk::splitPath(resolved).folder;
        // Each folder is read once, even when several loaded objects share it.
        if (!folders.insert(folder).second)
            continue;
        AUBundle b;
        // The first folder in load order whose identifier matches and whose named executable
        // exists as a regular file wins. Errors from other folders are discarded.
        if (AtFolder(folder, b, nullptr) && b.info.identifier == identifier &&
            isRegularFile(folder + "/" + b.info.executable)) {
            out = std::move(b);
            return true;
        }
    }
    return false;
}

AUURL* AUBundle::CopyBundleURL() const { return folder.empty() ? nullptr : AUURL::CreateWithPath(folder); }

AUURL* AUBundle::CopyResourceURL(std::string_view name, std::string_view type) const {
    // For example, name "icon" and type "png" give folder/icon.png, while an empty type adds no
    // dot. A '/' in either part is refused.
    if (folder.empty() || !plainName(name) || type.find('/') != std::string_view::npos)
        return nullptr;
    std::string path = folder;
    path.append("/").append(name);
    if (!type.empty())
        path.append(".").append(type);
    return isRegularFile(path) ? AUURL::CreateWithPath(path) : nullptr;
}

AUURL* AUBundle::CopyExecutableURL() const {
    if (folder.empty() || info.executable.empty())
        return nullptr;
    // Unlike CopyResourceURL, this does not check that the file exists.
    return AUURL::CreateWithPath(folder + "/" + info.executable);
}
