// Hand-edited lines that cannot be read, told once (see KeptLines.h).
#include "base/KeptLines.h"

#include "base/OsLib_c.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <set>

namespace KeptLines {

bool firstTelling(const std::string& file, const std::string& what, std::string* more) {
    static std::mutex toldLock;
    static std::set<std::string> told;
    static std::map<std::string, size_t> toldOfFile;
    if (more != nullptr)
        more->clear();
    std::lock_guard<std::mutex> guard(toldLock);
    // Past the file's last telling nothing more is kept of it: a file of
    // a million unreadable lines holds no memory for the process's life.
    size_t& tellings = toldOfFile[file];
    if (tellings > MaxToldOfFile)
        return false;
    if (!told.insert(file + '\n' + what).second)
        return false;
    const size_t count = ++tellings;
    if (count > MaxToldOfFile) {
        if (count == MaxToldOfFile + 1 && more != nullptr)
            *more = "more lines of " + file + " cannot be read and are kept as they stand";
        return false;
    }
    return true;
}

std::string shown(const std::string& line) {
    std::string out;
    for (size_t i = 0; i < line.size() && i < MaxLineShown; ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c < 0x20 || c == 0x7F) {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", c);
            out += code;
        } else {
            out += char(c);
        }
    }
    if (line.size() > MaxLineShown)
        out += "...";
    return out;
}

std::string unreadText(const std::string& file, int number, const std::string& line) {
    return "line " + std::to_string(number) + " of " + file + " cannot be read and is kept as it stands: " +
           shown(line);
}

void tell(const char* label, const std::string& text) { OsLib_c::tellMachineWide(label, text.c_str()); }

void tellUnread(const char* label, const std::string& file, int number, const std::string& line) {
    std::string more;
    if (firstTelling(file, line, &more))
        tell(label, unreadText(file, number, line));
    else if (!more.empty())
        tell(label, more);
}

} // namespace KeptLines
