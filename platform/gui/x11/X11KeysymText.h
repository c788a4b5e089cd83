#pragma once
// The character an X key symbol types: Latin-1 key symbols by their code,
// Unicode key symbols (0x01000000 + code point) and the legacy sets
// (Latin-2, Cyrillic, Greek, the euro sign ...) by their Unicode code point.

#include <cstdint>

namespace VSTGUI {

// The Unicode code point the key symbol types; 0 for a key symbol that
// types no character (function keys, dead keys, control characters).
char32_t characterOfKeysym(uint32_t keysym);

} // namespace VSTGUI
