// A part's machine-wide parameter row read from and written to the user's
// preferences, whole or as one change of the stored row.
#include "Source/Synth/PrefChunk.h"

#include "Source/Synth/ParaSet_c.h"
#include "base/OsLib_c.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace PrefChunk {

namespace {

// Row 0 of set as one block; empty when it cannot be written.
std::vector<unsigned char> rowBlock(ParaSet_c& set) {
    const int room = set.getChunkSize(0);
    if (room <= 0)
        return {};
    std::unique_ptr<int[]> block(new (std::nothrow) int[static_cast<size_t>(room + 3) / 4]);
    if (!block)
        return {};
    const int size = set.getChunk(block.get(), 0);
    if (size <= 0)
        return {};
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.get());
    return std::vector<unsigned char>(bytes, bytes + size);
}

// `copy` made (once) a set of one row of set's parameters, and its row made
// a copy of set's row 0.
bool copyRow(ParaSet_c& set, std::unique_ptr<ParaSet_c>& copy) {
    const int parameters = set.getParameterCount();
    Parameter_c* from = set.getParaPtr(0);
    if (from == nullptr)
        return false;
    if (!copy || copy->getParameterCount() != parameters || copy->getId() != set.getId()) {
        copy.reset(new (std::nothrow) ParaSet_c(set.getId(), 1, parameters));
        if (!copy || !copy->isValid()) {
            copy.reset();
            return false;
        }
    }
    Parameter_c* to = copy->getParaPtr(0);
    for (int p = 0; p < parameters; ++p)
        to[p].copyFrom(from[p]);
    return true;
}

} // namespace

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

bool recallCopy(ParaSet_c& set, std::unique_ptr<ParaSet_c>& copy, const Kel::String_c& key) {
    if (!copyRow(set, copy))
        return false;
    return recall(*copy, key);
}

bool store(ParaSet_c& set, const Kel::String_c& key, bool asDefault) {
    const std::vector<unsigned char> block = rowBlock(set);
    if (block.empty())
        return false;
    const int size = static_cast<int>(block.size());
    return asDefault ? OsLib_c::remindDefaultChunk(key, block.data(), size)
                     : OsLib_c::remindChunk(key, block.data(), size);
}

bool storeChange(ParaSet_c& set, std::unique_ptr<ParaSet_c>& stored, const Kel::String_c& key,
                 const std::function<void(ParaSet_c& stored)>& change, bool asDefault) {
    bool made = false;
    const bool reached = OsLib_c::updateChunk(key, [&](const void* bytes, int count, std::vector<unsigned char>& next) {
        if (!copyRow(set, stored))
            return false;
        // A damaged stored chunk is refused whole by the set: the row
        // stays this one's.
        if (bytes != nullptr && count > 0)
            stored->setChunk(bytes, count, 0);
        change(*stored);
        next = rowBlock(*stored);
        made = !next.empty();
        return made;
    }, asDefault);
    return reached && made;
}

bool storeParameters(ParaSet_c& set, std::unique_ptr<ParaSet_c>& stored, const Kel::String_c& key,
                     std::initializer_list<int> parameters, bool asDefault) {
    return storeChange(
        set, stored, key,
        [&set, parameters](ParaSet_c& row) {
            Parameter_c* from = set.getParaPtr(0);
            Parameter_c* to = row.getParaPtr(0);
            for (int p : parameters)
                if (p >= 0 && p < row.getParameterCount())
                    to[p].copyFrom(from[p]);
        },
        asDefault);
}

} // namespace PrefChunk
