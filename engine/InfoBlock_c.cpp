// The typed header block of kit and loop files.
#include "engine/InfoBlock_c.h"

#include <cstring>

// A negative dataSize leaves no buffer, and then getSize and getType return 0.
InfoBlock_c::InfoBlock_c(int type, int dataSize) {
    if (dataSize >= 0)
        allocate(type, dataSize + HeadBytes);
}

// A totalSize smaller than the 8-byte head leaves no buffer.
InfoBlock_c::InfoBlock_c(int type, int totalSize, bool allocateBuffer) {
    if (allocateBuffer && totalSize >= HeadBytes)
        allocate(type, totalSize);
}

void InfoBlock_c::allocate(int type, int totalSize) {
    // The size is rounded up to whole 32-bit words: a totalSize of 13 gives 4 words (16 bytes).
    // make_unique of an array zeroes the words.
    const size_t count = (static_cast<size_t>(totalSize) + 3) / 4;
    words = std::make_unique<uint32_t[]>(count);
    words[0] = static_cast<uint32_t>(type);
    words[1] = static_cast<uint32_t>(totalSize);
}

int InfoBlock_c::getSize() const { return words ? static_cast<int>(words[1]) : 0; }

int InfoBlock_c::getType() const { return words ? static_cast<int>(words[0]) : 0; }

// Nothing is copied when there is no buffer or no data, because count is then 0 or less.
void InfoBlock_c::setData(const void* src) {
    const int count = getSize() - HeadBytes;
    if (words && src != nullptr && count > 0)
        std::memcpy(words.get() + 2, src, static_cast<size_t>(count));
}

void* InfoBlock_c::getData() { return words ? words.get() + 2 : nullptr; }

void* InfoBlock_c::getInfoBlock() { return words.get(); }
