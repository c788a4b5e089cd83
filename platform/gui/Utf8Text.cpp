// UTF-8 checks, repair and character-boundary cuts of the texts the kit draws.
#include "platform/gui/Utf8Text.h"

#include <cstdint>

namespace VSTGUI {

namespace {

// One sequence at the start of the text.
struct Sequence_t {
    size_t length = 1;      // bytes it takes: a whole character, or the ill-formed part
    bool complete = false;  // a whole well-formed character
    bool drawable = false;  // complete, and no noncharacter
};

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

bool noncharacter(uint32_t code) { return (code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE; }

// The well-formed sequences of UTF-8 (lead byte, then the range its first
// continuation byte must lie in; later ones are 80..BF); the maximal
// well-formed start of an ill-formed one is taken as one piece.
Sequence_t sequenceAt(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return {1, true, true};
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;  // nothing above U+10FFFF
    } else {
        return {1, false, false};  // a continuation byte, C0, C1 or F5..FF
    }
    size_t taken = 1;
    for (; taken < length; ++taken) {
        if (at + taken >= text.size())
            return {taken, false, false};
        const unsigned char next = byte(taken);
        const bool inRange = taken == 1 ? (next >= low && next <= high) : continuation(next);
        if (!inRange)
            return {taken, false, false};
        code = code << 6 | (next & 0x3F);
    }
    return {length, true, !noncharacter(code)};
}

} // namespace

bool isDrawableUtf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const Sequence_t s = sequenceAt(text, at);
        if (!s.drawable)
            return false;
        at += s.length;
    }
    return true;
}

std::string drawableUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t at = 0; at < text.size();) {
        const Sequence_t s = sequenceAt(text, at);
        if (s.drawable)
            out.append(text.substr(at, s.length));
        else
            out.append(ReplacementCharacter);
        at += s.length;
    }
    return out;
}

size_t utf8PrefixBytes(std::string_view text, size_t characters) {
    size_t at = 0;
    for (size_t counted = 0; counted < characters && at < text.size(); ++counted) {
        const Sequence_t s = sequenceAt(text, at);
        // An ill-formed piece counts a character per byte.
        at += s.complete ? s.length : 1;
    }
    return at;
}

} // namespace VSTGUI
