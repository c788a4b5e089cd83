/*
 * Byte-string helpers of String_c, built on std::string: replacing, comparing and searching with
 * or without case, trimming blanks, splitting, cutting to a buffer's size, reading and writing
 * single bytes as small integers, checking UTF-8 shape, and appending numbers as decimal text. The
 * case-insensitive paths lower-case copies through toLower, which changes only A to Z (lowerByte),
 * so no other byte is ever folded. Every operator+ builds a new string and leaves its operands as
 * they were.
 */
#include "base/String_c.h"

#include <cstdio>

namespace Kel {

// Defined here, once for the process, so every reference to it names the same object.
const String_c String_c::EmptyString;

// A negative `from` counts as 0, and a `from` at or past the end changes nothing.
String_c& String_c::replace(char what, char with, int from) {
    for (size_t i = from > 0 ? static_cast<size_t>(from) : 0; i < size(); ++i)
        if ((*this)[i] == what)
            (*this)[i] = with;
    return *this;
}

// Null pointers are taken as empty text. An empty pattern returns at once, because find would
// match an empty pattern at every index.
String_c& String_c::replace(const char* what, const char* with, int from) {
    const std::string pattern(what ? what : "");
    const std::string replacement(with ? with : "");
    if (pattern.empty())
        return *this;
    size_t i = find(pattern, from > 0 ? static_cast<size_t>(from) : 0);
    while (i != npos) {
        std::string::replace(i, pattern.size(), replacement);
        // The search resumes after the inserted text: replacing "a" with "aa" in "a" gives "aa"
        // and stops, instead of finding its own output again.
        i = find(pattern, i + replacement.size());
    }
    return *this;
}

// Without case, "ABC" and "abd" compare as "abc" and "abd", so the result is negative.
int String_c::compare(const String_c& other, bool caseSensitive) const {
    if (caseSensitive)
        return std::string::compare(other);
    String_c a(*this), b(other);
    return a.toLower().std::string::compare(b.toLower());
}

bool String_c::contains(const String_c& other, bool caseSensitive) const {
    // An empty needle is found in any text, the empty text included.
    if (other.empty())
        return true;
    if (caseSensitive)
        return find(other) != npos;
    String_c a(*this), b(other);
    return a.toLower().find(b.toLower()) != npos;
}

String_c& String_c::trim() {
    // Only 0x20 counts as a blank, so tabs and line ends stay. A text made only of blanks becomes
    // empty.
    const size_t first = find_first_not_of(' ');
    if (first == npos) {
        clear();
        return *this;
    }
    const size_t last = find_last_not_of(' ');
    *this = String_c(substr(first, last - first + 1));
    return *this;
}

void String_c::tokenize(std::vector<String_c>& out, char delimiter) const {
    // The output is cleared first, and runs of delimiters yield no fields: "a,,b," split at ','
    // gives {"a", "b"}.
    out.clear();
    size_t i = 0;
    while (i < size()) {
        while (i < size() && (*this)[i] == delimiter)
            ++i;
        if (i >= size())
            break;
        size_t end = find(delimiter, i);
        if (end == npos)
            end = size();
        out.emplace_back(substr(i, end - i));
        i = end;
    }
}

bool String_c::truncateLength(int n) {
    if (n < 0)
        n = 0;
    if (size() <= static_cast<size_t>(n))
        return false;
    // The cut keeps n - 1 bytes: "hello" with n = 4 becomes "hel" and returns true, n = 0 empties
    // it, and "hi" with n = 2 stays as it is and returns false.
    resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
    return true;
}

String_c String_c::left(unsigned n) const { return n >= size() ? *this : String_c(substr(0, n)); }

String_c String_c::right(unsigned n) const { return n >= size() ? *this : String_c(substr(size() - n)); }

int String_c::getIntRep(unsigned index) const {
    // The byte is read as signed, so 0xFF gives -1. An index past the end gives 0.
    return index < size() ? static_cast<int>(static_cast<signed char>((*this)[index])) : 0;
}

// Only the low 8 bits are kept: 256 appends 0 and -1 appends 0xFF, so getIntRep gives back every
// value from -128 to 127.
void String_c::appendIntRep(int value) { push_back(static_cast<char>(static_cast<unsigned>(value) & 0xFFu)); }

String_c& String_c::toLower() {
    for (char& c : *this)
        c = lowerByte(c);
    return *this;
}

bool String_c::isUTF8Compliant() const {
    int expected = 0;
    // "\xC3\xA9" passes and "\xC3A" fails; a lead byte whose continuation bytes are cut off by the
    // end leaves expected above 0, so it fails too.
    for (unsigned char byte : *this) {
        int ones = 0;
        for (unsigned mask = 0x80; mask && (byte & mask); mask >>= 1)
            ++ones;
        if (expected == 0) {
            if (ones >= 2)
                expected = ones - 1;
        } else {
            if (ones != 1)
                return false;
            --expected;
        }
    }
    return expected == 0;
}

String_c operator+(const String_c& a, char c) {
    String_c r(a);
    r.push_back(c);
    return r;
}

String_c operator+(const String_c& a, const String_c& b) {
    String_c r(a);
    r.append(b);
    return r;
}

String_c operator+(const String_c& a, const char* b) {
    String_c r(a);
    if (b)
        r.append(b);
    return r;
}

String_c operator+(const String_c& a, int value) {
    char buf[16];
    // Sixteen bytes hold any 32-bit int with its sign and terminator, "-2147483648" being the
    // longest.
    std::snprintf(buf, sizeof buf, "%d", value);
    return a + static_cast<const char*>(buf);
}

String_c operator+(const String_c& a, double value) {
    char buf[400];
    // %f writes every digit before the point plus six after it (1.5 gives "1.500000"); 400 bytes
    // hold even the largest double written that way.
    std::snprintf(buf, sizeof buf, "%f", value);
    return a + static_cast<const char*>(buf);
}

} // namespace Kel
