#pragma once
// The word of a program state that says which instrument it was saved
// from, for tests of states written before that word was kept: they hold
// 0 there.
#include "Source/Synth/ChunkChain.h"
#include "Source/Synth/ParaSet_c.h"
#include "engine/Vandrel_c.h"

#include <cstdint>
#include <cstring>

namespace enginetest {

// The instrument + 1 that the state says (0: it does not say); -1 when the
// state holds no such word.
inline int savedFrom(Vandrel_c& e, const void* data, int size) {
    ParaSet_c* set = e.getInsSet().getParaSet();
    ChunkBlock_t block;
    int said = 0;
    if (set == nullptr || !e.findProgramBlock(ModuleRegistry_c::PerInstrument, data, size, set, block) ||
        !set->storedNumber(block.start, block.size, VandrelGloIns_c::pSavedFrom, &said))
        return -1;
    return said;
}

// The state as an older QDV wrote it: the word set to 0. False when the
// state holds no such word.
inline bool clearSavedFrom(Vandrel_c& e, void* data, int size) {
    ParaSet_c* set = e.getInsSet().getParaSet();
    ChunkBlock_t block;
    int said = 0, offset = 0;
    if (set == nullptr || !e.findProgramBlock(ModuleRegistry_c::PerInstrument, data, size, set, block) ||
        !set->storedNumber(block.start, block.size, VandrelGloIns_c::pSavedFrom, &said, &offset))
        return false;
    auto* bytes = static_cast<uint8_t*>(data);
    std::memset(bytes + (block.start - bytes) + offset, 0, 4);
    return true;
}

} // namespace enginetest
