// Hand-edited lines that cannot be read, told once (see KeptLines.h).
#include "base/KeptLines.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <set>

namespace KeptLines {

bool firstTelling(const char* label, const std::string& file, const std::string& what) {
    static std::mutex toldLock;
    static std::set<std::string> told;
    static std::map<std::string, size_t> toldOfFile;
    std::lock_guard<std::mutex> guard(toldLock);
    if (!told.insert(file + '\n' + what).second)
        return false;
    const size_t count = ++toldOfFile[file];
    if (count > MaxToldOfFile) {
        if (count == MaxToldOfFile + 1)
            std::fprintf(stderr, "[Kelvara] %s: more lines of %s cannot be read and are kept as they stand\n", label,
                         file.c_str());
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

void tellUnread(const char* label, const std::string& file, int number, const std::string& line) {
    if (!firstTelling(label, file, line))
        return;
    std::fprintf(stderr, "[Kelvara] %s: line %d of %s cannot be read and is kept as it stands: %s\n", label, number,
                 file.c_str(), shown(line).c_str());
}

} // namespace KeptLines
