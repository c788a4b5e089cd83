// Regular-file reads and all-or-nothing writes (see SafeFile.h).

#include "Source/Synth/SafeFile.h"

#include "base/Disk.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile {

File_t openRegular(const char* path) {
    if (path == nullptr || path[0] == 0)
        return nullptr;
    // Non-blocking, so that opening a FIFO returns at once; the type is
    // then checked on what was really opened.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    File_t file(::fdopen(fd, "rb"));
    if (!file)
        ::close(fd);
    return file;
}

int createTempBeside(const char* path, unsigned mode, std::string& temp) {
    static std::atomic<uint64_t> made{0};
    constexpr int Tries = 64;
    constexpr char Digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    const char* slash = path != nullptr ? std::strrchr(path, '/') : nullptr;
    const std::string folder = slash != nullptr ? std::string(path, static_cast<size_t>(slash - path) + 1) : "";
    for (int attempt = 0; attempt < Tries; ++attempt) {
        // Six characters from the process, a count of names made and the
        // clock: two writers, of this process or another, seldom meet, and
        // one that meets a name tries the next.
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        uint64_t x = (uint64_t(::getpid()) << 32) ^ made.fetch_add(1) ^ (uint64_t(now) * 0x9E3779B97F4A7C15ull);
        std::string name = ".qdv-";
        for (int k = 0; k < 6; ++k, x /= 36)
            name += Digits[x % 36];
        temp = folder + name;
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool replace(const char* path, const void* data, size_t size, int* error) {
    int ignored = 0;
    int& why = error != nullptr ? *error : ignored;
    why = EINVAL;
    if (path == nullptr || path[0] == 0 || (data == nullptr && size > 0))
        return false;
    std::string temp;
    const int fd = createTempBeside(path, 0644, temp);
    if (fd < 0) {
        why = errno;
        return false;
    }
    ::fchmod(fd, 0644);  // whatever the umask
    File_t file(::fdopen(fd, "wb"));
    if (!file) {
        why = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    const bool written = std::fwrite(data, 1, size, file.get()) == size && std::fflush(file.get()) == 0 &&
                         ::fsync(fd) == 0;
    const int writeError = written ? 0 : errno;
    const bool closed = std::fclose(file.release()) == 0;
    const int closeError = closed ? 0 : errno;
    const bool renamed = written && closed && std::rename(temp.c_str(), path) == 0;
    if (!renamed) {
        why = !written ? writeError : !closed ? closeError : errno;
        ::unlink(temp.c_str());
        return false;
    }
    why = 0;
    return true;
}

bool replaceThroughLinks(const char* path, const void* data, size_t size, int* error) {
    int ignored = 0;
    int& why = error != nullptr ? *error : ignored;
    if (path == nullptr || path[0] == 0) {
        why = EINVAL;
        return false;
    }
    std::string target;
    if (!Tool::Disk::replacedByWrite(path, target)) {
        why = errno;
        return false;
    }
    return replace(target.c_str(), data, size, error);
}

} // namespace SafeFile
