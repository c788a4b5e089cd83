// The performance set's entries and its text form (see PerfSet.h).

#include "engine/PerfSet.h"

#include <cstring>

namespace GUI {

namespace {
constexpr char LineEnd = '\n';
bool validEntry(int n) { return n >= 0 && n < PerfSet::Entries; }
} // namespace

// Built with 128 entries, so entry and setEntry index them without growing the list.
PerfSet::PerfSet() { clear(); }

void PerfSet::clear() {
    // Cleared first so that resize makes every entry a default empty path, not only the missing
    // ones.
    entries.clear();
    entries.resize(Entries);
}

const Tool::Disk::Path_c& PerfSet::entry(int n) const {
    return validEntry(n) ? entries[static_cast<size_t>(n)] : Tool::Disk::Path_c::EmptyPath;
}

bool PerfSet::fitsALine(const Tool::Disk::Path_c& path) {
    const std::string& text = path;
    return text.size() <= MaxLineBytes && text.find(LineEnd) == std::string::npos;
}

bool PerfSet::setEntry(int n, const Tool::Disk::Path_c& path) {
    // Written into the file, a line feed would end the entry there and
    // shift every later one.
    if (!validEntry(n) || !fitsALine(path))
        return false;
    entries[static_cast<size_t>(n)] = path;
    return true;
}

bool PerfSet::move(int from, int to) {
    if (!validEntry(from) || !validEntry(to))
        return false;
    const Tool::Disk::Path_c taken = entries[static_cast<size_t>(from)];
    // E.g. move(0, 127) erases entry 0, leaving 127, and inserts at 127, the end; move(5, 2) puts
    // old entry 5 in front of old entry 2.
    entries.erase(entries.begin() + from);
    entries.insert(entries.begin() + to, taken);
    return true;
}

std::string PerfSet::toText() const {
    std::string text;
    for (const Tool::Disk::Path_c& path : entries) {
        text += path;
        text += LineEnd;
    }
    return text;
}

bool PerfSet::fromText(const char* data, size_t size, const char** why) {
    const char* ignored = nullptr;
    // reason aliases *why or a local, so the steps below set it without checking why.
    const char*& reason = why != nullptr ? *why : ignored;
    // Set first so every false return except a long line reports too few lines, including null
    // data with a nonzero size.
    reason = FewLinesReason;
    if (data == nullptr && size > 0)
        return false;
    std::vector<Tool::Disk::Path_c> read;
    read.reserve(Entries);
    size_t at = 0;
    while (read.size() < static_cast<size_t>(Entries) && at < size) {
        const void* found = std::memchr(data + at, LineEnd, size - at);
        const size_t end = found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - data) : size;
        if (end - at > MaxLineBytes) {
            reason = LongLineReason;
            return false;
        }
        read.emplace_back(std::string(data + at, end - at));
        // For "a\nb" (size 3) the lines are "a" then "b" and at ends at 4; a final line feed adds
        // no empty line.
        at = end + 1;
    }
    if (read.size() != static_cast<size_t>(Entries))
        return false;
    // Entries change only once all 128 lines have been read.
    entries = std::move(read);
    reason = nullptr;
    return true;
}

} // namespace GUI
