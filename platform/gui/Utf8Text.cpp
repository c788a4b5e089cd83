// UTF-8 checks, repair and character-boundary cuts of the texts the kit draws.
#include "platform/gui/Utf8Text.h"

#include "base/Utf8Cut.h"

#include <cstdint>

namespace VSTGUI {

namespace {

// One sequence at the start of the text, as the kit draws it.
struct Sequence_t {
    size_t length = 1;      // bytes it takes: a whole character, or the ill-formed part
    bool complete = false;  // a whole well-formed character
    bool drawable = false;  // complete, and no noncharacter
};

bool noncharacter(uint32_t code) { return (code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE; }

Sequence_t sequenceAt(std::string_view text, size_t at) {
    const Kel::Utf8Sequence_t s = Kel::utf8SequenceAt(text, at);
    return {s.length, s.complete, s.complete && !noncharacter(s.code)};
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

bool isTypeableCharacter(char32_t code) {
    constexpr char32_t LastCodePoint = 0x10FFFF;
    return code >= 0x20 && !(code >= 0x7F && code < 0xA0) && !(code >= 0xD800 && code <= 0xDFFF) &&
           code <= LastCodePoint;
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
