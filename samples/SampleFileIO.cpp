// Bounded chunk reading and replace-on-success writing for sample files.
#include "samples/SampleFileIO.h"

#include "Source/Synth/SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <unistd.h>

int64_t sampleFileSize(FILE* file) {
    if (!file || ::fseeko(file, 0, SEEK_END) != 0)
        return -1;
    const int64_t size = ::ftello(file);
    if (::fseeko(file, 0, SEEK_SET) != 0)
        return -1;
    return size;
}

int HeaderWindow_c::take(int64_t offset, uint8_t* out, int count) {
    count = std::clamp(count, 0, MaxHeaderBytes);
    if (offset < 0 || offset >= fileSize)
        return 0;
    const int wanted = static_cast<int>(std::min<int64_t>(count, fileSize - offset));
    if (start < 0 || offset < start || offset + wanted > start + filled) {
        const auto bytes = static_cast<size_t>(std::min<int64_t>(StretchBytes, fileSize - offset));
        start = -1;
        if (!stretch)
            stretch.reset(new (std::nothrow) uint8_t[StretchBytes]);
        if (!stretch || ::fseeko(file, offset, SEEK_SET) != 0)
            return -1;
        const size_t got = std::fread(stretch.get(), 1, bytes, file);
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
    return ::fseeko(file, start, SEEK_SET) == 0;
}

bool ChunkReader_c::read(void* out, int64_t bytes) {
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
    if (bytes > 0 && ::fseeko(file, start + offset + bytes, SEEK_SET) != 0)
        return false;
    offset += bytes;
    return true;
}

bool ChunkReader_c::u16le(uint16_t& v) {
    uint8_t b[2];
    if (!read(b, 2))
        return false;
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

ReplacingFile_c::ReplacingFile_c(const Tool::Disk::Path_c& path) : target(path) {
    if (target.empty())
        return;
    // 0666 under the process's umask, as a file created by fopen would get.
    const int fd = SafeFile::createTempBeside(target.c_str(), 0666, temp);
    if (fd < 0) {
        temp.clear();
        return;
    }
    file = ::fdopen(fd, "wb");
    if (!file) {
        ::close(fd);
        ::unlink(temp.c_str());
        temp.clear();
    }
}

ReplacingFile_c::~ReplacingFile_c() { discard(); }

bool ReplacingFile_c::write(const void* data, size_t bytes) {
    return file && (bytes == 0 || std::fwrite(data, 1, bytes, file) == bytes);
}

void ReplacingFile_c::discard() {
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
    if (!temp.empty()) {
        ::unlink(temp.c_str());
        temp.clear();
    }
}

bool ReplacingFile_c::finish() {
    if (!file)
        return false;
    bool ok = std::fflush(file) == 0 && !std::ferror(file) && ::fsync(::fileno(file)) == 0;
    ok = std::fclose(file) == 0 && ok;
    file = nullptr;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        discard();
        return false;
    }
    temp.clear();
    return true;
}
