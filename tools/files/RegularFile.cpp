// Regular files read whole, with the reason when they cannot be.
#include "tools/files/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qdvfiles {

namespace {

bool fail(std::string* why, const std::string& text) {
    if (why)
        *why = text;
    return false;
}

bool failErrno(std::string* why, int error) { return fail(why, std::strerror(error)); }

// Why a file of this kind cannot be read as one; empty for a regular file.
const char* kindRefusal(const struct stat& info) {
    if (S_ISDIR(info.st_mode))
        return "it is a folder";
    if (!S_ISREG(info.st_mode))
        return "it is not a regular file";
    return "";
}

} // namespace

bool isReadableRegularFile(const std::string& path, std::string* why) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return failErrno(why, errno);
    if (const char* refusal = kindRefusal(info); *refusal != 0)
        return fail(why, refusal);
    if (::access(path.c_str(), R_OK) != 0)
        return failErrno(why, errno);
    return true;
}

bool readRegularFile(const std::string& path, size_t maxBytes, std::string& out, std::string* why) {
    // Opened without waiting, so that a FIFO cannot hold the program; what
    // was opened is then looked at.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return failErrno(why, errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return failErrno(why, error);
    }
    if (const char* refusal = kindRefusal(info); *refusal != 0) {
        ::close(fd);
        return fail(why, refusal);
    }
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        ::close(fd);
        return fail(why, "it is larger than " + std::to_string(maxBytes) + " bytes");
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return failErrno(why, error);
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
        // A file that grows while it is read stops at the limit.
        if (text.size() > maxBytes) {
            ::close(fd);
            return fail(why, "it is larger than " + std::to_string(maxBytes) + " bytes");
        }
    }
    ::close(fd);
    out = std::move(text);
    return true;
}

} // namespace qdvfiles
