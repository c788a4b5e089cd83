// The library's records: equality and the line forms of the cache files.

#include "engine/LibrarianItems.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <limits>
#include <locale.h>

namespace Tool::Search {

namespace {

// With this scale, two floats compare equal when floor(x × 1000) matches. For example, 1.0004 and
// 1.0009 both give 1000 and are equal, while 1.0009 and 1.0011 give 1000 and 1001 and differ.
constexpr float ThousandthScale = 1000.0f;

// Because scaledFloor reads NaN as -1, a NaN field compares equal to NaN and also to -1.0; both
// give -1000.
bool floatsEqual(float a, float b) {
    return scaledFloor(a, ThousandthScale) == scaledFloor(b, ThousandthScale);
}

// These are the characters that isspace accepts in the C locale, so readInt skips the same leading
// white space as atoi, whatever locale the host has set.
bool isCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Trimmed of blanks, as every text of a line is once read.
Kel::String_c trimmed(std::string_view text) {
    // Only the blank ' ' is trimmed; tabs stay. For example, "  ab c " becomes "ab c". Empty or
    // all-blank text gives an empty string.
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return Kel::String_c(text.substr(first, text.find_last_not_of(' ') + 1 - first));
}

// The path and the name every line form begins with. False when the path
// holds a NUL byte or the name is only blanks: neither could be written
// back as a line that reads the same.
bool takePathAndName(const std::string_view* fields, Tool::Disk::Path_c& path, Kel::String_c& name) {
    // The path is kept exactly as the field holds it, untrimmed; only the name is trimmed.
    path = Tool::Disk::Path_c(Kel::String_c(fields[0]));
    name = trimmed(fields[1]);
    return path.find('\0') == Kel::String_c::npos && !name.empty();
}

// Clears the record and takes the line's fields, its path and its name;
// false, the record cleared, for a line to reject. A cache's records must
// name files inside their folder.
template <class Item>
bool takeLine(Item& item, const Kel::String_c& line, std::string_view* fields, bool insideFolder) {
    // Clearing first means that fields the line does not set keep their unset values, not values
    // from an earlier record.
    item.clear();
    // The checks short-circuit in order: split, then path and name, then the folder check when it
    // applies. Any failure falls through to the second clear.
    if (Line::split(line, Item::LineFields, fields) && takePathAndName(fields, item.path, item.name) &&
        (!insideFolder || Line::isInsideFolder(item.path)))
        return true;
    // Cleared again because takePathAndName may already have filled the path and name before a
    // later check failed.
    item.clear();
    return false;
}

// The texts that end a line, trimmed, from its fields in order.
void takeTexts(const std::string_view* fields, std::initializer_list<Kel::String_c*> texts) {
    // Fields are taken one per text, in list order. The callers pass f + 9 with five texts (9 + 5
    // = 14) or f + 5 with five texts (5 + 5 = 10), which uses up exactly LineFields.
    for (Kel::String_c* text : texts)
        *text = trimmed(*fields++);
}

// Path and name are appended with blankIfEmpty false, so an empty path or name leaves only a bare
// "|".
void appendPathAndName(Kel::String_c& line, const Tool::Disk::Path_c& path, const Kel::String_c& name) {
    Line::appendText(line, path, false);
    Line::appendText(line, name, false);
}

} // namespace

// Differing lengths return false at once; otherwise each byte pair is compared after lowerByte.
bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Kel::lowerByte(a[i]) != Kel::lowerByte(b[i]))
            return false;
    return true;
}

// For example, value 2.5 with scale 1000 gives 2500. A NaN becomes -1 before scaling, so at scale
// 1000 it gives -1000.
int64_t scaledFloor(float value, float scale) {
    if (std::isnan(value))
        value = -1.0f;
    const float product = value * scale;
    const double floored = std::floor(static_cast<double>(product));
    // 2^63 is exact in double; anything at or beyond it (or infinite) saturates.
    constexpr double Limit = 9223372036854775808.0;
    // This also catches +infinity and products that round past 2^63, such as 1e20 × 1000.
    if (floored >= Limit)
        return std::numeric_limits<int64_t>::max();
    // Exactly -2^63 passes this check and converts without loss.
    if (floored < -Limit)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(floored);
}

// ---------------------------------------------------------------------------
// Line pieces

namespace Line {

// For example, "a|b\nc" appends "a b c|". Only the text just appended is scanned, starting at
// `start`, so earlier fields stay as they are. An empty text with blankIfEmpty becomes " |", which
// split keeps as a field and trimmed reads back as empty.
void appendText(Kel::String_c& line, const Kel::String_c& text, bool blankIfEmpty) {
    if (text.empty() && blankIfEmpty) {
        line.append(" |");
        return;
    }
    const size_t start = line.size();
    line.append(text);
    for (size_t i = line.find_first_of("|\n", start); i != Kel::String_c::npos; i = line.find_first_of("|\n", i + 1))
        line[i] = ' ';
    line.push_back('|');
}

void appendInt(Kel::String_c& line, int value) {
    // Sixteen bytes are enough: the longest int text, "-2147483648", has 11 characters. to_chars
    // writes no terminator, so only buffer..end is appended.
    char buffer[16];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    line.append(buffer, end);
    line.push_back('|');
}

void appendFloat(Kel::String_c& line, float value) {
    // A value that could not be read back as written is written as what a
    // reader makes of it: NaN unset, infinities the largest float.
    if (std::isnan(value))
        value = -1.0f;
    else if (std::isinf(value))
        value = value > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
    // With the sign, the point and six decimals, the largest float needs 47 characters. For
    // example, 1.5 is written as "1.500000|".
    char buffer[64];  // the largest float takes 39 digits before the point
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, 6).ptr;
    line.append(buffer, end);
    line.push_back('|');
}

// Reads optional C-locale white space and one sign, then digits up to the first non-digit. For
// example, "  -12x" gives -12, and an empty field gives 0.
int readInt(std::string_view field) {
    size_t i = 0;
    while (i < field.size() && isCSpace(field[i]))
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-'))
        negative = field[i++] == '-';
    constexpr int64_t Max = std::numeric_limits<int>::max();
    constexpr int64_t Min = std::numeric_limits<int>::min();
    int64_t value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
        value = value * 10 + (field[i] - '0');
        // Capping at Max + 1 keeps the int64 from overflowing and still lets "-2147483648" read
        // exactly, since -(Max + 1) equals Min. "99999999999" gives Max.
        if (value > Max + 1)  // past both ends; the rest of the digits change nothing
            value = Max + 1;
    }
    if (negative)
        return static_cast<int>(-value < Min ? Min : -value);
    return static_cast<int>(value > Max ? Max : value);
}

float readFloat(std::string_view field) {
    // The file is written in the C locale whatever the host has set.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    // strtod wants a terminated text; short fields need no allocation.
    char buffer[64];
    // Fields shorter than 64 bytes are copied with a terminator into the stack buffer; longer ones
    // go into longField.
    std::string longField;
    const char* text = buffer;
    if (field.size() < sizeof buffer) {
        field.copy(buffer, field.size());
        buffer[field.size()] = 0;
    } else {
        longField.assign(field);
        text = longField.c_str();
    }
    // The C locale is created once, on the first call. If newlocale failed, plain strtod under the
    // host locale is used instead.
    const double value = cLocale != nullptr ? strtod_l(text, nullptr, cLocale) : std::strtod(text, nullptr);
    if (!std::isfinite(value))
        return 0.0f;
    constexpr double Largest = std::numeric_limits<float>::max();
    // For example, "1e39" lies past float's range and gives the largest float, not infinity.
    if (value > Largest)
        return std::numeric_limits<float>::max();
    if (value < -Largest)
        return -std::numeric_limits<float>::max();
    return static_cast<float>(value);
}

bool split(const Kel::String_c& line, unsigned count, std::vector<Kel::String_c>& fields) {
    line.tokenize(fields, '|');
    // Returns true when at least `count` fields result; more are allowed.
    return fields.size() >= count;
}

// `fields` must have room for `count` views. For example, "a||b|" with count 2 gives "a" and "b",
// because runs of "|" are skipped. A blank field " " is kept. Anything after the count-th field is
// never examined.
bool split(std::string_view line, unsigned count, std::string_view* fields) {
    unsigned found = 0;
    size_t at = 0;
    while (found < count) {
        while (at < line.size() && line[at] == '|')
            ++at;
        // False when the line ends before `count` fields have been found.
        if (at >= line.size())
            return false;
        size_t end = line.find('|', at);
        if (end == std::string_view::npos)
            end = line.size();
        fields[found++] = line.substr(at, end - at);
        at = end;
    }
    return true;
}

bool isInsideFolder(const Tool::Disk::Path_c& path) {
    if (path.empty() || path.front() == '/' || path.find('\0') != Kel::String_c::npos)
        return false;
    size_t start = 0;
    // Using `<=` also checks the last component, including the empty one after a trailing "/". For
    // example, "a/../b" is rejected at its ".." component, while "a/..b" is accepted because that
    // component is three characters long.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == Kel::String_c::npos)
            end = path.size();
        if (end - start == 2 && path[start] == '.' && path[start + 1] == '.')
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace Line

// ---------------------------------------------------------------------------
// Pads

Kel::String_c LibrarianPadItem_c::dumpToString() const {
    // The field order here must match the indices read in restoreFromString: path, name,
    // soundLength as f[2], the six ints as f[3] to f[8], then five texts, 14 fields in all.
    Kel::String_c line;
    appendPathAndName(line, path, name);
    Line::appendFloat(line, soundLength);
    Line::appendInt(line, sampleRate);
    Line::appendInt(line, bitDepth);
    Line::appendInt(line, rating);
    Line::appendInt(line, type);
    Line::appendInt(line, generator);
    Line::appendInt(line, channels);
    for (const Kel::String_c* text : {&description, &user1, &user2, &user3, &user4})
        Line::appendText(line, *text);
    return line;
}

bool LibrarianPadItem_c::restoreFromString(const Kel::String_c& line) {
    std::string_view f[LineFields];
    // Pad paths must stay inside the pad folder.
    if (!takeLine(*this, line, f, true))
        return false;
    soundLength = Line::readFloat(f[2]);
    sampleRate = Line::readInt(f[3]);
    bitDepth = Line::readInt(f[4]);
    rating = Line::readInt(f[5]);
    type = Line::readInt(f[6]);
    generator = Line::readInt(f[7]);
    channels = Line::readInt(f[8]);
    takeTexts(f + 9, {&description, &user1, &user2, &user3, &user4});
    return true;
}

bool operator==(const LibrarianPadItem_c& a, const LibrarianPadItem_c& b) {
    // The path is not compared, so the same pad found at two paths counts as equal.
    return equalNoCase(a.name, b.name) && floatsEqual(a.soundLength, b.soundLength) && a.sampleRate == b.sampleRate &&
           a.bitDepth == b.bitDepth && a.rating == b.rating && a.type == b.type && a.generator == b.generator &&
           a.channels == b.channels && equalNoCase(a.description, b.description) && equalNoCase(a.user1, b.user1) &&
           equalNoCase(a.user2, b.user2) && equalNoCase(a.user3, b.user3) && equalNoCase(a.user4, b.user4);
}

// ---------------------------------------------------------------------------
// Loops

Kel::String_c LibrarianLoopItem_c::dumpToString() const {
    // Loop order: path, name, bars, rating, sampleRate, bitDepth, tempo (the only float), slices,
    // channels, then five texts, 14 fields.
    Kel::String_c line;
    appendPathAndName(line, path, name);
    Line::appendInt(line, bars);
    Line::appendInt(line, rating);
    Line::appendInt(line, sampleRate);
    Line::appendInt(line, bitDepth);
    Line::appendFloat(line, tempo);
    Line::appendInt(line, slices);
    Line::appendInt(line, channels);
    for (const Kel::String_c* text : {&description, &user1, &user2, &user3, &user4})
        Line::appendText(line, *text);
    return line;
}

bool LibrarianLoopItem_c::restoreFromString(const Kel::String_c& line) {
    std::string_view f[LineFields];
    if (!takeLine(*this, line, f, true))
        return false;
    bars = Line::readInt(f[2]);
    rating = Line::readInt(f[3]);
    sampleRate = Line::readInt(f[4]);
    bitDepth = Line::readInt(f[5]);
    tempo = Line::readFloat(f[6]);
    slices = Line::readInt(f[7]);
    channels = Line::readInt(f[8]);
    takeTexts(f + 9, {&description, &user1, &user2, &user3, &user4});
    return true;
}

bool operator==(const LibrarianLoopItem_c& a, const LibrarianLoopItem_c& b) {
    return equalNoCase(a.name, b.name) && a.bars == b.bars && a.rating == b.rating && a.sampleRate == b.sampleRate &&
           a.bitDepth == b.bitDepth && floatsEqual(a.tempo, b.tempo) && a.slices == b.slices &&
           a.channels == b.channels && equalNoCase(a.description, b.description) && equalNoCase(a.user1, b.user1) &&
           equalNoCase(a.user2, b.user2) && equalNoCase(a.user3, b.user3) && equalNoCase(a.user4, b.user4);
}

// ---------------------------------------------------------------------------
// Kits

Kel::String_c LibrarianKitItem_c::dumpToString() const {
    // Kit order: path, name, type, multisampled, rating, then style and the four user texts, 10
    // fields.
    Kel::String_c line;
    appendPathAndName(line, path, name);
    Line::appendInt(line, type);
    Line::appendInt(line, multisampled);
    Line::appendInt(line, rating);
    for (const Kel::String_c* text : {&style, &user1, &user2, &user3, &user4})
        Line::appendText(line, *text);
    return line;
}

bool LibrarianKitItem_c::restoreFromString(const Kel::String_c& line) {
    std::string_view f[LineFields];
    if (!takeLine(*this, line, f, true))
        return false;
    type = Line::readInt(f[2]);
    multisampled = Line::readInt(f[3]);
    rating = Line::readInt(f[4]);
    takeTexts(f + 5, {&style, &user1, &user2, &user3, &user4});
    return true;
}

bool operator==(const LibrarianKitItem_c& a, const LibrarianKitItem_c& b) {
    return equalNoCase(a.name, b.name) && a.type == b.type && a.multisampled == b.multisampled &&
           a.rating == b.rating && equalNoCase(a.style, b.style) && equalNoCase(a.user1, b.user1) &&
           equalNoCase(a.user2, b.user2) && equalNoCase(a.user3, b.user3) && equalNoCase(a.user4, b.user4);
}

// ---------------------------------------------------------------------------
// MIDI grooves

Kel::String_c LibrarianMidiItem_c::dumpToString() const {
    // A groove has no text fields after the name, so its line has four fields.
    Kel::String_c line;
    appendPathAndName(line, path, name);
    Line::appendInt(line, style);
    Line::appendInt(line, tempo);
    return line;
}

bool LibrarianMidiItem_c::restoreFromString(const Kel::String_c& line) {
    std::string_view f[LineFields];
    // Checked without the folder rule, because a groove's path may be absolute.
    if (!takeLine(*this, line, f, false))
        return false;
    style = Line::readInt(f[2]);
    tempo = Line::readInt(f[3]);
    return true;
}

bool operator==(const LibrarianMidiItem_c& a, const LibrarianMidiItem_c& b) {
    return equalNoCase(a.name, b.name) && a.style == b.style && a.tempo == b.tempo;
}

} // namespace Tool::Search
