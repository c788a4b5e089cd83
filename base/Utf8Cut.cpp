// Cuts of UTF-8 text to a byte limit that never split a character.
#include "base/Utf8Cut.h"

#include <cstring>

namespace Kel {

namespace {

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

} // namespace

size_t utf8CutLength(const char* text, size_t length, size_t limit) {
    if (text == nullptr)
        return 0;
    if (length <= limit)
        return length;
    constexpr size_t LongestContinuation = 3;
    size_t n = limit;
    for (size_t back = 0; back < LongestContinuation && n > 0 && continuation(text[n]); ++back)
        --n;
    return continuation(text[n]) ? limit : n;
}

void copyUtf8Bounded(char* buffer, size_t size, const char* text) {
    if (buffer == nullptr || size == 0)
        return;
    const char* t = text != nullptr ? text : "";
    const size_t n = utf8CutLength(t, std::strlen(t), size - 1);
    std::memcpy(buffer, t, n);
    buffer[n] = 0;
}

} // namespace Kel
