#pragma once
// The chunk walk shared by the readers of RIFF ("WAVE") and IFF ("AIFF",
// "AIFC") files, here and in the tools: what counts as a chunk id, how many
// chunks a walk takes, and where the chunk after an odd-sized one begins
// when its writer left out the pad byte.

#include <cstdint>

// A walk through the chunks of a RIFF or FORM file ends at the first id
// that is not four printable ASCII characters (zeros, noise, a misplaced
// walk) and after at most MaxChunks chunks: either way the rest of the file
// cannot be trusted, and a hostile file costs the reader no more than a
// few reads, however long it is.
inline constexpr int MaxChunks = 4096;
inline bool isChunkId(const uint8_t* id) {
    for (int i = 0; i < 4; ++i)
        if (id[i] < 0x20 || id[i] > 0x7E)
            return false;
    return true;
}

inline constexpr int ChunkIdBytes = 4;
inline constexpr int ChunkHeadBytes = 8;  // id and size

// Where the chunk after one of `size` bytes whose data begins at
// `dataStart` begins, in a file of `fileSize` bytes. A chunk of odd size is
// followed by a pad byte of zero; some writers leave it out. So where the
// byte after an odd chunk is not zero and begins a chunk id, the next chunk
// begins there, unpadded; unless that chunk would run past the end of the
// file and the one a pad byte further on would not (a writer that pads
// with another byte than zero). Everything else walks on as padded: a walk
// that goes wrong meets a damaged id and ends there, as any other.
//
// `peek(offset, out, count)` copies up to `count` (at most 8) bytes at
// `offset` into `out` and gives how many the file holds there (fewer at
// its end, -1 when it cannot be read). `bigEndian`: the sizes are
// big-endian (IFF), otherwise little-endian (RIFF).
template <class Peek>
int64_t chunkAfter(int64_t dataStart, uint32_t size, int64_t fileSize, bool bigEndian, Peek&& peek) {
    const int64_t end = dataStart + int64_t(size);
    const int64_t padded = end + (size & 1);
    if ((size & 1) == 0 || end >= fileSize)
        return padded;
    uint8_t pad = 0;
    if (peek(end, &pad, 1) != 1 || pad == 0)
        return padded;
    // Whether a chunk id stands at `at`, and whether its chunk ends inside
    // the file.
    auto chunkAt = [&](int64_t at, bool& fits) {
        uint8_t head[ChunkHeadBytes];
        const int got = peek(at, head, ChunkHeadBytes);
        fits = false;
        if (got < ChunkIdBytes || !isChunkId(head))
            return false;
        if (got == ChunkHeadBytes) {
            const uint8_t* s = head + ChunkIdBytes;
            const uint32_t held = bigEndian ? (uint32_t(s[0]) << 24) | (uint32_t(s[1]) << 16) |
                                                  (uint32_t(s[2]) << 8) | uint32_t(s[3])
                                            : uint32_t(s[0]) | (uint32_t(s[1]) << 8) | (uint32_t(s[2]) << 16) |
                                                  (uint32_t(s[3]) << 24);
            fits = at + ChunkHeadBytes + int64_t(held) <= fileSize;
        }
        return true;
    };
    bool unpaddedFits = false, paddedFits = false;
    if (!chunkAt(end, unpaddedFits))
        return padded;
    const bool paddedId = chunkAt(padded, paddedFits);
    return !paddedId || unpaddedFits || !paddedFits ? end : padded;
}
