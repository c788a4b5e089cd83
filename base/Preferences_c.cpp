#include "base/Preferences_c.h"

#include "base/Disk.h"
#include "base/FileLock_c.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Files larger than this are not preferences of ours; they are read as empty.
constexpr off_t MaxFileSize = 64 << 20;

template <typename Time>
int64_t nanoseconds(const Time& t) {
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return {};
}

} // namespace

Preferences_c::Preferences_c(std::string filePath) : path(std::move(filePath)) {}

Preferences_c& Preferences_c::shared() {
    // One store per process (per plug-in library), freed when the library is
    // unloaded. Every write goes straight to the file, so nothing is lost.
    static Preferences_c store(defaultFilePath());
    return store;
}

std::string Preferences_c::defaultFilePath() {
    std::string base;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') {
        base = config;
    } else {
        const std::string home = homeFolder();
        if (home.empty())
            return {};
        base = home + "/.config";
    }
    return base + "/Kelvara/" + Domain + ".prefs";
}

// ---------------------------------------------------------------- encoding

std::string Preferences_c::escape(const std::string& bytes) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (c > 0x20 && c < 0x7F && c != '%') {
            out.push_back(char(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

bool Preferences_c::unescape(const std::string& text, std::string* out) {
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            if (i + 2 >= text.size())
                return false;
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high < 0 || low < 0)
                return false;
            bytes.push_back(char(high * 16 + low));
            i += 2;
        } else if (c > 0x20 && c < 0x7F) {
            bytes.push_back(char(c));
        } else {
            return false;
        }
    }
    *out = std::move(bytes);
    return true;
}

Preferences_c::Map_t Preferences_c::parse(const std::string& text) {
    Map_t map;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;

        if (line.empty() || line[0] == '#')
            continue;
        // "<form> <key> <value>": exactly two blanks.
        const size_t first = line.find(' ');
        if (first != 1)
            continue;
        const size_t second = line.find(' ', first + 1);
        if (second == std::string::npos || line.find(' ', second + 1) != std::string::npos)
            continue;
        std::string key;
        if (!unescape(line.substr(first + 1, second - first - 1), &key) || key.empty())
            continue;
        const std::string field = line.substr(second + 1);

        Value_t value;
        if (line[0] == 'i') {
            const char* begin = field.data();
            const char* finish = begin + field.size();
            auto [ptr, ec] = std::from_chars(begin, finish, value.number);
            if (field.empty() || ec != std::errc() || ptr != finish)
                continue;
        } else if (line[0] == 's') {
            value.isText = true;
            if (!unescape(field, &value.text))
                continue;
        } else {
            continue;
        }
        map[key] = std::move(value);
    }
    return map;
}

std::string Preferences_c::serialise(const Map_t& map) {
    std::string out = std::string("# Kelvara QDV preferences (") + Domain + ")\n";
    for (const auto& [key, value] : map) {
        out += value.isText ? "s " : "i ";
        out += escape(key);
        out += ' ';
        out += value.isText ? escape(value.text) : std::to_string(value.number);
        out += '\n';
    }
    return out;
}

// ---------------------------------------------------------------- file access

Preferences_c::Stamp_t Preferences_c::stampOf() const {
    Stamp_t stamp;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.mtimeNs = nanoseconds(info.st_mtim);
    stamp.ctimeNs = nanoseconds(info.st_ctim);
    return stamp;
}

// Reads the whole file. A missing file reads as empty; false when the file
// exists but cannot be read, is no plain file or is over MaxFileSize. Opened without waiting, so
// a pipe in the file's place cannot hold the caller up.
bool Preferences_c::readFile(std::string* out) const {
    out->clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT;
    struct stat info {};
    // A file larger than any store we write is no file of ours: it reads as
    // empty, and writers leave it alone rather than replace it.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= MaxFileSize;
    if (ok) {
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                ok = false;
            if (n <= 0)
                break;
            out->append(buffer, size_t(n));
            if (out->size() > size_t(MaxFileSize)) {
                out->clear();
                ok = false;
                break;
            }
        }
    }
    ::close(fd);
    return ok;
}

bool Preferences_c::replaceFile(const std::string& text) const {
    static std::atomic<unsigned> counter{0};
    // A link the user put in the file's place stays: the regular file it
    // leads to is replaced, by a new file in that file's folder (a link to
    // anything else is replaced itself).
    std::string replaced;
    if (!Tool::Disk::replacedByWrite(path, replaced))
        return false;
    const std::filesystem::path target(replaced);
    const std::string temp = replaced + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), replaced.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

void Preferences_c::refresh() {
    const Stamp_t now = stampOf();
    if (now == seen)
        return;
    std::string text;
    if (readFile(&text))
        entries = parse(text);
    else
        entries.clear();
    seen = now;
}

bool Preferences_c::write(const std::string& key, const Value_t* value) {
    if (key.empty() || path.empty())
        return false;
    std::lock_guard<std::mutex> guard(mutex);
    const std::filesystem::path target(path);
    std::error_code ec;
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
    FileLock_c fileLock(path + ".lock");
    if (!fileLock.held())
        return false;

    // Merge with whatever the file holds now, so keys written by other
    // processes since the last read are kept.
    std::string text;
    if (!readFile(&text))
        return false;
    Map_t map = parse(text);
    // A value the file already holds (or a key it lacks) is not written
    // again: rewriting the file costs a sync to the disk, and settings are
    // often stored again unchanged (each pad of a kit load, for one).
    const auto found = map.find(key);
    const bool unchanged = value ? found != map.end() && found->second.isText == value->isText &&
                                       found->second.number == value->number && found->second.text == value->text
                                 : found == map.end();
    if (value)
        map[key] = *value;
    else
        map.erase(key);

    if (!unchanged && !replaceFile(serialise(map)))
        return false;
    entries = std::move(map);
    seen = stampOf();
    return true;
}

// ---------------------------------------------------------------- interface

bool Preferences_c::setInteger(const std::string& key, int64_t number) {
    Value_t value;
    value.number = number;
    return write(key, &value);
}

bool Preferences_c::setText(const std::string& key, const std::string& text) {
    Value_t value;
    value.isText = true;
    value.text = text;
    return write(key, &value);
}

bool Preferences_c::remove(const std::string& key) { return write(key, nullptr); }

bool Preferences_c::getInteger(const std::string& key, int64_t* out) {
    if (key.empty() || !out)
        return false;
    std::lock_guard<std::mutex> guard(mutex);
    refresh();
    const auto found = entries.find(key);
    if (found == entries.end() || found->second.isText)
        return false;
    *out = found->second.number;
    return true;
}

bool Preferences_c::getText(const std::string& key, std::string* out) {
    if (key.empty() || !out)
        return false;
    std::lock_guard<std::mutex> guard(mutex);
    refresh();
    const auto found = entries.find(key);
    if (found == entries.end() || !found->second.isText)
        return false;
    *out = found->second.text;
    return true;
}

// ---------------------------------------------------------------- one key read, changed and written

bool Preferences_c::update(const std::string& key,
                           const std::function<bool(const Value_t* now, Value_t* next)>& change) {
    if (key.empty() || path.empty())
        return false;
    std::lock_guard<std::mutex> guard(mutex);
    const std::filesystem::path target(path);
    std::error_code ec;
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
    FileLock_c fileLock(path + ".lock");
    if (!fileLock.held())
        return false;

    // The value as the file holds it now, whatever this store read before.
    std::string text;
    if (!readFile(&text))
        return false;
    Map_t map = parse(text);
    const auto found = map.find(key);
    Value_t next;
    if (!change(found != map.end() ? &found->second : nullptr, &next)) {
        entries = std::move(map);
        seen = stampOf();
        return true;
    }
    // The value it holds already is not written again (see write).
    const bool unchanged = found != map.end() && found->second == next;
    map[key] = std::move(next);
    if (!unchanged && !replaceFile(serialise(map)))
        return false;
    entries = std::move(map);
    seen = stampOf();
    return true;
}

bool Preferences_c::updateInteger(const std::string& key,
                                  const std::function<bool(const int64_t* now, int64_t* next)>& change) {
    return update(key, [&change](const Value_t* now, Value_t* next) {
        next->isText = false;
        return change(now != nullptr && !now->isText ? &now->number : nullptr, &next->number);
    });
}

bool Preferences_c::updateText(const std::string& key,
                               const std::function<bool(const std::string* now, std::string* next)>& change) {
    return update(key, [&change](const Value_t* now, Value_t* next) {
        next->isText = true;
        return change(now != nullptr && now->isText ? &now->text : nullptr, &next->text);
    });
}
