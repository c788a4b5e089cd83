// WAV files written from planar float channels and read back into them.
#include "tools/host/WavFile.h"

#include "samples/RiffChunks.h"
#include "tools/host/WavWriter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace qdvhost {

namespace {

// Format tags from the first field of the fmt chunk. parseWav takes PCM at 16, 24 or 32 bits and
// float at 32 bits only. For the extensible tag it reads the real tag out of the sub-format.
constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagFloat = 3;
constexpr uint16_t kTagExtensible = 0xFFFE;
// The tail shared by the sub-format ids of the extensible header; the first
// two bytes hold the plain format tag.
constexpr uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Little-endian reads built byte by byte, so alignment does not matter: bytes 0x34 0x12 give
// 0x1234. get32 joins two 16-bit halves, low half first.
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t* p) { return get16(p) | (static_cast<uint32_t>(get16(p + 2)) << 16); }

// The text is stored only when the caller passed an error pointer. The result is always false, so
// callers can return it directly.
bool fail(std::string* error, const char* text) {
    if (error)
        *error = text;
    return false;
}

} // namespace

bool writeWav(const std::string& path, const std::vector<std::vector<float>>& channels, double sampleRate,
              WavFormat format, std::string* error) {
    // The shape is checked before the writer opens, so a rejected call creates no file.
    if (channels.empty() || channels.size() > 65535)
        return fail(error, "no channels to write");
    const size_t frames = channels[0].size();
    for (const auto& c : channels)
        if (c.size() != frames)
            return fail(error, "channels differ in length");
    std::vector<const float*> from;
    for (const auto& c : channels)
        from.push_back(c.data());
    WavWriter writer;
    if (!writer.open(path, static_cast<int>(channels.size()), sampleRate, format, error))
        return false;
    const bool written = writer.write(from.data(), static_cast<int64_t>(frames), error);
    // The close runs even after a failed write. Its reason goes to a separate string, so a write
    // error already in error is kept. Only a close failure after a good write replaces it.
    std::string closeError;
    const bool closed = writer.close(&closeError);
    if (written && !closed)
        return fail(error, closeError.c_str());
    return written && closed;
}

bool readWav(const std::string& path, WavData& out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail(error, "cannot open the file");
    // The whole file is read into memory; parseWav checks every length against this buffer.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parseWav(bytes, out, error);
}

bool parseWav(const std::vector<uint8_t>& bytes, WavData& out, std::string* error) {
    const size_t size = bytes.size();
    // The first 12 bytes are the RIFF id, the RIFF size (not used) and the WAVE form type.
    if (size < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return fail(error, "not a WAV file");
    const uint8_t* fmt = nullptr;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    uint32_t fmtSize = 0;
    // The chunks up to the first "fmt " and the first "data", in either
    // order; an odd chunk may lack its pad byte (chunkAfter).
    const auto peek = [&](int64_t at, uint8_t* into, int count) {
        // Copies up to count bytes from at, cut short at the buffer's end. A position outside the
        // buffer gives 0, so chunkAfter never reads past the bytes.
        if (at < 0 || static_cast<size_t>(at) >= size)
            return 0;
        const size_t n = std::min(static_cast<size_t>(count), size - static_cast<size_t>(at));
        std::memcpy(into, bytes.data() + at, n);
        return static_cast<int>(n);
    };
    size_t pos = 12;
    // The loop also stops when fewer than 8 bytes remain for a header. A second "fmt " or "data"
    // met before both are found is skipped like any other chunk.
    while (pos + 8 <= size && (!fmt || !data)) {
        const uint8_t* head = bytes.data() + pos;
        if (!isChunkId(head))
            return fail(error, "damaged chunk header");
        const uint32_t chunkSize = get32(head + 4);
        // The bytes after this header: with size 100 and pos 12, avail is 80.
        const size_t avail = size - pos - 8;
        if (std::memcmp(head, "fmt ", 4) == 0 && !fmt) {
            // 16 bytes cover tag, channels, rate, byte rate, block alignment and bits.
            if (chunkSize > avail || chunkSize < 16)
                return fail(error, "damaged format chunk");
            fmt = head + 8;
            fmtSize = chunkSize;
        } else if (std::memcmp(head, "data", 4) == 0 && !data) {
            if (chunkSize > avail)
                return fail(error, "data chunk longer than the file");
            data = head + 8;
            dataSize = chunkSize;
        }
        // The length is checked for every chunk, so a skipped chunk with a length beyond the file
        // also ends the parse.
        if (chunkSize > avail)
            return fail(error, "chunk longer than the file");
        pos = static_cast<size_t>(chunkAfter(static_cast<int64_t>(pos) + 8, chunkSize, static_cast<int64_t>(size),
                                             false, peek));
    }
    if (!fmt || !data)
        return fail(error, "format or data chunk missing");

    uint16_t tag = get16(fmt);
    const uint16_t numChannels = get16(fmt + 2);
    const uint32_t rate = get32(fmt + 4);
    const uint16_t blockAlign = get16(fmt + 12);
    const uint16_t bits = get16(fmt + 14);
    // The real tag sits at offset 24, in the sub-format's first two bytes; the other 14 must match
    // kSubFormatTail.
    if (tag == kTagExtensible) {
        if (fmtSize < 40 || std::memcmp(fmt + 26, kSubFormatTail, 14) != 0)
            return fail(error, "unknown extensible sub-format");
        tag = get16(fmt + 24);
    }
    const bool isFloat = tag == kTagFloat;
    if (!(isFloat && bits == 32) && !(tag == kTagPcm && (bits == 16 || bits == 24 || bits == 32)))
        return fail(error, "unsupported sample format");
    if (numChannels == 0 || rate == 0)
        return fail(error, "no channels or no sample rate");
    const size_t bytesPerSample = bits / 8;
    // Each frame must hold exactly one sample per channel: stereo 24-bit gives 6.
    if (blockAlign != numChannels * bytesPerSample)
        return fail(error, "inconsistent block alignment");

    // A trailing partial frame is dropped: 13 bytes of stereo 16-bit (block alignment 4) give 3
    // frames.
    const size_t frames = dataSize / blockAlign;
    WavData result;
    result.sampleRate = rate;
    result.bitsPerSample = bits;
    result.isFloat = isFloat;
    result.channels.assign(numChannels, std::vector<float>(frames));
    const uint8_t* p = data;
    for (size_t f = 0; f < frames; ++f) {
        for (size_t c = 0; c < numChannels; ++c, p += bytesPerSample) {
            float v;
            if (isFloat) {
                const uint32_t u = get32(p);
                std::memcpy(&v, &u, 4);
            } else if (bits == 16) {
                // Dividing by 32768 maps -32768 to exactly -1.0 and 32767 to just under 1.0.
                v = static_cast<float>(static_cast<int16_t>(get16(p))) / 32768.0f;
            } else if (bits == 24) {
                // The three bytes go into the top of a 32-bit word, and the shift by 8 carries the
                // sign down: bytes FF FF FF give -1.
                const int32_t s = static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 8) |
                                                       (static_cast<uint32_t>(p[1]) << 16) |
                                                       (static_cast<uint32_t>(p[2]) << 24)) >> 8;
                v = static_cast<float>(s) / 8388608.0f;
            } else {
                // The division is done in double and the result rounded to float once.
                v = static_cast<float>(static_cast<double>(static_cast<int32_t>(get32(p))) / 2147483648.0);
            }
            // File samples are interleaved by frame; they are stored per channel here.
            result.channels[c][f] = v;
        }
    }
    out = std::move(result);
    return true;
}

} // namespace qdvhost
