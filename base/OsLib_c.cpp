/*
 * Connects the program to the platform: a monotonic millisecond clock, sleeping, the current
 * thread's id, the double-click time from the user's GTK 3 settings, preferences and message
 * boxes. Every preference call passes through usableKey and then goes to Preferences_c::shared().
 * Integers are stored as 64 bits but read back as their low 32 bits, and byte chunks are stored as
 * upper-case hexadecimal text. Message boxes get their text as UTF-8 through toDisplayText and are
 * handed to Responder_c, either waited on, kept for a window, or answered later through a
 * callback.
 */
#include "base/OsLib_c.h"

#include "base/Disk.h"
#include "base/Preferences_c.h"
#include "base/Responder_c.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>
#include <pthread.h>
#include <time.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The preference calls below refuse an empty key, or one that is not valid UTF-8, before it
// reaches the preferences store.
bool usableKey(const Kel::String_c& key) { return !key.empty() && key.isUTF8Compliant(); }

// A null key becomes the empty string, which usableKey then refuses, so a null key fails like an
// empty one.
Kel::String_c keyOf(const char* key) { return Kel::String_c(key ? key : ""); }

// Only digits and upper-case A-F are read; any other character counts as 0 (lower-case 'b' gives
// 0, 'B' gives 11), so text should pass chunkOfText's check first.
int digitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// A byte chunk's stored text: two upper-case hexadecimal digits a byte.
std::string chunkText(const void* bytes, size_t count) {
    static const char* digits = "0123456789ABCDEF";
    const auto* data = static_cast<const unsigned char*>(bytes);
    std::string text;
    text.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        // For byte 167, 167 >> 4 = 10 gives 'A' and 167 & 15 = 7 gives '7', so the text is "A7".
        text.push_back(digits[data[i] >> 4]);
        text.push_back(digits[data[i] & 15]);
    }
    return text;
}

// The bytes of a stored chunk text (see OsLib_c::recallChunk).
std::vector<unsigned char> chunkBytes(const std::string& text) {
    // An odd-length text loses its last character: "ABC" gives one byte, 0xAB.
    std::vector<unsigned char> bytes(text.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(16 * digitValue(text[2 * i]) + digitValue(text[2 * i + 1]));
    return bytes;
}

// The value of "gtk-double-click-time" in the [Settings] group of a GTK 3
// settings file; -1 when absent or not a number.
int readGtkDoubleClickTime(const std::string& file) {
    // A settings file is small; only its first 64 KiB are read. Anything
    // but a plain file (a pipe would hold the open up) counts as absent.
    struct stat info {};
    // stat follows symbolic links, so a link to a plain settings file is still read.
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    std::ifstream in(file, std::ios::binary);
    std::string text(64 * 1024, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    // gcount is the number of bytes actually read, so a shorter file shrinks the buffer to its own
    // size.
    text.resize(size_t(in.gcount()));
    std::istringstream lines(text);

    std::string line;
    bool inSettings = false;
    int found = -1;
    // found is set again on every matching line, so the last occurrence wins, and an invalid last
    // value brings the result back to -1.
    while (std::getline(lines, line)) {
        auto trim = [](std::string s) {
            const size_t a = s.find_first_not_of(" \t\r");
            const size_t b = s.find_last_not_of(" \t\r");
            return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
        };
        line = trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line[0] == '[') {
            // The header must read exactly "[Settings]" after trimming; any other group header
            // ends the settings section.
            inSettings = line == "[Settings]";
            continue;
        }
        const size_t eq = line.find('=');
        if (!inSettings || eq == std::string::npos || trim(line.substr(0, eq)) != "gtk-double-click-time")
            continue;
        const std::string value = trim(line.substr(eq + 1));
        char* end = nullptr;
        errno = 0;
        const long ms = std::strtol(value.c_str(), &end, 10);
        // Only a whole number from 1 to 60000 is taken: "250ms" fails because end does not reach
        // the terminator, and "0" falls outside the range.
        found = (!value.empty() && *end == 0 && errno == 0 && ms > 0 && ms <= 60000) ? int(ms) : -1;
    }
    return found;
}

} // namespace

// ---------------------------------------------------------------- clock, threads

int64_t OsLib_c::getMilliseconds() {
    // The steady clock is the monotonic clock since system start.
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count();
}

// Zero or negative times return at once; the result is 0 either way.
int OsLib_c::xSleep(int ms) {
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return 0;
}

int64_t OsLib_c::getCurrentThreadID() {
    // Not kept in a thread-local variable: the first use of such a variable
    // on a new thread inside a library opened with dlopen allocates memory,
    // which the audio thread must never do. Nor asked of the kernel, which
    // costs a system call on every block: the thread library keeps the id
    // in its thread record, and a thread's CPU-time clock id is made from it
    // by the kernel's fixed encoding (clock id = ~id * 8 + 6).
    clockid_t clock = 0;
    // A negative id is undone by dropping the low three bits and inverting: for thread id 1234 the
    // clock id is ~1234 * 8 + 6 = -9874, -9874 >> 3 = -1235, and ~(-1235) = 1234.
    if (pthread_getcpuclockid(pthread_self(), &clock) == 0 && clock < 0)
        return ~(static_cast<int64_t>(clock) >> 3);
    // Used when the call fails or gives a clock id that is not negative; this costs a system call.
    return static_cast<int64_t>(::gettid());
}

int OsLib_c::getDoubleClickTreshold() {
    std::string config;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative or empty XDG_CONFIG_HOME is ignored, and ~/.config is used in its place.
    if (xdg && xdg[0] == '/') {
        config = xdg;
    } else {
        const std::string home = Tool::Disk::homeFolder();
        if (home.empty())
            return 1000;
        config = home + "/.config";
    }
    const int ms = readGtkDoubleClickTime(config + "/gtk-3.0/settings.ini");
    // 1000 ms is used when no home folder, no settings file or no valid value is found.
    return ms > 0 ? ms : 1000;
}

// ---------------------------------------------------------------- preferences

bool OsLib_c::remindLong(const char* key, int value) { return remindLong(keyOf(key), value); }

bool OsLib_c::remindLong(const Kel::String_c& key, int value) {
    if (!usableKey(key))
        return false;
    return Preferences_c::shared().setInteger(key, value);
}

bool OsLib_c::recallLong(const char* key, int* value) { return recallLong(keyOf(key), value); }

bool OsLib_c::recallLong(const Kel::String_c& key, int* value) {
    if (!usableKey(key) || !value)
        return false;
    int64_t stored = 0;
    if (!Preferences_c::shared().getInteger(key, &stored))
        return false;
    *value = int(uint32_t(uint64_t(stored)));  // low 32 bits
    return true;
}

bool OsLib_c::remindStringCore(const char* key, const Kel::String_c& text) {
    return remindStringCore(keyOf(key), text);
}

bool OsLib_c::remindStringCore(const Kel::String_c& key, const Kel::String_c& text) {
    // Empty text is refused, so an empty string cannot be stored under a key.
    if (!usableKey(key) || text.empty())
        return false;
    return Preferences_c::shared().setText(key, text);
}

bool OsLib_c::recallStringCore(const char* key, Kel::String_c* text) { return recallStringCore(keyOf(key), text); }

bool OsLib_c::recallStringCore(const Kel::String_c& key, Kel::String_c* text) {
    if (!usableKey(key) || !text)
        return false;
    // The output is cleared first, so any failure below leaves it empty.
    text->clear();
    std::string stored;
    if (!Preferences_c::shared().getText(key, &stored))
        return false;
    // Stored text longer than MaxPrefTextBytes is refused, and the output stays empty.
    if (stored.size() > size_t(MaxPrefTextBytes))
        return false;
    text->assign(stored);
    return true;
}

bool OsLib_c::remindDefaultLong(const Kel::String_c& key, int value) {
    return usableKey(key) && Preferences_c::shared().setDefaultInteger(key, value);
}

bool OsLib_c::remindDefaultString(const Kel::String_c& key, const Kel::String_c& text) {
    return usableKey(key) && !text.empty() && Preferences_c::shared().setDefaultText(key, text);
}

bool OsLib_c::remindDefaultChunk(const Kel::String_c& key, const void* bytes, int count) {
    if (count <= 0 || !bytes)
        return false;
    // The default is stored as the chunk's hexadecimal text, the same form remindChunk uses.
    return remindDefaultString(key, Kel::String_c(chunkText(bytes, size_t(count))));
}

bool OsLib_c::remindChunk(const char* key, const void* bytes, int count) { return remindChunk(keyOf(key), bytes, count); }

bool OsLib_c::remindChunk(const Kel::String_c& key, const void* bytes, int count) {
    if (count <= 0 || !bytes)
        return false;
    return remindStringCore(key, Kel::String_c(chunkText(bytes, size_t(count))));
}

bool OsLib_c::recallChunk(const char* key, void** bytes, int* count) { return recallChunk(keyOf(key), bytes, count); }

bool OsLib_c::recallChunk(const Kel::String_c& key, void** bytes, int* count) {
    if (!bytes || !count)
        return false;
    Kel::String_c text;
    if (!recallStringCore(key, &text))
        return false;
    const std::vector<unsigned char> read = chunkBytes(text);
    // Two extra zero bytes follow the data, so the block can also be read as a terminated string;
    // it comes from malloc and goes to the caller, and *bytes is set even to null.
    auto* block = static_cast<unsigned char*>(std::malloc(read.size() + 2));
    *bytes = block;
    if (!block)
        return false;
    std::copy(read.begin(), read.end(), block);
    block[read.size()] = 0;
    block[read.size() + 1] = 0;
    *count = int(read.size());
    return true;
}

bool OsLib_c::recallPathCore(const char* key, Tool::Disk::Path_c* path) { return recallPathCore(keyOf(key), path); }

bool OsLib_c::recallPathCore(const Kel::String_c& key, Tool::Disk::Path_c* path) {
    if (!path)
        return false;
    Kel::String_c text;
    const bool read = recallStringCore(key, &text);
    *path = read ? Tool::Disk::Path_c(text) : Tool::Disk::Path_c();
    return read;
}

bool OsLib_c::updateLong(const Kel::String_c& key, const std::function<bool(const int* now, int* next)>& change,
                         bool own) {
    if (!usableKey(key))
        return false;
    // The store calls the lambda with the current value, or with null when none is stored;
    // returning false leaves the store unchanged, and own chooses the Own store over Change.
    return Preferences_c::shared().updateInteger(
        key,
        [&change](const int64_t* now, int64_t* next) {
            // A caller's change sees the same low-32-bit value recallLong would return.
            const int low = now != nullptr ? int(uint32_t(uint64_t(*now))) : 0;  // as recallLong reads it
            int value = 0;
            if (!change(now != nullptr ? &low : nullptr, &value))
                return false;
            *next = value;
            return true;
        },
        own ? Preferences_c::Store_t::Own : Preferences_c::Store_t::Change);
}

bool OsLib_c::updateChunk(const Kel::String_c& key, const ChunkChange_t& change, bool asDefault) {
    if (!usableKey(key))
        return false;
    return Preferences_c::shared().updateTextKeeping(
        key,
        [&change](const std::string* now, std::string* next, bool* keepNow) {
            // A text no reader takes (longer than recallChunk reads, or no
            // chunk at all) is a hand edit.
            std::vector<unsigned char> bytes;
            // The stored text counts as a chunk only when it fits MaxPrefTextBytes and passes
            // chunkOfText; otherwise change gets null with a count of 0.
            const bool chunk =
                now != nullptr && now->size() <= size_t(MaxPrefTextBytes) && chunkOfText(Kel::String_c(*now), bytes);
            bool keepStored = now != nullptr && !chunk;
            std::vector<unsigned char> made;
            // An empty result aborts the update as well as a false one, since remindChunk cannot
            // store zero bytes either.
            if (!change(chunk ? bytes.data() : nullptr, int(bytes.size()), made, keepStored) || made.empty())
                return false;
            *keepNow = now != nullptr && keepStored;
            *next = chunkText(made.data(), made.size());
            return true;
        },
        asDefault ? Preferences_c::Store_t::Default : Preferences_c::Store_t::Change);
}

// "0aFF" is refused because of the lower-case 'a'; an empty text is accepted and gives zero bytes.
bool OsLib_c::chunkOfText(const Kel::String_c& text, std::vector<unsigned char>& bytes) {
    bytes.clear();
    if (text.size() % 2 != 0)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    bytes = chunkBytes(text);
    return true;
}

void OsLib_c::tellUnusable(const Kel::String_c& key, const std::string& why) {
    if (usableKey(key))
        Preferences_c::shared().tellUnusable(key, why);
}

// ---------------------------------------------------------------- boxes

Kel::String_c OsLib_c::toDisplayText(const char* text) {
    Kel::String_c source(text ? text : "");
    if (source.isUTF8Compliant())
        return source;
    Kel::String_c converted;
    converted.reserve(source.size() * 2);
    // Text that is not UTF-8 is read as one character per byte and re-encoded: byte 0xE9 becomes
    // 0xC3 0xA9.
    for (unsigned char c : source) {
        if (c < 0x80) {
            converted.push_back(char(c));
        } else {
            converted.push_back(char(0xC0 | (c >> 6)));
            converted.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return converted;
}

bool OsLib_c::ErrorAlert(const char* heading, const char* text, bool yesNo) {
    MessageBox_t box;
    box.heading = toDisplayText(heading);
    box.text = toDisplayText(text);
    box.informational = yesNo;
    if (yesNo)
        box.buttons = {"Yes", "No"};
    else
        box.buttons = {"OK"};
    // True when the first button was chosen: OK, or Yes in a question.
    return Responder_c::current().showMessage(box) == 0;
}

Tool::Disk::FileStamp_t OsLib_c::preferencesStamp() {
    return Tool::Disk::stampOf(Tool::Disk::Path_c(Preferences_c::shared().filePath()));
}

namespace {

MessageBox_t messageOf(const char* title, const char* message) {
    MessageBox_t box;
    box.heading = OsLib_c::toDisplayText(title);
    box.text = OsLib_c::toDisplayText(message);
    box.buttons = {"OK"};
    return box;
}

} // namespace

bool OsLib_c::tellUser(const char* title, const char* message) { return tellUserFor(nullptr, title, message); }

bool OsLib_c::tellUser(const Kel::String_c& title, const Kel::String_c& message) {
    return tellUser(title.c_str(), message.c_str());
}

// The box is handed on and not waited for, so the result is always true; tellUser passes a null
// owner.
bool OsLib_c::tellUserFor(const void* instance, const char* title, const char* message) {
    MessageBox_t box = messageOf(title, message);
    box.owner = instance;
    Responder_c::tellKeepingForWindow(box);
    return true;
}

bool OsLib_c::tellMachineWide(const char* title, const char* message) {
    MessageBox_t box = messageOf(title, message);
    box.machineWide = true;
    Responder_c::tellKeepingForWindow(box);
    return true;
}

bool OsLib_c::askUser(const char* title, const char* question) { return ErrorAlert(title, question, true); }

void OsLib_c::askUserThen(const char* title, const char* question, const void* owner,
                          std::function<bool(bool yes)> answered) {
    MessageBox_t box;
    box.heading = toDisplayText(title);
    box.text = toDisplayText(question);
    box.informational = true;
    box.buttons = {"Yes", "No"};
    box.owner = owner;
    // Button 0 means yes; with no callback the answer counts as handled (true), and the callback
    // is copied into the lambda, so it outlives this call.
    Responder_c::current().startQuestion(box, [answered](int button) { return !answered || answered(button == 0); });
}

bool OsLib_c::askUser(const Kel::String_c& title, const Kel::String_c& question) {
    return askUser(title.c_str(), question.c_str());
}
