#include "Source/Synth/ProgramFile_c.h"

#include "Source/Synth/SafeFile.h"
#include "base/NewFile_c.h"
#include "base/Utf8Cut.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>


namespace {

constexpr int kChunkSizeOffset = 56;
constexpr int kIdentifierOffset = 16;

constexpr unsigned NewFilePermissions = 0644;

// The identifier must be accepted and the chunk size plausible; whether the
// chunk is really there is for the caller to check (read and parse share
// these checks).
int checkHeader(const uint8_t* header, const ProgramFile_c::Accept_t& accept, int& chunkBytes) {
    if (!accept || !accept(ProgramFile_c::readBigEndian(header + kIdentifierOffset)))
        return ProgramFile_c::RefusedIdentifier;
    chunkBytes = ProgramFile_c::readBigEndian(header + kChunkSizeOffset);
    if (chunkBytes < 1 || chunkBytes > ProgramFile_c::MaxChunkBytes)
        return ProgramFile_c::BadChunkSize;
    return ProgramFile_c::Ok;
}

} // namespace

int ProgramFile_c::readBigEndian(const uint8_t* p) {
    return static_cast<int>((uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]});
}

void ProgramFile_c::writeBigEndian(uint8_t* p, int value) {
    const auto v = static_cast<uint32_t>(value);
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

int ProgramFile_c::parse(const void* data, size_t size, const Accept_t& accept, std::vector<uint8_t>& chunk) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (bytes == nullptr || size < HeaderBytes)
        return ShortHeader;
    int n = 0;
    if (const int result = checkHeader(bytes, accept, n); result != Ok)
        return result;
    if (static_cast<size_t>(n) > size - HeaderBytes)
        return ShortChunk;
    chunk.assign(bytes + HeaderBytes, bytes + HeaderBytes + n);
    return Ok;
}

int ProgramFile_c::read(const Tool::Disk::Path_c& path, const Accept_t& accept, std::vector<uint8_t>& chunk) {
    if (path.empty())
        return EmptyPath;
    // Regular files only: a FIFO named here would hold the reader.
    SafeFile::File_t f = SafeFile::openRegular(path.c_str());
    if (!f)
        return CannotOpen;
    uint8_t header[HeaderBytes];
    if (std::fread(header, 1, HeaderBytes, f.get()) != HeaderBytes)
        return ShortHeader;
    int n = 0;
    if (const int result = checkHeader(header, accept, n); result != Ok)
        return result;
    // The size must fit in the file before anything is allocated for it.
    if (std::fseek(f.get(), 0, SEEK_END) != 0)
        return ShortChunk;
    const long end = std::ftell(f.get());
    if (end < 0 || end - HeaderBytes < n || std::fseek(f.get(), HeaderBytes, SEEK_SET) != 0)
        return ShortChunk;
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    if (std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size())
        return ShortChunk;
    chunk.swap(bytes);
    return Ok;
}

std::vector<uint8_t> ProgramFile_c::build(int identifier, const char* name, const void* chunk, int size) {
    std::vector<uint8_t> file(HeaderBytes + static_cast<size_t>(size > 0 ? size : 0), 0);
    uint8_t* h = file.data();
    std::memcpy(h, "CcnK", 4);
    writeBigEndian(h + 4, 0);  // the byte size is written as zero
    std::memcpy(h + 8, "FPCh", 4);
    writeBigEndian(h + 12, 1);
    writeBigEndian(h + kIdentifierOffset, identifier);
    writeBigEndian(h + 20, 1);
    writeBigEndian(h + 24, 1);
    if (name != nullptr)
        std::memcpy(h + 28, name, Kel::utf8CutLength(name, std::strlen(name), NameBytes - 1));
    writeBigEndian(h + kChunkSizeOffset, size);
    if (size > 0 && chunk != nullptr)
        std::memcpy(h + HeaderBytes, chunk, static_cast<size_t>(size));
    return file;
}

int ProgramFile_c::write(const Tool::Disk::Path_c& path, int identifier, const char* name, const void* chunk,
                         int size) {
    if (path.empty())
        return EmptyPath;
    if (chunk == nullptr || size < 1)
        return EmptyChunk;
    const std::vector<uint8_t> file = build(identifier, name, chunk, size);

    // A failure leaves errno as the failing step set it, for the caller's
    // message. 0644 whatever the umask for a new file.
    NewFile_c out;
    if (!out.open(path.c_str(), NewFilePermissions, NewFile_c::Permissions_t::Exact))
        return CannotOpen;
    if (!out.write(file.data(), file.size()))
        return CannotWrite;
    if (!out.replace())
        return CannotRename;
    return Ok;
}
