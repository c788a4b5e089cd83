#pragma once
// Hand-built parameter blocks for the engine's set tests: a block is a list
// of 32-bit words, a record either one integer or a text record (length P,
// then the text and zero bytes up to P, P = text length + 1 rounded up to 4).

#include "Source/Synth/ParaSet_c.h"
#include "engine/FourCC.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qdvtest {

using Words = std::vector<int32_t>;

struct Record_t {
    bool isText;
    int32_t value;
    std::string text;
};
inline Record_t num(int32_t v) { return {false, v, {}}; }
inline Record_t text(const std::string& t) { return {true, 0, t}; }

inline void appendRecord(Words& w, const Record_t& r) {
    if (!r.isText) {
        w.push_back(r.value);
        return;
    }
    const size_t padded = (r.text.size() + 1 + 3) & ~size_t{3};
    w.push_back(static_cast<int32_t>(padded));
    std::vector<char> bytes(padded, 0);
    std::memcpy(bytes.data(), r.text.data(), r.text.size());
    for (size_t i = 0; i < padded; i += 4) {
        int32_t word;
        std::memcpy(&word, bytes.data() + i, 4);
        w.push_back(word);
    }
}

// The records alone, as they follow the three header words.
inline Words recordWords(const std::vector<Record_t>& records) {
    Words w;
    for (const Record_t& r : records)
        appendRecord(w, r);
    return w;
}

// A readable block: id, plain size, order, the records.
inline Words plainBlock(const char (&id)[5], const std::vector<Record_t>& records, int order = 0) {
    Words w = {Vandrel::fourCC(id), 0, order};
    for (const Record_t& r : records)
        appendRecord(w, r);
    w[1] = static_cast<int32_t>(w.size() * 4);
    return w;
}

inline int bytesOf(const Words& w) { return static_cast<int>(w.size() * 4); }

// The block a set writes for one row, exactly as long as written.
inline Words writeRow(ParaSet_c& set, int row) {
    const int room = set.getChunkSize(row);
    Words w(static_cast<size_t>(room + 3) / 4 + 1, 0x7e7e7e7e);
    const int size = set.getChunk(w.data(), row);
    w.resize(static_cast<size_t>(size) / 4);
    return w;
}

// The records of a written block, without its header.
inline Words recordsOf(const Words& block) {
    return block.size() > 3 ? Words(block.begin() + 3, block.end()) : Words();
}

// A scrambled block made readable: the plain size in its size word.
inline Words unscrambled(Words block) {
    if (block.size() >= 3)
        block[1] = ParaSetMCFACT_c::decodeInt32(block[1]);
    return block;
}

} // namespace qdvtest
