// A part's machine-wide parameter row read from and written to the user's
// preferences, whole or as one change of the stored row.
#include "Source/Synth/PrefChunk.h"

#include "Source/Synth/ChunkChain.h"
#include "Source/Synth/ParaSet_c.h"
#include "base/OsLib_c.h"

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

// The stored bytes are a row the set takes whole: one block of the set's
// id, as long as the bytes, whose records hold together. A hand edit (a
// row cut short, another text) is none.
bool takesWhole(ParaSet_c& set, const void* bytes, int count) {
    ChunkChain_c chain(bytes, count);
    ChunkBlock_t block, more;
    return chain.next(block) && block.id == set.getId() && block.size == count && !chain.next(more) &&
           set.checkChunk(block.start, block.size, 0);
}

// What follows of a stored row that cannot be used.
constexpr const char* UnusableRowWhy =
    "It holds no block of settings this version can read: the defaults apply, and a setting changed is stored "
    "below it.";

} // namespace

bool recall(ParaSet_c& set, const Kel::String_c& key) {
    Kel::String_c text;
    if (!OsLib_c::recallStringCore(key, &text))
        return false;
    // An empty entry is held, with nothing to read.
    if (text.empty())
        return true;
    std::vector<unsigned char> bytes;
    const int size = static_cast<int>(text.size() / 2);
    if (!OsLib_c::chunkOfText(text, bytes) || !takesWhole(set, bytes.data(), size)) {
        OsLib_c::tellUnusable(key, UnusableRowWhy);
        return false;
    }
    set.setChunk(bytes.data(), size, 0);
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
    bool made = false;
    const bool reached = OsLib_c::updateChunk(
        key,
        [&](const void* bytes, int count, std::vector<unsigned char>& next, bool& keepStored) {
            // A default takes the place of nothing stored, usable or not.
            if (asDefault && (bytes != nullptr || keepStored))
                return false;
            if (bytes != nullptr && !takesWhole(set, bytes, count))
                keepStored = true;
            next = block;
            made = true;
            return true;
        },
        asDefault);
    return reached && made;
}

bool storeChange(ParaSet_c& set, std::unique_ptr<ParaSet_c>& stored, const Kel::String_c& key,
                 const std::function<void(ParaSet_c& stored)>& change, bool asDefault) {
    bool made = false;
    const bool reached = OsLib_c::updateChunk(
        key,
        [&](const void* bytes, int count, std::vector<unsigned char>& next, bool& keepStored) {
            if (!copyRow(set, stored))
                return false;
            // A stored row this version cannot read is a hand edit: kept as
            // it stands, the row stays this one's.
            if (bytes != nullptr && takesWhole(*stored, bytes, count))
                stored->setChunk(bytes, count, 0);
            else if (bytes != nullptr)
                keepStored = true;
            change(*stored);
            next = rowBlock(*stored);
            made = !next.empty();
            return made;
        },
        asDefault);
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
