/*
 * Keeps the parameters of every instance of one module kind in one pooled grid of sets by
 * parameters, with a row table that points at each set's first parameter, and turns one set into a
 * block of 32-bit words and back. The per-parameter getters and setters all go through getPara,
 * which clamps the parameter index and returns null for a set outside the grid; on null they
 * return 0, false or an empty text. Writing sizes the block with getChunkSize, then fills it in
 * getChunk, which can also feed a digest. Reading walks the records with readRecords, first as a
 * dry run that finds damage and then to apply them. While locked is set, resets and reads leave
 * the grid untouched, and the derived class rewrites two header words of the blocks it writes.
 */
#include "Source/Synth/ParaSet_c.h"

#include "base/BlockPool.h"
#include "base/MD5.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {

// Grids beyond this many parameters are refused as a construction fault.
constexpr int64_t MaxGridParameters = int64_t{1} << 24;

// Blocks are read and written through memcpy: a block inside a host chunk
// need not be aligned.
int readWord(const uint8_t* bytes, int64_t index) {
    int32_t w;
    // index counts words, so the byte offset is index * 4: index 3 reads bytes 12..15, the first
    // record after the header.
    std::memcpy(&w, bytes + index * 4, 4);
    return w;
}

// Words go out in the host's byte order, the same order readWord expects.
void writeWord(uint8_t* bytes, int64_t index, int32_t w) { std::memcpy(bytes + index * 4, &w, 4); }

// Length of a text record's body: the text and at least one zero byte,
// rounded up to whole words.
int64_t paddedLength(size_t textLength) { return (static_cast<int64_t>(textLength) + 1 + 3) & ~int64_t{3}; }

} // namespace

// A refused grid leaves valid false and every array null. For example, 4096 sets by 4097
// parameters is 16,781,312, which is above the 16,777,216 limit.
ParaSet_c::ParaSet_c(int id_, int sets_, int parameters_) : id(id_), parameters(parameters_), sets(sets_) {
    // The product is taken in 64 bits so it cannot overflow int before the comparison.
    if (sets_ < 1 || parameters_ < 1 || int64_t{sets_} * parameters_ > MaxGridParameters) {
        // The counts stay non-negative but no storage exists, so the accessors rely on their
        // checks of valid or of null pointers.
        parameters = std::max(0, parameters_);
        sets = std::max(0, sets_);
        return;
    }
    // Grids live as long as their engine: their memory comes from the pool
    // of construction blocks, first touched a huge page at a time.
    grid = Kel::makePooledArray<Parameter_c>(static_cast<size_t>(sets_) * static_cast<size_t>(parameters_));
    descriptions = Kel::makePooledArray<ParaSpec_c>(static_cast<size_t>(parameters_));
    // rows holds one pointer per set into grid. setParaSetList fills it, so it must run after both
    // grid and rows exist.
    rows = Kel::makePooledArray<Parameter_c*>(static_cast<size_t>(sets_));
    setParaSetList();
    // Only row 0's parameters are given their description pointers here.
    for (int p = 0; p < parameters; ++p)
        grid[p].setParaSpecPtr(&descriptions[p]);
    // valid is set last, once every array and the row table exist.
    valid = true;
}

ParaSet_c::~ParaSet_c() {
    // Each parameter's destructor frees its storage and its own description.
    Kel::destroyPooledArray(grid, static_cast<size_t>(sets) * static_cast<size_t>(parameters));
    Kel::destroyPooledArray(descriptions, static_cast<size_t>(parameters));
    Kel::destroyPooledArray(rows, static_cast<size_t>(sets));
}

void ParaSet_c::setParaSetList() {
    // Called before the arrays exist, or for a refused grid, it does nothing.
    if (grid == nullptr || rows == nullptr)
        return;
    // Row s starts s * parameters elements into grid: with 8 parameters, row 2 begins at grid +
    // 16. The product is 64-bit so large grids do not overflow int.
    for (int s = 0; s < sets; ++s)
        rows[s] = grid + int64_t{s} * parameters;
}

// Maps any set into 0..sets-1: with 4 sets, -3 gives 0 and 9 gives 3. With no sets it gives 0, so
// callers still test valid before indexing rows.
int ParaSet_c::clampSet(int set) const { return std::clamp(set, 0, std::max(0, sets - 1)); }

// ---------------------------------------------------------------------------
// Sets, order, definition

void ParaSet_c::reset(int set) {
    // INT_MAX is refused because set + 1 would overflow int.
    if (set == INT_MAX)
        return;
    resetSE(set, set + 1);
}

void ParaSet_c::resetAll() { resetSE(0, sets); }

void ParaSet_c::resetSE(int first, int end) {
    if (locked || !valid)
        return;
    // An empty or reversed range still resets one set. For example, first -3 and end 0 give from 0
    // and to 1, so only set 0 is reset; first 5 and end 2 give from 1 and to 2.
    const int64_t from = std::max<int64_t>(0, std::min<int64_t>(first, int64_t{end} - 1));
    const int64_t to = std::min<int64_t>(std::max<int64_t>(end, from + 1), sets);
    for (int64_t s = from; s < to; ++s)
        for (int p = 0; p < parameters; ++p)
            rows[s][p].reset();
}

void ParaSet_c::setOrder(int order_) { order = order_; }

// Copies row 0 over every other row, one parameter at a time. With a single set nothing is copied,
// but defined still becomes true.
void ParaSet_c::spreadPara() {
    if (!valid)
        return;
    // Held in locals: the copies' stores cannot then make the compiler
    // read the row table and the counts again for every parameter.
    const Parameter_c* const first = rows[0];
    const int count = parameters;
    const int rowCount = sets;
    for (int s = 1; s < rowCount; ++s) {
        Parameter_c* const row = rows[s];
        for (int p = 0; p < count; ++p)
            row[p].copyFrom(first[p]);
    }
    defined = true;
}

bool ParaSet_c::getParaDefined() { return defined; }

bool ParaSet_c::isValidSet(short set) { return set >= 0 && set < sets; }

void ParaSet_c::lockPara(bool lock) { locked = lock; }

// Unlike the set, an out-of-range parameter index is clamped rather than refused: parameter 50 of
// a 10-parameter grid yields parameter 9.
Parameter_c* ParaSet_c::getPara(int set, int parameter) {
    if (parameters < 1)
        return nullptr;
    // getParaPtr returns null for an invalid grid or for a set outside 0..sets-1.
    Parameter_c* row = getParaPtr(set);
    if (row == nullptr)
        return nullptr;
    return row + std::clamp(parameter, 0, parameters - 1);
}

// Unlike getPara, an out-of-range index is refused here, not clamped.
ParaSpec_c* ParaSet_c::getParaSpec(int parameter) {
    if (descriptions == nullptr || parameter < 0 || parameter >= parameters)
        return nullptr;
    return &descriptions[parameter];
}

// ---------------------------------------------------------------------------
// Per-parameter operations

void ParaSet_c::setPara01(int set, int parameter, float x) {
    if (Parameter_c* p = getPara(set, parameter))
        p->setFl01(x);
}

// The getters return a neutral value when getPara finds no parameter, so a missing parameter reads
// the same as a zero value.
float ParaSet_c::getPara01(int set, int parameter) {
    Parameter_c* p = getPara(set, parameter);
    return p ? p->getNormalised() : 0.0f;
}

void ParaSet_c::setParaVal(int set, int parameter, int v) {
    if (Parameter_c* p = getPara(set, parameter))
        p->setVal(v);
}

void ParaSet_c::setParaHiVal(int set, int parameter, int high) {
    if (Parameter_c* p = getPara(set, parameter))
        p->setHiVal(high);
}

void ParaSet_c::setParaLoVal(int set, int parameter, int low) {
    if (Parameter_c* p = getPara(set, parameter))
        p->setLoVal(low);
}

float ParaSet_c::getParaFl(int set, int parameter) {
    Parameter_c* p = getPara(set, parameter);
    return p ? p->getReal() : 0.0f;
}

int ParaSet_c::getParaVal(int set, int parameter) {
    Parameter_c* p = getPara(set, parameter);
    return p ? p->getVal() : 0;
}

void ParaSet_c::setParaOn(int set, int parameter, bool on) {
    if (Parameter_c* p = getPara(set, parameter))
        p->setSwOn(on);
}

bool ParaSet_c::getParaOn(int set, int parameter) {
    Parameter_c* p = getPara(set, parameter);
    return p ? p->getSwOn() : false;
}

float ParaSet_c::getParaDef(int set, int parameter) {
    Parameter_c* p = getPara(set, parameter);
    return p ? p->getDef() : 0.0f;
}

int ParaSet_c::getEnuIdx(int set, int parameter, const char* name) {
    Parameter_c* p = getPara(set, parameter);
    return p ? p->getEnuIdx(name) : 0;
}

float ParaSet_c::getParaVol(int set, int parameter) {
    Parameter_c* p = getPara(set, parameter);
    return p ? p->getGain() : 0.0f;
}

void ParaSet_c::setParaCharPtr(int set, int parameter, const char* text) {
    if (Parameter_c* p = getPara(set, parameter))
        p->setCharPtr(text);
}

void ParaSet_c::getParaCharPtr(int set, int parameter, char* buffer, int size) {
    // The buffer is emptied before the lookup, so a missing parameter leaves an empty text rather
    // than old contents.
    if (buffer != nullptr && size > 0)
        buffer[0] = 0;
    if (Parameter_c* p = getPara(set, parameter))
        p->getCharPtr(buffer, size);
}

void ParaSet_c::setParaString(int set, int parameter, Kel::String_c text) {
    if (Parameter_c* p = getPara(set, parameter))
        p->setString(text);
}

void ParaSet_c::getParaString(int set, int parameter, Kel::String_c* out) {
    if (out == nullptr)
        return;
    // Cleared first for the same reason: a missing parameter gives an empty string.
    out->clear();
    if (Parameter_c* p = getPara(set, parameter))
        p->getString(*out);
}

void ParaSet_c::setParaPath(int set, int parameter, Tool::Disk::Path_c path) {
    if (Parameter_c* p = getPara(set, parameter))
        p->setPath(path);
}

void ParaSet_c::getParaPath(int set, int parameter, Tool::Disk::Path_c* out) {
    if (out == nullptr)
        return;
    *out = Tool::Disk::Path_c();
    if (Parameter_c* p = getPara(set, parameter))
        p->getPath(*out);
}

float ParaSet_c::getParaStepChangeFl(int set, int parameter) {
    Parameter_c* p = getPara(set, parameter);
    return p ? p->getStepChangeFl(1) : 0.0f;
}

void ParaSet_c::getParaUnit(int set, int parameter, char* buffer) {
    if (buffer == nullptr)
        return;
    // No size is passed in, so the buffer must hold NameBufferSize bytes.
    buffer[0] = 0;
    if (Parameter_c* p = getPara(set, parameter))
        p->getUnit(buffer, NameBufferSize);
}

void ParaSet_c::getParaName(int set, int parameter, char* buffer) {
    if (buffer == nullptr)
        return;
    buffer[0] = 0;
    if (Parameter_c* p = getPara(set, parameter))
        p->getName(buffer, NameBufferSize);
}

void ParaSet_c::getDisplay(int set, int parameter, Kel::String_c& out) {
    out.clear();
    if (Parameter_c* p = getPara(set, parameter))
        p->getDisplay(out);
}

// ---------------------------------------------------------------------------
// Blocks

int64_t ParaSet_c::recordBytes(Parameter_c& parameter) {
    // The sizes mirror what getChunk writes: a length or value word, then the body. A 3-character
    // enumeration entry takes 4 + 4 = 8 bytes, and a 5-character text takes 4 + 8 = 12.
    switch (parameter.getType()) {
    case ParaType_t::Enu: {
        char name[Parameter_c::EnuBufferSize];
        parameter.getEnuVal(name, sizeof name);
        return 4 + paddedLength(std::strlen(name));
    }
    case ParaType_t::CharPtr:
        return 4 + paddedLength(std::strlen(parameter.getCharPtr()));
    case ParaType_t::String: {
        Kel::String_c text;
        parameter.getString(text);
        // A string takes one word per character, not one byte.
        return 4 + 4 * static_cast<int64_t>(text.size());
    }
    case ParaType_t::FloatArray:
        // A negative precision counts as no floats.
        return 4 + 4 * int64_t{std::max(0, parameter.getPrecision())};
    default:
        // Selectors also land here and are counted as 4 bytes, although getChunk writes nothing
        // for them, so the total is an upper bound.
        return 4;
    }
}

int ParaSet_c::getChunkSize(int set) {
    if (!valid)
        return 0;
    // The size is for a clamped set, so any set index gives some row's size.
    Parameter_c* row = rows[clampSet(set)];
    int64_t total = BlockHeaderBytes;
    for (int p = 0; p < parameters; ++p) {
        total += recordBytes(row[p]);
        // Stopping at INT_MAX / 2 keeps the running total and the int result well away from
        // overflow.
        if (total > INT_MAX / 2)
            return 0;  // no block of this size can be stored
    }
    return static_cast<int>(total);
}

// Each character goes into its own word, sign-extended, so byte 0xE9 is written as -23. A
// 3-character string starts with 1,000,003 and takes 4 words.
int ParaSet_c::copyFromString(int* words, Parameter_c& parameter) {
    Kel::String_c text;
    parameter.getString(text);
    auto* bytes = reinterpret_cast<uint8_t*>(words);
    writeWord(bytes, 0, StringRecordBase + static_cast<int>(text.size()));
    for (size_t i = 0; i < text.size(); ++i)
        writeWord(bytes, static_cast<int64_t>(i) + 1, static_cast<signed char>(text[i]));
    return 1 + static_cast<int>(text.size());
}

// A first word at or above StringRecordBase marks the word-per-character form; anything below it
// is read as the older byte-length form.
int ParaSet_c::stringRecordWords(const int* words, int available) {
    if (words == nullptr || available < 1)
        return 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(words);
    const int first = readWord(bytes, 0);
    if (first >= StringRecordBase) {
        // The record must fit within available words, its length word included: with available 4,
        // a length of 3 fits (4 words) and 4 does not.
        const int64_t length = int64_t{first} - StringRecordBase;
        return length > available - 1 ? 0 : static_cast<int>(1 + length);
    }
    // The older form: a byte length, then a zero-terminated text.
    const int length = first;
    // The older length counts bytes after the length word. For example, length 8 with available 3
    // passes if a zero byte lies within those 8 bytes, and the record takes 1 + 2 = 3 words.
    if (length < 0 || length / 4 > available - 1 || length > (available - 1) * 4)
        return 0;
    const auto* text = reinterpret_cast<const char*>(bytes + 4);
    if (length > 0 && std::memchr(text, 0, static_cast<size_t>(length)) == nullptr)
        return 0;  // the text does not end inside its record
    return 1 + length / 4;
}

int ParaSet_c::copyToString(const int* words, int available, Parameter_c& parameter) {
    // The record is checked whole first, so the reads below stay within available.
    const int used = stringRecordWords(words, available);
    if (used < 1)
        return 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(words);
    const int first = readWord(bytes, 0);
    if (first >= StringRecordBase) {
        Kel::String_c text;
        text.reserve(static_cast<size_t>(used - 1));
        for (int64_t i = 1; i < used; ++i)
            text.push_back(static_cast<char>(readWord(bytes, i) & 0xff));
        parameter.setString(text);
    } else {
        const auto* text = reinterpret_cast<const char*>(bytes + 4);
        // The older text is read up to its first zero byte, which stringRecordWords proved lies
        // inside the record; a zero length gives an empty string without reading the text.
        parameter.setString(Kel::String_c(first > 0 ? text : ""));
    }
    return used;
}

// Writes the fixed record that stands for a view-only parameter in the digest, whatever its value.
// For a selector it writes nothing, as getChunk does.
int64_t ParaSet_c::writeLeftOut(uint8_t* bytes, int64_t w, const Parameter_c& para) {
    switch (para.getType()) {
    case ParaType_t::Sel:
        return 0;
    case ParaType_t::Enu:
    case ParaType_t::CharPtr:
        // An empty text: one word of length, one of zeros.
        writeWord(bytes, w, 4);
        writeWord(bytes, w + 1, 0);
        return 2;
    default:
        writeWord(bytes, w, 0);
        return 1;
    }
}

int ParaSet_c::writeChunk(void* buffer, int capacity, int set) {
    // When getChunkSize is 0 (no valid grid, or an oversized row), any non-null buffer passes this
    // test, and getChunk then returns 0 by its own check of the room.
    if (buffer == nullptr || capacity < getChunkSize(set))
        return 0;
    return getChunk(static_cast<int*>(buffer), set);
}

int ParaSet_c::getChunk(int* block, int set) {
    if (block == nullptr || !valid)
        return 0;
    // The size is computed again so the record loop can stop at the room it will use.
    const int room = getChunkSize(set);
    if (room < BlockHeaderBytes)
        return 0;
    set = clampSet(set);
    Parameter_c* row = rows[set];
    auto* bytes = reinterpret_cast<uint8_t*>(block);
    const int64_t roomWords = room / 4;
    // Word 1 is written last: the real size is known only after the records, and it can fall below
    // room because selectors take no words.
    writeWord(bytes, 0, id);
    writeWord(bytes, 2, order < 0 ? 0 : order);
    // The digest starts with the id and the clamped set, not the order word, so two sets with
    // equal contents still digest differently.
    if (viewlessDigest != nullptr) {
        const int32_t head[2] = {id, set};
        viewlessDigest->update(head, sizeof head);
    }
    // Records begin after the three header words.
    int64_t w = 3;
    for (int p = 0; p < parameters; ++p) {
        Parameter_c& para = row[p];
        // getChunkSize counted this record; a mismatch would be a fault of
        // this file, so the writer stops rather than run past the room.
        if (w + recordBytes(para) / 4 > roomWords)
            return 0;
        // Kept so the digest can be fed this record's words once they are written.
        const int64_t recordStart = w;
        switch (para.getType()) {
        case ParaType_t::Enu:
        case ParaType_t::CharPtr: {
            char name[Parameter_c::EnuBufferSize];
            const char* text = name;
            if (para.getType() == ParaType_t::Enu)
                para.getEnuVal(name, sizeof name);
            else
                text = para.getCharPtr();
            const size_t length = std::strlen(text);
            const int64_t padded = paddedLength(length);
            writeWord(bytes, w, static_cast<int32_t>(padded));
            // The padding is zeroed before the text is copied, so every byte after the text is
            // zero: a 3-character text becomes length 4, then its three bytes and a zero.
            std::memset(bytes + (w + 1) * 4, 0, static_cast<size_t>(padded));
            std::memcpy(bytes + (w + 1) * 4, text, length);
            w += 1 + padded / 4;
            break;
        }
        case ParaType_t::String:
            // The string record is written at the current word; copyFromString returns how many
            // words it used.
            w += copyFromString(reinterpret_cast<int*>(bytes + w * 4), para);
            break;
        case ParaType_t::FloatArray: {
            // Precision serves as the float count. A count of 0 or below writes only the count
            // word.
            const int count = para.getPrecision();
            writeWord(bytes, w++, count);
            for (int i = 0; i < count; ++i) {
                const float x = para.getFloatArray(i);
                std::memcpy(bytes + w * 4, &x, 4);
                ++w;
            }
            break;
        }
        case ParaType_t::Sel:
            break;
        default:
            // A block holds getStoredVal, while reading it back goes through setVal.
            writeWord(bytes, w++, para.getStoredVal());
            break;
        }
        if (viewlessDigest != nullptr) {
            if (para.isViewOnly()) {
                uint8_t leftOut[LeftOutWords * 4];
                viewlessDigest->update(leftOut, static_cast<size_t>(writeLeftOut(leftOut, 0, para) * 4));
            } else {
                viewlessDigest->update(bytes + recordStart * 4, static_cast<size_t>((w - recordStart) * 4));
            }
        }
    }
    // The size includes the 12 header bytes, so a row with no written records gives 12.
    const int size = static_cast<int>(w * 4);
    writeWord(bytes, 1, size);
    return size;
}

ParaSet_c::ReadEnd_t ParaSet_c::readRecords(const uint8_t* bytes, int64_t words, Parameter_c* row, bool apply,
                                            int stopAt, int64_t* stopWord) {
    // Walks the records from word 3 until the parameters or the words run out. A short block
    // leaves the later parameters untouched, and any records beyond the last parameter are
    // ignored.
    int64_t w = 3;
    for (int p = 0; p < parameters && w < words; ++p) {
        // stopAt is checked before the record is read, so *stopWord is that record's first word; a
        // caller that passes stopAt must also pass stopWord.
        if (p == stopAt) {
            *stopWord = w;
            return Complete;
        }
        Parameter_c& para = row[p];
        const int64_t remaining = words - w;  // words from the record's first word on
        switch (para.getType()) {
        case ParaType_t::Enu:
        case ParaType_t::CharPtr: {
            const int length = readWord(bytes, w);
            // A length below one word is how older writers ended a block:
            // reading stops, this parameter at its default.
            if (length < 4) {
                if (apply)
                    para.reset();
                return Stopped;
            }
            // The text must lie inside the block and end inside its record.
            if (length > (remaining - 1) * 4)
                return Damaged;
            const auto* text = reinterpret_cast<const char*>(bytes + (w + 1) * 4);
            // The zero byte must fall inside the stated length, so the setters read no further
            // than the record.
            if (std::memchr(text, 0, static_cast<size_t>(length)) == nullptr)
                return Damaged;
            if (apply) {
                // The reset comes before the new value, so the value starts from the default
                // rather than from the previous state.
                para.reset();
                if (para.getType() == ParaType_t::Enu)
                    para.setEnuVal(text);
                else
                    para.setCharPtr(text);
            }
            w += 1 + length / 4;
            break;
        }
        case ParaType_t::String: {
            const auto* record = reinterpret_cast<const int*>(bytes + w * 4);
            // The remaining word count is capped to int for the string helpers.
            const int available = static_cast<int>(std::min<int64_t>(remaining, INT_MAX));
            if (apply)
                para.reset();
            // Without apply, only the record's size is checked and the parameter stays as it is.
            const int used = apply ? copyToString(record, available, para) : stringRecordWords(record, available);
            if (used < 1)
                return Damaged;
            w += used;
            break;
        }
        case ParaType_t::FloatArray: {
            const int count = readWord(bytes, w);
            // A negative count passes this test, reads no floats and advances one word.
            if (count > remaining - 1)
                return Damaged;
            if (apply) {
                para.reset();
                for (int i = 0; i < count; ++i) {
                    float x;
                    std::memcpy(&x, bytes + (w + 1 + i) * 4, 4);
                    para.setFloatArray(i, x);
                }
            }
            w += 1 + std::max(0, count);
            break;
        }
        case ParaType_t::Sel:
            // A selector is never stored, so a block says nothing about it:
            // it keeps the value it has (an editor view stays where it is).
            break;
        default:
            if (apply) {
                para.reset();
                para.setVal(readWord(bytes, w));
            }
            ++w;
            break;
        }
    }
    // With stopAt given, running out of records or words before reaching it means Stopped.
    return stopAt >= 0 ? Stopped : Complete;
}

// The layout comes from row 0's parameter types, and nothing in the grid changes.
bool ParaSet_c::storedNumber(const void* block, int size, int parameter, int* value, int* offset) {
    if (!valid || block == nullptr || value == nullptr || parameter < 0 || parameter >= parameters ||
        size < BlockHeaderBytes || rows[0] == nullptr)
        return false;
    // Only single-word records of the number types are looked up; these types are refused.
    switch (rows[0][parameter].getType()) {
    case ParaType_t::Enu:
    case ParaType_t::CharPtr:
    case ParaType_t::String:
    case ParaType_t::FloatArray:
    case ParaType_t::Sel:
        return false;
    default:
        break;
    }
    const auto* bytes = static_cast<const uint8_t*>(block);
    int64_t word = 0;
    // A dry walk up to the parameter gives its record's first word; the second test makes sure
    // that word lies inside size.
    if (readRecords(bytes, size / 4, rows[0], false, parameter, &word) != Complete || word >= size / 4)
        return false;
    *value = readWord(bytes, word);
    if (offset != nullptr)
        *offset = static_cast<int>(word * 4);
    return true;
}

bool ParaSet_c::checkChunk(const void* block, int size, int set) {
    if (!valid || block == nullptr || size < 0)
        return false;
    // Locked grids and header-only blocks are accepted, because readBlock returns size for them
    // without reading.
    if (locked || size < BlockHeaderBytes)
        return true;
    // Stopped is acceptable here; only Damaged refuses the block.
    return readRecords(static_cast<const uint8_t*>(block), size / 4, rows[clampSet(set)], false) != Damaged;
}

int ParaSet_c::setChunk(const void* block, int size, int set) { return readBlock(block, size, set, true); }

int ParaSet_c::setCheckedChunk(const void* block, int size, int set) { return readBlock(block, size, set, false); }

int ParaSet_c::readBlock(const void* block, int size, int set, bool checkFirst) {
    // A locked grid reports the block as read in full without changing anything.
    if (locked)
        return size;
    if (!valid)
        return 0;
    if (block == nullptr || size < 0)
        return 0;
    if (size < BlockHeaderBytes)
        return size;  // a header at most: nothing to read
    set = clampSet(set);
    const auto* bytes = static_cast<const uint8_t*>(block);
    // Checked whole before the first parameter changes: a damaged record
    // anywhere refuses the block.
    if (checkFirst && readRecords(bytes, size / 4, rows[set], false) == Damaged)
        return 0;
    // This applying pass keeps its own bounds on lengths and counts. Its result is ignored,
    // because the dry pass or the caller has already judged the block.
    readRecords(bytes, size / 4, rows[set], true);
    return size;
}

// ---------------------------------------------------------------------------
// Scrambled blocks

namespace {

// Bit positions that the scrambling moves among themselves; bits 11..13 and
// 19..31 keep their places.
constexpr int MovedBits[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14, 15, 16, 17, 18};
// Position i of MovedBits goes to position (7 i + 3) mod 16.
constexpr int target(int i) { return (7 * i + 3) % 16; }
// XORed into the result after the bits are moved; decodeInt32 removes it first.
constexpr uint32_t ScrambleMask = 0x5A3Cu;

} // namespace

// Clears the 16 moved bits, then sets each at its target's place: bit 0 goes to bit 3 and bit 1 to
// bit 10. Since 7 and 16 share no factor, no two bits land on the same place.
int ParaSetMCFACT_c::encodeInt32(int plain) {
    const auto in = static_cast<uint32_t>(plain);
    uint32_t out = in;
    for (int i = 0; i < 16; ++i)
        out &= ~(uint32_t{1} << MovedBits[i]);
    for (int i = 0; i < 16; ++i)
        if (in & (uint32_t{1} << MovedBits[i]))
            out |= uint32_t{1} << MovedBits[target(i)];
    return static_cast<int>(out ^ ScrambleMask);
}

int ParaSetMCFACT_c::decodeInt32(int scrambled) {
    // Undoes encodeInt32 in reverse order: the mask comes off first, then each bit moves back from
    // its target.
    const uint32_t in = static_cast<uint32_t>(scrambled) ^ ScrambleMask;
    uint32_t out = in;
    for (int i = 0; i < 16; ++i)
        out &= ~(uint32_t{1} << MovedBits[i]);
    for (int i = 0; i < 16; ++i)
        if (in & (uint32_t{1} << MovedBits[target(i)]))
            out |= uint32_t{1} << MovedBits[i];
    return static_cast<int>(out);
}

// The base class writes the whole block first; only then are the size and order words rewritten.
int ParaSetMCFACT_c::getChunk(int* block, int set) {
    const int size = ParaSet_c::getChunk(block, set);
    // A block that was not written (size 0) is returned as it is.
    if (size < BlockHeaderBytes)
        return size;
    auto* bytes = reinterpret_cast<uint8_t*>(block);
    // The order word is stored bitwise complemented: order 0 becomes -1.
    writeWord(bytes, 2, ~readWord(bytes, 2));
    // The size word holds encodeInt32 of the size, while the plain size is still returned.
    writeWord(bytes, 1, encodeInt32(size));
    return size;
}
