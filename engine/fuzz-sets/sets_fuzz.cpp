// Feeds arbitrary bytes to the block readers of the drum engine's stored
// sets. The first byte picks the set (instrument row, engine set, kit set,
// pad maps, options) and the row; the rest is the block. After a read the
// row is written, read into a fresh set and written again: both writes must
// agree record for record and stay within the room getChunkSize reported.
// Pad maps are then made consistent and one kit placement is run on them:
// every map must hold 48 distinct triggers within 35..82, and the placement
// must give every position a different pad.

#include "engine/KitGlo_c.h"
#include "engine/PadMapper_c.h"
#include "engine/SysGloVandrel_c.h"
#include "engine/VandrelGlo_c.h"
#include "engine/VandrelGloIns_c.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

enum Kind : int { Instrument, Engine, Kit, PadMaps, Options, Kinds };
// Rows of the instrument set here: enough to read into a row other than 0.
constexpr int InstrumentRows = 3;

// One part with its set; a set made by allocPara belongs to its holder.
struct Holder {
    std::unique_ptr<Part_c> part;
    ParaSet_c* set = nullptr;
    bool ownsSet = false;
    ~Holder() {
        if (ownsSet)
            delete set;
    }
};

void make(Holder& h, int kind) {
    switch (kind) {
    case Instrument:
        h.part = std::make_unique<VandrelGloIns_c>();
        h.part->getParaSetPtr(&h.set, InstrumentRows);
        h.ownsSet = true;
        break;
    case Engine:
        h.part = std::make_unique<VandrelGlo_c>();
        h.part->getParaSetPtr(&h.set, 1);
        h.ownsSet = true;
        break;
    case Kit:
        h.part = std::make_unique<KitGlo_c>();
        h.part->getParaSetPtr(&h.set, 1);
        break;
    case PadMaps:
        h.part = std::make_unique<PadMapper_c>(nullptr, 0, "Fuzz");
        h.part->getParaSetPtr(&h.set, 1);
        break;
    default:
        h.part = std::make_unique<SysGloVandrel_c>("Fuzz");
        h.part->getParaSetPtr(&h.set, 1);
        break;
    }
}

int readWordAt(const uint8_t* p) {
    int32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

std::vector<uint8_t> writeBlock(ParaSet_c& set, int row) {
    const int room = set.getChunkSize(row);
    if (room <= 0)
        __builtin_trap();
    std::vector<int32_t> words(static_cast<size_t>(room) / 4 + 1, 0x5a5a5a5a);
    const int size = set.getChunk(words.data(), row);
    if (size <= 0 || size > room || words.back() != 0x5a5a5a5a)
        __builtin_trap();
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

void checkPadMaps(PadMapper_c& mapper, const uint8_t* notes, size_t count) {
    mapper.checkConsistency();
    for (int map = 0; map < PadMapper_c::Maps; ++map) {
        std::array<bool, 128> seen{};
        for (int pad = 0; pad < PadMapper_c::Pads; ++pad) {
            const int t = mapper.getParaVal(0, PadMapper_c::padTrigger(pad, map));
            if (t < PadMapper_c::LowestTrigger || t > PadMapper_c::HighestTrigger || seen[static_cast<size_t>(t)])
                __builtin_trap();
            seen[static_cast<size_t>(t)] = true;
        }
    }
    // A kit whose pad triggers come from the input.
    auto trigger = [&](int pad) { return count > 0 ? notes[static_cast<size_t>(pad) % count] % 128 : 36; };
    mapper.start();
    for (int pad = 0; pad < PadMapper_c::Pads; ++pad)
        mapper.KitIs1(pad, trigger(pad));
    for (int pad = 0; pad < PadMapper_c::Pads; ++pad)
        mapper.KitIs2(pad, trigger(pad));
    std::array<bool, PadMapper_c::Pads> placed{};
    for (int p = 0; p < PadMapper_c::Pads; ++p) {
        const int s = mapper.getSourcePadIdx(p);
        if (s == PadMapper_c::None)
            continue;
        if (s < 0 || s >= PadMapper_c::Pads || placed[static_cast<size_t>(s)])
            __builtin_trap();
        placed[static_cast<size_t>(s)] = true;
    }
    for (int p = 0; p < PadMapper_c::Pads; ++p) {
        const int s = mapper.getSourcePadIdx(p);
        if (s != PadMapper_c::None && s != p)
            mapper.exchange(p, s);
    }
    for (int pad = 0; pad < PadMapper_c::Pads; ++pad) {
        const int position = mapper.getPadIdx(pad, trigger(pad));
        if (position < PadMapper_c::None || position >= PadMapper_c::Pads)
            __builtin_trap();
        const int t = mapper.getNewTrigger(pad, trigger(pad));
        if (t < 0 || t > 127)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20))
        return 0;
    const int kind = (data[0] & 0x0f) % Kinds;
    const int row = kind == Instrument ? (data[0] >> 4) % InstrumentRows : 0;
    const bool scrambled = kind == Instrument || kind == Engine;
    const uint8_t* block = data + 1;
    int length = static_cast<int>(size - 1);

    Holder h;
    make(h, kind);
    if (scrambled && length >= 8) {
        // The caller undoes the size scrambling and never claims more bytes
        // than it holds.
        const int claimed = ParaSetMCFACT_c::decodeInt32(readWordAt(block + 4));
        if (claimed >= 0 && claimed < length)
            length = claimed;
    }
    h.set->setChunk(block, length, row);

    Kel::String_c text;
    for (int p = 0; p < h.set->getParameterCount(); ++p)
        h.set->getDisplay(row, p, text);

    const std::vector<uint8_t> first = writeBlock(*h.set, row);
    std::vector<uint8_t> readable = first;
    const int32_t plainSize = static_cast<int32_t>(first.size());
    std::memcpy(readable.data() + 4, &plainSize, 4);
    Holder copy;
    make(copy, kind);
    const int otherRow = kind == Instrument ? (row + 1) % InstrumentRows : 0;
    copy.set->setChunk(readable.data(), static_cast<int>(readable.size()), otherRow);
    const std::vector<uint8_t> second = writeBlock(*copy.set, otherRow);
    if (first.size() != second.size() || std::memcmp(first.data() + 12, second.data() + 12, first.size() - 12) != 0)
        __builtin_trap();

    if (kind == PadMaps)
        checkPadMaps(static_cast<PadMapper_c&>(*h.part), block, static_cast<size_t>(length));
    return 0;
}
