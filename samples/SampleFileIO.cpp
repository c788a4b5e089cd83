// Bounded chunk reading and replace-on-success writing for sample files.
#include "samples/SampleFileIO.h"


#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <unistd.h>

// The size is the end position found by seeking to the end; the position is then put back at the
// start, and any failed seek gives -1.
int64_t sampleFileSize(FILE* file) {
    if (!file || ::fseeko(file, 0, SEEK_END) != 0)
        return -1;
    const int64_t size = ::ftello(file);
    if (::fseeko(file, 0, SEEK_SET) != 0)
        return -1;
    return size;
}

int HeaderWindow_c::take(int64_t offset, uint8_t* out, int count) {
    // Limits the copy to 0..MaxHeaderBytes, so `out` never receives more than 16 bytes.
    count = std::clamp(count, 0, MaxHeaderBytes);
    if (offset < 0 || offset >= fileSize)
        return 0;
    // Fewer bytes at the end of the file: with fileSize 100, offset 95 and count 8, wanted is 5.
    const int wanted = static_cast<int>(std::min<int64_t>(count, fileSize - offset));
    // Refills when nothing is held or the wanted bytes are not wholly inside [start, start +
    // filled). For example, start 0, filled 65536, offset 65530 and wanted 8 give 65538 > 65536,
    // so the stretch is read again from 65530.
    if (start < 0 || offset < start || offset + wanted > start + filled) {
        const auto bytes = static_cast<size_t>(std::min<int64_t>(StretchBytes, fileSize - offset));
        // Cleared before the seek and read, so that a failure leaves no stale window for the next
        // call to use.
        start = -1;
        if (!stretch)
            stretch.reset(new (std::nothrow) uint8_t[StretchBytes]);
        if (!stretch || ::fseeko(file, offset, SEEK_SET) != 0)
            return -1;
        const size_t got = std::fread(stretch.get(), 1, bytes, file);
        // A short read still serves this call if it covers `wanted`; `filled` records what was
        // really read.
        if (got < static_cast<size_t>(wanted))
            return -1;
        start = offset;
        filled = static_cast<int>(got);
    }
    std::memcpy(out, stretch.get() + (offset - start), static_cast<size_t>(wanted));
    return wanted;
}

bool ChunkReader_c::begin() {
    offset = 0;
    // Resets the count, so remaining() again measures from the chunk start.
    return ::fseeko(file, start, SEEK_SET) == 0;
}

bool ChunkReader_c::read(void* out, int64_t bytes) {
    // Checked before reading, so a request running past the span reads nothing and fails.
    if (bytes < 0 || bytes > remaining())
        return false;
    if (bytes > 0 && std::fread(out, 1, static_cast<size_t>(bytes), file) != static_cast<size_t>(bytes))
        return false;
    offset += bytes;
    return true;
}

bool ChunkReader_c::skip(int64_t bytes) {
    if (bytes < 0 || bytes > remaining())
        return false;
    // Seeks to an absolute position computed from the tracked offset inside the span.
    if (bytes > 0 && ::fseeko(file, start + offset + bytes, SEEK_SET) != 0)
        return false;
    offset += bytes;
    return true;
}

bool ChunkReader_c::u16le(uint16_t& v) {
    uint8_t b[2];
    if (!read(b, 2))
        return false;
    // Low byte first: bytes {0x34, 0x12} give 0x1234; u16be gives 0x3412 for the same bytes.
    v = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
}

bool ChunkReader_c::u32le(uint32_t& v) {
    uint8_t b[4];
    if (!read(b, 4))
        return false;
    v = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    return true;
}

bool ChunkReader_c::u16be(uint16_t& v) {
    uint8_t b[2];
    if (!read(b, 2))
        return false;
    v = static_cast<uint16_t>((b[0] << 8) | b[1]);
    return true;
}

bool ChunkReader_c::u32be(uint32_t& v) {
    uint8_t b[4];
    if (!read(b, 4))
        return false;
    v = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
    return true;
}

namespace {
// Under the process's umask, as a file created by fopen would get.
constexpr unsigned NewSamplePermissions = 0666;
} // namespace

ReplacingFile_c::ReplacingFile_c(const Tool::Disk::Path_c& target) {
    // With an empty target or a failed open, `file` stays null, and write() and finish() then
    // return false.
    if (!target.empty() && out.open(target.c_str(), NewSamplePermissions, NewFile_c::Permissions_t::UnderUmask))
        file = out.stream();
}

bool ReplacingFile_c::write(const void* data, size_t bytes) {
    return file && (bytes == 0 || std::fwrite(data, 1, bytes, file) == bytes);
}

bool ReplacingFile_c::finish() {
    if (!file)
        return false;
    // Cleared before replace(), so later writes and a second finish() fail whatever replace()
    // returns.
    file = nullptr;
    return out.replace();
}
