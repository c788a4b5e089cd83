#pragma once
// The parameters of one kind of module for every instance of it: a grid of
// sets (one per instrument, per send unit, or one for engine-wide parts) by
// parameters. A set is written as one block of 32-bit words and read back,
// tolerating blocks with fewer or more parameters and renamed enumeration
// entries. The blocks are the bodies of the state chunk, programs, module
// files and machine-wide settings, so their layout is fixed:
//
//   word 0  id (four characters, the first in the most significant byte)
//   word 1  size of the whole block in bytes, header included
//   word 2  order (0 when the set's order is negative)
//   then one record per parameter, in parameter order:
//     enumeration, text   length P, then P bytes: text, zero bytes after it
//                         (P = text length + 1 rounded up to 4)
//     string              1,000,000 + L, then L words of one signed byte each
//     float array         count, then count floats (only the count if <= 0)
//     selector            nothing (a read leaves its value as it is)
//     every other type    the value

#include "Source/Synth/Parameter_c.h"

#include <cstdint>

namespace Tool {
class MD5;
}

class ParaSet_c {
public:
    static constexpr int BlockHeaderBytes = 12;
    static constexpr int StringRecordBase = 1000000;

    ParaSet_c(int id, int sets, int parameters);
    virtual ~ParaSet_c();
    ParaSet_c(const ParaSet_c&) = delete;
    ParaSet_c& operator=(const ParaSet_c&) = delete;

    virtual void reset(int set);
    virtual void resetSE(int first, int end);
    virtual void resetAll();
    virtual void setOrder(int order);
    virtual void spreadPara();
    virtual bool getParaDefined();
    virtual bool isValidSet(short set);
    virtual void setPara01(int set, int parameter, float x);
    virtual float getPara01(int set, int parameter);
    virtual void setParaVal(int set, int parameter, int v);
    virtual void setParaHiVal(int set, int parameter, int high);
    virtual void setParaLoVal(int set, int parameter, int low);
    virtual float getParaFl(int set, int parameter);
    virtual int getParaVal(int set, int parameter);
    virtual void setParaOn(int set, int parameter, bool on);
    virtual bool getParaOn(int set, int parameter);
    virtual float getParaDef(int set, int parameter);
    virtual int getEnuIdx(int set, int parameter, const char* name);
    virtual float getParaVol(int set, int parameter);
    virtual void setParaCharPtr(int set, int parameter, const char* text);
    // Copies the text, cut to size - 1 characters; the buffer is emptied first.
    virtual void getParaCharPtr(int set, int parameter, char* buffer, int size);
    virtual void setParaString(int set, int parameter, Kel::String_c text);
    virtual void getParaString(int set, int parameter, Kel::String_c* out);
    virtual void setParaPath(int set, int parameter, Tool::Disk::Path_c path);
    virtual void getParaPath(int set, int parameter, Tool::Disk::Path_c* out);
    // The normalised distance of one step up from where the parameter stands.
    virtual float getParaStepChangeFl(int set, int parameter);
    // Name and unit: at most 23 characters into a buffer of NameBufferSize.
    static constexpr int NameBufferSize = 24;
    virtual void getParaUnit(int set, int parameter, char* buffer);
    virtual void getDisplay(int set, int parameter, Kel::String_c& out);
    virtual void getParaName(int set, int parameter, char* buffer);
    // The set's row (its first parameter); null for a set outside the grid.
    // Inline: every module's note start asks for its row.
    Parameter_c* getParaPtr(int set) const { return valid && set >= 0 && set < sets ? rows[set] : nullptr; }
    // The room a block of the set needs; getChunk never writes more.
    virtual int getChunkSize(int set);
    // Writes the block of the set into a buffer of at least getChunkSize(set)
    // bytes; returns its size, 0 when nothing was written.
    virtual int getChunk(int* block, int set);
    // Reads a block of `size` bytes into the set; returns size. Every length
    // and count is checked against the bytes that remain before anything
    // changes: a damaged record (one that does not fit its block) refuses the
    // whole block with 0, as does a missing grid. A text length below one
    // word ends the reading there, the parameters after it kept.
    virtual int setChunk(const void* block, int size, int set);
    // setChunk of a block known to be whole (checked with checkChunk, or
    // written by getChunk): read once, without the walk that checks it
    // first. Lengths and counts are still kept within the block.
    virtual int setCheckedChunk(const void* block, int size, int set);
    // The dry run of setChunk: true when setChunk would take the block,
    // changing nothing.
    bool checkChunk(const void* block, int size, int set);
    // The stored word of one number parameter in a block of the set's kind,
    // read without changing anything; false when the block ends before that
    // record, breaks before it, or the parameter is no number. With
    // `offset`, the word's byte offset in the block goes there too.
    bool storedNumber(const void* block, int size, int parameter, int* value, int* offset = nullptr);
    virtual void lockPara(bool lock);
    virtual void setParaSetList();
    // Writes the string record of a string parameter; words written.
    virtual int copyFromString(int* words, Parameter_c& parameter);
    // Reads a string record from at most `available` words; words read, or
    // 0 when the record does not fit or is malformed.
    virtual int copyToString(const int* words, int available, Parameter_c& parameter);
    // The words a string record takes, 0 when it does not fit or is malformed.
    static int stringRecordWords(const int* words, int available);

    // Bounded writer: refuses (0) a buffer smaller than getChunkSize(set).
    int writeChunk(void* buffer, int capacity, int set);
    // While a digest is given (null: none), every block written is also
    // told to it as it stands for what plays alone: its id, the set, and
    // each record as written, but every view-only parameter
    // (ParaSpec_c::ViewOnly) as the same record whatever its value (0, or
    // an empty text). Two states that differ in the view alone give the
    // same digest; the blocks themselves are written whole, view included.
    void digestWithoutView(Tool::MD5* digest) { viewlessDigest = digest; }

    // One parameter, both indexes checked; null when outside the grid.
    Parameter_c* getPara(int set, int parameter);
    ParaSpec_c* getParaSpec(int parameter);
    int getId() const { return id; }
    int getOrder() const { return order; }
    int getSetCount() const { return sets; }
    int getParameterCount() const { return parameters; }
    bool isValid() const { return valid; }
    // getParaVal without the virtual call, both indexes checked the same
    // way: for the note and event paths that ask every instrument.
    int valueAt(int set, int parameter) const {
        if (parameters < 1 || !valid || set < 0 || set >= sets || rows[set] == nullptr)
            return 0;
        return rows[set][parameter < 0 ? 0 : (parameter >= parameters ? parameters - 1 : parameter)].getVal();
    }

protected:
    int clampSet(int set) const;
    // Room of one parameter's record, in bytes (-1 when too large).
    int64_t recordBytes(Parameter_c& parameter);
    // Writes the record that stands for a view-only parameter in a digest
    // without the view (at most LeftOutWords words); words written.
    static constexpr int LeftOutWords = 2;
    static int64_t writeLeftOut(uint8_t* bytes, int64_t w, const Parameter_c& para);
    // How reading a block's records ended.
    enum ReadEnd_t { Complete, Stopped, Damaged };
    // Walks the records of a block of `words` words for `row`; applies them
    // only with `apply` set. With `stopAt`, the walk ends (Complete) at that
    // parameter's record, whose first word goes to *stopWord; reaching the
    // block's end before it is Stopped.
    ReadEnd_t readRecords(const uint8_t* bytes, int64_t words, Parameter_c* row, bool apply, int stopAt = -1,
                          int64_t* stopWord = nullptr);
    // setChunk, with or without its checking walk first.
    int readBlock(const void* block, int size, int set, bool checkFirst);

    Parameter_c* grid = nullptr;
    bool valid = false;
    bool defined = false;
    bool locked = false;
    Tool::MD5* viewlessDigest = nullptr;
    int id = 0;
    int parameters = 0;
    int order = -1;
    int sets = 0;
    ParaSpec_c* descriptions = nullptr;
    Parameter_c** rows = nullptr;
};

// The variant whose blocks carry a scrambled size word and a complemented
// order word, used by the engine's own settings parts.
class ParaSetMCFACT_c : public ParaSet_c {
public:
    ParaSetMCFACT_c(int id, int sets, int parameters) : ParaSet_c(id, sets, parameters) {}

    int getChunk(int* block, int set) override;

    static int encodeInt32(int plain);
    static int decodeInt32(int scrambled);
};
