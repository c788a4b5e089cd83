/*
 * Wraps a caller's byte chunk or mallocs its own, and reads it as 32-bit words by index; the
 * readers check the index against whole words (size / 4) before touching memory, and set copies
 * bytes in while clearing any tail.
 */
#include "base/Utilities.h"

#include <cstdlib>
#include <cstring>

MemC_c::MemC_c(int size_, void* pointer) {
    if (size_ < 0)
        size_ = 0;
    if (pointer) {
        data = static_cast<uint8_t*>(pointer);
        size = size_;
    } else {
        // One byte beyond the size, so a zero size still asks malloc for a byte.
        data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size_) + 1));
        size = data ? size_ : 0;
        owned = data != nullptr;
    }
}

MemC_c::~MemC_c() {
    if (owned)
        std::free(data);
    data = nullptr;
    size = 0;
}

int MemC_c::readWord(int i) const {
    int32_t v;
    // Word i covers bytes 4i to 4i+3 (i = 2 reads bytes 8 to 11); memcpy reads them at any
    // alignment.
    std::memcpy(&v, data + 4 * static_cast<size_t>(i), 4);
    return v;
}

bool MemC_c::getPtr(int i, void** out) const {
    static char emptyText[1] = {0};
    if (!out || !inRange(i))
        return false;
    if (!data) {
        *out = emptyText;
        return false;
    }
    *out = data + 4 * static_cast<size_t>(i);
    return true;
}

bool MemC_c::getChId(int i, int* out) const {
    if (!out || !inRange(i))
        return false;
    if (!data) {
        *out = 0;
        return false;
    }
    *out = readWord(i);
    return true;
}

bool MemC_c::getLong(int i, int* out) const {
    if (!out)
        return false;
    *out = 0;
    if (!data || !inRange(i))
        return false;
    *out = readWord(i);
    return true;
}

bool MemC_c::set(const void* source, int n) {
    if (!source || !data)
        return false;
    if (n < 0)
        n = 0;
    if (n > size)
        n = size;
    // A shorter copy leaves no old bytes behind: size 8, n 3 leaves bytes 3 to 7 zero.
    if (n < size)
        std::memset(data, 0, static_cast<size_t>(size));
    std::memcpy(data, source, static_cast<size_t>(n));
    return true;
}
