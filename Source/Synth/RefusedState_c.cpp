// A refused state's bytes, kept as they came.
#include "Source/Synth/RefusedState_c.h"

#include <new>

// Clears any earlier bytes and baseline first, so an empty, null or failed call leaves nothing
// kept.
bool RefusedState_c::keep(const void* data, size_t size) {
    forget();
    if (data == nullptr || size == 0)
        return false;
    try {
        const auto* first = static_cast<const uint8_t*>(data);
        bytes.assign(first, first + size);
    } catch (const std::bad_alloc&) {
        forget();
        return false;
    }
    kept = true;
    return true;
}

void RefusedState_c::forget() {
    // Swapping with an empty vector releases the buffer's memory, which clear alone would keep.
    std::vector<uint8_t>().swap(bytes);
    baseline.clear();
    kept = false;
}
