// Feeds arbitrary bytes to the parameter-block reader. The first byte picks
// the set variant and the set to read into; the rest is the block. After a
// read, the set's block is written, read into a fresh set and written again:
// both writes must agree byte for byte, and neither may exceed the room
// getChunkSize reported. A refused block leaves the set byte-identical; an
// accepted one read a second time changes nothing more.

#include "Source/Synth/ParaSet_c.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const char* const EffectTypes =
    "Delay     PingPong  Flanger   Filter    Reverb    Gator     WahWah    CompressorCrusher   ";
const char* const OldNames[] = {"Echo      Ping      ", "Verb      ", nullptr};

constexpr int Sets = 3;
constexpr int Parameters = 14;

std::unique_ptr<ParaSet_c> makeSet(bool scrambled) {
    const int id = ('F' << 24) | ('U' << 16) | ('Z' << 8) | 'Z';
    std::unique_ptr<ParaSet_c> set(scrambled ? new ParaSetMCFACT_c(id, Sets, Parameters)
                                             : new ParaSet_c(id, Sets, Parameters));
    Parameter_c* row = set->getParaPtr(0);
    row[0].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    row[1].createNum("Cutoff", "Hz", 3.5f, 20, 20000, 0, 1000, 5);
    row[2].createOnOff("Power", 1);
    row[3].createEnu("Type", "", 0, 8, 10, 2, EffectTypes, OldNames);
    row[4].createCharPtr("Name", false, false, "Init");
    row[5].createString("Path", true, true);
    row[6].createFloatArray("Table", 4);
    row[7].createSel("Page", 0, 5, 1);
    row[8].createVolume("Volume", -60, 12, 0, true);
    row[9].createNote("Key", 0, 128, 0, 60);
    row[10].createChannel("Channel", 0, 16, 16);
    row[11].createPan("Pan");
    row[12].createFloatArray("Empty", 0);
    row[13].createCharPtr("File", true, true, nullptr);
    set->spreadPara();
    return set;
}

int readWordAt(const uint8_t* p) {
    int32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

std::vector<uint8_t> writeBlock(ParaSet_c& set, int index) {
    const int room = set.getChunkSize(index);
    if (room <= 0)
        __builtin_trap();
    // A guard word after the room shows any write past it.
    std::vector<int32_t> words(static_cast<size_t>(room) / 4 + 1, 0x5a5a5a5a);
    const int size = set.getChunk(words.data(), index);
    if (size <= 0 || size > room || words.back() != 0x5a5a5a5a)
        __builtin_trap();
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20))
        return 0;
    const bool scrambled = (data[0] & 0x80) != 0;
    const int index = data[0] % Sets;
    const uint8_t* block = data + 1;
    int length = static_cast<int>(size - 1);

    auto set = makeSet(scrambled);
    if (scrambled && length >= 8) {
        // The caller undoes the size scrambling, and never claims more
        // bytes than it holds.
        const int claimed = ParaSetMCFACT_c::decodeInt32(readWordAt(block + 4));
        if (claimed >= 0 && claimed < length)
            length = claimed;
    }
    const std::vector<uint8_t> before = writeBlock(*set, index);
    const bool wouldTake = set->checkChunk(block, length, index);
    const int result = set->setChunk(block, length, index);
    if (!wouldTake) {
        if (result != 0)
            __builtin_trap();  // the dry run and the read disagree
        if (writeBlock(*set, index) != before)
            __builtin_trap();  // a refused block changed the set
    } else {
        const std::vector<uint8_t> once = writeBlock(*set, index);
        if (set->setChunk(block, length, index) != result || writeBlock(*set, index) != once)
            __builtin_trap();  // the same block read twice gave another state
    }

    Kel::String_c text;
    for (int p = 0; p < Parameters; ++p)
        set->getDisplay(index, p, text);

    const std::vector<uint8_t> first = writeBlock(*set, index);
    // The scrambled header is undone before reading the block back.
    std::vector<uint8_t> readable = first;
    const int32_t plainSize = static_cast<int32_t>(first.size());
    std::memcpy(readable.data() + 4, &plainSize, 4);
    auto copy = makeSet(false);
    copy->setChunk(readable.data(), static_cast<int>(readable.size()), 1);
    const std::vector<uint8_t> second = writeBlock(*copy, 1);
    // Headers differ by variant only; the records must match.
    if (first.size() != second.size() || std::memcmp(first.data() + 12, second.data() + 12, first.size() - 12) != 0)
        __builtin_trap();
    return 0;
}
