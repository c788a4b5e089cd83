#pragma once
// The system's one text type: a byte string with case-insensitive compare,
// trimming, splitting, cutting and number formatting. Text is bytes; where it
// meets the operating system it is taken as UTF-8.

#include <string>
#include <vector>

namespace Kel {

class String_c : public std::string {
public:
    using std::string::string;
    String_c() = default;
    String_c(const std::string& s) : std::string(s) {}
    String_c(std::string&& s) : std::string(std::move(s)) {}

    // The one process-wide empty string, handed out by reference where an
    // operation has no text to return.
    static const String_c EmptyString;

    // Every byte equal to `what` at index `from` or later becomes `with`.
    String_c& replace(char what, char with, int from = 0);
    // Replaces every occurrence of `what` (never empty) by `with`, searching
    // from `from`; the inserted text is not searched again.
    String_c& replace(const char* what, const char* with, int from = 0);
    using std::string::replace;

    // Negative, zero or positive; bytes compare unsigned, a shorter string
    // on an equal prefix is smaller. Case-insensitive compares lower-cased copies.
    int compare(const String_c& other, bool caseSensitive) const;
    using std::string::compare;
    bool contains(const String_c& other, bool caseSensitive) const;

    // Removes leading and trailing blanks (0x20 only).
    String_c& trim();
    // Splits at `delimiter`, dropping empty fields.
    void tokenize(std::vector<String_c>& out, char delimiter) const;
    // Over n bytes: cut to n - 1 bytes (room for a terminating zero in an
    // n-byte buffer) and return true.
    bool truncateLength(int n);

    String_c left(unsigned n) const;
    String_c right(unsigned n) const;

    int getIntRep(unsigned index) const;
    void appendIntRep(int value);

    String_c& toLower();
    // Counts leading one-bits only: a lead byte announces its continuation
    // bytes, and every continuation byte must look like one.
    bool isUTF8Compliant() const;
};

// Lower-cases one byte taken as a signed character: only A to Z change.
inline char lowerByte(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

String_c operator+(const String_c& a, char c);
String_c operator+(const String_c& a, const String_c& b);
String_c operator+(const String_c& a, const char* b);
String_c operator+(const String_c& a, int value);
String_c operator+(const String_c& a, double value);

} // namespace Kel
