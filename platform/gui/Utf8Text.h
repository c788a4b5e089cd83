#pragma once
// Text as the kit draws it: UTF-8 whatever a caller hands in. Names of files,
// texts of old kits and cuts made by byte counts can hold bytes that are no
// UTF-8 (a Latin-1 "Caf\xe9.wav", half a character at the end of a cut); a
// drawing library that refuses such text must never see it. Every ill-formed
// sequence (the longest start of a well-formed one, or else one byte), every
// surrogate and every noncharacter (U+FDD0 to U+FDEF, U+xxFFFE, U+xxFFFF)
// becomes U+FFFD, the replacement character; a well-formed text stays as it
// is.

#include "base/Utf8Cut.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace VSTGUI {

// The replacement character, U+FFFD, in UTF-8.
inline constexpr std::string_view ReplacementCharacter = Kel::Utf8Replacement;

// True when the text is well-formed UTF-8 without surrogates and
// noncharacters: it is drawn as it is.
bool isDrawableUtf8(std::string_view text);

// The text with every ill-formed sequence and noncharacter replaced by U+FFFD.
std::string drawableUtf8(std::string_view text);

// True for a code point a key may type into a text: no control character
// (C0, DEL, C1), no surrogate, nothing above U+10FFFF.
bool isTypeableCharacter(char32_t code);

// The bytes of the first `characters` characters of the text: a cut there
// never splits a character. A well-formed sequence counts as one character,
// so does each byte of an ill-formed one.
size_t utf8PrefixBytes(std::string_view text, size_t characters);

} // namespace VSTGUI
