// The text form of a user sample folder (see UserSamplePath_c.h).

#include "engine/UserSamplePath_c.h"

#include "base/Utf8Cut.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {
constexpr char FieldSeparator = '|';
// A single blank stands for an empty field, so restore, which drops empty pieces, still finds two.
constexpr const char* EmptyField = " ";
constexpr char LineEnd = '\n';
// What a path of the text form cannot hold: the field separator, line ends.
constexpr const char* LineBreakers = "|\n\r";
} // namespace

Kel::String_c UserSamplePath_c::cleanName(const Kel::String_c& text) {
    Kel::String_c clean = text;
    // E.g. "Kicks|Old" becomes "Kicks Old"; left in, the separator would split the stored line.
    for (char& c : clean)
        if (c == FieldSeparator || c == '\n' || c == '\r')
            c = ' ';
    clean.trim();
    return clean;
}

bool UserSamplePath_c::fitsALine(const Tool::Disk::Path_c& path) {
    return path.find_first_of(LineBreakers) == Kel::String_c::npos;
}

Kel::String_c UserSamplePath_c::store() const {
    const Kel::String_c trimmed = cleanName(name);
    // E.g. path "/s" with an empty name is stored as "/s| ".
    Kel::String_c line = path.empty() ? Kel::String_c(EmptyField) : Kel::String_c(path);
    line += FieldSeparator;
    line += trimmed.empty() ? Kel::String_c(EmptyField) : trimmed;
    return line;
}

bool UserSamplePath_c::restore(const Kel::String_c& line) {
    std::vector<Kel::String_c> pieces;
    size_t start = 0;
    while (start <= line.size()) {
        size_t end = line.find(FieldSeparator, start);
        if (end == Kel::String_c::npos)
            end = line.size();
        // Empty pieces are skipped, so "a||b" yields two pieces and an empty line yields none.
        if (end > start)
            pieces.emplace_back(line.substr(start, end - start));
        start = end + 1;
    }
    // Cleared before the checks, so a refused line leaves an empty entry.
    path = Tool::Disk::Path_c();
    name.clear();
    if (pieces.size() != 2)
        return false;
    // A folder needs a path: a path field of blanks only is the empty-field
    // mark.
    const Tool::Disk::Path_c read(pieces[0]);
    if (read.find_first_not_of(' ') == Kel::String_c::npos)
        return false;
    path = read;
    name = cleanName(pieces[1]);
    return true;
}

std::vector<UserSamplePath_c> UserSamplePath_c::readList(const char* data, size_t size, size_t maxLine,
                                                        std::vector<RefusedLine_t>* refused) {
    std::vector<UserSamplePath_c> out;
    if (data == nullptr)
        return out;
    // A byte-order mark that an editor put before the first line is no part
    // of its folder.
    size_t at = Kel::byteOrderMarkLength(std::string_view(data, size));
    while (at < size) {
        const void* found = std::memchr(data + at, LineEnd, size - at);
        const size_t end = found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - data) : size;
        UserSamplePath_c entry;
        // Lines over maxLine bytes are refused without parsing; a refused line records how many
        // folders were accepted before it.
        if (end - at <= maxLine && entry.restore(Kel::String_c(std::string(data + at, end - at))))
            out.push_back(entry);
        else if (refused != nullptr)
            refused->push_back({out.size(), std::string(data + at, end - at)});
        // As end is size when no line feed is left, at passes size and the loop ends; a final line
        // feed adds no empty line.
        at = end + 1;
    }
    return out;
}

std::string UserSamplePath_c::writeList(const std::vector<UserSamplePath_c>& list,
                                        const std::vector<RefusedLine_t>& refused) {
    std::string text;
    size_t next = 0;
    const auto refusedUpTo = [&](size_t taken) {
        // Refused lines must come sorted by takenBefore, as readList gives them; those with
        // takenBefore k go just before folder k, e.g. 0 before the first folder.
        for (; next < refused.size() && refused[next].takenBefore <= taken; ++next) {
            text += refused[next].text;
            text += LineEnd;
        }
    };
    for (size_t k = 0; k < list.size(); ++k) {
        refusedUpTo(k);
        text += list[k].store();
        text += LineEnd;
    }
    // SIZE_MAX writes the remaining refused lines after the last folder, including any whose
    // takenBefore exceeds the list's size.
    refusedUpTo(SIZE_MAX);
    return text;
}
