// Cuts of UTF-8 text to a byte limit that never split a character.
#include "base/Utf8Cut.h"

#include <cstring>

namespace Kel {

namespace {

// A continuation byte has the bit pattern 10xxxxxx.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

} // namespace

size_t utf8CutLength(const char* text, size_t length, size_t limit) {
    if (text == nullptr)
        return 0;
    if (length <= limit)
        return length;
    constexpr size_t LongestContinuation = 3;
    size_t n = limit;
    // Moves back over at most three continuation bytes to the lead byte. For bytes 61 C3 A9 with
    // limit 2, text[2] is a continuation byte, so n becomes 1; text[1] is a lead byte, so 1 is
    // returned.
    for (size_t back = 0; back < LongestContinuation && n > 0 && continuation(text[n]); ++back)
        --n;
    // When four continuation bytes in a row leave no lead byte within reach, the cut stays at
    // `limit`.
    return continuation(text[n]) ? limit : n;
}

Utf8Sequence_t utf8SequenceAt(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    // Bytes below 0x80 are ASCII: one byte, complete, its own code point.
    if (lead < 0x80)
        return {1, true, lead};
    // The well-formed sequences: the lead byte, then the range its first
    // continuation byte must lie in; later ones are 80..BF.
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    uint32_t code = 0;
    // C0 and C1 are not accepted as lead bytes, since every two-byte sequence they start is
    // over-long.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;  // no over-long forms
        else if (lead == 0xED)
            high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;  // no over-long forms
        else if (lead == 0xF4)
            high = 0x8F;  // nothing above U+10FFFF
    } else {
        return {1, false, 0};  // a continuation byte, C0, C1 or F5..FF
    }
    for (size_t taken = 1; taken < length; ++taken) {
        // On failure the length is the number of bytes that still formed a valid start: E2 82
        // followed by the end of the text or by 41 gives {2, false}.
        if (at + taken >= text.size())
            return {taken, false, 0};
        const unsigned char next = byte(taken);
        const bool inRange = taken == 1 ? (next >= low && next <= high) : continuation(char(next));
        if (!inRange)
            return {taken, false, 0};
        // Each continuation byte adds six bits: E2 82 AC gives 0x2 << 12 | 0x02 << 6 | 0x2C =
        // 0x20AC.
        code = code << 6 | (next & 0x3F);
    }
    return {length, true, code};
}

std::string wellFormedUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const Utf8Sequence_t s = utf8SequenceAt(text, at);
        if (s.complete)
            out.append(text.substr(at, s.length));
        else
            out.append(Utf8Replacement);
        at += s.length;
    }
    return out;
}

std::string controlsEscaped(std::string_view text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    constexpr uint32_t LastC0 = 0x1F, Delete = 0x7F, FirstC1 = 0x80, LastC1 = 0x9F;
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const Utf8Sequence_t s = utf8SequenceAt(text, at);
        // Only complete sequences can be controls. Every control is at most 0x9F, so two hex
        // digits always suffice: C2 85 becomes \x85 and a tab becomes \x09.
        const bool control = s.complete && (s.code <= LastC0 || s.code == Delete || (s.code >= FirstC1 && s.code <= LastC1));
        if (control) {
            out += "\\x";
            out += Hex[s.code >> 4];
            out += Hex[s.code & 0x0F];
        } else {
            // Ill-formed bytes are copied as they are, s.length bytes at a time.
            out.append(text.substr(at, s.length));
        }
        at += s.length;
    }
    return out;
}

void copyUtf8Bounded(char* buffer, size_t size, const char* text) {
    if (buffer == nullptr || size == 0)
        return;
    const char* t = text != nullptr ? text : "";
    // One byte is kept back for the terminator, so the cut limit is size - 1.
    const size_t n = utf8CutLength(t, std::strlen(t), size - 1);
    std::memcpy(buffer, t, n);
    buffer[n] = 0;
}

size_t byteOrderMarkLength(std::string_view text) {
    constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";  // U+FEFF
    // A text shorter than the three-byte mark cannot match it and gives 0.
    return text.substr(0, ByteOrderMark.size()) == ByteOrderMark ? ByteOrderMark.size() : 0;
}

} // namespace Kel
