// A part's machine-wide parameter row read from and written to the user's
// preferences.
#include "Source/Synth/PrefChunk.h"

#include "Source/Synth/ParaSet_c.h"
#include "base/OsLib_c.h"

#include <cstdlib>
#include <memory>
#include <new>

namespace PrefChunk {

bool recall(ParaSet_c& set, const Kel::String_c& key) {
    void* data = nullptr;
    int size = 0;
    if (!OsLib_c::recallChunk(key, &data, &size))
        return false;
    if (data != nullptr && size > 0)
        set.setChunk(data, size, 0);
    std::free(data);
    return true;
}

bool store(ParaSet_c& set, const Kel::String_c& key) {
    const int room = set.getChunkSize(0);
    if (room <= 0)
        return false;
    std::unique_ptr<int[]> block(new (std::nothrow) int[static_cast<size_t>(room + 3) / 4]);
    if (!block)
        return false;
    const int size = set.getChunk(block.get(), 0);
    return size > 0 && OsLib_c::remindChunk(key, block.get(), size);
}

} // namespace PrefChunk
