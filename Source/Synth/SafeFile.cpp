// Regular-file reads and all-or-nothing writes (see SafeFile.h).

#include "Source/Synth/SafeFile.h"

#include <cerrno>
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

bool replace(const char* path, const void* data, size_t size, int* error) {
    int ignored = 0;
    int& why = error != nullptr ? *error : ignored;
    why = EINVAL;
    if (path == nullptr || path[0] == 0 || (data == nullptr && size > 0))
        return false;
    std::string temp = std::string(path) + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        why = errno;
        return false;
    }
    ::fchmod(fd, 0644);  // what a file made the ordinary way gets, not mkstemp's 0600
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

} // namespace SafeFile
