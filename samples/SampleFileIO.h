#pragma once
// File helpers of the sample readers and writers: a reader bounded to one
// chunk of an open file (64-bit offsets, nothing read beyond the chunk or
// the file), and a file that replaces its target only when every write
// succeeded.

#include "base/NewFile_c.h"
#include "base/Path_c.h"
#include "samples/RiffChunks.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// The size of an open file; -1 when it cannot be had. The position is left
// at the start.
int64_t sampleFileSize(FILE* file);

// Reads inside [start, start + size) of a file. Every read that would pass
// the end of the span fails without reading.
class ChunkReader_c {
public:
    ChunkReader_c(FILE* file, int64_t start, int64_t size) : file(file), start(start), size(size) {}

    // Places the file at the start of the span.
    bool begin();
    bool read(void* out, int64_t bytes);
    bool skip(int64_t bytes);
    bool u16le(uint16_t& v);
    bool u32le(uint32_t& v);
    bool u16be(uint16_t& v);
    bool u32be(uint32_t& v);
    int64_t remaining() const { return size - offset; }
    int64_t position() const { return offset; }
    FILE* getFile() const { return file; }

private:
    FILE* file;
    int64_t start;
    int64_t size;
    int64_t offset = 0;
};

// The chunk headers of a file's walk, read through one buffer: a header
// that lies inside the bytes read last is taken from them, and only one
// outside them reads the next stretch of the file, in one bounded read. A
// walk over many small chunks (or over a file of zeros) thus costs one read
// per stretch instead of a seek and a read per chunk.
class HeaderWindow_c {
public:
    static constexpr int StretchBytes = 64 * 1024;
    static constexpr int MaxHeaderBytes = 16;

    HeaderWindow_c(FILE* file, int64_t fileSize) : file(file), fileSize(fileSize) {}

    // Copies up to `count` (at most MaxHeaderBytes) bytes at `offset` into
    // `out`; gives how many the file holds there (fewer at its end), or -1
    // when the file cannot be read.
    int take(int64_t offset, uint8_t* out, int count);

private:
    FILE* file;
    int64_t fileSize;
    int64_t start = -1;  // file offset of stretch[0]
    int filled = 0;
    std::unique_ptr<uint8_t[]> stretch;  // made at the first read
};

// A file written beside its target as a new file (NewFile_c); finish()
// puts it in the target's place, and a writer that is dropped without
// finishing removes it, so an existing target is never left half-written.
// A target the user may not write is not replaced.
class ReplacingFile_c {
public:
    explicit ReplacingFile_c(const Tool::Disk::Path_c& target);
    ReplacingFile_c(const ReplacingFile_c&) = delete;
    ReplacingFile_c& operator=(const ReplacingFile_c&) = delete;

    // Null when the new file could not be made.
    FILE* get() const { return file; }
    bool write(const void* data, size_t bytes);
    // Flushes, syncs and closes the file and renames it over the target.
    // False (and the new file removed) when any step fails.
    bool finish();

private:
    NewFile_c out;
    FILE* file = nullptr;
};
