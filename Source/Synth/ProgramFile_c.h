#pragma once
// Program files (".fxp"): one instrument's program memory wrapped in the
// VST 2 program-file header. All header numbers are big-endian:
//
//   0  "CcnK"            4  byte size (written as 0)   8  "FPCh"
//   12 format version 1  16 plug-in identifier         20 plug-in version 1
//   24 program count 1   28 program name (28 bytes, zero padded)
//   56 chunk size n      60 the chunk: n bytes
//
// The reader looks at the identifier and the chunk size only, and trusts
// neither: the identifier must be accepted by the caller and the chunk must
// lie inside the file. The writer writes a temporary file next to the
// target and renames it over the target, so an existing file survives a
// failed write.

#include "base/Path_c.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class ProgramFile_c {
public:
    static constexpr int HeaderBytes = 60;
    static constexpr int NameBytes = 28;
    // The largest chunk read: no engine writes a larger program.
    static constexpr int MaxChunkBytes = 3999999;

    // Results: 0 success, a distinct negative code for each failing step.
    enum Result_t : int {
        Ok = 0,
        EmptyPath = -1,
        CannotOpen = -2,
        ShortHeader = -3,
        RefusedIdentifier = -4,
        BadChunkSize = -5,
        ShortChunk = -6,
        EmptyChunk = -7,
        CannotWrite = -8,
        CannotRename = -9,
    };

    using Accept_t = std::function<bool(int identifier)>;

    // The identifier as stored (first character in the most significant
    // byte) goes to `accept`; the chunk ends up in `chunk`.
    static int read(const Tool::Disk::Path_c& path, const Accept_t& accept, std::vector<uint8_t>& chunk);
    // The same for a file's bytes in memory.
    static int parse(const void* data, size_t size, const Accept_t& accept, std::vector<uint8_t>& chunk);
    // Writes the file; the name is cut to 27 characters.
    static int write(const Tool::Disk::Path_c& path, int identifier, const char* name, const void* chunk, int size);
    // The whole file as bytes (what write puts on disk).
    static std::vector<uint8_t> build(int identifier, const char* name, const void* chunk, int size);

    static int readBigEndian(const uint8_t* p);
    static void writeBigEndian(uint8_t* p, int value);
};
