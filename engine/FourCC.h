#pragma once
// Four-character block ids of the drum engine's parts, the first character
// in the most significant byte.

namespace Vandrel {

constexpr int fourCC(const char (&text)[5]) {
    return static_cast<int>((static_cast<unsigned>(static_cast<unsigned char>(text[0])) << 24) |
                            (static_cast<unsigned>(static_cast<unsigned char>(text[1])) << 16) |
                            (static_cast<unsigned>(static_cast<unsigned char>(text[2])) << 8) |
                            static_cast<unsigned>(static_cast<unsigned char>(text[3])));
}

} // namespace Vandrel
