// The preferences store: one file of lines per domain, read again when it
// changed and changed under a lock every process takes (see Preferences_c.h).
#include "base/Preferences_c.h"

#include "base/Disk.h"
#include "base/FileLock_c.h"
#include "base/KeptLines.h"
#include "base/NewFile_c.h"
#include "base/Utf8Cut.h"
#include "base/WriteFailure.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Files larger than this are not preferences of ours; they are read as empty.
constexpr off_t MaxFileSize = 64 << 20;
// What the preferences' messages about their lines begin with.
constexpr const char* TellingLabel = "Preferences";
// A new file is the user's alone.
constexpr unsigned NewFilePermissions = 0600;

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

std::atomic<bool> tellUnreadLines{true};

// What a failed write tells: the heading, and what follows for the user.
constexpr const char* NotSavedTitle = "Could not save QDV preferences file!";
constexpr const char* NotSavedOutcome = "Changed settings apply until QDV is closed, but are not kept.";
// What follows of a write QDV makes by itself as it starts: no change of the
// user's is lost.
constexpr const char* NotSavedOwnOutcome =
    "No setting you changed is lost: QDV could not store values it keeps by itself (the defaults of settings not "
    "stored yet, the count of its starts), and uses them until it is closed.";
constexpr const char* TooLargeReason = "It is larger than any preferences file of QDV, so it is not replaced.";

// The first line of every file written.
std::string header() { return std::string("# Kelvara QDV preferences (") + Preferences_c::Domain + ")"; }

// The file named where there is no path for want of a home folder.
std::string unplacedFile() { return std::string("~/.config/Kelvara/") + Preferences_c::Domain + ".prefs"; }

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
        const std::string home = Tool::Disk::homeFolder();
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

// The fields of a line as users write it: runs of blanks (spaces, tabs, a
// carriage return left by an editor of another system) separate them and
// may stand before the first and after the last.
std::vector<std::string> Preferences_c::fieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    for (size_t at = 0; at < line.size();) {
        while (at < line.size() && blank(line[at]))
            ++at;
        const size_t from = at;
        while (at < line.size() && !blank(line[at]))
            ++at;
        if (at > from)
            fields.push_back(line.substr(from, at - from));
    }
    return fields;
}

Preferences_c::Map_t Preferences_c::parse(const std::string& text) const {
    Map_t map;
    const std::string written = header();
    std::string after;
    // The line of each key's value, and the later lines of the same key,
    // which are kept as they stand.
    std::map<std::string, int> lineOfKey;
    std::map<std::string, std::vector<int>> repeats;
    std::map<std::string, std::string> usedLine;
    // A byte-order mark an editor put before the first line is no part of it.
    size_t start = Kel::byteOrderMarkLength(text);
    for (int number = 1; start < text.size(); ++number) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;

        const std::vector<std::string> fields = fieldsOf(line);
        if (fields.empty() || line == written)
            continue;
        // A comment of the user's is kept as it stands.
        if (fields[0][0] == '#') {
            map.unread.push_back({after, line});
            continue;
        }
        // "<form> <key> <value>"; an empty text has no value field.
        Value_t value;
        std::string key;
        const bool emptyText = fields.size() == 2 && fields[0] == "s";
        bool read = (fields.size() == 3 || emptyText) && unescape(fields[1], &key) && !key.empty();
        const std::string field = fields.size() == 3 ? fields[2] : std::string();
        if (read && fields[0] == "i") {
            const char* finish = field.data() + field.size();
            auto [ptr, ec] = std::from_chars(field.data(), finish, value.number);
            read = ec == std::errc() && ptr == finish;
        } else if (read && fields[0] == "s") {
            value.isText = true;
            read = unescape(field, &value.text);
        } else {
            read = false;
        }
        if (!read) {
            // Kept for every write after, and told once.
            map.unread.push_back({after, line});
            tellUnread(number, line);
            continue;
        }
        // A key given again (a hand edit added below the line it meant
        // to change, say): the first line's value is used, as the user
        // reads the file from its top, and the later lines are kept.
        if (const auto first = lineOfKey.find(key); first != lineOfKey.end()) {
            map.unread.push_back({after, line});
            repeats[key].push_back(number);
            continue;
        }
        lineOfKey[key] = number;
        usedLine[key] = line;
        map.lines[key] = Line_t{number, line};
        after = key;
        map[key] = std::move(value);
    }
    for (const auto& [key, lines] : repeats)
        tellRepeated(key, lineOfKey[key], usedLine[key], lines);
    return map;
}

void Preferences_c::setTellUnreadLines(bool on) { tellUnreadLines.store(on); }

bool Preferences_c::firstTelling(const std::string& what) const {
    std::string more;
    if (!tellUnreadLines.load())
        return false;
    if (KeptLines::firstTelling(path, what, &more))
        return true;
    if (!more.empty())
        pendingTellings.push_back(more);
    return false;
}

void Preferences_c::tellUnread(int number, const std::string& line) const {
    if (firstTelling(line))
        pendingTellings.push_back(KeptLines::unreadText(path, number, line));
}

void Preferences_c::tellRepeated(const std::string& key, int used, const std::string& usedText,
                                 const std::vector<int>& lines) const {
    // Told once for the key, whatever its lines.
    if (lines.empty() || !firstTelling("repeated key\n" + key))
        return;
    std::string numbers;
    for (size_t k = 0; k < lines.size(); ++k)
        numbers += (k == 0 ? "" : ", ") + std::to_string(lines[k]);
    const std::string rest = lines.size() == 1 ? "line " + numbers + " is kept as it stands"
                                               : "lines " + numbers + " are kept as they stand";
    pendingTellings.push_back("the key " + escape(key) + " stands on more than one line of " + path + ": line " +
                              std::to_string(used) + " is used (" + KeptLines::shown(usedText) + "); " + rest +
                              " and not used");
}

void Preferences_c::tellPending() {
    std::vector<std::string> telling;
    {
        std::lock_guard<std::mutex> guard(mutex);
        telling.swap(pendingTellings);
    }
    for (const std::string& text : telling)
        KeptLines::tell(TellingLabel, text);
}

std::string Preferences_c::serialise(const Map_t& map) {
    std::string out = header() + "\n";
    // The lines kept go after the entry they followed; those of an entry
    // removed since, where it stood.
    std::vector<Unread_t> kept = map.unread;
    std::stable_sort(kept.begin(), kept.end(), [](const Unread_t& a, const Unread_t& b) { return a.after < b.after; });
    auto next = kept.cbegin();
    const auto keepUpTo = [&](const std::string& key, bool withKey) {
        for (; next != kept.cend() && (next->after < key || (withKey && next->after == key)); ++next)
            out += next->line + '\n';
    };
    for (const auto& [key, value] : map) {
        keepUpTo(key, false);
        out += value.isText ? "s " : "i ";
        out += escape(key);
        out += ' ';
        out += value.isText ? escape(value.text) : std::to_string(value.number);
        out += '\n';
        keepUpTo(key, true);
    }
    for (; next != kept.cend(); ++next)
        out += next->line + '\n';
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
// exists but cannot be read, is no plain file or is over MaxFileSize, and
// `why` (where given) says which. Opened without waiting, so a pipe in the
// file's place cannot hold the caller up.
bool Preferences_c::readFile(std::string* out, std::string* why) const {
    out->clear();
    std::string reason;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            return true;
        reason = WriteFailure::reasonOf(errno);
    }
    struct stat info {};
    // A file larger than any store we write is no file of ours: it reads as
    // empty, and writers leave it alone rather than replace it.
    if (reason.empty() && ::fstat(fd, &info) != 0)
        reason = WriteFailure::reasonOf(errno);
    else if (reason.empty() && S_ISDIR(info.st_mode))
        reason = WriteFailure::reasonOf(EISDIR);
    else if (reason.empty() && !S_ISREG(info.st_mode))
        reason = "It is no regular file.";
    else if (reason.empty() && info.st_size > MaxFileSize)
        reason = TooLargeReason;
    if (reason.empty()) {
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                reason = WriteFailure::reasonOf(errno);
            if (n <= 0)
                break;
            out->append(buffer, size_t(n));
            if (out->size() > size_t(MaxFileSize)) {
                out->clear();
                reason = TooLargeReason;
                break;
            }
        }
    }
    if (fd >= 0)
        ::close(fd);
    if (why != nullptr)
        *why = reason;
    return reason.empty();
}

bool Preferences_c::replaceFile(const std::string& text) const {
    // A link the user put in the file's place stays; a file the user may not
    // write is left as it is (EACCES).
    return NewFile_c::replaceThroughLinks(path, text.data(), text.size(), NewFilePermissions,
                                          NewFile_c::Permissions_t::UnderUmask);
}

void Preferences_c::refresh() {
    const Stamp_t now = stampOf();
    if (now == seen)
        return;
    std::string text;
    entries = readFile(&text) ? parse(text) : Map_t();
    seen = now;
}

bool Preferences_c::changeFile(const std::function<bool(Map_t& map)>& change, bool own) {
    std::string why;
    bool done = false;
    {
        std::lock_guard<std::mutex> guard(mutex);
        done = changeFileLocked(change, &why);
    }
    // Told with no lock held: a box may wait for the user.
    tellPending();
    if (!done)
        WriteFailure::tellOnce(NotSavedTitle, path.empty() ? unplacedFile() : path, why,
                               own ? NotSavedOwnOutcome : NotSavedOutcome);
    return done;
}

bool Preferences_c::changeFileLocked(const std::function<bool(Map_t& map)>& change, std::string* why) {
    if (path.empty()) {
        *why = WriteFailure::noHomeReason();
        return false;
    }
    const std::filesystem::path target(path);
    std::error_code ec;
    if (target.has_parent_path() && !std::filesystem::create_directories(target.parent_path(), ec) && ec) {
        *why = "Its folder " + target.parent_path().string() + " cannot be made: " + WriteFailure::reasonOf(ec.value());
        return false;
    }
    FileLock_c fileLock(path + ".lock");
    if (!fileLock.held()) {
        *why = WriteFailure::reasonOf(fileLock);
        return false;
    }

    // The entries as the file holds them now, so keys written by other
    // processes since the last read are kept.
    std::string text;
    if (!readFile(&text, why))
        return false;
    Map_t map = parse(text);
    // Rewriting the file costs a sync to the disk, and settings are often
    // stored again unchanged (each pad of a kit load, for one): a file the
    // change left as it was is not written again.
    if (change(map)) {
        errno = 0;
        if (!replaceFile(serialise(map))) {
            *why = WriteFailure::reasonOf(errno != 0 ? errno : EIO);
            return false;
        }
    }
    entries = std::move(map);
    seen = stampOf();
    return true;
}

bool Preferences_c::write(const std::string& key, const Value_t* value) {
    if (key.empty())
        return false;
    return changeFile([&key, value](Map_t& map) {
        const auto found = map.find(key);
        const bool unchanged = value ? found != map.end() && found->second == *value : found == map.end();
        if (!unchanged)
            map.lines.erase(key);
        if (value)
            map[key] = *value;
        else
            map.erase(key);
        return !unchanged;
    });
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
    bool found = false;
    {
        std::lock_guard<std::mutex> guard(mutex);
        refresh();
        const auto at = entries.find(key);
        found = at != entries.end() && !at->second.isText;
        if (found)
            *out = at->second.number;
    }
    tellPending();
    return found;
}

bool Preferences_c::getText(const std::string& key, std::string* out) {
    if (key.empty() || !out)
        return false;
    bool found = false;
    {
        std::lock_guard<std::mutex> guard(mutex);
        refresh();
        const auto at = entries.find(key);
        found = at != entries.end() && at->second.isText;
        if (found)
            *out = at->second.text;
    }
    tellPending();
    return found;
}

// ---------------------------------------------------------------- one key read, changed and written

bool Preferences_c::update(const std::string& key, const ValueChange_t& change, Store_t how) {
    if (key.empty())
        return false;
    return changeFile(
        [&key, &change, how](Map_t& map) {
            // The value as the file holds it now, whatever this store read
            // before.
            const auto found = map.find(key);
            // A default never takes the place of a hand edit kept unread.
            if (how == Store_t::Default && found == map.end() && map.keepsLineOf(key))
                return false;
            Value_t next;
            bool keepNow = false;
            if (!change(found != map.end() ? &found->second : nullptr, &next, &keepNow))
                return false;
            if (keepNow && found != map.end()) {
                // A value the caller cannot use is a hand edit: no default
                // takes its place, and a change is stored with its line
                // kept as it stands, below the new one.
                if (how == Store_t::Default)
                    return false;
                const auto line = map.lines.find(key);
                if (line != map.lines.end())
                    map.unread.push_back({key, line->second.text});
                map.lines.erase(key);
                map[key] = std::move(next);
                return true;
            }
            const bool unchanged = found != map.end() && found->second == next;
            if (!unchanged)
                map.lines.erase(key);
            map[key] = std::move(next);
            return !unchanged;
        },
        how != Store_t::Change);
}

bool Preferences_c::updateInteger(const std::string& key,
                                  const std::function<bool(const int64_t* now, int64_t* next)>& change, Store_t how) {
    return update(
        key,
        [&change](const Value_t* now, Value_t* next, bool*) {
            next->isText = false;
            return change(now != nullptr && !now->isText ? &now->number : nullptr, &next->number);
        },
        how);
}

bool Preferences_c::updateText(const std::string& key,
                               const std::function<bool(const std::string* now, std::string* next)>& change,
                               Store_t how) {
    return updateTextKeeping(
        key, [&change](const std::string* now, std::string* next, bool*) { return change(now, next); }, how);
}

bool Preferences_c::updateTextKeeping(const std::string& key, const TextChange_t& change, Store_t how) {
    return update(
        key,
        [&change](const Value_t* now, Value_t* next, bool* keepNow) {
            next->isText = true;
            return change(now != nullptr && now->isText ? &now->text : nullptr, &next->text, keepNow);
        },
        how);
}

void Preferences_c::tellUnusable(const std::string& key, const std::string& why) {
    Line_t line;
    {
        std::lock_guard<std::mutex> guard(mutex);
        refresh();
        const auto found = entries.lines.find(key);
        if (found != entries.lines.end())
            line = found->second;
        if (line.number > 0 && firstTelling("unusable\n" + line.text))
            pendingTellings.push_back("line " + std::to_string(line.number) + " of " + path +
                                      " cannot be used and is kept as it stands: " + KeptLines::shown(line.text) +
                                      "\n" + why);
    }
    tellPending();
}

// ---------------------------------------------------------------- defaults

bool Preferences_c::Map_t::keepsLineOf(const std::string& key) const {
    for (const Unread_t& kept : unread) {
        const std::vector<std::string> fields = fieldsOf(kept.line);
        if (fields.empty() || fields[0][0] == '#')
            continue;
        for (const std::string& field : fields) {
            std::string read;
            if (field == key || (unescape(field, &read) && read == key))
                return true;
        }
    }
    return false;
}

bool Preferences_c::writeDefault(const std::string& key, const Value_t& value) {
    if (key.empty())
        return false;
    bool stored = false;
    const bool reached = changeFile(
        [&key, &value, &stored](Map_t& map) {
            if (map.count(key) != 0 || map.keepsLineOf(key))
                return false;
            map[key] = value;
            stored = true;
            return true;
        },
        true);
    return reached && stored;
}

bool Preferences_c::setDefaultInteger(const std::string& key, int64_t number) {
    Value_t value;
    value.number = number;
    return writeDefault(key, value);
}

bool Preferences_c::setDefaultText(const std::string& key, const std::string& text) {
    Value_t value;
    value.isText = true;
    value.text = text;
    return writeDefault(key, value);
}
